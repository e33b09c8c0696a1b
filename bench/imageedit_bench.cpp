// The filter and blur pages on large pictures, driven as a user would on the
// pad's screen (offscreen):
// - filter thumbnails: from opening the page on a 24-megapixel picture until
//   its row of fourteen thumbnails is up, against ImageMagick reducing the
//   same raw pixels to the screen's size and then to the 60-pixel thumbnail;
// - blur: each re-render of a 12-megapixel picture at strength 10 (slider
//   step to shown picture), against NumPy's 21 x 21 box of a picture of the
//   same size (BoxBlurPeer.h); and the longest stall of the main thread while the slider is
//   dragged over the whole range and back.
// Prints a Markdown section.
#include "BenchSupport.h"
#include "BoxBlurPeer.h"

#include "foundation/engine/CGlobals.h"
#include "media/screens/CBlurEditController.h"
#include "media/screens/CImageEditPages.h"
#include "media/screens/ImageFilterProcessViewController.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QProcess>
#include <QSlider>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

QImage benchPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    quint32 seed = 7;
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = qRgb((x / 16 + (seed >> 24)) & 255, (y / 16) & 255, (seed >> 16) & 255);
        }
    }
    return image;
}

// Milliseconds ImageMagick takes for the arguments after reading the raw
// RGB pixels of the picture, one run.
double imageMagickMs(const QImage& picture, const QStringList& operations, const QString& folder)
{
    const QString raw = folder + QStringLiteral("/in.rgb");
    QFile f(raw);
    if (!f.exists()) {
        const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
        if (!f.open(QIODevice::WriteOnly))
            return -1;
        for (int y = 0; y < rgb.height(); ++y)
            f.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
        f.close();
    }
    const QString size = QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height());
    QStringList args{QStringLiteral("-size"), size, QStringLiteral("-depth"), QStringLiteral("8"),
                     QStringLiteral("rgb:") + raw};
    args << operations << folder + QStringLiteral("/out.png");
    QElapsedTimer t;
    t.start();
    if (QProcess::execute(QStringLiteral("convert"), args) != 0)
        return -1;
    return double(t.nsecsElapsed()) / 1e6;
}

struct BenchWindow {
    BenchWindow()
    {
        window.resize(platform::Device::defaultScreenSize(platform::Device::Idiom::Pad));
        platform::Device::setMainWindow(&window);
        root = new platform::ViewController;
        window.setRootViewController(root);
        window.show();
    }
    ~BenchWindow() { platform::Device::setMainWindow(nullptr); }
    bool closed()
    {
        return benchsupport::waitFor([&] { return !root->presentedViewController(); }, 30000);
    }
    platform::Window window;
    platform::ViewController* root = nullptr;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchsupport::PadScreens screens;
    CGlobals::getGlobals()->setLanguageType(2, false);
    BenchWindow w;
    QTemporaryDir scratch;

