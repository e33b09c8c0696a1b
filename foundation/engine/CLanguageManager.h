#pragma once
#include <QHash>
#include <QReadWriteLock>
#include <QString>

// The interface language (1 Chinese, 2 English) and its text table
// "Chinese.plist" / "English.plist" from PubPathResources/text (a Documents
// copy wins). Lookups may come from any thread.
class CLanguageManager {
public:
    // The shared instance; made on first use with the system's language.
    static CLanguageManager* getLanguageManager();
    static void setGlobalLanguageType(int type);
    // The text of the key in the current table; null when unknown.
    static QString getGlobalValueByKey(const QString& key);
    // True when the settings record's language is Chinese (1).
    static bool isCn();
    // The first of the system's preferred languages ("zh-Hans-CN", "en-GB").
    static QString getSysLanguange();
    // 1 for a tag starting with "zh-Hans", else 2.
    static int languageTypeForLanguage(const QString& tag);
    // The file name of a language's table; null for other types.
    static QString tableFileName(int type);

    // Loads the table of type 1 or 2; other values change nothing. A missing
    // or unreadable file leaves no table.
    void setLanguageType(int type);
    QString getValueByKey(const QString& key) const;

private:
    CLanguageManager() = default;

    mutable QReadWriteLock m_Lock;
    QHash<QString, QString> m_Values;
};
