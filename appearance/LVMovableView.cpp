#include "appearance/LVMovableView.h"

#include <QMouseEvent>

LVMovableView::LVMovableView(QWidget* parent) : QWidget(parent)
{
}

QPointF LVMovableView::limitedDelta(const QPointF& l, const QPointF& p, const QSizeF& container, const QSizeF& size,
                                    const QPointF& old)
{
    float dx = float(l.x()) - float(old.x());
    float dy = float(l.y()) - float(old.y());
    const float W = float(container.width());
    const float H = float(container.height());
    const float w = float(size.width());
    const float h = float(size.height());
    const float lx = float(l.x());
    const float ly = float(l.y());
    const float px = float(p.x());
    const float py = float(p.y());
    // The left or right edge stops 2 points inside the container.
    if (dx < 0) {
        if (px + dx < lx) {
            dx = lx - px + 2;
            if (dx > 0)
                dx = 0;
        }
    } else if (px + dx > W - (w - lx)) {
        dx = W - (w - lx) - px - 2;
        if (dx < 0)
            dx = 0;
    }
    if (dy < 0) {
        if (py + dy < ly) {
            dy = ly - py + 2;
            if (dy > 0)
                dy = 0;
        }
    } else if (py + dy > H - (h - ly)) {
        dy = H - (h - ly) - py - 2;
        if (dy < 0)
            dy = 0;
    }
    return QPointF(dx, dy);
}

void LVMovableView::mousePressEvent(QMouseEvent* event)
{
    m_OldX = float(event->position().x());
    m_OldY = float(event->position().y());
    event->accept();
}

void LVMovableView::mouseMoveEvent(QMouseEvent* event)
{
    QWidget* container = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    if (!container || !(event->buttons() & Qt::LeftButton))
        return;
    const QPointF l = event->position();
    const QPointF p = container->mapFromGlobal(event->globalPosition());
    const QPointF d = limitedDelta(l, p, QSizeF(container->size()), QSizeF(size()), QPointF(m_OldX, m_OldY));
    if (!m_Delegate)
        return;
    if (d.x() != 0 && d.y() != 0)
        m_Delegate->movableViewBeginMove(this);
    m_Delegate->movableView(this, float(d.x()), float(d.y()));
}

void LVMovableView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}
