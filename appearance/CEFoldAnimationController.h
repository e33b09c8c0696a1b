/*
 * Carries the fold count that animateTransition copies when it starts, so a change takes effect
 * with the next transition.
 */
#pragma once
#include "appearance/CEReversibleAnimationController.h"

// Transition effect 1: the screens fold and unfold like paper strips.
class CEFoldAnimationController : public CEReversibleAnimationController {
public:
    int effectType() const override { return 1; }
    using CEReversibleAnimationController::animateTransition;
    void animateTransition(platform::TransitionContext* context, platform::ViewController* fromVC,
                           platform::ViewController* toVC, QWidget* fromView, QWidget* toView) override;

    int folds() const { return m_Folds; }
    // Kept at 1 or more, since zero folds would mean no strips and a strip width divided by zero.
    void setFolds(int n) { m_Folds = qMax(1, n); }

private:
    int m_Folds = 2;
};
