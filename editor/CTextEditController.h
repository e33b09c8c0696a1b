#pragma once
#include "foundation/CPlaceholderMainController.h"

// The tabbed code editor (its page comes in a later version).
class CTextEditController : public CPlaceholderMainController {
    Q_OBJECT
public:
    static CTextEditController* createTextEditController();
    explicit CTextEditController(QObject* parent = nullptr);
};
