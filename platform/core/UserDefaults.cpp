#include "platform/core/UserDefaults.h"

#include "platform/core/PlatformPaths.h"

#include <QSettings>

namespace platform {

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

QSettings& UserDefaults::settings() const
{
    const QString path = PlatformPaths::library() + QStringLiteral("/Preferences/defaults.ini");
    if (!m_settings || m_path != path) {
        m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
        m_path = path;
    }
    return *m_settings;
}

QVariant UserDefaults::value(const QString& key) const { return settings().value(key); }
void UserDefaults::setValue(const QString& key, const QVariant& value) { settings().setValue(key, value); }
void UserDefaults::remove(const QString& key) { settings().remove(key); }
bool UserDefaults::contains(const QString& key) const { return settings().contains(key); }
void UserDefaults::synchronize() { settings().sync(); }
void UserDefaults::reset() { m_settings.reset(); m_path.clear(); }

} // namespace platform
