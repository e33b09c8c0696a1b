/*
 * Keeps the pieces as a member because one callback of animateTransition fills the list and
 * another draws from it.
 */
#pragma once
#include "appearance/CEReversibleAnimationController.h"

// Transition effect 2: the old screen breaks into small pieces that fly apart.
class CEExplodeAnimationController : public CEReversibleAnimationController {
public:
    int effectType() const override { return 2; }
    using CEReversibleAnimationController::animateTransition;
    void animateTransition(platform::TransitionContext* context, platform::ViewController* fromVC,
                           platform::ViewController* toVC, QWidget* fromView, QWidget* toView) override;

    struct Piece {
        QRectF source;
        // The whole displacement at progress 1, in the container's coordinates, not a distance per
        // second.
        QPointF velocity;
        // The whole turn in degrees, between -270 and 270.
        qreal spin;
    };
    const QList<Piece>& pieces() const { return m_Pieces; }

private:
    QList<Piece> m_Pieces;
};
