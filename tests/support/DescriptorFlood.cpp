#include "tests/support/DescriptorFlood.h"

#include "tests/support/TestSupport.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

std::atomic<quint64> g_failedAccepts{0};

// Every descriptor the limit allows is taken.
bool exhausted()
{
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return errno == EMFILE;
}

} // namespace

// The process's accept4: the C library's, counting the failures that mean
// no descriptor, buffer or memory was left. Qt's sockets and the app's
// listeners call it through here.
extern "C" int accept4(int fd, sockaddr* __restrict address, socklen_t* __restrict length, int flags)
{
    using Accept4 = int (*)(int, sockaddr*, socklen_t*, int);
    static const auto real = reinterpret_cast<Accept4>(::dlsym(RTLD_NEXT, "accept4"));
    const int result = real(fd, address, length, flags);
    if (result < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)) {
        const int error = errno;
        g_failedAccepts.fetch_add(1);
        errno = error;
    }
    return result;
}

namespace testsupport {

quint64 failedAccepts()
{
    return g_failedAccepts.load();
}

DescriptorFlood::DescriptorFlood(quint16 port, int clients)
    : m_clients(clients)
{
    // "go": every client connects at once, "open"; "close": they close,
    // "closed". "waves": they connect in waves no larger than a listener's
    // queue, each client sending a line (one admitted by a SYN cookie is
    // seen only then), until the server has answered or closed each one of
    // a wave; "settled" and how many it closed or refused (421, 503); then
    // "close" as above.
    static const char script[] = R"(import select, socket, sys, time
port, count = int(sys.argv[1]), int(sys.argv[2])
held = []
def connect():
    s = socket.socket()
    s.setblocking(False)
    s.connect_ex(('127.0.0.1', port))
    held.append(s)
    return s
if sys.stdin.readline().strip() == 'waves':
    closed = 0
    deadline = time.monotonic() + 25
    while len(held) < count and time.monotonic() < deadline:
        waiting = [connect() for i in range(min(32, count - len(held)))]
        quiet = list(waiting)
        while waiting and time.monotonic() < deadline:
            ready, writable, _ = select.select(waiting, quiet, [], 0.5)
            for s in writable:
                quiet.remove(s)
                try:
                    s.send(b'\r\n')
                except OSError:
                    pass
            for s in ready:
                waiting.remove(s)
                if s in quiet:
                    quiet.remove(s)
                try:
                    data = s.recv(64)
                    closed += data == b'' or data.startswith((b'421 ', b'HTTP/1.1 503 '))
                except OSError:
                    closed += 1
    print('settled', closed if len(held) == count and not waiting else -1, flush=True)
else:
    for i in range(count):
        connect()
    print('open', flush=True)
sys.stdin.readline()
for s in held:
    s.close()
print('closed', flush=True)
sys.stdin.readline()
)";
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-c"), QString::fromLatin1(script), QString::number(port), QString::number(clients)});
    m_started = m_process.waitForStarted();
    // Every call the run makes on it is made once while descriptors are
    // left (a sanitizer's first check of a type needs two of them).
    m_process.write(QByteArray());
    m_process.canReadLine();
    m_process.readLine();
    // The same for the debug stream a server warns through when it runs out.
    QString warning;
    QDebug(&warning).noquote() << QStringLiteral("warm") << 1;
}

DescriptorFlood::~DescriptorFlood()
{
    m_process.write("end\n");
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(kHangGuardMs))
        m_process.kill();
}

bool DescriptorFlood::run(int spare)
{
    m_problem.clear();
    if (!m_started) {
        m_problem = QStringLiteral("the clients' process did not start");
        return false;
    }
    rlimit old{};
    ::getrlimit(RLIMIT_NOFILE, &old);
    int highest = 0;
    const QStringList open = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    for (const QString& name : open)
        highest = std::max(highest, name.toInt());
    // The free numbers below the highest open one are taken too, so
    // exactly `spare` are left.
    std::vector<int> holes;
    for (;;) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0 || fd > highest) {
            if (fd >= 0)
                ::close(fd);
            break;
        }
        holes.push_back(fd);
    }
    rlimit lowered = old;
    lowered.rlim_cur = rlim_t(highest + 1 + spare);
    const quint64 failedBefore = failedAccepts();
    QElapsedTimer clock;
    clock.start();
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
        m_problem = QStringLiteral("the limit could not be lowered");
    else if (m_process.write("go\n") != 3 || !said("open"))
        m_problem = QStringLiteral("the clients did not connect");
    else if (!waitFor(&exhausted))
        m_problem = QStringLiteral("descriptors were left");
    // A few failed accepts, then their count against the time they took: a
    // listener that rests between tries makes at most one per pause (at
    // least 100 ms); one that spins makes thousands a second.
    else if (!waitFor([&] { return failedAccepts() - failedBefore >= 3; }))
        m_problem = QStringLiteral("no accept failed");
    else {
        const qint64 elapsedMs = clock.elapsed();
        const quint64 failed = failedAccepts() - failedBefore;
        if (failed > quint64(2 + elapsedMs / 50))
            m_problem = QStringLiteral("%1 accepts failed in %2 ms: accepting did not rest").arg(failed).arg(elapsedMs);
    }
    if (m_problem.isEmpty() && (m_process.write("close\n") != 6 || !said("closed")))
        m_problem = QStringLiteral("the clients did not close");
    ::setrlimit(RLIMIT_NOFILE, &old);
    for (const int fd : holes)
        ::close(fd);
    return m_problem.isEmpty();
}

bool DescriptorFlood::refused(int spare)
{
    m_problem.clear();
    if (!m_started) {
        m_problem = QStringLiteral("the clients' process did not start");
        return false;
    }
    rlimit old{};
    ::getrlimit(RLIMIT_NOFILE, &old);
    // Exactly `spare` left: the open ones (less the listing's own) and those.
    const QStringList open = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System);
    rlimit lowered = old;
    lowered.rlim_cur = rlim_t(open.size() - 1 + spare);
    const quint64 failedBefore = failedAccepts();
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
        m_problem = QStringLiteral("the limit could not be lowered");
    else if (m_process.write("waves\n") != 6 || !said("settled " + QByteArray::number(m_clients)))
        m_problem = QStringLiteral("not every client was closed at once (%1)").arg(QString::fromLatin1(m_lastLine));
    else if (exhausted() || failedAccepts() != failedBefore)
        m_problem = QStringLiteral("the descriptors ran out");
    if (m_problem.isEmpty() && (m_process.write("close\n") != 6 || !said("closed")))
        m_problem = QStringLiteral("the clients did not close");
    ::setrlimit(RLIMIT_NOFILE, &old);
    return m_problem.isEmpty();
}

bool DescriptorFlood::said(const QByteArray& word)
{
    return waitFor([&] { return m_process.canReadLine() && (m_lastLine = m_process.readLine().trimmed()) == word; });
}

} // namespace testsupport
