/*
 * Draws a key's plain background and turns left-button mouse events into a touch for subclasses to
 * act on. A touch runs from touchesBegan through touchesMoved to touchesEnded or touchesCancelled.
 * m_Touching marks it as open, so an override of the begin, end or cancel method has to call the
 * base one.
 */
#include "editor/text/KOSwipeButtonBase.h"

#include "editor/engine/CCodeSkin.h"
#include "platform/widgets/KeepsTouches.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

KOSwipeButtonBase::KOSwipeButtonBase(QWidget* parent) : QWidget(parent)
{
    doInit();
}

void KOSwipeButtonBase::doInit()
{
    platform::setKeepsTouches(this);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void KOSwipeButtonBase::paintEvent(QPaintEvent*)
{
    // Background of specialBackColor2, a one-point border, corner radius 5.
    const CCodeSkin skin = CCodeSkin::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-point inset keeps the whole width of the border stroke inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.fillPath(path, skin.specialBackColor2);
    p.setPen(QPen(skin.borderColor, 1));
    p.drawPath(path);
}

void KOSwipeButtonBase::changeTextOrBackColor()
{
    // A repaint is enough, as paintEvent reads the current skin each time.
    update();
}

void KOSwipeButtonBase::touchesBegan(const QPointF& point)
{
    m_Touching = true;
    m_TouchBeginPoint = point;
}

void KOSwipeButtonBase::touchesMoved(const QPointF&) {}

void KOSwipeButtonBase::touchesEnded(const QPointF&)
{
    m_Touching = false;
}

void KOSwipeButtonBase::touchesCancelled()
{
    m_Touching = false;
}

void KOSwipeButtonBase::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    touchesBegan(event->position());
    event->accept();
}

void KOSwipeButtonBase::mouseMoveEvent(QMouseEvent* event)
{
    if (m_Touching)
        touchesMoved(event->position());
    event->accept();
}

void KOSwipeButtonBase::mouseReleaseEvent(QMouseEvent* event)
{
    // After a cancel m_Touching is false, so the release that follows ends nothing.
    if (event->button() == Qt::LeftButton && m_Touching)
        touchesEnded(event->position());
    event->accept();
}

void KOSwipeButtonBase::hideEvent(QHideEvent* event)
{
    // A key that goes away in the middle of a touch cancels it.
    if (m_Touching)
        touchesCancelled();
    QWidget::hideEvent(event);
}
