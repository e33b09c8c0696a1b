#pragma once
#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

namespace platform {

struct FileStamp;

// Replaces a file's content all at once: the bytes go to a temporary file in
// the same folder, which is flushed and renamed over the target. A crash
// leaves either the old or the new content, never a mix.
class AtomicFile {
public:
    static bool write(const QString& path, const QByteArray& bytes);
    // Also gives the stamp of the file written (taken before it is renamed
    // into place, so another program's later change shows as one).
    static bool write(const QString& path, const QByteArray& bytes, FileStamp* written);

    // Writes a new file the same way, but never replaces one: Exists when
    // the name is taken (nothing written). The file gets `mode` (the usual
    // mode when none is given), whatever the temporary file had.
    enum class NewResult { Written, Exists, Failed };
    static NewResult writeNew(const QString& path, const QByteArray& bytes);
    static NewResult writeNew(const QString& path, const QByteArray& bytes, mode_t mode);
    // The same for the entry `name` of the folder open as dirFd: the file
    // lands in that folder whatever its path has become meanwhile.
    static NewResult writeNewAt(int dirFd, const QByteArray& name, const QByteArray& bytes, mode_t mode);

    // The mode a new file of the user's gets: 0666 less the process's umask
    // (read from the kernel: umask(2) would change it for every thread while
    // it is read).
    static mode_t usualMode();
    // The permissions of the file at path (a copy of it gets them), else
    // the usual mode.
    static mode_t modeLike(const QString& path);
    // Files of the app's own that hold the user's text (recovery copies).
    static constexpr mode_t kPrivateMode = 0600;

    // Names for a new file beside fileName: nameFor(base, n) for n = 1, 2,
    // ..., with fileName's suffix kept ("a.py": base "a", then ".py").
    using NameFor = std::function<QString(const QString& base, int n)>;
    // The first of those names free in folder now (empty if none is).
    static QString freeName(const QString& folder, const QString& fileName, const NameFor& nameFor);
    // Writes a new file in folder under the first of those names that is
    // free when written: its path, or empty when the write failed.
    static QString writeNewNamed(const QString& folder, const QString& fileName, const NameFor& nameFor,
                                 const QByteArray& bytes);
    static QString writeNewNamed(const QString& folder, const QString& fileName, const NameFor& nameFor,
                                 const QByteArray& bytes, mode_t mode);
};

} // namespace platform
