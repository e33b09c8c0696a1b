/*
 * Each path is reduced to a cleaned absolute key, under which g_Pending counts the jobs
 * outstanding and keeps the number of the newest request. write() numbers a request and hands a
 * job to the writer; when its turn comes, the job writes only if no later request for that key has
 * come since. runWrite() notes the outcome in g_Failed, where lastWriteFailed() looks it up.
 * g_Lock guards this shared state but is released while a write runs, so callers can go on asking
 * meanwhile.
 */
#include "platform/core/FileWriteQueue.h"

#include "platform/core/WorkQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QSet>

#include <atomic>
#include <utility>

namespace platform {
namespace {

struct Pending {
    int queued = 0;      // writes asked and not run (or dropped) yet
    quint64 latest = 0;  // number of the last write asked
};

QMutex g_Lock;
QHash<QString, Pending> g_Pending;
QSet<QString> g_Failed;
quint64 g_Next = 0;
std::function<void(const QString&)> g_BeforeWrite;
QPointer<QCoreApplication> g_WatchedApp;
std::atomic<bool> g_Quitting{false};

WorkQueue& writer()
{
    // Never deleted, so the queue can still be used while other statics are being destroyed.
    static WorkQueue* queue = new WorkQueue(1);
    return *queue;
}

QString key(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

// Runs one write and keeps its outcome; g_Lock is not held.
bool runWrite(const QString& path, const QString& k, const FileWriteQueue::Write& write)
{
    // Copied out under the lock and called without it: a hook that calls lastWriteFailed() would
    // otherwise deadlock.
    std::function<void(const QString&)> hook;
    {
        QMutexLocker locker(&g_Lock);
        hook = g_BeforeWrite;
    }
    if (hook)
        hook(path);
    const bool ok = write(path);
    QMutexLocker locker(&g_Lock);
    if (ok)
        g_Failed.remove(k);
    else
        g_Failed.insert(k);
    return ok;
}

// Whether writes are queued now; makes sure the quitting application waits
// for them (g_Lock held).
bool queueingLocked()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QCoreApplication::closingDown() || g_Quitting)
        return false;
    if (g_WatchedApp != app) {
        g_WatchedApp = app;
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
            g_Quitting = true;
            writer().waitForDone();
        });
    }
    return true;
}

} // namespace

bool FileWriteQueue::write(const QString& path, Write write)
{
    const QString k = key(path);
    quint64 number = 0;
    {
        QMutexLocker locker(&g_Lock);
        if (queueingLocked()) {
            Pending& p = g_Pending[k];
            ++p.queued;
            // Numbers start at 1, so 0 below means not queued. If requests 4 and 5 name the same
            // file before job 4 starts, latest is 5: job 4 skips its write and job 5 does it.
            p.latest = number = ++g_Next;
        }
    }
    if (number == 0) {
        // After any still on its way, so that this one lands last.
        writer().waitForDone();
        return runWrite(path, k, write);
    }
    writer().start([path, k, number, write = std::move(write)] {
        bool latest = false;
        {
            QMutexLocker locker(&g_Lock);
            latest = g_Pending.value(k).latest == number;
        }
        if (latest)
            runWrite(path, k, write);
        QMutexLocker locker(&g_Lock);
        // A skipped job is counted off too; the entry goes with the last one, so waitForFile()
        // finds only files with jobs outstanding.
        auto it = g_Pending.find(k);
        if (it != g_Pending.end() && --it->queued == 0)
            g_Pending.erase(it);
    });
    return true;
}

void FileWriteQueue::waitForWrites()
{
    writer().waitForDone();
}

void FileWriteQueue::waitForFile(const QString& path)
{
    bool pending = false;
    {
        QMutexLocker locker(&g_Lock);
        pending = !g_Pending.isEmpty() && g_Pending.contains(key(path));
    }
    // This waits for the whole queue, other files included.
    if (pending)
        writer().waitForDone();
}

bool FileWriteQueue::lastWriteFailed(const QString& path)
{
    QMutexLocker locker(&g_Lock);
    return g_Failed.contains(key(path));
}

void FileWriteQueue::setBeforeWriteForTesting(std::function<void(const QString& path)> hook)
{
    QMutexLocker locker(&g_Lock);
    g_BeforeWrite = std::move(hook);
}

} // namespace platform
