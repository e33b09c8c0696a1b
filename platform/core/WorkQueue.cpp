#include "platform/core/WorkQueue.h"

#include "platform/core/MainThread.h"

#include <QMetaObject>
#include <QThreadPool>

namespace platform {

WorkQueue& WorkQueue::shared()
{
    // A pool of its own: Qt's global pool also takes the raster engine's
    // parts of large fills, which a long job there would hold up.
    static WorkQueue* queue = new WorkQueue(QThread::idealThreadCount());
    return *queue;
}

WorkQueue::WorkQueue(int maxThreads, QThread::Priority priority) : m_Pool(new QThreadPool)
{
    m_Pool->setMaxThreadCount(qMax(1, maxThreads));
    if (priority != QThread::InheritPriority)
        m_Pool->setThreadPriority(priority);
}

WorkQueue::~WorkQueue()
{
    m_Pool->clear();
    m_Pool->waitForDone();
    delete m_Pool;
}

void WorkQueue::start(std::function<void()> job)
{
    m_Pool->start(std::move(job));
}

void WorkQueue::clear()
{
    m_Pool->clear();
}

bool WorkQueue::waitForDone(int msecs)
{
    return m_Pool->waitForDone(msecs);
}

QObject* WorkQueue::homeOfCaller()
{
    return ThreadInvoker::current();
}

void WorkQueue::postTo(QObject* home, std::function<void()> fn)
{
    QMetaObject::invokeMethod(home, std::move(fn), Qt::QueuedConnection);
}

} // namespace platform
