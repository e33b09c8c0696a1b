/*
 * Maps names to full paths in the Documents folder and the app's bundle, and maps known root
 * folders back to display names. Most getters join a base folder with a name and finish in
 * resolvedPath, so that paths reached through links compare equal as text. The save getters also
 * create their folder. Only the table behind getFullPathName is cached; it is guarded by a mutex
 * and must be dropped with clearFullPathName to be rebuilt.
 */
#include "foundation/engine/CAppPaths.h"

#include "foundation/engine/CLanguageManager.h"
#include "platform/core/Bundle.h"
#include "platform/core/PathResolver.h"
#include "platform/core/PlatformPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
#include <cstdlib>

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
    // Null and empty differ here: a null name gives the folder itself, an empty one gives the
    // folder with a trailing slash.
    return name.isNull() ? folder : join(folder, name);
}

// Appends the name when it is not empty (bundle folders).
QString withNonEmptyName(const QString& folder, const QString& name)
{
    return name.isEmpty() ? folder : join(folder, name);
}

QString bundleFolder(const QString& sub, const QString& name)
{
    return CAppPaths::resolvedPath(withNonEmptyName(join(bundle(), sub), name));
}

// Documents/sub, created when missing, with the name appended; resolved.
QString createdDocumentsFolder(const QString& sub, const QString& name)
{
    const QString folder = join(home(), QStringLiteral("Documents/") + sub);
    // Only the folder is created, with its missing parents, never the named file. The result of
    // mkpath is not reported, so a caller learns of a failure when it uses the path.
    if (!QFileInfo(folder).isDir())
        QDir().mkpath(folder);
    return CAppPaths::resolvedPath(withName(folder, name));
}

// True when path is root itself or lies inside it.
bool isUnder(const QString& path, const QString& root)
{
    if (root.isEmpty() || !path.startsWith(root))
        return false;
    // The character after the root has to be a slash, or "/a/book2" would count as inside
    // "/a/book". A root that itself ends in a slash, such as "/", needs no further one.
    return path.size() == root.size() || path.at(root.size()) == QLatin1Char('/') || root.endsWith(QLatin1Char('/'));
}

QString lastComponent(const QString& path)
{
    QString p = path;
    // Trailing slashes are dropped first, so "/a/b/" gives "b" and not an empty name. The size
    // test keeps "/" from being emptied.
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
    if (slash < 0)
        return QString();
    // "/a/b/" gives "/a" and "/a" gives "/"; a name without a slash has no parent and gave null
    // above.
    return slash == 0 ? QStringLiteral("/") : p.left(slash);
}

// Holds the text key and not the text, so the name is looked up in the current language at each
// query.
struct Root {
    QString path;
    QString key;
};

// Root folders with a display name: resolved path -> text key.
QMutex g_rootLock;
QList<Root> g_roots;
// Guarded by g_rootLock together with g_roots.
bool g_rootsBuilt = false;

// Fills the table on first use and returns a copy, so callers can walk it without the lock.
// Filling it also creates the save folders. The mutex is not recursive, so nothing called while it
// is held may come back to displayRoots or clearFullPathName.
QList<Root> displayRoots()
{
    QMutexLocker lock(&g_rootLock);
    if (!g_rootsBuilt) {
        g_roots = {
            {CAppPaths::getSaveGroupPath(QStringLiteral("book")), QStringLiteral("copyLearn")},
            {CAppPaths::getSaveGroupPath(QStringLiteral("script")), QStringLiteral("myCode")},
            {CAppPaths::getSaveGroupPath(QStringLiteral("otherfiles")), QStringLiteral("other")},
            {CAppPaths::getDocumentsSaveInBox(), QStringLiteral("inbox")},
        };
        const QString cloud = CAppPaths::getIcloundPath();
        if (!cloud.isEmpty())
            g_roots.append({cloud, QStringLiteral("iCloudFile")});
        g_rootsBuilt = true;
    }
    return g_roots;
}

} // namespace

QString CAppPaths::resolvedPath(const QString& joined)
{
    if (joined.isEmpty())
        return joined;
    const QByteArray native = QFile::encodeName(joined);
    // With a null buffer realpath allocates the result, which has to be released with free once it
    // has been decoded.
    char* real = ::realpath(native.constData(), nullptr);
    // realpath fails for a path that does not exist, and the joined text then comes back as it
    // was. A file about to be created thus keeps any links in its path, and its resolved form may
    // differ once it exists.
    if (!real)
        return joined;
    const QString out = QFile::decodeName(real);
    ::free(real);
    return out;
}

