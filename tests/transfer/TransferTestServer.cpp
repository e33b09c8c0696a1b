/*
 * Runs an HTTP server inside the test process and talks to it either through curl or through a
 * bare socket. The constructor configures and starts the server and the destructor stops it, so a
 * test just keeps the object alive. The socket methods exist for what curl hides: raw() cuts
 * replies out of the byte stream with replyLength() and readSome(), and rawAndLeave() drops the
 * connection early. Both waits in rawAndLeave() rest on the server's connection count, so it needs
 * a server that no other client is using.
 */
#include "tests/transfer/TransferTestServer.h"

#include "platform/core/PlatformPaths.h"
#include "transfer/screens/CDisHTTPUseConnection.h"
#include "transfer/engine/CWTZHTTPUseConnection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTcpSocket>

#include <algorithm>

// All settings are made before start(). The result of start() is not kept here; a test can ask
// isRunning(). The kind decides only which connection class the factory builds for each accepted
// socket.
TransferTestServer::TransferTestServer(Kind kind, platform::GatedListener::Holding refusalHolding)
{
    m_server.setRefusalHolding(std::move(refusalHolding));
    // The served folder is one level below the temporary one, so a test can put files in outside()
    // that lie next to the served tree but not in it.
    QDir(m_dir.path()).mkdir(QStringLiteral("served"));
    m_server.setInterface(QStringLiteral("127.0.0.1"));
    m_server.setPort(0);
    m_server.setDocumentRoot(platform::PlatformPaths::resources()
                             + QStringLiteral("/PubPathResourcesForDownLoadCode/httpserverweb"));
    m_server.setType(QStringLiteral("_http._tcp."));
    m_server.setServedFolder(folder());
    if (kind == Kind::Transfer)
        m_server.setConnectionFactory([](qintptr fd, const platform::HttpServerConfig& config) {
            return new CWTZHTTPUseConnection(fd, config, config.servedFolder);
        });
    else
        m_server.setConnectionFactory([](qintptr fd, const platform::HttpServerConfig& config) {
            return new CDisHTTPUseConnection(fd, config, config.servedFolder);
        });
    m_server.start();
}

TransferTestServer::~TransferTestServer()
{
    m_server.stop();
}

QString TransferTestServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString TransferTestServer::folder() const
{
    return m_dir.path() + QStringLiteral("/served");
}

QString TransferTestServer::outside() const
{
    return m_dir.path();
}

testsupport::ProcessResult TransferTestServer::curl(const QStringList& args) const
{
    return testsupport::run(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("--max-time"),
                                                               QStringLiteral("30")} + args);
}

namespace {

// The length of the first whole reply in `data`, -1 while it is incomplete
// (or, having no length, ends with the connection). An interim 1xx reply
// is taken together with the reply after it.
qsizetype replyLength(const QByteArray& data)
{
    // Start of the head being read; it moves past each interim reply, while the returned length
    // still counts from the start of `data`.
    qsizetype from = 0;
    for (;;) {
        const qsizetype headEnd = data.indexOf("\r\n\r\n", from);
        if (headEnd < 0)
            return -1;
        const qsizetype bodyStart = headEnd + 4;
        const QList<QByteArray> lines = data.mid(from, headEnd - from).split('\n');
        const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
        // After "100 Continue" the real status line follows directly, so the search starts again
        // behind the empty line.
        if (status.value(1).startsWith('1')) {
            from = bodyStart;
            continue;
        }
        qint64 length = -1;
        bool chunked = false;
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed().toLower();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "transfer-encoding")
                chunked = value.contains("chunked");
        }
        if (chunked) {
            // Walks from chunk to chunk. For the body "5 CRLF hello CRLF 0 CRLF CRLF" the first
            // size line ends at bodyStart + 1, so `at` becomes bodyStart + 1 + 2 + 5 + 2 =
            // bodyStart + 10; there the size is 0 and the result is bodyStart + 15.
            qsizetype at = bodyStart;
            for (;;) {
                const qsizetype lineEnd = data.indexOf("\r\n", at);
                if (lineEnd < 0)
                    return -1;
                bool ok = false;
                // The size is hexadecimal and may carry an extension after ";": "1a;x" gives 26.
                const qint64 size = data.mid(at, lineEnd - at).split(';').value(0).trimmed().toLongLong(&ok, 16);
                if (!ok)
                    return -1;
                if (size == 0) {
                    // Trailers, then an empty line.
                    if (data.mid(lineEnd + 2, 2) == "\r\n")
                        return lineEnd + 4;
                    const qsizetype trailersEnd = data.indexOf("\r\n\r\n", lineEnd + 2);
                    return trailersEnd < 0 ? -1 : trailersEnd + 4;
                }
                at = lineEnd + 2 + size + 2;
                // The chunk or its closing CRLF has not fully arrived; the caller reads more and
                // parses again from the start.
                if (at > data.size())
                    return -1;
            }
        }
        if (length < 0)
            return -1;
        return bodyStart + length <= data.size() ? bodyStart + length : -1;
    }
}

