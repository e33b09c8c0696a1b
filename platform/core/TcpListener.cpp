#include "platform/core/TcpListener.h"

#include <QDebug>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

// The queue of connections the kernel holds for a listener not accepting:
// as long as the system allows, so that a client coming amid a crowd that
// reconnects at once is not dropped and left to retry its handshake.
constexpr int kBacklog = SOMAXCONN;
// Connections taken at one wake-up before the loop returns to the others.
constexpr int kAcceptsPerWake = 32;

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Where and how to bind: the family, the address and whether an IPv6 socket
// takes IPv4 clients too.
struct BindTarget {
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_UNSPEC;
    bool dualStack = false;
};

BindTarget ipv4Target(quint32 address, quint16 port)
{
    BindTarget t;
    auto* in = reinterpret_cast<sockaddr_in*>(&t.storage);
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    in->sin_addr.s_addr = htonl(address);
    t.length = sizeof(sockaddr_in);
    t.family = AF_INET;
    return t;
}

BindTarget ipv6Target(const QHostAddress& address, quint16 port, bool dualStack)
{
    BindTarget t;
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&t.storage);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    std::memcpy(&in6->sin6_addr, bytes.c, sizeof(bytes.c));
    const QString scope = address.scopeId();
    if (!scope.isEmpty()) {
        bool numeric = false;
        const uint index = scope.toUInt(&numeric);
        in6->sin6_scope_id = numeric ? index : ::if_nametoindex(scope.toLatin1().constData());
    }
    t.length = sizeof(sockaddr_in6);
    t.family = AF_INET6;
    t.dualStack = dualStack;
    return t;
}

// A bound, listening, non-blocking socket, or -1 with errno set.
int openListening(const BindTarget& target)
{
    const int fd = ::socket(target.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (target.family == AF_INET6) {
        const int v6only = target.dualStack ? 0 : 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof(v6only));
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&target.storage), target.length) != 0
        || ::listen(fd, kBacklog) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

quint16 boundPort(int fd)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof(storage);
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return 0;
    if (storage.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
    return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
}

} // namespace

TcpListener::TcpListener(QObject* parent)
    : QObject(parent)
    , m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, [this] {
        if (!m_fd)
            return;
        m_notifier->setEnabled(true);
        acceptPending();
    });
}

TcpListener::~TcpListener()
{
    close();
}

bool TcpListener::listen(const QHostAddress& address, quint16 port)
{
    close();
    m_error.clear();
    int fd = -1;
    if (address == QHostAddress(QHostAddress::Any)) {
        fd = openListening(ipv6Target(QHostAddress(QHostAddress::AnyIPv6), port, true));
        if (fd < 0 && (errno == EAFNOSUPPORT || errno == EADDRNOTAVAIL))
            fd = openListening(ipv4Target(INADDR_ANY, port));
    } else if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        fd = openListening(ipv4Target(address.toIPv4Address(), port));
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        fd = openListening(ipv6Target(address, port, false));
    } else {
        errno = EAFNOSUPPORT;
    }
    if (fd < 0) {
        m_error = errnoText(errno);
        return false;
    }
    m_fd.reset(fd);
    m_port = boundPort(fd);
    m_notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TcpListener::acceptPending);
    return true;
}

void TcpListener::close()
{
    m_retry->stop();
    delete m_notifier;
    m_notifier = nullptr;
    m_fd.reset();
    m_port = 0;
    m_paused = false;
}

void TcpListener::acceptPending()
{
    const QPointer<TcpListener> alive(this);
    for (int taken = 0; taken < kAcceptsPerWake && alive && m_fd; ++taken) {
        const int fd = ::accept4(m_fd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int error = errno;
            if (error == EINTR || error == ECONNABORTED || error == EPROTO || error == EPERM)
                continue; // this client is gone, or a signal came: the next one
            if (error == EAGAIN || error == EWOULDBLOCK) {
                if (m_paused) {
                    m_paused = false;
                    Q_EMIT resumed();
                }
                return;
            }
            // Out of descriptors, buffers or memory (or a fault of the
            // socket itself): rest rather than be woken again at once.
            pause(error);
            return;
        }
        if (m_paused) {
            m_paused = false;
            Q_EMIT resumed();
            if (!alive || !m_fd) {
                ::close(fd);
                return;
            }
        }
        if (m_handler)
            m_handler(fd);
        else
            ::close(fd);
    }
}

void TcpListener::refuse(int descriptor, const char* reply)
{
    // Corked, the reply waits in the socket and the close sets its FIN on it.
    const int on = 1;
    ::setsockopt(descriptor, IPPROTO_TCP, TCP_CORK, &on, sizeof(on));
    ::send(descriptor, reply, std::strlen(reply), MSG_DONTWAIT | MSG_NOSIGNAL);
    ::close(descriptor);
}

void TcpListener::pause(int error)
{
    m_notifier->setEnabled(false);
    m_retry->start();
    if (m_paused)
        return;
    m_paused = true;
    qWarning().noquote() << QStringLiteral("listener on port %1: accept failed (%2); trying again every %3 ms")
                                .arg(m_port)
                                .arg(errnoText(error))
                                .arg(kRetryMs);
    Q_EMIT paused();
}

} // namespace platform
