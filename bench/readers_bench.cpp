// The PDF reader on a 500-page document: opening until page 1 is drawn
// against pdftoppm drawing page 1 at 96 dpi (same run, medians of five);
// the longest main-thread gap while turning pages; and the thumbnails of
// all pages drawn in the background. Prints a Markdown report.
#include "BenchSupport.h"
#include "PaintWatch.h"

#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/Window.h"
#include "readers/screens/ReaderContentView.h"
#include "readers/engine/ReaderDocument.h"
#include "readers/engine/ReaderThumbCache.h"
#include "readers/screens/ReaderViewController.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

namespace {

// Used for writing the document, for requesting thumbnails and for deciding when they are all in,
// so the three cannot drift apart.
constexpr int kBenchPages = 500;

// A book-like document: a heading, lines of text and a figure on each page.
bool writeBook(const QString& path)
{
    QPdfWriter pdf(path);
    // At 72 dots per inch one painter unit is one point, so the coordinates below are in points.
    // The last of the 40 lines sits at 120 + 39 * 15 = 705.
    pdf.setResolution(72);
    QPainter p(&pdf);
    // The painter is not active when the writer could not begin, for example because the path
    // cannot be written.
    if (!p.isActive())
        return false;
    QFont body(QStringLiteral("DejaVu Serif"), 11);
    for (int i = 0; i < kBenchPages; ++i) {
        // The writer already starts on a first page, so a new one is added only from the second
        // chapter on. Adding one every time would put a blank page in front and shift all the
        // numbers.
        if (i)
            pdf.newPage();
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 20, QFont::Bold));
        p.drawText(QPointF(60, 80), QStringLiteral("Chapter %1").arg(i + 1));
        p.setFont(body);
        for (int line = 0; line < 40; ++line)
            p.drawText(QPointF(60, 120 + line * 15),
                       QStringLiteral("Line %1 of page %2: the quick brown fox jumps over the lazy dog.")
                           .arg(line + 1)
                           .arg(i + 1));
        // Gives neighbouring pages different reds: i = 6 yields 222, and i = 7 yields 259 % 255 =
        // 4.
        p.setBrush(QColor((i * 37) % 255, 120, 200));
        p.drawEllipse(QRectF(380, 60, 120, 40));
    }
    // The painter is declared after the writer and so is destroyed first, on leaving this
    // function. The document is therefore finished before the caller opens it.
    return true;
}

} // namespace

