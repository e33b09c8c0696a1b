/*
 * Creates, deletes, moves and copies files and folders on Linux, using Qt for paths and direct
 * POSIX calls for the changes, so that a taken name is refused by the kernel and not only by an
 * earlier look. Names, app resources and places are tested before anything on disk changes, and
 * places are compared as resolved paths through isUnder. New entries end in writeNewFile or
 * makeFolders, deletions in removeTree. moveOrCopy tries renameNoReplace first for a move and
 * turns to copyTree for a copy or when the rename would cross file systems. One CopyJob carries
 * the byte count, the stop flag and the current error through a whole run.
 */
#include "files/engine/CFileOperation.h"

#include "files/engine/CFileFunc.h"
#include "foundation/engine/CAppPaths.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/FileWriteQueue.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PathResolver.h"
#include "platform/core/PosixIo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Status = CFileOperation::Status;
using platform::PathResolver;

// POSIX calls take bytes, so paths pass through Qt's file name encoding here; moveOrCopy undoes it
// with decodeName when it hands a source back to removeTree.
QByteArray bytesOf(const QString& path) { return QFile::encodeName(path); }

QString opText(const char* key) { return CLanguageManager::getGlobalValueByKey(QLatin1String(key)); }

// Compares text only and touches no disk, so links and ".." must be resolved by the caller on both
// sides first. A folder lies inside itself here.
bool isUnder(const QString& path, const QString& folder)
{
    // An empty side counts as not inside, so a place that could not be named is refused.
    if (folder.isEmpty() || path.isEmpty())
        return false;
    // The root needs its own case: for "/x" the character after the folder "/" is "x", which the
    // test below would refuse.
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // The "/" test keeps whole components: "/docs/ab" starts with "/docs/a", but its character at
    // index 7 is "b", so it is not inside. The index is valid because a path that starts with the
    // folder without equalling it is longer.
    return path == folder || (path.startsWith(folder) && path.at(folder.size()) == QLatin1Char('/'));
}

// The path without the "/" that end it; "/" stays.
QString withoutTrailingSlashes(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// The last name as written: "." and ".." stay, to be refused as names.
QString lastComponent(const QString& path)
{
    const QString p = withoutTrailingSlashes(path);
    // "/a/b/" gives "b". "/" gives an empty name, which validComponent then refuses, so the root
    // can never be deleted or moved as an entry.
    return p == QLatin1String("/") ? QString() : p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// The folder that holds the last name, as written: resolved, its links and
// ".." lead where the kernel goes.
QString parentOf(const QString& path)
{
    const QString p = withoutTrailingSlashes(path);
    const qsizetype i = p.lastIndexOf(QLatin1Char('/'));
    // "/a/b/" gives "/a", "/a" gives "/", and a bare "a" gives the current folder.
    return i < 0 ? QStringLiteral(".") : i == 0 ? QStringLiteral("/") : p.left(i);
}

// One name: not empty, not "." or "..", no NUL and no "/".
bool validComponent(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QChar(0)) && !name.contains(QLatin1Char('/'));
}

// A dot at the very end does not count: "a." has none, while "v1.2" and ".rc" both have one.
bool hasExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && dot < name.size() - 1;
}

// An error of 0 marks a refusal by the rules here; otherwise it holds the errno of the failing
// call, or EEXIST for a name found taken.
CFileOperation::Result failed(Status status, int error = 0, const QString& path = QString())
{
    CFileOperation::Result r;
    r.status = status;
    r.error = error;
    r.path = path;
    return r;
}

// Whether the folder may be written in: it lies inside the document area.
bool writableArea(const QString& folder) { return isUnder(PathResolver::resolveLoose(folder), CFileOperation::documentArea()); }

// Whether writing in the folder would write into the app's own resources.
bool inAppResources(const QString& folder) { return CAppPaths::isAppResource(folder); }

// Removes an entry without following links; errno of the first failure.
int removeTree(const QString& path)
{
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(bytesOf(path).toStdString()), ec);
    // An error without a number becomes EIO, because callers read 0 as success. A path that is
    // already missing is no error for remove_all.
    return ec ? (ec.value() ? ec.value() : EIO) : 0;
}

