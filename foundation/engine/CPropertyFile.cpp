/*
 * Stores and loads QVariant trees as property lists, with platform::FileWriteQueue between the
 * callers and the disk. The writers all end in writeSettingsToFullFile(), which queues the work.
 * The readers first wait for the queued writes of their file, so a read that follows a write does
 * not see the older content. The settings readers also check the type of the top object and move a
 * file that fails the check out of the way.
 */
#include "foundation/engine/CPropertyFile.h"

#include "foundation/engine/CSetAsideFiles.h"
#include "platform/core/FileWriteQueue.h"
#include "platform/core/PlatformPaths.h"
#include "platform/core/PropertyList.h"

#include <QFileInfo>

using platform::PropertyList;

QString CPropertyFile::documentsFile(const QString& name)
{
    return platform::PlatformPaths::documents() + QLatin1Char('/') + name;
}

bool CPropertyFile::writePropertyToFile_andFullPath(const QVariant& object, const QString& fullPath)
{
    // The settings pages save on the main thread: a write flushed to a busy
    // disk would hold it.
    return writeSettingsToFullFile(object, fullPath);
}

bool CPropertyFile::writePropertyToFile_andPath(const QVariant& object, const QString& name)
{
    return writePropertyToFile_andFullPath(object, documentsFile(name));
}

bool CPropertyFile::writeSettingsToFullFile(const QVariant& object, const QString& fullPath)
{
    if (!object.isValid() || fullPath.isEmpty())
        return false;
    // The object is captured by value, because the write may run after the caller's variant has
    // changed or gone.
    return platform::FileWriteQueue::write(fullPath, [object](const QString& path) {
        return PropertyList::writeFile(object, path, PropertyList::Format::Binary);
    });
}

bool CPropertyFile::writeSettingsToFile(const QVariant& object, const QString& name)
{
    return writeSettingsToFullFile(object, documentsFile(name));
}

bool CPropertyFile::settingsWriteFailed(const QString& fullPath)
{
    // Without the wait the answer could belong to an earlier write of the same file.
    platform::FileWriteQueue::waitForFile(fullPath);
    return platform::FileWriteQueue::lastWriteFailed(fullPath);
}

QVariant CPropertyFile::readPropertyFromFullFile(const QString& fullPath)
{
    platform::FileWriteQueue::waitForFile(fullPath);
    // A failed read becomes an invalid QVariant, so a missing file and an unreadable one look
    // alike to the caller.
    return PropertyList::readFile(fullPath).value_or(QVariant());
}

QVariant CPropertyFile::readPropertyFromFile(const QString& name)
{
    const QString path = documentsFile(name);
    // Has to come before the existence test: a file whose first write is still queued is not on
    // disk yet and would read as nil.
    platform::FileWriteQueue::waitForFile(path);
    if (!QFileInfo::exists(path))
        return {};
    return readPropertyFromFullFile(path);
}

QVariant CPropertyFile::readSettingsFromFullFile(const QString& fullPath, QMetaType::Type type, bool* setAside)
{
    if (setAside)
        *setAside = false;
    platform::FileWriteQueue::waitForFile(fullPath);
    // A folder in the file's place is left alone (writing there fails).
    const QFileInfo info(fullPath);
    // isFile() follows links, so a link to nothing fails it; the isSymLink() test lets such a link
    // go on and be set aside.
    if (fullPath.isEmpty() || (!info.isFile() && !info.isSymLink()))
        return {};
    const QVariant v = readPropertyFromFullFile(fullPath);
    if (v.typeId() == type)
        return v;
    // An empty path means the rename failed and the file is still in its place, which the caller
    // learns as false.
    const bool moved = !CSetAsideFiles::setAside(fullPath).isEmpty();
    if (setAside)
        *setAside = moved;
    return {};
}

QVariant CPropertyFile::readSettingsFromFile(const QString& name, QMetaType::Type type, bool* setAside)
{
    return readSettingsFromFullFile(documentsFile(name), type, setAside);
}