namespace {

// The resolved folders of the app's own resources.
QStringList resourceRoots()
{
    QStringList roots;
    // The script library is listed separately because getScriptLibPath can point outside the
    // bundle.
    for (const QString& root : {bundle(), CAppPaths::getScriptLibPath()}) {
        if (root.isEmpty())
            continue;
        const QString r = platform::PathResolver::resolveLoose(root);
        // Leaves out an empty result and "/", which isUnder would match against every absolute
        // path.
        if (r.size() > 1)
            roots.append(r);
    }
    return roots;
}

} // namespace

bool CAppPaths::isAppResource(const QString& path)
{
    if (path.isEmpty())
        return false;
    // The roots went through resolveLoose as well, so both sides are compared in the same form.
    const QString resolved = platform::PathResolver::resolveLoose(path);
    const QStringList roots = resourceRoots();
    return std::any_of(roots.begin(), roots.end(), [&](const QString& r) { return isUnder(resolved, r); });
}

bool CAppPaths::holdsAppResource(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString resolved = platform::PathResolver::resolveLoose(path);
    const QStringList roots = resourceRoots();
    // Tests both directions, so a folder above the resources counts too. With resources in
    // "/opt/app/res", "/opt/app" holds them although isAppResource is false for it;
    // "/opt/app/res/x" satisfies both.
    return std::any_of(roots.begin(), roots.end(),
                       [&](const QString& r) { return isUnder(resolved, r) || isUnder(r, resolved); });
}

QString CAppPaths::getScriptLibPath()
{
    const QString bundled = bundleFolder(QStringLiteral("scripts/Lib"), QString());
#ifdef TARNVEL_PYTHON_STDLIB
    // Without a library of its own the app runs the installed interpreter.
    if (!QFileInfo(bundled).isDir() && QFileInfo(QStringLiteral(TARNVEL_PYTHON_STDLIB)).isDir())
        return resolvedPath(QStringLiteral(TARNVEL_PYTHON_STDLIB));
#endif
    // Also returned when the folder does not exist, so callers cannot take the path as proof of a
    // library.
    return bundled;
}
QString CAppPaths::getScriptOtherLibPath() { return bundleFolder(QStringLiteral("otherscripts"), QString()); }
QString CAppPaths::getSysBookFullPath(const QString& name) { return bundleFolder(QStringLiteral("PathBooks"), name); }
QString CAppPaths::getSysTutorialFullPath(const QString& name) { return bundleFolder(QStringLiteral("PathTutorial"), name); }
QString CAppPaths::getSysSetFullPath(const QString& name) { return bundleFolder(QStringLiteral("ProjectResources/set"), name); }
QString CAppPaths::getSysArticleFullPath(const QString& name) { return bundleFolder(QStringLiteral("PubPathResources/article"), name); }
QString CAppPaths::getPabSysSetFullPath(const QString& name) { return bundleFolder(QStringLiteral("PubPathResources/set"), name); }

QString CAppPaths::getSubFullPath(const QString& relativePath)
{
    // A copy in Documents takes precedence over the bundled file of the same relative path. If
    // neither exists, the bundle path is returned.
    const QString inDocuments = join(home(), QStringLiteral("Documents/") + relativePath);
    if (QFileInfo::exists(inDocuments))
        return resolvedPath(inDocuments);
    return resolvedPath(join(bundle(), relativePath));
}

QString CAppPaths::getImageFullPath(const QString& name)
{
    return getSubFullPath(withName(QStringLiteral("PathResources/images"), name));
}

QString CAppPaths::getImageAndChmFilePath(const QString& name)
{
    const QString folder = QStringLiteral("PubPathResources/imageandchm");
    // The trailing slash given for a null name survives only if the folder does not exist, as
    // realpath drops it.
    return getSubFullPath(name.isNull() ? folder + QLatin1Char('/') : join(folder, name));
}

QString CAppPaths::getSoundFullPath(const QString& name)
{
    return getSubFullPath(withName(QStringLiteral("PubPathResources/sounds"), name));
}

QString CAppPaths::getTextFullPath(const QString& name)
{
    return getSubFullPath(withName(QStringLiteral("PubPathResources/text"), name));
}

QString CAppPaths::getAllAppFullPath(const QString& name)
{
    return getSubFullPath(withName(QStringLiteral("PubPathResources/allapps"), name));
}

