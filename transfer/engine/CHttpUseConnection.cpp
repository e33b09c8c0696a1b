/*
 * Serves HTTP requests one after another on a single socket. Header lines are read until the
 * message is complete, then checked, and the body follows if one is due; the reply is built and
 * written, and the end of its final write starts the next request or closes the socket. Socket
 * callbacks drive each step, and the tag given with a read or write tells which step it belongs
 * to. Request paths are decoded, normalised and resolved through links before they count as lying
 * inside the served folder. Small multipart posts can delete an entry or create a folder there.
 */
#include "transfer/engine/CHttpUseConnection.h"

#include "foundation/engine/CLanguageManager.h"
#include "platform/core/HttpFileResponse.h"
#include "platform/core/HttpTemplateResponse.h"
#include "platform/core/PartialFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QUuid>

#include <sys/stat.h>
#include <sys/statvfs.h>

using platform::HttpMessage;
using platform::HttpResponse;

namespace {

// Goes along with a socket read or write and comes back when it completes. TagResponseFinal leads
// to finishResponse(); TagContinue and TagErrorClose need no follow-up, so socketDidWriteData()
// ignores them.
enum Tag : long {
    TagRequestHeader = 10,
    TagRequestBody = 11,
    TagContinue = 12,
    TagResponseHeader = 20,
    TagResponseBody = 21,
    TagResponseFinal = 30,
    TagErrorClose = 31,
};

// Each marker is the complete name of a form field, not a query string. The name of the entry to
// act on is that field's value.
const QByteArray kDeleteMarker = "_method=delete&__filename=";
const QByteArray kCreateMarker = "_method=createdir&__filename=";

// The character after the root has to be a slash, so that a sibling sharing the prefix does not
// pass: for root /srv/a, the path /srv/ab has a "b" at index 6 and is refused. Both paths have to
// be canonical already.
bool isInside(const QString& path, const QString& root)
{
    return path == root || (path.startsWith(root) && path.at(root.size()) == QLatin1Char('/'));
}

// The components of a folder-relative path with "." dropped and ".."
// applied; nullopt when ".." climbs above the top.
std::optional<QStringList> normalisedComponents(const QString& subPath)
{
    // A NUL would cut the path where the system reads it.
    if (subPath.contains(QChar(0)))
        return std::nullopt;
    // For example a/./b/../c gives a and c, while a/../.. gives nullopt at the second climb. An
    // empty path gives an empty list, which means the top itself.
    QStringList out;
    for (const QString& c : subPath.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (c == QLatin1String("."))
            continue;
        if (c == QLatin1String("..")) {
            if (out.isEmpty())
                return std::nullopt;
            out.removeLast();
            continue;
        }
        out.append(c);
    }
    return out;
}

// Resolves links and dots. The result is empty when the path does not exist, which the callers use
// as their test for existence.
QString canonical(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

// One object shared by all connections and returned by reference, so a change also reaches
// connections already open, at their next use of a limit.
CHttpUseConnection::Limits& CHttpUseConnection::limits()
{
    static Limits value;
    return value;
}

CHttpUseConnection::CHttpUseConnection(qintptr descriptor, const platform::HttpServerConfig& configuration,
                                       const QString& andFilePath)
    : m_config(configuration)
{
    m_asyncSocket = new platform::AsyncSocket(descriptor, this);
    m_asyncSocket->setDelegate(this);
    setM_FilePath(andFilePath);
}

CHttpUseConnection::~CHttpUseConnection()
{
    // The delegate is cleared first, so that disconnecting cannot call back into an object being
    // destroyed.
    if (m_asyncSocket) {
        m_asyncSocket->setDelegate(nullptr);
        m_asyncSocket->disconnect();
    }
    if (m_httpResponse)
        m_httpResponse->connectionDidClose();
}

void CHttpUseConnection::setM_FilePath(const QString& path)
{
    m_FilePathValue = path;
    // Resolved once, here. If the folder does not exist at this moment m_RootPath is empty, and
    // then lookups in the served folder return null and freeSpace() returns -1.
    m_RootPath = canonical(path);
}

void CHttpUseConnection::start()
{
    // A second start would reset the request in progress and queue another header read.
    if (m_started)
        return;
    m_started = true;
    startReadingRequest();
}

// Ends the session with the busy reply in place of any other answer: an unfinished body is
// aborted, a response being sent is dropped, and the socket closes once the reply is written. Does
// nothing after die().
void CHttpUseConnection::giveWay()
{
    if (!m_asyncSocket || m_dead)
        return;
    if (m_bodyInProgress) {
        m_bodyInProgress = false;
        abortBody();
    }
    m_httpResponse.reset();
    m_asyncSocket->writeData(QByteArray(kBusyReply), limits().writeTimeoutMs, TagErrorClose);
    m_asyncSocket->disconnectAfterWriting();
}

void CHttpUseConnection::stop()
{
    if (m_asyncSocket)
        m_asyncSocket->disconnect();
}

// Cleans up once however often it is called, so died() is emitted a single time, and last, when
// the body and the response have been let go.
void CHttpUseConnection::die()
{
    if (m_dead)
        return;
    m_dead = true;
    if (m_bodyInProgress) {
        m_bodyInProgress = false;
        abortBody();
    }
    if (m_httpResponse) {
        m_httpResponse->connectionDidClose();
        m_httpResponse.reset();
    }
    emit died();
}

// HTTP/1.1 connections persist unless the client says close; HTTP/1.0 ones end unless it says
// Keep-Alive. Without a Connection header the answer is therefore false for 1.1 and true for 1.0.
bool CHttpUseConnection::shouldDie() const
{
    const QByteArray connection = m_request.headerField("Connection");
    const QByteArray version = m_request.version();
    if (version == "HTTP/1.1")
        return connection.compare("close", Qt::CaseInsensitive) == 0;
    if (version == "HTTP/1.0")
        return connection.compare("Keep-Alive", Qt::CaseInsensitive) != 0;
    return false;
}

// ---- policy ----------------------------------------------------------------

bool CHttpUseConnection::supportsMethod(const QByteArray& method, const QString&) const
{
    return method == "GET" || method == "HEAD";
}

bool CHttpUseConnection::expectsRequestBodyFromMethod(const QByteArray& method, const QString&) const
{
    // These methods must bring a valid Content-Length or are answered 400. The list is wider than
    // that of supportsMethod(), which as defined here turns POST and PUT away with 405 after that
    // check.
    return method == "POST" || method == "PUT";
}

QStringList CHttpUseConnection::directoryIndexFileNames() const
{
    return {QStringLiteral("index.html"), QStringLiteral("index.htm")};
}

// Maps a request path that is still escaped to a file below the document root. The result is null
// when the path does not decode, climbs above the root or names nothing; a folder stands for the
// first of its index files that exists.
QString CHttpUseConnection::filePathForURI(const QString& path) const
{
    const QString root = canonical(m_config.documentRoot);
    if (root.isEmpty())
        return {};
    QString sub = changeSubPathForUtf8(QString(path).section(QLatin1Char('?'), 0, 0));
    if (sub.isNull())
        return {};
    const std::optional<QStringList> parts = normalisedComponents(sub);
    if (!parts)
        return {};
    // Resolving comes before the inside check because a link below the root may point elsewhere,
    // which the text of the path alone would not show.
    const QString resolved = canonical(root + QLatin1Char('/') + parts->join(QLatin1Char('/')));
    if (resolved.isEmpty() || !isInside(resolved, root))
        return {};
    const QFileInfo info(resolved);
    if (!info.isDir())
        return info.isFile() ? resolved : QString();
    for (const QString& index : directoryIndexFileNames()) {
        const QFileInfo candidate(resolved + QLatin1Char('/') + index);
        if (candidate.isFile())
            return candidate.filePath();
    }
    return {};
}

std::unique_ptr<HttpResponse> CHttpUseConnection::httpResponseForMethod(const QByteArray&, const QString& path)
{
    const QString file = filePathForURI(path);
    if (file.isEmpty())
        return nullptr;
    auto response = std::make_unique<platform::HttpFileResponse>(file);
    if (!response->isValid())
        return nullptr;
    return response;
}

void CHttpUseConnection::setHttpContentType(HttpMessage& response, const QString&) const
{
    response.setHeaderField("Content-Type", "application/octet-stream");
}

// ---- paths -----------------------------------------------------------------

QString CHttpUseConnection::changeSubPathForUtf8(const QString& path)
{
    // Percent escapes are decoded once: %41 becomes A, while %2541 becomes the text %41. A plus
    // sign stays as it is.
    const QByteArray raw = path.toUtf8();
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            bytes.append(raw[i]);
            continue;
        }
        // An escape needs two hex digits after the sign, so abc%4 or %zz makes the whole path
        // invalid. A null string is the error value throughout.
        if (i + 2 >= raw.size() || !std::isxdigit(uchar(raw[i + 1])) || !std::isxdigit(uchar(raw[i + 2])))
            return {};
        bytes.append(char(QByteArray::fromHex(raw.mid(i + 1, 2)).at(0)));
        i += 2;
    }
    if (bytes.contains('\0'))
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    // Bytes that are not UTF-8 are refused instead of replaced, so a path cannot turn into a
    // different name.
    if (decoder.hasError())
        return {};
    // Leading slashes shrink to one: ///a becomes /a.
    while (text.startsWith(QLatin1String("//")))
        text.remove(0, 1);
    return text;
}

