/*
 * Runs one transition between two view controllers, by the clock or by a gesture. start() hands
 * over to the animator, or to an interaction such as the percent-driven one, which calls back into
 * startInteractive(). The animator then creates its motion through animate(), and the gesture
 * moves, finishes or cancels those animations. The context ends itself: completeTransition()
 * reports once and queues the deletion, so the gesture driver holds it in a QPointer.
 */
#include "platform/widgets/Transition.h"

#include "platform/widgets/ViewController.h"

#include <QWidget>

namespace platform {

// ---- PercentDrivenInteractiveTransition -----------------------------------

void PercentDrivenInteractiveTransition::startInteractiveTransition(TransitionContext* context)
{
    m_Context = context;
    m_Percent = 0;
    context->startInteractive(this);
}

void PercentDrivenInteractiveTransition::updateInteractiveTransition(qreal percentComplete)
{
    m_Percent = qBound<qreal>(0, percentComplete, 1);
    if (m_Context)
        m_Context->updateInteractiveTransition(m_Percent);
}

void PercentDrivenInteractiveTransition::finishInteractiveTransition()
{
    if (m_Context)
        m_Context->finishInteractiveTransition(completionSpeed());
    // From here on late updates change m_Percent but no longer reach the transition.
    m_Context = nullptr;
}

void PercentDrivenInteractiveTransition::cancelInteractiveTransition()
{
    if (m_Context)
        m_Context->cancelInteractiveTransition(completionSpeed());
    m_Context = nullptr;
}

double PercentDrivenInteractiveTransition::duration() const
{
    if (!m_Context || !m_Context->animator())
        return 0;
    return m_Context->animator()->transitionDuration(m_Context);
}

// ---- TransitionContext ------------------------------------------------------

TransitionContext::TransitionContext(QWidget* container, ViewController* from, ViewController* to, bool animated,
                                     AnimatedTransitioning* animator, Done done)
    : QObject(container), m_Container(container), m_From(from), m_To(to), m_Animated(animated),
      m_Animator(animator), m_Done(std::move(done))
{
    if (container) {
        // Both screens fill the container until setFrames() says otherwise.
        m_FromInitial = m_FromFinal = m_ToInitial = m_ToFinal = container->rect();
    }
}

TransitionContext::~TransitionContext() = default;

ViewController* TransitionContext::viewControllerForKey(Key key) const
{
    return key == From ? m_From.data() : m_To.data();
}

QWidget* TransitionContext::viewForKey(Key key) const
{
    ViewController* vc = viewControllerForKey(key);
    return vc ? vc->view() : nullptr;
}

QRect TransitionContext::initialFrameForViewController(ViewController* vc) const
{
    // Whatever controller is not the From one gets the To frame, also one that takes no part.
    return vc == m_From ? m_FromInitial : m_ToInitial;
}

QRect TransitionContext::finalFrameForViewController(ViewController* vc) const
{
    return vc == m_From ? m_FromFinal : m_ToFinal;
}

void TransitionContext::setFrames(const QRect& fromInitial, const QRect& fromFinal, const QRect& toInitial,
                                  const QRect& toFinal)
{
    m_FromInitial = fromInitial;
    m_FromFinal = fromFinal;
    m_ToInitial = toInitial;
    m_ToFinal = toFinal;
}

DrivenAnimation* TransitionContext::animate(double seconds, Animation::Step step, Animation::Completion completion)
{
    QPointer<TransitionContext> self(this);
    auto* anim = new DrivenAnimation(
        seconds, std::move(step),
        [self, completion](bool finished) {
            // Noted before the animator's completion runs, so that transitionWasCancelled() is
            // already right in it.
            if (self && !finished)
                self->m_Cancelled = true;
            if (completion)
                completion(finished);
        },
        this);
    m_Animations << QPointer<DrivenAnimation>(anim);
    if (!m_Interactive) {
        anim->start();
    } else {
        // An animation made late joins the gesture where it stands. If the gesture was cancelled
        // at 0.4 before the animator called animate(), the new one is put at 0.4 and cancelled at
        // once with the kept speed.
        anim->pauseAt(m_Percent);
        if (m_PendingFinish)
            anim->finish(m_PendingSpeed);
        else if (m_PendingCancel)
            anim->cancel(m_PendingSpeed);
    }
    return anim;
}

void TransitionContext::completeTransition(bool didComplete)
{
    if (m_Completed)
        return;
    // Set before the callback, so a nested call from it returns above.
    m_Completed = true;
    auto done = std::move(m_Done);
    m_Done = nullptr;
    if (done)
        done(didComplete);
    // Deferred, as the call may come from the completion of one of this context's animations.
    deleteLater();
}

void TransitionContext::start(InteractiveTransitioning* interaction)
{
    if (interaction) {
        interaction->startInteractiveTransition(this);
        return;
    }
    // Without an animator the callback runs before start() returns.
    if (m_Animator)
        m_Animator->animateTransition(this);
    else
        completeTransition(true);
}

void TransitionContext::startInteractive(InteractiveTransitioning*)
{
    m_Interactive = true;
    if (m_Animator)
        m_Animator->animateTransition(this);
}

void TransitionContext::updateInteractiveTransition(qreal percent)
{
    m_Percent = qBound<qreal>(0, percent, 1);
    for (auto& a : m_Animations) {
        if (a)
            a->pauseAt(m_Percent);
    }
}

void TransitionContext::finishInteractiveTransition(double speed)
{
    m_PendingFinish = true;
    m_PendingSpeed = speed;
    // Works on a copy, since a completion run from finish() could call animate() and append to
    // m_Animations during the loop.
    const auto anims = m_Animations;
    for (auto& a : anims) {
        if (a)
            a->finish(speed);
    }
}

void TransitionContext::cancelInteractiveTransition(double speed)
{
    m_Cancelled = true;
    m_PendingCancel = true;
    m_PendingSpeed = speed;
    const auto anims = m_Animations;
    for (auto& a : anims) {
        if (a)
            a->cancel(speed);
    }
}

} // namespace platform
