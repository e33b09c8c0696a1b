#pragma once
#include "appearance/DemoTableControllerBase.h"
#include "editor/engine/CParserUnit.h"

#include <QList>

// The outline popover's list: the classes and functions of a code text,
// indented as in the text, with the icon of their kind.
class DemoTableControllerForOutLine : public DemoTableControllerBase {
    Q_OBJECT
public:
    using DemoTableControllerBase::DemoTableControllerBase;

    static DemoTableControllerForOutLine* createDemoTableControllerForOutLine(const QList<CParserUnit>& units,
                                                                              FPPopoverControllerDelegate* andDelegate);

    int m_SubIndentationLevel = 0;

    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
};
