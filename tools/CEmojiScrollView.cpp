/*
 * Turns mouse presses, moves and releases into a sideways offset of the content widget. Events
 * come either straight to this widget or, for watched children, through eventFilter; both ways
 * share press, move and release, so a drag behaves the same wherever it starts. Every offset
 * change passes through setContentOffset, which reports it.
 */
#include "tools/CEmojiScrollView.h"

#include "platform/widgets/KeepsTouches.h"

#include <QAbstractButton>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
// How far a finger moves before a press becomes a drag.
constexpr qreal kEmojiDragSlop = 8;
}

CEmojiScrollView::CEmojiScrollView(QWidget* parent) : QWidget(parent), m_Content(new QWidget(this))
{
    platform::setKeepsTouches(this);
    m_Content->setObjectName(QStringLiteral("contentView"));
}

void CEmojiScrollView::setContentSize(const QSize& size)
{
    m_ContentSize = size;
    m_Content->resize(size);
}

// Does not clamp, so a drag can go past the ends. The signal comes last because a handler may set
// another offset from inside it, and that one must stand.
void CEmojiScrollView::setContentOffset(const QPointF& offset)
{
    m_Offset = offset;
    m_Content->move(-qRound(offset.x()), -qRound(offset.y()));
    Q_EMIT didScroll();
}

void CEmojiScrollView::setScrollEnabled(bool on)
{
    m_ScrollEnabled = on;
    // m_SwallowTouch stays set, so a drag cut short here still does not end in a click.
    if (!on)
        m_Pressed = m_Dragging = false;
}

void CEmojiScrollView::watchDrags(QWidget* widget)
{
    widget->installEventFilter(this);
    // Mouse events go to the innermost child first, so each one needs the filter; children added
    // later are not covered.
    for (QWidget* child : widget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

int CEmojiScrollView::pageCount() const
{
    return width() > 0 ? std::max(1, (m_ContentSize.width() + width() - 1) / width()) : 1;
}

bool CEmojiScrollView::press(const QPointF& global)
{
    m_Pressed = m_ScrollEnabled;
    m_Dragging = m_SwallowTouch = false;
    m_PressGlobal = global;
    m_PressOffset = m_Offset;
    return false;
}

bool CEmojiScrollView::move(const QPointF& global, QObject* source)
{
    if (!m_Pressed)
        return m_SwallowTouch;
    // Global positions, because the widgets under the pointer move with the content. Pressed at
    // 300 with offset 400, a move to 250 gives 400 + 50 = 450.
    const qreal dx = global.x() - m_PressGlobal.x();
    if (!m_Dragging) {
        if (std::abs(dx) < kEmojiDragSlop)
            return false;
        m_Dragging = true;
        m_SwallowTouch = true;
        if (auto* button = qobject_cast<QAbstractButton*>(source))
            button->setDown(false);
        Q_EMIT dragStarted();
    }
    setContentOffset(QPointF(m_PressOffset.x() - dx, m_Offset.y()));
    return true;
}

bool CEmojiScrollView::release()
{
    // Both flags are read before they are cleared. After a drag was cut short only swallow is set:
    // nothing settles, but the release is still kept from the button.
    const bool wasDragging = m_Dragging;
    const bool swallow = m_SwallowTouch;
    m_Pressed = m_Dragging = m_SwallowTouch = false;
    if (wasDragging)
        settle();
    return swallow;
}

void CEmojiScrollView::settle()
{
    if (!m_Paging || width() <= 0)
        return;
    // Offset 620 at width 400 is 1.55 pages and settles on page 2.
    const int page = std::clamp(int(std::lround(m_Offset.x() / width())), 0, pageCount() - 1);
    setContentOffset(QPointF(page * width(), m_Offset.y()));
}

bool CEmojiScrollView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        press(static_cast<QMouseEvent*>(event)->globalPosition());
        return false;
    case QEvent::MouseMove:
        return move(static_cast<QMouseEvent*>(event)->globalPosition(), watched);
    case QEvent::MouseButtonRelease:
        if (release()) {
            if (auto* button = qobject_cast<QAbstractButton*>(watched))
                button->setDown(false);
            return true;
        }
        return false;
    default:
        return false;
    }
}

void CEmojiScrollView::mousePressEvent(QMouseEvent* event)
{
    press(event->globalPosition());
}

void CEmojiScrollView::mouseMoveEvent(QMouseEvent* event)
{
    move(event->globalPosition(), this);
}

void CEmojiScrollView::mouseReleaseEvent(QMouseEvent*)
{
    release();
}

void CEmojiScrollView::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    const int step = delta.x() != 0 ? delta.x() : delta.y();
    if (!m_ScrollEnabled || step == 0 || width() <= 0)
        return;
    // A negative step goes forward. Unlike a drag, the wheel stops at the first and last page.
    const int page = std::clamp(int(std::lround(m_Offset.x() / width())) + (step < 0 ? 1 : -1), 0, pageCount() - 1);
    setContentOffset(QPointF(page * width(), m_Offset.y()));
}

void CEmojiScrollView::resizeEvent(QResizeEvent*)
{
    m_Content->move(-qRound(m_Offset.x()), -qRound(m_Offset.y()));
}
