#pragma once
#include <QSet>
#include <QStringList>

#include <functional>
#include <optional>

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

    // What the interpreter that runs scripts can import, and its builtins:
    // asked once, on the first use, of the lister the app installs (which
    // may take a while: call from a worker). Without a lister, or when it
    // fails, nothing is known.
    using NamesLister = std::function<std::optional<QSet<QString>>()>;
    static void setInterpreterNamesLister(NamesLister lister);
    static std::optional<QSet<QString>> interpreterNames();
    // The object words completion offers: the words of `objectWords` less
    // the built-in list's module names that the interpreter does not have.
    static QStringList offeredObjectWords(const QStringList& objectWords);
};