// Reads what arrives (or the end) within the deadline; false once the
// connection has ended.
bool readSome(QTcpSocket& socket, QByteArray& into, const QDeadlineTimer& deadline)
{
    // Waits in slices of at most 100 ms so that the caller's loop can look at its deadline again.
    // The lower bound of 1 keeps a negative value, which means no time limit to Qt, from reaching
    // the call.
    if (socket.bytesAvailable() == 0 && socket.state() == QAbstractSocket::ConnectedState)
        socket.waitForReadyRead(int(std::clamp<qint64>(deadline.remainingTime(), 1, 100)));
    into += socket.readAll();
    // The last bytes can arrive together with the false, so callers must still parse `into` after
    // it.
    return socket.state() == QAbstractSocket::ConnectedState;
}

} // namespace

// An empty result can mean that the connection failed or that nothing came back; in the first case
// `closed` is left untouched.
QByteArray TransferTestServer::raw(const QByteArray& request, bool* closed, int replies) const
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port());
    if (!socket.waitForConnected(testsupport::kHangGuardMs))
        return {};
    socket.write(request);
    socket.flush();
    QDeadlineTimer deadline(testsupport::kHangGuardMs);
    QByteArray data;
    // Offset just behind the replies counted so far. Parsing restarts there, so two replies that
    // arrive in one read are counted one after the other without a further read.
    qsizetype end = 0;
    int got = 0;
    bool open = true;
    while (got < replies && !deadline.hasExpired()) {
        const qsizetype n = replyLength(data.mid(end));
        if (n >= 0) {
            end += n;
            ++got;
        } else if (open) {
            // After the end is seen the loop runs once more on the final bytes, and stops only
            // when they hold no whole reply.
            open = readSome(socket, data, deadline);
        } else {
            break;
        }
    }
    if (got < replies)
        end = data.size(); // what came until the end (or the deadline)
    if (closed) {
        *closed = !open;
        if (open) {
            // A kept connection answers a further request; a closing one ends.
            QByteArray more = data.mid(end);
            socket.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
            socket.flush();
            while (!deadline.hasExpired() && replyLength(more) < 0) {
                if (!readSome(socket, more, deadline)) {
                    *closed = replyLength(more) < 0;
                    break;
                }
            }
        }
    }
    return data.left(end);
}

bool TransferTestServer::rawAndLeave(const QByteArray& request) const
{
    // Starts from zero connections, so that a count above zero further down can only come from
    // this socket.
    if (!testsupport::waitFor([this] { return connections() == 0; }))
        return false;
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port());
    if (!socket.waitForConnected(testsupport::kHangGuardMs))
        return false;
    socket.write(request);
    // The waiting is all done in the condition: it ends when the bytes are handed to the system or
    // when a wait fails.
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(testsupport::kHangGuardMs)) {
    }
    // Taken by the server: what was sent reaches it before the end.
    if (!testsupport::waitFor([this] { return connections() > 0; }))
        return false;
    socket.disconnectFromHost();
    // The disconnect may already be complete at this point, and waiting on an unconnected socket
    // would only bring a Qt warning.
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(testsupport::kHangGuardMs);
    return testsupport::waitFor([this] { return connections() == 0; });
}

// `boundary` is given without its leading dashes and must not occur in a value, since nothing is
// escaped. With boundary "b" each part opens with "--b" and the body closes with "--b--"; an empty
// list leaves just the closing line.
QByteArray multipartBody(const QByteArray& boundary, const QList<QPair<QByteArray, QByteArray>>& fields)
{
    QByteArray body;
    for (const auto& [name, value] : fields) {
        body += "--" + boundary + "\r\n";
        if (name.startsWith('@'))
            body += "Content-Disposition: form-data; name=\"" + name.mid(1) + "\"; filename=\"" + name.mid(1)
                + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
        else
            body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        body += value + "\r\n";
    }
    body += "--" + boundary + "--\r\n";
    return body;
}
