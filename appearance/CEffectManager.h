#pragma once

namespace platform {
class ViewController;
class NavigationController;
}
class QWidget;

// Every screen is shown and closed through these, so that the transition the
// user chose applies everywhere (the effect itself comes from the screens'
// transitioning delegates).
class CEffectManager {
public:
    static void presentViewControllerEffect(platform::ViewController* controller,
                                            platform::ViewController* andParentController, bool isPush);
    static void presentViewControllerEffect(platform::ViewController* controller,
                                            platform::ViewController* andParentController);
    static void presentViewControllerEffectPush(platform::ViewController* controller,
                                                platform::ViewController* andParentController);
    static void dismissViewControllerEffect(platform::ViewController* controller,
                                            platform::ViewController* andParentController, bool isPop);
    static void dismissViewControllerEffect(platform::ViewController* controller,
                                            platform::ViewController* andParentController);
    static void dismissViewControllerEffectPop(platform::ViewController* controller,
                                               platform::ViewController* andParentController);
};
