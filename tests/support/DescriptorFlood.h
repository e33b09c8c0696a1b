#pragma once
// Runs this process out of descriptors while clients crowd a server's port:
// a helper process opens many connections to the port at once, and this
// process's descriptor limit is lowered to a few above those open now.
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

class DescriptorFlood {
public:
    explicit DescriptorFlood(quint16 port, int clients = 200)
    {
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"), QStringLiteral("import socket, sys\n"
                                                              "port, count = int(sys.argv[1]), int(sys.argv[2])\n"
                                                              "sys.stdin.readline()\n"
                                                              "held = []\n"
                                                              "for i in range(count):\n"
                                                              "    s = socket.socket()\n"
                                                              "    s.setblocking(False)\n"
                                                              "    s.connect_ex(('127.0.0.1', port))\n"
                                                              "    held.append(s)\n"
                                                              "print('open', flush=True)\n"
                                                              "sys.stdin.readline()\n"
                                                              "for s in held:\n"
                                                              "    s.close()\n"
                                                              "print('closed', flush=True)\n"
                                                              "sys.stdin.readline()\n"),
                         QString::number(port), QString::number(clients)});
        m_started = m_process.waitForStarted();
        // Every call the run makes on it is made once while descriptors are
        // left (a sanitizer's first check of a type needs two of them).
        m_process.write(QByteArray());
        m_process.canReadLine();
        m_process.readLine();
    }
    ~DescriptorFlood()
    {
        m_process.write("end\n");
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(kHangGuardMs))
            m_process.kill();
    }

    // With `spare` descriptors left to this process, the clients connect
    // until none is left, then close their connections; the limit is put
    // back after that. False when a step did not happen.
    bool run(int spare)
    {
        if (!m_started)
            return false;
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
        bool ok = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        ok = ok && m_process.write("go\n") == 3 && said("open") && waitFor(&DescriptorFlood::exhausted);
        ok = ok && m_process.write("close\n") == 6 && said("closed");
        ::setrlimit(RLIMIT_NOFILE, &old);
        for (const int fd : holes)
            ::close(fd);
        return ok;
    }

private:
    // Every descriptor the limit allows is taken.
    static bool exhausted()
    {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
            return false;
        }
        return errno == EMFILE;
    }
    bool said(const QByteArray& word)
    {
        return waitFor([&] { return m_process.canReadLine() && m_process.readLine().trimmed() == word; });
    }

    QProcess m_process;
    bool m_started = false;
};

} // namespace testsupport
