#pragma once
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace platform {

// The user-defaults store: a settings file under Library/Preferences of the
// home folder (INI, as QSettings writes it). Values are QVariants; archived
// records are stored as bytes. The file is read once and kept in memory;
// each change is written by the file write queue (QSettings flushes its file
// to the disk, which held the main thread for most of a second on a busy
// disk).
class UserDefaults {
public:
    static UserDefaults& standard();

    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    // The key and every key below it ("key/...").
    void remove(const QString& key);
    bool contains(const QString& key) const;
    // Nothing left to do: every change is on its way to the file already.
    void synchronize();
    // Re-opens the store (after the home folder changed, in tests).
    void reset();
    // The file (tests wait for its writes before they read it).
    static QString filePath();

private:
    UserDefaults() = default;
    QVariantMap& values() const;
    void queueWrite();
    mutable QVariantMap m_values;
    mutable QString m_path; // the file m_values were read from; empty: none yet
};

} // namespace platform
