#pragma once
#include "appearance/CEffectScreenHooks.h"
#include "foundation/shell/CDrawPatternLockViewControllerDelegate.h"
#include "platform/widgets/Transition.h"
#include "platform/widgets/ViewController.h"

#include <QImage>
#include <QPoint>
#include <QPointer>

namespace platform {
class Button;
class NavigationBar;
class NavigationItem;
class SwipeGestureRecognizer;
class GestureRecognizer;
}

// The base of every screen: status bar and rotation rules, the rotation-lock
// button, transitions and swipe gestures, the help-note slot. Its root view
// is the skin's background view (CBackView).
class CGADAndIAdViews;

class CAnimationViewController : public platform::ViewController,
                                 public platform::TransitioningDelegate,
                                 public CEffectScreenHooks,
                                 public CDrawPatternLockViewControllerDelegate {
    Q_OBJECT
public:
    explicit CAnimationViewController(const QString& nibName = {}, QObject* parent = nullptr);
    ~CAnimationViewController() override;

    // Fields (subclasses and layouts set them).
    bool m_IsAddGestureForClose = true;
    bool m_IsAddPanForClose = true;
    bool m_IsShowButton = true;
    bool m_ViewWillAppear = false;
    bool m_CalledViewWillLayoutSubViews = false;
    bool m_IsShowHelpNote = false;
    platform::Button* m_LockButton() const { return m_Lock; }
    QWidget* m_ContentViewForAllInterface() const { return m_Content; }
    void setM_ContentViewForAllInterface(QWidget* view) { m_Content = view; }
    QWidget* m_CHelpNoteOneRect() const { return m_HelpNote; }
    void setM_CHelpNoteOneRect(QWidget* note) { m_HelpNote = note; }

    void loadView() override;
    bool prefersStatusBarHidden() override;
    long preferredStatusBarStyle() const;
    virtual void changeSetLockButtonImage() {}
    void changeLockButtonImage();
    void doTouchLock();
    void removeLockButton();
    void addLockButton();
    // Places the shown lock button; false when this screen is not the one
    // at the window's middle.
    bool placeLockButton();
    bool shouldAutorotate() override;
    int supportedInterfaceOrientations() const;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;
    virtual void startAnimation();
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    virtual void doBackForKeyEnter() {}
    // A key from the pattern lock over this screen: the lock check, then
    // doBackForKeyEnter once it is accepted.
    void finishOneKey(const QString& key, DrawPatternLockViewController* controller) override;
    virtual void closeMailSuccessDo(int result) {}

    // Gestures.
    virtual void createGestureOnly();
    virtual void clearGestureOnly();
    virtual void addTheBackViewGesture();
    virtual void removeTheBackViewGesture();
    void changeNewGestureDelegate();
    virtual void addNewGestureToViewController() {}
    void letNewGestureEffect();
    void letNewGestureNoEffect();
    void addTheBackViewAllGestures();
    virtual void removeTheBackViewAllGestures();
    virtual void handleSwipeFrom(platform::SwipeGestureRecognizer* recognizer) {}
    platform::SwipeGestureRecognizer* m_LeftGestureRecognizer() const { return m_Left; }
    platform::SwipeGestureRecognizer* m_RightGestureRecognizer() const { return m_Right; }

    // A picture of the whole window.
    QImage capture();
    void presentViewController(platform::ViewController* controller, bool animated,
                               std::function<void()> completion = {}) override;
    virtual void changeEffectTypeAndSectionDoIsCreate(bool isCreate, bool isUseNewGes, bool isNewGesNoEffect);
    virtual void stopUserInteractionEnabled();
    virtual void startUserInteractionEnabled();
    void animationDidStop(bool finished);

    // Transitioning delegate (effect section 0).
    platform::AnimatedTransitioning* animationControllerForPresentedController(platform::ViewController* presented,
                                                                               platform::ViewController* presenting,
                                                                               platform::ViewController* source) override;
    platform::AnimatedTransitioning* animationControllerForDismissedController(platform::ViewController* dismissed) override;
    platform::InteractiveTransitioning* interactionControllerForDismissal(platform::AnimatedTransitioning* animator) override;

    // Puts the floating top button on this screen's view when the setting
    // is on and the screen allows it; takes it away when the setting is off.
    void showOrHideTopButton();
    // Removes the help note; a subclass calls this, then builds its own.
    virtual void createCHelpNoteOneRect();
    // Rebuilds a help note that is on screen (turn, resize, language, colour).
    void doChangeCHelpNoteOnerect();

    // The app's own banner: off at creation. When on, the screen makes it
    // (at m_GAdStartPoint) as it appears, or restarts its timer, then applies
    // the banner state of its device kind (0 nothing, 1 hide, 2 close,
    // 3 close after 2 s).
    bool m_IsShowAds() const { return m_ShowAds; }
    void setIsShowAds(bool isShow);
    QPoint m_GAdStartPoint;
    int m_IphoneAdShowState = 0;
    int m_IpadAdShowState = 0;
    CGADAndIAdViews* m_GadAndIadViews() const;
    void hideAds();
    void showAds();
    void closeAds();
    // Places the banner at the bottom of the view; screens move it.
    virtual void changeAdsPoint();

protected:
    // The interface pages and main screens share: a navigation bar with its
    // item at the top (below the safe area) and the content area under it.
    void loadBarAndContent(platform::NavigationBar*& bar, platform::NavigationItem*& item);
    void layoutBarAndContent(platform::NavigationBar* bar);

    platform::SwipeGestureRecognizer* m_Left = nullptr;
    platform::SwipeGestureRecognizer* m_Right = nullptr;

private:
    void removeHelpNote();

    // Shown in the view, it goes with it (then null).
    platform::Button* m_Lock = nullptr;
    QSize m_LaidOutSize;
    QPointer<QWidget> m_Content;
    QPointer<QWidget> m_HelpNote;
    bool m_ShowAds = false;
    QPointer<CGADAndIAdViews> m_Ads;

    void createOrRestartAds();
    void applyAdShowState();
};
