#pragma once
#include "platform/widgets/ViewController.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>

namespace platform {

// The app's window: shows the root screen and, above it, the screens
// presented full screen, then the overlay layers (toasts). It serialises
// transitions: a present or dismiss asked for while one runs waits its turn.
class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    // The main window (the one made first), or null.
    static Window* keyWindow();
    static Window* forWidget(const QWidget* widget);

    void setRootViewController(ViewController* root);
    ViewController* rootViewController() const { return m_Root; }
    // The top-most presented screen, or the root.
    ViewController* topViewController() const;

    InterfaceOrientation orientation() const;

    // Overlays stay above every screen (toasts, notices).
    void addOverlay(QWidget* overlay);
    void raiseOverlays();

    // Transitions run one after another.
    void enqueueTransition(std::function<void()> run);
    void transitionStarted();
    void transitionEnded();
    bool isInTransition() const { return m_InTransition; }
    // Requests a guarding screen holds back (ViewController::guardsScreensBelow);
    // they are asked again after each dismissal.
    void holdUntilUnguarded(std::function<void()> run);
    void releaseHeld();

    // Duration used for rotations (0 while animations are off).
    double rotationDuration() const;

    // Escape that no widget took: the screen of the focus (or the top one)
    // goes back, unless the focus is where text is typed. True when a
    // screen answered.
    bool goBackByEscape();
    // A part laid over a screen (a panel) that Escape closes before the
    // screen under it goes back: while the part shows, Escape on its screen
    // calls close instead. The latest one made closes first. A part that
    // covers its screen (a help picture) closes even while a field under
    // it has the focus.
    static void closesOnEscape(QWidget* part, std::function<void()> close, bool evenOverTyping = false);

    // Asked before the window closes; false keeps it open (the guard then
    // asks the user and closes it again once the user has agreed).
    void setCloseGuard(std::function<bool()> mayClose) { m_CloseGuard = std::move(mayClose); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void layoutScreens();
    void runNextTransition();

    QPointer<ViewController> m_Root;
    QList<QPointer<QWidget>> m_Overlays;
    std::deque<std::function<void()>> m_Queue;
    std::deque<std::function<void()>> m_Held;
    bool m_InTransition = false;
    InterfaceOrientation m_Orientation = InterfaceOrientation::Portrait;
    bool m_Shown = false;
    std::function<bool()> m_CloseGuard;
};

} // namespace platform
