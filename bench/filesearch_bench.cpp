// The file search over a tree of 100,000 entries against
// `find DIR -iname '*TEXT*'` in the same run (warm cache, best of 5, the peer
// timed with its process start). Ours runs as the app runs it: a worker job
// reporting to the main thread's event loop, until the final list arrives.
// Also: the shortest gap between partial lists shown (at least 400 ms) and
// the longest the main thread went without turning its event loop.
#include "files/CFileSearch.h"
#include "bench/BenchSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kTop = 20;
constexpr int kMid = 25;
constexpr int kFiles = 199; // per leaf folder: 20 * 25 * (199 + 1) + 20 = 100,020 entries
constexpr int kRuns = 5;

// Names of several lengths and cases; one in 40 contains "text" in some case.
QByteArray fileName(int i)
{
    static const char* const stems[] = {"main", "Notes_%d", "data-set", "IMG_%d", "report final", "module"};
    QByteArray stem = QByteArray(stems[i % 6]).replace("%d", QByteArray::number(i));
    if (i % 40 == 0)
        stem += (i % 80 == 0) ? "_TeXt" : "_text";
    static const char* const suffixes[] = {".py", ".txt", ".md", ".png", ".json"};
    return stem + QByteArray::number(i) + suffixes[i % 5];
}

int makeTree(const QString& root)
{
    int entries = 0;
    for (int a = 0; a < kTop; ++a) {
        const QByteArray top = QFile::encodeName(root) + "/dir" + QByteArray::number(a);
        ::mkdir(top.constData(), 0755);
        ++entries;
        for (int b = 0; b < kMid; ++b) {
            const QByteArray mid = top + "/Sub Folder " + QByteArray::number(b);
            ::mkdir(mid.constData(), 0755);
            ++entries;
            for (int f = 0; f < kFiles; ++f) {
                const QByteArray path = mid + '/' + fileName(a * 10000 + b * 200 + f);
                const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0)
                    ::close(fd);
                ++entries;
            }
        }
    }
    return entries;
}

struct Run {
    double ms = 0;
    qsizetype hits = 0;
    int partials = 0;
    qint64 minGapMs = -1;
    qint64 maxStallMs = 0;
};

Run ours(const QString& root, const QString& text)
{
    Run run;
    bool ended = false;
    QElapsedTimer clock;
    clock.start();
    qint64 lastShown = -1;
    CFileSearch search([&](const CFileSearchHits& hits, bool final) {
        if (final) {
            ended = true;
            run.hits = qsizetype(hits.size());
            return;
        }
        const qint64 now = clock.elapsed();
        if (lastShown >= 0 && (run.minGapMs < 0 || now - lastShown < run.minGapMs))
            run.minGapMs = now - lastShown;
        lastShown = now;
        ++run.partials;
    });
    qint64 lastTick = clock.elapsed();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.maxStallMs = std::max(run.maxStallMs, clock.elapsed() - lastTick);
        lastTick = clock.elapsed();
    });
    ticker.start(5);
    QElapsedTimer t;
    t.start();
    search.resetRefreshTime();
    search.start(root, text);
    benchsupport::waitFor([&] { return ended; }, 600000);
    run.ms = double(t.nsecsElapsed()) / 1e6;
    return run;
}

Run peer(const QString& root, const QString& text)
{
    Run run;
    QProcess find;
    QElapsedTimer t;
    t.start();
    find.start(QStringLiteral("find"), {root, QStringLiteral("-iname"), QLatin1Char('*') + text + QLatin1Char('*')});
    find.waitForFinished(600000);
    run.ms = double(t.nsecsElapsed()) / 1e6;
    // Less the root itself, which find prints when it matches.
    const QByteArray out = find.readAllStandardOutput();
    run.hits = out.count('\n') - (text.isEmpty() ? 1 : 0);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/tree");
    QDir().mkpath(root);
    const int entries = makeTree(root);
    peer(root, QStringLiteral("warm"));

    std::printf("## File search\n\n");
    std::printf("Tree of %d entries (%d folders); load average %s. Best of %d runs.\n\n", entries,
                kTop + kTop * kMid, benchsupport::loadAverage().constData(), kRuns);
    std::printf("| text | hits | ours (ms) | find -iname (ms) | ours / find | partial lists shown | "
                "shortest gap between them (ms) | longest main-thread stall (ms) |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    // Texts to search for may be given; "-" is the empty text.
    QStringList texts{QStringLiteral("text"), QStringLiteral("MAIN"), QString()};
    if (argc > 1) {
        texts.clear();
        for (int i = 1; i < argc; ++i)
            texts.append(QString::fromLocal8Bit(argv[i]) == QLatin1String("-") ? QString() : QString::fromLocal8Bit(argv[i]));
    }
    for (const QString& text : texts) {
        Run best;
        Run bestPeer;
        for (int i = 0; i < kRuns; ++i) {
            const Run o = ours(root, text);
            const Run p = peer(root, text);
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) std::fprintf(stderr, "%.1f %.1f\n", o.ms, p.ms);
            if (i == 0 || o.ms < best.ms)
                best = o;
            if (i == 0 || p.ms < bestPeer.ms)
                bestPeer = p;
            best.maxStallMs = std::max(best.maxStallMs, o.maxStallMs);
        }
        const QByteArray label = text.isEmpty() ? QByteArray("(empty: every entry)") : text.toUtf8();
        std::printf("| %s | %lld / %lld | %.1f | %.1f | %.2f | %d | %s | %lld |\n", label.constData(),
                    qlonglong(best.hits), qlonglong(bestPeer.hits), best.ms, bestPeer.ms, best.ms / bestPeer.ms,
                    best.partials, best.minGapMs < 0 ? "-" : QByteArray::number(best.minGapMs).constData(),
                    qlonglong(best.maxStallMs));
    }
    return 0;
}
