/*
 * Gives one entry of a folder its path, attributes and icon. Attributes are read from disk when
 * first asked for and kept until marked stale, and the getters all go through properties(). A
 * refresh that finds the file changed also drops its icon, so that it can be loaded again.
 * Pictures are loaded on a work queue and handed over under _iconLock; until then the icon is the
 * one for the file's extension.
 */
#include "files/screens/GITreeNodeBase.h"
#include "platform/core/PooledAllocator.h"

#include "appearance/CImageManager.h"
#include "files/screens/COpenFile.h"
#include "foundation/ui/CFunction.h"
#include "platform/core/PartialFile.h"
#include "platform/core/WorkQueue.h"

#include <QDir>
#include <QFile>
#include <QRunnable>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

// The node must be owned by a shared pointer, as here: getIconImage() reaches it through
// weak_from_this().
std::shared_ptr<GITreeNodeBase> GITreeNodeBase::createWithName(const QString& name, const QString& parentPath)
{
    // A search makes these by the hundred thousand.
    return std::allocate_shared<GITreeNodeBase>(platform::PooledAllocator<GITreeNodeBase>(), name, parentPath);
}

GITreeNodeBase::GITreeNodeBase(const QString& name, const QString& parentPath)
    : _name(name), _parentPath(parentPath)
{
}

// Reads a link itself, not its target. Empty when the entry is gone or cannot be read.
std::optional<GITreeNodeBase::Properties> GITreeNodeBase::nonCashedProperties() const
{
    struct stat st;
    if (::lstat(QFile::encodeName(absolutePath()).constData(), &st) != 0)
        return std::nullopt;
    Properties p;
    p.isDirectory = S_ISDIR(st.st_mode);
    p.isSymLink = S_ISLNK(st.st_mode);
    p.fileSize = quint64(st.st_size);
    // Drops the file type and keeps the permission bits with setuid, setgid and sticky: 0100644
    // becomes 0644.
    p.posixPermissions = uint(st.st_mode & 07777);
    // Seconds and nanoseconds become milliseconds: 1 s and 500,000,000 ns give 1500.
    p.modificationDate = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
    struct statx sx;
    // Not every file system records a birth time, and the mask tells whether this one did. The
    // fallback is the time of the last status change, which a change of permissions also moves.
    if (::statx(AT_FDCWD, QFile::encodeName(absolutePath()).constData(), AT_SYMLINK_NOFOLLOW, STATX_BTIME, &sx) == 0
        && (sx.stx_mask & STATX_BTIME))
        p.creationDate = QDateTime::fromMSecsSinceEpoch(qint64(sx.stx_btime.tv_sec) * 1000 + sx.stx_btime.tv_nsec / 1000000);
    else
        p.creationDate = QDateTime::fromMSecsSinceEpoch(qint64(st.st_ctim.tv_sec) * 1000 + st.st_ctim.tv_nsec / 1000000);
    return p;
}

// The outer optional tells whether the disk was asked, the inner one whether the entry was there.
// A missing entry is thus remembered and not looked up at every call.
const std::optional<GITreeNodeBase::Properties>& GITreeNodeBase::properties()
{
    if (!_properties || _propertiesStale)
        refreshProperties();
    return *_properties;
}

bool GITreeNodeBase::refreshProperties()
{
    std::optional<Properties> fresh = nonCashedProperties();
    // Compares only when both the old and the new reading found the entry. Clearing _isLoad lets
    // the next getIconImage(queue) load the picture again.
    if (_properties && *_properties && fresh
        && ((*_properties)->modificationDate != fresh->modificationDate || (*_properties)->fileSize != fresh->fileSize)) {
        std::lock_guard<std::mutex> lock(_iconLock);
        _iconImage = QImage();
        _isLoad = false;
    }
    _properties = std::move(fresh);
    _propertiesStale = false;
    return _properties->has_value();
}

QString GITreeNodeBase::absolutePath() const
{
    return _parentPath + QLatin1Char('/') + _name;
}

QString GITreeNodeBase::folderPath() const
{
    return _parentPath;
}

QString GITreeNodeBase::fileExtension() const
{
    return COpenFile::fileExtension(_name);
}

// False for a link to a folder and for a missing entry.
bool GITreeNodeBase::isDirectory()
{
    const auto& p = properties();
    return p && p->isDirectory;
}

