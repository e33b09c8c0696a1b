#include "appearance/LVMovableView.h"

#include "platform/widgets/KeepsTouches.h"

#include <QMouseEvent>

LVMovableView::LVMovableView(QWidget* parent) : QWidget(parent)
{
    platform::setKeepsTouches(this);
}

namespace {
// One direction of a move d: the touch at l in the view and p in the
// container of length total, the view's own length own. The near edge stops
// 2 points inside, and so does the far one; a move that the limit would
// turn around is none.
float limitAxis(float d, float l, float p, float total, float own)
{
    if (d < 0) {
        if (p + d < l)
            d = qMin(0.0f, l - p + 2);
    } else if (p + d > total - (own - l)) {
        d = qMax(0.0f, total - (own - l) - p - 2);
    }
    return d;
}
} // namespace

QPointF LVMovableView::limitedDelta(const QPointF& l, const QPointF& p, const QSizeF& container, const QSizeF& size,
                                    const QPointF& old)
{
    const float dx = float(l.x()) - float(old.x());
    const float dy = float(l.y()) - float(old.y());
    return QPointF(limitAxis(dx, float(l.x()), float(p.x()), float(container.width()), float(size.width())),
                   limitAxis(dy, float(l.y()), float(p.y()), float(container.height()), float(size.height())));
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
