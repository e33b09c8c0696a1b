/*
 * Gives the base panel's layout a resize rule whose right margin gives way, so the box keeps its
 * place near the left edge.
 */
#include "appearance/CPopupPanelView.h"

#include "platform/widgets/AutoResizing.h"

CPopupPanelView* CPopupPanelView::createPopupPanelView(const QStringList& names, CPopupPanelViewDelegate* andDelegate)
{
    return makePanel<CPopupPanelView>(names, andDelegate);
}

int CPopupPanelView::getBodyImageViewAutoMask() const
{
    return platform::AutoResizing::FlexibleRightMargin | platform::AutoResizing::FlexibleHeight
        | platform::AutoResizing::FlexibleBottomMargin;
}
