#pragma once
#include <QByteArray>
#include <QString>

#include <ctime>
#include <functional>
#include <sys/types.h>

namespace platform {

// Names of the hidden files that writers fill beside the final name and
// rename into place when complete, and the sweep of those that a killed run
// left behind. A name is ".tarnvel-KIND-RANDOM.part": KIND is the word of
// one of the kinds below, RANDOM is kRandomLength letters (A-Z, a-z, as
// QTemporaryFile draws them for a template of X's). A camera recording
// ends in ".mp4" after it (the recorder picks its format by it), and an
// archive's may end in "." and six of 0-9, a-z: the copy libzip writes
// beside the file it was given. A run's kind holds, for as long as the run
// lasts, code that has no file of its own. No other name is one of these.
class PartialFile {
public:
    enum class Kind { Camera, Copy, Import, New, Pdf, Peer, Run, Save, Unzip, Upload, Zip };
    static constexpr int kRandomLength = 12;

    static QString name(Kind kind);
    // folder + "/" + name(kind)
    static QString pathIn(const QString& folder, Kind kind);
    // The path with X's as its random part, for QTemporaryFile.
    static QString templateIn(const QString& folder, Kind kind);
    // Makes a new, empty file of a fresh name(kind) in the folder (read and
    // write, close-on-exec, never through a link) and sets `path` to it:
    // its descriptor, or -1 with errno set.
    static int create(const QString& folder, Kind kind, QString* path, mode_t mode = 0600);
    // The same in the folder open as dirFd (AT_FDCWD: the working folder),
    // setting `name` to the entry's name in it.
    static int createAt(int dirFd, Kind kind, QByteArray* name, mode_t mode = 0600);

    // Whether an entry name has the exact form of a partial file.
    static bool isPartialName(const QByteArray& name);
    // Whether a name that a user or client gives for a new entry has that
    // form: such a name is refused, or the next start would remove it.
    static bool isReservedName(const QString& name);

    struct Limits {
        qint64 entries = 200000; // entries looked at in all
        int depth = 48;          // folders below the one swept
    };
    struct Outcome {
        int removed = 0;
        qint64 visited = 0;
        bool cut = false; // a limit or the cancel ended the walk early
    };
    // Removes below the folder each file (or link) of a partial name whose
    // status last changed before `before`. A folder is never removed,
    // whatever its name; links are not followed and other file systems are
    // not entered.
    static Outcome sweep(const QString& folder, const struct timespec& before);
    static Outcome sweep(const QString& folder, const struct timespec& before, const Limits& limits,
                         const std::function<bool()>& cancelled);
    // Now, by the clock the file system stamps entries with: an entry made
    // after this call never counts as older.
    static struct timespec now();
};

} // namespace platform
