/*
 * Gathers the app's shared helpers for paths, images, colours, dates, device-dependent names, text
 * edits and files. Path getters join a name to the Documents folder or the bundle and pass the
 * result through resolvedPath, so that later comparisons with root folders work on plain strings.
 * Image scaling and cutting compute a target rectangle and paint through drawBitmap, which answers
 * a null image when no bitmap can be made. The root list behind getFullPathName is cached under
 * g_rootLock until clearFullPathName drops it.
 */
#include "foundation/CFunction.h"
#include "platform/Keyboard.h"

#include "foundation/CGlobals.h"
#include "foundation/CLanguageManager.h"
#include "foundation/CHardWare.h"
#include "platform/Bundle.h"
#include "platform/NavigationBar.h"
#include "platform/ViewController.h"
#include "platform/Window.h"
#include "platform/Device.h"
#include "platform/MenuController.h"
#include "platform/PlatformPaths.h"
#include "platform/SearchBar.h"
#include "platform/ViewController.h"
#include "platform/Window.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QMutex>
#include <QPalette>
#include <QRect>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>
#include <QWidget>
#include <QtMath>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString home()
{
    return platform::PlatformPaths::home();
}

QString bundle()
{
    return platform::Bundle::resourcePath();
}

QString join(const QString& base, const QString& sub)
{
    return base + QLatin1Char('/') + sub;
}

// Appends the name when it is not null.
QString withName(const QString& folder, const QString& name)
{
    // Null and empty differ here: a null name gives the folder itself, while an empty one still
    // appends the slash.
    return name.isNull() ? folder : join(folder, name);
}

// Appends the name when it is not empty (bundle folders).
QString withNonEmptyName(const QString& folder, const QString& name)
{
    return name.isEmpty() ? folder : join(folder, name);
}

QString bundleFolder(const QString& sub, const QString& name)
{
    return CFunction::resolvedPath(withNonEmptyName(join(bundle(), sub), name));
}

// Documents/sub, created when missing, with the name appended; resolved.
QString createdDocumentsFolder(const QString& sub, const QString& name)
{
    // Just the folder is created, not the named entry, so a caller can write a new file at the
    // returned path at once.
    const QString folder = join(home(), QStringLiteral("Documents/") + sub);
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    return CFunction::resolvedPath(withName(folder, name));
}

// True when path is root itself or lies inside it.
bool isUnder(const QString& path, const QString& root)
{
    // The character after the root must be a slash, so "/a/books" is not under "/a/book" while
    // "/a/book/x" is. An empty root contains nothing, and a root that ends in a slash already
    // marks the boundary.
    if (root.isEmpty() || !path.startsWith(root))
        return false;
    return path.size() == root.size() || path.at(root.size()) == QLatin1Char('/') || root.endsWith(QLatin1Char('/'));
}

QString lastComponent(const QString& path)
{
    QString p = path;
    // Trailing slashes go first, so "/a/b/" gives "b". A lone "/" is kept by the size test and
    // gives an empty name.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.section(QLatin1Char('/'), -1);
}

QString parentFolder(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    // "/a/b/" gives "/a", "/a" gives "/", and a name without a slash has no parent and gives a
    // null string.
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : p.left(slash);
}

// The text key is kept rather than the text, so a display name is looked up at each use and
// follows the current language.
struct Root {
    QString path;
    QString key;
};

// Root folders with a display name: resolved path -> text key.
QMutex g_rootLock;
QList<Root> g_roots;
bool g_rootsBuilt = false;

QList<Root> displayRoots()
{
    QMutexLocker lock(&g_rootLock);
    // Building the list also creates the missing save folders, through the getters. Those getters
    // must not take g_rootLock themselves, since the mutex is not recursive and would deadlock.
    // Callers receive a copy, which they can walk after the lock is released.
    if (!g_rootsBuilt) {
        g_roots = {
            {CFunction::getSaveGroupPath(QStringLiteral("book")), QStringLiteral("copyLearn")},
            {CFunction::getSaveGroupPath(QStringLiteral("script")), QStringLiteral("myCode")},
            {CFunction::getSaveGroupPath(QStringLiteral("otherfiles")), QStringLiteral("other")},
            {CFunction::getDocumentsSaveInBox(), QStringLiteral("inbox")},
        };
        const QString cloud = CFunction::getIcloundPath();
        if (!cloud.isEmpty())
            g_roots.append({cloud, QStringLiteral("iCloudFile")});
        g_rootsBuilt = true;
    }
    return g_roots;
}

QImage newBitmap(const QSizeF& size)
{
    // Sizes round up to whole pixels, so 10.5 gives 11. The small subtraction keeps rounding noise
    // such as 100.0000000001 from adding a row or column.
    const QSize px(qCeil(size.width() - 1e-9), qCeil(size.height() - 1e-9));
    if (px.width() <= 0 || px.height() <= 0)
        return QImage();
    QImage out(px, QImage::Format_ARGB32_Premultiplied);
    // QImage is null when its memory cannot be allocated; filling or painting it would be
    // pointless.
    if (out.isNull())
        return out;
    out.fill(Qt::transparent);
    return out;
}

// Draws into a new bitmap of the size with the global alpha; rects given
// with a bottom-left origin are flipped by the caller.
template <typename Draw>
QImage drawBitmap(const QSizeF& size, qreal alpha, Draw draw)
{
    QImage out = newBitmap(size);
    if (out.isNull())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Opacity applies to each draw call made by the callback, so pieces that overlap blend with
    // each other.
    p.setOpacity(alpha);
    draw(p);
    // Ended by hand because the painter's destructor would run after the return value is formed,
    // while it was still active on the image.
    p.end();
    return out;
}

// A rectangle given with the origin at the bottom-left of a bitmap of height H.
QRectF fromBottomLeft(qreal x, qreal y, qreal w, qreal h, qreal H)
{
    // Qt counts y downwards from the top. A rectangle at y 10 with height 20 in a bitmap 100 high
    // therefore starts at 100 - 10 - 20 = 70.
    return QRectF(x, H - y - h, w, h);
}

QSizeF pointSize(const QImage& image)
{
    // Converts pixels to points: an image 200 pixels wide with ratio 2 is 100 points wide. A ratio
    // of zero or less counts as 1 and avoids a division by zero.
    const qreal scale = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    return QSizeF(image.width() / scale, image.height() / scale);
}

