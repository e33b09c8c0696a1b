/*
 * Shows the served folder to a browser and takes uploads into it. A request path is resolved
 * inside the served folder and answered with a folder page, a property list as XML or the file
 * itself. For an upload, startPostClearData resets the state, processDataChunk feeds the multipart
 * reader, and the reader's callbacks fill a temporary file. storeUpload renames that file once it
 * is whole and its name is known, and finishBody settles what is still open. The first failure
 * fixes m_uploadStatus, and a failure removes the temporary file.
 */
#include "transfer/engine/CWTZHTTPUseConnection.h"

#include "files/engine/CFileFunc.h"
#include "files/engine/CFileKinds.h"
#include "foundation/engine/CDeviceFacts.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/HttpDataResponse.h"
#include "platform/core/HttpFileResponse.h"
#include "platform/core/HttpTemplateResponse.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PosixIo.h"
#include "platform/core/PropertyList.h"
#include "transfer/engine/CMultipartReader.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// File bytes fewer than this wait for the next piece rather than take a write of their own.
constexpr qsizetype kFileHeadMax = 4096;

// The reply to a failed write: the disk is full, or something else broke.
int writeFailureStatus(int error)
{
    // ENOSPC is a full disk and EDQUOT a used-up quota; both give 507 Insufficient Storage, any
    // other error gives 500.
    return error == ENOSPC || error == EDQUOT ? 507 : 500;
}

// Null means the steady clock. Atomic, because one thread may set it while a server thread reads
// it.
std::atomic<qint64 (*)()> g_progressClock{nullptr};

qint64 progressClockMs()
{
    // Loaded once into a local, so a change to null cannot slip in between the test and the call.
    if (qint64 (*clock)() = g_progressClock.load())
        return clock();
    // The steady clock does not jump when the system time is set, so the interval between notices
    // stays right.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

const QString CWTZHTTPUseConnection::kStaticPrefix = QStringLiteral("/USER88file01235577");
const QString CWTZHTTPUseConnection::kIconPath = QStringLiteral("/USER88file01235577/image/files/");
const char* const CWTZHTTPUseConnection::kProgressNotification = "uploadfileprogress";

CWTZHTTPUseConnection::CWTZHTTPUseConnection(qintptr descriptor, const platform::HttpServerConfig& configuration,
                                             const QString& andFilePath)
    : CHttpUseConnection(descriptor, configuration, andFilePath)
{
}

CWTZHTTPUseConnection::~CWTZHTTPUseConnection()
{
    // A connection that ends in the middle of an upload would otherwise leave its descriptor open
    // and its temporary file in the folder.
    dropTempFile();
}

bool CWTZHTTPUseConnection::supportsMethod(const QByteArray& method, const QString& atPath) const
{
    return method == "POST" || CHttpUseConnection::supportsMethod(method, atPath);
}

// ---- routing -----------------------------------------------------------------

std::unique_ptr<platform::HttpResponse> CWTZHTTPUseConnection::httpResponseForMethod(const QByteArray& method,
                                                                                     const QString& path)
{
    const QString sub = changeSubPathForUtf8(path);
    if (sub.isNull())
        return nullptr;
    // The page's own files.
    if (sub != QLatin1String("/") && (sub == kStaticPrefix || sub.startsWith(kStaticPrefix + QLatin1Char('/'))))
        return CHttpUseConnection::httpResponseForMethod(method, sub.mid(kStaticPrefix.size()));

    // From here on the resolved path is what gets read; the sub path is kept for the links on the
    // folder page.
    const QString target = resolveInServedFolder(sub);
    if (target.isNull())
        return nullptr;
    const QFileInfo info(target);
    if (info.isDir())
        return folderPage(sub, target);
    if (!info.isFile())
        return nullptr;
    // Decided before the general file answer, because a property list is shown as XML text instead
    // of being sent as it is stored.
    if (CFileKinds::fileExtension(target) == QLatin1String("plist"))
        return propertyListResponse(target);
    auto response = std::make_unique<platform::HttpFileResponse>(target);
    // The file can change between the check above and its opening, so the response's own verdict
    // counts.
    if (!response->isValid())
        return nullptr;
    return response;
}

std::unique_ptr<platform::HttpResponse> CWTZHTTPUseConnection::folderPage(const QString& subPath, const QString& folder)
{
    // The template is the file behind "/", whichever folder is being shown; the folder's content
    // comes in through the values.
    const QString index = filePathForURI(QStringLiteral("/"));
    if (index.isEmpty())
        return nullptr;
    QMap<QString, QString> values;
    values.insert(QStringLiteral("TABLE_CONTENT"), folderListHtml(subPath, folder));
    // Percent-encoding turns an apostrophe in a folder name into %27, so the name cannot end the
    // quoted attribute.
    values.insert(QStringLiteral("FILE_UPLOAD_ACTION"),
                  QStringLiteral("action='%1'").arg(getNextSubPath(subPath, QString(), true)));
    // The page's own texts: %%%TEXT_key%%% in the template.
    QFile file(index);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray content = file.readAll();
        qsizetype at = 0;
        // The opening mark is 8 characters long. For "%%%TEXT_name%%%" at 0 the end is found at
        // 12, the key is the 4 characters from 8, and the search goes on at 15.
        while ((at = content.indexOf("%%%TEXT_", at)) >= 0) {
            const qsizetype end = content.indexOf("%%%", at + 8);
            // A mark without an end stops the scan; going on with -1 would send the search back to
            // the start of the content, possibly without end.
            if (end < 0)
                break;
            const QString key = QString::fromUtf8(content.mid(at + 8, end - at - 8));
            values.insert(QStringLiteral("TEXT_") + key, htmlEscaped(CLanguageManager::getGlobalValueByKey(key)));
            at = end + 3;
        }
    }
    auto page = std::make_unique<platform::HttpTemplateResponse>(index, QStringLiteral("%%%"), values);
    if (!page->isValid())
        return nullptr;
    page->addHeader("Content-Type", "text/html; charset=utf-8");
    // A stored copy would show the list as it was before an upload or a deletion.
    page->addHeader("Cache-Control", "no-store");
    return page;
}

