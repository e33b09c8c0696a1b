/*
 * Tests delayed calls tied to an object, and worker threads that hand work to the main thread.
 * Delayed calls run from the event loop, so nothing happens until a test waits with waitFor, which
 * keeps events running; until then calls can be counted and cancelled without a race. Where a call
 * must not happen, a later sentinel call shows that its time has passed.
 */
#include "platform/core/MainThread.h"
#include "platform/core/NamedThread.h"
#include "tests/support/TestSupport.h"

#include <QChildEvent>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using platform::MainThread;
using platform::NamedThread;

TEST(MainThread, DelayedCallsRunCancelAndDieWithTheirObject)
{
    QObject owner;
    QStringList calls;
    MainThread::after(&owner, 10, [&] { calls << "a"; }, "a");
    MainThread::after(&owner, 10, [&] { calls << "b"; }, "b");
    MainThread::after(&owner, 10, [&] { calls << "c"; });
    MainThread::cancelDelayed(&owner, "a");
    // Cancelling "a" leaves "b" and the unnamed call, hence two; asking by name counts only the
    // calls given that name.
    EXPECT_EQ(MainThread::pendingDelayed(&owner).size(), 2);
    EXPECT_EQ(MainThread::pendingDelayed(&owner, "b").size(), 1);
    EXPECT_TRUE(MainThread::pendingDelayed(&owner, "a").isEmpty());
    ASSERT_TRUE(testsupport::waitFor([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (QStringList{"b", "c"}));
    EXPECT_TRUE(MainThread::pendingDelayed(&owner).isEmpty()) << "run calls are no longer pending";

    calls.clear();
    MainThread::after(&owner, 10, [&] { calls << "x"; });
    MainThread::cancelDelayed(&owner);
    auto* doomed = new QObject;
    MainThread::after(doomed, 10, [&] { calls << "late"; });
    delete doomed;
    // A call due later than both has run: neither of them will.
    QObject other;
    MainThread::after(&other, 50, [&] { calls << "sentinel"; });
    ASSERT_TRUE(testsupport::waitFor([&] { return !calls.isEmpty(); }));
    EXPECT_EQ(calls, QStringList{"sentinel"});
}

TEST(MainThread, WorkerPostsAndWaitsOnMain)
{
    std::atomic<bool> ranOnMain{false};
    std::atomic<bool> done{false};
    QString seenName;
    auto t = NamedThread::start("SelfThread7", 3 * 1024 * 1024, [&](NamedThread& self) {
        seenName = self.name();
        // The worker blocks here until the main thread has run the closure, so the main thread has
        // to keep handling events meanwhile; the waitFor below does that, where a plain join would
        // deadlock.
        MainThread::postAndWait([&] { ranOnMain = MainThread::isCurrent(); });
        EXPECT_TRUE(ranOnMain.load());
        EXPECT_EQ(QThread::currentThread()->objectName(), QStringLiteral("SelfThread7"));
        // The loop holds the worker until it is cancelled, which is what makes the check that
        // `done` is still false reliable.
        while (!self.isCancelled())
            QThread::msleep(1);
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor([&] { return ranOnMain.load(); }));
    EXPECT_FALSE(done.load());
    t->cancel();
    ASSERT_TRUE(testsupport::waitFor([&] { return t->isFinished(); }));
    EXPECT_TRUE(done.load());
    // The name is a plain string written by the worker, so it is read only after the thread has
    // finished.
    EXPECT_EQ(seenName, QStringLiteral("SelfThread7"));
}

namespace {
// Notes a change of its children made from a thread other than its own.
class ChildWatch : public QObject {
public:
    std::atomic<bool> foreignChange{false};

protected:
    void childEvent(QChildEvent*) override
    {
        // Qt delivers a child event at once, on the thread that adds or removes the child, so the
        // current thread tells who made the change.
        if (QThread::currentThread() != thread())
            foreignChange = true;
    }
};
} // namespace

TEST(MainThread, DelayedCallsAskedForByAWorkerAreMadeOnTheContextsThread)
{
    ChildWatch owner;
    std::atomic<QThread*> ranOn{nullptr};
    QStringList calls;
    std::thread worker([&] {
        MainThread::after(&owner, 0, [&] {
            ranOn = QThread::currentThread();
            calls << "run";
        });
        MainThread::after(&owner, 0, [&] { calls << "cancelled"; }, "x");
        MainThread::cancelDelayed(&owner, "x");
        MainThread::after(&owner, 20, [&] { calls << "sentinel"; });
    });
    // The main thread handles no events during the join, so all the worker's requests, the cancel
    // among them, are made before any of the calls can run.
    worker.join();
    ASSERT_TRUE(testsupport::waitFor([&] { return calls.contains("sentinel"); }));
    EXPECT_EQ(calls, (QStringList{"run", "sentinel"}));
    EXPECT_EQ(ranOn.load(), owner.thread());
    EXPECT_FALSE(owner.foreignChange.load()) << "the worker changed the children of a main-thread object";
}