// Makes the nested folders of parts below folder. Existing folders (or
// links to folders that stay inside the folder) are used; a new one is
// made with its parents. On failure the folders made here are removed.
CFileOperation::Result makeFolders(const QString& folder, const QStringList& parts, bool mustBeNew)
{
    const QString inside = PathResolver::resolveLoose(folder);
    QString cur = folder;
    QString firstMade;
    // firstMade is the topmost folder made by this call, so removing it takes the later ones too
    // and leaves folders that were there before. The reported path is the one where the walk
    // ended.
    auto undo = [&](Status status, int error) {
        if (!firstMade.isEmpty())
            removeTree(firstMade);
        return failed(status, error, cur);
    };
    for (int i = 0; i < parts.size(); ++i) {
        cur += QLatin1Char('/') + parts.at(i);
        struct stat st;
        if (::lstat(bytesOf(cur).constData(), &st) == 0) {
            // Only the last part has to be new; its parents may exist already.
            if (mustBeNew && i == parts.size() - 1)
                return undo(Status::Exists, EEXIST);
            // An existing entry may be a link, so its resolved place is compared with the resolved
            // start folder before anything is made below it.
            if (!isUnder(PathResolver::resolveLoose(cur), inside))
                return undo(Status::Outside, 0);
            // stat follows the link that lstat described, so a link to a folder passes, while a
            // file or a dangling link stops the walk.
            if (::stat(bytesOf(cur).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                return undo(Status::Failed, ENOTDIR);
            continue;
        }
        if (::mkdir(bytesOf(cur).constData(), 0777) != 0) {
            // Saved before undo runs, whose removal may change errno. EEXIST here means that the
            // name was taken after the lstat above.
            const int e = errno;
            return undo(e == EEXIST ? Status::Exists : Status::Failed, e);
        }
        if (firstMade.isEmpty())
            firstMade = cur;
    }
    CFileOperation::Result r;
    r.name = parts.first();
    r.path = cur;
    return r;
}

// ---- copying -----------------------------------------------------------------

struct CopyJob {
    // Both pointers must be set before the job is used, as they are followed without a null test.
    // The functions they point to may be empty, and that is tested.
    const CFileOperation::StopTest* stop = nullptr;
    const CFileOperation::Progress* progress = nullptr;
    qint64 total = 0;
    qint64 done = 0;
    QElapsedTimer sinceReport;
    // Belongs to the source being copied, and moveOrCopy clears it before each copy; stopped holds
    // for the rest of the run.
    int error = 0;
    bool stopped = false;

    bool shouldStop()
    {
        // Once the test has said yes it is not asked again, so every level of copyTree unwinds on
        // the same answer.
        if (!stopped && *stop && (*stop)())
            stopped = true;
        return stopped;
    }
    void advance(qint64 bytes)
    {
        done += bytes;
        // Without a progress function total stays 0 and nothing is reported. The cap at 1.0 covers
        // files that grew after treeBytes measured them.
        if (*progress && total > 0 && sinceReport.elapsed() >= CFileOperation::progressInterval) {
            // A report waits for the screen that shows it: the interval runs
            // from its return, so a busy screen does not hold the copy more.
            (*progress)(std::min(1.0, double(done) / double(total)));
            sinceReport.restart();
        }
    }
    // Returns false so that a caller can record the error and leave in one statement.
    bool fail(int e)
    {
        error = e ? e : EIO;
        return false;
    }
};

// Bytes below an entry, links not followed (counted as one byte, like
// every entry, so that a tree of empty files still moves the bar).
qint64 treeBytes(const QByteArray& path)
{
    struct stat st;
    if (::lstat(path.constData(), &st) != 0)
        return 0;
    // copyTree must advance by the same amounts. A folder holding a 10 byte file and an empty one
    // counts 1 + 11 + 1 = 13, for a move as for a copy.
    qint64 sum = 1 + (S_ISREG(st.st_mode) ? qint64(st.st_size) : 0);
    if (!S_ISDIR(st.st_mode))
        return sum;
    // A folder that cannot be opened counts only as itself. The sum feeds the progress bar alone,
    // so a wrong one does not change what is copied.
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return sum;
    while (const dirent* e = ::readdir(dir)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        sum += treeBytes(path + '/' + n);
    }
    ::closedir(dir);
    return sum;
}

// Tries three ways, fastest first: sharing the blocks of the source, a copy inside the kernel,
// then a plain read and write loop. Returns false on a stop or an error, and job tells which.
bool copyBytes(int in, int out, CopyJob& job)
{
    // Works only where the file system can share blocks between files. It takes the whole file at
    // once, so its size is reported in one step.
    if (::ioctl(out, FICLONE, in) == 0) {
        struct stat st;
        if (::fstat(out, &st) == 0)
            job.advance(st.st_size);
        return true;
    }
    // 8 MiB a call, so that the stop test and the progress get their turn between calls.
    constexpr size_t kChunk = size_t(8) << 20;
    bool rangeWorks = true;
    bool copiedAny = false;
    while (rangeWorks) {
        if (job.shouldStop())
            return false;
        // The null offsets make the call use and move the positions of both descriptors, so each
        // round goes on where the last one ended.
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, kChunk, 0);
        if (n > 0) {
            copiedAny = true;
            job.advance(n);
            continue;
        }
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        // These errors mean that the call is not supported for this pair of files. Falling back is
        // right only while nothing was copied, as both descriptors then still stand at the start;
        // after that an error is a real one.
        if (!copiedAny && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            rangeWorks = false;
        else
            return job.fail(errno);
    }
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    while (true) {
        if (job.shouldStop())
            return false;
        const ssize_t n = ::read(in, buffer.data(), size_t(buffer.size()));
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return job.fail(errno);
        }
        if (const int error = platform::PosixIo::writeAll(out, buffer.constData(), size_t(n)))
            return job.fail(error);
        job.advance(n);
    }
}

// Copies src to dst, which must not exist. made: set once dst exists.
bool copyTree(const QByteArray& src, const QByteArray& dst, CopyJob& job, bool* made)
{
    if (job.shouldStop())
        return false;
    struct stat st;
    if (::lstat(src.constData(), &st) != 0)
        return job.fail(errno);
    // Taken before the source is read, since reading may change its access time.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (S_ISLNK(st.st_mode)) {
        // One byte more than the longest allowed target: a result of PATH_MAX + 1 shows that the
        // target may have been cut, and it is refused. readlink adds no NUL; truncate puts it
        // there for symlink.
        QByteArray target(PATH_MAX + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(src.constData(), target.data(), size_t(target.size()));
        if (n < 0 || n > PATH_MAX)
            return job.fail(n < 0 ? errno : ENAMETOOLONG);
        target.truncate(n);
        if (::symlink(target.constData(), dst.constData()) != 0)
            return job.fail(errno);
        *made = true;
        ::utimensat(AT_FDCWD, dst.constData(), times, AT_SYMLINK_NOFOLLOW);
        job.advance(1);
        return true;
    }
    if (S_ISREG(st.st_mode)) {
        // O_NOFOLLOW makes the open fail if the name became a link after the lstat.
        const int in = ::open(src.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (in < 0)
            return job.fail(errno);
        // O_EXCL keeps an entry that appeared meanwhile from being overwritten. The mode does not
        // bind this descriptor, so the copy of a read-only file can still be filled.
        const int out = ::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777);
        if (out < 0) {
            const int e = errno;
            ::close(in);
            return job.fail(e);
        }
        *made = true;
        bool ok = copyBytes(in, out, job);
        // The times go on after the last write, which would otherwise set the modification time
        // anew.
        if (ok)
            ::futimens(out, times);
        ::close(in);
        // Some file systems report a failed write only at close, so this error counts too. An
        // earlier one is kept.
        if (::close(out) != 0 && ok)
            ok = job.fail(errno);
        if (ok)
            job.advance(1);
        return ok;
    }
    if (S_ISDIR(st.st_mode)) {
        // Made open to its owner first, so that children can be written even when the source
        // folder is read-only. The real mode and times follow after the last child, because adding
        // children changes the folder's time.
        if (::mkdir(dst.constData(), 0700) != 0)
            return job.fail(errno);
        *made = true;
        DIR* dir = ::opendir(src.constData());
        if (!dir)
            return job.fail(errno);
        bool ok = true;
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared again after each child, since copying one may leave a value there.
        errno = 0;
        while (const dirent* e = ::readdir(dir)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
                continue;
            bool childMade = false;
            if (!copyTree(src + '/' + n, dst + '/' + n, job, &childMade)) {
                ok = false;
                break;
            }
            errno = 0;
        }
        if (ok && errno != 0)
            ok = job.fail(errno);
        ::closedir(dir);
        if (!ok)
            return false;
        ::chmod(dst.constData(), st.st_mode & 07777);
        ::utimensat(AT_FDCWD, dst.constData(), times, 0);
        job.advance(1);
        return true;
    }
    // Made anew and never opened, as opening a FIFO for reading can block until a writer comes.
    if (S_ISFIFO(st.st_mode)) {
        if (::mkfifo(dst.constData(), st.st_mode & 07777) != 0)
            return job.fail(errno);
        *made = true;
        job.advance(1);
        return true;
    }
    // Sockets and devices are not copied.
    return job.fail(EOPNOTSUPP);
}

} // namespace

