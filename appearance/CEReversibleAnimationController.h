#pragma once
#include "platform/widgets/Transition.h"

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>

namespace platform {
class ViewController;
}

// The base of the six transition effects. One instance serves every
// present, dismiss and tab switch; its flags say which one runs.
class CEReversibleAnimationController : public platform::AnimatedTransitioning {
public:
    CEReversibleAnimationController() = default;

    double transitionDuration(platform::TransitionContext* context) override { return m_Duration; }
    void animateTransition(platform::TransitionContext* context) override;
    // Each effect draws its motion here.
    virtual void animateTransition(platform::TransitionContext* context, platform::ViewController* fromVC,
                                   platform::ViewController* toVC, QWidget* fromView, QWidget* toView);
    // The common ends of every effect.
    void animationCancelDo(QWidget* fromView, platform::ViewController* fromVC, const QRect& beginFrame);
    void animationFinishDo(platform::ViewController* fromVC);

    bool reverse() const { return m_Reverse; }
    void setReverse(bool on) { m_Reverse = on; }
    bool presentOrDismiss() const { return m_PresentOrDismiss; }
    void setPresentOrDismiss(bool on) { m_PresentOrDismiss = on; }
    bool isDoGoBack() const { return m_IsDoGoBack; }
    void setIsDoGoBack(bool on) { m_IsDoGoBack = on; }
    int animationType() const { return m_AnimationType; }
    void setAnimationType(int type) { m_AnimationType = type; }
    double duration() const { return m_Duration; }
    void setDuration(double seconds) { m_Duration = seconds; }

    // Readies the effects' two full-size pictures for `window` a few rows a
    // turn, so that the first effect does not pay for fresh memory.
    static void warmSnapshots(QWidget* window);
    // Whether the running effect's last frame drew the screen coming in as
    // it is now (keys typed into it included); true when none runs.
    static bool newScreenShown();

    // The effect type of this controller (0..5), -1 for the base.
    virtual int effectType() const { return -1; }

protected:
    // Draws one frame of the effect at progress t (0..1) into `area`, from
    // the snapshots of the two screens.
    using Frame = std::function<void(QPainter& painter, const QRectF& area, qreal t, const QImage& from,
                                     const QImage& to)>;
    // Runs a snapshot effect over the container and ends it as every effect
    // ends; `prepare` runs once the old screen's snapshot exists. An effect
    // that draws the new screen only from progress `toNeededAt` on gets its
    // snapshot after the first frame (an empty picture until then).
    void runSnapshotEffect(platform::TransitionContext* context, platform::ViewController* fromVC, QWidget* fromView,
                           QWidget* toView, Frame frame, std::function<void(const QImage& from)> prepare = {},
                           qreal toNeededAt = 0);

    bool m_Reverse = false;
    bool m_PresentOrDismiss = false;
    bool m_IsDoGoBack = true;
    int m_AnimationType = 2;
    double m_Duration = 0.25;
};
