#pragma once
#include <QString>
#include <QVariant>

namespace platform {

// The application bundle: its read-only resources and its identity
// (resources/Info.plist: CFBundleVersion, CFBundleShortVersionString, ...).
class Bundle {
public:
    static QString resourcePath();
    static QVariant infoValue(const QString& key);
    static QString version();       // CFBundleVersion
    static QString shortVersion();  // CFBundleShortVersionString
    static QString identifier();    // CFBundleIdentifier
};

} // namespace platform