// Joins the text only; links and ".." stay in it. resolveInServedFolder() is the one that resolves
// a path and confines it.
QString CHttpUseConnection::getSaveFileRealPath(const QString& path) const
{
    return m_FilePathValue + QLatin1Char('/') + path;
}

QString CHttpUseConnection::requestPath() const
{
    QByteArray target = m_request.url();
    if (target.isNull())
        return {};
    // absolute-form: http://host:port/path
    if (target.startsWith("http://") || target.startsWith("https://")) {
        // The search starts after the scheme's two slashes to find the one that begins the path. A
        // target with a host and no path becomes "/".
        const qsizetype slash = target.indexOf('/', target.indexOf("//") + 2);
        target = slash < 0 ? QByteArray("/") : target.mid(slash);
    }
    const qsizetype query = target.indexOf('?');
    if (query >= 0)
        target.truncate(query);
    const qsizetype fragment = target.indexOf('#');
    if (fragment >= 0)
        target.truncate(fragment);
    // Some clients send UTF-8 unescaped: escape it, so the path is ASCII.
    QByteArray ascii;
    // The byte C3 becomes %C3, for example. Bytes from 80 up have two hex digits, so no padding is
    // needed, and changeSubPathForUtf8() turns them back.
    ascii.reserve(target.size());
    for (char ch : target) {
        if (uchar(ch) < 0x80)
            ascii.append(ch);
        else
            ascii.append('%').append(QByteArray::number(uchar(ch), 16).toUpper());
    }
    return QString::fromLatin1(ascii);
}

