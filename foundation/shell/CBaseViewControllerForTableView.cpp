/*
 * Places a table in the page's content area and connects it to the page. The table is created in
 * loadView, skinned and connected in viewDidLoad, and fitted to the content at each layout pass.
 */
#include "foundation/shell/CBaseViewControllerForTableView.h"

#include "appearance/CSkinManager.h"
#include "platform/core/Device.h"

CBaseViewControllerForTableView::CBaseViewControllerForTableView(const QString& nibName, QObject* parent,
                                                                 platform::TableView::Style style)
    : CBaseViewController(nibName, parent), m_Style(style)
{
}

void CBaseViewControllerForTableView::loadView()
{
    // Has to run first, because the table is created as a child of the content view.
    CBaseViewController::loadView();
    m_Table = new platform::TableView(m_Style, m_ContentViewForAllInterface());
    m_Table->setObjectName(QStringLiteral("m_TableView"));
}

void CBaseViewControllerForTableView::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    CSkinManager::changeTableSeparatorLineAndColor(m_Table);
    m_Table->setDefaultTextColor(CSkinManager::getSkinManager()->textColor());
    m_Table->setCellFont(CSkinManager::getSkinManager()->font());
    // Connected after the colours and font are set, so the skin is in place before the page starts
    // answering the table.
    m_Table->setDataSource(this);
    m_Table->setTableDelegate(this);
}

void CBaseViewControllerForTableView::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    if (m_Table && m_ContentViewForAllInterface())
        m_Table->setGeometry(m_ContentViewForAllInterface()->rect());
}

qreal CBaseViewControllerForTableView::normalRowHeight()
{
    // If the skin adds 6, a row is 70 high on a pad and 56 on a phone.
    return (platform::Device::isPad() ? 64 : 50) + CSkinManager::addTheHeightUseTextSizeForCell();
}

qreal CBaseViewControllerForTableView::heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath&)
{
    return normalRowHeight();
}
