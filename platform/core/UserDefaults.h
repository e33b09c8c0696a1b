#pragma once
#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

namespace platform {

// The user-defaults store: a settings file under Library/Preferences of the
// home folder. Values are QVariants; archived records are stored as bytes.
class UserDefaults {
public:
    static UserDefaults& standard();

    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    bool contains(const QString& key) const;
    void synchronize();
    // Re-opens the store (after the home folder changed, in tests).
    void reset();

private:
    UserDefaults() = default;
    QSettings& settings() const;
    mutable std::unique_ptr<QSettings> m_settings;
    mutable QString m_path;
};

} // namespace platform
