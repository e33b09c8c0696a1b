/*
 * Runs a screen that lives in the tab bar: it builds the shared bar and content area, keeps them
 * laid out, and turns swipes into tab changes. loadView fills in the bar that the later steps hand
 * on, so it has to come before viewDidLoad. Layout is done again at load, at each layout pass, on
 * appearing and on rotation. In the last two the bar's background is refreshed after the layout,
 * not before.
 */
#include "foundation/shell/CBaseMainController.h"

#include "appearance/CEHorizontalSwipeInteractionController.h"
#include "appearance/CEffectManagerNew.h"
#include "appearance/CImageManager.h"
#include "appearance/CNotifyController.h"
#include "appearance/CSkinManager.h"
#include "appearance/MyNavigationBar.h"
#include "foundation/ui/CFunction.h"
#include "foundation/shell/CGADAndIAdViews.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CHardWare.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/TabBarController.h"

CBaseMainController::CBaseMainController(const QString& nibName, QObject* parent)
    : CAnimationViewController(nibName, parent)
{
}

void CBaseMainController::loadView()
{
    CAnimationViewController::loadView();
    // Both members are passed by reference and stay null until this call fills them, so nothing
    // earlier may use the bar or its item.
    loadBarAndContent(m_Bar, m_Item);
}

void CBaseMainController::layoutBarAndContent()
{
    // The method without arguments hides the base one of the same name, so the base must be named
    // here to reach it.
    CAnimationViewController::layoutBarAndContent(m_Bar);
}

void CBaseMainController::viewDidLoad()
{
    CAnimationViewController::viewDidLoad();
    addTheBackViewGesture();
    CFunction::setNagivationBar(m_Bar, m_ContentViewForAllInterface());
    layoutBarAndContent();
}

void CBaseMainController::viewWillLayoutSubviews()
{
    layoutBarAndContent();
}

void CBaseMainController::viewWillAppear(bool animated)
{
    CAnimationViewController::viewWillAppear(animated);
    layoutBarAndContent();
    MyNavigationBar::didChangeBackImageForIOS7(m_Bar);
}

void CBaseMainController::viewDidAppear(bool animated)
{
    CAnimationViewController::viewDidAppear(animated);
}

void CBaseMainController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                                   double duration)
{
    CAnimationViewController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    layoutBarAndContent();
    MyNavigationBar::didChangeBackImageForIOS7(m_Bar);
}

int CBaseMainController::tabForSwipe(int selected, int count, int direction)
{
    // Without this test a right swipe from index 0 with no tabs would give -1.
    if (count <= 0)
        return selected;
    // Among four tabs, a right swipe from 2 gives 1 and from 0 wraps to 3; a left swipe from 3
    // wraps to 0.
    if (direction == platform::SwipeGestureRecognizer::Right)
        return selected <= 0 ? count - 1 : selected - 1;
    if (direction == platform::SwipeGestureRecognizer::Left)
        return selected >= count - 1 ? 0 : selected + 1;
    return selected;
}

void CBaseMainController::handleSwipeFrom(platform::SwipeGestureRecognizer* recognizer)
{
    platform::TabBarController* tabs = tabBarController();
    if (!tabs || !recognizer)
        return;
    const int n = int(tabs->viewControllers().size());
    const int i = tabs->selectedIndex();
    const int target = tabForSwipe(i, n, recognizer->recognizedDirection());
    // With a single tab both directions wrap back to index 0, so nothing is selected again.
    if (target != i)
        tabs->setSelectedIndex(target);
}

void CBaseMainController::addNewGestureToViewController()
{
    CEffectManagerNew* m = CEffectManagerNew::getEffectManagerNew();
    CGlobals* g = CGlobals::getGlobals();
    if (!g->checkEffectIos7New() || !m)
        return;
    // The wiring call is made even when gestures are off; its last argument is true only if the
    // global setting and this screen's own flag both allow the gesture.
    m->baseInteractionController()->wireToViewController(this, 2,
                                                         g->getIsUseGestureForEffect() && m_IsAddGestureForClose);
}

void CBaseMainController::changeTextColor()
{
    // The lock button and the banner can each be absent, so each is tested before it is
    // recoloured.
    if (m_LockButton())
        m_LockButton()->setTintColor(CSkinManager::getSkinManager()->clickTextColor());
    if (m_GadAndIadViews())
        m_GadAndIadViews()->changeSkinDoForSelfView();
    doChangeCHelpNoteOnerect();
}

void CBaseMainController::changeLanguage()
{
    doChangeCHelpNoteOnerect();
}

void CBaseMainController::changeNavigationBarBack()
{
    // update only queues a repaint, so the view is redrawn after control returns to the event
    // loop.
    view()->update();
    MyNavigationBar::didChangeBackImageForIOS7(m_Bar);
}
