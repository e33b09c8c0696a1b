/*
 * Joins a page and a table by making the page both data source and delegate. The defaults describe
 * one section without rows and without header or footer height, so rows appear once a subclass
 * overrides the row count, and it fills them in cellForRowAtIndexPath.
 */
#pragma once
#include "foundation/shell/CBaseViewController.h"
#include "platform/widgets/TableView.h"

// A page whose content is a table; subclasses answer the table's questions.
class CBaseViewControllerForTableView : public CBaseViewController,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate {
    Q_OBJECT
public:
    explicit CBaseViewControllerForTableView(const QString& nibName = {}, QObject* parent = nullptr,
                                             platform::TableView::Style style = platform::TableView::Style::Plain);

    // Null until loadView has run.
    platform::TableView* m_TableView() const { return m_Table; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // Defaults a subclass overrides.
    int numberOfSectionsInTableView(platform::TableView* tableView) override { return 1; }
    int numberOfRowsInSection(platform::TableView* tableView, int section) override { return 0; }
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override
    {
    }
    bool canEditRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return true; }
    int editingStyleForRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return 0; }
    // Title n leads to section n. A subclass with titles for sections 0 and 2 alone must override
    // this, or its second title would lead to section 1.
    int sectionForSectionIndexTitle(platform::TableView*, const QString&, int index) override { return index; }
    // 64 points on a pad, 50 on a phone, plus the skin's extra height.
    qreal heightForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    static qreal normalRowHeight();
    qreal heightForHeaderInSection(platform::TableView* tableView, int section) override { return 0; }
    qreal heightForFooterInSection(platform::TableView* tableView, int section) override { return 0; }

private:
    // Created in loadView as a child of the content view, which owns it.
    platform::TableView* m_Table = nullptr;
    // Kept from construction because the table is not created until loadView.
    platform::TableView::Style m_Style;
};
