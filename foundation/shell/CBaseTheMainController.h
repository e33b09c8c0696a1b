#pragma once
#include "appearance/CEffectScreenHooks.h"
#include "foundation/shell/CDrawPatternLockViewControllerDelegate.h"
#include "platform/widgets/TabBarController.h"

// The base of the main tab bar: skins the bar, answers the lock screen and
// animates tab changes with the chosen transition.
class CBaseTheMainController : public platform::TabBarController,
                               public platform::TabBarControllerDelegate,
                               public CEffectTabBarHooks,
                               public CDrawPatternLockViewControllerDelegate {
    Q_OBJECT
public:
    explicit CBaseTheMainController(const QString& nibName = {}, QObject* parent = nullptr);

    void doInit();
    virtual void changeBackImage();
    void changeTheBarTextColor();
    virtual void changeTextColor();
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotate() override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
    virtual void doBackForKeyEnter() {}
    // A key from the pattern lock over this screen: the lock check, then
    // doBackForKeyEnter once it is accepted.
    void finishOneKey(const QString& key, DrawPatternLockViewController* controller) override;
    void stopUserInteractionEnabled();
    void startUserInteractionEnabled();
    void startTabBarEnable() override;
    void stopTabBarEnable() override;
    void animationDidStop(bool finished);

    bool shouldSelectViewController(platform::TabBarController* tabBarController,
                                    platform::ViewController* controller) override;
    platform::AnimatedTransitioning* animationControllerForTransition(platform::TabBarController* tabBarController,
                                                                      platform::ViewController* from,
                                                                      platform::ViewController* to) override;
    platform::InteractiveTransitioning* interactionControllerForAnimationController(
        platform::TabBarController* tabBarController, platform::AnimatedTransitioning* animator) override;

    // The direction of a tab transition among n tabs: true (forward) from the
    // last tab to the first or to a higher index; false from the first to the
    // last or to a lower index.
    static bool reverseForTabMove(int from, int to, int count);
};
