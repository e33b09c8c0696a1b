#pragma once
#include <QStringList>

// The themes the user applied from the shared list, newest first, at most
// 20, kept in "color/colorthemedata.plist" of the documents folder. Records
// are compared as whole texts. Loaded on first use; dropped when the theme
// settings page closes. Main thread only.
class CUsedThemeDatas {
public:
    static constexpr int kMaxUsedThemes = 20;

    static CUsedThemeDatas* getUsedThemeDatas();
    // Records an applied theme: a record already listed changes places with
    // the first one, a new one goes first; the list is saved.
    static bool addOneTheme(const QString& record);
    static QStringList allUsedThemes();
    // Removes every copy of each given record and saves.
    static bool deleteSelectThemes(const QStringList& records);
    // Whether a built-in record of this device or a used record carries
    // this theme string, both as this desktop reads them (fonts it lacks
    // read as the system font).
    static bool isExistOneColorTheme(const QString& themeString);
    static void clearUsedThemeDatas();
    static QString filePath();

    bool save() const;
    void load();

    QStringList usedThemeDatas;
};
