// Notifications reach each observer on its context's thread, whichever
// thread posts them, and never after the observer is gone.
#include "platform/core/NotificationCenter.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using platform::NotificationCenter;

namespace {

NotificationCenter& center()
{
    return NotificationCenter::defaultCenter();
}

// A thread with an event loop and an object living in it.
struct LoopThread {
    LoopThread()
    {
        thread.start();
        context.moveToThread(&thread);
    }
    ~LoopThread()
    {
        center().removeObserver(&context);
        thread.quit();
        thread.wait();
    }
    QThread thread;
    QObject context;
};

} // namespace

TEST(NotificationCenter, ObserversRunOnTheThreadOfTheirContext)
{
    QObject onMain;
    LoopThread worker;
    std::atomic<QThread*> mainSeen{nullptr};
    std::atomic<QThread*> workerSeen{nullptr};
    std::atomic<int> mainCalls{0};
    std::atomic<int> workerCalls{0};
    center().addObserver(&onMain, "n.thread", [&](const QVariantMap& info) {
        mainSeen = QThread::currentThread();
        EXPECT_EQ(info.value("k").toInt(), 7);
        ++mainCalls;
    });
    center().addObserver(&worker.context, "n.thread", [&](const QVariantMap&) {
        workerSeen = QThread::currentThread();
        ++workerCalls;
    });

    // Posted on the main thread: its own observer at once, the other queued.
    center().post("n.thread", {{"k", 7}});
    EXPECT_EQ(mainCalls.load(), 1);
    ASSERT_TRUE(testsupport::waitFor([&] { return workerCalls == 1; }));
    EXPECT_EQ(workerSeen.load(), &worker.thread);

    // Posted by a third thread: neither runs there.
    mainSeen = nullptr;
    workerSeen = nullptr;
    std::thread poster([] { center().post("n.thread", {{"k", 7}}); });
    poster.join();
    EXPECT_EQ(mainCalls.load(), 1) << "ran on the posting thread";
    ASSERT_TRUE(testsupport::waitFor([&] { return mainCalls == 2 && workerCalls == 2; }));
    EXPECT_EQ(mainSeen.load(), QThread::currentThread());
    EXPECT_EQ(workerSeen.load(), &worker.thread);
    center().removeObserver(&onMain);
}

TEST(NotificationCenter, ANoticeOnItsWayIsDroppedForAnObserverThatWentMeanwhile)
{
    QObject removed;
    auto destroyed = std::make_unique<QObject>();
    QObject sentinel;
    int late = 0;
    bool sentinelCalled = false;
    center().addObserver(&removed, "n.gone", [&](const QVariantMap&) { ++late; });
    center().addObserver(destroyed.get(), "n.gone", [&](const QVariantMap&) { ++late; });
    center().addObserver(&sentinel, "n.gone", [&](const QVariantMap&) { sentinelCalled = true; });
    std::thread poster([] { center().post("n.gone"); });
    poster.join();
    center().removeObserver(&removed);
    destroyed.reset();
    // The sentinel's notice was queued after the others.
    ASSERT_TRUE(testsupport::waitFor([&] { return sentinelCalled; }));
    EXPECT_EQ(late, 0);
    center().removeObserver(&sentinel);
}

// Contexts come and go on the main thread while another thread posts to
// them all the time (under AddressSanitizer a use of a freed context shows).
TEST(NotificationCenter, ContextsDestroyedWhileAnotherThreadPostsAreNeverReached)
{
    std::atomic<bool> stop{false};
    std::atomic<int> posts{0};
    std::thread poster([&] {
        while (!stop) {
            center().post("n.churn");
            ++posts;
        }
    });
    int calls = 0;
    for (int i = 0; i < 300; ++i) {
        auto context = std::make_unique<QObject>();
        center().addObserver(context.get(), "n.churn", [&](const QVariantMap&) { ++calls; });
        const int before = posts;
        ASSERT_TRUE(testsupport::waitFor([&] { return posts > before; }));
        if (i % 2)
            QCoreApplication::processEvents();
        context.reset();
    }
    stop = true;
    poster.join();
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_GT(calls, 0);
}
