#pragma once
#include "foundation/shell/CAnimationViewController.h"

#include <QImage>
#include <QPointF>
#include <QPointer>

namespace platform {
class BarButtonItem;
class NavigationBar;
class NavigationItem;
class PanGestureRecognizer;
}

// A pushed or presented page: a navigation bar with a back or Close item,
// going back by button, swipe, the pan-back gesture, Escape or Command-Escape, and
// the bar and content laid out below the top safe area. The go-back work
// (gotoBackDoSomething) runs exactly once on every way the page closes.
class CBaseViewController : public CAnimationViewController {
    Q_OBJECT
public:
    explicit CBaseViewController(const QString& nibName = {}, QObject* parent = nullptr);
    ~CBaseViewController() override;

    platform::NavigationBar* m_NavigationBar() const { return m_Bar; }
    platform::NavigationItem* m_NavigationItem() const { return m_Item; }
    platform::PanGestureRecognizer* m_PanGetstureRecognizer() const { return m_Pan; }
    bool m_IsBack = false;
    bool isMoving = false;
    QPointF startTouch;
    QImage m_ParentViewControllerImage() const { return m_ParentImage; }
    void setParentViewControllerImage(const QImage& image) { m_ParentImage = image; }
    QWidget* m_BackgroundView() const { return m_Background; }

    // Hooks.
    virtual void gotoBackDoSomething() {}
    virtual void sureToBackDoSomething() {}
    void disMissEndAnimationDoSomeThing() override;
    void goBackWorkOnce() override;
    // How many times the go-back work ran for the current closing (0 or 1).
    bool didGoBackWork() const { return m_GoBackDone; }

    virtual void gotoBack();
    // How gotoBack takes the page away (unless a pan-back is finishing).
    virtual void dismissWithEffect(platform::ViewController* parent);
    bool canBecomeFirstResponder() override { return true; }
    QList<platform::KeyCommand> keyCommands() override;
    void handleCommandBack();
    // Escape: a pushed page goes back as by its back button; a presented
    // one as by Command-Escape.
    bool goBackByKey() override;
    // The page is above the first one of a navigation stack.
    bool isPushedPage() const;

    void createGestureOnly() override;
    void clearGestureOnly() override;
    void addTheBackViewGesture() override;
    void removeTheBackViewGesture() override;
    void addNewGestureToViewController() override;
    void checkAndAddGestureToView();
    void handleSwipeFrom(platform::SwipeGestureRecognizer* recognizer) override;
    void stopUserInteractionEnabled() override;
    void startUserInteractionEnabled() override;
    void changeTheBackOrCloseButton();
    // The interface's language changed while the page is open: its texts
    // are looked up again (the back or close button here).
    virtual void languageDidChange();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;

    // Pan-back.
    void moveViewWithX(qreal x, bool andIsSmallZero);
    void moveView(const QPointF& touchPoint);
    void moveToBegin();
    void moveToEnd();
    bool checkEnd(const QPointF& touchPoint);
    void paningGestureReceive(platform::PanGestureRecognizer* recognizer);
    // The screen a drag to close uncovers, as it is now, over the place of
    // `host` in the window; null when nothing lies beneath.
    QImage imageBeneath(const QWidget* host) const;
    void doRemoveBackgroundView();

    // Lays the bar and the content out for the current size.
    void layoutBarAndContent();

private:
    platform::NavigationBar* m_Bar = nullptr;
    platform::NavigationItem* m_Item = nullptr;
    QPointer<platform::BarButtonItem> m_BackOrCloseItem; // the left item this page made
    platform::PanGestureRecognizer* m_Pan = nullptr;
    QImage m_ParentImage;
    QPointer<QWidget> m_Background;
    QPointer<QWidget> m_LastScreenShotView;
    QPointer<QWidget> m_BlackMask;
    QPointer<QWidget> m_ShadowStrip;
    bool m_GoBackDone = false;
};
