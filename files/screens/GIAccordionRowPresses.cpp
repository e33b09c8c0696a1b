/*
 * Turns mouse events on the table's viewport into taps and long presses on rows, and swallows the
 * ones it handles so the table does not act on them too. A press records which row's button or
 * icon it hit and may start a timer; the release acts only when it lands on the same target. If
 * the timer fires first, the row's menu opens and the release is replaced by one outside the
 * viewport. Targets are found by laying out a fresh cell at the row's size, which keeps them in
 * step with the painted row.
 */
#include "files/screens/GIAccordionRowPresses.h"

#include "files/screens/GIAccordionViewCell.h"
#include "files/screens/GIAccordionViewController.h"
#include "platform/widgets/TableView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTimer>

GIAccordionRowPresses::GIAccordionRowPresses(GIAccordionViewController& screen, QWidget* rowsViewport)
    : QObject(&screen), m_Screen(screen), m_RowsViewport(rowsViewport)
{
    m_LongPressTimer = new QTimer(this);
    // One timeout for each press: a press held for 600 ms without moving away counts as a long
    // press.
    m_LongPressTimer->setSingleShot(true);
    m_LongPressTimer->setInterval(600);
    m_RowsViewport->installEventFilter(this);
}

bool GIAccordionRowPresses::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // The second press of a double click comes as a double click: on the
    // plus button or the icon it is one more press there.
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if ((press || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove)
        && m_RowsViewport && watched == m_RowsViewport.data()) {
        platform::TableView* table = m_Screen.m_TableView();
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        // Moves are passed on whatever happens here. The distance is the sum of both axes: 6
        // across and 5 down makes 11 and stops the timer, 5 and 5 makes 10 and does not.
        if (type == QEvent::MouseMove) {
            // A drag is no long press.
            if ((pos - m_PressPoint).manhattanLength() > 10)
                m_LongPressTimer->stop();
            return QObject::eventFilter(watched, event);
        }
        const platform::IndexPath path = table->indexPathForRowAtPoint(pos);
        const bool menus = m_Screen.rowsOfferMenus();
        // The desktop's right click is the touch screen's long press.
        if (mouse->button() == Qt::RightButton) {
            // The menu opens on the plain press; the right button's release and double click are
            // swallowed without a second menu.
            if (type == QEvent::MouseButtonPress && path.isValid() && menus)
                m_Screen.longPiece(path.row);
            return true;
        }
        int hitRow = -1;
        int iconRow = -1;
        if (path.isValid() && mouse->button() == Qt::LeftButton) {
            // The row's rectangle is in viewport coordinates and the layout starts at the cell's
            // corner, so the row's top left is taken off the point before each test.
            const QRect r = table->rectForRowAtIndexPath(path);
            const GIAccordionViewCell cell = m_Screen.makeCell(path);
            const GIAccordionViewCell::Layout l = cell.layoutSubviews(r.size());
            if (cell.expandButtonShown() && l.expandButton.contains(pos - r.topLeft()))
                hitRow = path.row;
            else if (menus && l.icon.contains(pos - r.topLeft()))
                iconRow = path.row;
        }
        if (press) {
            m_PressedExpandRow = hitRow;
            m_PressedIconRow = iconRow;
            m_LongPressFired = false;
            m_PressPoint = pos;
            if (hitRow >= 0)
                return true;
            if (path.isValid() && mouse->button() == Qt::LeftButton && menus) {
                // The timer is reused. Without dropping the connection of the press before, one
                // timeout would open the menu for earlier rows as well.
                m_LongPressTimer->disconnect();
                const int row = path.row;
                connect(m_LongPressTimer, &QTimer::timeout, this, [this, row] {
                    m_LongPressFired = true;
                    m_Screen.longPiece(row);
                });
                m_LongPressTimer->start();
            }
            // The icon answers a tap itself; a long press still opens the menu.
            if (iconRow >= 0)
                return true;
        } else {
            m_LongPressTimer->stop();
            if (m_LongPressFired) {
                // The press opened the menu: the table sees the finger
                // lifted outside, so the release taps nothing.
                m_LongPressFired = false;
                m_PressedExpandRow = -1;
                m_PressedIconRow = -1;
                // Sending this release runs this filter again. The flag and both pressed rows are
                // reset first, so the second pass finds nothing to do and lets the event through
                // to the table.
                QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(-1, -1), QPointF(-1, -1),
                                    mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers());
                QCoreApplication::sendEvent(m_RowsViewport, &outside);
                return true;
            }
            if (m_PressedExpandRow >= 0) {
                const int pressed = m_PressedExpandRow;
                // Cleared before the tap is acted on, since the tap can reload the rows. A release
                // on another row does nothing but is still swallowed, because the table did not
                // see the press.
                m_PressedExpandRow = -1;
                if (hitRow == pressed)
                    m_Screen.tapExpandButton(pressed);
                return true;
            }
            if (m_PressedIconRow >= 0) {
                const int pressed = m_PressedIconRow;
                m_PressedIconRow = -1;
                if (iconRow == pressed)
                    m_Screen.handleTapPress(pressed);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
