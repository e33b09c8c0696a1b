/*
 * Runs the tab bar controller as its own delegate: it dresses the bar from the skin, decides
 * whether a tab may be chosen, and supplies the animator for a tab move. Supplying the animator
 * switches the bar's interaction off, and from then on tab choices are refused until
 * startTabBarEnable is called. The bar's background is set on appearing and again on rotation,
 * while text colours are set on appearing or by a direct call to changeTextColor.
 */
#include "foundation/shell/CBaseTheMainController.h"

#include "appearance/CEHorizontalSwipeInteractionController.h"
#include "appearance/CEReversibleAnimationController.h"
#include "appearance/CEffectManagerNew.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CLockUseOp.h"
#include "platform/widgets/TabBar.h"

CBaseTheMainController::CBaseTheMainController(const QString& nibName, QObject* parent)
    : platform::TabBarController(nibName, parent)
{
    doInit();
}

void CBaseTheMainController::doInit()
{
    setDelegate(this);
    setModalPresentationStyle(PresentationStyle::FullScreen);
}

void CBaseTheMainController::changeBackImage()
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    platform::TabBar* bar = tabBar();
    if (skin->getBackGroundUseImage() && !skin->backImage().isNull()) {
        // The picture is made for the bar's current geometry, which is why rotation has to call
        // this method again.
        bar->setBackgroundImage(CFunction::getTheFrameImageDirect(skin->backImage(), QRectF(bar->geometry()), 1.0));
    } else {
        // The empty image removes a picture set under an earlier skin, which would otherwise
        // remain along with the plain colour.
        bar->setBackgroundImage(QImage());
        bar->setBarTintColor(skin->barBackColor());
    }
}

void CBaseTheMainController::changeTheBarTextColor()
{
    const QColor click = CSkinManager::getSkinManager()->clickTextColor();
    // The selected title colour belongs to each tab's item, so setting the bar's tint alone does
    // not cover it.
    for (platform::ViewController* vc : viewControllers())
        vc->tabBarItem()->setSelectedTitleColor(click);
}

void CBaseTheMainController::changeTextColor()
{
    changeTheBarTextColor();
    CSkinManager* skin = CSkinManager::getSkinManager();
    tabBar()->setTintColor(skin->clickTextColor());
    tabBar()->setUnselectedItemTintColor(skin->textNoImportColor());
}

void CBaseTheMainController::viewDidLoad()
{
    platform::TabBarController::viewDidLoad();
    // On a pad too the tab bar stays a bar at the bottom.
}

void CBaseTheMainController::viewWillAppear(bool animated)
{
    platform::TabBarController::viewWillAppear(animated);
    changeBackImage();
    changeTextColor();
}

bool CBaseTheMainController::shouldAutorotate()
{
    return CFunction::shouldAutorotate();
}

void CBaseTheMainController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation, double)
{
    changeBackImage();
}

void CBaseTheMainController::stopUserInteractionEnabled()
{
    // With no selected screen the cast gives null and only the controller's own view is disabled.
    if (auto* sel = qobject_cast<platform::ViewController*>(selectedViewController()))
        sel->view()->setEnabled(false);
    view()->setEnabled(false);
}

void CBaseTheMainController::startUserInteractionEnabled()
{
    // A Qt widget disabled by its own call stays disabled when its parent is enabled, so the
    // selected view needs its own call here too. The bar's separate interaction flag is not
    // touched.
    if (auto* sel = qobject_cast<platform::ViewController*>(selectedViewController()))
        sel->view()->setEnabled(true);
    view()->setEnabled(true);
}

void CBaseTheMainController::startTabBarEnable()
{
    tabBar()->setUserInteractionEnabled(true);
}

void CBaseTheMainController::stopTabBarEnable()
{
    tabBar()->setUserInteractionEnabled(false);
}

void CBaseTheMainController::animationDidStop(bool)
{
    startUserInteractionEnabled();
}

bool CBaseTheMainController::shouldSelectViewController(platform::TabBarController*, platform::ViewController*)
{
    // Refusing during a transition keeps a second tap from starting another move before the first
    // has ended.
    return tabBar()->isUserInteractionEnabled() && !isInTabTransition();
}

bool CBaseTheMainController::reverseForTabMove(int from, int to, int count)
{
    // A wrap counts by its swipe direction, not by index. Among four tabs, 3 to 0 is a step
    // forward and gives true, as 1 to 2 does; 0 to 3 is a step back and gives false, as 2 to 1
    // does.
    if (count > 1 && from == count - 1 && to == 0)
        return true;
    if (count > 1 && from == 0 && to == count - 1)
        return false;
    return to > from;
}

platform::AnimatedTransitioning* CBaseTheMainController::animationControllerForTransition(
    platform::TabBarController*, platform::ViewController* from, platform::ViewController* to)
{
    CEffectManagerNew* m = CEffectManagerNew::getEffectManagerNew();
    // Returning here, before stopTabBarEnable, leaves the bar usable when there is no custom
    // animator for the move.
    if (!CGlobals::getGlobals()->checkEffectIos7New() || !m || !m->reversibleAnimationController())
        return nullptr;
    const QList<platform::ViewController*> list = viewControllers();
    const int a = list.indexOf(from);
    const int b = list.indexOf(to);
    CEReversibleAnimationController* animator = m->reversibleAnimationController();
    // The animator belongs to the effect manager and is reused, so direction and type are set
    // again for each move.
    animator->setReverse(reverseForTabMove(a, b, int(list.size())));
    stopTabBarEnable();
    animator->setAnimationType(1);
    return animator;
}

platform::InteractiveTransitioning* CBaseTheMainController::interactionControllerForAnimationController(
    platform::TabBarController*, platform::AnimatedTransitioning*)
{
    CEffectManagerNew* m = CEffectManagerNew::getEffectManagerNew();
    if (!m)
        return nullptr;
    CEBaseInteractionController* i = m->baseInteractionController();
    // The interaction controller is handed over only while a gesture is under way; a tapped tab
    // gets null, so its animation does not wait for a finger.
    return i->interactionInProgress() ? i : nullptr;
}

void CBaseTheMainController::finishOneKey(const QString& key, DrawPatternLockViewController* controller)
{
    // The callback holds a QPointer, which turns null if this controller is destroyed before the
    // check answers; the accepted key is then ignored.
    QPointer<CBaseTheMainController> self(this);
    CLockUseOp::checkPassWord(key, this, controller, [self] {
        if (self)
            self->doBackForKeyEnter();
    });
}
