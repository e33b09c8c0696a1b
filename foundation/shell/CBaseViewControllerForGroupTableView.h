#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"

// The grouped form: section headers 30 points on a pad and 15 on a phone,
// one more for the first section; footers 1 point.
class CBaseViewControllerForGroupTableView : public CBaseViewControllerForTableView {
    Q_OBJECT
public:
    explicit CBaseViewControllerForGroupTableView(const QString& nibName = {}, QObject* parent = nullptr);
    qreal countHeadSectionHeight(platform::TableView* tableView, int section);
    // 30 points on a pad, 15 on a phone, one more for the first section.
    static qreal headSectionHeight(int section);
    qreal heightForHeaderInSection(platform::TableView* tableView, int section) override;
    qreal heightForFooterInSection(platform::TableView* tableView, int section) override { return 1; }
};