// The flag lets the kernel test the name and rename in one step. EXDEV passes through unchanged,
// because moveOrCopy takes it as the sign to copy instead.
int CFileOperation::renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a link takes the new name only while
    // it is free (files); folders are checked first.
    struct stat st;
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    // link refuses a taken name by itself. It does not work for folders, which go on to the plain
    // rename below.
    if (::link(from.constData(), to.constData()) == 0)
        return ::unlink(from.constData()) == 0 ? 0 : errno;
    if (errno == EEXIST)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

// ---- new entries -------------------------------------------------------------------

bool CFileOperation::isValidName(const QString& name)
{
    return validComponent(name);
}

QString CFileOperation::getAutoSaveScriptFileName()
{
    return QStringLiteral("copyScript.txt");
}

QString CFileOperation::readModelContext()
{
    const QString path = CAppPaths::getSaveTextOutPath(getAutoSaveScriptFileName());
    // The template of a first start may still be on its way.
    platform::FileWriteQueue::waitForFile(path);
    const QString t = CFileFunc::readOneFileContent(path);
    // A null text becomes an empty one, so createNewFile then writes an empty file.
    return t.isNull() ? QStringLiteral("") : t;
}

QString CFileOperation::defaultName()
{
    return opText("untitled") + QString::number(CGlobals::getGlobals()->getVoiceNum());
}

