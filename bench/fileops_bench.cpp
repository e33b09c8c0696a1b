// Copying a 1 GB tree of mixed file sizes with the file manager's copy job
// against `cp -r` of the same tree in the same run, alternating, on the same
// file system (a temporary home in /tmp), each after a sync. While either
// runs, a 5 ms timer on the main thread measures the longest gap between its
// ticks: the longest the main thread was kept from its events (with cp it
// has nothing to do: that is the machine's own noise). Prints a Markdown
// report.
#include "bench/BenchSupport.h"
#include "files/engine/CFileOperation.h"
#include "files/screens/CFileOperationJob.h"
#include "foundation/ui/CFunction.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "platform/core/PlatformPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

struct Kind {
    int count;
    qint64 bytes;
};
// 4 x 128 MiB, 64 x 4 MiB, 2000 x 64 KiB, 8000 x 4 KiB, 2000 empty files,
// in 100 folders: about 0.96 GB in 12,168 files.
const Kind kKinds[] = {{4, 128 << 20}, {64, 4 << 20}, {2000, 64 << 10}, {8000, 4 << 10}, {2000, 0}};

qint64 makeTree(const QString& root)
{
    QByteArray noise(1 << 20, Qt::Uninitialized);
    QRandomGenerator rng(7);
    rng.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    qint64 total = 0;
    int n = 0;
    for (const Kind& k : kKinds) {
        for (int i = 0; i < k.count; ++i, ++n) {
            const QString dir = root + QStringLiteral("/d%1/e%2").arg(n % 10).arg(n % 100);
            QDir().mkpath(dir);
            QFile f(dir + QStringLiteral("/f%1.bin").arg(n));
            if (!f.open(QIODevice::WriteOnly))
                return -1;
            for (qint64 left = k.bytes; left > 0;) {
                const qint64 chunk = std::min<qint64>(left, noise.size());
                // A different start in the noise for every file.
                const qint64 at = (n * 4099) % (noise.size() - chunk + 1);
                f.write(noise.constData() + at, chunk);
                left -= chunk;
            }
            total += k.bytes;
        }
    }
    return total;
}

class Waiter : public CThreadForDoThingsDelegate {
public:
    std::optional<CFileOperation::Report> report;
    void finishDoThings(const DoThingsResult& r) override { report = CFileOperationJob::reportFromResult(r); }
};

using Run = benchsupport::TimedRun;

Run measure(const std::function<void()>& start, const std::function<bool()>& done)
{
    return benchsupport::runWatchingMainThread(start, done, 600000);
}

Run ours(const QString& source, const QString& target)
{
    Waiter waiter;
    Run run = measure([&] { CFileOperationJob::startMoveOrCopy(true, {source}, target, &waiter); },
                      [&] { return waiter.report.has_value(); });
    run.ok = run.ok && waiter.report->failures.isEmpty() && waiter.report->done.size() == 1;
    return run;
}

Run cp(const QString& source, const QString& target)
{
    QProcess p;
    Run run = measure([&] { p.start(QStringLiteral("cp"), {QStringLiteral("-r"), source, target + QStringLiteral("/")}); },
                      [&] { return p.state() == QProcess::NotRunning; });
    run.ok = run.ok && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarnvel-fileops-XXXXXX"));
    platform::PlatformPaths::setHome(home.path());
    const QString base = CFunction::getSaveGroupPath(QStringLiteral("otherfiles"));
    const QString source = base + QStringLiteral("/tree");
    QElapsedTimer setup;
    setup.start();
    const qint64 bytes = makeTree(source);
    if (bytes < 0) {
        std::fprintf(stderr, "could not make the tree\n");
        return 1;
    }
    const double setupS = double(setup.elapsed()) / 1000;
    ::sync();

    constexpr int kRounds = 5;
    std::vector<double> oursMs, cpMs, ratios, gaps, cpGaps;
    QStringList rows;
    bool allOk = true;
    for (int round = 0; round < kRounds; ++round) {
        const QString a = base + QStringLiteral("/ours%1").arg(round);
        const QString b = base + QStringLiteral("/cp%1").arg(round);
        QDir().mkpath(a);
        QDir().mkpath(b);
        // Alternate who goes first, so that neither always meets a cooler cache.
        // Each starts with the other's writes on disk.
        Run o, c;
        if (round % 2 == 0) {
            ::sync();
            o = ours(source, a);
            ::sync();
            c = cp(source, b);
        } else {
            ::sync();
            c = cp(source, b);
            ::sync();
            o = ours(source, a);
        }
        allOk = allOk && o.ok && c.ok;
        QDir(a).removeRecursively();
        QDir(b).removeRecursively();
        ::sync();
        oursMs.push_back(o.ms);
        cpMs.push_back(c.ms);
        ratios.push_back(o.ms / c.ms);
        gaps.push_back(o.worstGapMs);
        cpGaps.push_back(c.worstGapMs);
        rows << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |")
                    .arg(round + 1)
                    .arg(o.ms, 0, 'f', 0)
                    .arg(c.ms, 0, 'f', 0)
                    .arg(o.ms / c.ms, 0, 'f', 2)
                    .arg(o.worstGapMs, 0, 'f', 1)
                    .arg(c.worstGapMs, 0, 'f', 1);
    }
    int files = 0;
    for (const Kind& k : kKinds)
        files += k.count;
    std::printf("## Copy of a 1 GB mixed tree: the copy job against `cp -r`\n\n");
    std::printf("%.2f GB in %d files and 100 folders on the same file system (ext4 /tmp here), %d rounds, "
                "alternating who goes first; load average %s at the end; tree made in %.1f s.\n\n",
                double(bytes) / 1e9, files, kRounds, benchsupport::loadAverage().constData(), setupS);
    std::printf("| round | copy job (ms) | cp -r (ms) | job / cp | longest main-thread gap, job (ms) | the same while "
                "cp runs (ms) |\n|---|---|---|---|---|---|\n");
    for (const QString& r : rows)
        std::printf("%s\n", qPrintable(r));
    std::printf("\nMedian / worst: copy job %s ms, cp -r %s ms; job / cp -r, round by round, **%s** (target: at most "
                "1.3). Longest main-thread gap during the job: **%s ms** (target: under 100 ms); with an idle main "
                "thread while cp runs: %s ms.%s\n",
                benchsupport::medianWorst(oursMs, 0).constData(), benchsupport::medianWorst(cpMs, 0).constData(),
                benchsupport::medianWorst(ratios, 2).constData(), benchsupport::medianWorst(gaps).constData(),
                benchsupport::medianWorst(cpGaps).constData(), allOk ? "" : " **A copy failed.**");
    return allOk ? 0 : 1;
}
