#include "platform/core/AtomicFile.h"

#include "platform/core/FileStamp.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PosixIo.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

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
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        target = info.canonicalFilePath();
    const QByteArray dst = QFile::encodeName(target);
    const QByteArray part = QFile::encodeName(PartialFile::pathIn(QFileInfo(target).absolutePath(), PartialFile::Kind::Save));
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = PosixIo::writeAll(fd, bytes.constData(), size_t(bytes.size())) == 0;
    // The file being replaced keeps its permissions.
    struct stat st;
    if (ok && ::stat(dst.constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
    if (ok && ::fdatasync(fd) != 0)
        ok = false;
    if (ok && written)
        *written = FileStamp::ofDescriptor(fd);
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
    mode_t mask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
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
    if (target.exists() || target.isSymLink())
        return NewResult::Exists;
    QTemporaryFile temp(PartialFile::templateIn(target.absolutePath(), PartialFile::Kind::New));
    // The temporary file is owner-only; the file it becomes has the mode asked for.
    if (!temp.open() || ::fchmod(temp.handle(), mode & 0777) != 0)
        return NewResult::Failed;
    const bool written = temp.write(bytes) == bytes.size() && temp.flush() && ::fsync(temp.handle()) == 0;
    temp.close();
    if (!written)
        return NewResult::Failed;
    const QByteArray from = QFile::encodeName(temp.fileName());
    const QByteArray to = QFile::encodeName(path);
    // renameat2 where the file system has it, else a hard link; both fail
    // on a taken name.
    int error = 0;
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0) {
        temp.setAutoRemove(false);
        return NewResult::Written;
    }
    error = errno;
    if (error == EINVAL || error == ENOSYS) {
        if (::link(from.constData(), to.constData()) == 0)
            return NewResult::Written; // the temporary name goes with `temp`
        error = errno;
    }
    return error == EEXIST ? NewResult::Exists : NewResult::Failed;
}

namespace {
constexpr int kMostNames = 1000;

QString nameBeside(const QString& fileName, int n, const AtomicFile::NameFor& nameFor)
{
    const QFileInfo info(fileName);
    const bool noSuffix = info.completeBaseName().isEmpty() || info.suffix().isEmpty();
    const QString base = info.completeBaseName().isEmpty() ? info.fileName() : info.completeBaseName();
    return nameFor(base, n) + (noSuffix ? QString() : QStringLiteral(".") + info.suffix());
}
} // namespace

QString AtomicFile::freeName(const QString& folder, const QString& fileName, const NameFor& nameFor)
{
    for (int n = 1; n < kMostNames; ++n) {
        const QFileInfo candidate(folder + QLatin1Char('/') + nameBeside(fileName, n, nameFor));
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
