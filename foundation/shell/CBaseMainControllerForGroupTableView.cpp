/*
 * Fixes the table style to grouped and takes header heights from the static rule of
 * CBaseViewControllerForGroupTableView, so both kinds of screen stay equal.
 */
#include "foundation/shell/CBaseMainControllerForGroupTableView.h"

#include "foundation/shell/CBaseViewControllerForGroupTableView.h"

CBaseMainControllerForGroupTableView::CBaseMainControllerForGroupTableView(const QString& nibName, QObject* parent)
    : CBaseMainControllerForTableView(nibName, parent, platform::TableView::Style::Grouped)
{
}

qreal CBaseMainControllerForGroupTableView::countHeadSectionHeight(platform::TableView*, int section)
{
    return CBaseViewControllerForGroupTableView::headSectionHeight(section);
}

qreal CBaseMainControllerForGroupTableView::heightForHeaderInSection(platform::TableView* tableView, int section)
{
    // countHeadSectionHeight is not virtual; a subclass changes heights by overriding this method.
    return countHeadSectionHeight(tableView, section);
}
