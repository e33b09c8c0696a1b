#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool AtomicFile::write(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

AtomicFile::NewResult AtomicFile::writeNew(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    if (target.exists() || target.isSymLink())
        return NewResult::Exists;
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.tarnvel-new-XXXXXX"));
    if (!temp.open())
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

} // namespace platform
