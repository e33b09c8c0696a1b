/*
 * Fills the shared popover list with menu texts and reports the chosen one as text, not as an
 * index. The rows come from the base class's m_ArrayDatas, and its fillCell draws them.
 */
#include "appearance/DemoTableControllerForMenu.h"

DemoTableControllerForMenu* DemoTableControllerForMenu::createDemoTableControllerForMenu(
    const QStringList& texts, FPPopoverControllerDelegate* andDelegate)
{
    auto* list = new DemoTableControllerForMenu(platform::TableView::Style::Plain);
    list->delegate = andDelegate;
    for (const QString& text : texts)
        list->m_ArrayDatas << text;
    return list;
}

void DemoTableControllerForMenu::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                       platform::TableViewCell& cell)
{
    cell.style = platform::TableViewCell::Style::Default;
    fillCell(cell, indexPath.row, m_ArrayDatas.value(indexPath.row).toString());
}

void DemoTableControllerForMenu::didSelectRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= m_ArrayDatas.size())
        return;
    const QString text = m_ArrayDatas.at(indexPath.row).toString();
    // Entries with the same text look alike to the opener, as only the text is passed. The popover
    // is told second, because that call dismisses it.
    if (FPPopoverControllerDelegate* d = delegate.get())
        d->chooseOneMenuName(text);
    if (DemoTableControllerDelegate* t = tableDelegate.get())
        t->tableClickIndexData();
}
