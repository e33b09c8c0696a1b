/*
 * Replaces a file's content through a new file in the target's own folder, written in full,
 * flushed and then renamed over the target, so a reader finds either the old content or the new.
 * On failure the new file is removed and the target stays as it was.
 */
#include "platform/AtomicFile.h"

#include "platform/PartialFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool AtomicFile::write(const QString& path, const QByteArray& bytes)
{
    // A link is kept: the file it leads to gets the new content.
    QString target = QFileInfo(path).absoluteFilePath();
    const QFileInfo info(target);
    // A link that leads nowhere has an empty canonical path; then the rename replaces the link
    // itself.
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        target = info.canonicalFilePath();
    const QByteArray dst = QFile::encodeName(target);
    const QByteArray part = QFile::encodeName(PartialFile::pathIn(QFileInfo(target).absolutePath(), "save"));
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = true;
    for (qsizetype off = 0; ok && off < bytes.size();) {
        const ssize_t w = ::write(fd, bytes.constData() + off, size_t(bytes.size() - off));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            ok = false;
        else
            off += w;
    }
    // The file being replaced keeps its permissions.
    struct stat st;
    if (ok && ::stat(dst.constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    // Flushed before the rename, or a crash could leave the target's name on content that never
    // reached the disk.
    if (ok && ::fdatasync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(part.constData(), dst.constData()) != 0)
        ok = false;
    if (!ok)
        ::unlink(part.constData());
    return ok;
}

} // namespace platform
