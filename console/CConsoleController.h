#pragma once
#include "foundation/CPlaceholderMainController.h"

// The console that runs a script once (its page comes in a later version).
class CConsoleController : public CPlaceholderMainController {
    Q_OBJECT
public:
    static CConsoleController* createConsoleControllerForRunOnceCode();
    explicit CConsoleController(QObject* parent = nullptr);
    // Runs a text handed over by the editor (the path names its file; null
    // for a selection).
    virtual void askMeToShowText(const QString& code, const QString& fullPath) {}
};
