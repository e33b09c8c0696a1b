/*
 * Builds and runs the popover list for the files of one folder. Creation fills the base class's
 * rows with plain names and stores the folder path. When the list appears it asks the opener which
 * row to select, and a tapped row goes back as folder path plus name before the popover is told to
 * close.
 */
#include "appearance/DemoTableController.h"

DemoTableController* DemoTableController::createDemoTableController(const QStringList& names,
                                                                    const QString& andFilePath,
                                                                    FPPopoverControllerDelegate* andDelegate)
{
    auto* list = new DemoTableController(platform::TableView::Style::Plain);
    list->m_FullPath = andFilePath;
    list->delegate = andDelegate;
    for (const QString& name : names)
        list->m_ArrayDatas << name;
    return list;
}

QStringList DemoTableController::names() const
{
    QStringList out;
    for (const QVariant& v : m_ArrayDatas)
        out << v.toString();
    return out;
}

void DemoTableController::viewDidAppear(bool)
{
    FPPopoverControllerDelegate* d = delegate.get();
    if (!d)
        return;
    const std::optional<platform::IndexPath> row = d->countIndexPath(names());
    // The delegate may name no row, or one from an outdated list; either way nothing is selected
    // and the list stays where it is.
    if (!row || row->row >= m_ArrayDatas.size() || row->row < 0)
        return;
    platform::TableView* table = tableView();
    table->selectRowAtIndexPath(*row, false);
    table->scrollTo(table->modelIndexForIndexPath(*row), QAbstractItemView::PositionAtCenter);
}

void DemoTableController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                platform::TableViewCell& cell)
{
    cell.style = platform::TableViewCell::Style::Value1;
    fillCell(cell, indexPath.row, m_ArrayDatas.value(indexPath.row).toString());
    cell.textElideMode = Qt::ElideMiddle;
}

void DemoTableController::didSelectRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= m_ArrayDatas.size())
        return;
    const QString name = m_ArrayDatas.at(indexPath.row).toString();
    // With a folder of "a/b" and a row "c.txt" the opener receives "a/b/c.txt". It hears the
    // choice first, because the second call dismisses the popover around this list.
    if (FPPopoverControllerDelegate* d = delegate.get())
        d->chooseOneFullPath(QStringLiteral("%1/%2").arg(m_FullPath, name), true);
    if (DemoTableControllerDelegate* t = tableDelegate.get())
        t->tableClickIndexData();
}
