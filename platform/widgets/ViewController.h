#pragma once
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

class QShortcut;

namespace platform {

class NavigationController;
class NavigationItem;
class TabBarController;
class TabBarItem;
class TransitioningDelegate;
class Window;

enum class InterfaceOrientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };

// A key command of a screen (Command is Ctrl here).
struct KeyCommand {
    // Whose the key is. A screen's key (one that moves between panes or
    // runs) acts wherever the focus is in the screen's key view. A key that
    // acts on the screen's text belongs to its text view: it acts only while
    // that view is shown and has the keyboard; elsewhere the key goes to
    // the widget that has the focus.
    enum class Scope { Screen, Text };

    QKeySequence keys;
    std::function<void()> action;
    QString title;
    Scope scope = Scope::Screen;
};

// A screen: owns a view (a QWidget made on first use by loadView), hears the
// lifecycle callbacks, presents and dismisses other screens full screen with
// a transition, and may contain child screens.
//
// Ownership: a screen is a QObject. A container owns its children; a
// presented screen is owned by its presenter while it is shown and goes back
// to its former parent when it is dismissed (a screen that had no parent is
// deleted then).
class ViewController : public QObject {
    Q_OBJECT
public:
    enum class PresentationStyle { FullScreen, OverFullScreen };
    enum class AppearState { Disappeared, WillAppear, Appeared, WillDisappear };

    explicit ViewController(const QString& nibName = {}, QObject* parent = nullptr);
    ~ViewController() override;

    QString nibName() const { return m_NibName; }
    QString title() const { return m_Title; }
    void setTitle(const QString& title);

    // The root view, loaded on first use (loadView, then viewDidLoad).
    QWidget* view();
    bool isViewLoaded() const { return m_View != nullptr; }
    void setView(QWidget* view);
    // The screen whose view is the widget or holds it.
    static ViewController* fromView(const QWidget* widget);

    // Lifecycle, overridden by screens.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) {}
    virtual void viewDidAppear(bool animated) {}
    virtual void viewWillDisappear(bool animated) {}
    virtual void viewDidDisappear(bool animated) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void willAnimateRotationToInterfaceOrientation(InterfaceOrientation orientation, double duration) {}
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation from) {}
    virtual bool shouldAutorotate() { return true; }
    virtual bool prefersStatusBarHidden() { return false; }

    AppearState appearState() const { return m_AppearState; }
    bool isOnScreen() const { return m_AppearState == AppearState::Appeared; }
    // Appearance forwarding (containers call these for their children).
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    // A layout pass at the next turn of the event loop / now if one is due.
    void setNeedsLayout();
    void layoutIfNeeded();
    void notifyRotation(InterfaceOrientation to, InterfaceOrientation from, double duration);

    // Presentation.
    virtual void presentViewController(ViewController* controller, bool animated, std::function<void()> completion = {});
    virtual void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    ViewController* presentedViewController() const;
    ViewController* presentingViewController() const;
    PresentationStyle modalPresentationStyle() const { return m_PresentationStyle; }
    void setModalPresentationStyle(PresentationStyle style) { m_PresentationStyle = style; }
    TransitioningDelegate* transitioningDelegate() const { return m_TransitioningDelegate; }
    void setTransitioningDelegate(TransitioningDelegate* delegate) { m_TransitioningDelegate = delegate; }
    // A screen that guards what lies below it (a lock screen): while it is in
    // the window's chain and answers true, the screens below it can neither
    // present over it nor dismiss it; their requests wait until it is gone.
    virtual bool guardsScreensBelow() const { return false; }
    bool isBeingPresented() const { return m_BeingPresented; }
    bool isBeingDismissed() const { return m_BeingDismissed; }
    // The screen is leaving for good: it (or the screen holding it) is being
    // dismissed, or it is being popped from its navigation stack.
    bool isBeingRemoved() const;
    void setMovingFromParent(bool on) { m_MovingFromParent = on; }

    // Containment.
    ViewController* parentViewController() const { return m_Parent; }
    QList<ViewController*> childViewControllers() const;
    void addChildViewController(ViewController* child);
    void removeFromParentViewController();
    NavigationController* navigationController() const;
    TabBarController* tabBarController() const;
    // The screens whose appearance follows this one's (default: the children
    // whose views are shown inside this view).
    virtual QList<ViewController*> appearanceChildren() const;

    NavigationItem* navigationItem();
    TabBarItem* tabBarItem();

    // Key commands and focus.
    virtual bool canBecomeFirstResponder() { return false; }
    virtual QList<KeyCommand> keyCommands() { return {}; }
    // The view inside which the key commands act, wherever the focus is in
    // it: the screen's own, or a container's that holds it (no screen in
    // there may have commands of the same keys).
    virtual QWidget* keyCommandsView() { return view(); }
    // The view that holds the text the Text keys act on (the screen's own).
    virtual QWidget* keyCommandsTextView() { return view(); }
    // Edit-menu actions by name: whether the screen offers one now, and doing it.
    virtual bool canPerformAction(const QString& action, QObject* sender) { return false; }
    virtual void performAction(const QString& action, QObject* sender) {}
    bool becomeFirstResponder();
    void resignFirstResponder();
    // The desktop's Escape: leaves this screen when it was pushed (pops it)
    // or presented (dismisses it); false when it is neither, so that the
    // screen holding it is asked next. A screen that must stay answers true.
    virtual bool goBackByKey();
    bool isFirstResponder() const;

    // The window the view is in, or the key window.
    Window* window() const;
    // The top-most ancestor (the screen a full-screen presentation covers).
    ViewController* presentationRoot();

    // Screens presented right now in the window, bottom first (test hook).
    static QList<ViewController*> presentationChain(Window* window);

Q_SIGNALS:
    void titleChanged(const QString& title);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Window;
    void runLayoutPass();
    void installKeyCommands();
    void finishPresentation(ViewController* presented, bool completed);
    void detachPresented(ViewController* presented);

    QString m_NibName;
    QString m_Title;
    QPointer<QWidget> m_View;
    bool m_LoadingView = false;
    AppearState m_AppearState = AppearState::Disappeared;
    bool m_AppearAnimated = false;
    bool m_NeedsLayout = true;
    bool m_LayoutPosted = false;
    bool m_InLayout = false;

    QPointer<ViewController> m_Parent;
    QList<QPointer<ViewController>> m_Children;

    QPointer<ViewController> m_Presented;
    QPointer<ViewController> m_Presenting;
    QPointer<QObject> m_ParentBeforePresentation;
    bool m_HadParentBeforePresentation = false;
    PresentationStyle m_PresentationStyle = PresentationStyle::FullScreen;
    TransitioningDelegate* m_TransitioningDelegate = nullptr;
    bool m_BeingPresented = false;
    bool m_BeingDismissed = false;
    bool m_MovingFromParent = false;

    NavigationItem* m_NavigationItem = nullptr;
    TabBarItem* m_TabBarItem = nullptr;
    QList<QPointer<QShortcut>> m_Shortcuts;
};

} // namespace platform
