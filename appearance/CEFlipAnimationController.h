#pragma once
#include "appearance/CEReversibleAnimationController.h"

// Transition effect 3: a page flip around the vertical centre line, with shadows.
class CEFlipAnimationController : public CEReversibleAnimationController {
public:
    int effectType() const override { return 3; }
    using CEReversibleAnimationController::animateTransition;
    void animateTransition(platform::TransitionContext* context, platform::ViewController* fromVC,
                           platform::ViewController* toVC, QWidget* fromView, QWidget* toView) override;

};
