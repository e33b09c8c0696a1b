/*
 * Gives the table its grouped style and answers its question for header heights, which passes
 * through countHeadSectionHeight to headSectionHeight.
 */
#include "foundation/shell/CBaseViewControllerForGroupTableView.h"

#include "platform/core/Device.h"

CBaseViewControllerForGroupTableView::CBaseViewControllerForGroupTableView(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableView(nibName, parent, platform::TableView::Style::Grouped)
{
}

qreal CBaseViewControllerForGroupTableView::headSectionHeight(int section)
{
    const qreal h = platform::Device::isPad() ? 30 : 15;
    // On a pad, section 0 gives 31 and section 1 gives 30; on a phone 16 and 15.
    return section == 0 ? h + 1 : h;
}

qreal CBaseViewControllerForGroupTableView::countHeadSectionHeight(platform::TableView*, int section)
{
    return headSectionHeight(section);
}

qreal CBaseViewControllerForGroupTableView::heightForHeaderInSection(platform::TableView* tableView, int section)
{
    return countHeadSectionHeight(tableView, section);
}
