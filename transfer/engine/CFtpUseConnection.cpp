#include "transfer/engine/CFtpUseConnection.h"

#include "foundation/engine/CChangeType.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PathResolver.h"
#include "platform/core/PosixIo.h"
#include "platform/core/TcpListener.h"
#include "platform/core/TcpState.h"
#include "transfer/engine/CFtpUseDataConnection.h"
#include "transfer/engine/CFtpUseServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHash>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An IPv4 address mapped into IPv6 compares as the IPv4 address.
QHostAddress ftpPlainAddress(const QHostAddress& address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

QHostAddress ftpPeerOf(int descriptor)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof(storage);
    if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return {};
    return ftpPlainAddress(QHostAddress(reinterpret_cast<sockaddr*>(&storage)));
}

const QString kFtpTransferComplete = QStringLiteral("226 Transfer complete.");
const QString kFtpTransferAborted = QStringLiteral("426 Connection closed; transfer aborted.");
// Replies a client has not read yet, beyond which its commands wait.
constexpr qint64 kFtpRepliesMax = 256 * 1024;
constexpr qint64 kFtpReadPiece = 64 * 1024;
// How long the reply to an upload may wait for the client's acknowledgement
// before the connection counts as failed.
constexpr int kFtpReplyAckTimeoutMs = 30 * 1000;
// How long after that acknowledgement a reset still takes the upload back:
// a client killed mid-upload resets its control connection within moments
// of the reply (its system may acknowledge the reply while it closes its
// descriptors); a network's reset comes later.
constexpr int kFtpReplyGraceMs = 250;
const QString kFtpBadArguments = QStringLiteral("501 Syntax error in parameters or arguments.");

// A new entry may not take the name of a partial file: the next start
// would remove it. The reply to one that tries, or nothing.
QString ftpReservedReply(const QString& newName, const QString& asSent)
{
    if (!platform::PartialFile::isReservedName(newName))
        return {};
    return QStringLiteral("553 %1: %2").arg(asSent, CLanguageManager::getGlobalValueByKey(QStringLiteral("fileNameReserved")));
}

} // namespace

CFtpUseConnection::CFtpUseConnection(qintptr descriptor, CFtpUseServer* forServer, QObject* parent)
    : QObject(parent)
    , m_server(forServer)
    , m_base(forServer->baseDir())
    , m_currentDir(forServer->baseDir())
{
    m_socket = new QTcpSocket(this);
    if (!m_socket->setSocketDescriptor(descriptor)) {
        // The socket did not take it (the client may be gone already).
        ::close(int(descriptor));
        m_ended = true;
        m_leftServer = true;
    }
    // What the session has not taken yet stays with the kernel.
    m_socket->setReadBufferSize(kFtpReadPiece);
    // Each reply is written whole: it leaves at once, not held until the
    // client acknowledges the one before (which it may delay).
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &CFtpUseConnection::onReadyRead);
    // Commands wait while the client does not read the replies.
    connect(m_socket, &QTcpSocket::bytesWritten, this, [this] {
        if (!m_in.isEmpty() || m_socket->bytesAvailable() > 0)
            onReadyRead();
    });
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        // The client is gone: an upload still running is not kept, nor one
        // whose data had ended unless the client asked to quit after it,
        // nor one put in place whose reply its system did not acknowledge.
        takeWaitingData();
        settleUpload();
        // An end in order after the reply (the client read it: a system
        // closes a socket holding unread data with a reset) keeps it too.
        if (m_placed.watching)
            endPlaced(judgeReply(false) == ReplyVerdict::Keep);
        abortTransfer();
        m_ended = true;
        leaveServer();
    });
    m_replyCheck = new QTimer(this);
    m_replyCheck->setSingleShot(true);
    connect(m_replyCheck, &QTimer::timeout, this, &CFtpUseConnection::checkPlaced);
    // A stranger holds its place only briefly.
    m_loginDeadline = new QTimer(this);
    m_loginDeadline->setSingleShot(true);
    connect(m_loginDeadline, &QTimer::timeout, this, [this] {
        if (m_loggedIn || (m_ticket && m_ticket->isKnown()))
            return;
        sendMessage(QStringLiteral("421 Login timeout."));
        endSession();
    });
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    connect(m_idle, &QTimer::timeout, this, [this] {
        if (m_transfer.started) {
            restartIdleTimer();
            return;
        }
        sendMessage(QStringLiteral("421 Timeout."));
        endSession();
    });
}

CFtpUseConnection::~CFtpUseConnection()
{
    // The socket, a child, may still signal while it goes.
    m_socket->disconnect(this);
    m_idle->disconnect(this);
    m_replyCheck->disconnect(this);
    m_loginDeadline->disconnect(this);
    abortTransfer();
    // The server stops: a reply still on its way is taken as told.
    if (m_placed.watching)
        endPlaced(judgeReply(false) != ReplyVerdict::Drop);
    dropDataChannel();
}

void CFtpUseConnection::start()
{
    m_socket->write("220 Vemrisk server ready.\r\n");
    restartIdleTimer();
    m_loginDeadline->start(m_server->options().loginTimeoutMs);
}

void CFtpUseConnection::restartIdleTimer()
{
    m_idle->start(m_server->options().idleTimeoutMs);
}

void CFtpUseConnection::endSession()
{
    if (m_ended)
        return;
    m_ended = true;
    abortTransfer();
    dropDataChannel();
    // The session ends from this side: a client that was still there keeps
    // its upload (the reply still reaches it).
    if (m_placed.watching)
        endPlaced(judgeReply(false) != ReplyVerdict::Drop);
    m_idle->stop();
    m_socket->disconnectFromHost();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        leaveServer();
}

void CFtpUseConnection::leaveServer()
{
    if (m_leftServer)
        return;
    m_leftServer = true;
    m_server->closeConnection(this);
}

QHostAddress CFtpUseConnection::connectionAddress() const
{
    return ftpPlainAddress(m_socket->peerAddress());
}

// ---- reading commands --------------------------------------------------------------

