#pragma once
#include "platform/core/ConnectionGate.h"

#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <functional>

class QObject;
class QThread;

namespace platform {

// A listening socket whose accepting and refusing run on a thread of their
// own: a flood of connections that are refused takes no turns from the
// served connections' event loop, and with the refused held (see Holding)
// the thread has little to do, so that it takes the owner's connection as
// soon as it comes. Each
// accepted connection passes a check of the caller's, then the gate; a
// refused one is held there unserved for a while (see Holding), then told
// why and closed. An admitted one goes, with its ticket, to the handler on
// the receiver's thread; one the receiver never takes (it went, or the
// listener stopped first) is closed.
class GatedListener {
public:
    // A client refused at once comes back at once: a crowd that does so
    // keeps the kernel's queue of waiting connections full, and every
    // newcomer, the owner's too, waits behind it. Held first, the crowd
    // comes back no faster than the hold allows and the queue stays short.
    // Each is held `ms` and up to `spreadMs` more, drawn at random, so that
    // a crowd held together does not come back together. The held are at
    // most `most`, and take at most half of the descriptors that network
    // peers may use (see Descriptors); past that the one due first is told
    // first. A hold of 0 tells at once. `clock` gives milliseconds on a
    // steady clock (tests); empty: the system's.
    struct Holding {
        int ms = kHoldMs;
        int spreadMs = kHoldSpreadMs;
        int most = kHeldMost;
        std::function<qint64()> clock;
    };
    static constexpr int kHoldMs = 1000;
    static constexpr int kHoldSpreadMs = 1000;
    static constexpr int kHeldMost = 2048;

    // On the accepting thread: the reply that refuses a connection from
    // `peer`, or null to let the gate decide.
    using Check = std::function<const char*(const QHostAddress& peer)>;
    // On the receiver's thread: owns the descriptor from now on.
    using Handler = std::function<void(int descriptor, ConnectionGate::Ticket ticket)>;

    // `busyReply` is what a connection the gate refuses is told.
    GatedListener(const QString& threadName, const ConnectionGate::Bounds& bounds, const char* busyReply);
    ~GatedListener();
    GatedListener(const GatedListener&) = delete;
    GatedListener& operator=(const GatedListener&) = delete;

    // Before listen().
    void setCheck(Check check);
    void setHandler(QObject* receiver, Handler handler);
    void setHolding(Holding holding);

    // Binds and listens (see TcpListener::listen); false with the reason.
    bool listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
    quint16 serverPort() const { return m_port; }
    // The held connections whose time is over on the clock are told now
    // (they are anyway when the hold's timer fires). Any thread but the
    // accepting one, while no other calls stop() or listen().
    void tellDue();
    // Stops accepting and ends the thread; waits for it. Any thread but
    // the accepting one.
    void stop();

private:
    class Accepting;

    QString m_threadName;
    ConnectionGate::Bounds m_bounds;
    const char* m_busyReply;
    Check m_check;
    QPointer<QObject> m_receiver;
    Handler m_handler;
    Holding m_holding;
    QThread* m_thread = nullptr;
    Accepting* m_accepting = nullptr;
    quint16 m_port = 0;
};

} // namespace platform
