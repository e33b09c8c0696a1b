/*
 * Starts jobs under a key and stops them when the key is closed or reused. The static calls post
 * their work to the main thread, where the key table is changed without a lock. A job that
 * finishes unstopped closes its own key the same way.
 */
#include "foundation/ui/CThreadForDoThingsManager.h"

#include "platform/core/MainThread.h"

using platform::MainThread;

CThreadForDoThingsManager* CThreadForDoThingsManager::getThreadForDoThingsManager()
{
    static CThreadForDoThingsManager* manager = new CThreadForDoThingsManager;
    return manager;
}

void CThreadForDoThingsManager::createNewThreadForDoThings(const QVariant& parameters, const QString& key,
                                                           CThreadForDoThingsDelegate* delegate,
                                                           CThreadForDoThings::WorkerFunction func)
{
    // Read here because inside the posted call it would name the main thread.
    createNewThreadForDoThings(parameters, key, delegate, std::move(func), platform::ThreadInvoker::current());
}

void CThreadForDoThingsManager::createNewThreadForDoThings(const QVariant& parameters, const QString& key,
                                                           CThreadForDoThingsDelegate* delegate,
                                                           CThreadForDoThings::WorkerFunction func,
                                                           QObject* backThread)
{
    QPointer<QObject> back(backThread);
    // A delegate that is a QObject may be gone by the time the job starts.
    QObject* object = dynamic_cast<QObject*>(delegate);
    QPointer<QObject> guard(object);
    // A null guard alone is ambiguous: guarded tells a QObject delegate that has died from one
    // that never was a QObject.
    MainThread::post([parameters, key, delegate, func = std::move(func), back, guard, guarded = object != nullptr] {
        if (guarded && !guard)
            return;
        auto job = CThreadForDoThings::createThreadForDoThing(delegate, parameters, key, func, back.data());
        // The job may already be running, but its own closing call is posted to this thread and so
        // comes after this registration.
        getThreadForDoThingsManager()->addObject(job, key);
    });
}

void CThreadForDoThingsManager::closeOneThreadByKey(const QString& key)
{
    MainThread::post([key] { getThreadForDoThingsManager()->removeThreadByKey(key); });
}

void CThreadForDoThingsManager::closeOneThreadByKey(const QString& key,
                                                    const std::shared_ptr<CThreadForDoThings>& threadForDoThings)
{
    std::weak_ptr<CThreadForDoThings> weak = threadForDoThings;
    // Kept apart because an empty weak pointer cannot tell a null argument, which closes whatever
    // holds the key, from a job already gone.
    const bool given = threadForDoThings != nullptr;
    MainThread::post([key, weak, given] {
        if (given) {
            auto job = weak.lock();
            // A stopped job was already taken out; the key may belong to a newer job.
            if (!job || !job->checkFunc())
                return;
            auto* manager = getThreadForDoThingsManager();
            if (manager->jobForKey(key) != job)
                return;
        }
        getThreadForDoThingsManager()->removeThreadByKey(key);
    });
}

void CThreadForDoThingsManager::addObject(const std::shared_ptr<CThreadForDoThings>& job, const QString& key)
{
    // Inserting alone would overwrite the older job's entry and leave it running with nothing here
    // to stop it.
    removeThreadByKey(key);
    m_KeyandThreads.insert(key, job);
}

void CThreadForDoThingsManager::removeThreadByKey(const QString& key)
{
    auto it = m_KeyandThreads.find(key);
    if (it == m_KeyandThreads.end())
        return;
    // This only clears the flag the job polls; its function may run on after the erase, kept alive
    // by the queued call's reference.
    if (*it)
        (*it)->stopThread();
    m_KeyandThreads.erase(it);
}
