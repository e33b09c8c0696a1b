#include "platform/core/HttpServer.h"

#include "platform/core/PosixIo.h"
#include "platform/core/TcpListener.h"

#include <QHostAddress>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

const char HttpConnection::kBusyReply[] = "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\n"
                                          "Content-Length: 0\r\nConnection: close\r\n\r\n";

void HttpConnection::holdTicket(ConnectionGate::Ticket ticket)
{
    m_ticket.emplace(std::move(ticket));
    // Called under the gate's lock, which the ticket takes as the
    // connection goes: the connection is still there when this posts to it.
    m_ticket->setGiveWay([this] { QMetaObject::invokeMethod(this, [this] { giveWay(); }, Qt::QueuedConnection); });
}

bool HttpConnection::becomeKnown()
{
    return !m_ticket || m_ticket->makeKnown();
}

void HttpConnection::markEngaged()
{
    if (m_engaged || !m_ticket)
        return;
    m_engaged = true;
    m_ticket->setEngaged();
}

bool HttpConnection::isKnown() const
{
    return !m_ticket || m_ticket->isKnown();
}

// Lives on the server's thread: the listener and the connections.
class HttpServer::Worker : public QObject {
public:
    Worker(HttpServer* owner)
        : m_owner(owner)
        , m_tcp(new TcpListener(this))
    {
        m_tcp->setAcceptHandler([this](int descriptor) { incomingConnection(descriptor); });
    }

    bool listenOn(const QString& address, quint16 port, QString* error)
    {
        const QHostAddress host = address.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(address);
        if (!m_tcp->listen(host, port)) {
            *error = m_tcp->errorString();
            return false;
        }
        return true;
    }
    quint16 serverPort() const { return m_tcp->serverPort(); }

    void stopAll()
    {
        m_tcp->close();
        const auto connections = m_connections;
        m_connections.clear();
        for (const QPointer<HttpConnection>& c : connections) {
            if (!c)
                continue;
            c->disconnect(this);
            delete c.data();
            m_owner->m_connectionCount.fetch_sub(1);
        }
    }

private:
    void incomingConnection(int descriptor)
    {
        // Past the bounds, or without descriptors to spare, a client is
        // closed at once.
        std::optional<ConnectionGate::Ticket> ticket = m_gate.admit(descriptor);
        if (!ticket) {
            // It fits the socket's empty buffer: sent whole or not at all.
            ::send(descriptor, HttpConnection::kBusyReply, std::strlen(HttpConnection::kBusyReply), MSG_DONTWAIT | MSG_NOSIGNAL);
            ::close(descriptor);
            return;
        }
        HttpServerConfig config;
        config.server = m_owner;
        config.documentRoot = m_owner->m_documentRoot;
        config.servedFolder = m_owner->servedFolder();
        config.queue = this;
        HttpConnection* connection = m_owner->m_factory ? m_owner->m_factory(descriptor, config) : nullptr;
        if (!connection) {
            ::close(int(descriptor));
            return;
        }
        connection->holdTicket(std::move(*ticket));
        m_connections.append(connection);
        m_owner->m_connectionCount.fetch_add(1);
        QObject::connect(connection, &HttpConnection::died, this, [this, connection] {
            if (m_connections.removeOne(connection)) {
                m_owner->m_connectionCount.fetch_sub(1);
                connection->deleteLater();
            }
        });
        QTimer::singleShot(kStrangerHoldMs, connection, [connection] {
            if (!connection->isKnown())
                connection->giveWay();
        });
        connection->start();
    }

    HttpServer* m_owner;
    TcpListener* m_tcp;
    ConnectionGate m_gate{ConnectionGate::Bounds{kStrangersMax, kConnectionsMax, 1}};
    QList<QPointer<HttpConnection>> m_connections;
};

HttpServer::HttpServer(QObject* parent)
    : QObject(parent)
{
}

HttpServer::~HttpServer()
{
    stop();
}

void HttpServer::setServedFolder(const QString& path)
{
    QMutexLocker lock(&m_folderLock);
    m_servedFolder = path;
}

QString HttpServer::servedFolder() const
{
    QMutexLocker lock(&m_folderLock);
    return m_servedFolder;
}

bool HttpServer::start(QString* error)
{
    if (m_running.load())
        return false;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("HttpServer"));
    // File bodies go out with sendfile(): a client that has gone makes it
    // fail with EPIPE rather than end the process.
    QObject::connect(m_thread, &QThread::started, m_thread, &PosixIo::blockSigpipeOnThisThread, Qt::DirectConnection);
    m_worker = new Worker(this);
    m_worker->moveToThread(m_thread);
    m_thread->start();

    bool ok = false;
    QString reason;
    quint16 bound = 0;
    QMetaObject::invokeMethod(m_worker, [&] {
        ok = m_worker->listenOn(m_interface, m_port, &reason);
        bound = ok ? m_worker->serverPort() : 0;
    }, Qt::BlockingQueuedConnection);
    if (!ok) {
        QMetaObject::invokeMethod(m_worker, [w = m_worker] { delete w; }, Qt::BlockingQueuedConnection);
        m_worker = nullptr;
        m_thread->quit();
        m_thread->wait();
        delete m_thread;
        m_thread = nullptr;
        if (error)
            *error = reason;
        return false;
    }
    m_listeningPort.store(bound);
    m_running.store(true);
    return true;
}

void HttpServer::stop()
{
    if (!m_running.exchange(false))
        return;
    QMetaObject::invokeMethod(m_worker, [w = m_worker] {
        w->stopAll();
        delete w;
    }, Qt::BlockingQueuedConnection);
    m_worker = nullptr;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_listeningPort.store(0);
    m_connectionCount.store(0);
}

} // namespace platform
