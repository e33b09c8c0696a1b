// Opening a folder of 10,000 entries in the file manager (listed, filtered,
// sorted by the default order, rows painted), against `ls -lX` listing,
// reading and sorting the same folder in the same run; and expanding a
// small folder next to a large one, which costs only the small folder.
// Prints a Markdown report.
#include "bench/BenchSupport.h"
#include "files/GIAccordionViewController.h"
#include "platform/Animation.h"
#include "platform/Device.h"
#include "platform/PlatformPaths.h"
#include "platform/Window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kEntries = 10000;
constexpr int kRounds = 9;

void makeFolder(const QString& folder, int entries)
{
    QDir().mkpath(folder);
    const char* exts[] = {".py", ".txt", ".png", ".pdf", ".md", ""};
    for (int i = 0; i < entries; ++i) {
        if (i % 50 == 0) {
            QDir().mkpath(folder + QStringLiteral("/dir%1").arg(i));
            continue;
        }
        QFile f(folder + QStringLiteral("/file%1%2").arg(i).arg(QLatin1String(exts[i % 6])));
        f.open(QIODevice::WriteOnly);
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
    QApplication::processEvents();
    screen->m_TableView()->viewport()->repaint();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const bool ok = screen->m_TableView()->numberOfRowsInSection(0) == kEntries;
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
    ls.setStandardOutputFile(QProcess::nullDevice());
    ls.start(QStringLiteral("ls"), {QStringLiteral("-lX"), folder});
    ls.waitForFinished(-1);
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const benchsupport::PadScreens screens;
    QTemporaryDir data;
    const QString big = data.path() + QStringLiteral("/big");
    makeFolder(big, kEntries);
    // A small folder beside a large one, both inside one shown folder.
    const QString pair = data.path() + QStringLiteral("/pair");
    makeFolder(pair + QStringLiteral("/large"), kEntries);
    makeFolder(pair + QStringLiteral("/small"), 10);

    platform::Window window;
    window.resize(platform::Device::defaultScreenSize(platform::Device::Idiom::Pad));
    platform::Device::setMainWindow(&window);
    window.show();
    QApplication::processEvents();

    std::vector<double> ours, peers;
    openOnce(window, big); // warm caches
    peerOnce(big);
    for (int i = 0; i < kRounds; ++i) {
        ours.push_back(openOnce(window, big));
        peers.push_back(peerOnce(big));
    }

    // Expanding: the small folder, then the large one, on fresh trees.
    std::vector<double> small, large;
    for (int i = 0; i < kRounds; ++i) {
        GIAccordion tree(pair, GITreeNode::AllEntries);
        tree.sortDescriptors() = CFileSort::descriptors(CFileSort::States{});
        tree.nodes();
        QElapsedTimer t;
        t.start();
        const GITree::Range s = tree.expandNodeAtIndex(tree.getOneFileNameIndex(QStringLiteral("small")));
        small.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        const GITree::Range l = tree.expandNodeAtIndex(tree.getOneFileNameIndex(QStringLiteral("large")));
        large.push_back(double(t.nsecsElapsed()) / 1e6);
        if (s.length != 10 || l.length != kEntries) {
            std::printf("expanding gave %d and %d rows\n", s.length, l.length);
            return 1;
        }
    }
    platform::Device::setMainWindow(nullptr);

    const double o = benchsupport::median(ours), p = benchsupport::median(peers);
    std::printf("## Opening a folder (file tree)\n\n");
    std::printf("A folder of %d entries (one in 50 a folder, the rest files of six kinds) opened in the file manager\n"
                "on a pad window: listed, hidden suffixes filtered, sorted by type then name, rows painted. The peer\n"
                "is `ls -lX` on the same folder (lists, reads every entry's attributes, sorts by extension), in the\n"
                "same run. Medians of %d rounds; load average %s.\n\n",
                kEntries, kRounds, benchsupport::loadAverage().constData());
    std::printf("| measure | ours (ms) | `ls -lX` (ms) | ours / peer |\n|---|---|---|---|\n");
    std::printf("| open %d entries | %.1f | %.1f | %.2f |\n\n", kEntries, o, p, p > 0 ? o / p : 0);
    std::printf("Expanding a folder of 10 entries next to a folder of %d (the large one not listed yet): %.3f ms;\n"
                "expanding the large one afterwards: %.1f ms.\n",
                kEntries, benchsupport::median(small), benchsupport::median(large));
    return 0;
}
