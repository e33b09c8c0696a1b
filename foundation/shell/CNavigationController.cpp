/*
 * Gives the stack an opaque bar with its back image once the view loads, and takes the rotation
 * answer from CFunction.
 */
#include "foundation/shell/CNavigationController.h"

#include "appearance/MyNavigationBar.h"
#include "foundation/ui/CFunction.h"
#include "platform/widgets/NavigationBar.h"

CNavigationController::CNavigationController(platform::ViewController* root, QObject* parent)
    : platform::NavigationController(root, parent)
{
}

bool CNavigationController::shouldAutorotate()
{
    return CFunction::shouldAutorotate();
}

void CNavigationController::viewDidLoad()
{
    // The base runs first, before the bar is changed.
    platform::NavigationController::viewDidLoad();
    navigationBar()->setTranslucent(false);
    MyNavigationBar::didChangeBackImageForNavigationController(navigationBar());
}

void CNavigationController::viewDidAppear(bool animated)
{
    platform::NavigationController::viewDidAppear(animated);
}

void CNavigationController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation, double)
{
    // A rotation only asks for a repaint; orientation and duration are ignored.
    view()->update();
}