std::unique_ptr<platform::HttpResponse> CWTZHTTPUseConnection::propertyListResponse(const QString& path) const
{
    const std::optional<QVariant> value = platform::PropertyList::readFile(path);
    QByteArray body("");
    // An unreadable file, or one whose top value is neither a dictionary nor an array, is answered
    // with an empty body rather than an error.
    if (value && (value->typeId() == QMetaType::QVariantMap || value->typeId() == QMetaType::QVariantList)) {
        const std::optional<QByteArray> xml = platform::PropertyList::serialize(*value, platform::PropertyList::Format::Xml);
        body = xml ? *xml : QByteArray("The property list could not be written as XML.");
    }
    return std::make_unique<platform::HttpDataResponse>(body);
}

// ---- the folder list -------------------------------------------------------------

QString CWTZHTTPUseConnection::getNextSubPath(const QString& path, const QString& andName, bool andIsDict)
{
    // Turns a sub path, and optionally a name in it, into an encoded link. "/a b" with the name
    // "c" as a folder gives "/a%20b/c/"; the top folder gives "/".
    QString p = path;
    if (p.size() > 1) {
        if (p.startsWith(QLatin1Char('/')))
            p.remove(0, 1);
        if (p.endsWith(QLatin1Char('/')))
            p.chop(1);
    }
    // A null name asks for the path itself. The lone "/" was not stripped above, so it is replaced
    // here; joining would give "//name".
    if (!andName.isNull())
        p = (p.isEmpty() || p == QLatin1String("/")) ? andName : p + QLatin1Char('/') + andName;
    if (p == QLatin1String("/") || p.isEmpty())
        return QStringLiteral("/");
    QStringList parts;
    // Encoded one component at a time, because encoding the whole path would turn its slashes into
    // %2F.
    for (const QString& component : p.split(QLatin1Char('/')))
        parts.append(QString::fromLatin1(QUrl::toPercentEncoding(component)));
    return QLatin1Char('/') + parts.join(QLatin1Char('/')) + (andIsDict ? QStringLiteral("/") : QString());
}

