// Whole reads and writes on pipes and sockets: interrupted and short calls
// go on, and a peer that has gone gives EPIPE while the process lives on,
// with SIGPIPE at its default action (ending the process).
#include "platform/core/PosixIo.h"
#include "platform/core/UniqueFd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <pthread.h>
#include <string>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::PosixIo;
using platform::UniqueFd;

namespace {

// SIGPIPE at its default action for the test, as a process starts.
class DefaultSigpipe {
public:
    // Keeps the action in force before in m_old so the destructor can put it back. An action
    // belongs to the whole process, so other threads see the change as well while the object
    // lives.
    DefaultSigpipe()
    {
        struct sigaction dfl{};
        dfl.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &dfl, &m_old);
    }
    ~DefaultSigpipe() { ::sigaction(SIGPIPE, &m_old, nullptr); }

private:
    struct sigaction m_old{};
};

// Tells whether a SIGPIPE waits for this thread or for the process. Only a blocked signal can
// wait: unblocked at its default action it would already have ended the process.
bool sigpipePending()
{
    sigset_t pending;
    sigemptyset(&pending);
    ::sigpending(&pending);
    return sigismember(&pending, SIGPIPE);
}

bool sigpipeBlocked()
{
    // With a null new set pthread_sigmask only reads the calling thread's mask, and SIG_BLOCK has
    // no effect.
    sigset_t mask;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGPIPE);
}

// The read end comes first, the write end second, both closed on exec. When pipe2 fails both are
// invalid, which callers can test.
std::pair<UniqueFd, UniqueFd> makePipe()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {UniqueFd(), UniqueFd()};
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

std::pair<UniqueFd, UniqueFd> makeSocketPair()
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return {UniqueFd(), UniqueFd()};
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Does nothing, but has to exist: the default action of SIGUSR1 would end the process, and an
// ignored signal would not interrupt a blocking call.
void onUsr1(int) {}

// A handler for SIGUSR1 without SA_RESTART while it lives.
class Usr1Handler {
public:
    Usr1Handler()
    {
        // Zeroed flags leave SA_RESTART out, so that the kernel returns EINTR instead of resuming
        // the call by itself.
        struct sigaction sa{};
        sa.sa_handler = onUsr1;
        ::sigaction(SIGUSR1, &sa, &m_old);
    }
    ~Usr1Handler() { ::sigaction(SIGUSR1, &m_old, nullptr); }

private:
    struct sigaction m_old{};
};

// Sends SIGUSR1 to a thread again and again, so that its blocking calls
// return early with EINTR or a short count.
class Interrupter {
public:
    // The target thread must outlive this object and a Usr1Handler must be in place. The tests
    // meet the first by making it as a local of the very thread it signals.
    explicit Interrupter(pthread_t target) : m_target(target)
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                ::pthread_kill(m_target, SIGUSR1);
                ++m_sent;
                std::this_thread::yield();
            }
        });
    }
    ~Interrupter()
    {
        // Set before the join: the loop ends only when it sees the flag.
        m_stop = true;
        m_thread.join();
    }
    int sent() const { return m_sent.load(); }

private:
    pthread_t m_target;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_sent{0};
    // Started in the constructor's body, when the target, the flag and the counter it uses already
    // have their values.
    std::thread m_thread;
};

// Byte i is i * 131 + i / 4099, cut to 8 bits: byte 1 is 131, byte 2 is 262 - 256 = 6, byte 4099
// is 138. Without the second term the bytes would repeat every 256, and a lost or swapped
// 4096-byte page would go unseen.
std::string pattern(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 4099) & 0xff);
    return bytes;
}

} // namespace

TEST(PosixIo, InterruptedAndShortCallsStillMoveEveryByteInOrder)
{
    // Installed before either thread sends signals, and as the first local it is removed last.
    const Usr1Handler handler;
    const std::string sent = pattern(24u << 20);
    auto [readEnd, writeEnd] = makePipe();
    ASSERT_TRUE(readEnd && writeEnd);
    // One byte more than was sent, so the last read still asks for something past the data: it
    // meets the end of the pipe, and a surplus byte would show in the count.
    std::string got(sent.size() + 1, '\0');
    ssize_t read = -1;
    int readError = 0;
    std::thread reader([&] {
        Interrupter interrupt(::pthread_self());
        // Pieces smaller than the pipe: the reader waits on the writer often.
        size_t at = 0;
        for (;;) {
            // The loop relies on readFull giving fewer bytes than asked only at the end of the
            // stream. An interrupted read that came back short would end it early and fail the
            // size check below.
            const ssize_t n = PosixIo::readFull(readEnd.get(), got.data() + at, std::min<size_t>(50000, got.size() - at));
            if (n < 0) {
                readError = errno;
                break;
            }
            at += size_t(n);
            if (n < 50000)
                break;
        }
        read = ssize_t(at);
    });
    int writeError = -1;
    {
        // Interrupts the writing side too; the block ends the signals before the pipe is closed.
        Interrupter interrupt(::pthread_self());
        // A third at once, the rest in pieces that lie apart (an empty one among them).
        const size_t third = sent.size() / 3;
        writeError = PosixIo::writeAll(writeEnd.get(), sent.data(), third);
        if (writeError == 0) {
            // A copy in its own buffer, so the pieces are not neighbours in memory. With 24 MiB a
            // third is 8388608 bytes, and the pieces hold 7, 300000, 0 and 8088601 of the next
            // 16777216, less the 8388608 that the last piece takes beyond them.
            std::string apart = sent.substr(third + 7, 300000);
            const iovec pieces[] = {{const_cast<char*>(sent.data() + third), 7},
                                    {apart.data(), apart.size()},
                                    {nullptr, 0},
                                    {const_cast<char*>(sent.data() + third + 7 + apart.size()),
                                     sent.size() - third - 7 - apart.size()}};
            writeError = PosixIo::writeAllv(writeEnd.get(), pieces, 4);
        }
        EXPECT_GT(interrupt.sent(), 0);
    }
    // Must come before the join: the reader waits for the end of the stream, which it gets only
    // when the write end is closed.
    EXPECT_EQ(writeEnd.close(), 0);
    reader.join();
    EXPECT_EQ(writeError, 0);
    EXPECT_EQ(readError, 0);
    ASSERT_EQ(read, ssize_t(sent.size()));
    got.resize(sent.size());
    // Compared as a bool, so that a failure does not print 24 MiB twice.
    EXPECT_TRUE(got == sent);
}

