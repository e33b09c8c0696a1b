/*
 * Answers questions about the application bundle from the Info.plist in its resource folder,
 * parsed once and kept for later lookups.
 */
#include "platform/core/Bundle.h"

#include "platform/core/PlatformPaths.h"
#include "platform/core/PropertyList.h"

#include <QMutex>

namespace platform {

QString Bundle::resourcePath()
{
    return PlatformPaths::resources();
}

QVariant Bundle::infoValue(const QString& key)
{
    static QMutex lock;
    static QVariantMap info;
    static QString loadedFrom;
    QMutexLocker l(&lock);
    const QString path = resourcePath() + QStringLiteral("/Info.plist");
    // Comparing paths reloads the list when the resource folder changes. A file that cannot be
    // read leaves an empty map and is not tried again for that path.
    if (loadedFrom != path) {
        info = PropertyList::readFile(path).value_or(QVariant()).toMap();
        loadedFrom = path;
    }
    return info.value(key);
}

QString Bundle::version() { return infoValue(QStringLiteral("CFBundleVersion")).toString(); }
QString Bundle::shortVersion() { return infoValue(QStringLiteral("CFBundleShortVersionString")).toString(); }
QString Bundle::identifier() { return infoValue(QStringLiteral("CFBundleIdentifier")).toString(); }

} // namespace platform
