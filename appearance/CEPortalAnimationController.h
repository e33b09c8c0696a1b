#pragma once
#include "appearance/CEReversibleAnimationController.h"

// Transition effect 5: the old screen opens like two doors while the new one comes forward.
class CEPortalAnimationController : public CEReversibleAnimationController {
public:
    int effectType() const override { return 5; }
    using CEReversibleAnimationController::animateTransition;
    void animateTransition(platform::TransitionContext* context, platform::ViewController* fromVC,
                           platform::ViewController* toVC, QWidget* fromView, QWidget* toView) override;

};
