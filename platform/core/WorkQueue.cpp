#include "platform/core/WorkQueue.h"

#include "platform/core/MainThread.h"

#include <QMetaObject>
#include <QThreadPool>

namespace platform {

WorkQueue& WorkQueue::shared()
{
    static WorkQueue* queue = new WorkQueue(QThreadPool::globalInstance());
    return *queue;
}

WorkQueue::WorkQueue(QThreadPool* pool) : m_Pool(pool), m_OwnsPool(false) {}

WorkQueue::WorkQueue(int maxThreads, QThread::Priority priority) : m_Pool(new QThreadPool), m_OwnsPool(true)
{
    m_Pool->setMaxThreadCount(qMax(1, maxThreads));
    if (priority != QThread::InheritPriority)
        m_Pool->setThreadPriority(priority);
}

WorkQueue::~WorkQueue()
{
    if (!m_OwnsPool)
        return;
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