void CFtpUseConnection::onReadyRead()
{
    const int lineMax = m_server->options().lineMax;
    while (!m_ended) {
        // Commands wait until an ended upload is kept or dropped, and
        // until a login is answered.
        if (m_transfer.settling || m_loginWaiting)
            return;
        if (m_socket->bytesToWrite() > kFtpRepliesMax)
            return;
        const qsizetype end = m_in.indexOf('\n');
        if (end < 0 && m_in.size() <= lineMax + 1 && m_socket->bytesAvailable() > 0) {
            m_in += m_socket->read(kFtpReadPiece);
            continue;
        }
        if ((end >= 0 || m_in.size() > lineMax) && m_placed.watching) {
            // A client that sends after the reply to its upload, once it has
            // the reply, outlived its data.
            if (judgeReply(true) == ReplyVerdict::Keep)
                endPlaced(true);
            else
                checkPlaced();
        }
        if ((end < 0 && m_in.size() > lineMax) || end > lineMax + 1) {
            // Nothing of the rest of such a line can be trusted: the session ends.
            sendMessage(QStringLiteral("500 Command line too long."));
            endSession();
            return;
        }
        if (end < 0)
            return;
        const QByteArray line = m_in.left(end + 1);
        m_in.remove(0, end + 1);
        restartIdleTimer();
        processDataRead(line);
    }
}

void CFtpUseConnection::processDataRead(const QByteArray& line)
{
    // A stranger that speaks gives way after those that stay silent.
    if (m_ticket && !m_loggedIn)
        m_ticket->setEngaged();
    // The line's own end, LF or CR LF; any other CR belongs to the line.
    QByteArray bytes = line;
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    // Telnet interrupt and synch before an ABOR.
    while (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF)
        bytes.remove(0, 2);
    while (!bytes.isEmpty() && static_cast<unsigned char>(bytes[0]) >= 0xF0 && static_cast<unsigned char>(bytes[0]) <= 0xF4)
        bytes.remove(0, 1);
    if (bytes.isEmpty())
        return;
    const QString text = CChangeType::decodeGb18030(bytes);
    if (text.isNull()) {
        sendMessage(QStringLiteral("500 Command line is not valid GB 18030."));
        return;
    }
    processCommand(text.split(QLatin1Char(' ')));
}

const QHash<QString, CFtpUseConnection::Handler>& CFtpUseConnection::handlers()
{
    static const QHash<QString, Handler> table{
        {QStringLiteral("doUser:arguments:"), &CFtpUseConnection::doUser},
        {QStringLiteral("doPass:arguments:"), &CFtpUseConnection::doPass},
        {QStringLiteral("doQuit:arguments:"), &CFtpUseConnection::doQuit},
        {QStringLiteral("doStat:arguments:"), &CFtpUseConnection::doStat},
        {QStringLiteral("doFeat:arguments:"), &CFtpUseConnection::doFeat},
        {QStringLiteral("doList:arguments:"), &CFtpUseConnection::doList},
        {QStringLiteral("doNlst:arguments:"), &CFtpUseConnection::doNlst},
        {QStringLiteral("doPwd:arguments:"), &CFtpUseConnection::doPwd},
        {QStringLiteral("doNoop:arguments:"), &CFtpUseConnection::doNoop},
        {QStringLiteral("doSyst:arguments:"), &CFtpUseConnection::doSyst},
        {QStringLiteral("doType:arguments:"), &CFtpUseConnection::doType},
        {QStringLiteral("doOpts:arguments:"), &CFtpUseConnection::doOpts},
        {QStringLiteral("doCwd:arguments:"), &CFtpUseConnection::doCwd},
        {QStringLiteral("doCdUp:arguments:"), &CFtpUseConnection::doCdUp},
        {QStringLiteral("doMkdir:arguments:"), &CFtpUseConnection::doMkdir},
        {QStringLiteral("doDele:arguments:"), &CFtpUseConnection::doDele},
        {QStringLiteral("doRnfr:arguments:"), &CFtpUseConnection::doRnfr},
        {QStringLiteral("doRnto:arguments:"), &CFtpUseConnection::doRnto},
        {QStringLiteral("doSize:arguments:"), &CFtpUseConnection::doSize},
        {QStringLiteral("doMlst:arguments:"), &CFtpUseConnection::doMlst},
        {QStringLiteral("doRetr:arguments:"), &CFtpUseConnection::doRetr},
        {QStringLiteral("doStor:arguments:"), &CFtpUseConnection::doStor},
        {QStringLiteral("doPort:arguments:"), &CFtpUseConnection::doPort},
        {QStringLiteral("doEprt:arguments:"), &CFtpUseConnection::doEprt},
        {QStringLiteral("doLprt:arguments:"), &CFtpUseConnection::doLprt},
        {QStringLiteral("doPasv:arguments:"), &CFtpUseConnection::doPasv},
        {QStringLiteral("doEpsv:arguments:"), &CFtpUseConnection::doEpsv},
        {QStringLiteral("doAbor:arguments:"), &CFtpUseConnection::doAbor},
    };
    return table;
}

QString CFtpUseConnection::commandTableProblem(const QHash<QString, QString>& table)
{
    if (table.isEmpty())
        return QStringLiteral("the command table is missing or empty");
    QStringList problems;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        if (it.key() != it.key().toLower() || it.key().isEmpty())
            problems << QStringLiteral("command '%1' is not a lower-case word").arg(it.key());
        else if (!handlers().contains(it.value()))
            problems << QStringLiteral("command '%1' names no handler ('%2')").arg(it.key(), it.value());
    }
    const QList<QString> reached = table.values();
    for (auto it = handlers().constBegin(); it != handlers().constEnd(); ++it) {
        if (!reached.contains(it.key()))
            problems << QStringLiteral("no command reaches '%1'").arg(it.key());
    }
    problems.sort();
    return problems.join(QStringLiteral("; "));
}

bool CFtpUseConnection::loginRequired() const
{
    return !m_server->login().passwordHash.isEmpty();
}