// Runs two separate measurements on one generated document. The first five rounds open the reader,
// time it against pdftoppm and turn pages; the next five bypass the reader page and ask the
// thumbnail cache directly.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchsupport::PadScreens screens;
    const QString folder = platform::PlatformPaths::documents();
    QDir().mkpath(folder);
    const QString book = folder + QStringLiteral("/book.pdf");
    if (!writeBook(book)) {
        std::fprintf(stderr, "cannot write the document\n");
        return 1;
    }

    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"), {QStringLiteral("/usr/bin")});
    // The first and last page are both 1, so pdftoppm draws a single page, just as the reader's
    // time stops at page 1.
    const QStringList pdftoppmArgs{QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                   QStringLiteral("-r"), QStringLiteral("96"), book, screens.home.path() + "/page"};
    std::vector<double> peer;
    const QByteArray loadAtStart = benchsupport::loadAverage();

    // Needed before the first round, because the polls wait for a ReaderViewController presented
    // over root and this handler supplies it.
    CScreenRegistry::pages().pdfReader = [](const QString& path) -> platform::ViewController* {
        return ReaderViewController::createReader(path);
    };
    auto window = std::make_unique<platform::Window>();
    window->resize(1024, 768);
    platform::Device::setMainWindow(window.get());
    auto* root = new platform::ViewController;
    window->setRootViewController(root);
    window->show();

    std::vector<double> ours;
    std::vector<double> openGaps;
    std::vector<double> turnGaps;
    std::vector<double> turnCalls;
    for (int i = 0; i < 5; ++i) {
        // pdftoppm takes its turn before each opening.
        if (!pdftoppm.isEmpty()) {
            peer.push_back(benchsupport::timePeerRun(pdftoppm, pdftoppmArgs));
            if (peer.back() < 0)
                return 1;
        }
        // Each opening starts without a record or cached thumbnails.
        QDir(platform::PlatformPaths::library()).removeRecursively();
        ReaderViewController* reader = nullptr;
        // Kept outside the polls: one poll creates it and the following ones only read its flag.
        std::unique_ptr<PaintWatch> watch;
        const benchsupport::TimedRun run = benchsupport::runWatchingMainThread(
            [&] { CUseOpForPubFuncs::showPdfController(root, book); },
            [&] {
                // The page is built once the document has opened on the worker.
                if (!watch) {
                    // Looked up again on each poll until the content view exists, since the
                    // controller can be presented before its page is built.
                    reader = qobject_cast<ReaderViewController*>(root->presentedViewController());
                    if (reader && reader->contentView()) {
                        ReaderContentView* view = reader->contentView();
                        // Both halves are required: the reader must report page 1 as drawn, and
                        // the view must hold an image to paint.
                        watch = std::make_unique<PaintWatch>(
                            [reader, view] { return reader->isPageDrawn(1) && !view->image().isNull(); });
                        view->installEventFilter(watch.get());
                    }
                }
                return watch && watch->painted;
            },
            120000);
        if (!run.ok) {
            std::fprintf(stderr, "page 1 was not shown\n");
            return 1;
        }
        ours.push_back(run.ms);
        openGaps.push_back(run.worstGapMs);
        // Comes off before the page turns, which repaint the view, and before the reader is
        // closed, as the condition holds raw pointers to both.
        reader->contentView()->removeEventFilter(watch.get());

        // Twenty page turns, each until the page is drawn; the turn itself
        // (the call on the main thread) is timed too.
        int turns = 0;
        // Starts from zero in each round, so turnCalls receives one maximum per round rather than
        // one entry per turn.
        double longestTurn = 0;
        // Times only the call itself. The wait for the page to be drawn happens in the polls, so a
        // short call here says nothing about how soon the page appears.
        auto turn = [&] {
            QElapsedTimer t;
            t.start();
            reader->incrementPageNumber();
            longestTurn = std::max(longestTurn, double(t.nsecsElapsed()) / 1e6);
        };
        // The action makes the first turn, and each poll that finds the current page drawn counts
        // it and makes the next. The twentieth drawn page ends the run before another turn, which
        // gives 1 + 19 = 20 calls.
        const benchsupport::TimedRun turning = benchsupport::runWatchingMainThread(
            turn,
            [&] {
                if (!reader->isPageDrawn(reader->currentPage()))
                    return false;
                if (++turns >= 20)
                    return true;
                turn();
                return false;
            },
            120000);
        turnCalls.push_back(longestTurn);
        if (!turning.ok) {
            std::fprintf(stderr, "the pages were not turned\n");
            return 1;
        }
        turnGaps.push_back(turning.worstGapMs);
        reader->gotoBack();
        // The next round must not find this reader, whose pages are already drawn, when it looks
        // for the newly presented one.
        benchsupport::waitFor([&] { return !root->presentedViewController(); }, 30000);
        benchsupport::settle(200);
    }

    // Thumbnails of every page, asked for at once, each round from empty caches.
    std::shared_ptr<ReaderDocument> doc = ReaderDocument::withDocumentFilePath(book, QString());
    std::vector<double> thumbMs, thumbGaps;
    // A round that times out ends the loop, but its times are still recorded and the report is
    // still printed. Only the exit status tells of the failure.
    bool thumbsOk = true;
    for (int i = 0; i < 5 && thumbsOk; ++i) {
        // The cached objects and the folder on disk both have to go. Thumbnails left in either
        // could answer the next round without any drawing.
        ReaderThumbCache::sharedInstance()->removeAllObjects();
        QDir(ReaderThumbCache::thumbFolder(doc->guid())).removeRecursively();
        int thumbs = 0;
        QObject receiver;
        // The limit of 600,000 ms allows 1.2 seconds for each of the 500 pages.
        const benchsupport::TimedRun thumbRun = benchsupport::runWatchingMainThread(
            [&] {
                // A request that returns an image at once is counted here, and one that returns a
                // null image is counted when its callback runs. The poll needs both kinds to reach
                // 500.
                for (int page = 1; page <= kBenchPages; ++page)
                    if (!ReaderThumbCache::sharedInstance()
                             ->thumbRequest(book, QString(), doc->guid(), page, QSize(320, 320), false, &receiver,
                                            [&](const QImage&) { ++thumbs; })
                             .isNull())
                        ++thumbs;
            },
            [&] { return thumbs >= kBenchPages; }, 600000);
        thumbsOk = thumbRun.ok;
        thumbMs.push_back(thumbRun.ms);
        thumbGaps.push_back(thumbRun.worstGapMs);
    }

    std::printf("# PDF reader\n\n");
    std::printf("A %d-page document made with QPdfWriter (text and a figure on each page); pad screen 1024x768, "
                "offscreen; 5 rounds, pdftoppm taking its turn before each opening. Load average %s at the start, "
                "%s at the end.\n\n",
                kBenchPages, loadAtStart.constData(), benchsupport::loadAverage().constData());
    using benchsupport::worst;
    std::printf("| what | ms, median of 5 | worst |\n|---|---|---|\n");
    std::printf("| reader: open until page 1 is drawn | %.1f | %.1f |\n", benchsupport::median(ours), worst(ours));
    // Each entry is already the longest gap of one round, so the median is that of five maxima and
    // not a typical gap.
    std::printf("| longest main-thread gap while opening | %.1f | %.1f |\n", benchsupport::median(openGaps),
                worst(openGaps));
    std::printf("| longest main-thread gap over 20 page turns | %.1f | %.1f |\n", benchsupport::median(turnGaps),
                worst(turnGaps));
    std::printf("| longest page-turn call on the main thread | %.1f | %.1f |\n", benchsupport::median(turnCalls),
                worst(turnCalls));
    std::printf("| thumbnails of all %d pages (320 px, background) | %.1f | %.1f |\n", kBenchPages,
                benchsupport::median(thumbMs), worst(thumbMs));
    std::printf("| longest main-thread gap while making them | %.1f | %.1f |\n", benchsupport::median(thumbGaps),
                worst(thumbGaps));
    if (peer.empty())
        std::printf("| pdftoppm -f 1 -l 1 -r 96 | not installed | |\n");
    else
        std::printf("| pdftoppm -f 1 -l 1 -r 96 | %.1f | %.1f |\n\nours / pdftoppm, round by round: median / worst %s "
                    "(target: at most 1.50); page-turn gap target: under 50 ms\n",
                    benchsupport::median(peer), worst(peer),
                    benchsupport::medianWorst(benchsupport::ratios(ours, peer), 2).constData());
    // Depends on the thumbnails alone, as the earlier failures have returned by now. Missing a
    // printed target does not change it.
    return thumbsOk ? 0 : 1;
}
