// Opening a folder of 10,000 entries in the file manager (listed, filtered,
// sorted by the default order, rows painted), against `ls -lX` listing,
// reading and sorting the same folder in the same run; and expanding a
// small folder next to a large one (10^4 and 10^5 entries) and the large one,
// through the screen's expand button, watching the main thread.
// Prints a Markdown report.
#include "bench/BenchSupport.h"
#include "files/screens/GIAccordionViewController.h"
#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The fill of the big folder and the row check in openOnce both use this number, so they must stay
// equal; the expand cases use it and ten times it.
constexpr int kEntries = 10000;
constexpr int kRounds = 9;

// Every index makes exactly one entry, and the index in the name keeps names distinct, so the
// folder ends up with `entries` items. Each multiple of 50 becomes a subfolder, counting from 0:
// 10,000 entries give 200 folders and 9,800 files, and 10 entries give dir0 and nine files.
void makeFolder(const QString& folder, int entries)
{
    QDir().mkpath(folder);
    const char* exts[] = {".py", ".txt", ".png", ".pdf", ".md", ""};
    for (int i = 0; i < entries; ++i) {
        if (i % 50 == 0) {
            QDir().mkpath(folder + QStringLiteral("/dir%1").arg(i));
            continue;
        }
        // The suffix goes by i % 6, so file5 has none and file6 starts again with .py.
        QFile f(folder + QStringLiteral("/file%1%2").arg(i).arg(QLatin1String(exts[i % 6])));
        f.open(QIODevice::WriteOnly);
        // Sizes run from 1 to 699 bytes: file699 gets 699 and file701 gets 1. Index 700 would give
        // 0, but multiples of 700 are also multiples of 50 and have already become folders.
        f.write(QByteArray(i % 700, 'x'));
    }
}

// Creation to the first painted rows.
double openOnce(platform::Window& window, const QString& folder)
{
    QElapsedTimer t;
    t.start();
    auto* screen = GIAccordionViewController::createAccordionViewController(folder, true, true);
    window.setRootViewController(screen);
    // Lets the events queued by showing the screen run inside the timed span; the repaint after it
    // then draws at once instead of waiting for a later paint event.
    QApplication::processEvents();
    screen->m_TableView()->viewport()->repaint();
    // The clock is read before the row check and the teardown, so neither counts. A table without
    // exactly kEntries rows gives -1 instead of a time.
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const bool ok = screen->m_TableView()->numberOfRowsInSection(0) == kEntries;
    // The window lets go of the screen before it is deleted here, and the events left over are run
    // so that they do not fall into the next measurement.
    window.setRootViewController(nullptr);
    delete screen;
    QApplication::processEvents();
    return ok ? ms : -1;
}

