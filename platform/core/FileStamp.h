#pragma once
#include <QString>
#include <QtGlobal>

namespace platform {

// What tells one state of a file from another without reading it: whether
// it exists, its size, its modification time (nanoseconds) and its identity
// (device and inode, which a file renamed over it changes).
struct FileStamp {
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    quint64 device = 0;
    quint64 inode = 0;

    // The file as it is now (a link is followed); a missing file gives a
    // stamp that does not exist.
    static FileStamp of(const QString& path);
    // The file open on fd.
    static FileStamp ofDescriptor(int fd);

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

} // namespace platform