int truncated255(qreal component)
{
    // Truncates rather than rounds, so 0.5 gives 127. The small addition stops a stored 128/255
    // that computes to just under 128 from dropping to 127.
    return static_cast<int>(component * 255.0 + 1e-4);
}

QString padded(qint64 value, int width)
{
    // The width is a minimum and nothing is cut: 7 at width 2 gives "07", 2024 at width 1 stays
    // "2024".
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// Formats one run of a date-pattern letter ("yyyy", "MM", "SSS", ...).
QString dateField(QChar letter, int count, const QDateTime& dt, const QLocale& locale)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    switch (letter.unicode()) {
    case 'y':
    case 'u':
        // Exactly two letters mean the year within its century, so 2024 gives "24"; other counts
        // give the full year, padded.
        if (count == 2)
            return padded(d.year() % 100, 2);
        return padded(d.year(), count);
    case 'M':
    case 'L':
        if (count >= 4)
            return locale.monthName(d.month(), QLocale::LongFormat);
        if (count == 3)
            return locale.monthName(d.month(), QLocale::ShortFormat);
        return padded(d.month(), count);
    case 'd':
        return padded(d.day(), count);
    case 'D':
        return padded(d.dayOfYear(), count);
    case 'E':
        return locale.dayName(d.dayOfWeek(), count >= 4 ? QLocale::LongFormat : QLocale::ShortFormat);
    case 'a':
        return t.hour() < 12 ? locale.amText() : locale.pmText();
    case 'H':
        return padded(t.hour(), count);
    case 'k':
        // The four hour letters differ at the ends of the range: at midnight H gives 0, k 24, K 0
        // and h 12; at noon they give 12, 12, 0 and 12.
        return padded(t.hour() == 0 ? 24 : t.hour(), count);
    case 'K':
        return padded(t.hour() % 12, count);
    case 'h':
        return padded(t.hour() % 12 == 0 ? 12 : t.hour() % 12, count);
    case 'm':
        return padded(t.minute(), count);
    case 's':
        return padded(t.second(), count);
    case 'S': {
        // Works as a decimal fraction, so digits are cut or added on the right: 45 ms is "045",
        // which gives "04" for two letters and "04500" for five.
        QString ms = padded(t.msec(), 3);
        while (ms.size() < count)
            ms += QLatin1Char('0');
        return ms.left(count);
    }
    case 'z':
    case 'v':
    case 'V':
        return dt.timeZoneAbbreviation();
    case 'Z':
    case 'x':
    case 'X': {
        // The offset is in seconds and is split by its absolute value, so that the sign appears
        // once: -12600 is 210 minutes and gives "-0330". The letter count has no effect.
        const int off = dt.offsetFromUtc();
        const int a = qAbs(off) / 60;
        return QString(off < 0 ? QLatin1Char('-') : QLatin1Char('+')) + padded(a / 60, 2) + padded(a % 60, 2);
    }
    default:
        // Letters without a meaning here are copied back unchanged, as many as were given.
        return QString(count, letter);
    }
}

} // namespace

// ---- folder model ----------------------------------------------------------

QString CFunction::resolvedPath(const QString& joined)
{
    if (joined.isEmpty())
        return joined;
    const QByteArray native = QFile::encodeName(joined);
    char* real = ::realpath(native.constData(), nullptr);
    // realpath fails when the entry does not exist, and the joined path is then returned as it
    // was, with symbolic links unresolved. On success the buffer is allocated by realpath and must
    // be freed by this function.
    if (!real)
        return joined;
    const QString out = QFile::decodeName(real);
    ::free(real);
    return out;
}

QString CFunction::getScriptLibPath()
{
    // This folder is the answer when it exists, and also when no installed library is configured
    // or found; the result may then name a missing folder.
    const QString bundled = bundleFolder(QStringLiteral("scripts/Lib"), QString());
#ifdef TARNVEL_PYTHON_STDLIB
    // Without a library of its own the app runs the installed interpreter.
    if (!QFileInfo(bundled).isDir() && QFileInfo(QStringLiteral(TARNVEL_PYTHON_STDLIB)).isDir())
        return resolvedPath(QStringLiteral(TARNVEL_PYTHON_STDLIB));
#endif
    return bundled;
}
QString CFunction::getScriptOtherLibPath() { return bundleFolder(QStringLiteral("otherscripts"), QString()); }
QString CFunction::getSysBookFullPath(const QString& name) { return bundleFolder(QStringLiteral("PathBooks"), name); }
QString CFunction::getSysTutorialFullPath(const QString& name) { return bundleFolder(QStringLiteral("PathTutorial"), name); }
QString CFunction::getSysSetFullPath(const QString& name) { return bundleFolder(QStringLiteral("ProjectResources/set"), name); }
QString CFunction::getSysArticleFullPath(const QString& name) { return bundleFolder(QStringLiteral("PubPathResources/article"), name); }
QString CFunction::getPabSysSetFullPath(const QString& name) { return bundleFolder(QStringLiteral("PubPathResources/set"), name); }

QString CFunction::getSubFullPath(const QString& relativePath)
{
    // A copy in Documents wins over the bundled file of the same relative path, so saved files
    // override shipped ones. When neither exists the bundle path is returned.
    const QString inDocuments = join(home(), QStringLiteral("Documents/") + relativePath);
    if (QFileInfo::exists(inDocuments))
        return resolvedPath(inDocuments);
    return resolvedPath(join(bundle(), relativePath));
}

QString CFunction::getImageFullPath(const QString& name)
{
    return getSubFullPath(withName(QStringLiteral("PathResources/images"), name));
}

QString CFunction::getImageAndChmFilePath(const QString& name)
{
    const QString folder = QStringLiteral("PubPathResources/imageandchm");
    // The slash added for a null name survives just when the folder is missing, because realpath
    // drops it from an existing one.
    return getSubFullPath(name.isNull() ? folder + QLatin1Char('/') : join(folder, name));
}

QString CFunction::getSoundFullPath(const QString& name)
{
    return getSubFullPath(withName(QStringLiteral("PubPathResources/sounds"), name));
}

QString CFunction::getTextFullPath(const QString& name)
{
    return getSubFullPath(withName(QStringLiteral("PubPathResources/text"), name));
}

QString CFunction::getAllAppFullPath(const QString& name)
{
    return getSubFullPath(withName(QStringLiteral("PubPathResources/allapps"), name));
}

