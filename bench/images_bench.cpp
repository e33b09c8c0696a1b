// Opening a 24-megapixel JPEG in the image page until the picture is drawn,
// against ImageMagick's convert reducing the same file to 1024 x 1024 (same
// run, medians of five). Prints a Markdown report.
#include "BenchSupport.h"
#include "PaintWatch.h"

#include "appearance/CEffectManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "media/screens/CImageSelectController.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

namespace {

// 6000 x 4000 is 24,000,000 pixels. Both numbers also scale the colour ramps and appear in the
// report, so a change here carries through to all three.
constexpr int kPhotoW = 6000;
constexpr int kPhotoH = 4000;

// A photo-like picture: smooth colours with fine noise, so the JPEG has
// the size of a camera's.
QImage photoLike()
{
    // RGB32 stores each pixel as one 32-bit QRgb, which the cast of the scan line below depends
    // on. A format with another pixel size would break the indexing by x.
    QImage image(kPhotoW, kPhotoH, QImage::Format_RGB32);
    // The fixed seed gives the same noise in every run, so the JPEG has the same content from one
    // run to the next.
    QRandomGenerator rng(7);
    for (int y = 0; y < kPhotoH; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < kPhotoW; ++x) {
            // One value from 0 to 23 goes into all three channels, so the noise changes brightness
            // rather than hue. The mask keeps sums in a byte by wrapping: at x = 5999 the ramp
            // gives 254, and with n = 23 the red becomes 277 & 255 = 21.
            const int n = int(rng.bounded(24));
            line[x] = qRgb((x * 255 / kPhotoW + n) & 255, (y * 255 / kPhotoH + n) & 255, ((x + y) / 40 + n) & 255);
        }
    }
    return image;
}

} // namespace

// Writes the photo once, then runs five rounds in which convert and the image page each handle
// that same file. Setup and the peer's run stay outside the timed part, which starts at editImage
// and ends when the watch reports a paint.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchsupport::PadScreens screens;
    const QString folder = screens.home.path();
    const QString photo = folder + QStringLiteral("/photo.jpg");
    if (!photoLike().save(photo, "JPEG", 92)) {
        std::fprintf(stderr, "cannot write the photo\n");
        return 1;
    }

    // ImageMagick's own convert.
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"), {QStringLiteral("/usr/bin")});
    // The resize keeps the proportions, so 6000 x 4000 comes out as about 1024 x 683, not as a
    // square.
    const QStringList convertArgs{photo, QStringLiteral("-resize"), QStringLiteral("1024x1024"), folder + "/small.jpg"};
    std::vector<double> peer;
    const QByteArray loadAtStart = benchsupport::loadAverage();

    // Must be set before the first round, since the polling below looks for a
    // CImageSelectController presented over root, and this handler is what creates one.
    CScreenRegistry::pages().editImage = [](const QImage& image, platform::ViewController* over,
                                            const QString& fullPath) {
        CEffectManager::presentViewControllerEffect(CImageSelectController::createImageSelectController(image, fullPath),
                                                    over);
    };
    auto window = std::make_unique<platform::Window>();
    window->resize(1024, 768);
    platform::Device::setMainWindow(window.get());
    auto* root = new platform::ViewController;
    window->setRootViewController(root);
    window->show();

    std::vector<double> ours;
    std::vector<double> gaps;
    for (int i = 0; i < 5; ++i) {
        // convert takes its turn before each opening.
        if (!convert.isEmpty()) {
            // A negative time is taken as a failed run and ends the program. One entry is added
            // per round, which lets the ratios pair it with our time of the same round.
            peer.push_back(benchsupport::timePeerRun(convert, convertArgs));
            if (peer.back() < 0)
                return 1;
        }
        CImageSelectController* page = nullptr;
        // Lives outside the polling lambda because it is created in one poll and read in later
        // ones.
        std::unique_ptr<PaintWatch> watch;
        const benchsupport::TimedRun run = benchsupport::runWatchingMainThread(
            [&] { CUseOpForPubFuncs::editImage(QImage(), root, photo); },
            [&] {
                if (!page) {
                    page = qobject_cast<CImageSelectController*>(root->presentedViewController());
                    if (page && page->m_SeeImageView()) {
                        // The condition asks for a loaded picture, so that a paint of the still
                        // empty view can be told from the one being timed.
                        watch = std::make_unique<PaintWatch>([page] { return !page->m_SeeImageView()->picture().isNull(); });
                        page->m_SeeImageView()->installEventFilter(watch.get());
                    }
                }
                return watch && watch->painted;
            },
            120000);
        if (!run.ok) {
            std::fprintf(stderr, "the picture was not shown\n");
            return 1;
        }
        ours.push_back(run.ms);
        gaps.push_back(run.worstGapMs);
        // The watch's condition holds a raw pointer to the page, so the filter comes off before
        // the page is told to close.
        page->m_SeeImageView()->removeEventFilter(watch.get());
        page->gotoBack();
        // The next round searches root for its presented page. If the old one were still there,
        // that round would latch on to it instead of the page it has just opened.
        benchsupport::waitFor([&] { return !root->presentedViewController(); }, 30000);
        benchsupport::settle(200);
    }

    std::printf("## Opening a 24-megapixel JPEG (%d x %d)\n\n", kPhotoW, kPhotoH);
    std::printf("Pad screen 1024x768, offscreen; 5 rounds, convert taking its turn before each opening; load average "
                "%s at the start, %s at the end.\n\n",
                loadAtStart.constData(), benchsupport::loadAverage().constData());
    std::printf("| what | ms, median of 5 | worst |\n|---|---|---|\n");
    std::printf("| image page: open until the picture is drawn | %.1f | %.1f |\n", benchsupport::median(ours),
                benchsupport::worst(ours));
    std::printf("| longest main-thread gap meanwhile | %.1f | %.1f |\n", benchsupport::median(gaps),
                benchsupport::worst(gaps));
    // Without convert there are no peer times, so the ratio is left out too. The 1.30 target is
    // only printed and does not affect the exit status.
    if (peer.empty())
        std::printf("| convert -resize 1024x1024 | not installed | |\n");
    else
        std::printf("| convert -resize 1024x1024 | %.1f | %.1f |\n\nours / convert, round by round: median / worst "
                    "%s (target: at most 1.30)\n",
                    benchsupport::median(peer), benchsupport::worst(peer),
                    benchsupport::medianWorst(benchsupport::ratios(ours, peer), 2).constData());
    root->deleteLater();
    window.reset();
    return 0;
}
