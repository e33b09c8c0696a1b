// Zipping and unzipping with the file manager's jobs, against Info-ZIP's
// `zip -r -6` and `unzip` on the same files in the same run: 1,717 Python
// sources of the system's Python library without a password, and one 80 MB
// file with a password. The rounds alternate who goes first; each case prints
// the median and the worst ratio with the load average. While a job runs, a
// 5 ms timer on the main thread notes the longest gap between its ticks and
// the process's resident size (the rise over the size before the job is the
// job's memory). Then a job is stopped mid-way and the time until it reports
// back is taken. With --zip64 a 4.2 GB file and 70,000 small files are packed
// with a password and checked with `unzip -t`. Prints a Markdown report.
#include "bench/BenchSupport.h"
#include "files/screens/CUseZip.h"
#include "foundation/ui/CFunction.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "platform/widgets/Application.h"
#include "platform/core/PlatformPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

// Pages of Python-like text, compressible as sources are.
QByteArray sourceText(int seed, qint64 size)
{
    // The generator is seeded, so the same seed and size give the same bytes in each run.
    QByteArray out;
    QRandomGenerator rng(seed);
    while (out.size() < size)
        out += QByteArray("def f%1(x, y):\n    return x * %2 + y  # note %3\n")
                   .replace("%1", QByteArray::number(rng.bounded(100000)))
                   .replace("%2", QByteArray::number(rng.bounded(1000)))
                   .replace("%3", QByteArray::number(rng.generate(), 36));
    // The last block may overshoot; cutting it gives exactly size bytes, possibly ending in the
    // middle of a line.
    return out.left(size);
}

