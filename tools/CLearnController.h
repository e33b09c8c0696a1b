#pragma once
#include "foundation/CPlaceholderMainController.h"

class CNavigationController;

// The tutorials tab, the left pane of the IDE screen (its page comes in a
// later version).
class CLearnController : public CPlaceholderMainController {
    Q_OBJECT
public:
    // Makes the tutorials screen, registers it and returns it inside its own
    // navigation stack with a hidden bar.
    static CNavigationController* createLearnController();
    explicit CLearnController(QObject* parent = nullptr);
};