// With ".py", "notes" becomes "notes.py", while "a.txt" and "v1.2" stay as typed.
QString CFileOperation::newFileName(const QString& typed, const QString& extension)
{
    QString name = typed.isEmpty() ? defaultName() : typed;
    if (!hasExtension(name) && !name.endsWith(extension))
        name += extension;
    return name;
}

// Tests the reserved form and the app resources, but not the document area: createFileNamed does
// that, and a direct caller answers for the place itself.
CFileOperation::Result CFileOperation::writeNewFile(const QString& fullPath, const QByteArray& bytes)
{
    if (platform::PartialFile::isReservedName(lastComponent(fullPath)))
        return failed(Status::Reserved, 0, fullPath);
    if (inAppResources(fullPath))
        return failed(Status::AppResource, 0, fullPath);
    const QByteArray path = bytesOf(fullPath);
    // O_EXCL makes the test for a taken name and the creation one step, and a link at that name is
    // refused as well.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return failed(errno == EEXIST ? Status::Exists : Status::Failed, errno, fullPath);
    int error = platform::PosixIo::writeAll(fd, bytes.constData(), size_t(bytes.size()));
    if (::close(fd) != 0 && !error)
        error = errno;
    // The file was made by this call, so removing it cannot take away anyone else's entry.
    if (error) {
        ::unlink(path.constData());
        return failed(Status::Failed, error, fullPath);
    }
    Result r;
    r.name = lastComponent(fullPath);
    r.path = fullPath;
    return r;
}

