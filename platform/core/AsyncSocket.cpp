/*
 * Runs a non-blocking socket from two notifiers. onReadable() receives into one buffer, and
 * serveReads() cuts that buffer into pieces for the queued reads and calls the delegate;
 * onWritable() sends the queued writes and reports each when its last byte is with the kernel.
 * Each direction has one timer, which belongs to the operation at the front of its queue.
 * Failures, time-outs and disconnects end in closeWithError(), which sets m_fd to -1; since a
 * delegate may cause that from inside its call, the loops test m_fd again after every callback.
 */
#include "platform/core/AsyncSocket.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
// Bytes read ahead of the reads asked for (pipelined requests, the next body piece).
constexpr qsizetype kReadAhead = 1024 * 1024;
// The least room offered to a recv(); a long length read asks for more.
constexpr qsizetype kReadChunk = 256 * 1024;
// Bytes sent per wake-up before other sockets of the thread get their turn.
constexpr qint64 kWriteSlice = 8 * 1024 * 1024;
// The most given to one sendfile() call, so a file write needs at least four calls to use up a
// slice.
constexpr qint64 kSendfileChunk = 2 * 1024 * 1024;
// A first buffer holds a whole read-ahead and a read beyond it: a body read
// in pieces never makes it grow.
constexpr size_t kFirstBuffer = size_t(kReadAhead + kReadChunk);
// The memory a closed socket leaves to the thread's next one; no larger
// than a body reader's.
constexpr size_t kSpareMax = 2 * kFirstBuffer;

struct SpareBuffer {
    std::unique_ptr<char[]> data;
    size_t size = 0;
};
// One per thread, so it needs no lock.
thread_local SpareBuffer t_spare;
} // namespace

void AsyncSocket::ReadBuffer::reserve(size_t size, size_t keep)
{
    if (size <= m_size)
        return;
    // Only a buffer without memory may take the spare, because nothing is copied on this path. The
    // spare's size goes to 0 with it, so that size and pointer keep matching.
    if (!m_data && t_spare.data && t_spare.size >= size) {
        m_data = std::move(t_spare.data);
        m_size = std::exchange(t_spare.size, 0);
        return;
    }
    // At least doubling keeps repeated growth cheap: a buffer of 1.25 MiB asked for 1.5 MiB
    // becomes 2.5 MiB.
    const size_t grown = std::max({size, 2 * m_size, kFirstBuffer});
    std::unique_ptr<char[]> next(new char[grown]);
    if (keep > 0)
        std::memcpy(next.get(), m_data.get(), keep);
    m_data = std::move(next);
    m_size = grown;
}

void AsyncSocket::ReadBuffer::release()
{
    // The larger of this buffer and the current spare is kept and the other freed; one above 2.5
    // MiB is never kept.
    if (m_data && m_size <= kSpareMax && m_size > t_spare.size) {
        t_spare.data = std::move(m_data);
        t_spare.size = m_size;
    }
    m_data.reset();
    m_size = 0;
}

AsyncSocket::AsyncSocket(qintptr descriptor, QObject* parent)
    : QObject(parent)
    , m_fd(int(descriptor))
{
    const int flags = ::fcntl(m_fd, F_GETFL, 0);
    ::fcntl(m_fd, F_SETFL, flags | O_NONBLOCK);
    // Small writes leave without waiting for acknowledgements; joining segments is left to
    // MSG_MORE and the cork in onWritable().
    int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    // An idle socket is nearly always writable, so this notifier would fire without end if it were
    // on with nothing queued.
    m_writeNotifier->setEnabled(false);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &AsyncSocket::onReadable);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &AsyncSocket::onWritable);

    m_readTimer = new QTimer(this);
    m_readTimer->setSingleShot(true);
    connect(m_readTimer, &QTimer::timeout, this, [this] { closeWithError(QStringLiteral("read timed out")); });
    m_writeTimer = new QTimer(this);
    m_writeTimer->setSingleShot(true);
    connect(m_writeTimer, &QTimer::timeout, this, [this] { closeWithError(QStringLiteral("write timed out")); });
}

AsyncSocket::~AsyncSocket()
{
    // Destruction closes silently: the delegate gets no socketDidDisconnect(), and a notice still
    // queued is dropped with the object.
    m_delegate = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
}

QString AsyncSocket::peerAddress() const
{
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    // Gives an empty string once the socket is closed, as it does for a family other than IPv4 and
    // IPv6.
    if (m_fd < 0 || ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&addr)->sin_addr, text, sizeof text);
    else if (addr.ss_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&addr)->sin6_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

