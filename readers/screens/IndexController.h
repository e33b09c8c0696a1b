#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"

#include <QPointer>

#include <memory>

class CHMBrowserController;
class CHMLinkItem;
class CHMSectionIndexView;
namespace platform {
class SearchBar;
}

// A CHM file's index: its entries in letter groups with a side strip of the
// group names, or the entries whose names hold the search text. Choosing an
// entry loads it in the reader and closes the index.
class IndexController : public CBaseViewControllerForTableView {
    Q_OBJECT
public:
    IndexController(CHMBrowserController* browser, std::shared_ptr<CHMLinkItem> idxSource);

    CHMLinkItem* rootItem() const { return m_Listed; }
    CHMLinkItem* indexSource() const { return m_IndexSource.get(); }
    CHMLinkItem* searchSource() const { return m_SearchSource.get(); }
    platform::SearchBar* searchBar() const { return m_SearchBar; }
    CHMSectionIndexView* sectionIndexView() const { return m_SideIndex; }
    // Groups with their side index, or one flat section.
    bool isGrouped() const;

    void search(const QString& text);
    void cancelSearch();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    int numberOfSectionsInTableView(platform::TableView* tableView) override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    QString titleForHeaderInSection(platform::TableView* tableView, int section) override;
    qreal heightForHeaderInSection(platform::TableView* tableView, int section) override;
    QStringList sectionIndexTitlesForTableView(platform::TableView* tableView) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

private:
    CHMLinkItem* itemAt(const platform::IndexPath& indexPath) const;
    void showList(CHMLinkItem* listed);
    void placeViews();

    QPointer<CHMBrowserController> m_Browser;
    std::shared_ptr<CHMLinkItem> m_IndexSource;
    std::shared_ptr<CHMLinkItem> m_SearchSource;
    CHMLinkItem* m_Listed;
    platform::SearchBar* m_SearchBar = nullptr;
    CHMSectionIndexView* m_SideIndex = nullptr;
    bool m_SideIndexOut = false;
};
