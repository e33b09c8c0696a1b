#pragma once
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CPopupPanelViewDelegate.h"
#include "foundation/shell/CBaseViewController.h"
#include "foundation/shell/CSysScanControllerDelegate.h"

#include <QPointer>

class QPlainTextEdit;
namespace platform {
class BarButtonItem;
class ViewController;
}

// The result page: the scanned text as plain text, with a menu to copy it,
// share it or scan again.
class CScanBarCode : public CBaseViewController, public CSysScanControllerDelegate, public CPopupPanelViewDelegate {
    Q_OBJECT
public:
    static CScanBarCode* createScanBarCode();
    explicit CScanBarCode(const QString& nibName = QStringLiteral("CScanBarCode"), QObject* parent = nullptr);

    QString resultsToDisplay() const { return m_Results; }
    void setResultsToDisplay(const QString& text);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void downButtonClick();
    void buttonClickIndex(int index, platform::Button* button) override;
    void closePopupPanelView() override;

    void sysScanController(CBaseViewController* scanner, const QString& didScanResult) override;
    void sysScanControllerDidCancel(CBaseViewController*) override {}

    QPlainTextEdit* m_ResultTextView() const { return m_TextView; }
    platform::BarButtonItem* m_ScanBarButtonItem() const { return m_BarItem; }
    CPopupPanelRightView* m_PopupPanelRightView() const { return m_Panel; }

private:
    QString m_Results;
    QPlainTextEdit* m_TextView = nullptr;
    platform::BarButtonItem* m_BarItem = nullptr;
    QPointer<CPopupPanelRightView> m_Panel;
};

// The process-wide standard result taker: closes the scanner and shows the
// text on a result page over the screen the scanner was opened from.
class CScanBarCodeNormalDel : public QObject, public CSysScanControllerDelegate {
    Q_OBJECT
public:
    static CScanBarCodeNormalDel* createScanBarCodeNormalDel();
    static void clearScanBarCodeNormalDel();

    void sysScanController(CBaseViewController* scanner, const QString& didScanResult) override;
    void sysScanControllerDidCancel(CBaseViewController*) override {}
    // Shows the kept text on a result page (nothing for an empty text or
    // an unknown screen), then forgets both.
    void showScanResult();

    QString getvalue;
    QPointer<platform::ViewController> presentViewController;
};
