#pragma once
#include "appearance/DemoTableControllerBase.h"

#include <QStringList>

// The popover list of the file names of one folder.
class DemoTableController : public DemoTableControllerBase {
    Q_OBJECT
public:
    using DemoTableControllerBase::DemoTableControllerBase;

    static DemoTableController* createDemoTableController(const QStringList& names, const QString& andFilePath,
                                                          FPPopoverControllerDelegate* andDelegate);

    // The folder whose file names are listed.
    QString m_FullPath;

    // Selects the row the delegate names, in the middle of the list.
    void viewDidAppear(bool animated) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

private:
    QStringList names() const;
};
