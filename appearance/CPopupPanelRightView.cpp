#include "appearance/CPopupPanelRightView.h"

#include "platform/AutoResizing.h"

CPopupPanelRightView* CPopupPanelRightView::createPopupPanelRightView(const QStringList& names,
                                                                     CPopupPanelViewDelegate* andDelegate)
{
    auto* panel = new CPopupPanelRightView(CPopupPanelViewBase::delegateBounds(andDelegate));
    panel->m_PopupPanelViewDelegate = andDelegate;
    panel->m_ButtonNames = names;
    panel->initView();
    return panel;
}

int CPopupPanelRightView::getBodyImageViewAutoMask() const
{
    return platform::AutoResizing::FlexibleLeftMargin | platform::AutoResizing::FlexibleHeight
        | platform::AutoResizing::FlexibleBottomMargin;
}
