/*
 * Gives the base panel's layout a resize rule whose left margin gives way, so the box keeps its
 * distance from the right edge.
 */
#include "appearance/CPopupPanelRightView.h"

#include "platform/widgets/AutoResizing.h"

CPopupPanelRightView* CPopupPanelRightView::createPopupPanelRightView(const QStringList& names,
                                                                     CPopupPanelViewDelegate* andDelegate)
{
    return makePanel<CPopupPanelRightView>(names, andDelegate);
}

int CPopupPanelRightView::getBodyImageViewAutoMask() const
{
    return platform::AutoResizing::FlexibleLeftMargin | platform::AutoResizing::FlexibleHeight
        | platform::AutoResizing::FlexibleBottomMargin;
}
