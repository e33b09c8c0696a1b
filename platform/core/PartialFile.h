#pragma once
#include <QByteArray>
#include <QString>

#include <ctime>
#include <functional>

namespace platform {

// Names of the hidden files and folders that writers fill beside the final
// name and rename into place when complete, and the sweep of those that a
// killed run left behind. A name is ".tarnvel-KIND-RANDOM.part", where KIND
// is a short lowercase word saying who wrote it; an extension may follow
// for writers that choose their format by it.
class PartialFile {
public:
    static QString name(const char* kind, const char* extension = nullptr);
    // folder + "/" + name(kind, extension)
    static QString pathIn(const QString& folder, const char* kind, const char* extension = nullptr);
    // The name with "XXXXXX" as its random part, for QTemporaryFile and
    // mkstemps (whose suffix is the last kTemplateSuffix bytes).
    static QString templateIn(const QString& folder, const char* kind);
    static constexpr int kTemplateSuffix = 5;

    // Whether an entry name is one these writers give (those of earlier
    // versions too), and so never a name of the user's.
    static bool isPartialName(const QByteArray& name);

    struct Limits {
        qint64 entries = 200000; // entries looked at in all
        int depth = 48;          // folders below the one swept
    };
    struct Outcome {
        int removed = 0;
        qint64 visited = 0;
        bool cut = false; // a limit or the cancel ended the walk early
    };
    // Removes below the folder each partial entry whose status last
    // changed before `before` (a folder with everything in it). Links are
    // not followed and other file systems are not entered.
    static Outcome sweep(const QString& folder, const struct timespec& before);
    static Outcome sweep(const QString& folder, const struct timespec& before, const Limits& limits,
                         const std::function<bool()>& cancelled);
    // Now, by the clock the file system stamps entries with: an entry made
    // after this call never counts as older.
    static struct timespec now();
};

} // namespace platform