QString CHttpUseConnection::requestSubPath() const
{
    return changeSubPathForUtf8(requestPath());
}

QString CHttpUseConnection::getFullPath() const
{
    const QString sub = requestSubPath();
    return sub.isNull() ? QString() : getSaveFileRealPath(sub);
}

// For entries that must exist already: the whole path is resolved, its last component included, so
// a link leading out of the served folder gives null.
QString CHttpUseConnection::resolveInServedFolder(const QString& subPath) const
{
    if (m_RootPath.isEmpty() || subPath.isNull())
        return {};
    const std::optional<QStringList> parts = normalisedComponents(subPath);
    if (!parts)
        return {};
    const QString resolved = canonical(m_RootPath + QLatin1Char('/') + parts->join(QLatin1Char('/')));
    if (resolved.isEmpty() || !isInside(resolved, m_RootPath))
        return {};
    return resolved;
}

// For entries that may not exist yet or may be links themselves: the folder above is resolved and
// the remaining components are appended as they are. The top folder is refused as a target, so a
// form post cannot delete it.
QString CHttpUseConnection::targetInServedFolder(const QString& subPath) const
{
    if (m_RootPath.isEmpty() || subPath.isNull())
        return {};
    const std::optional<QStringList> parts = normalisedComponents(subPath);
    if (!parts || parts->isEmpty())
        return {};
    // The deepest existing folder above the entry, links resolved.
    qsizetype existing = parts->size() - 1;
    QString base;
    // For a/b/c with nothing below a, the first try is a/b, which does not exist, and the next is
    // a, which does. "existing" is then 1, and the result is the resolved a followed by b/c.
    for (; existing >= 0; --existing) {
        const QString candidate = m_RootPath + QLatin1Char('/') + parts->mid(0, existing).join(QLatin1Char('/'));
        base = canonical(candidate);
        if (!base.isEmpty())
            break;
    }
    if (base.isEmpty() || !isInside(base, m_RootPath))
        return {};
    // When folders are missing in between, the deepest existing entry has to be a folder, as
    // nothing can be created below a file.
    if (existing < parts->size() - 1 && !QFileInfo(base).isDir())
        return {};
    return base + QLatin1Char('/') + parts->mid(existing).join(QLatin1Char('/'));
}

QString CHttpUseConnection::requestURI() const
{
    if (m_request.url().isNull())
        return {};
    return QString::fromLatin1(m_request.url());
}

// ---- form posts ------------------------------------------------------------

