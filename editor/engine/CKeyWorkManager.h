#pragma once
#include <QStringList>

// The editor's three word lists: the coloured keywords, the object words and
// the words of the words panel. Each is a property-list file in the Documents
// folder; a missing, unreadable or empty file stands for the built-in list.
// The two coloured lists are cached process-wide until changed or cleared.
class CKeyWorkManager {
public:
    static QStringList getEditKeyWords();

    static QStringList getColorKeyWords();
    static void changeColorKeyWords(const QStringList& words);
    static void clearColorKeyWords();

    static QStringList getColorObjectKeyWords();
    static void changeColorObjectKeyWords(const QStringList& words);
    static void clearColorObjectKeyWords();

    static const QStringList& defaultColorKeyWords();
    static const QStringList& defaultColorObjectKeyWords();
    static const QStringList& defaultEditKeyWords();

    // Grows whenever a cached list changes, so that readers can rebuild
    // what they derive from the lists.
    static quint64 generation();
};
