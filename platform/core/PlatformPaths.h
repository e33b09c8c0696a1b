#pragma once
#include <QString>
#include <QStringList>

namespace platform {

// The folders of a run: the home folder (Documents/, Library/, tmp/) and the
// read-only resources. Set once at start-up from the command line or the
// environment; tests point the home at a temporary folder.
class PlatformPaths {
public:
    // Reads --home DIR, TARNVEL_HOME, else $XDG_DATA_HOME/tarnvel
    // (~/.local/share/tarnvel); creates the folder and its three children.
    static void initHome(const QStringList& arguments);
    static void setHome(const QString& path);
    static QString home();
    static QString documents();
    static QString library();
    static QString tmp();

    // Resources: TARNVEL_RESOURCES, else the build tree's resources/, else
    // share/tarnvel beside the executable's prefix.
    static QString resources();
    static void setResources(const QString& path);

    // The value following `option` in the arguments ("--home DIR" or "--home=DIR").
    static QString optionValue(const QStringList& arguments, const QString& option);
};

} // namespace platform
