#pragma once
#include "foundation/shell/CSetControllerBase.h"

// The settings tab as the tab bar makes it.
class CSetController : public CSetControllerBase {
    Q_OBJECT
public:
    // Makes the screen (its pad layout on a pad) and registers it.
    static CSetController* createSetController();
    explicit CSetController(const QString& nibName = {}, QObject* parent = nullptr);
};
