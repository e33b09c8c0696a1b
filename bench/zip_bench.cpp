// Zipping and unzipping a 200 MB tree of mixed files (source files and a
// few large binaries) with the file manager's jobs, against Info-ZIP's
// `zip -r -6` and `unzip` on the same tree in the same run, with and without
// a password. While a job runs, a 5 ms timer on the main thread notes the
// longest gap between its ticks and the process's resident size (the rise
// over the size before the job is the job's memory). Then a job is stopped
// mid-way and the time until it reports back is taken. With --zip64 a
// 4.2 GB file and 70,000 small files are packed with a password and checked
// with `unzip -t`. Prints a Markdown report.
#include "bench/BenchSupport.h"
#include "files/CUseZip.h"
#include "foundation/CFunction.h"
#include "foundation/CThreadForDoThingsManager.h"
#include "platform/PlatformPaths.h"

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

// Pages of Python-like text, compressible as sources are.
QByteArray sourceText(int seed, qint64 size)
{
    QByteArray out;
    QRandomGenerator rng(seed);
    while (out.size() < size)
        out += QByteArray("def f%1(x, y):\n    return x * %2 + y  # note %3\n")
                   .replace("%1", QByteArray::number(rng.bounded(100000)))
                   .replace("%2", QByteArray::number(rng.bounded(1000)))
                   .replace("%3", QByteArray::number(rng.generate(), 36));
    return out.left(size);
}