QString CFunction::getPubImageFullPath(const QString& name)
{
    // Three places are tried in order: the saved images in Documents, then PubPathResources/images
    // in Documents, then the same folder in the bundle.
    const QString saved = join(home(), QStringLiteral("Documents/PathResources/images/") + name);
    if (QFileInfo::exists(saved))
        return resolvedPath(saved);
    return getSubFullPath(QStringLiteral("PubPathResources/images/") + name);
}

QString CFunction::getDocumentsFullPath(const QString& name)
{
    return resolvedPath(join(home(), QStringLiteral("Documents/") + name));
}

QString CFunction::getSaveColorFullPath(const QString& name) { return createdDocumentsFolder(QStringLiteral("color"), name); }

QString CFunction::getSaveGroupPath(const QString& group, const QString& andFileName)
{
    return createdDocumentsFolder(QStringLiteral("KeepData/") + group, andFileName);
}

QString CFunction::getSaveOtherFilesPath(const QString& name) { return getSaveGroupPath(QStringLiteral("otherfiles"), name); }

QString CFunction::getSaveOtherFilePathForCopy()
{
    // Lies directly in Documents, unlike the folder of getSaveOtherFilesPath under KeepData, and
    // is not created here.
    return resolvedPath(join(home(), QStringLiteral("Documents/otherfiles")));
}

QString CFunction::getSaveTextOutPath(const QString& name) { return createdDocumentsFolder(QStringLiteral("PathResources/pythonout"), name); }
QString CFunction::getSaveImagePath(const QString& name) { return createdDocumentsFolder(QStringLiteral("PathResources/images"), name); }
QString CFunction::getSaveUsedBackImagePath(const QString& name) { return createdDocumentsFolder(QStringLiteral("UsedBackImages"), name); }
QString CFunction::getSaveSoundPath(const QString& name) { return createdDocumentsFolder(QStringLiteral("PubPathResources/sounds"), name); }
QString CFunction::getDocumentsSaveInBox(const QString& name) { return createdDocumentsFolder(QStringLiteral("Inbox"), name); }

QString CFunction::getIcloundPath()
{
    // An empty path means there is no cloud folder; the functions that build root lists test for
    // it and leave that root out.
    return QString();
}

QString CFunction::getFullPathName(const QString& path)
{
    // The match is exact: a root folder gets its display name, while an entry inside it gives a
    // null string.
    for (const Root& r : displayRoots()) {
        if (r.path == path)
            return CLanguageManager::getGlobalValueByKey(r.key);
    }
    return QString();
}

void CFunction::clearFullPathName()
{
    // The next getFullPathName then rebuilds the list, resolving the folders again and creating
    // those that are missing.
    QMutexLocker lock(&g_rootLock);
    g_roots.clear();
    g_rootsBuilt = false;
}

QString CFunction::changeBaseRealPathToName(const QString& path)
{
    struct Named {
        QString root;
        QString name;
    };
    // These labels are fetched on each call, so this function does not depend on the cached root
    // list.
    auto text = [](const char* key) { return CLanguageManager::getGlobalValueByKey(QLatin1String(key)); };
    QList<Named> roots = {
        {getSaveGroupPath(QStringLiteral("otherfiles")), text("other")},
        {getSaveGroupPath(QStringLiteral("book")), text("copyLearn")},
        {getSaveGroupPath(QStringLiteral("script")), text("myCode")},
        {getDocumentsSaveInBox(), text("inbox")},
        {getSysBookFullPath(), QStringLiteral("PathBooks")},
        {getSysTutorialFullPath(), QStringLiteral("PathTutorial")},
        {getScriptLibPath(), QStringLiteral("Lib")},
    };
    const QString cloud = getIcloundPath();
    if (!cloud.isEmpty())
        roots.append({cloud, text("iCloudFile")});
    for (const Named& r : roots) {
        // The part after the root keeps its leading slash, so the script root followed by
        // "/a/b.py" becomes the myCode text followed by "/a/b.py". The first matching root is
        // used, and a path under none of them gives a null string.
        if (isUnder(path, r.root))
            return r.name + path.mid(r.root.size());
    }
    return QString();
}

QVariantList CFunction::getTheBasePathAndNames(const QString& path)
{
    QStringList candidates = {
        getSaveGroupPath(QStringLiteral("otherfiles")),
        getSaveGroupPath(QStringLiteral("book")),
        getSaveGroupPath(QStringLiteral("script")),
    };
    const QString cloud = getIcloundPath();
    if (!cloud.isEmpty())
        candidates.append(cloud);
    QString root;
    for (const QString& c : candidates) {
        if (isUnder(path, c))
            root = c;
    }
    // A path outside the known roots becomes its own root, so the list holds just its last
    // component.
    if (root.isEmpty())
        root = path;
    QStringList names{lastComponent(root)};
    // For "/d/KeepData/script/a/b.py" the root is "/d/KeepData/script", and the result is
    // "/d/KeepData" with the names script, a and b.py. Joining the names to the base gives the
    // path again; empty parts from leading or double slashes are skipped.
    names += path.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return QVariantList{parentFolder(root), names};
}

// ---- images ------------------------------------------------------------------

QImage CFunction::changeImage(const QImage& image, const QSizeF& toSize)
{
    if (image.isNull())
        return QImage();
    // The image is stretched to the full size, so its proportions change when those of toSize
    // differ.
    return drawBitmap(toSize, 1.0, [&](QPainter& p) { p.drawImage(QRectF(QPointF(0, 0), toSize), image); });
}

QImage CFunction::changeImage(const QImage& image, const QImage& backImage, const QSizeF& rateInSize, qreal rate)
{
    if (image.isNull())
        return QImage();
    const QSizeF is = pointSize(image);
    const qreal longer = qMax(is.width(), is.height());
    if (longer <= 0)
        return QImage();
    return drawBitmap(rateInSize, 1.0, [&](QPainter& p) {
        if (!backImage.isNull())
            p.drawImage(QRectF(QPointF(0, 0), rateInSize), backImage);
        // Fits the longer side to the target times rate and centres the result. A 200 by 100 image
        // in a 100 by 100 target at rate 0.8 is drawn 80 by 40 at (10, 30), over the stretched
        // background.
        const qreal w = rateInSize.width() * is.width() / longer * rate;
        const qreal h = rateInSize.height() * is.height() / longer * rate;
        p.drawImage(QRectF((rateInSize.width() - w) / 2, (rateInSize.height() - h) / 2, w, h), image);
    });
}

