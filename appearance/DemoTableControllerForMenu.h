/*
 * Extends the shared popover list with plain menu cells and a choice reported by text, leaving the
 * table, row count and heights to the base class.
 */
#pragma once
#include "appearance/DemoTableControllerBase.h"

#include <QStringList>

// The popover list of menu texts; a choice hands the text to the delegate.
class DemoTableControllerForMenu : public DemoTableControllerBase {
    Q_OBJECT
public:
    using DemoTableControllerBase::DemoTableControllerBase;

    // The new list has no parent yet; the popover that takes it in becomes its parent.
    static DemoTableControllerForMenu* createDemoTableControllerForMenu(const QStringList& texts,
                                                                        FPPopoverControllerDelegate* andDelegate);

    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
};
