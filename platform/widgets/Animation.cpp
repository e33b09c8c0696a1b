/*
 * Runs progress callbacks between 0 and 1 on Qt's animations, and fades widgets through an opacity
 * effect. animate() plays once from start to end. DrivenAnimation remembers its progress, so
 * pauseAt() can hold it anywhere and finish() or cancel() can play it on from there to 1 or 0.
 * With animations switched off, both go straight to the end and call the completion before
 * returning.
 */
#include "platform/widgets/Animation.h"

#include <QVariantAnimation>

#include <atomic>

namespace platform {

namespace {
std::atomic<bool> g_enabled{true};
}

bool Animation::enabled()
{
    return g_enabled.load();
}

void Animation::setEnabled(bool on)
{
    g_enabled.store(on);
}

QVariantAnimation* Animation::animate(QObject* context, double seconds, Step step, Completion completion,
                                      QEasingCurve curve)
{
    // The null result means that step(1.0) and the completion have already run, so callers must
    // have their state ready before the call and must not rely on the pointer.
    if (!enabled() || seconds <= 0) {
        if (step)
            step(1.0);
        if (completion)
            completion(true);
        return nullptr;
    }
    // The context owns the animation: if it is destroyed midway, the animation goes with it and
    // the completion is not called.
    auto* anim = new QVariantAnimation(context);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(int(seconds * 1000));
    anim->setEasingCurve(curve);
    if (step) {
        QObject::connect(anim, &QVariantAnimation::valueChanged, anim,
                         [step](const QVariant& v) { step(v.toReal()); });
    }
    QObject::connect(anim, &QVariantAnimation::finished, anim, [completion] {
        if (completion)
            completion(true);
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    return anim;
}

DrivenAnimation::DrivenAnimation(double seconds, Animation::Step step, Animation::Completion completion, QObject* parent)
    : QObject(parent), m_Seconds(seconds), m_Step(std::move(step)), m_Completion(std::move(completion))
{
}

DrivenAnimation::~DrivenAnimation()
{
    if (m_Running)
        m_Running->stop();
}

bool DrivenAnimation::isRunning() const
{
    return m_Running && m_Running->state() == QAbstractAnimation::Running;
}

void DrivenAnimation::apply(qreal p)
{
    // Progress is stored with each step, so that playTo() can start from where the last one left
    // off.
    m_Progress = p;
    if (m_Step)
        m_Step(p);
}

void DrivenAnimation::start()
{
    apply(0);
    playTo(1.0, 1.0);
}

void DrivenAnimation::pauseAt(qreal fraction)
{
    if (m_Running) {
        // An animation stopped midway does not emit finished(), so the completion is not called
        // and a later finish() or cancel() can still play.
        m_Running->stop();
        m_Running = nullptr;
    }
    apply(qBound<qreal>(0, fraction, 1));
}

void DrivenAnimation::finish(double speed)
{
    playTo(1.0, speed);
}

void DrivenAnimation::cancel(double speed)
{
    playTo(0.0, speed);
}

void DrivenAnimation::playTo(qreal target, double speed)
{
    if (m_Done)
        return;
    if (m_Running) {
        m_Running->stop();
        m_Running = nullptr;
    }
    const qreal from = m_Progress;
    // The time shrinks with the distance left: from 0.4 to 1 with 0.5 seconds and speed 2 it is
    // 0.6 * 0.5 / 2 = 0.15 seconds. A speed of zero or less counts as 1.
    const double remaining = std::abs(target - from) * m_Seconds / (speed > 0 ? speed : 1.0);
    auto done = [this, target] {
        if (m_Done)
            return;
        // Set before the callbacks, so a finish() or cancel() called from within them returns at
        // once. The completion gets true at 1 and false after a cancel.
        m_Done = true;
        apply(target);
        if (m_Completion)
            m_Completion(target >= 1.0);
    };
    if (!Animation::enabled() || remaining <= 0.0005) {
        done();
        return;
    }
    auto* anim = new QVariantAnimation(this);
    anim->setStartValue(from);
    anim->setEndValue(target);
    anim->setDuration(qMax(1, int(remaining * 1000)));
    // Only a full run from 0 to 1 starts slowly; one picked up midway, or played back, sets off at
    // speed and slows at the end.
    anim->setEasingCurve(from == 0 && target == 1 ? QEasingCurve::InOutQuad : QEasingCurve::OutQuad);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { apply(v.toReal()); });
    connect(anim, &QVariantAnimation::finished, this, done);
    m_Running = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace platform

#include <QGraphicsOpacityEffect>
#include <QWidget>

namespace platform {

void setViewAlpha(QWidget* view, qreal alpha)
{
    if (!view)
        return;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    // Near full opacity the effect is removed, which also deletes it, because Qt draws a widget
    // with an effect by way of an off-screen picture.
    if (alpha >= 0.999) {
        if (effect)
            view->setGraphicsEffect(nullptr);
        return;
    }
    // A graphics effect of another kind also ends up here, and is replaced.
    if (!effect) {
        effect = new QGraphicsOpacityEffect(view);
        view->setGraphicsEffect(effect);
    }
    effect->setOpacity(qBound<qreal>(0, alpha, 1));
}

qreal viewAlpha(const QWidget* view)
{
    if (!view)
        return 1.0;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

} // namespace platform