void CHttpUseConnection::findRequestBoundry()
{
    static const QRegularExpression pattern(QStringLiteral("\\Amultipart/form-data.*boundary=\"?([^\";,]+)\"?"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString type = QString::fromLatin1(m_request.headerField("Content-Type"));
    const QRegularExpressionMatch match = pattern.match(type);
    // The pattern leaves out quotes around the boundary. Two dashes precede it in the body, so a
    // boundary of abc is stored as --abc.
    if (match.hasMatch())
        m_requestBoundry = QStringLiteral("--") + match.captured(1);
}

QByteArray CHttpUseConnection::getStartWithStr(const QByteArray& fieldName) const
{
    // This is how a body has to begin for the field to be recognised; it stops at the quote that
    // closes the field's name.
    return m_requestBoundry.toLatin1() + "\r\nContent-Disposition: form-data; name=\"" + fieldName + '"';
}

QString CHttpUseConnection::getThePostFileName(const QByteArray& body, const QByteArray& startWithStr) const
{
    // What remains is CRLF, CRLF, the value, CRLF and the next boundary. Splitting at CRLF gives
    // two empty pieces and then the value, hence index 2. Text that is not UTF-8 gives null, and
    // the callers then do nothing.
    const QByteArray rest = body.mid(startWithStr.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(rest);
    if (decoder.hasError())
        return {};
    const QStringList pieces = text.split(QStringLiteral("\r\n"));
    if (pieces.size() < 3)
        return {};
    return pieces.at(2);
}

bool CHttpUseConnection::checkIsPostForDeleteFile(const QByteArray& body) const
{
    // The match is at the start of the body, so a form with another field ahead of this one is not
    // taken for a deletion.
    return !m_requestBoundry.isNull() && body.startsWith(getStartWithStr(kDeleteMarker));
}

bool CHttpUseConnection::checkIsPostForCreateDir(const QByteArray& body) const
{
    return !m_requestBoundry.isNull() && body.startsWith(getStartWithStr(kCreateMarker));
}

void CHttpUseConnection::doDeleteFile(const QByteArray& body)
{
    const QString name = getThePostFileName(body, getStartWithStr(kDeleteMarker));
    const QString sub = requestSubPath();
    if (name.isEmpty() || sub.isNull())
        return;
    // The name is joined to the request's folder before normalising, so the joined path as a whole
    // is held to the served folder.
    const QString target = targetInServedFolder(sub + QLatin1Char('/') + name);
    if (target.isNull())
        return;
    const QFileInfo info(target);
    // exists() follows links and is false for a link whose target is gone; the second test lets
    // such a link be removed too.
    if (!info.exists() && !info.isSymLink())
        return;
    // A link is removed itself, never what it points to.
    if (info.isDir() && !info.isSymLink())
        QDir(target).removeRecursively();
    else
        QFile::remove(target);
}

// A text returned is the reason for a refusal and becomes the body of a 400 reply.
QString CHttpUseConnection::doCreateDir(const QByteArray& body)
{
    const QString name = getThePostFileName(body, getStartWithStr(kCreateMarker));
    const QString sub = requestSubPath();
    if (name.isEmpty() || sub.isNull())
        return {};
    // One folder per name: a "/" would make nested ones without a word.
    if (name.contains(QLatin1Char('/')))
        return CLanguageManager::getGlobalValueByKey(QStringLiteral("nameHasSlash"));
    // The next start would remove an entry of a partial file's name.
    if (platform::PartialFile::isReservedName(name))
        return CLanguageManager::getGlobalValueByKey(QStringLiteral("fileNameReserved"));
    const QString target = targetInServedFolder(sub + QLatin1Char('/') + name);
    // mkpath() also makes missing folders above the new one and accepts a folder that is already
    // there.
    if (!target.isNull())
        QDir().mkpath(target);
    return {};
}

// Returns true once the post has been acted on and answered, so onBodyPiece() has to stop there.
// False leaves the body to processDataChunk().
bool CHttpUseConnection::isPostForDoSumeThing(const QByteArray& body)
{
    if (body.size() > limits().formPostMax)
        return false;
    QString refusal;
    if (checkIsPostForDeleteFile(body))
        doDeleteFile(body);
    else if (checkIsPostForCreateDir(body))
        refusal = doCreateDir(body);
    else
        return false;
    // The body is complete, so the flag goes down first; otherwise handleErrorResponse() would
    // call abortBody() for it.
    m_bodyInProgress = false;
    if (!refusal.isEmpty())
        handleErrorResponse(400, false, refusal);
    else
        replyToHTTPRequest();
    return true;
}

// ---- request checks --------------------------------------------------------

bool CHttpUseConnection::isRequestFromOtherOrigin() const
{
    // A request counts as foreign when its Host is not an address, localhost or this machine's
    // name, when the browser labels it cross-site, or when its Origin names another host or port.
    // A request with none of these headers passes, since clients other than browsers may leave
    // them out.
    const QByteArray host = m_request.headerField("Host").toLower();
    // A page served from a name that is not this machine's (DNS rebinding).
    if (!host.isNull()) {
        QUrl hostUrl(QStringLiteral("http://") + QString::fromLatin1(host));
        const QString name = hostUrl.host();
        const bool isAddress = !QHostAddress(name).isNull();
        const QString local = QHostInfo::localHostName().toLower();
        const bool known = isAddress || name == QLatin1String("localhost") || (!local.isEmpty()
            && (name == local || name == local + QLatin1String(".local")
                || name == local + QLatin1Char('.') + QHostInfo::localDomainName().toLower()));
        if (!hostUrl.isValid() || !known)
            return true;
    }
    if (m_request.headerField("Sec-Fetch-Site").compare("cross-site", Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray origin = m_request.headerField("Origin");
    if (origin.isNull())
        return false;
    if (host.isNull())
        return true;
    const QUrl originUrl(QString::fromLatin1(origin));
    const QUrl hostUrl(QStringLiteral("http://") + QString::fromLatin1(host));
    // An Origin of "null", which browsers send for opaque origins, has no scheme and is refused
    // here.
    if (!originUrl.isValid() || originUrl.scheme() != QLatin1String("http"))
        return true;
    // A port left out counts as 80 on both sides, so localhost equals localhost:80 but not
    // localhost:8080.
    return originUrl.host().compare(hostUrl.host(), Qt::CaseInsensitive) != 0
        || originUrl.port(80) != hostUrl.port(80);
}

// Bytes open to ordinary users: f_bavail leaves out reserved blocks and counts in units of
// f_frsize, so 1000 blocks of 4096 make 4096000. A failure gives -1, which onHeaderLine() takes as
// unknown and skips its check.
qint64 CHttpUseConnection::freeSpace() const
{
    struct statvfs st {};
    if (m_RootPath.isEmpty() || ::statvfs(QFile::encodeName(m_RootPath).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

// ---- reading requests --------------------------------------------------------

void CHttpUseConnection::resetRequest()
{
    // The object serves several requests on one socket, so what belongs to the previous one must
    // not show through in the next.
    m_request = HttpMessage();
    m_numHeaderLines = 0;
    m_sentResponseHeaders = false;
    m_requestContentLength = 0;
    m_requestContentLengthReceived = 0;
    m_ranges.clear();
    m_rangesHeaders.clear();
    m_rangesBoundry.clear();
    m_rangeIndex = 0;
    m_sendingChunked = false;
    m_finalQueued = false;
}

void CHttpUseConnection::startReadingRequest()
{
    resetRequest();
    // The limit is meant for the text of a line, hence 2 more for its CRLF. The timeout is given
    // anew for each line.
    m_asyncSocket->readDataToData("\r\n", limits().headerTimeoutMs, limits().headerLineMax + 2, TagRequestHeader);
}

void CHttpUseConnection::socketDidReadData(platform::AsyncSocket*, const QByteArray& data, long tag)
{
    if (tag == TagRequestHeader)
        onHeaderLine(data);
    else if (tag == TagRequestBody)
        onBodyPiece(data);
}

// Gathers the header line by line, then runs the checks before any of the body is read. Refusals
// here close the connection, because the bytes of an unread body would otherwise be taken for the
// next request.
void CHttpUseConnection::onHeaderLine(const QByteArray& line)
{
    // A stranger that sends gives way after those that stay silent.
    markEngaged();
    // Blank lines before a request line (left over after a body) are skipped.
    if (m_numHeaderLines == 0 && line == "\r\n") {
        m_asyncSocket->readDataToData("\r\n", limits().headerTimeoutMs, limits().headerLineMax + 2, TagRequestHeader);
        return;
    }
    if (!m_request.appendData(line)) {
        handleErrorResponse(400, true);
        return;
    }
    if (!m_request.isHeaderComplete()) {
        // Too many lines end the connection without a reply. With a limit of 100, the 101st line
        // that still leaves the header incomplete does so.
        if (++m_numHeaderLines > quint32(limits().headerLinesMax)) {
            m_asyncSocket->disconnect();
            return;
        }
        m_asyncSocket->readDataToData("\r\n", limits().headerTimeoutMs, limits().headerLineMax + 2, TagRequestHeader);
        return;
    }

    const QByteArray method = m_request.method();
    const QString path = requestPath();
    findRequestBoundry();

    // We do not decode chunked request bodies.
    if (!m_request.headerField("Transfer-Encoding").isNull()) {
        handleErrorResponse(400, true);
        return;
    }
    const QByteArray lengthText = m_request.headerField("Content-Length");
    bool lengthOk = false;
    qint64 length = 0;
    if (!lengthText.isNull()) {
        bool digits = !lengthText.isEmpty();
        // toLongLong() alone would accept a sign or surrounding blanks, so each character has to
        // be a digit. An empty value is invalid, and one too large for 64 bits leaves lengthOk
        // false.
        for (char c : lengthText)
            digits = digits && std::isdigit(uchar(c));
        length = digits ? lengthText.toLongLong(&lengthOk) : 0;
        lengthOk = lengthOk && digits;
    }
    // Methods with a body need a valid length. The others may leave it out or send 0; a length of
    // 5 is refused, as those bytes would not be read as a body.
    if (expectsRequestBodyFromMethod(method, path)) {
        if (!lengthOk) {
            handleErrorResponse(400, true);
            return;
        }
        m_requestContentLength = length;
    } else if (!lengthText.isNull() && (!lengthOk || length != 0)) {
        handleErrorResponse(400, true);
        return;
    }

    m_requestContentLengthReceived = 0;
    startPostClearData();
    if (!supportsMethod(method, path)) {
        handleErrorResponse(405, true);
        return;
    }
    // A path that does not decode names nothing.
    if (requestSubPath().isNull()) {
        handleErrorResponse(400, true);
        return;
    }
    // Asked before the body is read and before a reply is looked up, so a session turned away
    // costs no more than its header.
    if (!becomeKnown()) {
        giveWay();
        return;
    }
    if (method == "POST" || method == "PUT") {
        if (isRequestFromOtherOrigin()) {
            handleErrorResponse(403, true);
            return;
        }
        const qint64 free = freeSpace();
        // Refused now instead of when the disk fills up halfway through the body.
        if (free >= 0 && m_requestContentLength > free) {
            handleErrorResponse(413, true);
            return;
        }
    }
    prepareForBodyWithSize(m_requestContentLength);

    if (m_requestContentLength > 0) {
        // The client may hold its body back until it sees this interim reply, so it is queued
        // ahead of the body read. HTTP/1.0 has no such reply.
        if (m_request.version() == "HTTP/1.1"
            && m_request.headerField("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
            m_asyncSocket->writeData("HTTP/1.1 100 Continue\r\n\r\n", limits().writeTimeoutMs, TagContinue);
        // Set from here until the last piece is in, so that a connection lost in between leads to
        // abortBody().
        m_bodyInProgress = true;
        readNextBodyPiece();
    } else {
        replyToHTTPRequest();
    }
}

void CHttpUseConnection::readNextBodyPiece()
{
    // With 10000 bytes announced and 6000 received, 4000 remain. No read asks for more, as later
    // bytes belong to the next request.
    const qint64 remaining = m_requestContentLength - m_requestContentLengthReceived;
    // Handed over where it lies in the socket's buffer: no copy of the body.
    // A body small enough to be a form post is read whole; a larger one in
    // the pieces that have arrived, so a fast client's lands in large writes
    // and a slow one's progress is still told as it comes.
    if (m_requestContentLength <= limits().formPostMax)
        m_asyncSocket->readDataToLengthInPlace(remaining, limits().bodyIdleTimeoutMs, TagRequestBody);
    else
        m_asyncSocket->readAvailableInPlace(std::min(remaining, limits().bodyPieceMax), limits().bodyIdleTimeoutMs,
                                            TagRequestBody);
}

void CHttpUseConnection::onBodyPiece(const QByteArray& piece)
{
    m_requestContentLengthReceived += piece.size();
    // The last piece of a long body makes this true as well; comparing the piece's own size with
    // the full length then tells a form post that came in one read from such a piece.
    const bool whole = m_requestContentLengthReceived == m_requestContentLength;
    // A small form post is a whole body on its own.
    if (whole && piece.size() == m_requestContentLength && isPostForDoSumeThing(piece))
        return;
    processDataChunk(piece);
    // Handling the piece may have closed the socket, and then nobody is left to read from or
    // answer.
    if (!m_asyncSocket->isConnected())
        return;
    if (!whole) {
        readNextBodyPiece();
        return;
    }
    // Lowered before finishBody(), so that a failure answered through handleErrorResponse() does
    // not abort a body that has ended. The connection may stay open, because the body was read in
    // full.
    m_bodyInProgress = false;
    if (!finishBody()) {
        handleErrorResponse(failedBodyStatus(), false, failedBodyText());
        return;
    }
    replyToHTTPRequest();
}

// ---- replying ------------------------------------------------------------------

QByteArray CHttpUseConnection::dateHeaderValue()
{
    // The C locale keeps day and month names in English whatever the user's language, as the HTTP
    // date format demands.
    return QLocale::c()
        .toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
        .toLatin1();
}

QByteArray CHttpUseConnection::preprocessResponse(HttpMessage& response) const
{
    response.setHeaderField("Date", dateHeaderValue());
    response.setHeaderField("Accept-Ranges", "bytes");
    response.setHeaderField("X-Content-Type-Options", "nosniff");
    // The response's own fields are applied after the common ones. Error replies add none, because
    // handleErrorResponse() drops m_httpResponse first.
    if (m_httpResponse)
        for (const auto& [name, value] : m_httpResponse->httpHeaders())
            response.setHeaderField(name, value);
    return response.messageData();
}

QByteArray CHttpUseConnection::preprocessErrorResponse(HttpMessage& response) const
{
    return preprocessResponse(response);
}

void CHttpUseConnection::addConnectionHeader(HttpMessage& response, bool closing) const
{
    // HTTP/1.1 stays open by default, so the header is needed for closing alone; an HTTP/1.0
    // client has to be told that the connection is kept.
    if (closing)
        response.setHeaderField("Connection", "close");
    else if (m_request.version() == "HTTP/1.0")
        response.setHeaderField("Connection", "keep-alive");
}

// Sends an error status with an optional plain text. Callers pass close as true when part of the
// request may still be unread; otherwise shouldDie() decides.
void CHttpUseConnection::handleErrorResponse(int status, bool close, const QString& text)
{
    QByteArray version = m_request.version();
    if (version != "HTTP/1.0")
        version = "HTTP/1.1";
    HttpMessage response(status, {}, version);
    const QByteArray body = text.toUtf8();
    response.setHeaderField("Content-Length", QByteArray::number(body.size()));
    if (!body.isEmpty())
        response.setHeaderField("Content-Type", "text/plain; charset=utf-8");
    const bool closing = close || shouldDie();
    addConnectionHeader(response, closing);
    if (m_bodyInProgress) {
        m_bodyInProgress = false;
        abortBody();
    }
    m_httpResponse.reset();
    // HEAD gets the length the body would have, but not the body.
    const QByteArray data = preprocessErrorResponse(response) + (m_request.method() == "HEAD" ? QByteArray() : body);
    // After TagErrorClose nothing more is started, whereas TagResponseFinal goes through
    // finishResponse() to the next request.
    if (closing) {
        m_asyncSocket->writeData(data, limits().writeTimeoutMs, TagErrorClose);
        m_asyncSocket->disconnectAfterWriting();
    } else {
        m_asyncSocket->writeData(data, limits().writeTimeoutMs, TagResponseFinal);
    }
}

void CHttpUseConnection::replyToHTTPRequest()
{
    const QByteArray version = m_request.version();
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        handleErrorResponse(505, false);
        return;
    }
    if (m_request.headerField("Upgrade").compare("websocket", Qt::CaseInsensitive) == 0) {
        handleErrorResponse(404, false);
        return;
    }
    // The path is handed over still escaped, since filePathForURI() decodes it; decoding here as
    // well would do it twice.
    m_httpResponse = httpResponseForMethod(m_request.method(), requestPath());
    if (!m_httpResponse) {
        handleErrorResponse(404, false);
        return;
    }
    // HTTP/1.0 does not know chunked coding, so a template page for it is sent with its length.
    if (auto* page = dynamic_cast<platform::HttpTemplateResponse*>(m_httpResponse.get()))
        page->setChunked(version == "HTTP/1.1");
    sendResponseHeadersAndBody();
}

void CHttpUseConnection::sendResponseHeadersAndBody()
{
    HttpResponse* response = m_httpResponse.get();
    if (response->delayResponseHeaders())
        return;
    const bool chunked = response->isChunked();
    const qint64 length = chunked ? 0 : response->contentLength();
    const QByteArray version = m_request.version();
    const bool isHead = m_request.method() == "HEAD";

    m_ranges.clear();
    const QByteArray rangeHeader = m_request.headerField("Range");
    // Ranges that do not parse are ignored and the whole content goes out. The list is cleared
    // because the parser can fail with some items already added. Chunked content has no length to
    // measure ranges against.
    if (!chunked && !rangeHeader.isNull() && !parseRangeRequest(rangeHeader, length, m_ranges))
        m_ranges.clear();

    HttpMessage message(m_ranges.isEmpty() ? response->status() : 206, {}, version);
    m_rangesHeaders.clear();
    if (m_ranges.size() == 1) {
        // The end in Content-Range is inclusive: offset 0 with length 500 out of 1200 reads "bytes
        // 0-499/1200".
        const Range& r = m_ranges.first();
        message.setHeaderField("Content-Length", QByteArray::number(r.length));
        message.setHeaderField("Content-Range", "bytes " + QByteArray::number(r.offset) + '-'
                                   + QByteArray::number(r.offset + r.length - 1) + '/' + QByteArray::number(length));
        setHttpContentType(message, requestSubPath());
    } else if (m_ranges.size() > 1) {
        m_rangesBoundry = QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1();
        qint64 total = 0;
        // The announced length has to match what is written later byte for byte, so the part
        // headers are built once, measured here and kept in m_rangesHeaders for sending.
        for (const Range& r : m_ranges) {
            const QByteArray header = "\r\n--" + m_rangesBoundry + "\r\nContent-Range: bytes " + QByteArray::number(r.offset)
                + '-' + QByteArray::number(r.offset + r.length - 1) + '/' + QByteArray::number(length) + "\r\n\r\n";
            m_rangesHeaders.append(header);
            total += header.size() + r.length;
        }
        // The 8 covers the four characters on either side of the boundary. With the 36 characters
        // of a UUID the closing line adds 44.
        total += 8 + m_rangesBoundry.size(); // "\r\n--" boundary "--\r\n"
        message.setHeaderField("Content-Type", "multipart/byteranges; boundary=" + m_rangesBoundry);
        message.setHeaderField("Content-Length", QByteArray::number(total));
    } else if (chunked) {
        message.setHeaderField("Transfer-Encoding", "chunked");
    } else {
        message.setHeaderField("Content-Length", QByteArray::number(length));
        const QString path = requestPath();
        if (path.endsWith(QLatin1String(".css")))
            message.setHeaderField("Content-Type", "text/css");
        else if (path.endsWith(QLatin1String(".js")))
            message.setHeaderField("Content-Type", "text/javascript");
        else
            setHttpContentType(message, requestSubPath());
    }
    const bool closing = shouldDie();
    addConnectionHeader(message, closing);
    const QByteArray head = preprocessResponse(message);
    m_sentResponseHeaders = true;

    // No body follows, either because HEAD forbids one or because there is nothing in it, so the
    // head is itself the final write.
    if (isHead || (!chunked && length == 0)) {
        m_asyncSocket->writeData(head, limits().writeTimeoutMs, TagResponseFinal);
        return;
    }
    const int fd = chunked ? -1 : response->fileDescriptor();
    if (fd >= 0) {
        // A file: the kernel sends the bytes (no copy through this process).
        const int idle = limits().bodyIdleTimeoutMs;
        // All writes are queued at once and in order. The last one alone carries TagResponseFinal,
        // so finishResponse() does not run while earlier parts are waiting.
        m_asyncSocket->writeData(head, limits().writeTimeoutMs, TagResponseHeader);
        if (m_ranges.isEmpty()) {
            m_asyncSocket->writeFile(fd, 0, length, idle, TagResponseFinal);
        } else if (m_ranges.size() == 1) {
            m_asyncSocket->writeFile(fd, m_ranges.first().offset, m_ranges.first().length, idle, TagResponseFinal);
        } else {
            for (int i = 0; i < m_ranges.size(); ++i) {
                m_asyncSocket->writeData(m_rangesHeaders.at(i), idle, TagResponseBody);
                m_asyncSocket->writeFile(fd, m_ranges.at(i).offset, m_ranges.at(i).length, idle, TagResponseBody);
            }
            m_asyncSocket->writeData("\r\n--" + m_rangesBoundry + "--\r\n", idle, TagResponseFinal);
        }
        return;
    }
    // Bytes from memory, in pieces read as the socket drains.
    m_sendingChunked = chunked;
    m_rangeIndex = 0;
    if (!m_ranges.isEmpty())
        response->setOffset(m_ranges.first().offset);
    m_asyncSocket->writeData(head, limits().writeTimeoutMs, TagResponseHeader);
    // The first part's header goes out here; the others are queued in sendNextMemoryPiece() when
    // their range begins.
    if (m_ranges.size() > 1)
        m_asyncSocket->writeData(m_rangesHeaders.first(), limits().bodyIdleTimeoutMs, TagResponseHeader);
    sendNextMemoryPiece();
}

// Queues more content when the socket's backlog has room, and runs again as writes complete. With
// a limit of 64 KB and 20 KB waiting, at most 44 KB are read, so the backlog stays near the limit
// however long the content is.
void CHttpUseConnection::sendNextMemoryPiece()
{
    HttpResponse* response = m_httpResponse.get();
    if (!response || m_finalQueued || !m_asyncSocket->isConnected())
        return;
    const qint64 waiting = m_asyncSocket->bytesToWrite();
    if (waiting >= limits().responsePieceMax)
        return;
    const qint64 room = limits().responsePieceMax - waiting;
    const int idle = limits().bodyIdleTimeoutMs;

    if (m_sendingChunked) {
        const QByteArray piece = response->readDataOfLength(room);
        const bool last = response->isDone();
        // A chunk is its size in hexadecimal, CRLF, the data and CRLF: 26 bytes are announced as
        // 1a. An empty piece is left out, since a chunk of size zero would end the body early.
        QByteArray out;
        if (!piece.isEmpty())
            out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
        if (last) {
            out += "0\r\n\r\n";
            m_finalQueued = true;
            m_asyncSocket->writeData(out, idle, TagResponseFinal);
        } else if (!out.isEmpty()) {
            m_asyncSocket->writeData(out, idle, TagResponseBody);
        }
        return;
    }
    if (m_ranges.isEmpty()) {
        const QByteArray piece = response->readDataOfLength(room);
        if (piece.isEmpty() && !response->isDone()) {
            // The body ended before its length: the client must not wait.
            m_asyncSocket->disconnect();
            return;
        }
        m_finalQueued = response->isDone();
        m_asyncSocket->writeData(piece, idle, m_finalQueued ? TagResponseFinal : TagResponseBody);
        return;
    }
    const Range& range = m_ranges.at(m_rangeIndex);
    // What is left follows from the response's own position: a range of 50 bytes at offset 100,
    // read up to 130, leaves 150 - 130 = 20.
    const qint64 left = range.offset + range.length - response->offset();
    const QByteArray piece = response->readDataOfLength(std::min(left, room));
    // The length has been announced already, so content that ends inside a range can be signalled
    // only by closing the connection.
    if (piece.isEmpty()) {
        m_asyncSocket->disconnect();
        return;
    }
    const bool rangeDone = response->offset() >= range.offset + range.length;
    if (!rangeDone) {
        m_asyncSocket->writeData(piece, idle, TagResponseBody);
        return;
    }
    // After the last of several ranges the closing boundary is still owed; a single range ends
    // with its own data.
    if (m_rangeIndex + 1 >= m_ranges.size()) {
        m_finalQueued = true;
        if (m_ranges.size() > 1) {
            m_asyncSocket->writeData(piece, idle, TagResponseBody);
            m_asyncSocket->writeData("\r\n--" + m_rangesBoundry + "--\r\n", idle, TagResponseFinal);
        } else {
            m_asyncSocket->writeData(piece, idle, TagResponseFinal);
        }
        return;
    }
    m_asyncSocket->writeData(piece, idle, TagResponseBody);
    // The next range's header is queued behind the data just written, and its first bytes follow
    // when a write completes.
    ++m_rangeIndex;
    response->setOffset(m_ranges.at(m_rangeIndex).offset);
    m_asyncSocket->writeData(m_rangesHeaders.at(m_rangeIndex), idle, TagResponseBody);
}

void CHttpUseConnection::socketDidWriteData(platform::AsyncSocket*, long tag)
{
    switch (tag) {
    case TagResponseBody:
    case TagResponseHeader:
        // Content sent from a file was queued in full at once and needs nothing more here.
        if (m_httpResponse && m_httpResponse->fileDescriptor() < 0 && !m_finalQueued)
            sendNextMemoryPiece();
        break;
    case TagResponseFinal:
        finishResponse();
        break;
    default:
        break;
    }
}

void CHttpUseConnection::finishResponse()
{
    if (m_httpResponse) {
        m_httpResponse->connectionDidClose();
        m_httpResponse.reset();
    }
    m_ranges.clear();
    m_rangesHeaders.clear();
    // shouldDie() reads the request's headers, so it has to be asked before startReadingRequest()
    // clears them.
    if (shouldDie())
        m_asyncSocket->disconnectAfterWriting();
    else
        startReadingRequest();
}

void CHttpUseConnection::socketDidDisconnect(platform::AsyncSocket*, const QString&)
{
    die();
}

// ---- ranges ----------------------------------------------------------------------

bool CHttpUseConnection::parseRangeRequest(const QByteArray& rangeHeader, qint64 contentLength, QList<Range>& ranges)
{
    // With a length of 1000, bytes=0-99 gives offset 0 and length 100, bytes=500- gives 500 and
    // 500, bytes=-200 gives 800 and 200, and a lone bytes=5 gives 5 and 1. One bad item, such as
    // an end past the content, fails the whole header.
    ranges.clear();
    const qsizetype eq = rangeHeader.indexOf('=');
    if (eq < 0 || rangeHeader.left(eq).trimmed().toLower() != "bytes")
        return false;
    // Accepts digits alone, so signs and inner blanks fail, as does a number too large for 64
    // bits.
    const auto number = [](const QByteArray& text, qint64& out) {
        if (text.isEmpty())
            return false;
        for (char c : text)
            if (!std::isdigit(uchar(c)))
                return false;
        bool ok = false;
        out = text.toLongLong(&ok);
        return ok;
    };
    const qint64 N = contentLength;
    for (const QByteArray& rawItem : rangeHeader.mid(eq + 1).trimmed().split(',')) {
        const QByteArray item = rawItem.trimmed();
        const qsizetype dash = item.indexOf('-');
        Range r;
        if (dash < 0) {
            qint64 a = 0;
            if (!number(item, a) || a >= N)
                return false;
            r = {a, 1};
        } else if (dash == 0) {
            qint64 n = 0;
            if (!number(item.mid(1), n) || n == 0 || n > N)
                return false;
            r = {N - n, n};
        } else {
            qint64 a = 0;
            if (!number(item.left(dash), a) || a >= N)
                return false;
            const QByteArray end = item.mid(dash + 1);
            if (end.isEmpty()) {
                r = {a, N - a};
            } else {
                qint64 b = 0;
                if (!number(end, b) || b < a || b >= N)
                    return false;
                r = {a, b - a + 1};
            }
        }
        ranges.append(r);
    }
    if (ranges.isEmpty())
        return false;
    // Once sorted by offset, comparing neighbours is enough to find an overlap: 0-99 with 100-199
    // is accepted, 0-99 with 50-149 is refused. The parts are sent in this order, not in the
    // client's.
    std::sort(ranges.begin(), ranges.end(), [](const Range& x, const Range& y) { return x.offset < y.offset; });
    for (qsizetype i = 1; i < ranges.size(); ++i)
        if (ranges[i].offset < ranges[i - 1].offset + ranges[i - 1].length) {
            ranges.clear();
            return false;
        }
    return true;
}
