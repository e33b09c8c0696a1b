// The scanner widget screen: codes read inside the overlay's rectangle (a
// thin strip in 1-D mode), cancelling, and the address action, which opens
// only web addresses and only after the user confirms.
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "media/screens/OpenUrlAction.h"
#include "media/screens/CAudioPages.h"
#include "media/screens/OverlayView.h"
#include "media/screens/ZXingWidgetController.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Button.h"
#include "platform/media/CodeCamera.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"

#include <QDesktopServices>
#include <QDir>
#include <QUrl>
#include <QPainter>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <gtest/gtest.h>

namespace {

// Tests the scanner widget and the address action against a recording camera and a catcher for
// opened addresses. Frames with a drawn code are fed to the widget, which stops decoding at once
// and tells its delegate on a later turn of the event loop, so the tests wait for results but
// check the decoding state directly. The widget does not close itself here: each pass cancels it
// and dismisses it from the root screen. The address test routes every scheme it tries to the
// catcher, so nothing reaches the real desktop.
class WidgetUrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name, given as a string at registration, so it has to
    // stay a slot named open that takes one QUrl.
    void open(const QUrl& url) { urls.append(url); }
};

// A 640 × 480 frame with the code in the middle, turned by `degrees`.
QImage widgetFrame(ZXing::BarcodeFormat format, const std::string& text, QSize size, int degrees)
{
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, size.width(), size.height());
    QImage code(bits.width(), bits.height(), QImage::Format_RGB32);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            code.setPixel(x, y, bits.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    // Turning by 90 degrees swaps width and height: a 380 × 120 barcode becomes 120 × 380 and is
    // then drawn at (260, 50). The size is therefore read from the turned picture.
    code = code.transformed(QTransform().rotate(degrees));
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(QColor(150, 150, 150));
    QPainter(&frame).drawImage((640 - code.width()) / 2, (480 - code.height()) / 2, code);
    return frame;
}

// Only records the calls and leaves the widget open, so a test can look at its state after a
// result.
struct WidgetTaker : ZXingDelegate {
    void zxingController(ZXingWidgetController*, const QString& didScanResult) override { results << didScanResult; }
    void zxingControllerDidCancel(ZXingWidgetController*) override { ++cancels; }
    QStringList results;
    int cancels = 0;
};

TEST(ScannerWidget, ReadsInsideTheRectangleOrTheStripAndCancels)
{
    CGlobals::getGlobals()->setLanguageType(2, false);
    auto installed = std::make_unique<platform::RecordingCodeCamera>();
    // install takes over the camera, so this pointer is good only until the null install at the
    // end.
    platform::RecordingCodeCamera* camera = installed.get();
    camera->camera = true;
    platform::CodeCamera::install(std::move(installed));
    const struct {
        bool oneD;
        ZXing::BarcodeFormat format;
        const char* text;
        QSize size;
        int degrees;
    } cases[] = {
        {false, ZXing::BarcodeFormat::QRCode, "widget qr", {240, 240}, 0},
        // 1-D mode: a barcode held upright, read across its bars.
        {true, ZXing::BarcodeFormat::EAN13, "5901234123457", {380, 120}, 90},
    };
    testsupport::ScreenWindow screen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WidgetTaker taker;
        auto* widget = new ZXingWidgetController(&taker, true, c.oneD);
        screen.present(widget);
        // The overlay and the running camera come some time after presenting, and both are needed
        // before a frame is fed.
        ASSERT_TRUE(testsupport::waitFor([&] { return widget->overlayView() && camera->running; }));
        EXPECT_EQ(widget->waitView(), nullptr);
        OverlayView* overlay = widget->overlayView();
        EXPECT_TRUE(overlay->isMovingLine());
        const int w = overlay->width();
        // In 1-D mode the rectangle is the overlay less 10 on each side. Otherwise it is a square,
        // centred and then raised by 20: for 375 × 667 the side is 355 and the top (667 - 355) / 2
        // - 20 = 136.
        EXPECT_EQ(overlay->cropRect(), c.oneD ? QRect(10, 10, w - 20, overlay->height() - 20)
                                             : QRect(10, (overlay->height() - (w - 20)) / 2 - 20, w - 20, w - 20));
        EXPECT_TRUE(widget->isDecoding());
        // A code outside the rectangle's part of the frame is not read.
        QImage aside(640, 480, QImage::Format_RGB32);
        aside.fill(QColor(150, 150, 150));
        const QImage code = widgetFrame(c.format, c.text, c.size, c.degrees);
        // Takes the middle 360 × 360 of the frame, shrinks it to a third and puts it in the top
        // left corner, away from the part that is read.
        QPainter(&aside).drawImage(QPoint(0, 0), code.copy(QRect(140, 60, 360, 360)).scaled(120, 120));
        camera->feed(aside);
        // A frame without a hit leaves decoding on, so the next one is still looked at.
        EXPECT_TRUE(widget->isDecoding());

        camera->feed(code);
        // Decoding is already off when the delegate has not been told yet, which keeps a further
        // frame from giving a second result.
        EXPECT_FALSE(widget->isDecoding());
        EXPECT_TRUE(taker.results.isEmpty()); // told on the next turn
        ASSERT_TRUE(testsupport::waitFor([&] { return !taker.results.isEmpty(); }));
        EXPECT_EQ(taker.results, QStringList{QString::fromLatin1(c.text)});

        // Cancelling still works after a result. It reports to the delegate and stops the camera,
        // while closing the screen is left to the code that presented it.
        overlay->cancelButton()->click();
        EXPECT_EQ(taker.cancels, 1);
        EXPECT_TRUE(widget->wasCancelled());
        EXPECT_FALSE(camera->running);
        screen.root->dismissViewControllerAnimated(false);
        // The taker belongs to this pass and the widget was given its address, so the widget has
        // to be off the screen before the pass ends.
        ASSERT_TRUE(testsupport::waitFor([&] { return screen.root->presentedViewController() == nullptr; }));
    }
    platform::CodeCamera::install(nullptr);
}

