/*
 * Shows the stored bookmarks and lets the user open, add, edit, move and delete them. All changes
 * are made to a list in memory, which saveBookmarks writes back after an addition, at the end of
 * editing and on closing. Loading replaces that list, so changes not yet saved are lost. The add
 * and edit pages report back through callbacks, after which this controller updates its list,
 * redraws the table and closes the page. Opening an address and closing the list are left to the
 * delegate.
 */
#include "readers/screens/ViewBookmarkViewController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CImageManager.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/Device.h"
#include "platform/widgets/NavigationController.h"
#include "platform/widgets/NavigationBar.h"
#include "readers/screens/AddBookmarkViewController.h"
#include "readers/screens/CUrlManager.h"
#include "readers/screens/EditBookmarkViewController.h"
#include "readers/screens/ViewBookmarkDelegate.h"

namespace {
QString bookmarkListText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}
} // namespace

ViewBookmarkViewController::ViewBookmarkViewController(QObject* parent)
    : CBaseViewControllerForTableView(QString(), parent, platform::TableView::Style::Plain)
{
    // A small stack over the browser: the floating button stays on the browser.
    m_IsShowButton = false;
}

void ViewBookmarkViewController::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    CSkinManager::changeTableSeparatorLineAndColor(m_TableView());
    CReInterface::changeNavigationBarTitleNormal(bookmarkListText("bookMark"), m_NavigationItem());
    m_NavigationItem()->setRightBarButtonItem(
        CReInterface::createBarBorderButtonItemNormalSize(QStringLiteral("✚"), [this] { addButtonAction(); }));
    showEditItems(false);
    // Reads the list from the store; viewWillAppear only redraws what is in memory.
    loadBookMarks();
}

void ViewBookmarkViewController::showEditItems(bool editing)
{
    // A pad's list is a popover: a touch outside closes it.
    QList<platform::BarButtonItem*> items;
    if (!platform::Device::isPad())
        items.append(
            CReInterface::createBarBorderButtonItemNormalSize(bookmarkListText("close"), [this] { doneButtonAction(); }));
    // The items are built anew at each change of mode, with one place shared by "edit" and "done".
    // A phone shows "close" before it, a pad that button alone.
    if (editing)
        items.append(CReInterface::createBarBorderButtonItemNormalSize(bookmarkListText("done"),
                                                                       [this] { doneEditingButtonAction(); }));
    else
        items.append(CReInterface::createBarBorderButtonItemNormalSize(bookmarkListText("edit"),
                                                                       [this] { editButtonAction(); }));
    m_NavigationItem()->setLeftBarButtonItems(items);
}

void ViewBookmarkViewController::viewWillAppear(bool animated)
{
    CBaseViewControllerForTableView::viewWillAppear(animated);
    m_TableView()->reloadData();
}

void ViewBookmarkViewController::loadBookMarks()
{
    m_Bookmarks = BookmarkObject::loadStored();
    // The list can be loaded before the view exists; the table is then left alone.
    if (isViewLoaded())
        m_TableView()->reloadData();
}

void ViewBookmarkViewController::saveBookmarks()
{
    BookmarkObject::saveStored(m_Bookmarks);
    // Cleared after the write, so that an instance made from now on finds the new list already
    // stored.
    CUrlManager::clearInstance();
}

void ViewBookmarkViewController::addButtonAction()
{
    auto* add = new AddBookmarkViewController;
    // Passes on whatever setBookmark was last given, as it stands when the button is pressed.
    add->setBookmark(m_Bookmark);
    QPointer<ViewBookmarkViewController> self(this);
    // The add page may report after this list is gone, hence the guarded pointer. A cancelled page
    // passes null on, so nothing is appended.
    add->setFinished([self, add](bool saved, const BookmarkObject& b) {
        if (self)
            self->dismissAddBookmMarkViewController(add, saved, saved ? &b : nullptr);
    });
    showPage(add);
}

void ViewBookmarkViewController::showPage(platform::ViewController* page)
{
    // A pad list outside a navigation stack has nowhere to push to, so its pages are presented as
    // on a phone.
    if (platform::Device::isPad() && navigationController())
        navigationController()->pushViewController(page, true);
    else
        CEffectManager::presentViewControllerEffect(page, this);
}

void ViewBookmarkViewController::closePage(platform::ViewController* page)
{
    if (!page)
        return;
    // Popping removes whichever page is on top, so it is done only when that is the page to close.
    // A page inside a stack never goes on to the dismissal below, even when it is not on top.
    if (platform::NavigationController* nav = page->navigationController()) {
        if (nav->topViewController() == page)
            nav->popViewControllerAnimated(true);
        return;
    }
    if (page->presentingViewController())
        CEffectManager::dismissViewControllerEffect(page, page->presentingViewController());
}

void ViewBookmarkViewController::dismissAddBookmMarkViewController(AddBookmarkViewController* add, bool isSuccess,
                                                                  const BookmarkObject* newBookmark)
{
    // Only a saved addition changes and writes the list; a cancelled one still redraws the table
    // and closes the page.
    if (isSuccess && newBookmark) {
        m_Bookmarks.append(*newBookmark);
        saveBookmarks();
    }
    m_TableView()->reloadData();
    closePage(add);
}

void ViewBookmarkViewController::doneButtonAction()
{
    // Saving here keeps deletions, moves and edits when the list is closed without first pressing
    // "done" in editing mode.
    saveBookmarks();
    if (m_Delegate)
        m_Delegate->dismissViewBookmMarkViewController(this);
}