    const QByteArray loadAtStart = benchsupport::loadAverage();
    // Filter thumbnails on 24 megapixels; ImageMagick takes its turn before
    // each opening.
    const QImage big = benchPicture(6000, 4000);
    const QSize screen = platform::Device::screenSize();
    std::vector<double> thumbMs, thumbGap, thumbPeer;
    for (int run = 0; run < 5; ++run) {
        thumbPeer.push_back(imageMagickMs(
            big,
            {QStringLiteral("-resize"), QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()),
             QStringLiteral("-resize"), QStringLiteral("60x60")},
            scratch.path()));
        ImageFilterProcessViewController* page = nullptr;
        const benchsupport::TimedRun r = benchsupport::runWatchingMainThread(
            [&] {
                page = qobject_cast<ImageFilterProcessViewController*>(
                    CImageEditPages::openFilterPage(big, w.root, [](const QImage&) {}));
            },
            [&] { return page && page->isThumbnailsReady() && page->scrollerView(); }, 30000);
        if (!r.ok) {
            std::fprintf(stderr, "filter page never got its thumbnails\n");
            return 1;
        }
        thumbMs.push_back(r.ms);
        thumbGap.push_back(r.worstGapMs);
        page->gotoBack();
        w.closed();
    }

    // Blur steps on 12 megapixels.
    QDir(scratch.path()).removeRecursively();
    QDir().mkpath(scratch.path());
    const QImage twelve = benchPicture(4000, 3000);
    auto* blur = qobject_cast<CBlurEditController*>(CImageEditPages::openBlurPage(twelve, w.root, [](const QImage&) {}));
    benchsupport::waitFor([&] { return blur && blur->isOnScreen(); }, 30000);
    QSlider* slider = blur->m_BlurSlider();
    std::vector<double> stepMs, stepGap, blurPeer;
    for (int run = 0; run < 8; ++run) {
        // NumPy's box blur takes its turn before each step.
        blurPeer.push_back(benchsupport::numpyBoxBlurMs(twelve.width(), twelve.height(), {21}, 1).value(21).median);
        // Every other step goes to 9 so that each step at 10 is a new render.
        slider->setValue(9);
        benchsupport::waitFor([&] { return !blur->m_IsInChangeImage(); }, 30000);
        const benchsupport::TimedRun r = benchsupport::runWatchingMainThread(
            [&] { slider->setValue(10); }, [&] { return !blur->m_IsInChangeImage(); }, 30000);
        stepMs.push_back(r.ms);
        stepGap.push_back(r.worstGapMs);
    }
    // Drags from 0 to 20 and back, one value every 16 ms, then the release.
    std::vector<double> dragMs, dragGap;
    int dragRenders = 0;
    bool dragsOk = true;
    for (int run = 0; run < 5; ++run) {
        slider->setValue(0);
        benchsupport::waitFor([&] { return !blur->m_IsInChangeImage(); }, 30000);
        const qsizetype startedBefore = blur->startedStrengths().size();
        slider->setSliderDown(true);
        int next = 1;
        QElapsedTimer sinceStep;
        sinceStep.start();
        bool released = false;
        const benchsupport::TimedRun drag = benchsupport::runWatchingMainThread(
            [] {}, [&] { return released && !blur->m_IsInChangeImage(); }, 60000,
            [&] {
                if (released || sinceStep.elapsed() < 16)
                    return;
                sinceStep.restart();
                if (next <= 40) {
                    slider->setValue(next <= 20 ? next : 40 - next);
                    ++next;
                } else {
                    slider->setSliderDown(false);
                    released = true;
                }
            });
        dragRenders = std::max(dragRenders, int(blur->startedStrengths().size() - startedBefore));
        dragMs.push_back(drag.ms);
        dragGap.push_back(drag.worstGapMs);
        dragsOk = dragsOk && drag.ok;
    }
    blur->gotoBack();
    w.closed();

    using benchsupport::medianWorst;
    using benchsupport::ratios;
    std::printf("## Editing pages: filter thumbnails and blur steps\n\n");
    std::printf("Pad screen %dx%d, offscreen; the peer takes its turn before each of our rounds; median / worst; "
                "load average %s at the start, %s at the end.\n\n",
                screen.width(), screen.height(), loadAtStart.constData(), benchsupport::loadAverage().constData());
    std::printf("| measure | rounds | ours (ms) | longest main-thread gap (ms) | peer (ms) | ours / peer, round by round "
                "| target |\n|---|---|---|---|---|---|---|\n");
    std::printf("| filter page on 6000x4000: open to thumbnails up | %zu | %s | %s | %s (ImageMagick: reduce to screen, "
                "then 60 px) | %s | under 300 ms |\n",
                thumbMs.size(), medianWorst(thumbMs).constData(), medianWorst(thumbGap).constData(),
                medianWorst(thumbPeer).constData(), medianWorst(ratios(thumbMs, thumbPeer), 2).constData());
    std::printf("| blur 4000x3000 at strength 10: slider step to shown | %zu | %s | %s | %s (NumPy, 21x21 box) | %s "
                "| under 100 ms |\n",
                stepMs.size(), medianWorst(stepMs).constData(), medianWorst(stepGap).constData(),
                medianWorst(blurPeer).constData(), medianWorst(ratios(stepMs, blurPeer), 2).constData());
    std::printf("| blur drag 0-20-0 and release (up to %d renders) | %zu | %s | %s | | | gap under 50 ms |\n",
                dragRenders, dragMs.size(), medianWorst(dragMs).constData(), medianWorst(dragGap).constData());
    return dragsOk ? 0 : 1;
}