void CFtpUseConnection::processCommand(const QStringList& words)
{
    const QString word = words.value(0);
    if (word.isEmpty())
        return;
    const QString key = word.toLower();
    if (loginRequired() && !m_loggedIn && key != QLatin1String("user") && key != QLatin1String("pass")
        && key != QLatin1String("quit")) {
        sendMessage(QStringLiteral("530 Please login with USER and PASS."));
        return;
    }
    const QString handlerName = m_server->commands().value(key);
    const Handler handler = handlers().value(handlerName);
    if (!handler) {
        sendMessage(QStringLiteral("500 '%1': command not understood.").arg(word));
        return;
    }
    // A control character (a NUL above all) would change the name where
    // the system reads it: such a name is refused before anything is done.
    if (namesAnEntry(handler) && hasControlCharacter(fileNameFromArgs(words))) {
        sendMessage(kFtpBadArguments);
        return;
    }
    (this->*handler)(words);
}

bool CFtpUseConnection::namesAnEntry(Handler handler)
{
    static const Handler naming[] = {
        &CFtpUseConnection::doUser, &CFtpUseConnection::doList, &CFtpUseConnection::doNlst,
        &CFtpUseConnection::doCwd,  &CFtpUseConnection::doMkdir, &CFtpUseConnection::doDele,
        &CFtpUseConnection::doRnfr, &CFtpUseConnection::doRnto, &CFtpUseConnection::doSize,
        &CFtpUseConnection::doMlst, &CFtpUseConnection::doRetr, &CFtpUseConnection::doStor,
    };
    return std::find(std::begin(naming), std::end(naming), handler) != std::end(naming);
}

bool CFtpUseConnection::hasControlCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

void CFtpUseConnection::sendMessage(const QString& text)
{
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    m_socket->write(CChangeType::utf8ToGbk(text) + "\r\n");
}

QString CFtpUseConnection::fileNameFromArgs(const QStringList& words)
{
    // The words were split at each single space: joined again they are the
    // text after the command and its space, exactly as sent.
    return words.mid(1).join(QLatin1Char(' '));
}

QString CFtpUseConnection::listingPathFromArgs(const QStringList& words)
{
    qsizetype first = 1;
    while (first < words.size() && (words[first].isEmpty() || words[first].startsWith(QLatin1Char('-'))))
        ++first;
    return words.mid(first).join(QLatin1Char(' '));
}

// ---- paths ------------------------------------------------------------------------

