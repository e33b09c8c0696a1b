#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"
#include "readers/screens/BookmarkObject.h"

#include <QColor>
#include <QHash>
#include <QSize>

class AddBookmarkViewController;
class ViewBookmarkDelegate;

// The bookmark list: choosing a row opens its address; "edit" lets rows be
// deleted, moved and edited; "✚" adds the current page. The list is read
// from the store when shown and written by "close", by "done" and after an
// addition.
class ViewBookmarkViewController : public CBaseViewControllerForTableView {
    Q_OBJECT
public:
    explicit ViewBookmarkViewController(QObject* parent = nullptr);

    // The size the list and its add and edit pages ask for in a popover.
    static constexpr QSize kPopoverSize{320, 416};

    void setDelegate(ViewBookmarkDelegate* delegate) { m_Delegate = delegate; }
    // The page the add page offers.
    void setBookmark(const QString& name, const QUrl& url) { m_Bookmark = BookmarkObject(name, url); }
    const BookmarkObject& bookmark() const { return m_Bookmark; }
    QList<BookmarkObject>& bookmarksArray() { return m_Bookmarks; }

    void loadBookMarks();
    void saveBookmarks();
    void addButtonAction();
    void doneButtonAction();
    void editButtonAction();
    void doneEditingButtonAction();
    void moveRowAtIndexPath(int from, int to);
    // While editing, Alt+Up and Alt+Down move the selected bookmark.
    QList<platform::KeyCommand> keyCommands() override;
    void moveSelectedRow(int by);
    void dismissAddBookmMarkViewController(AddBookmarkViewController* add, bool isSuccess,
                                          const BookmarkObject* newBookmark);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void commitEditingStyle(platform::TableView* tableView, int editingStyle,
                            const platform::IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    // While editing, rows are dragged with the mouse to a new place.
    bool canMoveRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    void moveRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& from,
                            const platform::IndexPath& to) override;

private:
    void showEditItems(bool editing);
    // The add and edit pages: pushed in a pad's stack, presented on a phone.
    void showPage(platform::ViewController* page);
    void closePage(platform::ViewController* page);

    ViewBookmarkDelegate* m_Delegate = nullptr;
    BookmarkObject m_Bookmark;
    QList<BookmarkObject> m_Bookmarks;
    // Each bookmark's picture colour, drawn at random once while the list
    // shows (by its name and address), so that a repaint keeps it.
    QHash<QString, QColor> m_RowTints;
};
