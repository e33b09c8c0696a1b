#include "foundation/ui/CThreadForDoThings.h"

#include "foundation/ui/CThreadForDoThingsManager.h"
#include "platform/core/MainThread.h"
#include "platform/core/WorkQueue.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace {

// The jobs' queue. A job waits for its reports on the starting thread, so a
// few long jobs must not hold up the rest: room for many at once. Made on
// first use and kept to the end of the process, as a job may still wait
// for the main thread when it ends.
platform::WorkQueue& jobQueue()
{
    static platform::WorkQueue* queue = new platform::WorkQueue(std::max(16, 2 * QThread::idealThreadCount()));
    return *queue;
}

} // namespace

std::shared_ptr<CThreadForDoThings> CThreadForDoThings::createThreadForDoThing(
    CThreadForDoThingsDelegate* delegate, const QVariant& parameter, const QString& key, WorkerFunction func,
    QObject* backThread)
{
    std::shared_ptr<CThreadForDoThings> job(new CThreadForDoThings);
    job->m_DelegatePtr = delegate;
    if (QObject* o = dynamic_cast<QObject*>(delegate)) {
        job->m_DelegateObject = o;
        job->m_DelegateIsObject = true;
    }
    job->m_Params = parameter;
    job->m_JobKey = key;
    job->m_ReadDoFunc = std::move(func);
    job->m_BackThread = backThread ? backThread : QCoreApplication::instance();
    job->createThread();
    return job;
}

CThreadForDoThings::~CThreadForDoThings()
{
    stopThread();
}

void CThreadForDoThings::createThread()
{
    if (m_Started)
        return;
    m_Started = true;
    m_Running.store(true);
    // The queued call holds the job until its body returns.
    std::shared_ptr<CThreadForDoThings> self = shared_from_this();
    jobQueue().start([self] { self->doThings(); });
}

void CThreadForDoThings::stopThread()
{
    m_Running.store(false);
}

void CThreadForDoThings::doThings()
{
    if (!checkFunc())
        return;
    const QVariant result = m_ReadDoFunc ? m_ReadDoFunc(*this, m_Params, m_JobKey) : QVariant();
    if (checkFunc()) {
        deliver(Report::Finish, result);
        CThreadForDoThingsManager::closeOneThreadByKey(m_JobKey, shared_from_this());
    } else {
        deliver(Report::Cancel, result);
    }
}

void CThreadForDoThings::threadInDoFlushTheDataCall(const QVariant& progress)
{
    if (!checkFunc())
        return;
    deliver(Report::Progress, progress);
}

void CThreadForDoThings::deliver(Report report, const QVariant& data)
{
    if (!m_DelegatePtr)
        return;
    QObject* receiver = m_BackThread.data();
    if (!receiver)
        return;
    DoThingsResult r;
    r.data = data;
    r.key = m_JobKey;
    r.obj = shared_from_this();
    CThreadForDoThingsDelegate* delegate = m_DelegatePtr;
    QPointer<QObject> guard = m_DelegateObject;
    const bool guarded = m_DelegateIsObject;
    platform::ThreadInvoker::invokeAndWait(receiver, [=] {
        if (guarded && !guard)
            return; // the delegate is gone
        switch (report) {
        case Report::Finish: delegate->finishDoThings(r); break;
        case Report::Progress: delegate->threadInDoFlushTheData(r); break;
        case Report::Cancel: delegate->cancelDoThings(r); break;
        }
    });
}
