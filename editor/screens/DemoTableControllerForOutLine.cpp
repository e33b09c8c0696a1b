/*
 * Keeps an outline as a list of QVariant rows, each holding one parser unit. The factory fills
 * m_ArrayDatas in the order given, cellForRowAtIndexPath unpacks a unit to fill its cell, and
 * didSelectRowAtIndexPath hands the picked unit to the popover delegate and then tells the table
 * delegate. The row number is the only link between a cell and its unit.
 */
#include "editor/screens/DemoTableControllerForOutLine.h"

#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"

DemoTableControllerForOutLine* DemoTableControllerForOutLine::createDemoTableControllerForOutLine(
    const QList<CParserUnit>& units, FPPopoverControllerDelegate* andDelegate)
{
    auto* list = new DemoTableControllerForOutLine(platform::TableView::Style::Plain);
    list->delegate = andDelegate;
    list->m_SubIndentationLevel = 0;
    for (const CParserUnit& unit : units)
        list->m_ArrayDatas << QVariant::fromValue(unit);
    return list;
}

void DemoTableControllerForOutLine::cellForRowAtIndexPath(platform::TableView* tableView,
                                                          const platform::IndexPath& indexPath,
                                                          platform::TableViewCell& cell)
{
    const CParserUnit unit = m_ArrayDatas.value(indexPath.row).value<CParserUnit>();
    cell.style = platform::TableViewCell::Style::Default;
    cell.backgroundColor = QColor();
    cell.text = unit.value();
    cell.textColor = CSkinManager::getSkinManager()->textNormalColor();
    cell.font = CSkinManager::fontForSizeOrType(1, tableView->cellFont());
    if (unit.type() == 6)
        cell.image = CImageManager::getOrCreatePubImage(QStringLiteral("code/class.png"), true);
    else if (unit.type() == 7)
        cell.image = CImageManager::getOrCreatePubImage(QStringLiteral("code/classmethod.png"), true);
    cell.indentationLevel = unit.indentationLevel();
}

void DemoTableControllerForOutLine::didSelectRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath)
{
    // A row outside the list gives an invalid QVariant, which cannot convert to a unit, so the
    // popover delegate is not called. The table delegate hears of the tap either way.
    const QVariant row = m_ArrayDatas.value(indexPath.row);
    if (FPPopoverControllerDelegate* d = delegate.get(); d && row.canConvert<CParserUnit>())
        d->chooseOneParserUnit(row.value<CParserUnit>());
    if (DemoTableControllerDelegate* t = tableDelegate.get())
        t->tableClickIndexData();
}
