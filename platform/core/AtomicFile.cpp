/*
 * Puts complete files on disk by way of a temporary file in the destination folder, so a name
 * never points at half-written bytes. Replacing ends in a rename that overwrites; creating ends in
 * a link or no-replace rename that fails on a taken name. The creating overloads lead down to one
 * routine that works relative to an open folder descriptor, and the numbered-name writer calls it
 * with n = 1, 2, ... until a name is free.
 */
#include "platform/core/AtomicFile.h"

#include "platform/core/FileStamp.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PosixIo.h"
#include "platform/core/UniqueFd.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool AtomicFile::write(const QString& path, const QByteArray& bytes)
{
    return write(path, bytes, nullptr);
}

bool AtomicFile::write(const QString& path, const QByteArray& bytes, FileStamp* written)
{
    // A link is kept: the file it leads to gets the new content.
    QString target = QFileInfo(path).absoluteFilePath();
    const QFileInfo info(target);
    // A dangling link has an empty canonical path, so target stays the link's own path and the
    // rename replaces the link.
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        target = info.canonicalFilePath();
    const QByteArray dst = QFile::encodeName(target);
    // Built from the resolved target: rename cannot cross file systems, so the temporary file must
    // be in the folder the link leads to.
    const QByteArray part = QFile::encodeName(PartialFile::pathIn(QFileInfo(target).absolutePath(), PartialFile::Kind::Save));
    // O_EXCL makes a taken temporary name an error instead of overwriting it. The umask reduces
    // 0666, which gives a file that did not exist before its usual permissions.
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = PosixIo::writeAll(fd, bytes.constData(), size_t(bytes.size())) == 0;
    // The file being replaced keeps its permissions.
    struct stat st;
    // stat fails when there is nothing to replace, and the mode from open then stays.
    if (ok && ::stat(dst.constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    // The data must be on the disk before the rename, or a crash could leave the final name on
    // incomplete content.
    if (ok && ::fdatasync(fd) != 0)
        ok = false;
    // Close and rename can still fail after this, so the stamp counts only when the result is
    // true.
    if (ok && written)
        *written = FileStamp::ofDescriptor(fd);
    // Runs after earlier failures too, so the descriptor is not leaked; close itself may report a
    // delayed write error.
    if (::close(fd) != 0)
        ok = false;
    if (ok && ::rename(part.constData(), dst.constData()) != 0)
        ok = false;
    if (!ok)
        ::unlink(part.constData());
    return ok;
}

mode_t AtomicFile::usualMode()
{
    // Used when the status file cannot be read or has no valid Umask line; it gives 0644.
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The value is octal: "0022" is read as 022, and 0666 & ~022 gives 0644.
                const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = mode_t(value & 0777);
                break;
            }
        }
    }
    return 0666 & ~mask;
}

mode_t AtomicFile::modeLike(const QString& path)
{
    struct stat st;
    // stat follows links. A folder or device does not pass on its mode, and setuid, setgid and
    // sticky bits are dropped.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 0777;
    return usualMode();
}

AtomicFile::NewResult AtomicFile::writeNew(const QString& path, const QByteArray& bytes)
{
    return writeNew(path, bytes, usualMode());
}

