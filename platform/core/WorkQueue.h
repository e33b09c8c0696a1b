#pragma once
#include <QObject>
#include <QPointer>
#include <QThread>

#include <functional>
#include <type_traits>
#include <utility>

class QThreadPool;

namespace platform {

// The one way work leaves the thread that asks for it. A job runs on a
// queue's pool; its result goes to `done` on the thread that called run()
// (posted, never waited for), and is dropped when the receiver is gone by
// then. The shared queue runs as many jobs at once as there are cores; a
// queue of one's own bounds that (1: one job after another, in order).
// Long-lived loops (a script's interpreter, a blocking socket loop) take a
// NamedThread instead, and servers that need an event loop of their own a
// QThread.
class WorkQueue {
public:
    static WorkQueue& shared();

    explicit WorkQueue(int maxThreads, QThread::Priority priority = QThread::InheritPriority);
    // Drops the jobs not started yet and waits for the running ones.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Runs job() on the queue; nothing comes back.
    void start(std::function<void()> job);

    // Runs job() on the queue, then done(result) on the calling thread while
    // the receiver (an object of the calling thread) lives. The calling
    // thread runs an event loop and outlives the job.
    template <class Job, class Done>
    void run(QObject* receiver, Job job, Done done)
    {
        QObject* home = homeOfCaller();
        QPointer<QObject> guard(receiver);
        start([home, guard, job = std::move(job), done = std::move(done)]() mutable {
            if constexpr (std::is_void_v<std::invoke_result_t<Job&>>) {
                job();
                postTo(home, [guard, done = std::move(done)]() mutable {
                    if (guard)
                        done();
                });
            } else {
                auto result = job();
                postTo(home, [guard, done = std::move(done), result = std::move(result)]() mutable {
                    if (guard)
                        done(std::move(result));
                });
            }
        });
    }

    // Forgets the jobs not started yet.
    void clear();
    // Waits until no job runs or waits (tests and shutdown); false on time-out.
    bool waitForDone(int msecs = -1);

private:
    static QObject* homeOfCaller();
    static void postTo(QObject* home, std::function<void()> fn);

    QThreadPool* m_Pool;
};

} // namespace platform