// "/a/b/" loses its last slash and gives "/a"; "/a" gives "/". The top folder is its own parent,
// so its link upwards leads back to itself.
QString CWTZHTTPUseConnection::parentSubPath(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QStringLiteral("/");
    return p.left(slash);
}

// The first match wins, so the order decides for an extension that several tests accept. The
// folder test comes first: a folder called "x.zip" still gets the folder icon.
QString CWTZHTTPUseConnection::iconFileName(const QString& name, bool isFolder) const
{
    const QString ext = CFileKinds::fileExtension(name);
    if (isFolder)
        return QStringLiteral("folder.png");
    if (CFileKinds::isFileRtText(ext))
        return QStringLiteral("fwrt.png");
    if (CFileKinds::isFileHtml(ext))
        return QStringLiteral("html.png");
    if (CFileKinds::isFileImage(ext))
        return QStringLiteral("image.png");
    if (CFileKinds::isFilePdf(ext))
        return QStringLiteral("pdf.png");
    if (CFileKinds::isFileChm(ext))
        return QStringLiteral("chm.png");
    if (CFileKinds::isFileOffice(ext))
        return QStringLiteral("office.png");
    if (CFileKinds::isFileAudio(ext))
        return QStringLiteral("sound.png");
    if (CFileKinds::isFileTxt(ext))
        return QStringLiteral("text.png");
    if (CFileKinds::isFileMedio(ext))
        return QStringLiteral("video.png");
    if (CFileKinds::isFileZip(ext))
        return QStringLiteral("zip.png");
    return QStringLiteral("iconUnknown.png");
}

QString CWTZHTTPUseConnection::freeSpaceText()
{
    return htmlEscaped(CDeviceFacts::getDiskSpaceStr(CDeviceFacts::getTotalDiskSpaceInBytes()));
}

// Builds the table part of the page from top to bottom: the link upwards, the column heads, the
// form for deleting, one row for each entry, then the tools and the line with path and space.
QString CWTZHTTPUseConnection::folderListHtml(const QString& subPath, const QString& folder) const
{
    const QString here = getNextSubPath(subPath, QString(), true);
    QString html;
    // Both values go into one arg call. An encoded path can hold sequences such as %20, which a
    // second, chained call would take for a place marker.
    html += QStringLiteral("<div class=\"ulbind\"><div class=\"newbtnnobottom\"><a href=\"%1\"; class=\"newbtnforgoback\";>%2</a></div></div>\n")
                .arg(getNextSubPath(parentSubPath(subPath), QString(), true), htmlEscaped(CLanguageManager::getGlobalValueByKey(QStringLiteral("upOneLevel"))));
    html += columnHeadsHtml();
    // The browser reads &amp; in the attribute as a plain &, so the field's name becomes
    // "_method=delete&__filename=".
    html += QStringLiteral("<form action='%1'  id='usefordeletefile' method='post' enctype='multipart/form-data'>"
                           "<input id='useforchangevalueresult' name='%2' type='hidden'/></form>\n")
                .arg(here, QStringLiteral("_method=delete&amp;__filename="));
    html += QStringLiteral("<ul class=\"openul\" id=\"showfiletable\">\n");
    const std::optional<QStringList> names = CFileFunc::listFolder(folder);
    if (names) {
        for (const QString& name : *names) {
            const QString full = folder + QLatin1Char('/') + name;
            // A link that leads out of the served folder is listed as a plain entry, even when its
            // target is a folder.
            html += entryHtml(subPath, name, full, !isLinkOut(full) && QFileInfo(full).isDir());
        }
    }
    html += QStringLiteral("</ul>");
    // A folder that cannot be listed gets the same notice as an empty one.
    if (!names || names->isEmpty())
        html += QStringLiteral("<H3 align=\"center\"><font color=red>%1</font></H3><div class=\"cler\"></div>\n").arg(htmlEscaped(CLanguageManager::getGlobalValueByKey(QStringLiteral("noFile"))));
    html += QStringLiteral("<div class=\"ulbind\">");
    html += toolsHtml(here);
    html += QStringLiteral("<div class=\"mygb\">%1%2  <br/>%3:%4</div>")
                .arg(htmlEscaped(CLanguageManager::getGlobalValueByKey(QStringLiteral("currPath"))), htmlEscaped(subPath), htmlEscaped(CLanguageManager::getGlobalValueByKey(QStringLiteral("spaceSize"))), freeSpaceText());
    html += QStringLiteral("</div>");
    return html;
}

