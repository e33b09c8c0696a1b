/*
 * Overrides the hooks of the transfer connection: which methods pass, which index file names are
 * offered, what Content-Type a response carries and how a listing looks. The base class decides
 * when each hook runs, and nothing here keeps state between calls apart from the shared MIME
 * database. The heading cells and the row cells use the same four widths, so columnHeadsHtml and
 * entryHtml have to change together.
 */
#include "transfer/screens/CDisHTTPUseConnection.h"

#include "files/screens/COpenFile.h"
#include "foundation/engine/CLanguageManager.h"

#include <QFileInfo>
#include <QMimeDatabase>

bool CDisHTTPUseConnection::supportsMethod(const QByteArray& method, const QString&) const
{
    // The comparison is exact, so "get" in lower case is refused; HTTP method names are
    // case-sensitive.
    return method == "GET" || method == "HEAD";
}

QStringList CDisHTTPUseConnection::directoryIndexFileNames() const
{
    return {QStringLiteral("distribute.html")};
}

QByteArray CDisHTTPUseConnection::contentTypeForPath(const QString& path)
{
    static const QMimeDatabase database;
    const QString name = path.section(QLatin1Char('/'), -1);
    // Matching by extension alone means the file is not opened: "a/notes.txt" is cut to
    // "notes.txt" and ends as "text/plain; charset=utf-8".
    const QMimeType type = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return "application/octet-stream";
    QByteArray value = type.name().toLatin1();
    if (type.inherits(QStringLiteral("text/plain")) || value.startsWith("text/"))
        value += "; charset=utf-8";
    return value;
}

void CDisHTTPUseConnection::setHttpContentType(platform::HttpMessage& response, const QString& path) const
{
    response.setHeaderField("Content-Type", contentTypeForPath(path));
}

QString CDisHTTPUseConnection::iconFileName(const QString& name, bool isFolder) const
{
    if (isFolder)
        return QStringLiteral("folder.png");
    if (COpenFile::isFileHtml(COpenFile::fileExtension(name)))
        return QStringLiteral("html.png");
    return QStringLiteral("iconUnknown.png");
}

QString CDisHTTPUseConnection::columnHeadsHtml() const
{
    return QStringLiteral("<div class=\"openhead\"><ul><li style=\" width:10%;\">%1</li><li style=\" width:40%; text-align:left;\">%2</li>"
                          "<li style=\" width:30%;\">%3</li><li style=\" width:20%;\">%4</li></ul></div>\n")
        .arg(htmlEscaped(CLanguageManager::getGlobalValueByKey(QStringLiteral("image"))), htmlEscaped(CLanguageManager::getGlobalValueByKey(QStringLiteral("name"))), htmlEscaped(CLanguageManager::getGlobalValueByKey(QStringLiteral("date"))), htmlEscaped(CLanguageManager::getGlobalValueByKey(QStringLiteral("size"))));
}

QString CDisHTTPUseConnection::entryHtml(const QString& subPath, const QString& name, const QString& full, bool isDir) const
{
    const bool linkOut = isLinkOut(full);
    // The five-argument arg() fills the markers in one pass, so a file name that contains "%4" is
    // not replaced by the date.
    return QStringLiteral("<li><span style=\" width:10%;\" class=\"filesimg\"><div><img src=\"%1\"></div></span>"
                          "<span style=\" width:40%;\" class=\"name\"><A HREF=\"\" onclick=\"requestfile('%2');return false;\">%3</A></span>"
                          "<span  style=\" width:30%;\">%4</span><span style=\" width:20%;\">%5</span></li>\n")
        .arg(kIconPath + iconFileName(name, isDir), getNextSubPath(subPath, name, isDir), htmlEscaped(name),
             lastChange(full, linkOut), prettySize(full, linkOut));
}
