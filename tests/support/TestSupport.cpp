/*
 * Gives the tests a home folder to fill and wipe, child processes with captured output, file
 * access, and waits that keep the event loop turning. Writes the app has queued matter throughout:
 * resetHome(), python() and readFile() wait for them first and so act on files as the app left
 * them, while run() and entriesBelow() do not. The waits for posted calls, delayed calls and the
 * clock all go through waitFor(), which processes events on the calling thread.
 */
#include "tests/support/TestSupport.h"

#include "platform/core/FileWriteQueue.h"
#include "platform/core/MainThread.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PlatformPaths.h"

#include <QColor>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <cerrno>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

QString home()
{
    return platform::PlatformPaths::home();
}

void seedHome()
{
    // Help is on for a user's first start; a test asks for it where it is
    // what the test is about, so no help overlay covers the screens.
    const QString documents = platform::PlatformPaths::documents();
    QDir().mkpath(documents);
    QFile settings(documents + QStringLiteral("/global.plist"));
    // Settings already there are kept, so a second call changes nothing.
    if (settings.exists() || !settings.open(QIODevice::WriteOnly))
        return;
    settings.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                   "<plist version=\"1.0\">\n<dict>\n\t<key>isHelp</key>\n\t<integer>0</integer>\n</dict>\n</plist>\n");
}

void resetHome()
{
    // Writes still on their way land before the home goes, not in the next.
    platform::FileWriteQueue::waitForWrites();
    const QString h = home();
    QDir(h).removeRecursively();
    // The same path is set again after the delete; seedHome() then makes the folders anew, parents
    // included.
    platform::PlatformPaths::setHome(h);
    seedHome();
}

QString sourceDir()
{
    // Follows the resources link to its real place and takes the folder above: a link to
    // /src/tree/resources gives /src/tree.
    return QFileInfo(QFileInfo(platform::PlatformPaths::resources()).canonicalFilePath()).path();
}

QString appPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tarnvel");
}

ProcessResult run(const QString& program, const QStringList& args, const QByteArray& input)
{
    ProcessResult r;
    QProcess p;
    p.start(program, args);
    // A program that does not start leaves the defaults: exit code -1 and no output.
    if (!p.waitForStarted(10000))
        return r;
    if (!input.isEmpty())
        p.write(input);
    // Gives the child end of file; a program that reads its input to the end would otherwise wait
    // until the guard kills it.
    p.closeWriteChannel();
    // A hang guard: a program still running then is killed and counts as failed.
    const bool finished = p.waitForFinished(120000);
    if (!finished) {
        p.kill();
        p.waitForFinished(10000);
    }
    // A crash or the kill gives -1, so it cannot pass for an exit code of 0.
    r.exitCode = finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    if (!finished)
        r.err += "\n(still running after 120 s: killed)\n";
    return r;
}

ProcessResult python(const QString& code, const QStringList& args, const QByteArray& input)
{
    // It reads files as the app left them: after the writes it asked.
    platform::FileWriteQueue::waitForWrites();
    return run(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), code} + args, input);
}

bool waitFor(const std::function<bool()>& pred, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        // Asked once more at the deadline, as the condition may have come true since the check
        // above.
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() returns at once when nothing is pending; the sleep keeps the loop from
        // using a whole core.
        QThread::msleep(1);
    }
    return true;
}

bool waitUntilSweepablePast(const QString& path)
{
    struct stat st {};
    // lstat() times a symbolic link by its own change, not its target's. A missing entry fails
    // without waiting.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return waitFor([&] {
        const struct timespec now = platform::PartialFile::now();
        // Strictly later: for a change at 10 s 500 ns, a clock at 10 s 500 ns still waits, and 10
        // s 501 ns passes.
        return now.tv_sec > st.st_ctim.tv_sec || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec);
    });
}

bool drainPosted()
{
    // Shared with the posted call, which may still run after a wait that timed out has left this
    // function.
    auto ran = std::make_shared<bool>(false);
    platform::MainThread::post([ran] { *ran = true; });
    return waitFor([ran] { return *ran; });
}

int runDelayedNow(QObject* context, const QString& key)
{
    // Guarded pointers, because a call run below may delete the context or its timers.
    QPointer<QObject> owner(context);
    QList<QPointer<QTimer>> due;
    for (QTimer* t : platform::MainThread::pendingDelayed(context, key)) {
        due.append(t);
        t->start(0);
    }
    // Waits just for the timers collected above; calls scheduled meanwhile are not in the list. A
    // deleted context ends the wait.
    waitFor([&] {
        if (!owner)
            return true;
        const QList<QTimer*> pending = platform::MainThread::pendingDelayed(owner, key);
        return std::none_of(due.begin(), due.end(), [&](const QPointer<QTimer>& t) { return t && pending.contains(t); });
    });
    return int(due.size());
}

QColor commonestColour(const QImage& picture, const QRect& area)
{
    // An area wholly outside the picture leaves nothing to count, and the result is black.
    const QRect r = area.isEmpty() ? picture.rect() : area & picture.rect();
    QHash<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[picture.pixel(x, y)];
    // On a tie the colour met first in the hash wins, and that order is not fixed.
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), best = it.key();
    return QColor::fromRgb(best);
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    // Waits for this one file, not the whole queue. A missing file reads as empty.
    platform::FileWriteQueue::waitForFile(path);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QStringList entriesBelow(const QString& folder)
{
    QStringList out;
    // System is needed to list dangling links too. Links to folders are listed but not entered.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

bool killedAtFileSize(qint64 limit, const std::function<bool()>& writer)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The default action must be in place, since with SIGXFSZ ignored the write would just
        // fail. _exit() skips the exit handlers and buffers inherited from the parent.
        rlimit size{rlim_t(limit), rlim_t(limit)};
        ::setrlimit(RLIMIT_FSIZE, &size);
        ::signal(SIGXFSZ, SIG_DFL);
        ::_exit(writer() ? 0 : 1);
    }
    if (pid < 0)
        return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A writer that ends by itself, whether it succeeded or not, gives false.
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

} // namespace testsupport
