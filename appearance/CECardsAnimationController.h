#pragma once
#include "appearance/CEReversibleAnimationController.h"

// Transition effect 0: the screens move like cards of a stack: one tilts back and recedes while the other slides over it.
class CECardsAnimationController : public CEReversibleAnimationController {
public:
    int effectType() const override { return 0; }
    using CEReversibleAnimationController::animateTransition;
    void animateTransition(platform::TransitionContext* context, platform::ViewController* fromVC,
                           platform::ViewController* toVC, QWidget* fromView, QWidget* toView) override;

};