bool CFtpUseConnection::isInside(const QString& path) const
{
    if (path.isEmpty())
        return false;
    if (m_base == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == m_base || path.startsWith(m_base + QLatin1Char('/'));
}

QString CFtpUseConnection::makeFilePathFrom(const QString& text) const
{
    const QString from = text.startsWith(QLatin1Char('/')) ? m_base : m_currentDir;
    return QDir::cleanPath(from + QLatin1Char('/') + text);
}

QString CFtpUseConnection::rootedPath(const QString& text) const
{
    const QString logical = makeFilePathFrom(text);
    if (!isInside(logical))
        return {};
    const QString resolved = QFileInfo(logical).canonicalFilePath();
    if (resolved.isEmpty() || !isInside(resolved))
        return {};
    return resolved;
}

QString CFtpUseConnection::validNewFilePath(const QString& text) const
{
    const QString logical = makeFilePathFrom(text);
    if (!isInside(logical) || logical == m_base)
        return {};
    const QFileInfo info(logical);
    const QString parent = QFileInfo(info.path()).canonicalFilePath();
    if (parent.isEmpty() || !isInside(parent))
        return {};
    return parent == QLatin1String("/") ? QLatin1Char('/') + info.fileName()
                                        : parent + QLatin1Char('/') + info.fileName();
}

bool CFtpUseConnection::holdsCurrentDir(const QString& path) const
{
    return m_currentDir == path || m_currentDir.startsWith(path + QLatin1Char('/'));
}

bool CFtpUseConnection::canChangeDirectoryTo(const QString& path) const
{
    return isInside(path);
}

bool CFtpUseConnection::changedCurrentDirectoryTo(const QString& text)
{
    const QString path = rootedPath(text);
    if (path.isNull() || !canChangeDirectoryTo(path))
        return false;
    const QFileInfo info(path);
    if (!info.isDir() || !info.isExecutable())
        return false;
    m_currentDir = path;
    return true;
}

QString CFtpUseConnection::visibleCurrentDir() const
{
    if (m_currentDir == m_base)
        return QStringLiteral("/");
    const QString rest = m_base == QLatin1String("/") ? m_currentDir : m_currentDir.mid(m_base.size());
    return rest + QLatin1Char('/');
}

// ---- data channel -----------------------------------------------------------------

void CFtpUseConnection::dropDataChannel()
{
    if (m_dataListener) {
        m_dataListener->close();
        m_dataListener->deleteLater();
        m_dataListener = nullptr;
    }
    if (m_dataConnection) {
        m_dataConnection->onFinished = nullptr;
        m_dataConnection->onConnected = nullptr;
        m_dataConnection->closeConnection();
        m_dataConnection->deleteLater();
        m_dataConnection = nullptr;
    }
    m_dataFailed = false;
}

void CFtpUseConnection::openDataSocket(int mode, const QHostAddress& peer, quint16 port)
{
    abortTransfer();
    dropDataChannel();
    m_transferMode = mode;
    if (mode == PASV || mode == EPSV) {
        const QHostAddress client = connectionAddress();
        // The passive data port hands each accepted descriptor to the session.
        auto* listener = new platform::TcpListener(this);
        listener->setAcceptHandler([this, client](int descriptor) {
            // Only the control connection's client may take the transfer.
            if (ftpPeerOf(descriptor) != client) {
                ::close(descriptor);
                return;
            }
            if (m_dataListener) {
                m_dataListener->close();
                m_dataListener->deleteLater();
                m_dataListener = nullptr;
            }
            onDataConnected(new CFtpUseDataConnection(descriptor, this));
        });
        m_dataListener = listener;
        if (!listener->listen(ftpPlainAddress(m_socket->localAddress()), 0)) {
            m_dataFailed = true;
            return;
        }
        m_dataPort = listener->serverPort();
        return;
    }
    m_dataPort = port;
    CFtpUseDataConnection* connection = CFtpUseDataConnection::connectTo(peer, port, this);
    m_dataConnection = connection;
    connection->onConnected = [this, connection] { onDataConnected(connection); };
    connection->onFinished = [this](bool ok, const QString& error) { finishTransfer(ok, error); };
    if (connection->isFinished())
        m_dataFailed = true;
    if (connection->isConnected())
        onDataConnected(connection);
}

void CFtpUseConnection::onDataConnected(CFtpUseDataConnection* connection)
{
    m_dataConnection = connection;
    connection->onConnected = nullptr;
    connection->onFinished = [this](bool ok, const QString& error) { finishTransfer(ok, error); };
    startPendingTransfer();
}

bool CFtpUseConnection::beginTransfer(const QString& label)
{
    if (!m_dataListener && !m_dataConnection) {
        sendMessage(QStringLiteral("425 Use PORT or PASV first."));
        return false;
    }
    if (m_dataFailed) {
        sendMessage(QStringLiteral("425 Can't open data connection."));
        dropDataChannel();
        return false;
    }
    sendMessage(label);
    return true;
}

void CFtpUseConnection::startPendingTransfer()
{
    if (m_transfer.kind == Transfer::None || m_transfer.started || !m_dataConnection
        || !m_dataConnection->isConnected())
        return;
    m_transfer.started = true;
    switch (m_transfer.kind) {
    case Transfer::SendFile:
        m_dataConnection->sendFile(m_transfer.fileFd, m_transfer.size);
        break;
    case Transfer::SendListing:
        m_dataConnection->sendChunks([this] { return m_transfer.listing ? m_transfer.listing->next() : QByteArray(); });
        break;
    case Transfer::Receive:
        m_dataConnection->receive([this](const char* data, qsizetype size) {
            return platform::PosixIo::writeAll(m_transfer.fileFd, data, size_t(size)) == 0;
        });
        break;
    case Transfer::None:
        break;
    }
}

void CFtpUseConnection::finishTransfer(bool ok, const QString&)
{
    if (m_transfer.kind == Transfer::None) {
        // The active connection failed before any transfer asked for it.
        if (!ok)
            m_dataFailed = true;
        return;
    }
    if (!m_transfer.started) {
        abortTransfer();
        sendMessage(QStringLiteral("425 Can't open data connection."));
        return;
    }
    if (m_transfer.kind == Transfer::Receive && ok && !m_ended) {
        const bool closed = ::close(m_transfer.fileFd) == 0;
        m_transfer.fileFd = -1;
        dropDataChannel();
        if (!closed) {
            abortTransfer();
            sendMessage(QStringLiteral("451 Requested action aborted: local error in processing."));
            return;
        }
        m_transfer.settling = true;
        settleUpload();
        return;
    }
    abortTransfer();
    dropDataChannel();
    sendMessage(ok ? kFtpTransferComplete : kFtpTransferAborted);
}

// In stream mode the end of the data is the end of the file, and a client
// killed mid-upload ends its data in order too: its system closes the data
// and the control connection together, in either order, and with a dying
// process descheduled between the two the other end may come much later.
// No fixed wait tells them apart, so:
// - the control connection already ended (or reset, or its end waits to be
//   read) when the data ends, with no QUIT sent: the upload is dropped;
// - the client sent QUIT (read, or waiting to be read): it is kept;
// - else it is put in place at once, replacing the file of its name, which
//   is kept aside under the upload's partial name, and 226 is sent. The
//   upload is final once the client's system has acknowledged that reply
//   and then the client sends anything or ends the connection in order, or
//   a reading of the kernel sees the connection still alive
//   kFtpReplyGraceMs after the acknowledgement came (by the kernel's own
//   record of it); the file it replaced goes, and whatever happens to the
//   connection after that changes nothing. If the connection fails before
//   (a reset: a client killed mid-upload resets the reply that reaches its
//   closed socket, or that it left unread; or no acknowledgement within
//   kFtpReplyAckTimeoutMs), the upload is taken back out and the file it
//   replaced is put back. A failure found after the acknowledgement counts
//   as one before the grace was over unless a reading had already seen the
//   connection alive past it: however late the session looks, a killed
//   client's upload is never kept.
// The upload is never visible under its name before its data has ended,
// and the file it replaced is kept aside no longer than the session.
void CFtpUseConnection::settleUpload()
{
    if (!m_transfer.settling)
        return;
    m_transfer.settling = false;
    const bool alive = controlConnectionAlive();
    const bool quit = m_quitSeen || quitWaiting();
    if (!alive && !quit) {
        abortTransfer();
        sendMessage(kFtpTransferAborted);
        return;
    }
    endPlaced(true);
    const int error = placeUpload();
    abortTransfer();
    if (error != 0) {
        sendMessage(QStringLiteral("451 Requested action aborted: local error in processing."));
        return;
    }
    sendMessage(kFtpTransferComplete);
    m_server->didReceiveFileListChanged();
    if (alive && !quit && m_placed.watching) {
        // The reply goes to the system now, so that its acknowledgement
        // tells whether the client had it.
        m_socket->flush();
        if (m_socket->bytesToWrite() == 0)
            m_placed.probe = ::fcntl(int(m_socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
        // The reply is the last the system holds: acknowledged once
        // everything handed to it so far is.
        const std::optional<platform::TcpState::Reading> sent
            = m_placed.probe >= 0 ? platform::TcpState::read(m_placed.probe) : std::nullopt;
        if (sent)
            m_placed.replyEnd = sent->queuedEnd;
        if (m_placed.probe >= 0 && !sent) {
            ::close(m_placed.probe);
            m_placed.probe = -1;
        }
        if (m_placed.probe < 0) {
            endPlaced(true);
        } else {
            // A client that has gone silent fails the connection in time.
            const unsigned int timeout = kFtpReplyAckTimeoutMs;
            ::setsockopt(m_placed.probe, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeout, sizeof(timeout));
            m_replyCheckMs = 1;
            checkPlaced();
        }
    } else {
        endPlaced(true);
    }
    // The commands that waited.
    if (alive)
        QMetaObject::invokeMethod(this, &CFtpUseConnection::onReadyRead, Qt::QueuedConnection);
}

int CFtpUseConnection::placeUpload()
{
    const QByteArray temp = QFile::encodeName(m_transfer.tempPath);
    const QByteArray target = QFile::encodeName(m_transfer.target);
    struct stat uploaded {};
    if (::lstat(temp.constData(), &uploaded) != 0)
        return errno;
    Placed placed;
    placed.watching = true;
    placed.target = m_transfer.target;
    placed.device = uploaded.st_dev;
    placed.inode = uploaded.st_ino;
    if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        m_transfer.tempPath.clear();
        m_placed = placed;
        return 0;
    }
    if (errno == EEXIST) {
        // A folder of the name stays (a plain rename refuses it too).
        struct stat existing {};
        if (::lstat(target.constData(), &existing) == 0 && S_ISDIR(existing.st_mode))
            return EISDIR;
        if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
            // The partial name now holds the replaced file.
            placed.replaced = m_transfer.tempPath;
            m_transfer.tempPath.clear();
            m_placed = placed;
            return 0;
        }
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // A file system without these: placed for good.
    if (::rename(temp.constData(), target.constData()) != 0)
        return errno;
    m_transfer.tempPath.clear();
    return 0;
}

void CFtpUseConnection::endPlaced(bool outlived)
{
    if (!m_placed.watching)
        return;
    const Placed placed = std::exchange(m_placed, Placed{});
    m_replyCheck->stop();
    if (placed.probe >= 0) {
        const unsigned int systemDefault = 0;
        ::setsockopt(placed.probe, IPPROTO_TCP, TCP_USER_TIMEOUT, &systemDefault, sizeof(systemDefault));
        ::close(placed.probe);
    }
    const QByteArray replaced = QFile::encodeName(placed.replaced);
    if (outlived) {
        if (!replaced.isEmpty())
            ::unlink(replaced.constData());
        return;
    }
    // Taken back out only while the name still holds the upload itself.
    const QByteArray target = QFile::encodeName(placed.target);
    struct stat now {};
    const bool same = ::lstat(target.constData(), &now) == 0 && now.st_dev == placed.device && now.st_ino == placed.inode;
    if (same && replaced.isEmpty()) {
        ::unlink(target.constData());
    } else if (same) {
        if (::renameat2(AT_FDCWD, replaced.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0)
            ::unlink(replaced.constData());
    } else if (!replaced.isEmpty()
               && ::renameat2(AT_FDCWD, replaced.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) != 0) {
        // The name holds something else now, which stays.
        ::unlink(replaced.constData());
    }
    m_server->didReceiveFileListChanged();
}

CFtpUseConnection::ReplyVerdict CFtpUseConnection::judgeReply(bool clientSpoke, qint64* waitMs) const
{
    if (m_placed.probe < 0)
        return ReplyVerdict::Keep;
    if (const auto& look = m_server->options().replyLook)
        look(m_placed.probe);
    const std::optional<platform::TcpState::Reading> reading = platform::TcpState::read(m_placed.probe);
    if (!reading)
        return ReplyVerdict::Drop;
    const bool acknowledged = reading->acknowledged >= m_placed.replyEnd;
    // A failed connection: before the acknowledgement, the client never had
    // the reply; after it, the reset came at a time nothing tells, and no
    // reading saw the connection alive once the grace was over.
    if (reading->state == platform::TcpState::Close)
        return ReplyVerdict::Drop;
    if (!acknowledged)
        return ReplyVerdict::Wait;
    // Ended in order, or still speaking, after its system had the reply.
    if (clientSpoke || reading->state == platform::TcpState::CloseWait)
        return ReplyVerdict::Keep;
    // When the acknowledgement came, by the kernel's clock (at the latest):
    // the reading saw the connection alive at or after takenAfterMs.
    const qint64 acknowledgedAt = reading->takenBeforeMs - qint64(reading->sinceLastAckMs) + platform::TcpState::kTickMs;
    const qint64 finalAt = acknowledgedAt + kFtpReplyGraceMs;
    if (reading->takenAfterMs >= finalAt)
        return ReplyVerdict::Keep;
    if (waitMs)
        *waitMs = finalAt - reading->takenAfterMs;
    return ReplyVerdict::Wait;
}

void CFtpUseConnection::checkPlaced()
{
    if (!m_placed.watching)
        return;
    qint64 waitMs = -1;
    switch (judgeReply(false, &waitMs)) {
    case ReplyVerdict::Keep:
        endPlaced(true);
        break;
    case ReplyVerdict::Drop:
        endPlaced(false);
        break;
    case ReplyVerdict::Wait:
        if (waitMs >= 0) {
            m_replyCheck->start(int(std::max<qint64>(1, waitMs)));
            break;
        }
        // The system tells no event for an acknowledgement: looked at
        // again, less often the longer it takes.
        m_replyCheck->start(m_replyCheckMs);
        m_replyCheckMs = std::min(m_replyCheckMs * 2, 200);
        break;
    }
}

void CFtpUseConnection::takeWaitingData()
{
    // What the client sent before it quit or went is all there is to wait
    // for: the data that has arrived, and the end of it if that has too.
    if (m_transfer.kind == Transfer::Receive && m_transfer.started && !m_transfer.settling && m_dataConnection)
        m_dataConnection->readWaiting();
}

bool CFtpUseConnection::controlConnectionAlive() const
{
    if (m_ended || m_socket->state() != QAbstractSocket::ConnectedState)
        return false;
    // An end or a reset the socket has not read yet.
    pollfd control{int(m_socket->socketDescriptor()), POLLIN | POLLRDHUP, 0};
    if (::poll(&control, 1, 0) < 0)
        return false;
    return (control.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0;
}

bool CFtpUseConnection::quitWaiting() const
{
    // What the session has not taken yet: its own buffer, the socket's, the system's.
    QByteArray waiting = m_in + m_socket->peek(m_socket->bytesAvailable());
    const int fd = int(m_socket->socketDescriptor());
    if (fd >= 0) {
        QByteArray kernel(kFtpReadPiece, Qt::Uninitialized);
        const ssize_t n = ::recv(fd, kernel.data(), size_t(kernel.size()), MSG_PEEK | MSG_DONTWAIT);
        if (n > 0)
            waiting += kernel.left(n);
    }
    for (QByteArray line : waiting.split('\n')) {
        while (line.size() >= 2 && static_cast<unsigned char>(line[0]) == 0xFF)
            line.remove(0, 2);
        const QByteArray word = line.trimmed().split(' ').value(0).toLower();
        if (word == "quit")
            return true;
    }
    return false;
}

void CFtpUseConnection::abortTransfer()
{
    if (m_transfer.fileFd >= 0) {
        ::close(m_transfer.fileFd);
        m_transfer.fileFd = -1;
    }
    if (!m_transfer.tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_transfer.tempPath).constData());
        m_transfer.tempPath.clear();
    }
    m_transfer.listing.reset();
    m_transfer.kind = Transfer::None;
    m_transfer.started = false;
    m_transfer.settling = false;
    m_transfer.size = 0;
    m_transfer.target.clear();
    m_currentFile.clear();
}

// ---- handlers ---------------------------------------------------------------------

void CFtpUseConnection::doUser(const QStringList& args)
{
    const QString name = fileNameFromArgs(args);
    if (name.isEmpty()) {
        sendMessage(kFtpBadArguments);
        return;
    }
    m_currentUser = name;
    m_loggedIn = false;
    sendMessage(QStringLiteral("331 Password required for %1").arg(m_currentUser));
}

void CFtpUseConnection::doPass(const QStringList& args)
{
    if (!loginRequired()) {
        loggedIn();
        return;
    }
    // The slow hash is computed on a login worker, so the other sessions
    // go on; this one reads no command until its login is answered.
    m_loggedIn = false;
    const std::optional<QFuture<bool>> future = m_server->checkLogin(connectionAddress(), m_currentUser, fileNameFromArgs(args));
    if (!future) {
        // Too many logins wait: this client's, or everybody's. Its address
        // (an IPv6 one with its /64) backs off.
        sendMessage(QStringLiteral("421 Too many logins waiting; try again later."));
        m_server->backOff(connectionAddress());
        endSession();
        return;
    }
    m_loginWaiting = true;
    auto* check = new QFutureWatcher<bool>(this);
    connect(check, &QFutureWatcherBase::finished, this, [this, check] {
        const bool ok = check->future().resultCount() > 0 && check->future().result();
        check->deleteLater();
        loginChecked(ok);
    });
    check->setFuture(*future);
}

void CFtpUseConnection::loginChecked(bool ok)
{
    if (ok) {
        loggedIn();
        if (!m_ended)
            readCommandsAgain();
        return;
    }
    ++m_loginFailures;
    auto answer = [this] {
        sendMessage(QStringLiteral("530 Login incorrect."));
        if (m_loginFailures >= CFtpUseServer::kLoginFailuresMax)
            endSession();
        else
            readCommandsAgain();
    };
    if (m_server->options().failedLoginWait)
        m_server->options().failedLoginWait(this, answer);
    else
        QTimer::singleShot(CFtpUseServer::kFailedLoginDelayMs, this, answer);
}

void CFtpUseConnection::loggedIn()
{
    // A session that logs in is known from now on: no stranger takes its
    // place, and it no longer counts against them.
    if (m_ticket && !m_ticket->makeKnown()) {
        sendMessage(QStringLiteral("421 Too many sessions; try again later."));
        endSession();
        return;
    }
    m_loginDeadline->stop();
    m_loggedIn = true;
    sendMessage(QStringLiteral("230 User %1 logged in.").arg(m_currentUser));
}

void CFtpUseConnection::giveWay()
{
    if (m_loggedIn || m_ended)
        return;
    sendMessage(QStringLiteral("421 Too many connections waiting to log in; try again later."));
    endSession();
}

void CFtpUseConnection::readCommandsAgain()
{
    m_loginWaiting = false;
    QMetaObject::invokeMethod(this, &CFtpUseConnection::onReadyRead, Qt::QueuedConnection);
}

void CFtpUseConnection::doQuit(const QStringList&)
{
    // A client may quit without waiting for the reply to its upload.
    m_quitSeen = true;
    takeWaitingData();
    settleUpload();
    sendMessage(QStringLiteral("221- Data traffic for this session was 0 bytes in 0 files"));
    sendMessage(QStringLiteral("221 Thank you for using the FTP service on localhost."));
    endSession();
}

void CFtpUseConnection::doStat(const QStringList&)
{
    sendMessage(QStringLiteral("211-localhost FTP server status:"));
    sendMessage(QStringLiteral("211 End of Status"));
}

void CFtpUseConnection::doFeat(const QStringList&)
{
    // Names travel in GB 18030, so UTF8 is not announced.
    sendMessage(QStringLiteral("211-Features supported"));
    sendMessage(QStringLiteral("211 End"));
}

void CFtpUseConnection::doList(const QStringList& args)
{
    const QString name = listingPathFromArgs(args);
    const QString folder = name.isEmpty() ? m_currentDir : rootedPath(name);
    if (!beginTransfer(QStringLiteral("150 Opening ASCII mode data connection for '/bin/ls'.")))
        return;
    m_transfer.kind = Transfer::SendListing;
    m_transfer.listing = std::make_unique<CFtpListing>(folder, m_base);
    startPendingTransfer();
}

void CFtpUseConnection::doNlst(const QStringList& args)
{
    doList(args);
}

void CFtpUseConnection::doPwd(const QStringList&)
{
    sendMessage(QStringLiteral("257 \"%1\" is the current directory.").arg(visibleCurrentDir()));
}

void CFtpUseConnection::doNoop(const QStringList&)
{
    sendMessage(QStringLiteral("200 NOOP command successful."));
}

void CFtpUseConnection::doSyst(const QStringList&)
{
    sendMessage(QStringLiteral("215 UNIX Type: L8 Version: Vemrisk 20080912"));
}

void CFtpUseConnection::doType(const QStringList& args)
{
    if (args.size() < 2 || args[1].isEmpty()) {
        sendMessage(kFtpBadArguments);
        return;
    }
    sendMessage(QStringLiteral("200 Type set to  %1.").arg(args[1]));
}

void CFtpUseConnection::doOpts(const QStringList& args)
{
    if (args.size() < 2 || args[1].isEmpty()) {
        sendMessage(kFtpBadArguments);
        return;
    }
    sendMessage(QStringLiteral("502 Unknown command '%1'").arg(args[1]));
}

void CFtpUseConnection::doCwd(const QStringList& args)
{
    const QString name = fileNameFromArgs(args);
    if (!name.isEmpty() && changedCurrentDirectoryTo(name))
        sendMessage(QStringLiteral("250 CWD command successful."));
    else
        sendMessage(QStringLiteral("550 CWD failed."));
}

void CFtpUseConnection::doCdUp(const QStringList&)
{
    if (m_currentDir == m_base || changedCurrentDirectoryTo(QStringLiteral("..")))
        sendMessage(QStringLiteral("250 CDUP command successful."));
    else
        sendMessage(QStringLiteral("550 CDUP command failed."));
}

void CFtpUseConnection::doMkdir(const QStringList& args)
{
    const QString name = fileNameFromArgs(args);
    const QString logical = name.isEmpty() ? QString() : makeFilePathFrom(name);
    if (logical.isEmpty() || !isInside(logical) || logical == m_base) {
        sendMessage(QStringLiteral("553 %1: Permission denied.").arg(name));
        return;
    }
    QFileInfo target(logical);
    if (target.exists() || target.isSymLink()) {
        sendMessage(QStringLiteral("550 Error %1 exists").arg(name));
        return;
    }
    // Made where the kernel makes it: below the deepest folder there, links
    // resolved; that folder and the new one must lie inside.
    const platform::PathResolver::Parts parts = platform::PathResolver::resolveParts(logical);
    const QString resolved = parts.path();
    if (!isInside(parts.found) || !isInside(resolved)) {
        sendMessage(QStringLiteral("553 %1: Permission denied.").arg(name));
        return;
    }
    for (const QString& made : parts.rest) {
        if (const QString refusal = ftpReservedReply(made, name); !refusal.isEmpty()) {
            sendMessage(refusal);
            return;
        }
    }
    if (!QDir().mkpath(resolved)) {
        sendMessage(QStringLiteral("550 MKD command failed."));
        return;
    }
    sendMessage(QStringLiteral("250 MKD command successful."));
}

void CFtpUseConnection::doDele(const QStringList& args)
{
    const QString name = fileNameFromArgs(args);
    const QString path = name.isEmpty() ? QString() : validNewFilePath(name);
    const QFileInfo info(path);
    if (path.isNull() || (!info.exists() && !info.isSymLink())) {
        sendMessage(QStringLiteral("550 %1 No such file or directory.").arg(name));
        return;
    }
    if (holdsCurrentDir(path)) {
        sendMessage(QStringLiteral("550 %1: Permission denied.").arg(name));
        return;
    }
    const bool removed = info.isDir() && !info.isSymLink() ? QDir(path).removeRecursively() : QFile::remove(path);
    if (!removed) {
        sendMessage(QStringLiteral("550 DELE command unsuccessful. %1").arg(name));
        return;
    }
    sendMessage(QStringLiteral("250 DELE command successful. %1").arg(name));
    m_server->didReceiveFileListChanged();
}

void CFtpUseConnection::doRnfr(const QStringList& args)
{
    const QString name = fileNameFromArgs(args);
    const QString path = name.isEmpty() ? QString() : validNewFilePath(name);
    const QFileInfo info(path);
    if (path.isNull() || (!info.exists() && !info.isSymLink()) || holdsCurrentDir(path)) {
        m_rnfrFilename.clear();
        sendMessage(QStringLiteral("550 RNFR command failed."));
        return;
    }
    m_rnfrFilename = path;
    sendMessage(QStringLiteral("350 RNFR command successful."));
}

void CFtpUseConnection::doRnto(const QStringList& args)
{
    const QString name = fileNameFromArgs(args);
    const QString target = name.isEmpty() ? QString() : validNewFilePath(name);
    const QString source = m_rnfrFilename;
    m_rnfrFilename.clear();
    if (const QString refusal = ftpReservedReply(QFileInfo(target).fileName(), name); !refusal.isEmpty()) {
        sendMessage(refusal);
        return;
    }
    if (source.isEmpty() || target.isNull()
        || ::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
        sendMessage(QStringLiteral("550 RNTO command failed."));
        return;
    }
    sendMessage(QStringLiteral("250 RNTO command successful."));
    m_server->didReceiveFileListChanged();
}

void CFtpUseConnection::doSize(const QStringList& args)
{
    const QString name = fileNameFromArgs(args);
    const QString path = name.isEmpty() ? QString() : rootedPath(name);
    if (path.isNull()) {
        sendMessage(QStringLiteral("550 %1 No such file or directory.").arg(name));
        return;
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        sendMessage(QStringLiteral("550 %1: Not a plain file.").arg(name));
        return;
    }
    sendMessage(QStringLiteral("213 %1").arg(quint64(info.size())));
}

void CFtpUseConnection::doMlst(const QStringList& args)
{
    sendMessage(QStringLiteral("150 Opening BINARY mode data connection for '%1'.").arg(fileNameFromArgs(args)));
}

void CFtpUseConnection::doRetr(const QStringList& args)
{
    const QString name = fileNameFromArgs(args);
    const QString path = name.isEmpty() ? QString() : rootedPath(name);
    if (path.isNull()) {
        sendMessage(QStringLiteral("550 %1 No such file or directory.").arg(name));
        return;
    }
    if (QFileInfo(path).isDir()) {
        sendMessage(QStringLiteral("550 %1: Not a plain file.").arg(name));
        return;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        sendMessage(QStringLiteral("550 %1: Permission denied.").arg(name));
        return;
    }
    if (!beginTransfer(QStringLiteral("150 Opening BINARY mode data connection for '%1'.").arg(name))) {
        ::close(fd);
        return;
    }
    m_transfer.kind = Transfer::SendFile;
    m_transfer.fileFd = fd;
    m_transfer.size = info.st_size;
    startPendingTransfer();
}

void CFtpUseConnection::doStor(const QStringList& args)
{
    const QString name = fileNameFromArgs(args);
    const QString target = name.isEmpty() ? QString() : validNewFilePath(name);
    const QFileInfo info(target);
    if (target.isNull() || (info.isDir() && !info.isSymLink())) {
        sendMessage(QStringLiteral("553 %1: Permission denied.").arg(name));
        return;
    }
    if (const QString refusal = ftpReservedReply(info.fileName(), name); !refusal.isEmpty()) {
        sendMessage(refusal);
        return;
    }
    // The upload goes to a hidden file beside the target, renamed over it
    // only when the client has sent the whole file.
    QString tempPath;
    const int fd = platform::PartialFile::create(info.path(), platform::PartialFile::Kind::Upload, &tempPath);
    if (fd < 0) {
        sendMessage(QStringLiteral("553 %1: Permission denied.").arg(name));
        return;
    }
    ::fchmod(fd, 0644);
    if (!beginTransfer(QStringLiteral("150 Opening BINARY mode data connection for '%1'.").arg(name))) {
        ::close(fd);
        ::unlink(QFile::encodeName(tempPath).constData());
        return;
    }
    m_transfer.kind = Transfer::Receive;
    m_transfer.fileFd = fd;
    m_transfer.tempPath = tempPath;
    m_transfer.target = target;
    m_currentFile = target;
    startPendingTransfer();
}

void CFtpUseConnection::doPort(const QStringList& args)
{
    const QStringList fields = args.value(1).split(QLatin1Char(','));
    bool okHigh = false;
    bool okLow = false;
    const uint high = fields.value(4).toUInt(&okHigh);
    const uint low = fields.value(5).toUInt(&okLow);
    if (fields.size() < 6 || !okHigh || !okLow || high > 255 || low > 255 || high * 256 + low == 0) {
        sendMessage(kFtpBadArguments);
        return;
    }
    // The client's address is the control connection's, never the one sent.
    openDataSocket(PORT, connectionAddress(), quint16(high * 256 + low));
    sendMessage(QStringLiteral("200 PORT command successful."));
}

void CFtpUseConnection::doEprt(const QStringList& args)
{
    const QStringList pieces = args.value(1).split(QLatin1Char('|'));
    bool ok = false;
    const uint port = pieces.value(3).toUInt(&ok);
    if (pieces.size() < 4 || !ok || port == 0 || port > 65535) {
        sendMessage(kFtpBadArguments);
        return;
    }
    openDataSocket(EPRT, connectionAddress(), quint16(port));
    sendMessage(QStringLiteral("200 EPRT command successful."));
}

void CFtpUseConnection::doLprt(const QStringList& args)
{
    const QStringList fields = args.value(1).split(QLatin1Char(','));
    bool okHigh = false;
    bool okLow = false;
    const uint high = fields.value(20).toUInt(&okHigh);
    const uint low = fields.value(21).toUInt(&okLow);
    if (fields.size() < 22 || !okHigh || !okLow || high > 255 || low > 255 || high * 256 + low == 0) {
        sendMessage(kFtpBadArguments);
        return;
    }
    const quint16 port = quint16(high * 256 + low);
    openDataSocket(LPRT, connectionAddress(), port);
    sendMessage(QStringLiteral("228 Entering Long Passive Mode \t(af, hal, h1, h2, h3,..., pal, p1, p2...) %1 %2")
                    .arg(port >> 8)
                    .arg(port & 0xFF));
}

void CFtpUseConnection::doPasv(const QStringList&)
{
    bool isV4 = false;
    const quint32 local = ftpPlainAddress(m_socket->localAddress()).toIPv4Address(&isV4);
    if (!isV4) {
        sendMessage(QStringLiteral("425 Can't open passive connection."));
        return;
    }
    openDataSocket(PASV, {}, 0);
    if (m_dataFailed) {
        sendMessage(QStringLiteral("425 Can't open passive connection."));
        return;
    }
    const QString address = QStringLiteral("%1,%2,%3,%4")
                                .arg(local >> 24)
                                .arg((local >> 16) & 0xFF)
                                .arg((local >> 8) & 0xFF)
                                .arg(local & 0xFF);
    sendMessage(QStringLiteral("227 Entering Passive Mode (%1,%2,%3)").arg(address).arg(m_dataPort >> 8).arg(m_dataPort & 0xFF));
}

void CFtpUseConnection::doEpsv(const QStringList&)
{
    openDataSocket(EPSV, {}, 0);
    if (m_dataFailed) {
        sendMessage(QStringLiteral("425 Can't open passive connection."));
        return;
    }
    sendMessage(QStringLiteral("229 Entering Extended Passive Mode (|||%1|)").arg(m_dataPort));
}

void CFtpUseConnection::doAbor(const QStringList&)
{
    if (m_transfer.kind != Transfer::None) {
        abortTransfer();
        dropDataChannel();
        sendMessage(QStringLiteral("426 Transfer aborted. Data connection closed."));
    }
    sendMessage(QStringLiteral("226 Abort successful."));
}