QImage CFunction::changeImageToSizeImage(const QImage& image, const QSizeF& andSize, qreal andAlpha)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return QImage();
    const QSizeF is = pointSize(image);
    // The larger factor makes the image cover the whole target, and what sticks out is cut. It is
    // placed at the bottom-left, so a 100 by 200 image in a 100 by 100 target keeps its lower
    // half, and a wide one keeps its left part.
    const qreal scale = qMax(andSize.width() / is.width(), andSize.height() / is.height());
    const qreal w = is.width() * scale;
    const qreal h = is.height() * scale;
    return drawBitmap(andSize, andAlpha, [&](QPainter& p) {
        p.drawImage(fromBottomLeft(0, 0, w, h, andSize.height()), image);
    });
}

QImage CFunction::changeImageToRateSizeImage(const QImage& image, const QSizeF& andSize)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return QImage();
    const QSizeF is = pointSize(image);
    // The smaller factor makes the image fit inside, and the bitmap shrinks with it instead of
    // being padded: 200 by 100 into 100 by 100 gives 100 by 50. For a very thin image a side can
    // round to 0, which gives a null image.
    const qreal scale = qMin(andSize.width() / is.width(), andSize.height() / is.height());
    const QSizeF out(qRound(is.width() * scale), qRound(is.height() * scale));
    return drawBitmap(out, 1.0, [&](QPainter& p) { p.drawImage(QRectF(QPointF(0, 0), out), image); });
}

QImage CFunction::changeImageToSizeImageDirect(const QImage& image, const QSizeF& andSize, qreal andAlpha)
{
    if (image.isNull())
        return QImage();
    return drawBitmap(andSize, andAlpha, [&](QPainter& p) { p.drawImage(QRectF(QPointF(0, 0), andSize), image); });
}

namespace {

QImage cutFrame(const QImage& image, const QRectF& r, const QSizeF& is, qreal alpha)
{
    // An image smaller than the cut is stretched to fill it; a larger one keeps its size and is
    // shifted.
    const qreal w = qMax(r.width(), is.width());
    const qreal h = qMax(r.height(), is.height());
    // Turns the top-based cut into a bottom-based offset. For a 100 by 100 image and a cut at (10,
    // 20) of 30 by 40, y is 20 + 40 - 100 = -40, so the image is drawn with its top at -20 and row
    // 20 comes first. The limit of 0 keeps a cut that reaches below the image aligned with its
    // bottom edge.
    const qreal y = qMin<qreal>(0, r.y() + r.height() - is.height());
    return drawBitmap(r.size(), alpha, [&](QPainter& p) {
        p.drawImage(fromBottomLeft(-r.x(), y, w, h, r.height()), image);
    });
}

// A cut of the whole image at full opacity is the image itself.
bool isWholeImage(const QImage& image, const QRectF& rect, qreal alpha)
{
    // Offsets below 1 and an alpha above 0.9 count as none and full, so such a request returns the
    // image without redrawing it.
    return rect.x() < 1 && rect.y() < 1 && alpha > 0.9 && pointSize(image) == rect.size();
}

} // namespace

QImage CFunction::getTheFrameImageDirect(const QImage& image, const QRectF& andSize, qreal andAlpha)
{
    if (image.isNull() || isWholeImage(image, andSize, andAlpha))
        return image;
    return cutFrame(image, andSize, pointSize(image), andAlpha);
}

QImage CFunction::getTheFrameImageDirectWithScale(const QImage& image, const QRectF& andSize, qreal andAlpha)
{
    if (image.isNull() || isWholeImage(image, andSize, andAlpha))
        return image;
    const qreal s = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    // The rectangle comes in points and is cut in pixels, which keeps the full detail: with ratio
    // 2, a cut of 50 by 50 gives a bitmap of 100 by 100. The copy's ratio is set to 1 to match,
    // and the caller's image is unaffected.
    const QRectF scaled(andSize.x() * s, andSize.y() * s, andSize.width() * s, andSize.height() * s);
    QImage px = image;
    px.setDevicePixelRatio(1.0);
    return cutFrame(px, scaled, QSizeF(image.size()), andAlpha);
}

QImage CFunction::createPubImageWithNinePic(const std::array<QImage, 9>& pieces, const QSizeF& andSize, qreal andAlpha)
{
    // One missing piece makes the whole result null rather than leaving a hole in the frame.
    for (const QImage& piece : pieces) {
        if (piece.isNull())
            return QImage();
    }
    const qreal W = andSize.width();
    const qreal H = andSize.height();
    // Pieces are numbered 1 to 9 in rows from the top left, as the files are, while the array
    // starts at 0.
    auto w = [&](int n) { return pointSize(pieces[n - 1]).width(); };
    auto h = [&](int n) { return pointSize(pieces[n - 1]).height(); };
    return drawBitmap(andSize, andAlpha, [&](QPainter& p) {
        auto put = [&](int n, qreal x, qreal y, qreal pw, qreal ph) {
            p.drawImage(fromBottomLeft(x, y, pw, ph, H), pieces[n - 1]);
        };
        // Corners keep their own size, edges stretch one way and the centre both ways. With 10 by
        // 10 pieces in a 100 by 60 target, piece 8 is 80 by 10 and piece 5 is 80 by 40 at (10,
        // 10). The target must be at least as large as its opposite corners together, or the
        // middle sizes turn negative.
        put(7, 0, 0, w(7), h(7));
        put(8, w(7), 0, W - w(7) - w(9), h(8));
        put(9, W - w(9), 0, w(9), h(9));
        put(4, 0, h(7), w(4), H - h(7) - h(1));
        put(5, w(4), h(8), W - w(4) - w(6), H - h(8) - h(2));
        put(6, W - w(6), h(9), w(6), H - h(9) - h(3));
        put(1, 0, H - h(1), w(1), h(1));
        put(2, w(1), H - h(2), W - w(1) - w(3), h(2));
        put(3, W - w(3), H - h(3), w(3), h(3));
    });
}