void AsyncSocket::readDataToData(const QByteArray& terminator, int timeoutMs, qint64 maxLength, long tag)
{
    // Ignored without any callback, so a caller must not wait for one.
    if (m_fd < 0 || terminator.isEmpty())
        return;
    ReadOp op;
    op.terminator = terminator;
    // A limit of 0 or less means none. The terminator counts towards the limit: with 8, seven
    // bytes and a two-byte terminator make 9 and close the socket.
    op.maxLength = maxLength > 0 ? maxLength : std::numeric_limits<qint64>::max();
    op.timeoutMs = timeoutMs;
    op.tag = tag;
    queueRead(std::move(op));
}

// If the bytes are already buffered, the delegate is called before this returns. From inside a
// delegate's read callback the operation is only queued, and the serveReads() loop already running
// picks it up.
void AsyncSocket::queueRead(ReadOp op)
{
    m_reads.push_back(std::move(op));
    if (m_reads.size() == 1)
        startReadTimer();
    serveReads();
}

void AsyncSocket::queueLengthRead(qint64 length, int timeoutMs, long tag, bool inPlace, bool upTo)
{
    // A length of 0 must not get through, since serveReads() takes it as the sign of a terminator
    // read.
    if (m_fd < 0 || length <= 0)
        return;
    ReadOp op;
    op.length = length;
    op.timeoutMs = timeoutMs;
    op.tag = tag;
    op.inPlace = inPlace;
    op.upTo = upTo;
    queueRead(std::move(op));
}

void AsyncSocket::readDataToLength(qint64 length, int timeoutMs, long tag)
{
    queueLengthRead(length, timeoutMs, tag, false);
}

void AsyncSocket::readDataToLengthInPlace(qint64 length, int timeoutMs, long tag)
{
    queueLengthRead(length, timeoutMs, tag, true);
}

void AsyncSocket::readAvailableInPlace(qint64 maxLength, int timeoutMs, long tag)
{
    queueLengthRead(maxLength, timeoutMs, tag, true, true);
}

void AsyncSocket::writeData(const QByteArray& data, int timeoutMs, long tag)
{
    if (m_fd < 0)
        return;
    WriteOp op;
    // This shares the bytes. Data received in place must be copied deeply before it is passed
    // here, as the write outlives the delegate's call.
    op.data = data;
    // An empty write is queued too: it sends nothing but is reported in its turn.
    op.length = data.size();
    op.timeoutMs = timeoutMs;
    op.tag = tag;
    m_pendingBytes += op.length;
    m_writes.push_back(std::move(op));
    scheduleWrite();
}

void AsyncSocket::writeFile(int fileDescriptor, qint64 offset, qint64 length, int timeoutMs, long tag)
{
    if (m_fd < 0)
        return;
    WriteOp op;
    op.fileFd = fileDescriptor;
    op.offset = offset;
    op.length = length;
    op.timeoutMs = timeoutMs;
    op.tag = tag;
    m_pendingBytes += length;
    m_writes.push_back(std::move(op));
    scheduleWrite();
}

void AsyncSocket::scheduleWrite()
{
    // Writes start on the next turn of the event loop, so a delegate that
    // queues a write never hears of its completion from inside the call.
    if (m_writes.size() == 1)
        startWriteTimer();
    m_writeNotifier->setEnabled(true);
}

// Drops queued reads and unsent writes; disconnectAfterWriting() is the way to get the writes out
// first.
void AsyncSocket::disconnect()
{
    if (m_fd < 0)
        return;
    closeWithError(QString());
}

void AsyncSocket::disconnectAfterWriting()
{
    if (m_fd < 0)
        return;
    m_reads.clear();
    m_readTimer->stop();
    m_readNotifier->setEnabled(false);
    if (m_writes.empty())
        disconnect();
    else
        m_closeAfterWrites = true;
}

void AsyncSocket::closeWithError(const QString& error)
{
    if (m_fd < 0)
        return;
    // The notifiers go before the descriptor is closed, because the system may give its number to
    // a new file or socket at once.
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    delete m_readNotifier;
    delete m_writeNotifier;
    m_readNotifier = m_writeNotifier = nullptr;
    m_readTimer->stop();
    m_writeTimer->stop();
    ::close(m_fd);
    m_fd = -1;
    m_reads.clear();
    m_writes.clear();
    m_pendingBytes = 0;
    // Bytes handed over in place stay valid until the delegate's call ends.
    if (!m_serving)
        m_in.release();
    m_inStart = m_inEnd = m_scanFrom = 0;
    // Told on a later turn, never from inside a call of the delegate's own.
    QMetaObject::invokeMethod(this, [this, error] {
        if (m_delegate)
            m_delegate->socketDidDisconnect(this, error);
    }, Qt::QueuedConnection);
}