// The five widths add up to 100% and match those of the rows in entryHtml; change them together.
QString CWTZHTTPUseConnection::columnHeadsHtml() const
{
    return QStringLiteral("<div class=\"openhead\"><ul><li style=\" width:10%;\">%1</li><li style=\" width:35%; text-align:left;\">%2</li>"
                          "<li style=\" width:25%;\">%3</li><li style=\" width:20%;\">%4</li><li style=\" width:10%;\">%5</li></ul></div>\n")
        .arg(htmlEscaped(CLanguageManager::getGlobalValueByKey(QStringLiteral("image"))), htmlEscaped(CLanguageManager::getGlobalValueByKey(QStringLiteral("name"))), htmlEscaped(CLanguageManager::getGlobalValueByKey(QStringLiteral("date"))), htmlEscaped(CLanguageManager::getGlobalValueByKey(QStringLiteral("size"))), htmlEscaped(CLanguageManager::getGlobalValueByKey(QStringLiteral("delete"))));
}

// The name goes in three forms: in the encoded path for opening, HTML-escaped as the visible text,
// and encoded alone for deleting. For a link that leads out, date and size describe the link
// itself.
QString CWTZHTTPUseConnection::entryHtml(const QString& subPath, const QString& name, const QString& full, bool isDir) const
{
    const bool linkOut = isLinkOut(full);
    return QStringLiteral("<li><span style=\" width:10%;\" class=\"filesimg\"><div><img src=\"%1\"></div></span>"
                          "<span style=\" width:35%;\" class=\"name\"><A HREF=\"\" onclick=\"requestfile('%2');return false;\">%3</A></span>"
                          "<span  style=\" width:25%;\">%4</span><span style=\" width:20%;\">%5</span>"
                          "<span style=\" width:10%;\" class=\"del\"><a onclick=\"doDelete('%6')\">%7</a></span></li>\n")
        .arg(kIconPath + iconFileName(name, isDir), getNextSubPath(subPath, name, isDir), htmlEscaped(name),
             lastChange(full, linkOut), prettySize(full, linkOut), scriptName(name), htmlEscaped(CLanguageManager::getGlobalValueByKey(QStringLiteral("delete"))));
}

// The folder link arrives already encoded from folderListHtml, so it is not escaped again here.
QString CWTZHTTPUseConnection::toolsHtml(const QString& here) const
{
    return QStringLiteral("<div class=\"newbtn\"  onclick=\"prom()\"><span><img src=\"%1\"></span><strong>%2</strong></div>\n")
               .arg(kIconPath + QStringLiteral("folder.png"), htmlEscaped(CLanguageManager::getGlobalValueByKey(QStringLiteral("createDir"))))
        + QStringLiteral("<form id='useforcreatefile' action='%1' method='post' enctype='multipart/form-data'>"
                         "<input id='usetochangevalue' name='%2' value='' type='hidden'/></form>\n")
              .arg(here, QStringLiteral("_method=createdir&amp;__filename="));
}

// Compares the target, with all links resolved, against the served root. A broken link has no
// resolved path and counts as leading out, as does any link when the root is unknown.
bool CWTZHTTPUseConnection::isLinkOut(const QString& full) const
{
    if (!QFileInfo(full).isSymLink())
        return false;
    const QString root = servedRoot();
    const QString resolved = QFileInfo(full).canonicalFilePath();
    // The added slash keeps "/srv/files2" from passing as part of "/srv/files". A root of "/"
    // already ends in one, and "//" would match nothing.
    return resolved.isEmpty() || root.isEmpty()
        || (resolved != root && !resolved.startsWith(root == QLatin1String("/") ? root : root + QLatin1Char('/')));
}

