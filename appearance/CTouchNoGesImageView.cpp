/*
 * A press suspends the parent widget's gestures through m_Gestures and a release restores them, in
 * both cases after the base class has handled the event.
 */
#include "appearance/CTouchNoGesImageView.h"

#include <QMouseEvent>

CTouchNoGesImageView::CTouchNoGesImageView(QWidget* parent) : platform::ImageView(parent)
{
    setUserInteractionEnabled(true);
}

void CTouchNoGesImageView::copyAndRemoveSuperViewGesture()
{
    // The parent is looked up at each press, so a change of parent between touches is followed.
    m_Gestures.suspend(parentWidget());
}

void CTouchNoGesImageView::clearAndAddSuperViewGesture()
{
    m_Gestures.restore();
}

void CTouchNoGesImageView::mousePressEvent(QMouseEvent* event)
{
    platform::ImageView::mousePressEvent(event);
    copyAndRemoveSuperViewGesture();
    event->accept();
}

void CTouchNoGesImageView::mouseReleaseEvent(QMouseEvent* event)
{
    platform::ImageView::mouseReleaseEvent(event);
    clearAndAddSuperViewGesture();
}