QImage CFunction::getPubImage(const QString& name)
{
    if (name.isEmpty())
        return QImage();
    auto read = [](const QString& path, qreal scale) {
        if (!QFileInfo(path).isFile())
            return QImage();
        QImageReader reader(path);
        // Applies the orientation stored in the file, so photos come out upright.
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (!image.isNull())
            image.setDevicePixelRatio(scale);
        return image;
    };
    QImage image = read(getPubImageFullPath(name), 1.0);
    // The double-density file is tried when the plain one is missing or unreadable. Its ratio of 2
    // makes it report the same point size as a plain image with half the pixels.
    if (image.isNull()) {
        const int dot = int(name.lastIndexOf(QLatin1Char('.')));
        const int slash = int(name.lastIndexOf(QLatin1Char('/')));
        const QString dense = dot > slash ? name.left(dot) + QStringLiteral("@2x") + name.mid(dot)
                                          : name + QStringLiteral("@2x");
        image = read(getPubImageFullPath(dense), 2.0);
    }
    return image;
}

QImage CFunction::createPubImageWithNinePic(const QString& folder, const QSizeF& andSize, qreal andAlpha)
{
    std::array<QImage, 9> pieces;
    // Files 1.png to 9.png go into slots 0 to 8. One that cannot be loaded stays null, which the
    // other overload turns into a null result.
    for (int i = 0; i < 9; ++i)
        pieces[i] = getPubImage(QStringLiteral("%1/%2.png").arg(folder).arg(i + 1));
    return createPubImageWithNinePic(pieces, andSize, andAlpha);
}

CFunction::ResizableImage CFunction::resizableImageWithPathNormal(const QString& name)
{
    const QImage image = getPubImage(name);
    const QSizeF s = pointSize(image);
    // Margins are left, top, right, bottom: an image 60 points wide gives 20 on the left and 15 on
    // the right. A missing image gives zero margins.
    return {image, QMargins(int(s.width() / 3), 0, int(s.width() / 4), 0)};
}

CFunction::ResizableImage CFunction::resizableImageWithPathNormal2(const QString& name)
{
    const QImage image = getPubImage(name);
    const QSizeF s = pointSize(image);
    // A quarter on each side, cut to whole points: 40 by 20 gives 10 left and right, 5 top and
    // bottom.
    const int h = int(s.height() / 4);
    const int w = int(s.width() / 4);
    return {image, QMargins(w, h, w, h)};
}

namespace {

QImage snapshot(QWidget* view, qreal scale, bool keepOpacity)
{
    if (!view || view->width() <= 0 || view->height() <= 0)
        return QImage();
    // A format without alpha is used just when the view says it paints its whole area; otherwise
    // unpainted parts must stay transparent.
    const bool opaque = keepOpacity && (view->autoFillBackground() || view->testAttribute(Qt::WA_OpaquePaintEvent));
    QImage out(view->size() * scale, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        return out;
    // The bitmap has size times scale pixels, and the ratio lets the view draw in its own points:
    // a view 100 wide at scale 2 fills 200 pixels.
    out.setDevicePixelRatio(scale);
    out.fill(opaque ? Qt::black : Qt::transparent);
    // Leaving out DrawWindowBackground keeps the window's background from being painted behind a
    // view that has none.
    view->render(&out, QPoint(), QRegion(), QWidget::DrawChildren);
    return out;
}

} // namespace

QImage CFunction::getViewImage(QWidget* view)
{
    return snapshot(view, 1.0, false);
}

QImage CFunction::getViewImageGood(QWidget* view)
{
    return snapshot(view, platform::Device::screenScale(), true);
}

QImage CFunction::changeImageToScreenSize(const QImage& image)
{
    if (image.isNull())
        return image;
    const QSizeF screen = platform::Device::screenSize();
    const QSizeF is = pointSize(image);
    // An image that fits on the screen is returned as it is and never enlarged.
    if (is.width() <= screen.width() && is.height() <= screen.height())
        return image;
    QSizeF out;
    // The image's longer side takes the screen's length in that direction and the other side
    // follows: 2000 by 1000 on a screen of 1000 by 800 gives 1000 by 500.
    if (is.width() > is.height())
        out = QSizeF(screen.width(), screen.width() * is.height() / is.width());
    else
        out = QSizeF(screen.height() * is.width() / is.height(), screen.height());
    return changeImage(image, out);
}

// ---- colours -------------------------------------------------------------

QVariantList CFunction::getRGBFromUIColor(const QColor& color)
{
    // An invalid colour is written as black, while reading a list that is too short gives white in
    // getUIColorFromRGB.
    if (!color.isValid())
        return {0, 0, 0};
    const QColor c = color.toRgb();
    return {double(float(c.redF())), double(float(c.greenF())), double(float(c.blueF()))};
}

QColor CFunction::getUIColorFromRGB(const QVariantList& rgb)
{
    if (rgb.size() < 3)
        return QColor(Qt::white);
    // Components are limited to 0 to 1, and a value that is not a number counts as 0.
    auto v = [&](int i) { return qBound(0.0, rgb.at(i).toDouble(), 1.0); };
    return QColor::fromRgbF(v(0), v(1), v(2));
}

QString CFunction::getRGBStrFromUIColor(const QColor& color)
{
    if (!color.isValid())
        return QStringLiteral("0,0,0");
    const QColor c = color.toRgb();
    return QStringLiteral("%1,%2,%3")
        .arg(truncated255(c.redF()))
        .arg(truncated255(c.greenF()))
        .arg(truncated255(c.blueF()));
}

QColor CFunction::getUIColorFromRGBStr(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 3)
        return QColor(Qt::white);
    // Spaces around a number are allowed, values outside 0 to 255 are limited, text that is not a
    // number counts as 0, and parts after the third are ignored. "255, 128, 0" gives the same
    // colour as getRGBStrFromUIColor writes for it.
    auto v = [&](int i) { return qBound(0.0, parts.at(i).trimmed().toDouble() / 255.0, 1.0); };
    return QColor::fromRgbF(v(0), v(1), v(2));
}

QColor CFunction::getBarColorFrom(int r, int g, int b)
{
    // Darkens each component by 10 steps before scaling: 110 gives 100/255, and 10 or less gives
    // 0.
    auto v = [](int x) { return x > 10 ? qMin(1.0, (x - 10) / 255.0) : 0.0; };
    return QColor::fromRgbF(v(r), v(g), v(b));
}

// ---- dates, sizes, versions -------------------------------------------------

