#include "foundation/ui/CThreadForDoThingsManager.h"
#include "platform/core/MainThread.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace {

// Records every report with the thread it arrived on (not keeping the job
// alive: whether the report named it is kept).
class RecordingDelegate : public QObject, public CThreadForDoThingsDelegate {
public:
    struct Report {
        QString kind;
        DoThingsResult result;
        bool onMain;
        bool hadJob;
    };
    QList<Report> reports;

    void finishDoThings(const DoThingsResult& r) override { record("finish", r); }
    void threadInDoFlushTheData(const DoThingsResult& r) override { record("progress", r); }
    void cancelDoThings(const DoThingsResult& r) override { record("cancel", r); }
    void record(const QString& kind, DoThingsResult r)
    {
        const bool hadJob = r.obj != nullptr;
        r.obj.reset();
        reports.append({kind, r, platform::MainThread::isCurrent(), hadJob});
    }
    int count(const QString& kind) const
    {
        return static_cast<int>(std::count_if(reports.begin(), reports.end(), [&](const Report& r) { return r.kind == kind; }));
    }
};

using Manager = CThreadForDoThingsManager;

// A job that reports progress and runs until stopped or released.
struct Gate {
    std::atomic<bool> release{false};
    std::atomic<int> started{0};
    std::atomic<int> sawStop{0};
};

CThreadForDoThings::WorkerFunction gatedJob(Gate& gate, QVariant result)
{
    return [&gate, result](CThreadForDoThings& job, const QVariant& params, const QString&) -> QVariant {
        ++gate.started;
        job.threadInDoFlushTheDataCall(params);
        while (!gate.release.load()) {
            if (!job.checkFunc()) {
                ++gate.sawStop;
                return QStringLiteral("partial");
            }
            QThread::msleep(1);
        }
        return result;
    };
}

bool settled(const std::function<bool()>& pred) { return testsupport::waitFor(pred); }

} // namespace

TEST(WorkerThreads, ResultProgressAndCallbacksOnTheRequestingThread)
{
    RecordingDelegate d;
    Gate gate;
    gate.release = true;
    Manager::createNewThreadForDoThings(QStringLiteral("p"), Manager::kSearchFiles, &d, gatedJob(gate, 42));
    ASSERT_TRUE(settled([&] { return d.count("finish") == 1; }));
    ASSERT_EQ(d.reports.size(), 2);
    EXPECT_EQ(d.reports[0].kind, "progress");
    EXPECT_EQ(d.reports[0].result.data.toString(), "p");
    const DoThingsResult& r = d.reports[1].result;
    EXPECT_EQ(r.data.toInt(), 42);
    EXPECT_EQ(r.key, QString(Manager::kSearchFiles));
    EXPECT_TRUE(d.reports[1].hadJob);
    for (const auto& rep : d.reports)
        EXPECT_TRUE(rep.onMain);
    // The finished job forgets its key.
    ASSERT_TRUE(settled([&] { return !Manager::getThreadForDoThingsManager()->jobForKey(Manager::kSearchFiles); }));
}

TEST(WorkerThreads, SecondStartUnderTheSameKeyStopsTheFirst)
{
    RecordingDelegate first, second;
    Gate g1, g2;
    Manager::createNewThreadForDoThings(1, Manager::kSearchFiles, &first, gatedJob(g1, 1));
    ASSERT_TRUE(settled([&] { return g1.started == 1; }));
    Manager::createNewThreadForDoThings(2, Manager::kSearchFiles, &second, gatedJob(g2, 2));
    ASSERT_TRUE(settled([&] { return first.count("cancel") == 1; }));
    EXPECT_EQ(g1.sawStop, 1);
    EXPECT_EQ(first.count("finish"), 0);
    EXPECT_EQ(first.reports.last().result.data.toString(), "partial");

    // The old job ended; the newer one stays registered and running.
    auto newer = Manager::getThreadForDoThingsManager()->jobForKey(Manager::kSearchFiles);
    ASSERT_TRUE(newer);
    EXPECT_TRUE(newer->checkFunc());
    g2.release = true;
    ASSERT_TRUE(settled([&] { return second.count("finish") == 1; }));
}

