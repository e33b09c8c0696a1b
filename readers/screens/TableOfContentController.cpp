/*
 * Shows one level of a book's contents tree as a table, a row for each child of the listed item.
 * Choosing a row with a path loads that path in the browser and dismisses the list, while a row
 * with children can open a further controller of the same class on that child. The controllers
 * opened this way are handed the same tree and browser, and differ only in the item they list.
 */
#include "readers/screens/TableOfContentController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/TableView.h"
#include "readers/screens/CHMBrowserController.h"
#include "readers/engine/CHMLinkItem.h"

// Without a listed item the root is listed. The fallback reads m_Tree, not tocRoot, which has been
// moved from by then, so m_Tree must be declared before m_Listed.
TableOfContentController::TableOfContentController(CHMBrowserController* browser, std::shared_ptr<CHMLinkItem> tocRoot,
                                                   CHMLinkItem* listed)
    : CBaseViewControllerForTableView(QStringLiteral("TableOfContent")), m_Browser(browser), m_Tree(std::move(tocRoot)),
      m_Listed(listed ? listed : m_Tree.get())
{
}

bool TableOfContentController::isTopLevel() const
{
    return m_Listed == m_Tree.get();
}

QString TableOfContentController::listTitle() const
{
    return isTopLevel() ? CLanguageManager::getGlobalValueByKey(QStringLiteral("tableOfContent")) : m_Listed->name();
}

void TableOfContentController::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("tableOfContent")),
                                                 m_NavigationItem());
    m_TableView()->reloadData();
}

int TableOfContentController::numberOfRowsInSection(platform::TableView*, int)
{
    // With no tree at all m_Listed is null and the table is empty, so the row methods, which use
    // m_Listed unchecked, get no row to ask about.
    return m_Listed ? m_Listed->numberOfChildren() : 0;
}

void TableOfContentController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                     platform::TableViewCell& cell)
{
    const CHMLinkItem* item = m_Listed->childAtIndex(indexPath.row);
    CMyUseCell row;
    row.flushMyCellDo();
    row.text = item ? item->name() : QString();
    // A heading opens its level; a page with pages under it opens them
    // through its button.
    using Accessory = platform::TableViewCell::Accessory;
    // For example, an item with three children gets the plain indicator if its path is empty and
    // the button if it has one; an item without children gets neither.
    row.accessory = !item || item->numberOfChildren() == 0 ? Accessory::None
                    : item->path().isEmpty()               ? Accessory::DisclosureIndicator
                                                           : Accessory::DetailDisclosureButton;
    row.checkGeneralOrRemoveAccessoryView();
    cell = row;
}

QString TableOfContentController::titleForHeaderInSection(platform::TableView*, int)
{
    return listTitle();
}

qreal TableOfContentController::heightForHeaderInSection(platform::TableView*, int)
{
    return 28;
}

void TableOfContentController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                       const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    CHMLinkItem* item = m_Listed->childAtIndex(indexPath.row);
    if (!item)
        return;
    // A heading has no page to load, so a tap on the row does the same as its accessory button.
    if (item->path().isEmpty() && item->numberOfChildren() > 0) {
        accessoryButtonTappedForRowWithIndexPath(tableView, indexPath);
        return;
    }
    if (!m_Browser)
        return;
    // An item with neither path nor children loads nothing, yet the list is still dismissed.
    if (!item->path().isEmpty())
        m_Browser->loadPath(item->path());
    CEffectManager::dismissViewControllerEffect(this, m_Browser);
}

void TableOfContentController::accessoryButtonTappedForRowWithIndexPath(platform::TableView*,
                                                                        const platform::IndexPath& indexPath)
{
    CHMLinkItem* item = m_Listed->childAtIndex(indexPath.row);
    if (!item || item->numberOfChildren() == 0)
        return;
    // Passing m_Tree along gives the new list its own share of the tree that item points into.
    CEffectManager::presentViewControllerEffect(new TableOfContentController(m_Browser, m_Tree, item), this);
}