// lstat describes the link without following it, so nothing about a target outside the folder is
// shown. The time is in UTC, which makes the fixed "+0000" right.
QString CWTZHTTPUseConnection::lastChange(const QString& path, bool linkItself)
{
    if (linkItself) {
        struct stat link {};
        if (::lstat(QFile::encodeName(path).constData(), &link) != 0)
            return QStringLiteral("-");
        return QDateTime::fromSecsSinceEpoch(link.st_mtim.tv_sec, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            + QStringLiteral(" +0000");
    }
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    if (!info.exists() || !modified.isValid())
        return QStringLiteral("-");
    return modified.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

// For a link itself the size is the length of the path it holds, not the size of its target. A
// file that is missing counts as 0 and shows "-".
QString CWTZHTTPUseConnection::prettySize(const QString& path, bool linkItself)
{
    if (linkItself) {
        struct stat link {};
        return prettyBytes(::lstat(QFile::encodeName(path).constData(), &link) == 0 ? double(link.st_size) : 0.0);
    }
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("-");
    return prettyBytes(info.exists() ? double(info.size()) : 0.0);
}

// 1536 takes one step and gives "1.50 KB". Exactly 1024 stays "1024 Bytes", and 1048576 gives
// "1024.00 KB", because the loop divides only while the value is above 1024.
QString CWTZHTTPUseConnection::prettyBytes(double bytes)
{
    if (bytes < 1)
        return QStringLiteral("-");
    if (bytes <= 1024)
        return QStringLiteral("%1 Bytes").arg(qint64(bytes));
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
    int steps = 0;
    while (bytes > 1024) {
        bytes /= 1024;
        ++steps;
    }
    // The fifth step is PB, the last unit in the table. The value is above 1024 when the loop
    // begins, so there is at least one step and the index below is not negative.
    if (steps > 5)
        return QStringLiteral("HUGE");
    return QString::asprintf("%.2f %s", bytes, units[steps - 1]);
}

QString CWTZHTTPUseConnection::htmlEscaped(const QString& text)
{
    QString out = text.toHtmlEscaped();
    // toHtmlEscaped leaves the apostrophe alone, but some attributes here are in single quotes.
    // Replaced afterwards, as the "&" of "&#39;" would otherwise be escaped in its turn.
    out.replace(QLatin1Char('\''), QLatin1String("&#39;"));
    return out;
}

QString CWTZHTTPUseConnection::scriptName(const QString& name)
{
    // What is left is letters, digits, "-", ".", "_", "~" and "%", so no quote or backslash can
    // end the script string around the name.
    return QString::fromLatin1(QUrl::toPercentEncoding(name));
}

// ---- uploads ----------------------------------------------------------------------

void CWTZHTTPUseConnection::startPostClearData()
{
    // An earlier request on this connection may have left a temporary file; it goes while its
    // descriptor and path are still known.
    dropTempFile();
    m_reader.reset();
    m_QueryDictValue.clear();
    m_TransFileNameValue.clear();
    m_partFileName.clear();
    m_uploadFolder.clear();
    m_fileComplete = false;
    m_stored = false;
    m_uploadStatus = 0;
    m_uploadText.clear();
    // -1 means that no notice has been posted yet, so the first piece posts one at once.
    m_lastProgressMs = -1;
}

void CWTZHTTPUseConnection::processDataChunk(const QByteArray& postDataChunk)
{
    // Without a multipart boundary the body is read and dropped.
    if (requestBoundry().isNull())
        return;
    if (!m_reader) {
        // The boundary here carries its leading "--", which the reader wants left out.
        m_reader = std::make_unique<CMultipartReader>(requestBoundry().mid(2).toLatin1());
        m_reader->onField = [this](const QString& name, const QString& value) {
            m_QueryDictValue.insert(name, value);
            // The name may come before or after the file part. When it comes after, the whole file
            // is already waiting and is stored here; otherwise fileEnded does it.
            if (name == QLatin1String("name")) {
                m_TransFileNameValue = value;
                if (m_fileComplete)
                    storeUpload();
            }
        };
        m_reader->onFileBegin = [this](const QString&, const QString& fileName) { fileBegan(fileName); };
        m_reader->onFileData = [this](const char* data, qsizetype size) { fileData(data, size); };
        m_reader->onFileEnd = [this] { fileEnded(); };
    }
    // The callbacks run inside this call. After a failure the rest of the body still passes
    // through the reader, and fileData drops it because no file is open.
    m_reader->feed(postDataChunk);
    postProgress();
}

void CWTZHTTPUseConnection::setProgressClockForTesting(qint64 (*clock)())
{
    g_progressClock = clock;
}

void CWTZHTTPUseConnection::postProgress()
{
    // This runs on the server thread for every piece read: the observers
    // (queued to their own threads) get a notice now and then, and the last.
    const qint64 now = progressClockMs();
    const bool whole = requestContentLengthReceived() >= requestContentLength();
    if (!whole && m_lastProgressMs >= 0 && now - m_lastProgressMs < kProgressIntervalMs)
        return;
    m_lastProgressMs = now;
    // Bytes received and bytes expected, then the file's name as a third element once it is known;
    // observers have to be ready for two elements.
    QVariantList object{double(requestContentLengthReceived()), double(requestContentLength())};
    const QString name = uploadName();
    if (!name.isEmpty())
        object.append(name);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kProgressNotification),
                                                       {{QStringLiteral("object"), object}});
}

