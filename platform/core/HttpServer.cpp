/*
 * Serves HTTP connections on one thread while a GatedListener accepts them on another. start()
 * brings up the worker's thread, then the listener, whose handler passes each admitted descriptor
 * and its ticket to Worker::adopt(). There the factory makes the connection, which keeps the
 * ticket and reports its end through died(). stop() goes the other way: the listener first, then
 * the connections and the worker, deleted on their own thread, and the thread last.
 */
#include "platform/core/HttpServer.h"

#include "platform/core/PosixIo.h"
#include "platform/core/GatedListener.h"

#include <QHostAddress>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace platform {

// The listener keeps only a pointer to this text, also while a refusal is held, so it needs static
// storage.
const char HttpConnection::kBusyReply[] = "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\n"
                                          "Content-Length: 0\r\nConnection: close\r\n\r\n";

// The queued call makes giveWay() run on the connection's own thread, whichever thread the gate
// calls from.
void HttpConnection::holdTicket(ConnectionGate::Ticket ticket)
{
    m_ticket.emplace(std::move(ticket));
    // Called under the gate's lock, which the ticket takes as the
    // connection goes: the connection is still there when this posts to it.
    m_ticket->setGiveWay([this] { QMetaObject::invokeMethod(this, [this] { giveWay(); }, Qt::QueuedConnection); });
}

// Without a ticket there is no gate to ask, and the connection counts as known.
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

// Lives on the server's thread: the connections. They are accepted on a
// thread of their own (GatedListener).
class HttpServer::Worker : public QObject {
public:
    Worker(HttpServer* owner)
        : m_owner(owner)
    {
    }

    void stopAll()
    {
        // The list is emptied and the signals are cut before deleting, so that a died() raised on
        // the way cannot count a connection off twice.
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

    void adopt(int descriptor, ConnectionGate::Ticket ticket)
    {
        HttpServerConfig config;
        config.server = m_owner;
        config.documentRoot = m_owner->m_documentRoot;
        config.servedFolder = m_owner->servedFolder();
        config.queue = this;
        HttpConnection* connection = m_owner->m_factory ? m_owner->m_factory(descriptor, config) : nullptr;
        // Nothing took the descriptor, so it is closed here; the ticket ends with the parameter.
        if (!connection) {
            ::close(int(descriptor));
            return;
        }
        connection->holdTicket(std::move(ticket));
        m_connections.append(connection);
        m_owner->m_connectionCount.fetch_add(1);
        QObject::connect(connection, &HttpConnection::died, this, [this, connection] {
            // Should died() come twice, the second finds nothing to remove, so the count drops
            // once. Deletion is deferred because the connection is still emitting the signal.
            if (m_connections.removeOne(connection)) {
                m_owner->m_connectionCount.fetch_sub(1);
                connection->deleteLater();
            }
        });
        // With the connection as context, the timer's call is dropped if the connection goes
        // first.
        QTimer::singleShot(kStrangerHoldMs, connection, [connection] {
            if (!connection->isKnown())
                connection->giveWay();
        });
        // Started last, when the ticket, the count and the died() handler are in place, so that
        // even an immediate end is handled.
        connection->start();
    }

private:
    HttpServer* m_owner;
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
    // adopt() reads the folder on the worker's thread, hence the lock on both sides.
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
    // The QThread object belongs to the thread that creates it, but started() is emitted on the
    // new one. The direct connection below makes the signal block apply to the new thread.
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("HttpServer"));
    // File bodies go out with sendfile(): a client that has gone makes it
    // fail with EPIPE rather than end the process.
    QObject::connect(m_thread, &QThread::started, m_thread, &PosixIo::blockSigpipeOnThisThread, Qt::DirectConnection);
    m_worker = new Worker(this);
    m_worker->moveToThread(m_thread);
    m_thread->start();

    // Past the bounds, or without descriptors to spare, a client is held a
    // while, then told 503 and closed.
    m_listener = std::make_unique<GatedListener>(QStringLiteral("HttpAccept"),
                                                 ConnectionGate::Bounds{kStrangersMax, kConnectionsMax, 1},
                                                 HttpConnection::kBusyReply);
    m_listener->setHolding(m_refusalHolding);
    m_listener->setHandler(m_worker, [w = m_worker](int descriptor, ConnectionGate::Ticket ticket) {
        w->adopt(descriptor, std::move(ticket));
    });
    const QHostAddress host = m_interface.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(m_interface);
    QString reason;
    if (!m_listener->listen(host, m_port, &reason)) {
        // m_running is not set yet, so stop() would do nothing: what was started is taken down
        // here.
        m_listener.reset();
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
    // With m_port 0 the system picks a port, so the one really bound is stored, and before
    // m_running is set.
    const quint16 bound = m_listener->serverPort();
    m_listeningPort.store(bound);
    m_running.store(true);
    return true;
}

void HttpServer::tellDueRefusals()
{
    if (m_listener)
        m_listener->tellDue();
}

void HttpServer::stop()
{
    // Lets one caller through; repeated calls, or one without a successful start(), return here.
    if (!m_running.exchange(false))
        return;
    // No connection comes after this; those on their way are closed.
    m_listener.reset();
    // Connections must be deleted on the thread they live on. The call blocks until that is done,
    // so stop() called from that same thread would deadlock.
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