namespace {

CFileOperation::Result createFileNamed(const QString& folder, const QString& name, const QByteArray& bytes)
{
    // Tests the finished name, so a default name passes through the same rule as a typed one.
    if (!validComponent(name))
        return failed(Status::BadName, 0, folder + QLatin1Char('/') + name);
    if (inAppResources(folder))
        return failed(Status::AppResource, 0, folder);
    if (!writableArea(folder))
        return failed(Status::Outside, 0, folder);
    return CFileOperation::writeNewFile(folder + QLatin1Char('/') + name, bytes);
}

// A new folder's one name; a "/" is refused before this.
std::optional<QStringList> folderParts(const QString& name)
{
    if (!validComponent(name))
        return std::nullopt;
    return QStringList{name};
}

bool anyReserved(const QStringList& parts)
{
    return std::any_of(parts.begin(), parts.end(), [](const QString& p) { return platform::PartialFile::isReservedName(p); });
}

} // namespace

CFileOperation::Result CFileOperation::createNewFile(const QString& folder, const QString& typed)
{
    if (typed.contains(QLatin1Char('/')))
        return failed(Status::Slash, 0, folder);
    // An empty name is let through here because it stands for the default name.
    if (!typed.isEmpty() && !validComponent(typed))
        return failed(Status::BadName, 0, folder);
    return createFileNamed(folder, newFileName(typed, QStringLiteral(".py")), readModelContext().toUtf8());
}

CFileOperation::Result CFileOperation::createNewFileRt(const QString& folder, const QString& typed)
{
    if (typed.contains(QLatin1Char('/')))
        return failed(Status::Slash, 0, folder);
    if (!typed.isEmpty() && !validComponent(typed))
        return failed(Status::BadName, 0, folder);
    QString name = typed.isEmpty() ? defaultName() : typed;
    // Unlike newFileName, this looks only for its own ending: "a.txt" becomes "a.txt.fwrt".
    if (!name.endsWith(QLatin1String(".fwrt")))
        name += QLatin1String(".fwrt");
    return createFileNamed(folder, name, QByteArray());
}

CFileOperation::Result CFileOperation::createNewFolder(const QString& folder, const QString& typed)
{
    if (typed.contains(QLatin1Char('/')))
        return failed(Status::Slash, 0, folder);
    const std::optional<QStringList> parts = folderParts(typed.isEmpty() ? defaultName() : typed);
    if (!parts)
        return failed(Status::BadName, 0, folder);
    if (anyReserved(*parts))
        return failed(Status::Reserved, 0, folder);
    if (inAppResources(folder))
        return failed(Status::AppResource, 0, folder);
    if (!writableArea(folder))
        return failed(Status::Outside, 0, folder);
    return makeFolders(folder, *parts, false);
}

CFileOperation::Result CFileOperation::createNewProject(const QString& folder, const QString& typed)
{
    if (typed.contains(QLatin1Char('/')))
        return failed(Status::Slash, 0, folder);
    std::optional<QStringList> parts = folderParts(typed.isEmpty() ? defaultName() : typed);
    if (!parts)
        return failed(Status::BadName, 0, folder);
    // Added before the reserved test, so that the name tested is the one that will be made.
    parts->last() += QLatin1String(".proj");
    if (anyReserved(*parts))
        return failed(Status::Reserved, 0, folder);
    if (inAppResources(folder))
        return failed(Status::AppResource, 0, folder);
    if (!writableArea(folder))
        return failed(Status::Outside, 0, folder);
    // A taken name is refused here, where createNewFolder accepts an existing folder.
    Result r = makeFolders(folder, *parts, true);
    if (r.ok())
        for (const char* sub : {"build", "libs", "src"})
            ::mkdir(bytesOf(r.path + QLatin1Char('/') + QLatin1String(sub)).constData(), 0777);
    return r;
}

CFileOperation::Result CFileOperation::create(NewKind kind, const QString& folder, const QString& typed)
{
    switch (kind) {
    case NewKind::File: return createNewFile(folder, typed);
    case NewKind::Folder: return createNewFolder(folder, typed);
    case NewKind::RtFile: return createNewFileRt(folder, typed);
    case NewKind::Project: return createNewProject(folder, typed);
    }
    // Reached only by a number cast to NewKind that matches none of its values.
    return failed(Status::BadName, 0, folder);
}

// ---- deleting ------------------------------------------------------------------------

