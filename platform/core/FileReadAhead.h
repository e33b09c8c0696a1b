#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>

namespace platform {

// Files that a coming step will touch for the first time (the code of a
// large library that is about to run once): read into the system's file
// cache ahead of it, so that the step does not wait on the disk for each
// page it touches. The system's own read-ahead advice brings in only a few
// megabytes of a large file; a plain sequential read brings in all of it.
// A file whose pages are all cached is not read.
class FileReadAhead {
public:
    // Reads the part of the file from its first page not in the cache to
    // its last one; answers the bytes read (0 when all was cached, or the
    // file cannot be read).
    static std::int64_t readNow(const QString& path);
    // readNow of each, in order, on a low-priority thread of their own; the
    // caller does not wait.
    static void start(const QStringList& paths);
};

} // namespace platform
