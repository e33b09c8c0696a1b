/*
 * Fades a group of widgets together by driving their alpha from the first one's current value. A
 * call for the state already asked for does nothing; otherwise fadeTo replaces the running
 * animation.
 */
#include "readers/screens/ReaderBarFade.h"

#include "platform/widgets/Animation.h"

#include <QVariantAnimation>

ReaderBarFade::ReaderBarFade(QList<QWidget*> views)
{
    for (QWidget* view : views)
        m_Views.append(view);
}

void ReaderBarFade::fadeOut()
{
    if (m_Shown)
        fadeTo(false);
}

void ReaderBarFade::fadeIn()
{
    if (!m_Shown)
        fadeTo(true);
}

void ReaderBarFade::fadeTo(bool shown)
{
    m_Shown = shown;
    // Raised before the old fade stops, so that fade's finish callback sees a newer generation and
    // cannot hide bars that are coming back.
    const quint64 generation = ++m_Generation;
    if (m_Running)
        m_Running->stop();
    QWidget* owner = m_Views.value(0);
    if (!owner)
        return;
    // Turned round at alpha 0.4 towards 1, the fade lasts 0.25 * 0.6 = 0.15 seconds.
    const qreal from = platform::viewAlpha(owner);
    const qreal to = shown ? 1.0 : 0.0;
    if (shown) {
        for (QWidget* view : std::as_const(m_Views))
            if (view)
                view->show();
    }
    m_Running = platform::Animation::animate(
        owner, kSeconds * qAbs(to - from),
        [this, from, to](qreal t) {
            for (QWidget* view : std::as_const(m_Views))
                if (view)
                    platform::setViewAlpha(view, from + (to - from) * t);
        },
        [this, generation, shown](bool) {
            if (generation != m_Generation || shown)
                return;
            for (QWidget* view : std::as_const(m_Views))
                if (view)
                    view->hide();
        },
        QEasingCurve::Linear);
}
