// Opens one image editing page on a picture file in a window, to look at it
// by hand or take its picture (under Xvfb or offscreen):
//
//   tarnvel-image-edit-try crop|filter|blur PICTURE [--device phone|pad]
//       [--lang en|zh] [--strength N] [--shot OUT.png]
//
// With --shot it saves the window once the page is up (the filter page with
// its thumbnails, the blur page rendered at the strength) and quits.
#include "foundation/engine/CGlobals.h"
#include "media/screens/CBlurEditController.h"
#include "media/screens/CImageEditPages.h"
#include "media/screens/ImageFilterProcessViewController.h"
#include "platform/core/Device.h"
#include "platform/widgets/ImageView.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QScrollArea>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Gives the word after the first occurrence of the name, so "--strength 6" gives "6". A name that
// is absent or stands last gives an empty string, which callers treat as not given.
QString tryOption(const QStringList& args, const QString& name)
{
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

} // namespace

// The order of the setup matters: home folder, device and language are set before the window and
// the page are made from them. It ends with 2 on a wrong call, an unreadable picture or an unknown
// page, and otherwise with the event loop's result.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's name, the page and the picture make three; the options after them may be left
    // out.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s crop|filter|blur PICTURE [--device phone|pad] [--lang en|zh] "
                             "[--strength N] [--shot OUT.png]\n", argv[0]);
        return 2;
    }
    // The program gets an empty home of its own, set before CGlobals is first used, and the folder
    // is removed when main returns.
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tarnvel-try-XXXXXX"));
    platform::PlatformPaths::setHome(home.path());
    // Only "pad" chooses the pad; another word or no option at all gives the phone.
    const bool pad = tryOption(args, QStringLiteral("--device")) == QLatin1String("pad");
    platform::Device::setIdiom(pad ? platform::Device::Idiom::Pad : platform::Device::Idiom::Phone);
    CGlobals::getGlobals()->setLanguageType(tryOption(args, QStringLiteral("--lang")) == QLatin1String("zh") ? 1 : 2,
                                            false);
    const QImage picture(args.at(2));
    // QImage reports a missing file and an unreadable one in the same way, as a null image.
    if (picture.isNull()) {
        std::fprintf(stderr, "not a picture: %s\n", qPrintable(args.at(2)));
        return 2;
    }
    platform::Window window;
    // Takes its size from the idiom set above, so the two can't change places.
    window.resize(platform::Device::defaultScreenSize(platform::Device::idiom()));
    platform::Device::setMainWindow(&window);
    auto* root = new platform::ViewController;
    window.setRootViewController(root);
    window.show();

    const QString kind = args.at(1);
    // Captures nothing, so it stays valid however late the page calls it.
    const auto done = [](const QImage& image) {
        std::printf("handed back %dx%d\n", image.width(), image.height());
    };
    platform::ViewController* page = kind == QLatin1String("crop")     ? CImageEditPages::openCropPage(picture, root, done)
                                     : kind == QLatin1String("filter") ? CImageEditPages::openFilterPage(picture, root, done)
                                     : kind == QLatin1String("blur")   ? CImageEditPages::openBlurPage(picture, root, done)
                                                                       : nullptr;
    // Null for a word that names none of the three pages.
    if (!page) {
        std::fprintf(stderr, "no page %s\n", qPrintable(kind));
        return 2;
    }
    if (auto* blur = qobject_cast<CBlurEditController*>(page); blur && args.contains(QStringLiteral("--strength"))) {
        // Runs on the first turn of the event loop, and not at all if the page is gone by then,
        // since the page is the timer's context. Text that is not a number counts as 0, and the
        // slider keeps the value within its range.
        QTimer::singleShot(0, blur, [blur, s = tryOption(args, QStringLiteral("--strength")).toInt()] {
            blur->m_BlurSlider()->setValue(s);
        });
    }
    const QString shot = tryOption(args, QStringLiteral("--shot"));
    // Without --shot the window stays open for use by hand until the program is ended.
    if (shot.isEmpty())
        return app.exec();
    // Polls until the page shows what it is for, then saves the window.
    QTimer poll;
    // Limits the wait to 30 seconds. After that the window is saved as it is, so a page that never
    // gets ready still gives a picture to look at.
    QElapsedTimer guard;
    guard.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        bool ready = page->isOnScreen();
        if (auto* filter = qobject_cast<ImageFilterProcessViewController*>(page))
            ready = ready && filter->isThumbnailsReady() && filter->scrollerView();
        // No render may be running, and the value the page has taken over must equal the slider's.
        // The strength is set by a timer of 0 ms, ahead of the first poll at 50 ms, so the picture
        // is not taken before it.
        if (auto* blur = qobject_cast<CBlurEditController*>(page))
            ready = ready && !blur->m_IsInChangeImage() && blur->m_SliderValue() == blur->m_BlurSlider()->value();
        if (!ready && guard.elapsed() < 30000)
            return;
        poll.stop();
        // Carries out any layout still waiting, so the grab shows the final places.
        page->layoutIfNeeded();
        window.grab().save(shot);
        app.quit();
    });
    poll.start(50);
    return app.exec();
}
