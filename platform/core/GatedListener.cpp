#include "platform/core/GatedListener.h"

#include "platform/core/NamedThread.h"
#include "platform/core/TcpListener.h"

#include <QObject>
#include <QThread>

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
    {
        m_tcp->setAcceptHandler([this](int descriptor) { incoming(descriptor); });
    }

    TcpListener* tcp() const { return m_tcp; }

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
                TcpListener::refuse(descriptor, reply);
                return;
            }
        }
        std::optional<ConnectionGate::Ticket> ticket = m_gate.admit(peer);
        if (!ticket) {
            TcpListener::refuse(descriptor, m_busyReply);
            return;
        }
        auto handover = std::make_shared<Handover>();
        handover->descriptor = descriptor;
        handover->ticket.emplace(std::move(*ticket));
        QObject* receiver = m_receiver.data();
        if (!receiver)
            return;
        QMetaObject::invokeMethod(receiver, [handler = m_handler, handover] {
            handler(std::exchange(handover->descriptor, -1), std::move(*handover->ticket));
        }, Qt::QueuedConnection);
    }

    TcpListener* m_tcp;
    ConnectionGate m_gate;
    const char* m_busyReply;
    Check m_check;
    QPointer<QObject> m_receiver;
    Handler m_handler;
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

bool GatedListener::listen(const QHostAddress& address, quint16 port, QString* error)
{
    stop();
    m_thread = new QThread;
    m_thread->setObjectName(m_threadName);
    QObject::connect(m_thread, &QThread::started, m_thread, &NamedThread::runAsBatchOnThisThread,
                     Qt::DirectConnection);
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
