/*
 * Passes a mouse release on to the delegate, if one is set.
 */
#include "appearance/CJustUseForBackView.h"

#include <QMouseEvent>

void CJustUseForBackView::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (theJustUseForBackViewDelegate)
        theJustUseForBackViewDelegate->clickOnTheView();
}