// 6000 x 8 KiB and 1500 x 32 KiB sources in 60 folders, 4 x 24 MiB random
// binaries and 8 x 2 MiB half-compressible data: about 200 MB.
qint64 makeTree(const QString& root)
{
    QByteArray noise(24 << 20, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    qint64 total = 0;
    auto put = [&](const QString& rel, const QByteArray& bytes) {
        const QString path = root + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return false;
        total += bytes.size();
        return true;
    };
    const QByteArray small = sourceText(1, 1 << 20);
    for (int i = 0; i < 7500; ++i) {
        const qint64 size = i < 6000 ? 8 << 10 : 32 << 10;
        const qint64 at = (i * 4099) % (small.size() - size);
        if (!put(QStringLiteral("src/p%1/m%2.py").arg(i % 60).arg(i), small.mid(at, size)))
            return -1;
    }
    for (int i = 0; i < 4; ++i) {
        noise[i] = char(i); // four different files
        if (!put(QStringLiteral("bin/blob%1.bin").arg(i), noise))
            return -1;
    }
    for (int i = 0; i < 8; ++i)
        if (!put(QStringLiteral("data/d%1.dat").arg(i), noise.left(1 << 20) + sourceText(i + 10, 1 << 20)))
            return -1;
    return total;
}

qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

class ZipBenchWaiter : public CThreadForDoThingsDelegate {
public:
    std::optional<ZipReport> report;
    bool cancelled = false;
    void finishDoThings(const DoThingsResult& r) override { report = CUseZip::reportFromResult(r.data); }
    void cancelDoThings(const DoThingsResult& r) override
    {
        cancelled = true;
        report = CUseZip::reportFromResult(r.data);
    }
};

struct Run {
    double ms = 0;
    double worstGapMs = 0;
    double riseMb = 0;
    bool ok = false;
};

Run measure(const std::function<void()>& start, const std::function<bool()>& done)
{
    const qint64 before = residentKb();
    qint64 peak = before;
    int ticks = 0;
    // The resident size every 50 ms: reading it is not free.
    const benchsupport::TimedRun timed = benchsupport::runWatchingMainThread(start, done, 1800000, [&] {
        if (++ticks % 10 == 0)
            peak = std::max(peak, residentKb());
    });
    peak = std::max(peak, residentKb());
    return {timed.ms, timed.worstGapMs, double(peak - before) / 1024.0, timed.ok};
}

Run peer(const QString& program, const QStringList& args, const QString& cwd)
{
    QProcess p;
    p.setWorkingDirectory(cwd);
    Run run = measure([&] { p.start(program, args); }, [&] { return p.state() == QProcess::NotRunning; });
    run.ok = run.ok && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return run;
}

Run ourZip(const QString& folder, const QString& password, QString* archive)
{
    ZipBenchWaiter waiter;
    QVariantList params{folder};
    if (!password.isEmpty())
        params << password;
    Run run = measure(
        [&] {
            CThreadForDoThingsManager::createNewThreadForDoThings(params, QLatin1String(CThreadForDoThingsManager::kZipFiles),
                                                                  &waiter, &CUseZip::zipFilesJob);
        },
        [&] { return waiter.report.has_value(); });
    run.ok = run.ok && waiter.report->ok();
    *archive = folder + QLatin1Char('/') + waiter.report->archiveName;
    return run;
}

Run ourUnzip(const QString& archive, const QString& password)
{
    ZipBenchWaiter waiter;
    QVariantList params{archive};
    if (!password.isEmpty())
        params << password;
    Run run = measure(
        [&] {
            CThreadForDoThingsManager::createNewThreadForDoThings(
                params, QLatin1String(CThreadForDoThingsManager::kUnzipFiles), &waiter, &CUseZip::unzipFilesJob);
        },
        [&] { return waiter.report.has_value(); });
    run.ok = run.ok && waiter.report->ok();
    return run;
}

// Starts a job, stops it after the delay, and answers the time from the stop
// to its report.
double stopLatencyMs(const QString& key, const QVariantList& params, CThreadForDoThings::WorkerFunction func, int afterMs)
{
    ZipBenchWaiter waiter;
    CThreadForDoThingsManager::createNewThreadForDoThings(params, key, &waiter, std::move(func));
    benchsupport::settle(afterMs);
    if (waiter.report)
        return -1; // done before the stop
    QElapsedTimer t;
    t.start();
    CThreadForDoThingsManager::closeOneThreadByKey(key);
    benchsupport::waitFor([&] { return waiter.report.has_value(); }, 600000);
    return waiter.cancelled ? double(t.nsecsElapsed()) / 1e6 : -1;
}

void removeTree(const QString& path)
{
    QDir(path).removeRecursively();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool zip64 = app.arguments().contains(QStringLiteral("--zip64"));
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarnvel-zip-XXXXXX"));
    platform::PlatformPaths::setHome(home.path());
    const QString base = CFunction::getSaveGroupPath(QStringLiteral("otherfiles"));
    const QString tree = base + QStringLiteral("/tree");
    const qint64 bytes = makeTree(tree);
    if (bytes < 0) {
        std::fprintf(stderr, "could not make the tree\n");
        return 1;
    }
    ::sync();
    const qint64 restingKb = residentKb();

    constexpr int kRounds = 5;
    QStringList rows;
    std::vector<double> zipRatio[2], unzipRatio[2];
    double worstGap = 0, worstRise = 0;
    bool allOk = true;
    for (int pw = 0; pw < 2; ++pw) {
        const QString password = pw ? QStringLiteral("bench pass") : QString();
        QStringList pwArgs;
        if (pw)
            pwArgs << QStringLiteral("-P") << password;
        for (int round = 0; round < kRounds; ++round) {
            QString archive;
            const QString peerArchive = base + QStringLiteral("/peer.zip");
            QFile::remove(peerArchive);
            Run a, b;
            // Alternate who goes first.
            const QString oursOut = base + QStringLiteral("/ours-out");
            const QString peerOut = base + QStringLiteral("/peer-out");
            removeTree(oursOut);
            removeTree(peerOut);
            QDir().mkpath(oursOut);
            const QString moved = oursOut + QStringLiteral("/a.zip");
            // Our archive lands in the tree: out of it at once, before the peer packs the tree.
            auto runOurs = [&] {
                a = ourZip(tree, password, &archive);
                QFile::rename(archive, moved);
            };
            auto runPeer = [&] {
                b = peer(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-6")} +
                                                    pwArgs + QStringList{peerArchive, QStringLiteral(".")},
                         tree);
            };
            if (round % 2) { runPeer(); ::sync(); runOurs(); } else { runOurs(); ::sync(); runPeer(); }
            ::sync();
            Run c, d;
            auto unOurs = [&] { c = ourUnzip(moved, password); };
            auto unPeer = [&] {
                d = peer(QStringLiteral("unzip"), QStringList{QStringLiteral("-q")} + pwArgs +
                                                      QStringList{peerArchive, QStringLiteral("-d"), peerOut},
                         base);
            };
            if (round % 2) { unPeer(); ::sync(); unOurs(); } else { unOurs(); ::sync(); unPeer(); }
            const qint64 ourSize = QFileInfo(moved).size();
            const qint64 peerSize = QFileInfo(peerArchive).size();
            allOk = allOk && a.ok && b.ok && c.ok && d.ok;
            zipRatio[pw].push_back(a.ms / b.ms);
            unzipRatio[pw].push_back(c.ms / d.ms);
            worstGap = std::max({worstGap, a.worstGapMs, c.worstGapMs});
            worstRise = std::max({worstRise, a.riseMb, c.riseMb});
            rows << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 |")
                        .arg(pw ? "yes" : "no")
                        .arg(round + 1)
                        .arg(a.ms, 0, 'f', 0)
                        .arg(b.ms, 0, 'f', 0)
                        .arg(a.ms / b.ms, 0, 'f', 2)
                        .arg(c.ms, 0, 'f', 0)
                        .arg(d.ms, 0, 'f', 0)
                        .arg(c.ms / d.ms, 0, 'f', 2)
                        .arg(QStringLiteral("%1 (%2) / %3 / %4 MB")
                                 .arg(qMax(a.worstGapMs, c.worstGapMs), 0, 'f', 1)
                                 .arg(qMax(b.worstGapMs, d.worstGapMs), 0, 'f', 1)
                                 .arg(qMax(a.riseMb, c.riseMb), 0, 'f', 1)
                                 .arg(double(ourSize - peerSize) / 1e6, 0, 'f', 1));
            removeTree(oursOut);
            removeTree(peerOut);
        }
    }
    // Stopping mid-way: zip of the tree, then unzip of its archive.
    QString archive;
    ourZip(tree, QStringLiteral("bench pass"), &archive);
    const QString stopOut = base + QStringLiteral("/stop-out");
    QDir().mkpath(stopOut);
    QFile::rename(archive, stopOut + QStringLiteral("/a.zip"));
    std::vector<double> stops;
    for (int i = 0; i < 3; ++i) {
        stops.push_back(stopLatencyMs(QLatin1String(CThreadForDoThingsManager::kZipFiles),
                                      {tree, QStringLiteral("bench pass")}, &CUseZip::zipFilesJob, 300 + 200 * i));
        stops.push_back(stopLatencyMs(QLatin1String(CThreadForDoThingsManager::kUnzipFiles),
                                      {stopOut + QStringLiteral("/a.zip"), QStringLiteral("bench pass")},
                                      &CUseZip::unzipFilesJob, 300 + 200 * i));
    }
    const double worstStop = *std::max_element(stops.begin(), stops.end());
    const bool noHalfArchive = QDir(tree).entryList({QStringLiteral("*.zip*")}, QDir::Files | QDir::Hidden).isEmpty();

    std::printf("## Zip and unzip of a 200 MB mixed tree: the jobs against Info-ZIP\n\n");
    std::printf("%.0f MB in 7512 files (7500 sources of 8 and 32 KiB, 4 random binaries of 24 MiB, 8 half-compressible "
                "files of 2 MiB) on the same file system (/tmp); %d rounds each, alternating who goes first; load "
                "average %s; resting size of the bench process %.0f MB.\n\n",
                double(bytes) / 1e6, kRounds, benchsupport::loadAverage().constData(), double(restingKb) / 1024);
    std::printf("| password | round | zip job (ms) | zip -r -6 (ms) | ours / zip | unzip job (ms) | unzip (ms) | ours / "
                "unzip | longest main-thread gap, ms (the same while the peer runs) / memory rise, MB / archive size vs. Info-ZIP |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    for (const QString& r : rows)
        std::printf("%s\n", qPrintable(r));
    std::printf("\nMedian ours / Info-ZIP: zip **%.2f**, unzip **%.2f** without a password; zip **%.2f**, unzip "
                "**%.2f** with one (target: at most 1.2).\n",
                benchsupport::median(zipRatio[0]), benchsupport::median(unzipRatio[0]),
                benchsupport::median(zipRatio[1]), benchsupport::median(unzipRatio[1]));
    std::printf("Longest main-thread gap during a job: **%.1f ms** (target: under 100 ms). Largest rise of the "
                "resident size during a job: **%.1f MB** (target: under 64 MB).\n",
                worstGap, worstRise);
    std::printf("Stop to report, six stops mid-way (zip and unzip): worst **%.0f ms** (target: 200 ms); a stopped zip "
                "left %s in the folder.%s\n",
                worstStop, noHalfArchive ? "no archive and no temporary file" : "FILES",
                allOk ? "" : "\n\n**Some runs failed.**");

    if (zip64) {
        const QString big = base + QStringLiteral("/big");
        QDir().mkpath(big + QStringLiteral("/many"));
        {
            QFile f(big + QStringLiteral("/huge.bin"));
            f.open(QIODevice::WriteOnly);
            QByteArray chunk = sourceText(3, 8 << 20);
            for (qint64 written = 0; written < 4200LL * 1000 * 1000; written += chunk.size())
                f.write(chunk);
        }
        for (int i = 0; i < 70000; ++i) {
            QFile f(big + QStringLiteral("/many/f%1.txt").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray::number(i));
        }
        ::sync();
        QString bigArchive;
        const Run z = ourZip(big, QStringLiteral("bench pass"), &bigArchive);
        QProcess test;
        test.start(QStringLiteral("unzip"), {QStringLiteral("-tq"), QStringLiteral("-P"), QStringLiteral("bench pass"),
                                             bigArchive});
        test.waitForFinished(-1);
        const QString said = QString::fromUtf8(test.readAllStandardOutput()).trimmed();
        std::printf("\n### Zip64\n\nA 4.2 GB file and 70,000 small files packed with a password: %s in %.0f s, "
                    "archive %.2f GB, memory rise %.1f MB, longest main-thread gap %.1f ms; `unzip -tq`: \"%s\" "
                    "(exit %d).\n",
                    z.ok ? "done" : "FAILED", z.ms / 1000, double(QFileInfo(bigArchive).size()) / 1e9, z.riseMb,
                    z.worstGapMs, qPrintable(said), test.exitCode());
    }
    std::printf("\nMade by `build/bin/bench_zip [--zip64]` (bench/zip_bench.cpp).\n");
    return allOk ? 0 : 1;
}
