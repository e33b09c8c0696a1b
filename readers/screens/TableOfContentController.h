#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"

#include <QPointer>

#include <memory>

class CHMBrowserController;
class CHMLinkItem;

// One level of a CHM file's contents: a heading without a page opens the
// next level over this one; any other entry loads in the reader, and every
// list closes back to it.
class TableOfContentController : public CBaseViewControllerForTableView {
    Q_OBJECT
public:
    // The tree holds the listed entry and keeps it alive.
    TableOfContentController(CHMBrowserController* browser, std::shared_ptr<CHMLinkItem> tocRoot,
                             CHMLinkItem* listed = nullptr);

    CHMLinkItem* rootItem() const { return m_Listed; }
    // The listed entry is the document's top level.
    bool isTopLevel() const;
    QString listTitle() const;

    void viewDidLoad() override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    QString titleForHeaderInSection(platform::TableView* tableView, int section) override;
    qreal heightForHeaderInSection(platform::TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    void accessoryButtonTappedForRowWithIndexPath(platform::TableView* tableView,
                                                  const platform::IndexPath& indexPath) override;

private:
    QPointer<CHMBrowserController> m_Browser;
    std::shared_ptr<CHMLinkItem> m_Tree;
    CHMLinkItem* m_Listed;
};
