/*
 * Keeps settings as a map in memory over an INI file. Lookups and changes go through values(),
 * which reads the file on first use or when the path differs from the one last read. A change then
 * hands a copy of the whole map to the file write queue. Keys pass through normalKey() first, so
 * different spellings of a key meet in one entry.
 */
#include "platform/core/UserDefaults.h"

#include "platform/core/FileWriteQueue.h"
#include "platform/core/PlatformPaths.h"

#include <QSettings>
#include <QStringList>

namespace platform {
namespace {

// A key as QSettings keeps it: "/" between its parts, none at the ends.
QString normalKey(const QString& key)
{
    // "a\b//c/" becomes "a/b/c"; a key made of slashes alone becomes empty.
    QString k = key;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return k.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

} // namespace

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

QString UserDefaults::filePath()
{
    return PlatformPaths::library() + QStringLiteral("/Preferences/defaults.ini");
}

QVariantMap& UserDefaults::values() const
{
    const QString path = filePath();
    if (m_path != path) {
        // After a queued write of the file, not under it.
        FileWriteQueue::waitForFile(path);
        const QSettings file(path, QSettings::IniFormat);
        m_values.clear();
        for (const QString& key : file.allKeys())
            m_values.insert(key, file.value(key));
        m_path = path;
    }
    return m_values;
}

void UserDefaults::queueWrite()
{
    // The job holds its own copy of the map, so later changes don't reach a write still waiting.
    // values() must have run before this, since it sets m_path.
    FileWriteQueue::write(m_path, [values = m_values](const QString& path) {
        QSettings file(path, QSettings::IniFormat);
        // Keys removed from the map would otherwise stay in the file.
        file.clear();
        for (auto it = values.constBegin(); it != values.constEnd(); ++it)
            file.setValue(it.key(), it.value());
        file.sync();
        return file.status() == QSettings::NoError;
    });
}

QVariant UserDefaults::value(const QString& key) const
{
    return values().value(normalKey(key));
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    values().insert(normalKey(key), value);
    queueWrite();
}

void UserDefaults::remove(const QString& key)
{
    const QString k = normalKey(key);
    // The slash keeps siblings apart: removing "a" takes "a" and "a/b" but leaves "ab". An empty
    // key removes everything.
    const QString below = k + QLatin1Char('/');
    QVariantMap& all = values();
    bool removed = false;
    for (auto it = all.begin(); it != all.end();) {
        if (k.isEmpty() || it.key() == k || it.key().startsWith(below)) {
            it = all.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
        queueWrite();
}

bool UserDefaults::contains(const QString& key) const
{
    return values().contains(normalKey(key));
}

void UserDefaults::synchronize() {}

void UserDefaults::reset()
{
    // With m_path empty, the next values() reads the file again even if the path is the same.
    m_values.clear();
    m_path.clear();
}

} // namespace platform