AtomicFile::NewResult AtomicFile::writeNew(const QString& path, const QByteArray& bytes, mode_t mode)
{
    const QFileInfo target(path);
    // O_PATH: a folder that may be written but not listed takes the file too.
    const UniqueFd folder(::open(QFile::encodeName(target.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return NewResult::Failed;
    return writeNewAt(folder.get(), QFile::encodeName(target.fileName()), bytes, mode);
}

namespace {
// All of bytes into fd, with the mode asked for, on the disk.
bool fill(int fd, const QByteArray& bytes, mode_t mode)
{
    // fchmod is not reduced by the umask, so the file gets exactly the permission bits asked for.
    // fsync also flushes metadata such as the mode.
    return ::fchmod(fd, mode & 0777) == 0 && PosixIo::writeAll(fd, bytes.constData(), size_t(bytes.size())) == 0
        && ::fsync(fd) == 0;
}
} // namespace

AtomicFile::NewResult AtomicFile::writeNewAt(int dirFd, const QByteArray& name, const QByteArray& bytes, mode_t mode)
{
    // The name must be a single entry: a slash could lead out of the folder dirFd stands for.
    if (name.isEmpty() || name.contains('/'))
        return NewResult::Failed;
    struct stat st;
    // Saves writing bytes for a name already taken, with a dangling link counted as taken. The
    // name may still be taken later, so the final link or rename decides.
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return NewResult::Exists;
    // A file without a name until it is complete, where the file system
    // has them: a writer killed half-way leaves nothing. Linking it under
    // the name fails when the name is taken.
    UniqueFd unnamed(::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (unnamed) {
        if (!fill(unnamed.get(), bytes, mode))
            return NewResult::Failed;
        // AT_SYMLINK_FOLLOW makes linkat go through the /proc link to the open file itself.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(unnamed.get());
        if (::linkat(AT_FDCWD, self.constData(), dirFd, name.constData(), AT_SYMLINK_FOLLOW) == 0)
            return NewResult::Written;
        if (errno == EEXIST)
            return NewResult::Exists;
        if (errno != ENOENT) // no /proc: a named temporary file below
            return NewResult::Failed;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        // The errors tested above are how a kernel or file system without O_TMPFILE answers;
        // anything else, such as a full disk, ends the attempt here.
        return NewResult::Failed;
    }
    // A hidden temporary file, renamed into place; renameat2 where the file
    // system has it, else a hard link; both fail on a taken name.
    QByteArray part;
    UniqueFd fd(PartialFile::createAt(dirFd, PartialFile::Kind::New, &part));
    if (!fd)
        return NewResult::Failed;
    // Closed before the rename, so an error reported by close keeps the file from getting its
    // final name.
    const bool written = fill(fd.get(), bytes, mode) && fd.close() == 0;
    if (written && ::renameat2(dirFd, part.constData(), dirFd, name.constData(), RENAME_NOREPLACE) == 0)
        return NewResult::Written;
    // EIO stands for a failed fill or close, so neither the hard link is tried nor Exists
    // reported.
    int error = written ? errno : EIO;
    if (error == EINVAL || error == ENOSYS)
        error = ::linkat(dirFd, part.constData(), dirFd, name.constData(), 0) == 0 ? 0 : errno;
    ::unlinkat(dirFd, part.constData(), 0); // the temporary name, linked or not
    // error was saved before unlinkat, which may change errno.
    return error == 0 ? NewResult::Written : error == EEXIST ? NewResult::Exists : NewResult::Failed;
}

namespace {
// An exclusive bound: n runs from 1 to 999.
constexpr int kMostNames = 1000;

QString nameBeside(const QString& fileName, int n, const AtomicFile::NameFor& nameFor)
{
    const QFileInfo info(fileName);
    // "a.tar.gz" splits into base "a.tar" and suffix "gz". ".profile" has an empty complete base
    // name, so the whole name is the base and no suffix is added.
    const bool noSuffix = info.completeBaseName().isEmpty() || info.suffix().isEmpty();
    const QString base = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    return nameFor(base, n) + (noSuffix ? QString() : QStringLiteral(".") + info.suffix());
}
} // namespace

QString AtomicFile::freeName(const QString& folder, const QString& fileName, const NameFor& nameFor)
{
    for (int n = 1; n < kMostNames; ++n) {
        const QFileInfo candidate(folder + QLatin1Char('/') + nameBeside(fileName, n, nameFor));
        // exists() follows links and is false for a dangling one, hence the second test. The
        // answer may be outdated by the time the name is used.
        if (!candidate.exists() && !candidate.isSymLink())
            return candidate.filePath();
    }
    return {};
}

QString AtomicFile::writeNewNamed(const QString& folder, const QString& fileName, const NameFor& nameFor,
                                  const QByteArray& bytes)
{
    return writeNewNamed(folder, fileName, nameFor, bytes, usualMode());
}

QString AtomicFile::writeNewNamed(const QString& folder, const QString& fileName, const NameFor& nameFor,
                                  const QByteArray& bytes, mode_t mode)
{
    for (int n = 1; n < kMostNames; ++n) {
        const QString path = folder + QLatin1Char('/') + nameBeside(fileName, n, nameFor);
        // Trying to write is itself the test for a free name, so no other program can slip in
        // between. A failure other than a taken name ends the search.
        switch (writeNew(path, bytes, mode)) {
        case NewResult::Written:
            return path;
        case NewResult::Exists:
            continue;
        case NewResult::Failed:
            return {};
        }
    }
    return {};
}

} // namespace platform