QString CFunction::getDateModle(const QDateTime& date, const QString& andFormat)
{
    // The default locale supplies the month, day and am/pm texts, so the output follows the app's
    // language settings.
    const QLocale locale;
    const QDateTime dt = date.toLocalTime();
    QString out;
    const int n = andFormat.size();
    // Each branch moves i past what it used, so the loop has no step of its own; a branch that did
    // not advance would never end.
    for (int i = 0; i < n;) {
        const QChar c = andFormat.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted literal; '' is a single quote.
            if (i + 1 < n && andFormat.at(i + 1) == QLatin1Char('\'')) {
                out += QLatin1Char('\'');
                i += 2;
                continue;
            }
            // Copies text up to the closing quote without treating letters as fields, so "h
            // 'o''clock'" gives "9 o'clock" at nine. A quote that is never closed runs to the end
            // of the pattern.
            ++i;
            while (i < n) {
                if (andFormat.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && andFormat.at(i + 1) == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += andFormat.at(i++);
            }
            continue;
        }
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            // A run of the same letter is one field and its length chooses the form, so "yyyyMM"
            // is read as four y and then two M.
            int count = 1;
            while (i + count < n && andFormat.at(i + count) == c)
                ++count;
            out += dateField(c, count, dt, locale);
            i += count;
            continue;
        }
        // Digits, punctuation and letters beyond ASCII, such as the wide space in the formats
        // below, are copied as they are.
        out += c;
        ++i;
    }
    return out;
}

QString CFunction::getDateTime(const QDateTime& date)
{
    return getDateModle(date, QStringLiteral("yyyy.MM.dd\u3000HH:mm:ss:SSS"));
}

QString CFunction::getDateTime2(const QDateTime& date)
{
    return getDateModle(date, QStringLiteral("yyyy-MM-dd\u3000HH:mm:ss:SSS"));
}

QString CFunction::getDateTimeShort(const QDateTime& date)
{
    return getDateModle(date, QStringLiteral("yyyy.MM.dd\u3000HH:mm:ss"));
}

float CFunction::getTotalDiskSpaceInBytes()
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(home()).constData(), &st) != 0)
        return -1.0f;
    // Multiplies the blocks open to ordinary users by the fragment size, so the result is the
    // space still available, not the capacity. A failed query gives -1.
    return static_cast<float>(static_cast<double>(st.f_bavail) * static_cast<double>(st.f_frsize));
}

QString CFunction::getDiskSpaceStr(float bytes)
{
    const double n = bytes;
    double value = n;
    const char* unit = "GB";
    // Units step by 1024, and anything outside the first three ranges is shown in GB.
    if (n >= 0 && n < 1024.0) {
        unit = "B";
    } else if (n >= 1024.0 && n < 1048576.0) {
        value = n / 1024.0;
        unit = "KB";
    } else if (n >= 1048576.0 && n < 1073741824.0) {
        value = n / 1048576.0;
        unit = "MB";
    } else {
        value = n / 1073741824.0;
    }
    // The fixed locale gives a point for decimals and commas for thousands whatever the user's
    // language.
    QString s = QLocale(QLocale::English, QLocale::UnitedStates).toString(value, 'f', 2);
    // Two decimals are always present, so the trimming stops at the point at the latest: 1536
    // bytes become "1.50" and then "1.5 KB", while 102400 become "100.00" and then "100 KB".
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s + QLatin1Char(' ') + QLatin1String(unit);
}

QString CFunction::getSubVersion() { return platform::Bundle::shortVersion(); }
QString CFunction::getVersion() { return platform::Bundle::version(); }

int CFunction::getSaveReviewVersion()
{
    // Version "2.3" gives 23; the small addition keeps a product just under 23 from being cut to
    // 22. Text that is not a plain number, such as "1.2.3", gives 0.
    return static_cast<int>(getVersion().toDouble() * 10.0 + 1e-9);
}

bool CFunction::checkVersion(float version)
{
    // Tests the operating system's version, not the app's. A version text that is not a plain
    // number counts as 0.
    return QSysInfo::productVersion().toFloat() >= version - 0.000001f;
}

// ---- device and display names ----------------------------------------------

QString CFunction::changeNibName(const QString& name)
{
    return platform::Device::isPad() ? name + QStringLiteral("-iPad") : name;
}

QString CFunction::changeBackImage()
{
    // The pad test comes first; the phone picture then depends on the exact screen height and
    // scale.
    if (platform::Device::isPad())
        return QStringLiteral("back-iPad.png");
    if (isIphone5())
        return QStringLiteral("back-ip5.png");
    return QStringLiteral("back.png");
}

bool CFunction::isIphone5()
{
    return platform::Device::isPhone() && platform::Device::screenSize().height() == 568
        && platform::Device::screenScale() == 2.0;
}

QString CFunction::getHelpImageName(const QString& name)
{
    const QString device = platform::Device::isPad() ? QStringLiteral("ipad") : QStringLiteral("iphone");
    // Language type 1 selects the cn folder and other values en, so a pad with type 1 reads from
    // "help/ipad/cn/".
    const QString language = CGlobals::getGlobals()->languageType() == 1 ? QStringLiteral("cn") : QStringLiteral("en");
    return QStringLiteral("help/%1/%2/%3").arg(device, language, name);
}

bool CFunction::cameraIsOpen()
{
    // The desktop has no camera permission to deny.
    return true;
}

bool CFunction::shouldAutoRotateForIos7()
{
    return CGlobals::getGlobals()->getAutoRotate();
}

platform::Window* CFunction::getTheKeyWindow()
{
    return platform::Window::keyWindow();
}

platform::ViewController* CFunction::getPresentingViewController(platform::ViewController* controller)
{
    if (!controller)
        return nullptr;
    // A containing controller takes precedence over the one that presented this screen.
    if (controller->parentViewController())
        return controller->parentViewController();
    return controller->presentingViewController();
}

bool CFunction::checkViewsSubView(QWidget* view, const QString& className)
{
    if (!view)
        return false;
    for (QObject* child : view->children()) {
        // Looks at direct children and compares the exact class name, so neither deeper widgets
        // nor subclasses match.
        if (child->isWidgetType() && QString::fromLatin1(child->metaObject()->className()) == className)
            return true;
    }
    return false;
}

