/*
 * Sorts files into kinds by extension and supplies the suffix lists, icons and size texts that go
 * with them. Suffix lists are read on first use and then served from memory until changed or
 * cleared. An icon request goes from extension to kind to image name, then to a cache checked
 * against the file's current stamp, and reads a picture only when that check fails. The kind tests
 * expect an extension as fileExtension returns it: lower-case and without the dot.
 */
#include "files/engine/CFileKinds.h"

#include "foundation/engine/CPropertyFile.h"
#include "platform/core/FileStamp.h"
#include "platform/core/PlatformPaths.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <functional>
#include <optional>
#include <utility>

namespace {

// Guards the two suffix lists; g_iconLock guards the icon cache and the read hook. Choosing an
// icon name may take g_lock, and that happens before g_iconLock is taken, so the two are not
// nested.
QMutex g_lock;
// nullopt means not read yet; an empty list is a loaded value.
std::optional<QStringList> g_textSuffixes;
std::optional<QStringList> g_hiddenSuffixes;

// The list icons as decoded, by the document folder's path of the icon: a
// row is made at every paint, and decoding the file each time cost ~80 µs a
// row. An entry holds while that path stays as it was (a theme or the user
// may put a picture there); the bundled icons never change.
struct CachedIcon {
    platform::FileStamp own;
    QImage image;
};
QMutex g_iconLock;
QHash<QString, CachedIcon> g_icons;
std::function<void(const QString&)> g_iconRead;

QImage readIcon(const QString& path)
{
    // The hook is copied under the lock and called after its release. Called inside, a hook that
    // set another hook would deadlock, as QMutex is not recursive by default.
    std::function<void(const QString&)> hook;
    {
        QMutexLocker locker(&g_iconLock);
        hook = g_iconRead;
    }
    if (hook)
        hook(path);
    return QImage(path);
}

const QStringList& defaultTextSuffixes()
{
    static const QStringList list{
        QStringLiteral(".txt"), QStringLiteral(".h"), QStringLiteral(".m"), QStringLiteral(".mm"),
        QStringLiteral(".c"), QStringLiteral(".cpp"), QStringLiteral(".plist"), QStringLiteral(".py"),
        QStringLiteral(".lua"), QStringLiteral(".js"), QStringLiteral(".xml"), QStringLiteral(".css"),
        QStringLiteral(".pl"), QStringLiteral(".rb"), QStringLiteral(".swift"), QStringLiteral(".sh"),
        QStringLiteral(".pm"), QStringLiteral(".php"), QStringLiteral(".cs"), QStringLiteral(".cxx"),
        QStringLiteral(".ll")};
    return list;
}

// The array of strings a suffix file holds; nullopt when it is missing,
// unreadable or not an array.
std::optional<QStringList> readSuffixFile(const QString& name)
{
    const QVariant value = CPropertyFile::readSettingsFromFile(name, QMetaType::QVariantList);
    if (!value.isValid())
        return std::nullopt;
    QStringList list;
    // Items that are not strings are skipped, so an array of numbers gives an empty list, not
    // nullopt.
    for (const QVariant& item : value.toList())
        if (item.typeId() == QMetaType::QString)
            list.append(item.toString());
    return list;
}

bool isOneOf(const QString& extension, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (extension == QLatin1String(n))
            return true;
    return false;
}

// A suffix list read from its file at first use and kept until cleared.
QStringList cachedList(std::optional<QStringList>& cache, const QString& file, const QStringList& fallback, bool emptyFallsBack)
{
    // Held during the file read as well, so simultaneous first callers read once and a change made
    // meanwhile cannot be overwritten by older file contents.
    QMutexLocker lock(&g_lock);
    if (!cache) {
        const std::optional<QStringList> stored = readSuffixFile(file);
        // A missing file gives the fallback for both lists. A stored empty array does so only for
        // text suffixes; for hidden suffixes it stays empty, so nothing matches.
        cache = stored && !(emptyFallsBack && stored->isEmpty()) ? *stored : fallback;
    }
    return *cache;
}

void setCachedList(std::optional<QStringList>& cache, const std::optional<QStringList>& value)
{
    QMutexLocker lock(&g_lock);
    // A value replaces the list in memory only and writes no file. nullopt makes the next request
    // read the file again.
    cache = value;
}

} // namespace

