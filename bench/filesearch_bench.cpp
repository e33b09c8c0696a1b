// The file manager's search as the user runs it: a text typed into the
// search bar of the shown folder, until the rows of every hit are there and
// painted, against `find DIR -iname '*TEXT*'` (with its process start) on the
// same tree in the same run. Trees of 10^5, 5x10^5 and 10^6 entries; each case
// runs 5 times, ours and find interleaved; median and worst of each, and the
// longest main-thread stall. Prints a Markdown report.
#include "bench/BenchSupport.h"
#include "files/screens/GIAccordionViewController.h"
#include "platform/widgets/SearchBar.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kRuns = 5;
constexpr int kFilesPerFolder = 199;
constexpr double kGoalRatio = 2.0;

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

// Top folders of 25 sub-folders of kFilesPerFolder files each, until the tree
// holds about `wanted` entries; the entries made.
int makeTree(const QString& root, int wanted)
{
    int entries = 0;
    int n = 0;
    for (int a = 0; entries < wanted; ++a) {
        const QByteArray top = QFile::encodeName(root) + "/dir" + QByteArray::number(a);
        ::mkdir(top.constData(), 0755);
        ++entries;
        for (int b = 0; b < 25 && entries < wanted; ++b) {
            const QByteArray mid = top + "/Sub Folder " + QByteArray::number(b);
            ::mkdir(mid.constData(), 0755);
            ++entries;
            for (int f = 0; f < kFilesPerFolder; ++f) {
                const QByteArray path = mid + '/' + fileName(n++);
                const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
                if (fd >= 0)
                    ::close(fd);
                ++entries;
            }
        }
    }
    return entries;
}

qsizetype findCount(const QString& root, const QString& text, double* ms)
{
    QProcess find;
    QElapsedTimer t;
    t.start();
    find.start(QStringLiteral("find"), {root, QStringLiteral("-mindepth"), QStringLiteral("1"),
                                        QStringLiteral("-iname"), QLatin1Char('*') + text + QLatin1Char('*')});
    find.waitForFinished(-1);
    const QByteArray out = find.readAllStandardOutput();
    *ms = double(t.nsecsElapsed()) / 1e6;
    return out.count('\n');
}

struct Ours {
    double ms = -1;
    double stallMs = 0;
};

// Types the text into the bar of a fresh screen of the folder; until the
// rows of all `hits` are there and the table painted.
Ours oursOnce(platform::Window& window, const QString& root, const QString& text, qsizetype hits)
{
    auto* screen = GIAccordionViewController::createAccordionViewController(root, true, true);
    window.setRootViewController(screen);
    QApplication::processEvents();
    platform::SearchBar* bar = screen->m_SearchBar();
    platform::TableView* table = screen->m_TableView();
    bar->textDidBeginEditing();
    const benchsupport::TimedRun run = benchsupport::runWatchingMainThread(
        [&] { bar->setText(text); },
        [&] {
            if (table->numberOfRowsInSection(0) != hits)
                return false;
            table->viewport()->repaint();
            return true;
        },
        600000);
    Ours o;
    if (run.ok)
        o = {run.ms, run.worstGapMs};
    window.setRootViewController(nullptr);
    delete screen;
    QApplication::processEvents();
    return o;
}

double worst(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv)
{
    // The allocator as the app sets it.
    platform::Application::mapLargeAllocations();
    QApplication app(argc, argv);
    const benchsupport::PadScreens screens;
    platform::Window window;
    window.resize(platform::Device::defaultScreenSize(platform::Device::Idiom::Pad));
    platform::Device::setMainWindow(&window);
    window.show();
    QApplication::processEvents();

    std::vector<int> sizes{100000, 500000, 1000000};
    if (argc > 1) {
        sizes.clear();
        for (int i = 1; i < argc; ++i)
            sizes.push_back(QByteArray(argv[i]).toInt());
    }
    std::printf("## File search in the file manager\n\n");
    std::printf("A text typed into the search bar of the shown folder, until the rows of every hit are there and "
                "painted (pad window), against `find DIR -mindepth 1 -iname '*TEXT*'` with its process start, "
                "in the same run. %d runs of each case, ours and find interleaved; median and worst. "
                "\".\" matches every file (most names), \"text\" one in 40. Goal: ours / find at most %.1f "
                "at every size, and linear.\n\n",
                kRuns, kGoalRatio);
    std::printf("| entries | text | hits | ours median / worst (ms) | find median / worst (ms) | "
                "ours / find median / worst | goal | ours per 1000 hits (ms) | longest main-thread stall (ms) | "
                "load |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (const int size : sizes) {
        QTemporaryDir dir;
        const QString root = dir.path() + QStringLiteral("/tree");
        QDir().mkpath(root);
        const int entries = makeTree(root, size);
        for (const QString& text : {QStringLiteral("."), QStringLiteral("text")}) {
            double warm = 0;
            const qsizetype hits = findCount(root, text, &warm);
            std::vector<double> ours, peers, ratios, stalls;
            for (int i = 0; i < kRuns; ++i) {
                const Ours o = oursOnce(window, root, text, hits);
                double p = 0;
                findCount(root, text, &p);
                if (o.ms < 0) {
                    std::printf("| %d | %s | %lld | did not finish |\n", entries, qPrintable(text), qlonglong(hits));
                    return 1;
                }
                ours.push_back(o.ms);
                peers.push_back(p);
                ratios.push_back(o.ms / p);
                stalls.push_back(o.stallMs);
            }
            // Every run, for a worst that stands out.
            std::fprintf(stderr, "%d %s ours:", entries, qPrintable(text));
            for (std::size_t i = 0; i < ours.size(); ++i)
                std::fprintf(stderr, " %.0f/%.0f", ours[i], peers[i]);
            std::fprintf(stderr, "\n");
            const double om = benchsupport::median(ours);
            std::printf("| %d | %s | %lld | %.0f / %.0f | %.0f / %.0f | %.2f / %.2f | <= %.1f | %.3f | %.0f / %.0f | "
                        "%s |\n",
                        entries, qPrintable(text), qlonglong(hits), om, worst(ours), benchsupport::median(peers),
                        worst(peers), benchsupport::median(ratios), worst(ratios), kGoalRatio,
                        hits ? om * 1000.0 / double(hits) : 0.0, benchsupport::median(stalls), worst(stalls),
                        benchsupport::loadAverage().constData());
            std::fflush(stdout);
        }
    }
    platform::Device::setMainWindow(nullptr);
    std::printf("\nMade by `bench/run filesearch` (bench/filesearch_bench.cpp; sizes may be given as arguments). "
                "The stall column is the median / worst over the runs of each run's longest gap between 5 ms "
                "ticks of the main thread.\n");
    return 0;
}
