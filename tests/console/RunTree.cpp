#include "RunTree.h"

#include "console/engine/ProcessTree.h"

#include <QDir>
#include <QFile>

#include <csignal>

namespace runtree {

QByteArray script(const QString& folder, bool endAtOnce)
{
    Q_ASSERT(!folder.contains(QLatin1Char('\'')) && !folder.contains(QLatin1Char('\\')));
    QByteArray code = R"PY(import os, signal, time
D = r'FOLDER'

def note(what):
    with open('/proc/self/stat') as f:
        stat = f.read()
    start = stat[stat.rindex(')') + 2:].split()[19]
    with open(os.path.join(D, 'p%d' % os.getpid()), 'w') as f:
        f.write(start + ' ' + what)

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
print('tree', flush=True)
)PY";
    code.replace("FOLDER", folder.toUtf8());
    if (!endAtOnce)
        code += "while True:\n    time.sleep(1)\n";
    return code;
}

namespace {

struct Noted {
    pid_t pid;
    unsigned long long start;
    QString what;
};

QList<Noted> notes(const QString& folder)
{
    QList<Noted> out;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("p*")}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        const qsizetype space = text.indexOf(QLatin1Char(' '));
        bool ok = false;
        const unsigned long long start = text.left(space).toULongLong(&ok);
        if (space > 0 && ok)
            out.append({pid_t(name.mid(1).toInt()), start, text.mid(space + 1)});
    }
    return out;
}

bool isAlive(const Noted& n)
{
    ProcessTree::Process p;
    return ProcessTree::read(n.pid, p) && p.start == n.start && p.state != 'Z';
}

} // namespace

int noted(const QString& folder)
{
    return int(notes(folder).size());
}

QStringList alive(const QString& folder)
{
    QStringList out;
    for (const Noted& n : notes(folder)) {
        if (isAlive(n))
            out.append(QStringLiteral("%1 (%2)").arg(n.pid).arg(n.what));
    }
    return out;
}

void killAlive(const QString& folder)
{
    QList<ProcessTree::Process> processes;
    for (const Noted& n : notes(folder)) {
        ProcessTree::Process p;
        if (isAlive(n) && ProcessTree::read(n.pid, p))
            processes.append(p);
    }
    ProcessTree::signal({processes.begin(), processes.end()}, SIGKILL);
}

} // namespace runtree
