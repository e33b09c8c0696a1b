/*
 * Draws the lock pattern as a line through the touched dots and passes left-button drags on to
 * three callbacks. The dots are child widgets told apart by a dynamic property, and hitTag and
 * dotWithTag find them by walking the children. The owner's callbacks choose the dots and feed
 * them back through addDotView and drawLineFromLastDotTo; paintEvent draws from that stored state
 * alone.
 */
#include "foundation/shell/DrawPatternLockView.h"

#include "platform/widgets/KeepsTouches.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariant>

namespace {
const char* const kPatternDotTag = "patternDotTag";
}

DrawPatternLockView::DrawPatternLockView(QWidget* parent) : QWidget(parent)
{
    platform::setKeepsTouches(this);
    setObjectName(QStringLiteral("m_DrawPatternLockView"));
}

int DrawPatternLockView::tagOf(const QWidget* dot)
{
    // A widget that was never tagged lacks the property and reads as 0, just like null.
    return dot ? dot->property(kPatternDotTag).toInt() : 0;
}

void DrawPatternLockView::setTag(QWidget* dot, int tag)
{
    dot->setProperty(kPatternDotTag, tag);
}

int DrawPatternLockView::hitTag(const QPointF& point) const
{
    if (!rect().contains(point.toPoint()))
        return 0;
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // The whole widget rectangle counts as the dot; a hidden dot is passed over.
        if (w && w->isVisible() && tagOf(w) > 0 && w->geometry().contains(point.toPoint()))
            return tagOf(w);
    }
    return -1;
}

QWidget* DrawPatternLockView::dotWithTag(int tag) const
{
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && tagOf(w) == tag)
            return w;
    }
    return nullptr;
}

void DrawPatternLockView::clearDotViews()
{
    _dotViews.clear();
    update();
}

void DrawPatternLockView::addDotView(QWidget* dot)
{
    // Repeats are not filtered and no repaint is asked for here; the caller sees to both.
    if (dot)
        _dotViews << QPointer<QWidget>(dot);
}

void DrawPatternLockView::drawLineFromLastDotTo(const QPointF& point)
{
    _trackPointValue = point;
    update();
}

void DrawPatternLockView::paintEvent(QPaintEvent*)
{
    QPainterPath path;
    bool first = true;
    for (const auto& dot : _dotViews) {
        // The QPointer turns null once its dot is deleted; the line then joins the neighbours
        // directly.
        if (!dot)
            continue;
        const QPointF c = QRectF(dot->geometry()).center();
        if (first)
            path.moveTo(c);
        else
            path.lineTo(c);
        first = false;
    }
    // Without a live dot nothing is drawn, even when a track point is set.
    if (!first) {
        if (_trackPointValue)
            path.lineTo(*_trackPointValue);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor::fromRgbF(0.07f, 0.81f, 0.97f, 1.0f), 10);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        p.drawPath(path);
    }
}

void DrawPatternLockView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Moves and the release count only after a left press.
    m_Tracking = true;
    if (onBegan)
        onBegan(event->position());
}

void DrawPatternLockView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_Tracking && onMoved)
        onMoved(event->position());
}

void DrawPatternLockView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_Tracking)
        return;
    m_Tracking = false;
    // The line now ends at the last dot.
    _trackPointValue.reset();
    update();
    if (onEnded)
        onEnded(event->position());
}
