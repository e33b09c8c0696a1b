#pragma once
#include "foundation/shell/CBaseViewControllerForGroupTableView.h"

#include <QList>
#include <QStringList>

// The what's-new page: recent features, each row a way to use it (the
// password lock, sharing the app, the built-in picture and help folder).
class CNewFunctionInVersionController : public CBaseViewControllerForGroupTableView {
    Q_OBJECT
public:
    static CNewFunctionInVersionController* createNewFunctionInVersionController();
    explicit CNewFunctionInVersionController(
        const QString& nibName = QStringLiteral("CNewFunctionInVersionController"), QObject* parent = nullptr);

    void initData();
    void viewDidLoad() override;
    int numberOfSectionsInTableView(platform::TableView* tableView) override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    // Performs a row by its text.
    void didClickOneCellDo(const QString& text);
    void openPasswordSetController();
    void finishOneKey(const QString& key, DrawPatternLockViewController* controller) override;

    QList<QStringList> m_TableValues;
};
