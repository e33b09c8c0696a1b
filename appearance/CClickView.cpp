/*
 * Reports a mouse release to the delegate, if one is set, and keeps it from the parent widget.
 */
#include "appearance/CClickView.h"

#include <QMouseEvent>

void CClickView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_ClickViewDelegate)
        m_ClickViewDelegate->clickOnTheClickView();
    event->accept();
}
