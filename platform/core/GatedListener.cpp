#include "platform/core/GatedListener.h"

#include "platform/core/Descriptors.h"
#include "platform/core/TcpListener.h"

#include <QObject>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <queue>
#include <tuple>
#include <memory>
#include <optional>

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// An admitted connection on its way to the receiver: closed unless taken.
struct Handover {
    int descriptor = -1;
    std::optional<ConnectionGate::Ticket> ticket;
    ~Handover()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

// Refused connections held unserved until their time is over, the one due
// first first. Lives on the accepting thread.
class HeldRefusals {
public:
    HeldRefusals(QObject* parent, GatedListener::Holding holding)
        : m_holding(std::move(holding))
        , m_timer(new QTimer(parent))
    {
        if (!m_holding.clock) {
            m_holding.clock = [] {
                return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch()).count());
            };
        }
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, parent, [this] { tellDue(); });
    }
    ~HeldRefusals()
    {
        while (!m_held.empty())
            tellOldest();
    }
    HeldRefusals(const HeldRefusals&) = delete;
    HeldRefusals& operator=(const HeldRefusals&) = delete;

    // Takes the descriptor: holds it, or tells it `reply` now when no
    // hold is set or the budget leaves no room for one.
    void hold(int descriptor, const char* reply)
    {
        if (m_holding.ms <= 0 || m_holding.most <= 0) {
            TcpListener::refuse(descriptor, reply);
            return;
        }
        // Timed from its taking, before another may be told.
        const qint64 until = m_holding.clock() + m_holding.ms
            + (m_holding.spreadMs > 0 ? qint64(QRandomGenerator::global()->bounded(m_holding.spreadMs + 1)) : 0);
        if (int(m_held.size()) >= m_room && !widen()) {
            if (m_held.empty()) {
                TcpListener::refuse(descriptor, reply);
                return;
            }
            tellOldest();
        }
        m_held.push({descriptor, reply, until, ++m_serial});
        if (!m_timer->isActive())
            arm();
    }

    void tellDue()
    {
        const qint64 now = m_holding.clock();
        while (!m_held.empty() && m_held.top().until <= now)
            tellOldest();
        if (m_held.empty())
            m_room = 0; // the budget is looked at again when some come
        arm();
    }

private:
    struct Held {
        int descriptor;
        const char* reply;
        qint64 until;
        quint64 serial;
        // Orders the queue with the one due first (of those due together,
        // the one taken first) on top.
        bool operator<(const Held& other) const
        {
            return std::tie(until, serial) > std::tie(other.until, other.serial);
        }
    };
    // Room is taken from the budget in steps, each after a look at it
    // (which lists the descriptors open): the held, with everything else
    // open or claimed, stay within half of what peers may use.
    static constexpr int kStep = 64;

    bool widen()
    {
        if (m_room >= m_holding.most)
            return false;
        const int step = std::min(kStep, m_holding.most - m_room);
        if (Descriptors::openCount() + Descriptors::claimed() + step > (Descriptors::limit() - Descriptors::reserve()) / 2)
            return false;
        m_room += step;
        return true;
    }

    void tellOldest()
    {
        const Held held = m_held.top();
        m_held.pop();
        // What the client sent while held is dropped first: a socket closed
        // with bytes unread ends with a reset, which may reach the client
        // before the reply does.
        ::recv(held.descriptor, nullptr, 1 << 20, MSG_DONTWAIT | MSG_TRUNC);
        TcpListener::refuse(held.descriptor, held.reply);
    }

    void arm()
    {
        if (m_held.empty()) {
            m_timer->stop();
            return;
        }
        m_timer->start(int(std::clamp<qint64>(m_held.top().until - m_holding.clock(), 0,
                                              qint64(m_holding.ms) + m_holding.spreadMs)));
    }

    GatedListener::Holding m_holding;
    QTimer* m_timer;
    std::priority_queue<Held> m_held;
    quint64 m_serial = 0;
    int m_room = 0;
};

} // namespace

