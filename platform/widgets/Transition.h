#pragma once
#include "platform/widgets/Animation.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>

class QWidget;

namespace platform {

class ViewController;
class TransitionContext;

// An object that animates one transition between two screens.
class AnimatedTransitioning {
public:
    virtual ~AnimatedTransitioning() = default;
    virtual double transitionDuration(TransitionContext* context) = 0;
    // Must end, directly or later, in context->completeTransition().
    virtual void animateTransition(TransitionContext* context) = 0;
};

// An object that drives a transition from a gesture.
class InteractiveTransitioning {
public:
    virtual ~InteractiveTransitioning() = default;
    virtual void startInteractiveTransition(TransitionContext* context) = 0;
    virtual double completionSpeed() const { return 1.0; }
};

// Drives the animator's motion by a fraction: the animator's animations run
// paused and follow updateInteractiveTransition; finish plays the rest
// forward, cancel plays it back.
class PercentDrivenInteractiveTransition : public InteractiveTransitioning {
public:
    void startInteractiveTransition(TransitionContext* context) override;
    void updateInteractiveTransition(qreal percentComplete);
    void finishInteractiveTransition();
    void cancelInteractiveTransition();
    qreal percentComplete() const { return m_Percent; }
    double duration() const;

protected:
    QPointer<TransitionContext> m_Context;
    qreal m_Percent = 0;
};

// What screens answer to be shown or closed with a custom transition.
class TransitioningDelegate {
public:
    virtual ~TransitioningDelegate() = default;
    virtual AnimatedTransitioning* animationControllerForPresentedController(ViewController* presented,
                                                                            ViewController* presenting,
                                                                            ViewController* source)
    {
        return nullptr;
    }
    virtual AnimatedTransitioning* animationControllerForDismissedController(ViewController* dismissed)
    {
        return nullptr;
    }
    virtual InteractiveTransitioning* interactionControllerForDismissal(AnimatedTransitioning* animator)
    {
        return nullptr;
    }
};

// The state of one running transition: the two screens, their views, the
// container both views sit in, and the motion the animator started.
class TransitionContext : public QObject {
    Q_OBJECT
public:
    enum Key { From, To };
    using Done = std::function<void(bool completed)>;

    TransitionContext(QWidget* container, ViewController* from, ViewController* to, bool animated,
                      AnimatedTransitioning* animator, Done done);
    ~TransitionContext() override;

    QWidget* containerView() const { return m_Container; }
    ViewController* viewControllerForKey(Key key) const;
    QWidget* viewForKey(Key key) const;
    QRect initialFrameForViewController(ViewController* vc) const;
    QRect finalFrameForViewController(ViewController* vc) const;
    void setFrames(const QRect& fromInitial, const QRect& fromFinal, const QRect& toInitial, const QRect& toFinal);
    AnimatedTransitioning* animator() const { return m_Animator; }
    bool isAnimated() const { return m_Animated; }
    bool isInteractive() const { return m_Interactive; }
    bool transitionWasCancelled() const { return m_Cancelled; }

    // The animator's motion: step(t) for t in 0..1 over `seconds`, then
    // completion(finished). In an interactive transition it waits for the
    // gesture; finished is false when the gesture cancelled.
    DrivenAnimation* animate(double seconds, Animation::Step step, Animation::Completion completion);
    void completeTransition(bool didComplete);
    bool isCompleted() const { return m_Completed; }

    // Gesture-driven control (used by the interaction controller).
    void startInteractive(InteractiveTransitioning* interaction);
    void updateInteractiveTransition(qreal percent);
    void finishInteractiveTransition(double speed);
    void cancelInteractiveTransition(double speed);
    qreal percentComplete() const { return m_Percent; }

    // Runs the transition: interactive when an interaction is given.
    void start(InteractiveTransitioning* interaction);

private:
    QPointer<QWidget> m_Container;
    QPointer<ViewController> m_From;
    QPointer<ViewController> m_To;
    QRect m_FromInitial, m_FromFinal, m_ToInitial, m_ToFinal;
    bool m_Animated;
    bool m_Interactive = false;
    bool m_Cancelled = false;
    bool m_Completed = false;
    bool m_PendingFinish = false;
    bool m_PendingCancel = false;
    double m_PendingSpeed = 1.0;
    qreal m_Percent = 0;
    AnimatedTransitioning* m_Animator;
    QList<QPointer<DrivenAnimation>> m_Animations;
    Done m_Done;
};

} // namespace platform