// Opens the temporary file for the file part. A sent name like "C:\docs\a.txt" is cut to "a.txt";
// without a separator both searches give -1 and the whole name stays.
void CWTZHTTPUseConnection::fileBegan(const QString& fileName)
{
    // Some browsers send the whole path of the file on their machine.
    m_partFileName = fileName.mid(qMax(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\'))) + 1);
    // Checked before a file is created. On a failure m_tempFd stays -1, and the part's bytes are
    // then ignored.
    const QString folder = resolveInServedFolder(requestSubPath());
    if (folder.isNull() || !QFileInfo(folder).isDir()) {
        failUpload(404);
        return;
    }
    m_uploadFolder = folder;
    // A hidden temporary file beside the target, renamed once the file is whole.
    QString tempPath;
    // Created in the target's folder because a rename cannot cross from one file system to
    // another.
    const int fd = platform::PartialFile::create(folder, platform::PartialFile::Kind::Upload, &tempPath);
    if (fd < 0) {
        // errno becomes a status before failUpload runs, whose own system calls could change it.
        failUpload(writeFailureStatus(errno));
        return;
    }
    ::fchmod(fd, 0644);
    // From here the members own the descriptor and the path, and dropTempFile cleans up both.
    m_tempFd = fd;
    m_tempPath = tempPath;
}

void CWTZHTTPUseConnection::fileData(const char* data, qsizetype size)
{
    // Written at once, from where the bytes lie in the socket's buffer: the
    // page cache takes them as fast as a hand-over to another thread would,
    // without the copy and the waking that it costs. A few bytes wait and
    // go out with the next piece, in the same call.
    if (m_tempFd < 0)
        return;
    // With 3000 bytes waiting, 1000 more are kept as well; another 200 would make 4200, above
    // 4096, so the waiting bytes and the new ones go out together. A piece of 4096 bytes or more
    // does not wait.
    if (size < kFileHeadMax && m_fileHead.size() + size <= kFileHeadMax) {
        m_fileHead.append(data, size);
        return;
    }
    // The waiting bytes come first to keep the file's order. The casts are needed because iovec
    // has no const form; a write only reads the bytes.
    const iovec pieces[] = {{const_cast<char*>(m_fileHead.constData()), size_t(m_fileHead.size())},
                            {const_cast<char*>(data), size_t(size)}};
    const int error = platform::PosixIo::writeAllv(m_tempFd, pieces, 2);
    // Emptied whether or not the write worked, so the same bytes cannot go out twice.
    m_fileHead.truncate(0);
    if (error)
        failUpload(writeFailureStatus(error));
}

// Writes the bytes still waiting when the part ends. It needs an open descriptor; when it returns
// false, the failure is already recorded and the temporary file gone.
bool CWTZHTTPUseConnection::writeFileHead()
{
    const int error = platform::PosixIo::writeAll(m_tempFd, m_fileHead.constData(), size_t(m_fileHead.size()));
    m_fileHead.truncate(0);
    if (error)
        failUpload(writeFailureStatus(error));
    return error == 0;
}

void CWTZHTTPUseConnection::fileEnded()
{
    if (m_tempFd < 0 || !writeFileHead())
        return;
    const int fd = m_tempFd;
    // Given up before the close: on Linux the descriptor is released even when close reports an
    // error, and a second close in dropTempFile could hit a file another thread has just opened.
    m_tempFd = -1;
    // Some file systems report a failed write only at the close, so the file counts as complete
    // only after it.
    if (::close(fd) != 0) {
        failUpload(writeFailureStatus(errno));
        return;
    }
    m_fileComplete = true;
    // Without a name so far, the file waits for a later "name" field or for finishBody.
    if (!m_TransFileNameValue.isEmpty())
        storeUpload();
}

void CWTZHTTPUseConnection::storeUpload()
{
    // Reached from the name field, from the file's end and from finishBody. A second call does
    // nothing, nor does one after a failure, which has emptied the path.
    if (m_stored || m_tempPath.isEmpty())
        return;
    const QString name = uploadName();
    // A name the file system cannot hold as it is (it would be cut at the NUL).
    if (name.isEmpty() || name.contains(QChar(0))) {
        failUpload(400);
        return;
    }
    const QString sub = requestSubPath();
    // The "name" field is not cut at slashes as the part's own file name is, so the joined path is
    // checked as a whole.
    const QString target = targetInServedFolder(sub + QLatin1Char('/') + name);
    if (target.isNull()) {
        failUpload(403);
        return;
    }
    // The next start would remove a file of a partial file's name.
    if (platform::PartialFile::isReservedName(QFileInfo(target).fileName())) {
        failUpload(400, CLanguageManager::getGlobalValueByKey(QStringLiteral("fileNameReserved")));
        return;
    }
    const QFileInfo info(target);
    // A rename cannot put a file in a folder's place. A link to a folder passes, because the
    // rename replaces the link and not what it points to.
    if (info.isDir() && !info.isSymLink()) {
        failUpload(409);
        return;
    }
    // Replaces an existing file of that name in one step, so others see either the old file or the
    // whole new one.
    if (::rename(QFile::encodeName(m_tempPath).constData(), QFile::encodeName(target).constData()) != 0) {
        failUpload(500);
        return;
    }
    // The file now belongs to the folder; with the path emptied, a later dropTempFile has nothing
    // to remove.
    m_tempPath.clear();
    m_stored = true;
}

// Settles what the callbacks left open, once the last piece has been fed. False means that
// m_uploadStatus holds the failure; a body without a boundary made no reader and gives true with
// nothing stored.
bool CWTZHTTPUseConnection::finishBody()
{
    // A body that is not a multipart form, or that ends before its closing boundary.
    if (m_reader && m_uploadStatus == 0 && !m_reader->isFinished())
        failUpload(400);
    // Without a "name" field the file part's own name names it; without
    // either nothing is kept, and the answer says so.
    if (m_fileComplete && !m_stored && m_uploadStatus == 0)
        storeUpload();
    return m_uploadStatus == 0;
}

// The "name" field wins over the part's own file name. When it arrives after the file, progress
// notices can carry the part's name first and the field's value later.
QString CWTZHTTPUseConnection::uploadName() const
{
    return m_TransFileNameValue.isEmpty() ? m_partFileName : m_TransFileNameValue;
}

// Removes what has arrived so far; a file already stored stays, since its temporary path was
// emptied.
void CWTZHTTPUseConnection::abortBody()
{
    dropTempFile();
}

// Only the first failure sets status and text, so one that follows from it cannot hide the cause.
// The temporary file goes in either case.
void CWTZHTTPUseConnection::failUpload(int status, const QString& text)
{
    if (m_uploadStatus == 0) {
        m_uploadStatus = status;
        m_uploadText = text;
    }
    dropTempFile();
}

// Can be called at any time and repeatedly: the descriptor goes back to -1 and the path is
// emptied, so each is released once.
void CWTZHTTPUseConnection::dropTempFile()
{
    m_fileHead.clear();
    if (m_tempFd >= 0) {
        ::close(m_tempFd);
        m_tempFd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
    }
}
