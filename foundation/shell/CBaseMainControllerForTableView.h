/*
 * Gives a main screen a table with default answers for one empty section, so a subclass overrides
 * just the parts it shows. The same object is screen, data source and delegate.
 */
#pragma once
#include "foundation/shell/CBaseMainController.h"
#include "platform/widgets/TableView.h"

// A main screen whose content is a table.
class CBaseMainControllerForTableView : public CBaseMainController,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate {
    Q_OBJECT
public:
    // The style can only be chosen here, because loadView builds the table with it; a grouped
    // subclass passes Grouped.
    explicit CBaseMainControllerForTableView(const QString& nibName = {}, QObject* parent = nullptr,
                                             platform::TableView::Style style = platform::TableView::Style::Plain);

    // Null until loadView has run.
    platform::TableView* m_TableView() const { return m_Table; }
    // Works on the table directly, so call it only once loadView has created it.
    void changeTableSeparatorLine();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;

    int numberOfSectionsInTableView(platform::TableView*) override { return 1; }
    // A subclass that returns rows here also has to override cellForRowAtIndexPath, whose default
    // leaves the cell untouched.
    int numberOfRowsInSection(platform::TableView*, int) override { return 0; }
    void cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath&, platform::TableViewCell&) override {}
    int editingStyleForRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return 0; }
    qreal heightForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    qreal heightForHeaderInSection(platform::TableView* tableView, int section) override;
    qreal heightForFooterInSection(platform::TableView* tableView, int section) override { return 0; }

private:
    platform::TableView* m_Table = nullptr;
    // Kept because the table is created later than the constructor runs.
    platform::TableView::Style m_Style;
};
