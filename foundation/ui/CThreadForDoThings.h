#pragma once
#include "foundation/ui/DoThingsResult.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

// One worker job on the jobs' queue. The job function may poll checkFunc()
// and report progress; its result, progress and stop reports go to the
// delegate on the callback thread while the job thread waits.
class CThreadForDoThings : public std::enable_shared_from_this<CThreadForDoThings> {
public:
    using WorkerFunction = std::function<QVariant(CThreadForDoThings& job, const QVariant& parameters, const QString& key)>;

    // backThread: a receiver living on the callback thread
    // (platform::ThreadInvoker::current() of that thread); null = main thread.
    static std::shared_ptr<CThreadForDoThings> createThreadForDoThing(CThreadForDoThingsDelegate* delegate,
                                                                      const QVariant& parameter,
                                                                      const QString& key, WorkerFunction func,
                                                                      QObject* backThread);
    ~CThreadForDoThings();

    // True while the job has not been stopped.
    bool checkFunc() const { return m_Running.load(); }
    void stopThread();
    // Progress from the job function, on the job thread.
    void threadInDoFlushTheDataCall(const QVariant& progress);

    CThreadForDoThingsDelegate* m_Delegate() const { return m_DelegatePtr; }
    const QVariant& m_Parameters() const { return m_Params; }
    const QString& m_Key() const { return m_JobKey; }

private:
    CThreadForDoThings() = default;
    void createThread();
    void doThings();
    enum class Report { Finish, Progress, Cancel };
    void deliver(Report report, const QVariant& data);

    CThreadForDoThingsDelegate* m_DelegatePtr = nullptr;
    QPointer<QObject> m_DelegateObject; // set when the delegate is a QObject
    bool m_DelegateIsObject = false;
    QVariant m_Params;
    QString m_JobKey;
    WorkerFunction m_ReadDoFunc;
    QPointer<QObject> m_BackThread;
    std::atomic<bool> m_Running{false};
    bool m_Started = false;
};
