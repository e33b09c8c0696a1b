/*
 * Declares a table page of fixed length that keeps the chosen row and two flags governing when the
 * table is scrolled to it.
 */
#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"

// The line-spacing page: rows 0 to 30, the skin's spacing checked; tapping
// another row sets and saves it and has the editors re-colour.
class CLineSpaceController : public CBaseViewControllerForTableView {
    Q_OBJECT
public:
    // The row number is the value saved, so changing this also changes the range of spacings a tap
    // can store.
    static constexpr int kRowCount = 31;

    static CLineSpaceController* createLineSpaceController();
    explicit CLineSpaceController(const QString& nibName = QStringLiteral("CLineSpaceController"),
                                  QObject* parent = nullptr);

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override { return kRowCount; }
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

    int m_SelectRow() const { return m_Selected; }

private:
    void centreCheckedRow();

    int m_Selected = 0;
    // Set by the first layout pass that finds a table, so the set-up there runs once.
    bool m_Scrolled = false;
    // Set when a drag ends; from then on range changes no longer move the table.
    bool m_UserScrolled = false;
};
