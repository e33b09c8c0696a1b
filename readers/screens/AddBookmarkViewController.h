#pragma once
#include "foundation/shell/CBaseViewController.h"
#include "readers/screens/BookmarkObject.h"

#include <functional>

class QLineEdit;
class QLabel;

// A page with a name field and an address: adds the current page to the
// bookmarks ("save") or edits a bookmark (its address editable too).
class AddBookmarkViewController : public CBaseViewController {
    Q_OBJECT
public:
    // editUrl: the address is a field too (the edit page).
    explicit AddBookmarkViewController(bool editUrl = false, QObject* parent = nullptr);

    void setBookmark(const BookmarkObject& bookmark) { m_Bookmark = bookmark; }
    const BookmarkObject& bookmark() const { return m_Bookmark; }
    // Told when the page is left: saved or not, with the record.
    void setFinished(std::function<void(bool saved, const BookmarkObject& bookmark)> finished)
    {
        m_Finished = std::move(finished);
    }

    void save();
    void saveAction();
    void cancelAction();

    QLineEdit* nameTextField() const { return m_NameField; }
    QLineEdit* urlTextField() const { return m_UrlField; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    bool m_EditUrl;
    BookmarkObject m_Bookmark;
    std::function<void(bool, const BookmarkObject&)> m_Finished;
    QLineEdit* m_NameField = nullptr;
    QLineEdit* m_UrlField = nullptr;
    QLabel* m_UrlLabel = nullptr;
};
