#pragma once
#include "platform/widgets/NavigationController.h"

// A navigation stack of the app: an opaque bar, the shared rotation rules.
class CNavigationController : public platform::NavigationController {
    Q_OBJECT
public:
    explicit CNavigationController(platform::ViewController* root = nullptr, QObject* parent = nullptr);
    bool shouldAutorotate() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation, double duration) override;
};
