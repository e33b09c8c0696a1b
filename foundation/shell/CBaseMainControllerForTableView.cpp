/*
 * Puts one table over the content area of a main screen and makes the screen its data source and
 * delegate. The style given at construction is stored until loadView creates the table, and
 * viewDidLoad then connects it. Skin colours and font are applied on each appearance, and the size
 * follows on each layout pass.
 */
#include "foundation/shell/CBaseMainControllerForTableView.h"

#include "appearance/CSkinManager.h"
#include "foundation/shell/CBaseViewControllerForTableView.h"
#include "platform/core/Device.h"

CBaseMainControllerForTableView::CBaseMainControllerForTableView(const QString& nibName, QObject* parent,
                                                                 platform::TableView::Style style)
    : CBaseMainController(nibName, parent), m_Style(style)
{
}

void CBaseMainControllerForTableView::loadView()
{
    CBaseMainController::loadView();
    // The content view becomes the table's parent, so the base loadView has to build it first.
    m_Table = new platform::TableView(m_Style, m_ContentViewForAllInterface());
    m_Table->setObjectName(QStringLiteral("m_TableView"));
}

void CBaseMainControllerForTableView::viewDidLoad()
{
    CBaseMainController::viewDidLoad();
    m_Table->setDataSource(this);
    m_Table->setTableDelegate(this);
}

void CBaseMainControllerForTableView::changeTableSeparatorLine()
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    CSkinManager::changeTableSeparatorLineAndColor(m_Table);
    m_Table->setDefaultTextColor(skin->textColor());
    m_Table->setCellFont(skin->font());
    m_Table->setHeaderTextColor(skin->textNoImportColor());
}

void CBaseMainControllerForTableView::viewWillAppear(bool animated)
{
    CBaseMainController::viewWillAppear(animated);
    // Applied here rather than once at load, so a skin changed while the screen was hidden shows
    // when it returns.
    changeTableSeparatorLine();
}

void CBaseMainControllerForTableView::viewWillLayoutSubviews()
{
    CBaseMainController::viewWillLayoutSubviews();
    // A child's geometry is in its parent's coordinates, so rect, which starts at 0,0, fills the
    // content area.
    if (m_Table && m_ContentViewForAllInterface())
        m_Table->setGeometry(m_ContentViewForAllInterface()->rect());
}

qreal CBaseMainControllerForTableView::heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath&)
{
    return CBaseViewControllerForTableView::normalRowHeight();
}

qreal CBaseMainControllerForTableView::heightForHeaderInSection(platform::TableView*, int)
{
    return platform::Device::isPad() ? 30 : 15;
}
