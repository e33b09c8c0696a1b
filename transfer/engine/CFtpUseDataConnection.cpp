/*
 * Moves the bytes of one FTP transfer over a non-blocking TCP socket, driven by read and write
 * notifiers. A connection begins with an accepted descriptor or through connectTo; then sendFile,
 * sendChunks or receive picks the mode, before or after the connection is up. Notifier events run
 * onWritable or onReadable, which move a bounded amount and go back to the event loop. End of data
 * and errors meet in finish, which reports through onFinished at most once, while closeConnection
 * releases the socket without reporting.
 */
#include "transfer/engine/CFtpUseDataConnection.h"

#include <QSocketNotifier>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr qint64 kFtpSendPiece = 1 << 20;
// Work done for one readiness event, so one transfer does not starve the
// other sessions of the thread.
constexpr qint64 kFtpBytesPerEvent = 8 << 20;
constexpr qsizetype kFtpReceiveBlock = 1 << 20;

QString ftpErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

CFtpUseDataConnection::CFtpUseDataConnection(int descriptor, QObject* parent)
    : QObject(parent)
    , m_fd(descriptor)
    , m_connected(descriptor >= 0)
{
    // The transfer loops run until the kernel answers EAGAIN; on a blocking descriptor they would
    // stall the whole thread.
    if (m_fd >= 0)
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    watch();
}

CFtpUseDataConnection* CFtpUseDataConnection::connectTo(const QHostAddress& address, quint16 port, QObject* parent)
{
    // With -1 the constructor makes no notifiers, so watch() has to run again once the socket
    // exists.
    auto* connection = new CFtpUseDataConnection(-1, parent);
    sockaddr_storage storage{};
    socklen_t length = 0;
    QHostAddress target = address;
    bool isV4 = false;
    const quint32 v4 = target.toIPv4Address(&isV4);
    // Qt also converts IPv4-mapped IPv6 addresses here, so those go out over an IPv4 socket.
    if (isV4) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(v4);
        length = sizeof(sockaddr_in);
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR bytes = target.toIPv6Address();
        std::memcpy(&in6->sin6_addr, bytes.c, 16);
        length = sizeof(sockaddr_in6);
    }
    const int fd = ::socket(storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        // A failure here still returns an object, already marked finished. No onFinished follows,
        // as the caller has had no chance to set one.
        connection->m_finished = true;
        return connection;
    }
    connection->m_fd = fd;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0) {
        // An immediate connect skips the pending branch of onWritable, so onConnected is not
        // called for it.
        connection->m_connected = true;
    } else if (errno != EINPROGRESS) {
        ::close(fd);
        connection->m_fd = -1;
        connection->m_finished = true;
        return connection;
    }
    connection->watch();
    // A pending connect shows its outcome, good or bad, as writability.
    if (!connection->m_connected)
        connection->m_write->setEnabled(true);
    return connection;
}

CFtpUseDataConnection::~CFtpUseDataConnection()
{
    closeConnection();
}

void CFtpUseDataConnection::watch()
{
    if (m_fd < 0)
        return;
    m_read = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Read, this);
    // Notifiers start enabled. An idle connected socket is nearly always writable, so leaving this
    // pair on would keep waking the event loop.
    m_read->setEnabled(false);
    connect(m_read, &QSocketNotifier::activated, this, &CFtpUseDataConnection::onReadable);
    m_write = new QSocketNotifier(qintptr(m_fd), QSocketNotifier::Write, this);
    m_write->setEnabled(false);
    connect(m_write, &QSocketNotifier::activated, this, &CFtpUseDataConnection::onWritable);
}

