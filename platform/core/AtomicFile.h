#pragma once
#include <QByteArray>
#include <QString>

#include <functional>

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
    // the name is taken (nothing written).
    enum class NewResult { Written, Exists, Failed };
    static NewResult writeNew(const QString& path, const QByteArray& bytes);

    // Names for a new file beside fileName: nameFor(base, n) for n = 1, 2,
    // ..., with fileName's suffix kept ("a.py": base "a", then ".py").
    using NameFor = std::function<QString(const QString& base, int n)>;
    // The first of those names free in folder now (empty if none is).
    static QString freeName(const QString& folder, const QString& fileName, const NameFor& nameFor);
    // Writes a new file in folder under the first of those names that is
    // free when written: its path, or empty when the write failed.
    static QString writeNewNamed(const QString& folder, const QString& fileName, const NameFor& nameFor,
                                 const QByteArray& bytes);
};

} // namespace platform
