/*
 * Paints a soft shadow in a separate widget that is a sibling of its target, since a widget cannot
 * draw outside its own rectangle. The event filter on the target drives follow(), which copies
 * geometry, visibility and stacking; paintEvent then draws translucent rings around a solid core.
 * The target must have a parent before attach() is called, because the shadow is created inside
 * that parent.
 */
#include "platform/widgets/LayerShadow.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace platform {

LayerShadow* LayerShadow::attach(QWidget* target, const QColor& color, qreal opacity, qreal radius,
                                 const QPointF& offset)
{
    if (!target || !target->parentWidget())
        return nullptr;
    // A target keeps one shadow: the old one goes first, and deleting the null that of() gives
    // when there is none does nothing.
    delete of(target);
    return new LayerShadow(target, color, opacity, radius, offset);
}

LayerShadow* LayerShadow::of(const QWidget* target)
{
    if (!target || !target->parentWidget())
        return nullptr;
    for (auto* shadow : target->parentWidget()->findChildren<LayerShadow*>(Qt::FindDirectChildrenOnly))
        if (shadow->m_Target == target)
            return shadow;
    return nullptr;
}

LayerShadow::LayerShadow(QWidget* target, const QColor& color, qreal opacity, qreal radius, const QPointF& offset)
    : QWidget(target->parentWidget()), m_Target(target), m_Color(color), m_Opacity(opacity), m_Radius(radius),
      m_Offset(offset)
{
    setObjectName(QStringLiteral("layerShadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    target->installEventFilter(this);
    // As a sibling, the shadow would not be deleted along with its target, so it listens for the
    // target's end.
    connect(target, &QObject::destroyed, this, [this] { delete this; });
    follow();
}

void LayerShadow::follow()
{
    if (!m_Target)
        return;
    // Room for the blur plus the larger offset on all four sides: radius 4 with offset (0, 2)
    // gives a margin of 6.
    const int margin = int(std::ceil(m_Radius + std::max(std::abs(m_Offset.x()), std::abs(m_Offset.y()))));
    setGeometry(m_Target->geometry().adjusted(-margin, -margin, margin, margin));
    setVisible(m_Target->isVisible());
    stackUnder(m_Target);
}

bool LayerShadow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_Target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LayerShadow::paintEvent(QPaintEvent*)
{
    if (!m_Target)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The target's rectangle in this view, moved by the offset; rings of
    // falling alpha outside it make the soft edge. The inside is covered by
    // the target.
    const QRectF body = QRectF(m_Target->geometry().translated(-pos())).translated(m_Offset);
    const int rings = std::max(1, int(std::ceil(m_Radius)) + 1);
    p.setPen(Qt::NoPen);
    // Drawn from the outermost ring inwards, so overlapping fills add up towards the body. With
    // radius 4 and opacity 0.5 there are 5 rings: the widest grows by 4 at alpha of about 0.04,
    // the narrowest by 0.8 at about 0.21.
    for (int i = rings; i >= 1; --i) {
        const qreal grow = m_Radius * i / rings;
        QColor c = m_Color;
        c.setAlphaF(std::clamp(m_Opacity * (1.0 - qreal(i) / (rings + 1)) / 2, 0.0, 1.0));
        p.setBrush(c);
        p.drawRoundedRect(body.adjusted(-grow, -grow, grow, grow), grow, grow);
    }
    QColor core = m_Color;
    core.setAlphaF(std::clamp(m_Opacity, 0.0, 1.0));
    p.setBrush(core);
    p.drawRect(body);
}

} // namespace platform
