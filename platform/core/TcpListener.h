#pragma once
#include "platform/core/UniqueFd.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;
class QTimer;

namespace platform {

// A listening TCP socket that hands each accepted connection to its owner
// as a descriptor (non-blocking, closed on exec). When an accept fails for
// want of descriptors, buffers or memory, the listener stops watching the
// socket for a pause and then tries again: the waiting clients stay queued
// in the kernel and the thread does not spin on a socket that stays ready.
// Lives on one thread; every call and the handler run there.
class TcpListener : public QObject {
    Q_OBJECT
public:
    // Takes the descriptor: wraps it in a socket or closes it. It may close
    // or delete the listener.
    using AcceptHandler = std::function<void(int descriptor)>;

    // How long accepting rests after a failed accept.
    static constexpr int kRetryMs = 100;

    explicit TcpListener(QObject* parent = nullptr);
    ~TcpListener() override;

    void setAcceptHandler(AcceptHandler handler) { m_handler = std::move(handler); }

    // Tells a connection refused at accept why, and closes it: the reply
    // fits the socket's empty buffer, so it is sent whole or not at all,
    // and leaves with the connection's end in one segment.
    static void refuse(int descriptor, const char* reply);

    // Binds and listens. QHostAddress::Any takes IPv6 and IPv4 together where
    // the system has IPv6, and IPv4 alone where it has not. Port 0 picks a
    // free port (serverPort()). False, with errorString(), on failure.
    bool listen(const QHostAddress& address, quint16 port);
    void close();
    bool isListening() const { return m_fd.isValid(); }
    // Accepting rests after a failure (between paused() and resumed()).
    bool isPaused() const { return m_paused; }
    quint16 serverPort() const { return m_port; }
    QString errorString() const { return m_error; }

Q_SIGNALS:
    // Accepting failed and rests; emitted once per episode.
    void paused();
    // A connection was accepted again (or none waited any more).
    void resumed();

private:
    void acceptPending();
    void pause(int error);

    AcceptHandler m_handler;
    UniqueFd m_fd;
    quint16 m_port = 0;
    bool m_paused = false;
    QString m_error;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_retry = nullptr;
};

} // namespace platform
