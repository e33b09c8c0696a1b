#pragma once
#include "appearance/CEReversibleAnimationController.h"

// Transition effect 4: a 3-D turn of the screens with perspective.
class CETurnAnimationController : public CEReversibleAnimationController {
public:
    int effectType() const override { return 4; }
    using CEReversibleAnimationController::animateTransition;
    void animateTransition(platform::TransitionContext* context, platform::ViewController* fromVC,
                           platform::ViewController* toVC, QWidget* fromView, QWidget* toView) override;

    // 1: about the vertical axis, 0: about the horizontal axis.
    int flipDirection() const { return m_FlipDirection; }
    void setFlipDirection(int d) { m_FlipDirection = d; }

private:
    int m_FlipDirection = 1;
};
