/*
 * Draws a clock hand as a filled kite whose corners are recomputed from the current angle at each
 * paint. The hand kinds differ only in the sizes and colours passed to the constructor.
 */
#include "tools/DDNeedleView.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

DDNeedleView::DDNeedleView(qreal radius, qreal halfWidth, const QColor& fill, const QColor& outline, QWidget* parent)
    : QWidget(parent), m_Radius(radius), m_HalfWidth(halfWidth), m_Fill(fill), m_Outline(outline)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DDNeedleView::setAngle(float angle)
{
    m_Angle = angle;
    update();
}

QPointF DDNeedleView::pointAt(const QPointF& center, qreal phi, qreal d)
{
    const qreal rad = phi * M_PI / 180.0;
    // Sine drives x and cosine is subtracted from y, so 0 degrees points up and 90 degrees at
    // distance 10 lands 10 pixels to the right.
    return QPointF(center.x() + d * std::sin(rad), center.y() - d * std::cos(rad));
}

QPolygonF DDNeedleView::outline() const
{
    const QPointF c = centerCircle();
    return QPolygonF({pointAt(c, m_Angle, 0.8 * m_Radius), pointAt(c, m_Angle + 90, m_HalfWidth),
                      pointAt(c, m_Angle + 180, 0.2 * m_Radius), pointAt(c, m_Angle + 270, m_HalfWidth)});
}

void DDNeedleView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addPolygon(outline());
    path.closeSubpath();
    p.setBrush(m_Fill);
    p.setPen(QPen(m_Outline, 0.2));
    p.drawPath(path);
}
