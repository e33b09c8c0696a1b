#pragma once
#include "platform/core/ConnectionGate.h"
#include "platform/core/GatedListener.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace platform {

class HttpServer;

// The configuration every connection of a server receives.
struct HttpServerConfig {
    HttpServer* server = nullptr;
    QString documentRoot;  // the server's own page files
    QString servedFolder;  // the folder the connections serve
    QObject* queue = nullptr; // lives on the thread all connections run on
};

// One accepted connection. Made on the server's thread by the connection
// factory; the server starts it, and forgets and deletes it after died().
class HttpConnection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start() = 0;
    // Closes the socket; died() follows.
    virtual void stop() = 0;
    // The connection's place among the server's, freed when it goes. A
    // stranger pushed out by a newcomer gives way (on its own thread).
    void holdTicket(ConnectionGate::Ticket ticket);
    // The connection has made a request: it is known from now on. False
    // when the known ones are as many as allowed.
    bool becomeKnown();
    bool isKnown() const;
    // The connection has begun a request.
    void markEngaged();
    // Tells the client the server is busy and closes; by default closes.
    virtual void giveWay() { stop(); }
    // What a connection refused for a bound is told.
    static const char kBusyReply[];
Q_SIGNALS:
    void died();

private:
    std::optional<ConnectionGate::Ticket> m_ticket;
    bool m_engaged = false;
};

// A TCP listener (GatedListener, which accepts and refuses on a thread of
// its own) and a thread that makes one connection per admitted socket
// through the factory. All connections of a server share that thread, so
// their work runs one step at a time.
class HttpServer : public QObject {
    Q_OBJECT
public:
    // Connections that have made no request yet, and those that have, at
    // once (see ConnectionGate): a stranger beyond the bound takes the
    // place of the oldest of the most crowded address, which is told 503;
    // one that finds no place is held at accept, then told 503. A connection may open
    // one descriptor beyond its socket (a file).
    static constexpr int kStrangersMax = 128;
    static constexpr int kConnectionsMax = 128;
    // A stranger that has made no request by then gives way.
    static constexpr int kStrangerHoldMs = 20 * 1000;
    using ConnectionFactory = std::function<HttpConnection*(qintptr descriptor, const HttpServerConfig& config)>;

    explicit HttpServer(QObject* parent = nullptr);
    ~HttpServer() override;

    // 0 picks a free port (see listeningPort()).
    void setPort(quint16 port) { m_port = port; }
    quint16 port() const { return m_port; }
    // The address to listen on; empty: every interface.
    void setInterface(const QString& address) { m_interface = address; }
    void setDocumentRoot(const QString& path) { m_documentRoot = path; }
    QString documentRoot() const { return m_documentRoot; }
    // The service type and name (kept; the server is not announced).
    void setType(const QString& type) { m_type = type; }
    QString type() const { return m_type; }
    void setName(const QString& name) { m_name = name; }
    QString name() const { return m_name; }
    void setConnectionFactory(ConnectionFactory factory) { m_factory = std::move(factory); }
    // How a connection refused at accept is held before it is told 503
    // (see GatedListener::Holding).
    void setRefusalHolding(GatedListener::Holding holding) { m_refusalHolding = std::move(holding); }
    // The connections held at accept whose time is over are told now (see
    // GatedListener::tellDue).
    void tellDueRefusals();
    // The folder that connections accepted from now on serve.
    void setServedFolder(const QString& path);
    QString servedFolder() const;

    // Listens; false (with the reason) when the address cannot be bound.
    bool start(QString* error = nullptr);
    // Stops listening and closes every connection. Waits for the server's
    // thread, which never waits for the caller's.
    void stop();
    bool isRunning() const { return m_running.load(); }
    quint16 listeningPort() const { return m_listeningPort.load(); }
    int numberOfHTTPConnections() const { return m_connectionCount.load(); }

private:
    class Worker;

    quint16 m_port = 0;
    QString m_interface;
    QString m_documentRoot;
    QString m_type;
    QString m_name;
    ConnectionFactory m_factory;
    GatedListener::Holding m_refusalHolding;
    QThread* m_thread = nullptr;
    Worker* m_worker = nullptr;
    std::unique_ptr<GatedListener> m_listener;
    std::atomic<bool> m_running{false};
    std::atomic<quint16> m_listeningPort{0};
    std::atomic<int> m_connectionCount{0};
    mutable QMutex m_folderLock;
    QString m_servedFolder;
};

} // namespace platform
