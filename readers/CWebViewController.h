#pragma once
#include "foundation/CPlaceholderMainController.h"

// The web browser tab (its page comes in a later version).
class CWebViewController : public CPlaceholderMainController {
    Q_OBJECT
public:
    static CWebViewController* createWebViewController();
    explicit CWebViewController(QObject* parent = nullptr);
};
