/*
 * Loops over the system's read and write calls until everything has moved, the input ends or a
 * real error comes. Writes to files and pipes go through writeAllv, which has no per-call flag
 * against SIGPIPE and so blocks the signal around its loop with SigpipeHold; sockets use send with
 * a flag instead. Both read functions share one template and differ only in the call they pass in.
 * A thread-local flag lets threads that block SIGPIPE for good skip the per-write masking.
 */
#include "platform/core/PosixIo.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

thread_local bool t_sigpipeBlocked = false;

sigset_t sigpipeSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

// Holds SIGPIPE back on this thread for one write; a SIGPIPE that write
// raised is taken off again, one that was pending before is left alone.
class SigpipeHold {
public:
    SigpipeHold()
    {
        if (t_sigpipeBlocked)
            return;
        const sigset_t set = sigpipeSet();
        sigset_t pending;
        sigemptyset(&pending);
        m_wasPending = ::sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE);
        m_active = ::pthread_sigmask(SIG_BLOCK, &set, &m_old) == 0;
    }
    ~SigpipeHold()
    {
        if (!m_active)
            return;
        // The signal is taken off only if this write raised it: EPIPE was seen, none was pending
        // before and the caller had not blocked it. This must come before the old mask returns,
        // since unblocking would deliver it. The zero timeout makes the wait a poll.
        if (m_sawPipe && !m_wasPending && !sigismember(&m_old, SIGPIPE)) {
            const sigset_t set = sigpipeSet();
            const timespec now{0, 0};
            while (::sigtimedwait(&set, nullptr, &now) < 0 && errno == EINTR) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    SigpipeHold(const SigpipeHold&) = delete;
    SigpipeHold& operator=(const SigpipeHold&) = delete;
    void sawPipe() { m_sawPipe = true; }

private:
    sigset_t m_old{};
    bool m_active = false;
    bool m_wasPending = false;
    bool m_sawPipe = false;
};

} // namespace

int PosixIo::writeAll(int fd, const void* data, size_t size)
{
    const iovec whole{const_cast<void*>(data), size};
    return writeAllv(fd, &whole, 1);
}

int PosixIo::writeAllv(int fd, const iovec* pieces, int count)
{
    // A copy, because the loop moves the base and length of each piece forward as bytes go out.
    std::vector<iovec> left(pieces, pieces + count);
    size_t first = 0;
    SigpipeHold hold;
    for (;;) {
        while (first < left.size() && left[first].iov_len == 0)
            ++first;
        if (first == left.size())
            return 0;
        const ssize_t n = ::writev(fd, left.data() + first, int(std::min<size_t>(left.size() - first, size_t(IOV_MAX))));
        if (n < 0) {
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error == EPIPE)
                hold.sawPipe();
            return error;
        }
        // The piece at `first` is never empty here, so zero means no progress; returning keeps the
        // loop from spinning.
        if (n == 0)
            return ENOSPC;
        // Spreads a short count over the pieces: with pieces of 3 and 5 bytes and n = 4, the first
        // is used up and the second keeps its last 4 bytes.
        for (size_t done = size_t(n); done > 0;) {
            const size_t step = std::min(done, left[first].iov_len);
            left[first].iov_base = static_cast<char*>(left[first].iov_base) + step;
            left[first].iov_len -= step;
            done -= step;
            if (left[first].iov_len == 0)
                ++first;
        }
    }
}

int PosixIo::sendAll(int fd, const void* data, size_t size, size_t* sent)
{
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    int error = 0;
    while (done < size) {
        const ssize_t n = ::send(fd, p + done, size - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EPIPE;
            break;
        }
        done += size_t(n);
    }
    // Set on failure too, so a caller that got EAGAIN can go on from that byte.
    if (sent)
        *sent = done;
    return error;
}

namespace {

// Calls `readAt(pointer, left, done)` until `size` bytes came, the end, or an
// error other than EINTR.
template <class ReadAt> ssize_t readWhole(void* buffer, size_t size, ReadAt readAt)
{
    char* p = static_cast<char*>(buffer);
    size_t got = 0;
    while (got < size) {
        const ssize_t n = readAt(p + got, size - got, got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        got += size_t(n);
    }
    return ssize_t(got);
}

} // namespace

ssize_t PosixIo::readFull(int fd, void* buffer, size_t size)
{
    return readWhole(buffer, size, [fd](char* at, size_t left, size_t) { return ::read(fd, at, left); });
}

ssize_t PosixIo::preadFull(int fd, void* buffer, size_t size, off_t offset)
{
    // The offset grows with the bytes already read, and pread leaves the descriptor's own position
    // alone.
    return readWhole(buffer, size, [fd, offset](char* at, size_t left, size_t done) {
        return ::pread(fd, at, left, offset + off_t(done));
    });
}

void PosixIo::blockSigpipeOnThisThread()
{
    if (t_sigpipeBlocked)
        return;
    const sigset_t set = sigpipeSet();
    t_sigpipeBlocked = ::pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

} // namespace platform