double peerOnce(const QString& folder)
{
    QElapsedTimer t;
    t.start();
    QProcess ls;
    // The listing is discarded by the system, so no time goes into passing it through a pipe to
    // this process.
    ls.setStandardOutputFile(QProcess::nullDevice());
    ls.start(QStringLiteral("ls"), {QStringLiteral("-lX"), folder});
    ls.waitForFinished(-1);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the app sets it.
    platform::Application::mapLargeAllocations();
    QApplication app(argc, argv);
    const benchsupport::PadScreens screens;
    QTemporaryDir data;
    const QString big = data.path() + QStringLiteral("/big");
    makeFolder(big, kEntries);

    platform::Window window;
    window.resize(platform::Device::defaultScreenSize(platform::Device::Idiom::Pad));
    platform::Device::setMainWindow(&window);
    window.show();
    QApplication::processEvents();

    const QByteArray loadAtStart = benchsupport::loadAverage();
    std::vector<double> ours, peers;
    openOnce(window, big); // warm caches
    peerOnce(big);
    // Both vectors grow by one in each turn, so the same index means the same round; the ratios
    // further down depend on that pairing.
    for (int i = 0; i < kRounds; ++i) {
        ours.push_back(openOnce(window, big));
        peers.push_back(peerOnce(big));
    }

    // Expanding in the screen as the user does, a small folder next to a
    // large one, then the large one (not listed before), at two sizes.
    struct Expand {
        int entries;
        // One value per round: the longest main-thread gap in milliseconds, not the time the
        // expansion took.
        std::vector<double> small, large;
    };
    std::vector<Expand> expands;
    for (const int entries : {kEntries, 10 * kEntries}) {
        Expand e{entries, {}, {}};
        const QString pair = data.path() + QStringLiteral("/pair%1").arg(entries);
        makeFolder(pair + QStringLiteral("/large"), entries);
        makeFolder(pair + QStringLiteral("/small"), 10);
        for (int i = 0; i < kRounds; ++i) {
            // A new screen each round starts with both folders collapsed, so no round finds the
            // large one already expanded.
            auto* screen = GIAccordionViewController::createAccordionViewController(pair, true, true);
            window.setRootViewController(screen);
            QApplication::processEvents();
            GIAccordion* tree = screen->m_Accordion();
            const auto tap = [&](const QString& name) {
                // The row is looked up by name at each tap, because expanding one folder can move
                // the other to a different row.
                const int row = tree->getOneFileNameIndex(name);
                const int before = screen->m_TableView()->numberOfRowsInSection(0);
                const benchsupport::TimedRun run = benchsupport::runWatchingMainThread(
                    [&] { screen->tapExpandButton(row); },
                    [&] {
                        // A changed row count is the sign that the expansion has arrived; until
                        // then the check only reports that it must be asked again.
                        if (screen->m_TableView()->numberOfRowsInSection(0) == before)
                            return false;
                        // Painting happens before the check reports success, so the new rows are
                        // drawn within the watched run.
                        screen->m_TableView()->viewport()->repaint();
                        return true;
                    },
                    600000);
                return run.ok ? run.worstGapMs : -1.0;
            };
            // The small folder goes first, while its large neighbour is still collapsed; the large
            // one is then expanded with the small one's rows already in the table.
            e.small.push_back(tap(QStringLiteral("small")));
            e.large.push_back(tap(QStringLiteral("large")));
            window.setRootViewController(nullptr);
            delete screen;
            QApplication::processEvents();
        }
        expands.push_back(std::move(e));
    }
    // The window is a local of main, so the device is told to drop it before it is destroyed on
    // return.
    platform::Device::setMainWindow(nullptr);

    std::printf("## Opening a folder (file tree)\n\n");
    std::printf("A folder of %d entries (one in 50 a folder, the rest files of six kinds) opened in the file manager\n"
                "on a pad window: listed, hidden suffixes filtered, sorted by type then name, rows painted. The peer\n"
                "is `ls -lX` on the same folder (lists, reads every entry's attributes, sorts by extension), in the\n"
                "same run, taking turns. Median / worst of %d rounds; load average %s at the start, %s at the end.\n\n",
                kEntries, kRounds, loadAtStart.constData(), benchsupport::loadAverage().constData());
    std::printf("| measure | ours (ms) | `ls -lX` (ms) | ours / peer, round by round |\n|---|---|---|---|\n");
    // The last column is taken over per-round ratios, which can differ from the ratio of the two
    // medians: 10, 20, 30 against 10, 10, 30 gives ratios 1, 2, 1 with median 1, while the medians
    // 20 and 10 would give 2.
    std::printf("| open %d entries | %s | %s | %s |\n\n", kEntries, benchsupport::medianWorst(ours).constData(),
                benchsupport::medianWorst(peers).constData(),
                benchsupport::medianWorst(benchsupport::ratios(ours, peers), 2).constData());
    std::printf("Expanding in the screen (the expand button, until the rows are painted): the longest time the\n"
                "main thread went without turning its event loop, median / worst of %d rounds. Goal: at most 100 ms.\n\n"
                "| folder | 10 entries beside it | the large folder | goal |\n|---|---|---|---|\n", kRounds);
    for (const Expand& e : expands) {
        // Dereferencing the maximum needs a non-empty vector; each one holds kRounds values by
        // now.
        const auto worst = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
        std::printf("| %d entries | %.1f / %.1f ms | %.1f / %.1f ms | <= 100 ms |\n", e.entries,
                    benchsupport::median(e.small), worst(e.small), benchsupport::median(e.large), worst(e.large));
    }
    return 0;
}