QString CFileKinds::fileExtension(const QString& path)
{
    const QString name = path.section(QLatin1Char('/'), -1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 starts a hidden name, not an extension: ".svn" gives "", as does
    // "README". "a.tar.GZ" gives "gz", and a trailing dot gives "".
    if (dot <= 0)
        return QString(QLatin1String(""));
    return name.mid(dot + 1).toLower();
}

bool CFileKinds::isFileHtml(const QString& extension) { return extension == QLatin1String("html"); }
bool CFileKinds::isFileRtText(const QString& extension) { return extension == QLatin1String("fwrt"); }

QStringList CFileKinds::getFileTxtExtension()
{
    return cachedList(g_textSuffixes, QStringLiteral("text_suffix.plist"), defaultTextSuffixes(), true);
}

void CFileKinds::changeFileTxtExtension(const QStringList& suffixes) { setCachedList(g_textSuffixes, suffixes); }
void CFileKinds::clearFileTxtExtension() { setCachedList(g_textSuffixes, std::nullopt); }

QStringList CFileKinds::getFileExtension()
{
    return cachedList(g_hiddenSuffixes, QStringLiteral("filt_fuffix_key.plist"), {QStringLiteral(".svn")}, false);
}

void CFileKinds::changeFileExtension(const QStringList& suffixes) { setCachedList(g_hiddenSuffixes, suffixes); }
void CFileKinds::clearFileExtension() { setCachedList(g_hiddenSuffixes, std::nullopt); }

bool CFileKinds::isFileTxt(const QString& extension)
{
    // The list stores suffixes with their dot, so "py" is looked up as ".py". The match is
    // case-sensitive: a stored ".PY" does not match a lower-cased extension.
    return getFileTxtExtension().contains(QLatin1Char('.') + extension);
}

bool CFileKinds::isFileProject(const QString& extension) { return extension == QLatin1String("proj"); }
bool CFileKinds::isFilePdf(const QString& extension) { return extension == QLatin1String("pdf"); }
bool CFileKinds::isFileAudio(const QString& extension) { return isOneOf(extension, {"mp3", "wav", "aif"}); }
bool CFileKinds::isFileGif(const QString& extension) { return extension == QLatin1String("gif"); }

QStringList CFileKinds::getFileImageExtension()
{
    // The same four kinds as in isFileImage, here with dots for suffix matching; a new image type
    // has to go into both.
    return {QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".bmp"), QStringLiteral(".jpeg")};
}

bool CFileKinds::isFileImage(const QString& extension) { return isOneOf(extension, {"png", "jpg", "jpeg", "bmp"}); }
bool CFileKinds::isFileChm(const QString& extension) { return extension == QLatin1String("chm"); }
bool CFileKinds::isFileZip(const QString& extension) { return extension == QLatin1String("zip"); }
bool CFileKinds::isFileMedio(const QString& extension) { return isOneOf(extension, {"m4v", "mov", "mp4", "mpv", "3gp"}); }

bool CFileKinds::isFileOffice(const QString& extension)
{
    return isOneOf(extension, {"doc", "docx", "dot", "dotx", "pot", "potx", "ppt", "pptx", "xls", "xlsx", "xlt", "xltx"});
}

QString CFileKinds::getImageNameFromfileExtension(const QString& extension, bool isFolder)
{
    // The first match wins, and the text list can be changed by the user. If it contains ".html",
    // such files get text.png and the html test is not reached. Folders are decided before that,
    // and only the "proj" extension sets one apart.
    const char* name = "iconUnknown.png";
    if (isFolder)
        name = isFileProject(extension) ? "project.png" : "folder.png";
    else if (isFileTxt(extension))
        name = "text.png";
    else if (isFileRtText(extension))
        name = "fwrt.png";
    else if (isFileHtml(extension))
        name = "html.png";
    else if (isFilePdf(extension))
        name = "pdf.png";
    else if (isFileAudio(extension))
        name = "sound.png";
    else if (isFileGif(extension) || isFileImage(extension))
        name = "image.png";
    else if (isFileChm(extension))
        name = "chm.png";
    else if (isFileZip(extension))
        name = "zip.png";
    else if (isFileMedio(extension))
        name = "video.png";
    else if (isFileOffice(extension))
        name = "office.png";
    return QStringLiteral("file/") + QLatin1String(name);
}

QImage CFileKinds::getImageFromfileExtension(const QString& extension, bool isFolder)
{
    const QString name = getImageNameFromfileExtension(extension, isFolder);
    // The document folder's copy of a shared image comes before the bundled one.
    const QString own = platform::PlatformPaths::documents() + QStringLiteral("/PathResources/images/") + name;
    // Taken before the picture is read. If the file changes during the read, the entry carries the
    // older stamp and a later request reads it again.
    const platform::FileStamp stamp = platform::FileStamp::of(own);
    {
        // The lock is released while the picture is decoded, so other threads can use the cache.
        // Two threads may decode the same icon; the later insert simply replaces the earlier one.
        QMutexLocker locker(&g_iconLock);
        const auto it = g_icons.constFind(own);
        if (it != g_icons.constEnd() && it->own == stamp)
            return it->image;
    }
    QImage image = readIcon(stamp.exists ? own
                                         : platform::PlatformPaths::resources() + QStringLiteral("/PubPathResources/images/") + name);
    QMutexLocker locker(&g_iconLock);
    // The key is the document folder's path even when the bundled picture was used, so a copy
    // placed there later is noticed through its stamp. A null image is kept as well, which avoids
    // repeated attempts to read a missing icon.
    g_icons.insert(own, CachedIcon{stamp, image});
    return image;
}

void CFileKinds::setIconReadHookForTesting(std::function<void(const QString& path)> hook)
{
    QMutexLocker locker(&g_iconLock);
    g_iconRead = std::move(hook);
}

QString CFileKinds::getFileSize(quint64 bytes)
{
    // Units are tried from the largest down: 1500000 gives 0.0015 GB, then "1.50 MB". Rounding
    // happens after the unit is chosen, so 999999 bytes show as "1000.00 KB". The narrowing to
    // float can lift a value just below the limit: 999999999 becomes exactly 1 and shows as "1.00
    // GB".
    const float g = float(double(bytes) / 1000000000.0);
    if (g >= 1)
        return QString::asprintf("%.2f GB", g);
    const float m = float(double(bytes) / 1000000.0);
    if (m >= 1)
        return QString::asprintf("%.2f MB", m);
    const float k = float(double(bytes) / 1000.0);
    if (k >= 1)
        return QString::asprintf("%.2f KB", k);
    return QString::asprintf("%llu B", static_cast<unsigned long long>(bytes));
}
