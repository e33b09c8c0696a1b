#pragma once
#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>

// File kinds by lower-case extension, the user's text and hidden suffix
// lists, the list icon of each kind and size texts. Safe to call from any
// thread.
class CFileKinds {
public:
    // The extension of the last path component, lower-cased, without the dot.
    static QString fileExtension(const QString& path);

    static bool isFileHtml(const QString& extension);
    static bool isFileRtText(const QString& extension);

    // The text suffix list (".py", ...): text_suffix.plist in Documents when
    // it holds a non-empty array, else the built-in list. Cached.
    static QStringList getFileTxtExtension();
    static void changeFileTxtExtension(const QStringList& suffixes);
    static void clearFileTxtExtension();
    // The hidden suffix list: filt_fuffix_key.plist, else ".svn". Cached.
    static QStringList getFileExtension();
    static void changeFileExtension(const QStringList& suffixes);
    static void clearFileExtension();

    static bool isFileTxt(const QString& extension);
    static bool isFileProject(const QString& extension);
    static bool isFilePdf(const QString& extension);
    static bool isFileAudio(const QString& extension);
    static bool isFileGif(const QString& extension);
    // ".png", ".jpg", ".bmp", ".jpeg"
    static QStringList getFileImageExtension();
    static bool isFileImage(const QString& extension);
    static bool isFileChm(const QString& extension);
    static bool isFileZip(const QString& extension);
    static bool isFileMedio(const QString& extension);
    static bool isFileOffice(const QString& extension);

    // The shared image name of an entry's list icon ("file/folder.png").
    static QString getImageNameFromfileExtension(const QString& extension, bool isFolder);
    // That icon (a null image when it is missing), read once and kept while
    // the document folder's copy of it stays as it was.
    static QImage getImageFromfileExtension(const QString& extension, bool isFolder);
    // Runs before each icon file is read (tests).
    static void setIconReadHookForTesting(std::function<void(const QString& path)> hook);

    // "999 B", "1.00 KB", "1.50 MB", "1.00 GB" (decimal units).
    static QString getFileSize(quint64 bytes);
};
