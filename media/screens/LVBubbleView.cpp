/*
 * Draws a speech bubble and keeps it in step with two sibling views, the text part and the tail's
 * handle. Their moves arrive through the delegate methods, which read the view's new centre and
 * call redraw; that copies shape and colour to the text part, repaints and reports to
 * bubbleDelegate. The points are kept in the parent's coordinates, so paintEvent shifts the
 * painter to match.
 */
#include "media/screens/LVBubbleView.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

LVBubbleView::LVBubbleView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    m_Pointer = new LVBubblePointerView(parent);
    m_Pointer->setObjectName(QStringLiteral("bubblePointerView"));
    m_Pointer->delegate = this;
    m_Text = new LVTextBubbleView(parent);
    m_Text->setObjectName(QStringLiteral("textBubbleView"));
    m_Text->delegate = this;
}

// The text part and handle are children of the parent, not of the bubble, so they must be deleted
// here. If the parent deleted them first, the QPointers are null and nothing happens.
LVBubbleView::~LVBubbleView()
{
    delete m_Text.data();
    delete m_Pointer.data();
}

LVBubbleView* LVBubbleView::createBubbleView(LVBubbleViewDelegate* delegate, const QRect& bounds, QWidget* parent)
{
    auto* bubble = new LVBubbleView(parent);
    bubble->bubbleDelegate = delegate;
    bubble->setGeometry(bounds);
    const QPointF c = QRectF(bounds).center();
    bubble->m_Pointer->resize(50, 50);
    bubble->m_Pointer->move((c + QPointF(0, 100) - QPointF(25, 25)).toPoint());
    bubble->m_Pointer->area = bounds;
    bubble->m_Text->resize(85, 60);
    bubble->m_Text->move((c - QPointF(42.5, 30)).toPoint());
    bubble->m_Text->maxWidth = 100;
    bubble->m_Text->backColor = bubble->backColor;
    // Both centres are read back from the placed views because move takes whole pixels: a left
    // edge of 107.5 becomes 108, and the text centre moves by half a pixel with it.
    bubble->textBubbleViewCenterPoint = QRectF(bubble->m_Text->geometry()).center();
    bubble->targetPoint = QRectF(bubble->m_Pointer->geometry()).center();
    bubble->m_Text->show();
    bubble->m_Pointer->show();
    bubble->raiseAll();
    return bubble;
}

void LVBubbleView::raiseAll()
{
    // The bubble goes first; raised last, it would cover its own text part and handle.
    raise();
    if (m_Text)
        m_Text->raise();
    if (m_Pointer)
        m_Pointer->raise();
}

void LVBubbleView::moveEvent(QMoveEvent*)
{
    if (m_Pointer)
        m_Pointer->area = geometry();
}

QList<QPointF> LVBubbleView::tailTriangle(const QPointF& c, const QPointF& t)
{
    // Also catches a target lying on the centre, where the distance below would be zero and could
    // not be divided by.
    if ((t.x() - c.x()) * (t.y() - c.y()) == 0)
        return {t, QPointF(c.x() - 15, c.y()), QPointF(c.x() + 15, c.y())};
    const double d = std::hypot(t.x() - c.x(), t.y() - c.y());
    // The unit vector across the tail. For c (0, 0) and t (30, 40), d is 50 and n is (-0.8, 0.6),
    // so the base points are (-12, 9) and (12, -9), 30 apart.
    const QPointF n((c.y() - t.y()) / d, (t.x() - c.x()) / d);
    return {t, c + 15 * n, c - 15 * n};
}

QList<LVBubbleView::Circle> LVBubbleView::thoughtTrail(const QPointF& c, const QPointF& t)
{
    const double d = std::hypot(c.x() - t.x(), c.y() - t.y());
    // A distance of 140 gives 5 circles with radii 3, 4.4, 5.8, 7.2 and 8.6, growing from the
    // target. The last stops at four fifths of the way, short of the text centre.
    const int n = qMax(3, int(std::floor(d / 28)));
    QList<Circle> out;
    for (int k = 0; k < n; ++k) {
        const double f = double(k) / n;
        out.append({t + (c - t) * f, 3 + 7.0 * k / n});
    }
    return out;
}

void LVBubbleView::redraw()
{
    if (m_Text) {
        m_Text->bubbleType = bubbleType;
        m_Text->backColor = backColor;
        m_Text->update();
    }
    update();
    if (bubbleDelegate)
        bubbleDelegate->selectBubbleView(this);
}

void LVBubbleView::bubblePointerViewDidMoved(LVBubblePointerView* view)
{
    targetPoint = QRectF(view->geometry()).center();
    redraw();
}

void LVBubbleView::textBubbleViewDidmoved(LVTextBubbleView* view)
{
    textBubbleViewCenterPoint = QRectF(view->geometry()).center();
    redraw();
}

void LVBubbleView::textBubbleViewDidChanged(LVTextBubbleView* view)
{
    textBubbleViewDidmoved(view);
}

void LVBubbleView::paintEvent(QPaintEvent*)
{
    if (!m_Text)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Parent coordinates to ours.
    p.translate(-QPointF(pos()));
    p.setPen(QPen(borderColor, 2));
    p.setBrush(backColor);
    p.drawPath(LVTextBubbleView::bodyPath(bubbleType, QRectF(m_Text->geometry())));
    const QPointF c = textBubbleViewCenterPoint;
    const QPointF t = targetPoint;
    if (bubbleType == LVTextBubbleView::Thought) {
        for (const Circle& circle : thoughtTrail(c, t))
            p.drawEllipse(circle.centre, circle.radius, circle.radius);
    } else {
        // The tail starts at the text centre and is drawn over the body with its border; the text
        // part, lying above, then paints its own fill over the tail's inner end.
        const QList<QPointF> tri = tailTriangle(c, t);
        QPainterPath tail;
        tail.addPolygon(QPolygonF(tri));
        tail.closeSubpath();
        p.drawPath(tail);
    }
}
