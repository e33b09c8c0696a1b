#pragma once
#include <QString>
#include <QVariant>

// The folder model: bundle resources, the home folder's Documents,
// Documents-first lookups and the display names of the file manager's roots.
//
// Path rule: a path is joined with "/" and resolved with realpath(); a path
// that does not exist (yet) comes back as joined.
class CAppPaths {
public:
    // The joined path resolved by realpath(), or the joined path itself.
    static QString resolvedPath(const QString& joined);
    // Whether the path lies in the app's own resources (the bundle, or the
    // interpreter library it runs with), by place: the path and the roots are
    // resolved as the kernel follows them (links, dangling ones too, and ".."
    // after a link; a path not there yet by its nearest existing folder),
    // nothing is tried. Nothing of the app writes there.
    static bool isAppResource(const QString& path);
    // The same, or the app's resources lie inside the path (removing it
    // would take them along).
    static bool holdsAppResource(const QString& path);

    // Bundle folders (never created; the name is appended when non-empty).
    static QString getScriptLibPath();
    static QString getScriptOtherLibPath();
    static QString getSysBookFullPath(const QString& name = QString());
    static QString getSysTutorialFullPath(const QString& name = QString());
    static QString getSysSetFullPath(const QString& name = QString());
    static QString getSysArticleFullPath(const QString& name = QString());
    static QString getPabSysSetFullPath(const QString& name = QString());

    // Documents/R when it exists, else R in the bundle; resolved.
    static QString getSubFullPath(const QString& relativePath);
    static QString getImageFullPath(const QString& name = QString());
    // A null name gives the folder with a trailing "/".
    static QString getImageAndChmFilePath(const QString& name = QString());
    static QString getSoundFullPath(const QString& name = QString());
    static QString getTextFullPath(const QString& name = QString());
    static QString getAllAppFullPath(const QString& name = QString());
    // Documents/PathResources/images/name, else getSubFullPath of
    // PubPathResources/images/name.
    static QString getPubImageFullPath(const QString& name);

    // Folders under the home folder (the name is appended when not null;
    // the folders marked "created" are made with their parents).
    static QString getDocumentsFullPath(const QString& name);
    static QString getSaveColorFullPath(const QString& name = QString());                    // created
    static QString getSaveGroupPath(const QString& group, const QString& andFileName = QString()); // created
    static QString getSaveOtherFilesPath(const QString& name = QString());                   // created
    static QString getSaveOtherFilePathForCopy();
    static QString getSaveTextOutPath(const QString& name = QString());                      // created
    static QString getSaveImagePath(const QString& name = QString());                        // created
    static QString getSaveUsedBackImagePath(const QString& name = QString());                // created
    static QString getSaveSoundPath(const QString& name = QString());                        // created
    static QString getDocumentsSaveInBox(const QString& name = QString());                   // created
    // There is no iCloud on this platform: always null.
    static QString getIcloundPath();

    // Display names of the file manager's roots, in the current language.
    static QString getFullPathName(const QString& path);
    static void clearFullPathName();
    // The path with its root replaced by the root's display name; null
    // outside every root.
    static QString changeBaseRealPathToName(const QString& path);
    // [folder holding the root (QString), [root name, sub-folder names...]
    // (QStringList)] for a breadcrumb bar.
    static QVariantList getTheBasePathAndNames(const QString& path);
};