QDateTime GITreeNodeBase::creationDate()
{
    const auto& p = properties();
    return p ? p->creationDate : QDateTime();
}

QDateTime GITreeNodeBase::modificationDate()
{
    const auto& p = properties();
    return p ? p->modificationDate : QDateTime();
}

// 0 may mean an empty file or a missing one.
quint64 GITreeNodeBase::fileSize()
{
    const auto& p = properties();
    return p ? p->fileSize : 0;
}

uint GITreeNodeBase::filePosixPermissions()
{
    const auto& p = properties();
    return p ? p->posixPermissions : 0;
}

// A slash would lead into another folder, and a null character would cut the path short in the
// system call.
bool GITreeNodeBase::isPlainEntryName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Also fails when the new name is the present one, since that entry exists.
bool GITreeNodeBase::changeFileName(const QString& newName)
{
    if (_name.isEmpty() || !isPlainEntryName(newName) || platform::PartialFile::isReservedName(newName))
        return false;
    const QByteArray from = QFile::encodeName(absolutePath());
    const QByteArray to = QFile::encodeName(folderPath() + QLatin1Char('/') + newName);
    // RENAME_NOREPLACE: an existing entry of the new name makes it fail.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0)
        return false;
    // Set only after the disk agreed, so a failed rename leaves the node on its old path.
    _name = newName;
    return true;
}

// Does not touch the disk or check the new name; paths built from now on use it.
void GITreeNodeBase::changeFileNameOnly(const QString& newName)
{
    if (!_name.isEmpty())
        _name = newName;
}

void GITreeNodeBase::doLoadImage(const QString& path, const QImage& background)
{
    const QImage picture = CImageManager::loadImageFile(path);
    // _isLoad stays set after a failure, so a broken picture is not tried again until a refresh
    // finds the file changed.
    if (picture.isNull())
        return;
    setIconImage(CFunction::changeImage(picture, background, QSizeF(40, 40), 0.6));
}

QImage GITreeNodeBase::getIconImage(platform::WorkQueue* queue)
{
    // The exchange comes last, so only an image with a queue is marked, and only the first of
    // several calls starts a load.
    if (queue && isFileImage() && !_isLoad.exchange(true)) {
        const QImage background = CImageManager::getOrCreatePubImage(QStringLiteral("file/emptyfull.png"), true);
        // The weak pointer lets a node be destroyed while its job waits; the job then does
        // nothing. The path is taken now so that the worker need not read the node's name or
        // parents.
        std::weak_ptr<GITreeNodeBase> weak = weak_from_this();
        const QString path = absolutePath();
        queue->start([weak, path, background] {
            if (std::shared_ptr<GITreeNodeBase> node = weak.lock())
                node->doLoadImage(path, background);
        });
    }
    return getIconImage();
}

QImage GITreeNodeBase::getIconImage()
{
    {
        // The lock ends with this block, so it is not held while isDirectory() below may read the
        // disk.
        std::lock_guard<std::mutex> lock(_iconLock);
        if (!_iconImage.isNull())
            return _iconImage;
    }
    return COpenFile::getImageFromfileExtension(fileExtension(), isDirectory());
}

// Called from the worker thread by doLoadImage(), hence the lock.
void GITreeNodeBase::setIconImage(const QImage& image)
{
    std::lock_guard<std::mutex> lock(_iconLock);
    _iconImage = image;
}

// These tests go by the extension in the name alone; the contents are not read.
bool GITreeNodeBase::isFileHtml() const { return COpenFile::isFileHtml(fileExtension()); }
bool GITreeNodeBase::isFileRtText() const { return COpenFile::isFileRtText(fileExtension()); }
bool GITreeNodeBase::isFileTxt() const { return COpenFile::isFileTxt(fileExtension()); }
bool GITreeNodeBase::isFilePdf() const { return COpenFile::isFilePdf(fileExtension()); }
bool GITreeNodeBase::isFileAudio() const { return COpenFile::isFileAudio(fileExtension()); }
bool GITreeNodeBase::isFileImage() const { return COpenFile::isFileImage(fileExtension()); }
bool GITreeNodeBase::isFileChm() const { return COpenFile::isFileChm(fileExtension()); }
bool GITreeNodeBase::isFileZip() const { return COpenFile::isFileZip(fileExtension()); }
