/*
 * Builds a Python program that forks a tree of hard-to-stop processes, and finds or kills those
 * still living. The program and these functions share only the folder: each noting process writes
 * a file there and keeps it locked. The lock, not the process number, tells whether a process
 * lives, since the kernel releases it when the last holder ends. The folder must therefore outlast
 * the processes, and notes of ended ones stay in it.
 */
#include "RunTree.h"

#include "console/engine/ProcessTree.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace runtree {

QByteArray script(const QString& folder, bool endAtOnce, bool killSupervisor)
{
    // The path lands inside a raw Python string in single quotes, which a quote would end and a
    // trailing backslash would leave open.
    Q_ASSERT(!folder.contains(QLatin1Char('\'')) && !folder.contains(QLatin1Char('\\')));
    // HELD keeps the note files referenced; otherwise Python would close them and drop the locks.
    // The bomb forks at depths 0 to 4, at most two children each, so it stays within 1 + 2 + 4 + 8
    // + 16 + 32 = 63 processes.
    QByteArray code = R"PY(import fcntl, os, signal, time
D = r'FOLDER'
HELD = []

def note(what):
    # The note is locked while its process (or a child it forked) lives.
    f = open(os.path.join(D, 'p%d' % os.getpid()), 'w')
    fcntl.flock(f, fcntl.LOCK_EX)
    f.write(what)
    f.flush()
    HELD.append(f)

def linger():
    for i in range(600):
        time.sleep(0.2)

def child(body):
    pid = os.fork()
    if pid == 0:
        try:
            body()
        finally:
            os._exit(0)
    return pid

def bomb(depth):
    note('bomb')
    end = time.time() + 3
    made = 0
    while depth < 5 and made < 2 and time.time() < end:
        child(lambda: bomb(depth + 1))
        made += 1
        time.sleep(0.05)
    linger()

def session():
    os.setsid()
    if os.fork() == 0:
        note('session')
        linger()

def stubborn():
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    note('ignores SIGTERM')
    linger()

child(lambda: bomb(0))
child(session)
child(stubborn)
def going():
    notes = [open(os.path.join(D, n)).read() for n in os.listdir(D)]
    ends = lambda what: sum(n.endswith(what) for n in notes)
    return ends('session') and ends('SIGTERM') and ends('bomb') >= 3
while not going():
    time.sleep(0.01)
)PY";
    code.replace("FOLDER", folder.toUtf8());
    if (killSupervisor)
        code += "os.kill(os.getppid(), signal.SIGKILL)\n";
    code += "print('tree', flush=True)\n";
    // Without this loop the main process ends while its children, which it never waits for, linger
    // on.
    if (!endAtOnce)
        code += "while True:\n    time.sleep(1)\n";
    return code;
}

namespace {

struct Noted {
    QString path;
    QString name;
    QString what;
};

QList<Noted> notes(const QString& folder)
{
    QList<Noted> out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("p*")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out.append({dir.filePath(name), name, QString::fromUtf8(f.readAll())});
    }
    return out;
}

// Its lock is held: the process that noted it, or a child of it, lives.
// (The run's process numbers may be those of a namespace of its own.)
bool isAlive(const Noted& n)
{
    const int fd = ::open(QFile::encodeName(n.path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A lock that was free is taken here for a moment and released by the close.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace

// Counts files, so processes that have ended are included.
int noted(const QString& folder)
{
    return int(notes(folder).size());
}

QStringList alive(const QString& folder)
{
    QStringList out;
    for (const Noted& n : notes(folder)) {
        if (isAlive(n))
            out.append(QStringLiteral("%1 (%2)").arg(n.name, n.what));
    }
    return out;
}

// Goes through /proc because the numbers in the notes may not be valid outside the run's
// namespace.
void killAlive(const QString& folder)
{
    // The processes holding a note open.
    const QString prefix = QDir(folder).canonicalPath() + QStringLiteral("/p");
    std::vector<ProcessTree::Process> holders;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t p = pid_t(pid.toInt(&number));
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        if (!number)
            continue;
        for (const QString& fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            ProcessTree::Process process;
            if (QFile::symLinkTarget(fds + QLatin1Char('/') + fd).startsWith(prefix) && ProcessTree::read(p, process)) {
                holders.push_back(process);
                // One match is enough: a forked child also holds its parent's notes and would be
                // listed repeatedly.
                break;
            }
        }
    }
    ProcessTree::signal(holders, SIGKILL);
}

} // namespace runtree
