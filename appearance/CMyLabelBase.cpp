/*
 * Tells taps from long presses with one single-shot timer. A press starts it, and moving too far
 * stops it. If it runs out the press was long, and if it is still running at the release the press
 * was a tap.
 */
#include "appearance/CMyLabelBase.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QTimer>

namespace {
// A press that moves further is neither a tap nor a long press.
constexpr qreal kSlop = 10;
} // namespace

CMyLabelBase::CMyLabelBase(QWidget* parent) : platform::Label(parent)
{
    m_Hold = new QTimer(this);
    m_Hold->setSingleShot(true);
    m_Hold->setInterval(kLongPressMs);
    connect(m_Hold, &QTimer::timeout, this, [this] {
        m_Held = true;
        handleLongPress();
    });
}

void CMyLabelBase::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        platform::Label::mousePressEvent(event);
        return;
    }
    m_PressAt = event->position();
    m_Held = false;
    m_Hold->start();
    event->accept();
}

void CMyLabelBase::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF d = event->position() - m_PressAt;
    // Each axis is checked by itself: 8 across and 8 down still counts as still, 11 along one axis
    // does not.
    if (m_Hold->isActive() && (qAbs(d.x()) > kSlop || qAbs(d.y()) > kSlop))
        m_Hold->stop();
    platform::Label::mouseMoveEvent(event);
}

void CMyLabelBase::mouseReleaseEvent(QMouseEvent* event)
{
    // Must be read before the timer is stopped, since a running timer is what marks a tap.
    const bool tap = m_Hold->isActive();
    m_Hold->stop();
    platform::Label::mouseReleaseEvent(event);
    if (tap && !m_Held)
        handleTap();
}

void CMyLabelBase::contextMenuEvent(QContextMenuEvent* event)
{
    // Keeps a hold in progress from reporting a second long press after the menu.
    m_Hold->stop();
    handleLongPress();
    event->accept();
}