// A read's time begins when it reaches the front, not when it is queued. A terminator read keeps
// this one deadline however many bytes trickle in, while onReadable() restarts it for length
// reads.
void AsyncSocket::startReadTimer()
{
    if (!m_reads.empty() && m_reads.front().timeoutMs > 0)
        m_readTimer->start(m_reads.front().timeoutMs);
    else
        m_readTimer->stop();
}

void AsyncSocket::startWriteTimer()
{
    if (!m_writes.empty() && m_writes.front().timeoutMs > 0)
        m_writeTimer->start(m_writes.front().timeoutMs);
    else
        m_writeTimer->stop();
}

void AsyncSocket::updateNotifiers()
{
    if (m_fd < 0)
        return;
    const size_t available = m_inEnd - m_inStart;
    // With 1 MiB unread the notifier goes off, and TCP's flow control slows the peer. A longer
    // length read must override this: 3 MiB wanted with 1 MiB buffered would otherwise never
    // complete.
    bool wantMore = available < size_t(kReadAhead);
    if (!m_reads.empty() && m_reads.front().length > 0 && available < size_t(m_reads.front().length))
        wantMore = true;
    m_readNotifier->setEnabled(!m_eof && !m_closeAfterWrites && wantMore);
}

void AsyncSocket::onReadable()
{
    if (m_fd < 0)
        return;
    bool progress = false;
    for (;;) {
        const size_t available = m_inEnd - m_inStart;
        size_t want = kReadChunk;
        // Asks for the whole missing part at once: with 3 MiB wanted and 1 MiB buffered, the next
        // recv() may bring 2 MiB.
        if (!m_reads.empty() && m_reads.front().length > 0 && size_t(m_reads.front().length) > available)
            want = std::max(want, size_t(m_reads.front().length) - available);
        if (available >= size_t(kReadAhead) && (m_reads.empty() || size_t(m_reads.front().length) <= available))
            break;
        if (m_in.size() - m_inEnd < want) {
            // Move the unread bytes to the front once the consumed part is
            // at least as large: every byte moves at most once.
            if (m_inStart > 0 && m_inStart >= available) {
                std::memmove(m_in.data(), m_in.data() + m_inStart, available);
                // The search position moves with the bytes: 900 with a start of 800 becomes 100.
                m_scanFrom = m_scanFrom > m_inStart ? m_scanFrom - m_inStart : 0;
                m_inEnd = available;
                m_inStart = 0;
            }
            // Consumed bytes are copied along, so that m_inStart and m_scanFrom stay valid in the
            // new memory.
            if (m_in.size() - m_inEnd < want)
                m_in.reserve(m_inEnd + want, m_inEnd);
        }
        const ssize_t n = ::recv(m_fd, m_in.data() + m_inEnd, want, 0);
        if (n > 0) {
            m_inEnd += size_t(n);
            progress = true;
            // A short read has most likely emptied the kernel's buffer, which saves a further
            // call; if more arrives, the notifier fires again.
            if (size_t(n) < want)
                break;
            continue;
        }
        if (n == 0) {
            // Only noted, not closed: buffered bytes can still serve reads, and queued writes can
            // still go out.
            m_eof = true;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            break;
        closeWithError(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // An idle time-out for length reads: any progress restarts it.
    if (progress && !m_reads.empty() && m_reads.front().length > 0 && m_reads.front().timeoutMs > 0)
        m_readTimer->start(m_reads.front().timeoutMs);
    serveReads();
}

void AsyncSocket::serveReads()
{
    // A read queued by the delegate lands here again. Returning leaves it to the outer loop, which
    // avoids recursion and keeps the reads in order.
    if (m_serving)
        return;
    m_serving = true;
    while (m_fd >= 0 && !m_reads.empty()) {
        ReadOp& op = m_reads.front();
        const size_t available = m_inEnd - m_inStart;
        // Stays -1 while the front read has to wait for more bytes.
        qint64 take = -1;
        if (op.length > 0) {
            if (available >= size_t(op.length))
                take = op.length;
            else if (op.upTo && available > 0)
                take = qint64(available);
        } else {
            const std::string_view data(m_in.data(), m_inEnd);
            const std::string_view terminator(op.terminator.constData(), size_t(op.terminator.size()));
            const size_t pos = data.find(terminator, std::max(m_inStart, m_scanFrom));
            if (pos != std::string_view::npos) {
                // The search gives a position in the whole buffer. With a start of 100 and a
                // four-byte terminator found at 140, 44 bytes are taken.
                take = qint64(pos + terminator.size() - m_inStart);
            } else {
                // The terminator may be split between two arrivals, so its length less one is
                // searched again: with four bytes and an end of 500, the search resumes at 497.
                m_scanFrom = std::max(m_inStart, m_inEnd >= terminator.size() ? m_inEnd - terminator.size() + 1 : 0);
                if (qint64(available) > op.maxLength) {
                    // Cleared first, so that closeWithError() gives up the buffer itself; no bytes
                    // are out in place here.
                    m_serving = false;
                    closeWithError(QStringLiteral("line too long"));
                    return;
                }
            }
            if (take > op.maxLength) {
                m_serving = false;
                closeWithError(QStringLiteral("line too long"));
                return;
            }
        }
        if (take < 0)
            break;
        const QByteArray data = op.inPlace ? QByteArray::fromRawData(m_in.data() + m_inStart, qsizetype(take))
                                           : QByteArray(m_in.data() + m_inStart, qsizetype(take));
        m_inStart += size_t(take);
        m_scanFrom = m_inStart;
        // Rewinding moves only the indices. The bytes stay where they are, so data handed over in
        // place remains valid during the call below.
        if (m_inStart == m_inEnd)
            m_inStart = m_inEnd = m_scanFrom = 0;
        // Copied because pop_front() destroys the operation that op refers to.
        const long tag = op.tag;
        m_reads.pop_front();
        startReadTimer();
        // The delegate may close the socket here but must not delete it, as members are read after
        // the call.
        if (m_delegate)
            m_delegate->socketDidReadData(this, data, tag);
    }
    m_serving = false;
    // The delegate closed the socket during the loop, and closeWithError() left the buffer to be
    // released here.
    if (m_fd < 0) {
        m_in.release();
        return;
    }
    if (m_eof && !m_reads.empty()) {
        // The peer has stopped sending: a read that waits can never end.
        if (m_writes.empty())
            closeWithError(QStringLiteral("closed by peer"));
        else
            disconnectAfterWriting();
        return;
    }
    updateNotifiers();
}

void AsyncSocket::onWritable()
{
    if (m_fd < 0)
        return;
    qint64 sent = 0;
    // When the slice is used up the notifier stays on, so the event loop comes back for the rest.
    while (m_fd >= 0 && !m_writes.empty() && sent < kWriteSlice) {
        WriteOp& op = m_writes.front();
        const qint64 remaining = op.length - op.done;
        ssize_t n = 0;
        if (remaining > 0) {
            if (op.fileFd >= 0) {
                // A file's bytes go out in full segments (as with nginx's
                // tcp_nopush); the cork comes off when nothing more is queued.
                if (!m_corked) {
                    int one = 1;
                    ::setsockopt(m_fd, IPPROTO_TCP, TCP_CORK, &one, sizeof one);
                    m_corked = true;
                }
                // The position comes from the operation, and sendfile() advances only this local
                // copy, so the descriptor's own file position is neither used nor moved.
                off_t off = off_t(op.offset + op.done);
                n = ::sendfile(m_fd, op.fileFd, &off, size_t(std::min(remaining, kSendfileChunk)));
                // The file is shorter than the length asked for. Going on would loop without
                // progress.
                if (n == 0) {
                    closeWithError(QStringLiteral("file ended early"));
                    return;
                }
            } else {
                // With bytes already queued behind (a head before its body),
                // the kernel joins them rather than sending a short segment.
                const bool follows = std::any_of(m_writes.begin() + 1, m_writes.end(), [](const WriteOp& w) { return w.length > 0; });
                // Set only when bytes do follow; otherwise the kernel would hold back a last short
                // segment for a while. Empty writes do not count.
                const int more = follows ? MSG_MORE : 0;
                n = ::send(m_fd, op.data.constData() + op.done, size_t(remaining), MSG_NOSIGNAL | more);
            }
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                // The kernel's buffer is full. The notifier stays on and the timer keeps running
                // from the last progress.
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    return;
                closeWithError(QString::fromLocal8Bit(std::strerror(errno)));
                return;
            }
            op.done += n;
            sent += n;
            m_pendingBytes -= n;
            if (op.timeoutMs > 0)
                m_writeTimer->start(op.timeoutMs);
        }
        if (op.done < op.length)
            continue;
        const long tag = op.tag;
        // Removed before the callback, so a write queued by the delegate goes behind the remaining
        // ones and may still be sent in this pass.
        m_writes.pop_front();
        startWriteTimer();
        if (m_delegate)
            m_delegate->socketDidWriteData(this, tag);
    }
    if (m_fd < 0)
        return;
    if (m_writes.empty()) {
        // Taking the cork off sends the last partial segment now instead of after the kernel's
        // delay.
        if (m_corked) {
            int zero = 0;
            ::setsockopt(m_fd, IPPROTO_TCP, TCP_CORK, &zero, sizeof zero);
            m_corked = false;
        }
        m_writeNotifier->setEnabled(false);
        m_writeTimer->stop();
        if (m_closeAfterWrites)
            disconnect();
    }
}

} // namespace platform