// The beep plays on each result when one is set and readable; an unreadable
// one is only logged.
TEST(ScannerWidget, TheBeepPlaysOnAResult)
{
    testsupport::resetHome();
    const QString beep = QDir(testsupport::home()).filePath(QStringLiteral("beep.wav"));
    // Writes a short mono sound with 2 bytes a sample: 800 samples at 8000 a second last 0.1
    // seconds. The doubled backslashes leave the escapes for Python to read.
    const auto made = testsupport::python(
        "import wave,sys\nw=wave.open(sys.argv[1],'wb')\nw.setnchannels(1);w.setsampwidth(2);w.setframerate(8000)\n"
        "w.writeframes(b'\\x00\\x10'*800);w.close()",
        {beep});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    const QString broken = QDir(testsupport::home()).filePath(QStringLiteral("broken.wav"));
    ASSERT_TRUE(testsupport::writeFile(broken, "not a sound"));
    auto installed = std::make_unique<platform::RecordingCodeCamera>();
    platform::RecordingCodeCamera* camera = installed.get();
    camera->camera = true;
    platform::CodeCamera::install(std::move(installed));
    testsupport::ScreenWindow screen;
    for (const QString& file : {beep, broken}) {
        WidgetTaker taker;
        auto* widget = new ZXingWidgetController(&taker, true, false);
        // Set before presenting, as the sound is expected to be loaded by the time the screen is
        // up.
        widget->soundToPlay = QUrl::fromLocalFile(file);
        screen.present(widget);
        ASSERT_TRUE(testsupport::waitFor([&] { return widget->overlayView() && camera->running; }));
        EXPECT_EQ(widget->isSoundLoaded(), file == beep);
        // The counter is shared by the whole program, so only its growth during this pass counts.
        const int before = CAudioPages::soundsPlayed();
        camera->feed(widgetFrame(ZXing::BarcodeFormat::QRCode, "beep", {240, 240}, 0));
        ASSERT_TRUE(testsupport::waitFor([&] { return !taker.results.isEmpty(); }));
        // A sound that cannot be read must not hold back the result: both files deliver one, but
        // only the good file raises the counter.
        EXPECT_EQ(CAudioPages::soundsPlayed(), before + (file == beep ? 1 : 0));
        widget->overlayView()->cancelButton()->click();
        screen.root->dismissViewControllerAnimated(false);
        ASSERT_TRUE(testsupport::waitFor([&] { return screen.root->presentedViewController() == nullptr; }));
    }
    platform::CodeCamera::install(nullptr);
}

TEST(OpenUrlAction, OpensOnlyWebAddressesAfterTheUserConfirms)
{
    CGlobals::getGlobals()->setLanguageType(2, false);
    WidgetUrlCatcher catcher;
    // Refused schemes are registered too. Should one be opened by mistake, it lands in the catcher
    // and the test sees it.
    const QStringList schemes = {"http", "https", "javascript", "file", "ftp", "tarnvel", "data"};
    for (const QString& scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    testsupport::ScreenWindow screen;
    const struct {
        const char* url;
        bool openable;
    } cases[] = {
        {"https://example.org/a?b=1", true},
        {"HTTP://example.org/", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.org/x", false},
        {"tarnvel://run?code=x", false},
        {"data:text/html,<b>x</b>", false},
        {"https:///nohost", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const QUrl url(QString::fromLatin1(c.url));
        auto action = OpenUrlAction::actionWithURL(url);
        EXPECT_EQ(action->title(), "Open " + url.toDisplayString());
        // Even when asked not to confirm, nothing opens without the user.
        EXPECT_EQ(action->performActionWithController(screen.root, false), c.openable);
        // The return value and the question go together: an address that may be opened brings up
        // an alert, a refused one brings up none.
        platform::AlertController* alert = platform::AlertController::topAlert();
        if (!c.openable) {
            EXPECT_EQ(alert, nullptr);
            continue;
        }
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->alertTitle(), action->alertTitle());
        EXPECT_EQ(alert->message(), action->alertMessage());
        EXPECT_TRUE(alert->message().contains(url.toDisplayString()));
        // The question alone must not open anything; the address may arrive only after the button
        // is pressed.
        EXPECT_TRUE(catcher.urls.isEmpty());
        // The button is looked up by its title, so the test does not depend on the order of the
        // buttons.
        alert->pressAction(alert->indexOfAction(action->alertButtonTitle()));
        ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() == nullptr; }));
        EXPECT_EQ(catcher.urls, QList<QUrl>{url});
        // Emptied so that the next address starts from nothing and is compared alone.
        catcher.urls.clear();
    }
    // Cancelling opens nothing.
    auto action = OpenUrlAction::actionWithURL(QUrl(QStringLiteral("https://example.org/")));
    ASSERT_TRUE(action->performActionWithController(screen.root, true));
    platform::AlertController* alert = platform::AlertController::topAlert();
    ASSERT_TRUE(alert);
    alert->pressAction(alert->indexOfAction(CLanguageManager::getGlobalValueByKey(QStringLiteral("cancel"))));
    ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() == nullptr; }));
    // The list was last emptied after the second address, so this also shows that none of the
    // refused ones was opened.
    EXPECT_TRUE(catcher.urls.isEmpty());
    // The handlers are registered for the whole program and point to a local object, so they are
    // taken out before it goes.
    for (const QString& scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

} // namespace

#include "ScannerWidgetTest.moc"
