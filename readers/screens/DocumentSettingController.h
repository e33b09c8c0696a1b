#pragma once
#include "foundation/shell/CBaseViewControllerForGroupTableView.h"

#include <QPointer>

class CHMBrowserController;

// The CHM reader's document settings: one row, the text encoding.
class DocumentSettingController : public CBaseViewControllerForGroupTableView {
    Q_OBJECT
public:
    static DocumentSettingController* createDocumentSettingController(CHMBrowserController* delegate);
    explicit DocumentSettingController(QObject* parent = nullptr);

    // Told by the encoding list after a new choice.
    void settingChanged(QObject* sender);

    void viewDidLoad() override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override { return 1; }
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

private:
    QPointer<CHMBrowserController> m_Delegate;
};