TEST(PosixIo, APeerThatHasGoneGivesEpipeAndTheProcessLivesOn)
{
    DefaultSigpipe dfl;
    ASSERT_FALSE(sigpipePending());
    // 1 MiB is far more than a pipe holds by default (64 KiB on Linux), so the writer is still at
    // work when the reader leaves.
    const std::string bytes = pattern(1 << 20);
    struct Case {
        const char* name;
        std::function<int()> write;
    };
    const std::vector<Case> cases{
        {"write to a pipe", [&] {
             auto [r, w] = makePipe();
             r.reset();
             return PosixIo::writeAll(w.get(), bytes.data(), bytes.size());
         }},
        {"write to a pipe whose reader leaves midway", [&] {
             // The read end moves into the thread, which takes at most 4096 bytes and closes it.
             // No other copy is left open, so the writer's next write fails.
             auto [r, w] = makePipe();
             std::thread leaver([fd = std::move(r)]() mutable {
                 char some[4096];
                 ::read(fd.get(), some, sizeof some);
                 fd.reset();
             });
             const int error = PosixIo::writeAll(w.get(), bytes.data(), bytes.size());
             leaver.join();
             return error;
         }},
        {"send to a socket", [&] {
             auto [a, b] = makeSocketPair();
             b.reset();
             return PosixIo::sendAll(a.get(), bytes.data(), bytes.size());
         }},
        {"sendfile from a thread that blocked SIGPIPE", [&] {
             // sendfile has no flag to hold back the signal, so the thread's mask has to. The case
             // runs on a thread of its own because the mask stays changed; the signal left waiting
             // goes with that thread.
             auto [a, b] = makeSocketPair();
             b.reset();
             int error = 0;
             std::thread sender([&] {
                 PosixIo::blockSigpipeOnThisThread();
                 const UniqueFd file(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
                 const ssize_t n = ::sendfile(a.get(), file.get(), nullptr, 65536);
                 // errno belongs to the thread, so it is carried out in a variable.
                 error = n < 0 ? errno : 0;
             });
             sender.join();
             return error;
         }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.write(), EPIPE) << c.name;
        // Neither a waiting signal nor a changed mask may be left on the calling thread.
        EXPECT_FALSE(sigpipePending()) << c.name;
        EXPECT_FALSE(sigpipeBlocked()) << c.name;
    }
}

TEST(PosixIo, ASigpipeAlreadyWaitingIsLeftForItsOwner)
{
    DefaultSigpipe dfl;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    // Blocked before the signal is sent; otherwise the default action would end the test process.
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &set, nullptr), 0);
    ::pthread_kill(::pthread_self(), SIGPIPE);
    ASSERT_TRUE(sigpipePending());
    auto [r, w] = makePipe();
    r.reset();
    EXPECT_EQ(PosixIo::writeAll(w.get(), "x", 1), EPIPE);
    // The failed write raises a SIGPIPE of its own, yet the one that waited before must still be
    // there and the mask unchanged.
    EXPECT_TRUE(sigpipePending());
    EXPECT_TRUE(sigpipeBlocked());
    const timespec now{0, 0};
    // Takes the waiting signal without sleeping. This has to precede the unblocking, which would
    // otherwise deliver it and end the process.
    EXPECT_EQ(::sigtimedwait(&set, nullptr, &now), SIGPIPE);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TEST(UniqueFd, ClosesOnceAndHandsOver)
{
    auto [r, w] = makePipe();
    const int fd = w.get();
    // The number passes from w to moved, then through release() to a temporary owner that closes
    // it at the end of its block.
    UniqueFd moved(std::move(w));
    EXPECT_FALSE(w.isValid());
    EXPECT_EQ(moved.get(), fd);
    { const UniqueFd gone(moved.release()); }
    // Asking for the flags of a closed descriptor fails with EBADF, which shows that the number
    // was really closed.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
    // Closing an owner that holds nothing counts as success.
    EXPECT_EQ(moved.close(), 0);
}
