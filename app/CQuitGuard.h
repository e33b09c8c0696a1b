#pragma once
#include "editor/text/CTextRecovery.h"
#include "foundation/ui/CNotifyDelegate.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace platform {
class AlertController;
class Window;
}

// Guards the end of the app: open texts are saved first, and the ones that
// cannot be (their file is gone or changed elsewhere, the disk is full) get
// recovery copies before the user is asked anything, so that the question
// says truly where they are kept, or that no place could take them. Cancel
// (the default) keeps the window and lets the copies go; Quit ends the app.
// An end asked from outside (SIGTERM) goes on when every text is kept;
// otherwise the app stays with the question shown, and a second ask ends it.
class CQuitGuard : public QObject, public CNotifyDelegate {
public:
    // Guards window; beforeSave runs first (the editor's own saves).
    CQuitGuard(platform::Window* window, std::function<void()> beforeSave);

    // Whether an end asked from outside may go on now.
    bool mayEnd();

    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;
    platform::AlertController* question() const { return m_Question; }

private:
    // The question's text for texts kept (or not) as listed.
    static QString questionFor(const QList<CTextRecovery::Kept>& kept);
    bool mayClose();
    QList<CTextRecovery::Kept> keepTexts();
    void ask(const QList<CTextRecovery::Kept>& kept, bool unasked);

    QPointer<platform::Window> m_Window;
    std::function<void()> m_BeforeSave;
    QPointer<platform::AlertController> m_Question;
    bool m_Agreed = false;
    // An end asked from outside waits on the question.
    bool m_EndHeld = false;
};
