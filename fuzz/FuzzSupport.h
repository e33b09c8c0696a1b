#pragma once
// What the harnesses share: one application object for the process, a
// temporary folder, and files made from an input.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <net/if.h>
#include <poll.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fuzzsupport {

// Arguments for the application object, which keeps them.
inline int& argc()
{
    static int n = 1;
    return n;
}
inline char** argv()
{
    static char name[] = "fuzz";
    static char* args[] = {name, nullptr};
    return args;
}

// The application object for the whole run (a harness that needs a GUI
// application makes that one first; it is then kept).
inline void start()
{
    if (!QCoreApplication::instance())
        new QCoreApplication(argc(), argv());
}

// A temporary folder of this process, removed at its end; in memory where
// the system has a memory file system (files are made for every input).
inline QString folder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir) {
        const QString base = QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/tarnvel-fuzz-XXXXXX"));
    }
    return dir->path();
}

// A folder of that name in the temporary folder, made empty.
inline QString freshFolder(const QString& name)
{
    QDir dir(folder() + QLatin1Char('/') + name);
    dir.removeRecursively();
    QDir().mkpath(dir.path());
    return dir.path();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A broken promise of the reader: reported like a crash.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

// Gives the process a network of its own with only its loopback, where the
// system allows it (as root): a server fuzzed on 127.0.0.1 then reaches no
// other program's port, whatever addresses its input names.
inline void isolateNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "fuzz: no network of its own (%s): the harness reaches 127.0.0.1\n",
                     std::strerror(errno));
        return;
    }
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &request) != 0)
        fail("the loopback interface cannot be read");
    request.ifr_flags |= IFF_UP;
    if (::ioctl(s, SIOCSIFFLAGS, &request) != 0)
        fail("the loopback interface cannot be started");
    ::close(s);
}

// Talks to a server on 127.0.0.1: connects, sends the bytes, ends its side
// and reads until the server closes. False when the server keeps the
// connection past the deadline (a hang guard of seconds).
inline bool exchange(quint16 port, const QByteArray& bytes, int deadlineMs = 20000)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0)
        fail("no socket for the client");
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        // A connect interrupted by libFuzzer's timer goes on by itself: it is
        // waited for, not made again.
        int error = errno;
        if (error == EINTR) {
            pollfd wait{fd, POLLOUT, 0};
            int ready;
            do
                ready = ::poll(&wait, 1, deadlineMs);
            while (ready < 0 && errno == EINTR);
            socklen_t length = sizeof(error);
            if (ready != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = ETIMEDOUT;
        }
        if (error != 0) {
            std::fprintf(stderr, "fuzz: connect: %s\n", std::strerror(error));
            fail("the server cannot be reached");
        }
    }
    timeval patience{deadlineMs / 1000, (deadlineMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof(patience));
    // The server may stop reading at any point: what it does not take is dropped.
    // libFuzzer's timer (SIGALRM, every half of -timeout) interrupts a
    // socket call that has a time-out, whatever SA_RESTART says: that is
    // no news from the server, and the call is made again.
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t n = ::send(fd, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        at += n;
    }
    ::shutdown(fd, SHUT_WR);
    char sink[65536];
    bool closed = false;
    for (;;) {
        const ssize_t n = ::recv(fd, sink, sizeof(sink), 0);
        if (n > 0 || (n < 0 && errno == EINTR))
            continue;
        closed = n == 0 || errno == ECONNRESET;
        break;
    }
    ::close(fd);
    return closed;
}

} // namespace fuzzsupport