QString CAppPaths::getPubImageFullPath(const QString& name)
{
    // Three places are tried in order: the folder getSaveImagePath writes to, then
    // PubPathResources/images in Documents, then the same folder in the bundle. A saved picture
    // therefore replaces a bundled one of the same name.
    const QString saved = join(home(), QStringLiteral("Documents/PathResources/images/") + name);
    if (QFileInfo::exists(saved))
        return resolvedPath(saved);
    return getSubFullPath(QStringLiteral("PubPathResources/images/") + name);
}

QString CAppPaths::getDocumentsFullPath(const QString& name)
{
    // Nothing is created here, unlike in the save getters below.
    return resolvedPath(join(home(), QStringLiteral("Documents/") + name));
}

QString CAppPaths::getSaveColorFullPath(const QString& name) { return createdDocumentsFolder(QStringLiteral("color"), name); }

QString CAppPaths::getSaveGroupPath(const QString& group, const QString& andFileName)
{
    return createdDocumentsFolder(QStringLiteral("KeepData/") + group, andFileName);
}

QString CAppPaths::getSaveOtherFilesPath(const QString& name) { return getSaveGroupPath(QStringLiteral("otherfiles"), name); }

QString CAppPaths::getSaveOtherFilePathForCopy()
{
    // This folder lies directly in Documents, apart from the KeepData/otherfiles used by
    // getSaveOtherFilesPath, and is not created.
    return resolvedPath(join(home(), QStringLiteral("Documents/otherfiles")));
}

QString CAppPaths::getSaveTextOutPath(const QString& name) { return createdDocumentsFolder(QStringLiteral("PathResources/pythonout"), name); }
QString CAppPaths::getSaveImagePath(const QString& name) { return createdDocumentsFolder(QStringLiteral("PathResources/images"), name); }
QString CAppPaths::getSaveUsedBackImagePath(const QString& name) { return createdDocumentsFolder(QStringLiteral("UsedBackImages"), name); }
QString CAppPaths::getSaveSoundPath(const QString& name) { return createdDocumentsFolder(QStringLiteral("PubPathResources/sounds"), name); }
QString CAppPaths::getDocumentsSaveInBox(const QString& name) { return createdDocumentsFolder(QStringLiteral("Inbox"), name); }

QString CAppPaths::getIcloundPath()
{
    // An empty path means there is no such folder; the callers in this code test for it before
    // they add it as a root.
    return QString();
}

QString CAppPaths::getFullPathName(const QString& path)
{
    for (const Root& r : displayRoots()) {
        // Only an exact match counts. The table holds resolved paths, so an unresolved path or one
        // with a trailing slash finds nothing and gives null.
        if (r.path == path)
            return CLanguageManager::getGlobalValueByKey(r.key);
    }
    return QString();
}

void CAppPaths::clearFullPathName()
{
    QMutexLocker lock(&g_rootLock);
    // List and flag are reset under one lock, so no reader sees an empty table marked as built.
    // The next query creates the folders again if they have gone.
    g_roots.clear();
    g_rootsBuilt = false;
}

QString CAppPaths::changeBaseRealPathToName(const QString& path)
{
    struct Named {
        QString root;
        QString name;
    };
    auto text = [](const char* key) { return CLanguageManager::getGlobalValueByKey(QLatin1String(key)); };
    // Built on every call, so names follow the language without clearFullPathName, at the cost of
    // several file system lookups.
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
        // The first matching root wins and only its prefix is replaced: "a/b.py" below the script
        // folder becomes the text for "myCode" followed by "/a/b.py". A path below no root gives
        // null.
        if (isUnder(path, r.root))
            return r.name + path.mid(r.root.size());
    }
    return QString();
}

QVariantList CAppPaths::getTheBasePathAndNames(const QString& path)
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
    // There is no break, so the last matching candidate would win if roots were nested.
    for (const QString& c : candidates) {
        if (isUnder(path, c))
            root = c;
    }
    // A path outside the roots is treated as its own root, which leaves a single name, its last
    // component.
    if (root.isEmpty())
        root = path;
    QStringList names{lastComponent(root)};
    // For KeepData/script/a/b.py the names are "script", "a" and "b.py", and the folder returned
    // with them is the one ending in KeepData. Joining the names to that folder gives the path
    // again.
    names += path.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return QVariantList{parentFolder(root), names};
}
