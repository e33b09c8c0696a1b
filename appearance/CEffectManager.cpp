/*
 * Routes opening and closing of screens either to a navigation stack or to modal presentation,
 * always animated. The short overloads and the Push and Pop variants only fix the flag of the
 * three-argument methods, which make the choice. A stack is used only when it is asked for and
 * found; otherwise the call falls back to the modal path.
 */
#include "appearance/CEffectManager.h"

#include "platform/widgets/NavigationController.h"
#include "platform/widgets/ViewController.h"

void CEffectManager::presentViewControllerEffect(platform::ViewController* controller,
                                                 platform::ViewController* parent, bool isPush)
{
    if (!controller || !parent)
        return;
    // The stack is looked up on the parent, as the new controller is only now being added to one.
    // Without a stack the push becomes a modal presentation, so the screen still opens.
    if (isPush) {
        if (platform::NavigationController* nav = parent->navigationController()) {
            nav->pushViewController(controller, true);
            return;
        }
    }
    parent->presentViewController(controller, true);
}

void CEffectManager::presentViewControllerEffect(platform::ViewController* controller,
                                                 platform::ViewController* parent)
{
    presentViewControllerEffect(controller, parent, false);
}

void CEffectManager::presentViewControllerEffectPush(platform::ViewController* controller,
                                                     platform::ViewController* parent)
{
    presentViewControllerEffect(controller, parent, true);
}

void CEffectManager::dismissViewControllerEffect(platform::ViewController* controller,
                                                 platform::ViewController* parent, bool isPop)
{
    // Here the closing controller itself leads to the stack. It is not passed to the pop, so the
    // stack decides which screen leaves.
    if (isPop && controller) {
        if (platform::NavigationController* nav = controller->navigationController()) {
            nav->popViewControllerAnimated(true);
            return;
        }
    }
    // The modal path needs only the parent; controller may be null here, and with no parent the
    // call does nothing.
    if (!parent)
        return;
    parent->dismissViewControllerAnimated(true);
}

void CEffectManager::dismissViewControllerEffect(platform::ViewController* controller,
                                                 platform::ViewController* parent)
{
    dismissViewControllerEffect(controller, parent, false);
}

void CEffectManager::dismissViewControllerEffectPop(platform::ViewController* controller,
                                                    platform::ViewController* parent)
{
    dismissViewControllerEffect(controller, parent, true);
}
