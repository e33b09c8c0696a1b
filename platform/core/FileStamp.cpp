/*
 * Turns what stat or fstat reports into a stamp through one shared conversion; any failure, not
 * just a missing file, gives the default stamp.
 */
#include "platform/core/FileStamp.h"

#include <QFile>

#include <sys/stat.h>

namespace platform {

namespace {
FileStamp fromStat(const struct stat& st)
{
    FileStamp s;
    s.exists = true;
    s.size = qint64(st.st_size);
    // 2 seconds and 5 nanoseconds give 2000000005, so changes within one second still differ.
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    return s;
}
} // namespace

FileStamp FileStamp::of(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return fromStat(st);
}

FileStamp FileStamp::ofDescriptor(int fd)
{
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    return fromStat(st);
}

} // namespace platform
