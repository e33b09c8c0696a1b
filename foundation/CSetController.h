/*
 * Declares a table screen with a single row and a footer below it. The table view drives it
 * through the overrides: the counts fix the shape, then the cell, footer and selection calls refer
 * to that row.
 */
#pragma once
#include "foundation/CBaseMainControllerForGroupTableView.h"

// The settings tab. For now it offers the interface language; the other
// settings come with their pages.
class CSetController : public CBaseMainControllerForGroupTableView {
    Q_OBJECT
public:
    static CSetController* createSetController();
    explicit CSetController(QObject* parent = nullptr);

    void viewDidLoad() override;
    void changeTextColor() override;
    void changeLanguage() override;

    // Both counts are fixed at 1, so section 0, row 0 is the only index path; another row needs
    // the cell and selection code extended with the count.
    int numberOfSectionsInTableView(platform::TableView*) override { return 1; }
    int numberOfRowsInSection(platform::TableView*, int) override { return 1; }
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    QString titleForFooterInSection(platform::TableView* tableView, int section) override;
    qreal heightForFooterInSection(platform::TableView*, int) override { return 40; }
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
};