void CFunction::setNagivationBar(platform::NavigationBar* bar, QWidget* content)
{
    const int top = int(CHardWare::safeAreaTop());
    if (bar) {
        bar->setTranslucent(false);
        bar->move(bar->x(), top);
    }
    if (content) {
        content->setAutoFillBackground(false);
        QRect r = content->geometry();
        // Moves the top edge and keeps the bottom, so a content 600 high loses 44 with a safe area
        // of 44. The shift is relative and adds up if this is called again;
        // changeFrameWhenRotateNagivationBar handles later changes.
        r.setTop(r.top() + top);
        content->setGeometry(r);
    }
}

void CFunction::changeFrameWhenRotateNagivationBar(platform::NavigationBar* bar, QWidget* content)
{
    const int top = int(CHardWare::safeAreaTop());
    int d;
    if (bar) {
        // Taken before the bar moves, since it is the distance the content has to follow: a bar
        // going from 0 to 44 gives 44. Without a bar the content itself is aligned with the safe
        // area.
        d = top - bar->y();
        bar->setGeometry(0, top, bar->width(), platform::NavigationBar::kHeight);
    } else {
        d = content ? top - content->y() : 0;
    }
    // A difference of one unit or less leaves the content where it is.
    if (content && std::abs(d) > 1) {
        QRect r = content->geometry();
        r.setTop(r.top() + d);
        content->setGeometry(r);
    }
}

bool CFunction::shouldAutorotate()
{
    return shouldAutoRotateForIos7();
}

int CFunction::supportedInterfaceOrientations()
{
    return 30;
}

void CFunction::deleteSearchBarBack(platform::SearchBar* bar, const QColor& textColor)
{
    if (!bar)
        return;
    // Filling and opaque painting both have to be off, or what lies behind the bar would not show
    // through the transparent palette.
    bar->setAutoFillBackground(false);
    bar->setAttribute(Qt::WA_OpaquePaintEvent, false);
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, Qt::transparent);
    pal.setColor(QPalette::Base, Qt::transparent);
    bar->setPalette(pal);
    bar->setTintColor(textColor);
    bar->setTextColor(textColor);
}

int CFunction::countKeyBoardHeight(const QVariantMap& userInfo)
{
    const QVariant end = userInfo.value(platform::Keyboard::kFrameEndKey);
    // A missing key gives an invalid value, which cannot be converted and counts as no keyboard.
    if (!end.canConvert<QRect>())
        return 0;
    // The keyboard covers the screen from its top edge down: a screen 812 high and a top edge at
    // 500 give 312. A hidden keyboard at or below the bottom edge gives 0.
    return qMax(0, CGlobals::getGlobals()->getScreenFrame().height() - end.toRect().y());
}

platform::ViewController* CFunction::getNeedUseViewController()
{
    platform::Window* window = platform::Window::keyWindow();
    return window ? window->topViewController() : nullptr;
}

// ---- text and input ----------------------------------------------------------

namespace {
void setEditMenuItems(const QList<std::pair<const char*, QString>>& items)
{
    QList<platform::MenuItem> out;
    // Each item pairs a translated label with the name of the action, and the label follows the
    // language in force at this call.
    for (const auto& [key, action] : items)
        out.append({CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key)), action});
    platform::MenuController::sharedMenuController()->setMenuItems(out);
}
} // namespace

void CFunction::addShowTextMenuController(const QString& execute, const QString& saveSelector,
                                          const QString& searchSelector)
{
    setEditMenuItems({{"execute", execute}, {"save", saveSelector}, {"hilightall", searchSelector}});
}

void CFunction::addUITextViewMenuController(const QString& execute, const QString& saveSelector,
                                            const QString& searchSelector, const QString& shiftLeft,
                                            const QString& shiftRight, const QString& addCommand,
                                            const QString& delCommand)
{
    setEditMenuItems({{"execute", execute},
                      {"save", saveSelector},
                      {"hilightall", searchSelector},
                      {"shiftLeft", shiftLeft},
                      {"shiftRight", shiftRight},
                      {"addCommand", addCommand},
                      {"delCommand", delCommand}});
}

// Adds (type 1) or removes (type 0) prefix and suffix on the lines touched by the selection, and
// returns the new text with the selection moved to match. Other types return the text unchanged
// with the selection limited to it. An empty prefix gives no result.
std::optional<CFunction::LineEdit> CFunction::changeTextToSelectLineInText(const QString& text, int start, int length,
                                                                         int type, const QString& prefix,
                                                                         const QString& suffix)
{
    if (prefix.isEmpty())
        return std::nullopt;
    const int total = int(text.size());
    // The selection is limited to the text first, so the counting below cannot reach beyond its
    // end.
    int s = qBound(0, start, total);
    int n = qBound(0, length, total - s);
    // Each line break inside the selection adds a line, so a selection ending just after a break
    // also touches the next line. A bare cursor touches its own line.
    const int touched = n == 0 ? 1 : int(QStringView(text).mid(s, n).count(QLatin1Char('\n'))) + 1;
    const int first = int(QStringView(text).left(s).count(QLatin1Char('\n')));
    QStringList lines = text.split(QLatin1Char('\n'));
    const int lineCount = int(lines.size());
    const int end = qMin(first + touched, lineCount);
    const int P = int(prefix.size());
    const int S = int(suffix.size());

    if (type == 1) {
        for (int i = first; i < end; ++i) {
            lines[i] = prefix + lines[i] + suffix;
            if (i == first) {
                // The first prefix pushes the start along instead of joining the selection. With
                // "#" on "a\nb" fully selected, start goes from 0 to 1 and length from 3 to 4,
                // covering "a\n#b".
                s += P;
                n += S;
            } else {
                // On the text's last line the suffix is not counted, so the selection ends before
                // it.
                n += P + (i == lineCount - 1 ? 0 : S);
            }
        }
    } else if (type == 0) {
        // Removed ranges in the old text; positions inside one move to its start.
        QList<QPair<int, int>> removed;
        int lineStart = 0;
        for (int i = 0; i < end; ++i) {
            const QString orig = lines[i];
            if (i >= first) {
                QString line = orig;
                int cut = 0;
                if (line.startsWith(prefix)) {
                    removed.append({lineStart, lineStart + P});
                    line.remove(0, P);
                    cut = P;
                }
                if (S > 0 && orig.endsWith(suffix)) {
                    // Prefix and suffix can overlap in a short line: with "#" as both, the line
                    // "#" loses it once, since the suffix may not begin before the end of the
                    // removed prefix.
                    const int from = qMax(lineStart + int(orig.size()) - S, lineStart + cut);
                    const int to = lineStart + int(orig.size());
                    if (to > from) {
                        removed.append({from, to});
                        line.chop(to - from);
                    }
                }
                lines[i] = line;
            }
            // The added 1 stands for the line break that split took away.
            lineStart += int(orig.size()) + 1;
        }
        auto map = [&](int p) {
            int out = p;
            for (const auto& [a, b] : removed)
                out -= qBound(0, qMin(b, p) - a, b - a);
            return out;
        };
        // The end is mapped before s is overwritten, since it depends on the old start.
        const int e = map(s + n);
        s = map(s);
        n = e - s;
    }
    return LineEdit{lines.join(QLatin1Char('\n')), s, n};
}

