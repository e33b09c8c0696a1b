#include "appearance/CPopupPanelView.h"

#include "platform/AutoResizing.h"

CPopupPanelView* CPopupPanelView::createPopupPanelView(const QStringList& names, CPopupPanelViewDelegate* andDelegate)
{
    auto* panel = new CPopupPanelView(CPopupPanelViewBase::delegateBounds(andDelegate));
    panel->m_PopupPanelViewDelegate = andDelegate;
    panel->m_ButtonNames = names;
    panel->initView();
    return panel;
}

int CPopupPanelView::getBodyImageViewAutoMask() const
{
    return platform::AutoResizing::FlexibleRightMargin | platform::AutoResizing::FlexibleHeight
        | platform::AutoResizing::FlexibleBottomMargin;
}
