#pragma once
#include "foundation/shell/CBaseMainControllerForTableView.h"

// The grouped main table: headers 30 (pad) or 15 (phone), one point more for
// the first section; footers 1 point.
class CBaseMainControllerForGroupTableView : public CBaseMainControllerForTableView {
    Q_OBJECT
public:
    explicit CBaseMainControllerForGroupTableView(const QString& nibName = {}, QObject* parent = nullptr);
    qreal countHeadSectionHeight(platform::TableView* tableView, int section);
    qreal heightForHeaderInSection(platform::TableView* tableView, int section) override;
    qreal heightForFooterInSection(platform::TableView*, int) override { return 1; }
};