QHostAddress CFtpUseDataConnection::peerAddress() const
{
    sockaddr_storage storage{};
    socklen_t length = sizeof(storage);
    if (m_fd < 0 || ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return {};
    QHostAddress address(reinterpret_cast<sockaddr*>(&storage));
    return address;
}

// The descriptor is only borrowed: closeConnection leaves it open. Sending starts at its current
// file offset. If the connect is still pending, onWritable starts the transfer later.
void CFtpUseDataConnection::sendFile(int fileDescriptor, qint64 length)
{
    m_mode = Mode::File;
    m_state = ServerWriting;
    m_fileFd = fileDescriptor;
    m_left = length;
    if (m_connected && m_write)
        m_write->setEnabled(true);
}

void CFtpUseDataConnection::sendChunks(std::function<QByteArray()> next)
{
    m_mode = Mode::Chunks;
    m_state = ServerWriting;
    m_next = std::move(next);
    if (m_connected && m_write)
        m_write->setEnabled(true);
}

// The sink gets a pointer into a reused buffer, valid only during the call; returning false ends
// the transfer as failed.
void CFtpUseDataConnection::receive(std::function<bool(const char*, qsizetype)> sink)
{
    m_mode = Mode::Receive;
    m_state = ClientSending;
    m_sink = std::move(sink);
    if (m_connected && m_read)
        m_read->setEnabled(true);
}

// Can be called repeatedly, and the destructor does so again. The notifiers are switched off
// before the close because the kernel may reuse the descriptor number.
void CFtpUseDataConnection::closeConnection()
{
    // This may run inside a notifier's own signal.
    for (QSocketNotifier* notifier : {m_read, m_write}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_read = nullptr;
    m_write = nullptr;
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_connected = false;
}

void CFtpUseDataConnection::finish(bool ok, const QString& error)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_read)
        m_read->setEnabled(false);
    if (m_write)
        m_write->setEnabled(false);
    // Ends only the sending side, so the peer reads everything and then end of stream; the
    // descriptor stays open until closeConnection.
    if (ok && m_fd >= 0)
        ::shutdown(m_fd, SHUT_WR);
    m_state = Quiet;
    if (onFinished)
        onFinished(ok, error);
}

void CFtpUseDataConnection::onWritable()
{
    if (m_fd < 0 || m_finished)
        return;
    if (!m_connected) {
        int error = 0;
        socklen_t length = sizeof(error);
        ::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error != 0) {
            finish(false, ftpErrnoText(error));
            return;
        }
        m_connected = true;
        // Set before onConnected runs, because that callback may itself start a transfer and
        // enable a notifier.
        m_write->setEnabled(m_mode == Mode::File || m_mode == Mode::Chunks);
        if (m_mode == Mode::Receive)
            m_read->setEnabled(true);
        if (onConnected)
            onConnected();
        return;
    }
    qint64 budget = kFtpBytesPerEvent;
    if (m_mode == Mode::File) {
        while (m_left > 0 && budget > 0) {
            // With a null offset sendfile advances the file's own position, so the next piece
            // continues where this one stopped, even after a short write.
            const ssize_t n = ::sendfile(m_fd, m_fileFd, nullptr, size_t(std::min(m_left, kFtpSendPiece)));
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    return;
                finish(false, ftpErrnoText(errno));
                return;
            }
            if (n == 0) {
                finish(false, QStringLiteral("file ended early"));
                return;
            }
            m_left -= n;
            m_done += n;
            budget -= n;
        }
        // A length of 0 skips the loop and succeeds at once; with bytes left after the budget, the
        // next event continues.
        if (m_left == 0)
            finish(true, {});
        return;
    }
    if (m_mode == Mode::Chunks) {
        while (budget > 0) {
            if (m_outPos >= m_out.size()) {
                m_out = m_next ? m_next() : QByteArray();
                m_outPos = 0;
                // An empty block means the end, so the generator must not return one midway.
                if (m_out.isEmpty()) {
                    finish(true, {});
                    return;
                }
            }
            const ssize_t n = ::send(m_fd, m_out.constData() + m_outPos, size_t(m_out.size() - m_outPos), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EINTR)
                    return;
                finish(false, ftpErrnoText(errno));
                return;
            }
            m_outPos += n;
            m_done += n;
            budget -= n;
        }
        return;
    }
    m_write->setEnabled(false);
}

void CFtpUseDataConnection::onReadable()
{
    if (m_fd < 0 || m_finished || m_mode != Mode::Receive)
        return;
    if (m_in.size() != kFtpReceiveBlock)
        m_in.resize(kFtpReceiveBlock);
    qint64 budget = kFtpBytesPerEvent;
    while (budget > 0) {
        const ssize_t n = ::recv(m_fd, m_in.data(), size_t(m_in.size()), 0);
        // The peer closing its side is the normal end of an upload.
        if (n == 0) {
            finish(true, {});
            return;
        }
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return;
            finish(false, ftpErrnoText(errno));
            return;
        }
        m_state = DataReceived;
        m_done += n;
        budget -= n;
        if (m_sink && !m_sink(m_in.constData(), qsizetype(n))) {
            finish(false, QStringLiteral("write failed"));
            return;
        }
    }
}

// Drains what the kernel already holds without waiting for the event loop. With 20 MiB queued and
// full reads, the passes take 8, 8 and 4 MiB; a fourth gets nothing, m_done stays put and the loop
// stops.
void CFtpUseDataConnection::readWaiting()
{
    while (!m_finished && m_fd >= 0 && m_mode == Mode::Receive) {
        const qint64 before = m_done;
        onReadable();
        if (m_done == before)
            break;
    }
}