CFileOperation::Result CFileOperation::removeItem(const QString& path)
{
    // Refuses "/", "." and "..", which name a place and not an entry in a folder.
    if (!validComponent(lastComponent(path)))
        return failed(Status::Outside, 0, path);
    if (CAppPaths::holdsAppResource(path))
        return failed(Status::AppResource, 0, path);
    // The parent is tested and not the entry: a link that leads out of the document area still
    // lies inside it and may be deleted, while resolving the link itself would get it refused.
    if (!writableArea(parentOf(path)))
        return failed(Status::Outside, 0, path);
    // The entry itself: a "/" after a link's name would reach into its target.
    const QString entry = withoutTrailingSlashes(path);
    struct stat st;
    // removeTree takes a missing entry as success, so this is what reports ENOENT.
    if (::lstat(bytesOf(entry).constData(), &st) != 0)
        return failed(Status::Failed, errno, path);
    const int e = removeTree(entry);
    if (e)
        return failed(Status::Failed, e, path);
    Result r;
    r.name = lastComponent(path);
    r.path = path;
    return r;
}

CFileOperation::Result CFileOperation::deleteAll(const QString& folder)
{
    if (CAppPaths::holdsAppResource(folder))
        return failed(Status::AppResource, 0, folder);
    // The document area itself is refused as well; only folders below it can be emptied.
    if (!writableArea(folder) || PathResolver::resolveLoose(folder) == documentArea())
        return failed(Status::Outside, 0, folder);
    Result r;
    r.path = folder;
    // When there is no list, errno is read at once for the reason. A missing folder is no failure
    // and is made again below.
    if (const std::optional<QStringList> names = CFileFunc::listFolder(folder)) {
        for (const QString& n : *names) {
            const int e = removeTree(folder + QLatin1Char('/') + n);
            // The first failure is the one returned, but the loop goes on and removes the other
            // entries.
            if (e && r.ok())
                r = failed(Status::Failed, e, folder + QLatin1Char('/') + n);
        }
    } else if (errno != ENOENT) {
        return failed(Status::Failed, errno, folder);
    }
    // The folder itself stays, or comes back empty.
    QDir().mkpath(folder);
    return r;
}

int CFileOperation::countEntries(const QString& folder)
{
    // The System filter brings in broken links and special files, which a plain listing would
    // leave out.
    return int(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size());
}

// ---- moving and copying ------------------------------------------------------------------