// Lives on the accepting thread.
class GatedListener::Accepting : public QObject {
public:
    Accepting(const GatedListener& owner)
        : m_tcp(new TcpListener(this))
        , m_gate(owner.m_bounds)
        , m_busyReply(owner.m_busyReply)
        , m_check(owner.m_check)
        , m_receiver(owner.m_receiver)
        , m_handler(owner.m_handler)
        , m_held(this, owner.m_holding)
    {
        m_tcp->setAcceptHandler([this](int descriptor) { incoming(descriptor); });
    }

    TcpListener* tcp() const { return m_tcp; }
    void tellDue() { m_held.tellDue(); }

private:
    void incoming(int descriptor)
    {
        sockaddr_storage storage {};
        socklen_t length = sizeof(storage);
        if (::getpeername(descriptor, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
            ::close(descriptor);
            return;
        }
        const QHostAddress peer(reinterpret_cast<const sockaddr*>(&storage));
        if (m_check) {
            if (const char* reply = m_check(peer)) {
                m_held.hold(descriptor, reply);
                return;
            }
        }
        std::optional<ConnectionGate::Ticket> ticket = m_gate.admit(peer);
        if (!ticket) {
            m_held.hold(descriptor, m_busyReply);
            return;
        }
        auto handover = std::make_shared<Handover>();
        handover->descriptor = descriptor;
        handover->ticket.emplace(std::move(*ticket));
        if (QObject* receiver = m_receiver.data()) {
            QMetaObject::invokeMethod(receiver, [handler = m_handler, handover] {
                handler(std::exchange(handover->descriptor, -1), std::move(*handover->ticket));
            }, Qt::QueuedConnection);
        }
        // The newcomer goes first: the one whose place it took may wait.
        m_gate.tellPushedOut();
    }

    TcpListener* m_tcp;
    ConnectionGate m_gate;
    const char* m_busyReply;
    Check m_check;
    QPointer<QObject> m_receiver;
    Handler m_handler;
    HeldRefusals m_held;
};

GatedListener::GatedListener(const QString& threadName, const ConnectionGate::Bounds& bounds, const char* busyReply)
    : m_threadName(threadName)
    , m_bounds(bounds)
    , m_busyReply(busyReply)
{
}

GatedListener::~GatedListener()
{
    stop();
}

void GatedListener::setCheck(Check check)
{
    m_check = std::move(check);
}

void GatedListener::setHandler(QObject* receiver, Handler handler)
{
    m_receiver = receiver;
    m_handler = std::move(handler);
}

void GatedListener::setHolding(Holding holding)
{
    m_holding = std::move(holding);
}

void GatedListener::tellDue()
{
    if (m_accepting)
        QMetaObject::invokeMethod(m_accepting, [a = m_accepting] { a->tellDue(); }, Qt::QueuedConnection);
}

bool GatedListener::listen(const QHostAddress& address, quint16 port, QString* error)
{
    stop();
    m_thread = new QThread;
    m_thread->setObjectName(m_threadName);
    m_accepting = new Accepting(*this);
    m_accepting->moveToThread(m_thread);
    m_thread->start();
    bool ok = false;
    QString reason;
    QMetaObject::invokeMethod(m_accepting, [&] {
        ok = m_accepting->tcp()->listen(address, port);
        m_port = ok ? m_accepting->tcp()->serverPort() : 0;
        reason = m_accepting->tcp()->errorString();
    }, Qt::BlockingQueuedConnection);
    if (!ok) {
        stop();
        if (error)
            *error = reason;
    }
    return ok;
}

void GatedListener::stop()
{
    if (!m_thread)
        return;
    QMetaObject::invokeMethod(m_accepting, [a = m_accepting] { delete a; }, Qt::BlockingQueuedConnection);
    m_accepting = nullptr;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_port = 0;
}

} // namespace platform
