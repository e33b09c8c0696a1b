#pragma once
#include "foundation/ui/CNotifyDelegate.h"

#include <QObject>
#include <QPointer>

namespace platform {
class AlertController;
class Window;
}

// Guards the closing of the app's window: open texts are saved first, and
// when one cannot be (its file is gone or changed elsewhere, the disk is
// full) the user is asked; Cancel keeps the window, Quit closes it and the
// quit keeps those texts for the next start.
class CQuitGuard : public QObject, public CNotifyDelegate {
public:
    // Guards window; beforeSave runs first (the editor's own saves).
    CQuitGuard(platform::Window* window, std::function<void()> beforeSave);

    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;
    platform::AlertController* question() const { return m_Question; }

private:
    bool mayClose();

    QPointer<platform::Window> m_Window;
    std::function<void()> m_BeforeSave;
    QPointer<platform::AlertController> m_Question;
    bool m_Agreed = false;
};
