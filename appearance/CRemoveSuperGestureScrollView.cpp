/*
 * Watches presses and releases through an application-wide filter, because a press on a child
 * button is delivered to that button and not to this view. A press inside suspends gestures by way
 * of m_Gestures; a release that is not a cancelled touch restores them.
 */
#include "appearance/CRemoveSuperGestureScrollView.h"

#include "platform/widgets/GestureRecognizer.h"

#include <QApplication>
#include <QMouseEvent>

CRemoveSuperGestureScrollView::CRemoveSuperGestureScrollView(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    qApp->installEventFilter(this);
}

void CRemoveSuperGestureScrollView::copyAndRemoveSuperViewGesture()
{
    // The parent is looked up at each press, so a view moved to another parent works with the new
    // one.
    m_Gestures.suspend(parentWidget());
}

void CRemoveSuperGestureScrollView::clearAndAddSuperViewGesture()
{
    m_Gestures.restore();
}

bool CRemoveSuperGestureScrollView::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type t = event->type();
    if ((t == QEvent::MouseButtonPress || t == QEvent::MouseButtonRelease) && watched->isWidgetType()) {
        auto* w = static_cast<QWidget*>(watched);
        if (w == this || isAncestorOf(w)) {
            // A cancelled touch leaves them off until the touch really ends.
            if (t == QEvent::MouseButtonPress)
                copyAndRemoveSuperViewGesture();
            else if (!platform::GestureRecognizer::isCancelledTouch(static_cast<QMouseEvent*>(event)))
                clearAndAddSuperViewGesture();
        }
    }
    return QScrollArea::eventFilter(watched, event);
}
