/*
 * Keeps two shared strings, the home folder and the resources folder, behind one mutex and builds
 * the other paths from them. The home is chosen from the arguments or the environment and stored
 * by setHome, and each getter appends to whatever home is stored at the time of the call. A home
 * must therefore be set first, or documents() gives "/Documents" at the root. The resources folder
 * is worked out on demand and kept once it is not empty.
 */
#include "platform/core/PlatformPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace platform {

namespace {
QMutex g_pathsLock;
QString g_home;
QString g_resources;

void makeHomeFolders(const QString& home)
{
    QDir dir;
    dir.mkpath(home + QStringLiteral("/Documents"));
    dir.mkpath(home + QStringLiteral("/Library/Preferences"));
    dir.mkpath(home + QStringLiteral("/tmp"));
}
} // namespace

QString PlatformPaths::optionValue(const QStringList& arguments, const QString& option)
{
    // The '=' is part of the prefix, so "--homes=/x" is not taken for "--home".
    const QString prefix = option + QLatin1Char('=');
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == option && i + 1 < arguments.size())
            return arguments.at(i + 1);
        if (a.startsWith(prefix))
            return a.mid(prefix.size());
    }
    return {};
}

void PlatformPaths::initHome(const QStringList& arguments)
{
    QString home = optionValue(arguments, QStringLiteral("--home"));
    if (home.isEmpty())
        home = qEnvironmentVariable("TARNVEL_HOME");
    if (home.isEmpty()) {
        QString data = qEnvironmentVariable("XDG_DATA_HOME");
        if (data.isEmpty())
            data = QDir::homePath() + QStringLiteral("/.local/share");
        home = data + QStringLiteral("/tarnvel");
    }
    setHome(home);
}

void PlatformPaths::setHome(const QString& path)
{
    const QString abs = QFileInfo(path).absoluteFilePath();
    // mkpath also creates missing parents, so the home folder itself appears here; the disk work
    // is done before the lock is taken.
    makeHomeFolders(abs);
    QMutexLocker lock(&g_pathsLock);
    g_home = QDir::cleanPath(abs);
}

QString PlatformPaths::home()
{
    QMutexLocker lock(&g_pathsLock);
    return g_home;
}

QString PlatformPaths::documents() { return home() + QStringLiteral("/Documents"); }
QString PlatformPaths::library() { return home() + QStringLiteral("/Library"); }
QString PlatformPaths::tmp() { return home() + QStringLiteral("/tmp"); }

QString PlatformPaths::resources()
{
    {
        QMutexLocker lock(&g_pathsLock);
        if (!g_resources.isEmpty())
            return g_resources;
    }
    // An install keeps them in share/tarnvel beside bin/; a build links
    // share/tarnvel to the source tree's resources.
    QString found = qEnvironmentVariable("TARNVEL_RESOURCES");
    // applicationDirPath needs the application object. Without one the result stays empty, and the
    // next call tries again.
    if (found.isEmpty() && QCoreApplication::instance())
        found = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tarnvel");
    QMutexLocker lock(&g_pathsLock);
    g_resources = QDir::cleanPath(found);
    return g_resources;
}

void PlatformPaths::setResources(const QString& path)
{
    QMutexLocker lock(&g_pathsLock);
    g_resources = QDir::cleanPath(path);
}

} // namespace platform
