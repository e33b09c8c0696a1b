#include "tests/transfer/TransferTestServer.h"

#include "platform/PlatformPaths.h"
#include "transfer/CDisHTTPUseConnection.h"
#include "transfer/CWTZHTTPUseConnection.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTcpSocket>

TransferTestServer::TransferTestServer(Kind kind)
{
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

QByteArray TransferTestServer::raw(const QByteArray& request, int timeoutMs, bool* closed) const
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port());
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    socket.flush();
    QByteArray reply;
    QDeadlineTimer deadline(timeoutMs);
    bool ended = false;
    while (!deadline.hasExpired()) {
        if (socket.waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(100, deadline.remainingTime())))))
            reply += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState) {
            reply += socket.readAll();
            ended = true;
            break;
        }
    }
    if (closed)
        *closed = ended;
    return reply;
}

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
