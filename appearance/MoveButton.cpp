/*
 * Turns a press on the button into a tap or into a drag of another view, the point view. The press
 * suspends the gestures of the gesture view and records where the touch began; moves beyond the
 * wobble shift the point view through the virtual changeCenter. The release restores the gestures,
 * then either clamps the view with the virtual checkPoint and tells the delegate, or clicks. Until
 * setGestView has named a point view, a drag moves nothing.
 */
#include "appearance/MoveButton.h"

#include "appearance/CMoveButtonDelegate.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/widgets/KeepsTouches.h"

#include <QMouseEvent>
#include <QScrollArea>

namespace {
QPointF moveDifference(const QPointF& l, const QPointF& b)
{
    return QPointF(float(l.x()) - float(b.x()), float(l.y()) - float(b.y()));
}
} // namespace

// Its drags move the point view: the gestures around it never see them.
MoveButton::MoveButton(QWidget* parent) : platform::Button(parent)
{
    platform::setKeepsTouches(this);
}

MoveButton::MoveButton(const QRect& frame, QWidget* parent) : MoveButton(parent)
{
    setGeometry(frame);
}

void MoveButton::doInit()
{
    m_Gestures.restore();
    m_GestView = nullptr;
    m_PointView = nullptr;
    m_MoveDelegate = nullptr;
}

void MoveButton::showNormalInChosen()
{
    m_Scale = 1;
    setHighlighted(false);
}

void MoveButton::showbiggerInChosen()
{
    m_Scale = 1.1;
    setHighlighted(true);
}

// The two views are held by QPointer and read as null once deleted. The delegate is a plain
// pointer, so it must outlive its use here or be cleared first, as doInit does.
void MoveButton::setGestView(QWidget* gestView, QWidget* pointView, CMoveButtonDelegate* delegate)
{
    m_GestView = gestView;
    m_PointView = pointView;
    m_MoveDelegate = delegate;
}

void MoveButton::copyAndRemoveSuperViewGesture()
{
    m_Gestures.suspend(m_GestView);
}

void MoveButton::clearAndAddSuperViewGesture()
{
    m_Gestures.restore();
}

QSize MoveButton::limitOf(QWidget* container)
{
    if (auto* scroll = qobject_cast<QScrollArea*>(container); scroll && scroll->widget())
        return scroll->widget()->size();
    return container->size();
}

void MoveButton::checkPoint(QWidget* view)
{
    if (!view || !view->parentWidget())
        return;
    const QSize limit = limitOf(view->parentWidget());
    QRect f = view->geometry();
    if (f.y() + f.height() > limit.height())
        f.moveTop(limit.height() - f.height());
    if (f.x() + f.width() > limit.width())
        f.moveLeft(limit.width() - f.width());
    // The floor at 0 comes last, so a view larger than its container shows its top left part: 120
    // wide in 100 gives x -20 above, then 0 here.
    f.moveTopLeft(QPoint(qMax(0, f.x()), qMax(0, f.y())));
    view->move(f.topLeft());
}

void MoveButton::changeCenter(const QPointF& delta)
{
    if (m_PointView)
        m_PointView->move(m_PointView->pos() + delta.toPoint());
}

void MoveButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        platform::Button::mousePressEvent(event);
        return;
    }
    showbiggerInChosen();
    // Gestures still held from an earlier press are not suspended a second time.
    if (m_GestView && m_Gestures.isEmpty())
        copyAndRemoveSuperViewGesture();
    m_BeginPoint = event->position();
    m_IsMove = false;
    m_Pressed = true;
    event->accept();
    // The touch-down, also of a drag.
    emit pressed();
}

void MoveButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_Pressed) {
        platform::Button::mouseMoveEvent(event);
        return;
    }
    const QPointF d = moveDifference(event->position(), m_BeginPoint);
    // The wobble holds for later steps of a drag too: a difference of 4 and 3 is skipped, 5 and 0
    // moves. Skipped steps are not lost, as the begin point stays where it was.
    if (qAbs(d.x()) < kWobble && qAbs(d.y()) < kWobble)
        return;
    // Positions are local to the button. When the button travels with the point view, a touch
    // pressed at x 10 and now at 18 moves the view by 8 and then reads 10 again, so the begin
    // point must not be advanced.
    changeCenter(d);
    m_IsMove = true;
    if (m_MoveDelegate)
        m_MoveDelegate->moveButtonMoved(this);
}

void MoveButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_Pressed) {
        platform::Button::mouseReleaseEvent(event);
        return;
    }
    doTouchesEndedOrCancel(event, platform::GestureRecognizer::isCancelledTouch(event));
}

void MoveButton::doTouchesEndedOrCancel(QMouseEvent* event, bool cancelled)
{
    // The pressed state and the gestures are put back before the delegate or the click runs, so
    // their handlers find the button released.
    m_Pressed = false;
    showNormalInChosen();
    clearAndAddSuperViewGesture();
    if (m_IsMove) {
        // The last step takes up what the wobble left over. A cancelled touch adds none, but the
        // view is still clamped and the delegate still told.
        if (!cancelled)
            changeCenter(moveDifference(event->position(), m_BeginPoint));
        checkPoint(m_PointView);
        if (m_MoveDelegate)
            m_MoveDelegate->moveButtonMoveEnd(this);
    } else if (!cancelled && rect().contains(event->position().toPoint())) {
        // A tap: the button's own action.
        click();
    }
}
