/*
 * Turns a left-button drag on the handle into moves within its area, and tells the delegate after
 * each move so that the tail can follow.
 */
#include "media/screens/LVBubblePointerView.h"

#include "platform/widgets/KeepsTouches.h"

#include <QMouseEvent>

namespace {
constexpr qreal kPointerEdge = 7;
}

LVBubblePointerView::LVBubblePointerView(QWidget* parent) : QWidget(parent)
{
    platform::setKeepsTouches(this);
    resize(50, 50);
    setAttribute(Qt::WA_NoSystemBackground);
}

// Each axis is judged alone: with the finger at x = 4 and well inside vertically, a step of (-3,
// 5) becomes (0, 5), while (3, 5) passes whole, so the handle can leave the edge again.
QPointF LVBubblePointerView::limitedStep(const QPointF& step, const QPointF& finger, const QSizeF& size)
{
    qreal dx = step.x();
    qreal dy = step.y();
    if ((dx < 0 && finger.x() < kPointerEdge) || (dx > 0 && finger.x() > size.width() - kPointerEdge))
        dx = 0;
    if ((dy < 0 && finger.y() < kPointerEdge) || (dy > 0 && finger.y() > size.height() - kPointerEdge))
        dy = 0;
    return QPointF(dx, dy);
}

void LVBubblePointerView::mousePressEvent(QMouseEvent* event)
{
    oldX = float(event->position().x());
    oldY = float(event->position().y());
    event->accept();
}

void LVBubblePointerView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !parentWidget())
        return;
    const QRect box = area.isEmpty() ? parentWidget()->rect() : area;
    const QPointF inParent = parentWidget()->mapFromGlobal(event->globalPosition());
    // The press point stays fixed during the drag: moving the handle brings the finger back over
    // it, so the difference is just the step still to make.
    const QPointF step = event->position() - QPointF(oldX, oldY);
    const QPointF d = limitedStep(step, inParent - QPointF(box.topLeft()), QSizeF(box.size()));
    if (d.isNull())
        return;
    move(pos() + d.toPoint());
    if (delegate)
        delegate->bubblePointerViewDidMoved(this);
}

void LVBubblePointerView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}
