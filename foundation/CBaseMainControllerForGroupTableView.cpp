/*
 * Gives a grouped table its section header heights, which the table hook takes from
 * countHeadSectionHeight.
 */
#include "foundation/CBaseMainControllerForGroupTableView.h"

#include "platform/Device.h"

CBaseMainControllerForGroupTableView::CBaseMainControllerForGroupTableView(const QString& nibName, QObject* parent)
    : CBaseMainControllerForTableView(nibName, parent, platform::TableView::Style::Grouped)
{
}

qreal CBaseMainControllerForGroupTableView::countHeadSectionHeight(platform::TableView*, int section)
{
    const qreal h = platform::Device::isPad() ? 30 : 15;
    // The first header is one unit taller: 31 against 30 on a pad, 16 against 15 elsewhere.
    return section == 0 ? h + 1 : h;
}

qreal CBaseMainControllerForGroupTableView::heightForHeaderInSection(platform::TableView* tableView, int section)
{
    return countHeadSectionHeight(tableView, section);
}