QString CFunction::changeStringArrayToRegString(const QStringList& words)
{
    // Returns no pattern at all, because an empty group would match at every position.
    if (words.isEmpty())
        return QString();
    auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    QString out = QStringLiteral("(");
    for (int i = 0; i < words.size(); ++i) {
        const QString& w = words.at(i);
        if (i > 0)
            out += QLatin1Char('|');
        // \b only holds next to a word character; other edges need "no word
        // character beside", so that "c++" matches as a whole word too.
        const bool wordStart = !w.isEmpty() && isWordChar(w.front());
        const bool wordEnd = !w.isEmpty() && isWordChar(w.back());
        out += wordStart ? QStringLiteral("\\b") : QStringLiteral("(?<!\\w)");
        // Escaping makes signs literal: the words int and c++ give (\bint\b|\bc\+\+(?!\w)).
        out += QRegularExpression::escape(w);
        out += wordEnd ? QStringLiteral("\\b") : QStringLiteral("(?!\\w)");
    }
    out += QLatin1Char(')');
    return out;
}

bool CFunction::validateEmail(const QString& text)
{
    // Compiled once and anchored, so the whole text must be an address and not merely contain one.
    // The last part of the domain must have two to four letters.
    static const QRegularExpression re(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}")));
    return re.match(text).hasMatch();
}

QString CFunction::changePathToAppendPaht(const QString& path)
{
    // Quoted as a Python string literal, so that no path can end the
    // statement early.
    QString quoted;
    quoted.reserve(path.size());
    // Going one character at a time means the added backslashes are not escaped again; the path
    // it's becomes 'it\'s'.
    for (QChar c : path) {
        switch (c.unicode()) {
        case '\\': quoted += QStringLiteral("\\\\"); break;
        case '\'': quoted += QStringLiteral("\\'"); break;
        case '\n': quoted += QStringLiteral("\\n"); break;
        case '\r': quoted += QStringLiteral("\\r"); break;
        case '\0': quoted += QStringLiteral("\\x00"); break;
        default: quoted += c;
        }
    }
    return QStringLiteral("sys.path.append('%1')").arg(quoted);
}

QString CFunction::changeUrlStr(const QString& address)
{
    if (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://")))
        return address;
    return QStringLiteral("http://") + address;
}

// ---- files and URLs ----------------------------------------------------------

std::optional<QStringList> CFunction::getOnePathFiles(const QString& folder, const QString& andSuffix)
{
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    // A folder that cannot be opened gives no list, which callers can tell from the empty list of
    // a folder without matches.
    if (!dir)
        return std::nullopt;
    QStringList names;
    while (dirent* e = ::readdir(dir)) {
        if (::strcmp(e->d_name, ".") == 0 || ::strcmp(e->d_name, "..") == 0)
            continue;
        const QString name = QFile::decodeName(e->d_name);
        // The comparison is case-sensitive, and an empty suffix accepts each name. Subfolders and
        // hidden entries are included, in the unsorted order of readdir.
        if (name.endsWith(andSuffix))
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

void CFunction::removeFileOrDirectory(const QString& path)
{
    const QFileInfo info(path);
    // Links are tested first because isDir follows them; a link to a folder would otherwise have
    // the contents of its target deleted.
    if (info.isSymLink() || info.isFile()) {
        QFile::remove(path);
        return;
    }
    if (info.isDir())
        QDir(path).removeRecursively();
    else if (info.exists())
        QFile::remove(path);
}

bool CFunction::checkOneFullPathWriteAble(const QString& folder)
{
    // A fresh name opened with O_EXCL: an existing file is never opened,
    // so it can never be overwritten or removed.
    const QByteArray content("testwrite");
    for (int attempt = 0; attempt < 8; ++attempt) {
        const QString name = QString::asprintf("%f", QDateTime::currentMSecsSinceEpoch() / 1000.0)
            + QStringLiteral("-%1-%2.py").arg(::getpid()).arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QByteArray path = QFile::encodeName(join(folder, name));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Just a name that is already taken is worth another try with a new one; other errors,
            // such as missing permission, end the test at once.
            if (errno == EEXIST)
                continue;
            return false;
        }
        const ssize_t written = ::write(fd, content.constData(), size_t(content.size()));
        // The file is closed whatever write returned, because close stands first in the condition.
        // A short write, as on a full disk, or an error reported at close counts as not writable.
        const bool ok = ::close(fd) == 0 && written == content.size();
        ::unlink(path.constData());
        return ok;
    }
    return false;
}

bool CFunction::appOpenTheUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

// ---- audio format --------------------------------------------------------------

void CFunction::initAudioStreamBasicDescription(double sampleRate, quint32 andFormatId, quint32 andChannelsPerFrame,
                                                quint32 andBitsPerChannel,
                                                platform::AudioStreamDescription* andDescription)
{
    if (!andDescription)
        return;
    using D = platform::AudioStreamDescription;
    D& d = *andDescription;
    // Clears the caller's old values, so fields not set below hold their defaults for compressed
    // formats.
    d = D{};
    d.sampleRate = sampleRate;
    d.formatId = andFormatId;
    d.channelsPerFrame = andChannelsPerFrame;
    if (andFormatId == D::kLinearPCM) {
        d.bitsPerChannel = andBitsPerChannel;
        d.framesPerPacket = 1;
        // A frame holds one sample per channel, so 2 channels of 16 bits take 4 bytes. With one
        // frame per packet the packet has the same size.
        d.bytesPerFrame = andChannelsPerFrame * (andBitsPerChannel / 8);
        d.bytesPerPacket = d.bytesPerFrame;
        d.formatFlags = D::kFlagIsSignedInteger | D::kFlagIsPacked;
    }
    // Compressed formats are completed by the encoder that writes them.
}
