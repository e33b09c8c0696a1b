#pragma once
#include "platform/widgets/TableView.h"

#include <QString>
#include <QStringList>
#include <optional>

class CParserUnit;
class FPPopoverController;

// What a popover tells the screen that opened it. Every method is optional.
class FPPopoverControllerDelegate {
public:
    virtual ~FPPopoverControllerDelegate() = default;
    // A file list (or address list) went away.
    virtual void popoverControllerDidDismissPopoverForFP(FPPopoverController* popoverController) {}
    // A popover was presented while this one is up (sent by file lists).
    virtual void presentedNewPopoverController(FPPopoverController* newPopoverController,
                                               FPPopoverController* shouldDismissVisiblePopover) {}
    // A file was chosen in a file list.
    virtual void chooseOneFullPath(const QString& fullPath, bool flesh) {}
    // The row of the file list to select when it appears; none by default.
    virtual std::optional<platform::IndexPath> countIndexPath(const QStringList& names) { return std::nullopt; }
    // The file list's title was tapped. Returns false when the delegate does
    // not handle it (the default): the popover then stays.
    virtual bool doChangePath() { return false; }
    // An outline row was chosen.
    virtual void chooseOneParserUnit(const CParserUnit& unit) {}
    // A menu row was chosen: its text.
    virtual void chooseOneMenuName(const QString& name) {}
    virtual void chooseOneUrl(const QString& url) {}
};
