#pragma once
#include <QString>

class CBaseViewController;

// What the code scanner tells the screen that opened it. The delegate closes
// the scanner itself (`scanner->gotoBack()`) after a result; the cancel call
// comes on every close, also right after a result.
class CSysScanControllerDelegate {
public:
    virtual ~CSysScanControllerDelegate() = default;
    virtual void sysScanController(CBaseViewController* scanner, const QString& didScanResult) = 0;
    virtual void sysScanControllerDidCancel(CBaseViewController* scanner) = 0;
};