void ViewBookmarkViewController::editButtonAction()
{
    // From here until the next save, row changes live only in memory.
    m_TableView()->setEditing(true);
    showEditItems(true);
}

void ViewBookmarkViewController::doneEditingButtonAction()
{
    saveBookmarks();
    m_TableView()->setEditing(false);
    showEditItems(false);
}

void ViewBookmarkViewController::moveRowAtIndexPath(int from, int to)
{
    // Both places must exist, since QList::move requires valid indexes. The bookmark is taken out
    // and put in at its new place: moving 0 to 2 turns A, B, C into B, C, A.
    if (from < 0 || from >= m_Bookmarks.size() || to < 0 || to >= m_Bookmarks.size())
        return;
    m_Bookmarks.move(from, to);
    m_TableView()->reloadData();
}

bool ViewBookmarkViewController::canMoveRowAtIndexPath(platform::TableView*, const platform::IndexPath&)
{
    return true;
}

// Only the rows are used, as the list is handled as a single section.
void ViewBookmarkViewController::moveRowAtIndexPath(platform::TableView*, const platform::IndexPath& from,
                                                    const platform::IndexPath& to)
{
    moveRowAtIndexPath(from.row, to.row);
}

QList<platform::KeyCommand> ViewBookmarkViewController::keyCommands()
{
    QList<platform::KeyCommand> commands = CBaseViewControllerForTableView::keyCommands();
    commands.append({QKeySequence(Qt::ALT | Qt::Key_Up), [this] { moveSelectedRow(-1); }, QString()});
    commands.append({QKeySequence(Qt::ALT | Qt::Key_Down), [this] { moveSelectedRow(1); }, QString()});
    return commands;
}

void ViewBookmarkViewController::moveSelectedRow(int by)
{
    // Outside editing the key commands leave the order as it is.
    if (!m_TableView()->isEditing())
        return;
    const int from = m_TableView()->indexPathForSelectedRow().row;
    const int to = from + by;
    // The first row cannot go up nor the last one down: with five bookmarks, row 4 moved by 1
    // would be 5 and is refused.
    if (from < 0 || to < 0 || to >= m_Bookmarks.size())
        return;
    moveRowAtIndexPath(from, to);
    // The selection goes with the bookmark.
    m_TableView()->deselectRowAtIndexPath({0, from});
    // Selecting the new place lets repeated key presses carry the same bookmark further.
    m_TableView()->selectRowAtIndexPath({0, to}, true);
}

int ViewBookmarkViewController::numberOfRowsInSection(platform::TableView*, int)
{
    return int(m_Bookmarks.size());
}

void ViewBookmarkViewController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                       platform::TableViewCell& cell)
{
    // The row must lie within the list, whose size is also the row count. Code that changes the
    // list's length therefore has to reload the table.
    const BookmarkObject& b = m_Bookmarks.at(indexPath.row);
    // The name as plain text, cut in the middle when too long.
    cell.text = b.name();
    cell.textElideMode = Qt::ElideMiddle;
    cell.textColor = CSkinManager::getSkinManager()->textColor();
    cell.detailText = b.url().toString(QUrl::FullyEncoded);
    cell.style = platform::TableViewCell::Style::Subtitle;
    cell.image = CImageManager::getOrCreatePubColorImage(QStringLiteral("Bookmark.png"), true);
    // The line break keeps name and address apart, so that "ab" with "c" and "a" with "bc" get
    // different keys. The lookup inserts an invalid colour for a new key, which is then replaced
    // by a random one; bookmarks equal in both name and address share a colour.
    QColor& tint = m_RowTints[b.name() + QLatin1Char('\n') + cell.detailText];
    if (!tint.isValid())
        tint = CSkinManager::getSkinManager()->randomColor();
    cell.imageTint = tint;
}

void ViewBookmarkViewController::commitEditingStyle(platform::TableView*, int editingStyle,
                                                    const platform::IndexPath& indexPath)
{
    // Style 1 is the one that deletes; other styles and rows out of range change nothing.
    if (editingStyle != 1 || indexPath.row < 0 || indexPath.row >= m_Bookmarks.size())
        return;
    m_Bookmarks.removeAt(indexPath.row);
    m_TableView()->reloadData();
}

void ViewBookmarkViewController::didSelectRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= m_Bookmarks.size())
        return;
    if (m_TableView()->isEditing()) {
        // Copied because the callback runs later, when the index path is no longer at hand.
        const int row = indexPath.row;
        auto* edit = new EditBookmarkViewController;
        edit->setBookmark(m_Bookmarks.at(row));
        QPointer<ViewBookmarkViewController> self(this);
        edit->setFinished([self, edit, row](bool saved, const BookmarkObject& b) {
            if (!self)
                return;
            // The list may have become shorter while the edit page was open, so the row is checked
            // again. The change stays in memory until "done" or "close" writes it.
            if (saved && row < self->m_Bookmarks.size())
                self->m_Bookmarks[row] = b;
            self->m_TableView()->reloadData();
            self->closePage(edit);
        });
        showPage(edit);
        return;
    }
    const QUrl url = m_Bookmarks.at(indexPath.row).url();
    if (!m_Delegate)
        return;
    // A bookmark with an empty address opens nothing but still closes the list. The address is
    // handed over before the delegate is asked to dismiss this controller.
    if (!url.isEmpty())
        m_Delegate->openThisURL(url);
    m_Delegate->dismissViewBookmMarkViewController(this);
}