TEST(WorkerThreads, FinishedJobNeverRemovesANewerJob)
{
    RecordingDelegate a, b;
    Gate ga, gb;
    Manager::createNewThreadForDoThings(QVariant(), Manager::kZipFiles, &a, gatedJob(ga, 1));
    ASSERT_TRUE(settled([&] { return ga.started == 1; }));
    auto old = Manager::getThreadForDoThingsManager()->jobForKey(Manager::kZipFiles);
    // The old job finishes on its own after the newer one took the key.
    Manager::createNewThreadForDoThings(QVariant(), Manager::kZipFiles, &b, gatedJob(gb, 2));
    ASSERT_TRUE(settled([&] { return gb.started == 1; }));
    Manager::closeOneThreadByKey(Manager::kZipFiles, old);
    ASSERT_TRUE(testsupport::drainPosted()); // the close has been handled
    auto current = Manager::getThreadForDoThingsManager()->jobForKey(Manager::kZipFiles);
    ASSERT_TRUE(current);
    EXPECT_NE(current, old);
    EXPECT_TRUE(current->checkFunc());
    gb.release = true;
    ASSERT_TRUE(settled([&] { return b.count("finish") == 1; }));
    // The old job was stopped when the newer one took the key; its report
    // is its last use of this test's gate.
    ASSERT_TRUE(settled([&] { return a.count("cancel") == 1; }));
    EXPECT_EQ(a.count("finish"), 0);
}

TEST(WorkerThreads, CloseRightAfterStartStopsTheNewJobAndNilResultHasNoData)
{
    RecordingDelegate d;
    Gate g;
    Manager::createNewThreadForDoThings(QVariant(), Manager::kCopySelectFiles, &d, gatedJob(g, 1));
    // The job as it is made, before the close (both wait for the main thread).
    std::weak_ptr<CThreadForDoThings> job;
    platform::MainThread::post([&] { job = Manager::getThreadForDoThingsManager()->jobForKey(Manager::kCopySelectFiles); });
    Manager::closeOneThreadByKey(Manager::kCopySelectFiles);
    ASSERT_TRUE(settled([&] { return !Manager::getThreadForDoThingsManager()->jobForKey(Manager::kCopySelectFiles)
                                      && (g.started == 0 || g.sawStop == 1); }));
    // Its thread has ended (it holds the job until then): every report it
    // would make has been made.
    ASSERT_TRUE(settled([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return job.expired();
    }));
    EXPECT_EQ(d.count("finish"), 0);

    RecordingDelegate n;
    Manager::createNewThreadForDoThings(QVariant(), QString(), &n,
                                        [](CThreadForDoThings&, const QVariant&, const QString&) { return QVariant(); });
    ASSERT_TRUE(settled([&] { return n.count("finish") == 1; }));
    EXPECT_FALSE(n.reports[0].result.hasData());
    EXPECT_TRUE(n.reports[0].result.key.isNull());
}

TEST(WorkerThreads, ProgressFromAStoppedJobIsDroppedAndDeadDelegatesGetNothing)
{
    auto* d = new RecordingDelegate;
    std::atomic<bool> running{false};
    Manager::createNewThreadForDoThings(QVariant(), Manager::kGetAllFolder, d,
        [&](CThreadForDoThings& job, const QVariant&, const QString&) -> QVariant {
            running = true;
            while (job.checkFunc())
                QThread::msleep(1);
            job.threadInDoFlushTheDataCall(QStringLiteral("late"));
            return {};
        });
    ASSERT_TRUE(settled([&] { return running.load(); }));
    Manager::closeOneThreadByKey(Manager::kGetAllFolder);
    ASSERT_TRUE(settled([&] { return d->count("cancel") == 1; }));
    EXPECT_EQ(d->count("progress"), 0);
    delete d;

    // A job whose delegate was destroyed finishes without calling it.
    auto* gone = new RecordingDelegate;
    Gate g;
    Manager::createNewThreadForDoThings(QVariant(), Manager::kSaveImage, gone, gatedJob(g, 5));
    ASSERT_TRUE(settled([&] { return g.started == 1; }));
    delete gone;
    g.release = true;
    ASSERT_TRUE(settled([&] { return !Manager::getThreadForDoThingsManager()->jobForKey(Manager::kSaveImage); }));

    // A delegate destroyed before its queued start: the job never starts.
    auto* early = new RecordingDelegate;
    std::atomic<bool> ran{false};
    Manager::createNewThreadForDoThings(QVariant(), Manager::kBlurImage, early,
        [&](CThreadForDoThings&, const QVariant&, const QString&) -> QVariant {
            ran = true;
            return {};
        });
    delete early;
    ASSERT_TRUE(testsupport::drainPosted()); // the queued start has been handled
    EXPECT_FALSE(ran.load());
    EXPECT_FALSE(Manager::getThreadForDoThingsManager()->jobForKey(Manager::kBlurImage));
}
