#include "platform/core/MainThread.h"
#include "platform/core/WorkQueue.h"
#include "tests/support/TestSupport.h"

#include <QSemaphore>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>

using platform::WorkQueue;

// A result comes back on the asking thread; a receiver destroyed before it
// arrives gets nothing; a job with nothing to hand back still reports.
TEST(WorkQueue, ResultsComeBackToTheCallerWhileTheReceiverLives)
{
    QObject receiver;
    std::atomic<bool> jobOffMain{false};
    QThread* doneThread = nullptr;
    int result = 0;
    WorkQueue::shared().run(
        &receiver,
        [&] {
            jobOffMain = !platform::MainThread::isCurrent();
            return 42;
        },
        [&](int value) {
            doneThread = QThread::currentThread();
            result = value;
        });
    ASSERT_TRUE(testsupport::waitFor([&] { return result != 0; }));
    EXPECT_EQ(result, 42);
    EXPECT_TRUE(jobOffMain.load());
    EXPECT_EQ(doneThread, QThread::currentThread());

    // The job finishes after its receiver went: the result is dropped.
    WorkQueue gate(1);
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    bool late = false;
    auto* doomed = new QObject;
    gate.run(
        doomed,
        [&] {
            while (!release.load())
                QThread::yieldCurrentThread();
            finished = true;
            return QString("late");
        },
        [&](const QString&) { late = true; });
    delete doomed;
    release = true;
    ASSERT_TRUE(gate.waitForDone(10000));
    EXPECT_TRUE(finished.load());
    // A later result on the same thread has arrived: the dropped one will not.
    bool sentinel = false;
    gate.run(&receiver, [] {}, [&] { sentinel = true; });
    ASSERT_TRUE(testsupport::waitFor([&] { return sentinel; }));
    EXPECT_FALSE(late);
}

// A queue of one runs its jobs one after another in the order given, and
// its results arrive in that order.
TEST(WorkQueue, QueueOfOneKeepsOrder)
{
    WorkQueue serial(1);
    QObject receiver;
    std::atomic<int> running{0};
    std::atomic<int> overlap{0};
    QStringList ran;
    QStringList delivered;
    std::mutex lock;
    for (int i = 0; i < 20; ++i) {
        const QString name = QString::number(i);
        serial.run(
            &receiver,
            [&, name] {
                if (running.fetch_add(1) > 0)
                    ++overlap;
                {
                    std::lock_guard<std::mutex> hold(lock);
                    ran << name;
                }
                running.fetch_sub(1);
                return name;
            },
            [&](const QString& n) { delivered << n; });
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return delivered.size() == 20; }));
    EXPECT_EQ(overlap.load(), 0);
    EXPECT_EQ(ran, delivered);
    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected << QString::number(i);
    EXPECT_EQ(delivered, expected);
}

// Qt's global pool also runs the raster engine's parts of large fills: jobs
// holding every thread of the shared queue leave it free.
TEST(WorkQueue, TheSharedQueueLeavesQtsGlobalPoolFree)
{
    const int threads = QThread::idealThreadCount();
    QSemaphore started;
    QSemaphore release;
    for (int i = 0; i < threads; ++i)
        WorkQueue::shared().start([&] {
            started.release();
            release.acquire();
        });
    ASSERT_TRUE(testsupport::waitFor([&] { return started.available() == threads; }));
    std::atomic<bool> ran{false};
    QThreadPool::globalInstance()->start([&] { ran = true; });
    EXPECT_TRUE(testsupport::waitFor([&] { return ran.load(); }));
    release.release(threads);
    ASSERT_TRUE(WorkQueue::shared().waitForDone(testsupport::kHangGuardMs));
    QThreadPool::globalInstance()->waitForDone();
}