// Creates missing parent folders and replaces a file already there. A short write returns false,
// like a failed open.
bool putFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The first 1,717 Python sources of the system's Python library, in path
// order, copied under `root`; their size, or -1.
qint64 makeSourceTree(const QString& root, int count)
{
    QStringList found;
    // Each library is sorted on its own and the lists are joined in this order, so dist-packages
    // supplies files only when the first folder has fewer than count.
    for (const QString& lib : {QStringLiteral("/usr/lib/python3.11"), QStringLiteral("/usr/lib/python3/dist-packages")}) {
        QStringList here;
        QDirIterator it(lib, {QStringLiteral("*.py")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            here << it.next();
        // QDirIterator promises no order; without the sort, the first count files could differ
        // between machines.
        here.sort();
        found += here;
    }
    // Checked before anything is copied, so too few sources leave no partial tree.
    if (found.size() < count)
        return -1;
    qint64 total = 0;
    for (const QString& path : found.mid(0, count)) {
        QFile in(path);
        // One unreadable file fails the whole tree, as skipping it would change the number of
        // files packed.
        if (!in.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray bytes = in.readAll();
        if (!putFile(root + path.mid(QStringLiteral("/usr/lib").size()), bytes))
            return -1;
        total += bytes.size();
    }
    return total;
}

// One file of Python-like text: compressible as sources are.
qint64 makeBigFile(const QString& root, qint64 size)
{
    // The whole text is built in memory before it is written, which happens before any job is
    // measured.
    return putFile(root + QStringLiteral("/big.txt"), sourceText(5, size)) ? size : -1;
}

// Picks the number out of the VmRSS line: "VmRSS:   51234 kB" loses its first six characters, is
// trimmed to "51234 kB" and gives 51234. Returns 0 when the file can't be opened or has no such
// line.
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

// Receives a job's result. Both endings fill report, so waiting for it covers a finished job and a
// stopped one, and cancelled tells them apart. The job holds a plain pointer to this object, so it
// must live until the report is in.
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

// The outcome of one timed job or peer process. The gap and the memory rise belong to the bench
// process, even when a peer program does the work.
struct Run {
    double ms = 0;
    double worstGapMs = 0;
    double riseMb = 0;
    bool ok = false;
};

// Runs start and waits for done with a limit of 30 minutes, sampling this process's memory
// meanwhile. The work must leave the main thread free, or the gap would show the work itself.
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
    // A job shorter than ten ticks gets no sample from the timer, so one is taken at the end. As
    // peak begins at before, the rise can't be negative: from 40,960 to 51,200 kB it is 10 MB.
    peak = std::max(peak, residentKb());
    return {timed.ms, timed.worstGapMs, double(peak - before) / 1024.0, timed.ok};
}

// Runs an outside program through the same measure as our jobs, so both sides are timed alike.
// QProcess leaves the NotRunning state as soon as start is called, so done doesn't hold before the
// program has run.
Run peer(const QString& program, const QStringList& args, const QString& cwd)
{
    QProcess p;
    p.setWorkingDirectory(cwd);
    Run run = measure([&] { p.start(program, args); }, [&] { return p.state() == QProcess::NotRunning; });
    // Ending in time is not enough: a crash or any exit code other than 0, warnings included,
    // marks the run as failed.
    run.ok = run.ok && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return run;
}

// Packs folder with the app's own job and waits for its report. The archive is written into folder
// itself and its path is returned through archive; the caller has to move it away before packing
// that folder again.
Run ourZip(const QString& folder, const QString& password, QString* archive)
{
    ZipBenchWaiter waiter;
    // The job takes the folder and, if there is one, the password as a second entry; without a
    // password the entry is left out, not passed empty.
    QVariantList params{folder};
    if (!password.isEmpty())
        params << password;
    Run run = measure(
        [&] {
            CThreadForDoThingsManager::createNewThreadForDoThings(params, QLatin1String(CThreadForDoThingsManager::kZipFiles),
                                                                  &waiter, &CUseZip::zipFilesJob);
        },
        [&] { return waiter.report.has_value(); });
    // The report says whether the job itself succeeded; run.ok so far only says that it ended in
    // time.
    run.ok = run.ok && waiter.report->ok();
    *archive = folder + QLatin1Char('/') + waiter.report->archiveName;
    return run;
}

// The counterpart of ourZip. No target folder is passed, so runCase first puts the archive alone
// into a folder that it can delete afterwards.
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
    // Gives the job afterMs of running time while the event loop can still deliver an early
    // report.
    benchsupport::settle(afterMs);
    if (waiter.report)
        return -1; // done before the stop
    // Started just before the stop is asked for, so the time covers the closing call as well as
    // the wait for the report.
    QElapsedTimer t;
    t.start();
    // The job is found by its key, so this must be the key it was created with.
    CThreadForDoThingsManager::closeOneThreadByKey(key);
    benchsupport::waitFor([&] { return waiter.report.has_value(); }, 600000);
    // A job that finished in spite of the stop also gives -1, as its time says nothing about
    // stopping.
    return waiter.cancelled ? double(t.nsecsElapsed()) / 1e6 : -1;
}

// The result is ignored: a folder that doesn't exist yet, as in the first round, is no error.
void removeTree(const QString& path)
{
    QDir(path).removeRecursively();
}

// One set of files to pack, with its results. Each round adds one Markdown line to rows and one
// ratio, our time divided by the peer's, to zip and to unzip.
struct Case {
    QString title;
    QString tree;
    QString password;
    QStringList rows;
    std::vector<double> zip, unzip;
};

// Rounds of zip then unzip, ours and Info-ZIP's, alternating who goes first.
bool runCase(Case& c, const QString& base, int rounds, double* worstGap, double* worstRise)
{
    // Stays empty without a password, so the same argument lists below serve both cases.
    QStringList pwArgs;
    if (!c.password.isEmpty())
        pwArgs << QStringLiteral("-P") << c.password;
    bool allOk = true;
    for (int round = 0; round < rounds; ++round) {
        QString archive;
        const QString peerArchive = base + QStringLiteral("/peer.zip");
        // zip adds to an archive that already exists, so the one from the round before has to go
        // first.
        QFile::remove(peerArchive);
        Run a, b;
        const QString oursOut = base + QStringLiteral("/ours-out");
        const QString peerOut = base + QStringLiteral("/peer-out");
        // unzip asks before it overwrites a file, so leftovers in the output folder could make it
        // wait for an answer.
        removeTree(oursOut);
        removeTree(peerOut);
        QDir().mkpath(oursOut);
        const QString moved = oursOut + QStringLiteral("/a.zip");
        // Our archive lands in the tree: out of it at once, before the peer packs the tree.
        auto runOurs = [&] {
            // Only the job is timed; the rename comes after the measurement.
            a = ourZip(c.tree, c.password, &archive);
            QFile::rename(archive, moved);
        };
        auto runPeer = [&] {
            // Started inside the tree with "." as its input. The archive goes to base, outside the
            // tree, so zip doesn't meet its own output.
            b = peer(QStringLiteral("zip"), QStringList{QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("-6")} +
                                                pwArgs + QStringList{peerArchive, QStringLiteral(".")},
                     c.tree);
        };
        // Round 0 starts with ours, round 1 with the peer, and so on, so neither side always gets
        // the warmer file cache. The sync between them keeps the first one's unwritten data from
        // being flushed during the second one's time.
        if (round % 2) { runPeer(); ::sync(); runOurs(); } else { runOurs(); ::sync(); runPeer(); }
        ::sync();
        Run e, d;
        // Each side unpacks the archive it made itself, so the unzip times also depend on how each
        // one packed.
        auto unOurs = [&] { e = ourUnzip(moved, c.password); };
        auto unPeer = [&] {
            d = peer(QStringLiteral("unzip"), QStringList{QStringLiteral("-q")} + pwArgs +
                                                  QStringList{peerArchive, QStringLiteral("-d"), peerOut},
                     base);
        };
        if (round % 2) { unPeer(); ::sync(); unOurs(); } else { unOurs(); ::sync(); unPeer(); }
        // Taken before the output folders are removed, since our archive lies in one of them.
        const qint64 ourSize = QFileInfo(moved).size();
        const qint64 peerSize = QFileInfo(peerArchive).size();
        allOk = allOk && a.ok && b.ok && e.ok && d.ok;
        // Below 1 means ours was faster: 1,200 ms against 1,000 ms gives 1.2, just within the goal
        // for zipping the sources.
        c.zip.push_back(a.ms / b.ms);
        c.unzip.push_back(e.ms / d.ms);
        *worstGap = std::max({*worstGap, a.worstGapMs, e.worstGapMs});
        *worstRise = std::max({*worstRise, a.riseMb, e.riseMb});
        // The eighth column joins our longest gap, the peer's in brackets and our memory rise,
        // each the larger of zip and unzip. The last column is positive when our archive is the
        // larger one.
        c.rows << QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 |")
                      .arg(round + 1)
                      .arg(a.ms, 0, 'f', 0)
                      .arg(b.ms, 0, 'f', 0)
                      .arg(a.ms / b.ms, 0, 'f', 2)
                      .arg(e.ms, 0, 'f', 0)
                      .arg(d.ms, 0, 'f', 0)
                      .arg(e.ms / d.ms, 0, 'f', 2)
                      .arg(QStringLiteral("%1 (%2) / %3").arg(qMax(a.worstGapMs, e.worstGapMs), 0, 'f', 1)
                               .arg(qMax(b.worstGapMs, d.worstGapMs), 0, 'f', 1)
                               .arg(qMax(a.riseMb, e.riseMb), 0, 'f', 1))
                      .arg(double(ourSize - peerSize) / 1e6, 0, 'f', 2);
        removeTree(oursOut);
        removeTree(peerOut);
    }
    return allOk;
}

// Gives 0 for an empty list, where max_element would return an end iterator that must not be read.
double worst(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv)
{
    // As the app does at its start.
    platform::Application::mapLargeAllocations();
    QCoreApplication app(argc, argv);
    const bool zip64 = app.arguments().contains(QStringLiteral("--zip64"));
    int rounds = 5;
    // Five rounds are the least: "--rounds 9" gives 9, while "--rounds 3" and a missing or
    // unreadable number give 5.
    if (const qsizetype at = app.arguments().indexOf(QStringLiteral("--rounds")); at > 0)
        rounds = std::max(5, app.arguments().value(at + 1).toInt());
    // Becomes the app's home before the save path is asked for, and is deleted with its contents
    // when main returns.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarnvel-zip-XXXXXX"));
    platform::PlatformPaths::setHome(home.path());
    const QString base = CFunction::getSaveGroupPath(QStringLiteral("otherfiles"));
    Case sources{QString(), base + QStringLiteral("/sources"), QString(), {}, {}, {}};
    Case big{QString(), base + QStringLiteral("/big80"), QStringLiteral("bench pass"), {}, {}, {}};
    const qint64 sourceBytes = makeSourceTree(sources.tree, 1717);
    const qint64 bigBytes = makeBigFile(big.tree, 80LL * 1000 * 1000);
    if (sourceBytes < 0 || bigBytes < 0) {
        std::fprintf(stderr, "could not make the files\n");
        return 1;
    }
    // The titles are filled in here because the sizes are known only once the files are made.
    sources.title = QStringLiteral("1,717 Python sources, %1 MB, no password").arg(double(sourceBytes) / 1e6, 0, 'f', 1);
    big.title = QStringLiteral("one file of Python-like text, %1 MB, with a password").arg(double(bigBytes) / 1e6, 0, 'f', 0);
    ::sync();
    // Printed for orientation only; each run's rise is counted from a size read just before that
    // run.
    const qint64 restingKb = residentKb();
    const QByteArray loadBefore = benchsupport::loadAverage();

    double worstGap = 0, worstRise = 0;
    bool allOk = true;
    // runCase stands to the left of &&, so the second case runs even if the first one failed.
    for (Case* c : {&sources, &big})
        allOk = runCase(*c, base, rounds, &worstGap, &worstRise) && allOk;
    const QByteArray loadAfter = benchsupport::loadAverage();

    // Stopping mid-way: zip of the sources with a password, then unzip of its archive.
    QString archive;
    ourZip(sources.tree, QStringLiteral("bench pass"), &archive);
    const QString stopOut = base + QStringLiteral("/stop-out");
    QDir().mkpath(stopOut);
    // Moved out of the sources because the check for leftovers below looks for archives in that
    // folder.
    QFile::rename(archive, stopOut + QStringLiteral("/a.zip"));
    std::vector<double> stops;
    for (int i = 0; i < 3; ++i) {
        // Zip and unzip are each stopped after 100, 200 and 300 ms, which gives six values.
        stops.push_back(stopLatencyMs(QLatin1String(CThreadForDoThingsManager::kZipFiles),
                                      {sources.tree, QStringLiteral("bench pass")}, &CUseZip::zipFilesJob, 100 + 100 * i));
        stops.push_back(stopLatencyMs(QLatin1String(CThreadForDoThingsManager::kUnzipFiles),
                                      {stopOut + QStringLiteral("/a.zip"), QStringLiteral("bench pass")},
                                      &CUseZip::unzipFilesJob, 100 + 100 * i));
    }
    // The value -1 lies below any real time, so it shows up only if none of the six jobs was
    // caught while running.
    const double worstStop = *std::max_element(stops.begin(), stops.end());
    // The pattern also matches names that go on after .zip, and the Hidden flag takes in dot
    // files. Only the top folder is searched, which is where the job puts its archive.
    const bool noHalfArchive = QDir(sources.tree).entryList({QStringLiteral("*.zip*")}, QDir::Files | QDir::Hidden).isEmpty();

    std::printf("## Zip and unzip: the file manager's jobs against Info-ZIP\n\n");
    std::printf("Files on the same file system (/tmp); %d rounds each, alternating who goes first; load average %s "
                "before, %s after; resting size of the bench process %.0f MB.\n",
                rounds, loadBefore.constData(), loadAfter.constData(), double(restingKb) / 1024);
    for (const Case* c : {&sources, &big}) {
        std::printf("\n### %s\n\n", qPrintable(c->title));
        std::printf("| round | zip job (ms) | zip -r -6 (ms) | ours / zip | unzip job (ms) | unzip (ms) | ours / unzip | "
                    "longest main-thread gap, ms (the same while the peer runs) / memory rise, MB | archive size vs. "
                    "Info-ZIP, MB |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|\n");
        for (const QString& r : c->rows)
            std::printf("%s\n", qPrintable(r));
    }
    std::printf("\n| case | zip: median / worst ratio | goal | unzip: median / worst ratio | goal |\n|---|---|---|---|---|\n");
    std::printf("| sources | **%.2f** / %.2f | <= 1.2 | **%.2f** / %.2f | <= 1.0 |\n", benchsupport::median(sources.zip),
                worst(sources.zip), benchsupport::median(sources.unzip), worst(sources.unzip));
    std::printf("| one file, password | **%.2f** / %.2f | - | **%.2f** / %.2f | <= 1.2 |\n", benchsupport::median(big.zip),
                worst(big.zip), benchsupport::median(big.unzip), worst(big.unzip));
    std::printf("\nLongest main-thread gap during a job: **%.1f ms** (target: under 100 ms). Largest rise of the "
                "resident size during a job: **%.1f MB** (target: under 64 MB).\n",
                worstGap, worstRise);
    std::printf("Stop to report, six stops mid-way (zip and unzip): worst **%.0f ms** (target: 200 ms); a stopped zip "
                "left %s in the folder.%s\n",
                worstStop, noHalfArchive ? "no archive and no temporary file" : "FILES",
                allOk ? "" : "\n\n**Some runs failed.**");

    // Runs after the report is printed, so this long case can't disturb the figures above.
    if (zip64) {
        const QString bigTree = base + QStringLiteral("/big");
        QDir().mkpath(bigTree + QStringLiteral("/many"));
        {
            // The inner block closes the file, and so flushes it, before the packing starts.
            QFile f(bigTree + QStringLiteral("/huge.bin"));
            f.open(QIODevice::WriteOnly);
            QByteArray chunk = sourceText(3, 8 << 20);
            // Repeats one chunk of 8,388,608 bytes until the limit is passed: 501 writes,
            // 4,202,692,608 bytes in all.
            for (qint64 written = 0; written < 4200LL * 1000 * 1000; written += chunk.size())
                f.write(chunk);
        }
        // The plain zip format counts entries in 16 bits, at most 65,535, so 70,000 files call for
        // the Zip64 records.
        for (int i = 0; i < 70000; ++i) {
            QFile f(bigTree + QStringLiteral("/many/f%1.txt").arg(i));
            f.open(QIODevice::WriteOnly);
            f.write(QByteArray::number(i));
        }
        ::sync();
        QString bigArchive;
        const Run z = ourZip(bigTree, QStringLiteral("bench pass"), &bigArchive);
        QProcess test;
        // An independent program reads the archive back in full, which shows that others can open
        // it and that the password fits.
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
    std::printf("\nMade by `build/bin/bench_zip [--rounds N] [--zip64]` (bench/zip_bench.cpp).\n");
    // The exit code covers the compared rounds only; the goals, the stop times and the Zip64
    // result are printed but don't change it.
    return allOk ? 0 : 1;
}
