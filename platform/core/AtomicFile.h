#pragma once
#include <QByteArray>
#include <QString>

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
};

} // namespace platform