CFileOperation::Report CFileOperation::moveOrCopy(const QStringList& sources, const QString& target, bool copy,
                                                  const QString& area, const StopTest& stop, const Progress& progress)
{
    Report report;
    if (progress)
        progress(0);
    const QString areaPath = PathResolver::resolveLoose(area);
    const QString targetPath = PathResolver::resolveLoose(target);
    struct stat tst;
    // One number holds the verdict on the target: -2 for app resources, -1 for outside the area,
    // above 0 an errno, 0 for usable. It is worked out once, and a bad target then fails each
    // source in turn.
    const int targetError = inAppResources(target)         ? -2
        : !isUnder(targetPath, areaPath)                   ? -1
        : ::stat(bytesOf(target).constData(), &tst) != 0 ? errno
        : !S_ISDIR(tst.st_mode)                          ? ENOTDIR
                                                         : 0;
    CopyJob job;
    job.stop = &stop;
    job.progress = &progress;
    // The total is only for progress: without it the tree is not walked
    // twice.
    if (!targetError && progress)
        for (const QString& s : sources)
            job.total += treeBytes(bytesOf(withoutTrailingSlashes(s)));
    // Must run before the first advance, which reads the elapsed time.
    job.sinceReport.start();

    for (const QString& source : sources) {
        const QString name = lastComponent(source);
        auto fail = [&](Status status, int error) { report.failures.append({name, status, error}); };
        // Sources not yet begun are left out of the report. One stopped in the middle of its copy
        // is listed as Stopped.
        if (job.shouldStop()) {
            report.stopped = true;
            break;
        }
        if (targetError) {
            fail(targetError == -2 ? Status::AppResource
                     : targetError < 0 ? Status::Outside
                                       : Status::Failed,
                 std::max(targetError, 0));
            continue;
        }
        // Without the trailing "/" a link to a folder is seen as the link and not as the folder
        // behind it.
        const QByteArray src = bytesOf(withoutTrailingSlashes(source));
        const QByteArray dst = bytesOf(target + QLatin1Char('/') + name);
        struct stat st;
        if (!validComponent(name)) {
            fail(Status::BadName, 0);
            continue;
        }
        if (::lstat(src.constData(), &st) != 0) {
            fail(Status::Failed, errno);
            continue;
        }
        // Only the parent is resolved and the name is kept, so a link is judged by where it lies
        // and not by where it points.
        const QString sourcePath = PathResolver::resolveLoose(parentOf(source)) + QLatin1Char('/') + name;
        // A move takes its source away: never one of the app's resources.
        if (!copy && CAppPaths::holdsAppResource(source)) {
            fail(Status::AppResource, 0);
            continue;
        }
        if (!copy && !isUnder(sourcePath, areaPath)) {
            fail(Status::Outside, 0);
            continue;
        }
        // With "/d/a" as source and "/d/a/b" as target, the copy would be written inside the tree
        // being read and would meet itself.
        if (S_ISDIR(st.st_mode) && isUnder(targetPath, sourcePath)) {
            fail(Status::IntoItself, 0);
            continue;
        }
        struct stat dstat;
        // This also catches an entry moved into the folder it is already in, where dst is the
        // source itself. Testing early saves a long copy that could not take its name.
        if (::lstat(dst.constData(), &dstat) == 0) {
            fail(Status::Exists, EEXIST);
            continue;
        }
        if (!copy) {
            // Measured before the rename, after which src no longer exists. It matches the share
            // of this source in the total.
            const qint64 bytes = progress ? treeBytes(src) : 0;
            const int e = CFileOperation::renameNoReplace(src, dst);
            if (e == 0) {
                job.advance(bytes);
                report.done.append(name);
                continue;
            }
            // Only EXDEV leads on to copying; any other error ends this source.
            if (e != EXDEV) {
                fail(e == EEXIST ? Status::Exists : Status::Failed, e);
                continue;
            }
        }
        // The copy is written under a hidden name in the target folder and
        // takes its name only when whole, so a run killed half-way leaves
        // nothing under the final name.
        const QString partPath = platform::PartialFile::pathIn(target, platform::PartialFile::Kind::Copy);
        const QByteArray part = bytesOf(partPath);
        bool made = false;
        job.error = 0;
        if (!copyTree(src, part, job, &made)) {
            if (made)
                removeTree(partPath);
            if (job.stopped) {
                report.stopped = true;
                fail(Status::Stopped, 0);
                break;
            }
            fail(Status::Failed, job.error);
            continue;
        }
        // The name may have been taken while the copy ran. The partial copy is then removed, and
        // the source of a move is still untouched.
        if (const int e = CFileOperation::renameNoReplace(part, dst)) {
            removeTree(partPath);
            fail(e == EEXIST ? Status::Exists : Status::Failed, e);
            continue;
        }
        // If the source cannot be removed completely, the entry is listed as a failure, while the
        // whole copy stays at the target.
        if (!copy) {
            // The whole copy is in place: only now the source goes.
            if (const int e = removeTree(QFile::decodeName(src))) {
                fail(Status::Failed, e);
                continue;
            }
        }
        report.done.append(name);
    }
    if (progress)
        progress(1);
    return report;
}

QString CFileOperation::copyAllTargetFolder(const QString& shownFolder, const QString& chosen)
{
    const QString last = lastComponent(QDir::cleanPath(shownFolder));
    // The root has no last name, so its entries go straight into the chosen folder.
    if (last.isEmpty())
        return chosen;
    // Copying all of "/docs/pics" into "/docs/bak" gives "/docs/bak/pics". The path is returned
    // even when it may not be made, so the refusal is left to moveOrCopy.
    const QString target = chosen + QLatin1Char('/') + last;
    if (writableArea(target) && !inAppResources(target))
        QDir().mkpath(target);
    return target;
}

// ---- places ---------------------------------------------------------------------------

QString CFileOperation::documentArea()
{
    // Resolved so that isUnder can compare it as text with other resolved paths; deleteAll also
    // relies on this form for its test of equality.
    return PathResolver::resolveLoose(CAppPaths::getDocumentsFullPath(QString()));
}

bool CFileOperation::isInsideFolder(const QString& path, const QString& folder)
{
    return isUnder(PathResolver::resolveLoose(path), PathResolver::resolveLoose(folder));
}
