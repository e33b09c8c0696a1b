#pragma once
#include <QString>
#include <QStringList>

#include <functional>

// Settings and data files that could not be read are kept under a dated
// name beside them ("global.plist.unreadable-2026-12-16-101500"), never
// deleted. The files set aside while the app does one piece of work (the
// launch, opening a page) are named together in one notice, shown on the
// next turn of the event loop by the shower the screens set.
class CSetAsideFiles {
public:
    // Renames the file (or link) at `path`; the new full path, or an empty
    // string when it could not be renamed (it is then left as it was).
    static QString setAside(const QString& path);
    // The names waiting for their notice, relative to the home folder;
    // forgotten once taken.
    static QStringList takePending();
    // The text of the notice for those names.
    static QString noticeText(const QStringList& names);
    // Shows the notice text on the main thread; without one the names wait.
    static void setNoticeShower(std::function<void(const QString&)> shower);
};
