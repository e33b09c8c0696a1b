// The code scanner: codes of every live type read from camera frames, photos
// read for QR codes only, the photo-only scanner without a camera, the
// torch button, the standard result page and its menu.
#include "appearance/CMBProgressHUD.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CSysScanControllerDelegate.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "media/screens/CLightOperation.h"
#include "media/screens/CScanBarCode.h"
#include "media/screens/CSysScanController.h"
#include "media/screens/CUseOpForScanCode.h"
#include "media/engine/QRCodeGenerator.h"
#include "platform/widgets/Button.h"
#include "platform/media/CodeCamera.h"
#include "platform/widgets/ImageView.h"
#include "platform/media/MediaPicker.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QPainter>
#include <QPlainTextEdit>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <gtest/gtest.h>

namespace {

// Drives the code scanner end to end with a recording camera and a recording media picker standing
// in for the real ones. The tests draw codes into pictures, push them through the camera's feed or
// the photo button, and compare what a delegate receives with the text that was encoded. The
// fixture installs both doubles before each test and removes them afterwards, because camera,
// picker, language and page registry are shared by the whole program. A test touches a scanner
// only once it is on screen, and waits for it to close before a local delegate goes out of scope.
QString scanKeyText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// Searches the whole child tree and takes the last HUD found. With no HUD the text is empty, so a
// comparison with a real notice fails instead of crashing.
QString lastNotice(QWidget* window)
{
    const QList<CMBProgressHUD*> huds = window->findChildren<CMBProgressHUD*>();
    return huds.isEmpty() ? QString() : huds.last()->labelText();
}

// A 640 × 480 camera frame: a grey room with the code in the middle.
QImage frameWithCode(ZXing::BarcodeFormat format, const std::string& text, QSize codeSize)
{
    // The writer returns a larger matrix than asked for when the code does not fit, so the picture
    // takes its size from the matrix. UTF-8 is set for the QR text that goes beyond ASCII.
    const ZXing::BitMatrix bits =
        ZXing::MultiFormatWriter(format).setMargin(10).setEncoding(ZXing::CharacterSet::UTF8).encode(
            text, codeSize.width(), codeSize.height());
    QImage code(bits.width(), bits.height(), QImage::Format_Grayscale8);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            code.scanLine(y)[x] = bits.get(x, y) ? 0 : 255;
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(QColor(150, 150, 150));
    // The painter is a temporary that dies with this statement, so painting has ended before the
    // frame is returned. A 400 × 120 code lands at ((640 - 400) / 2, (480 - 120) / 2) = (120,
    // 180).
    QPainter(&frame).drawImage((640 - code.width()) / 2, (480 - code.height()) / 2, code);
    return frame;
}

// Takes results as the console and the editors do: keeps the text and
// closes the scanner; notes whether the camera still ran at that moment.
struct ScanTaker : CSysScanControllerDelegate {
    void sysScanController(CBaseViewController* scanner, const QString& didScanResult) override
    {
        results << didScanResult;
        cameraRanAtResult = platform::CodeCamera::current()->isRunning();
        // Closing from inside the result callback also brings a cancel call, so a successful scan
        // ends with one result and one cancel.
        scanner->gotoBack();
    }
    void sysScanControllerDidCancel(CBaseViewController*) override
    {
        ++cancels;
        order << results.size();
    }
    QStringList results;
    int cancels = 0;
    QList<int> order; // results seen at each cancel
    // Starts as true so that a check for false fails when no result came at all.
    bool cameraRanAtResult = true;
};

class Scanner : public ::testing::Test {
protected:
    void SetUp() override
    {
        CGlobals::getGlobals()->setLanguageType(2, false);
        auto camera = std::make_unique<platform::RecordingCodeCamera>();
        // The raw pointer is taken before the move, because install takes over the ownership. It
        // may be used until TearDown installs a null camera; the picker below works the same way.
        m_Camera = camera.get();
        platform::CodeCamera::install(std::move(camera));
        auto picker = std::make_unique<platform::RecordingMediaPicker>();
        m_Picker = picker.get();
        platform::MediaPicker::install(std::move(picker));
        m_Folder = QDir(testsupport::home()).filePath(QStringLiteral("scans"));
        // Pictures left by an earlier test would otherwise still lie in the folder.
        QDir(m_Folder).removeRecursively();
        QDir().mkpath(m_Folder);
    }
    void TearDown() override
    {
        platform::CodeCamera::install(nullptr);
        platform::MediaPicker::install(nullptr);
        // Puts back an empty set of page openers, so that one set by a test does not stay
        // registered for the tests that follow.
        CScreenRegistry::pages() = CScreenRegistry::Pages();
    }

    // Presents a scanner over the root screen and waits for it. The taker is kept by address and
    // has to live until the scanner has closed.
    CSysScanController* openScanner(testsupport::ScreenWindow& screen, CSysScanControllerDelegate* taker)
    {
        CUseOpForScanCode::scanCodeIos7(screen.root, taker);
        CSysScanController* scanner = nullptr;
        const bool shown = testsupport::waitFor([&] {
            scanner = qobject_cast<CSysScanController*>(screen.root->presentedViewController());
            return scanner && scanner->isOnScreen();
        });
        // The cast can succeed while the scanner is still on its way in, so the pointer alone does
        // not prove success. Callers get null after a timeout.
        return shown ? scanner : nullptr;
    }
    static bool closed(testsupport::ScreenWindow& screen)
    {
        return testsupport::waitFor([&] { return screen.root->presentedViewController() == nullptr; });
    }
    QString savedPicture(const QImage& image, const QString& name)
    {
        const QString path = QDir(m_Folder).filePath(name);
        // A fatal assertion cannot be used in a function that returns a value, hence EXPECT here.
        // The image format follows from the suffix of the name.
        EXPECT_TRUE(image.save(path));
        return path;
    }

    platform::RecordingCodeCamera* m_Camera = nullptr;
    platform::RecordingMediaPicker* m_Picker = nullptr;
    QString m_Folder;
};

TEST_F(Scanner, LiveFramesReadEveryCameraTypeAndStopTheCameraFirst)
{
    m_Camera->camera = true;
    using ZXing::BarcodeFormat;
    // The expected result is the whole text, check digit included. For 5901234123457 the digits in
    // odd places add up to 17 and those in even places to 22; 17 + 3 × 22 = 83, and 7 is missing
    // to 90.
    const struct {
        BarcodeFormat format;
        const char* text;
        QSize size;
    } cases[] = {
        {BarcodeFormat::EAN13, "5901234123457", {400, 120}},
        {BarcodeFormat::EAN8, "96385074", {300, 120}},
        {BarcodeFormat::UPCE, "01234565", {300, 120}},
        {BarcodeFormat::Code39, "TARNVEL-39", {520, 120}},
        {BarcodeFormat::Code93, "TARNVEL93", {480, 120}},
        {BarcodeFormat::Code128, "Tarnvel 128!", {480, 120}},
        {BarcodeFormat::PDF417, "pdf417 text", {500, 160}},
        {BarcodeFormat::QRCode, "qr \xe4\xba\x8c\xe7\xbb\xb4\xe7\xa0\x81", {300, 300}},
        {BarcodeFormat::Aztec, "aztec text", {300, 300}},
    };
    testsupport::ScreenWindow screen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh taker for each format, so results and cancels are counted from zero although the
        // screen is shared.
        ScanTaker taker;
        CSysScanController* scanner = openScanner(screen, &taker);
        ASSERT_TRUE(scanner);
        ASSERT_TRUE(scanner->isLive());
        ASSERT_TRUE(m_Camera->running);
        ASSERT_TRUE(scanner->isMovingLine());
        // A frame without a code: nothing happens, the camera runs on.
        QImage empty(640, 480, QImage::Format_RGB32);
        empty.fill(Qt::gray);
        EXPECT_TRUE(m_Camera->feed(empty));
        EXPECT_TRUE(taker.results.isEmpty());
        EXPECT_TRUE(m_Camera->running);

        EXPECT_TRUE(m_Camera->feed(frameWithCode(c.format, c.text, c.size)));
        // Checked without waiting: the delegate is called while the frame is being fed.
        EXPECT_EQ(taker.results, QStringList{QString::fromUtf8(c.text)});
        EXPECT_FALSE(taker.cameraRanAtResult);
        ASSERT_TRUE(closed(screen));
        // The close after a result is announced too, after the result.
        EXPECT_EQ(taker.order, QList<int>{1});
    }
}

TEST_F(Scanner, PhotosAreReadForQrCodesOnly)
{
    m_Camera->camera = true;
    testsupport::ScreenWindow screen;
    ScanTaker taker;
    CSysScanController* scanner = openScanner(screen, &taker);
    ASSERT_TRUE(scanner);
    const QString ean = savedPicture(frameWithCode(ZXing::BarcodeFormat::EAN13, "5901234123457", {400, 120}),
                                     QStringLiteral("ean.png"));
    const QString notPicture = QDir(m_Folder).filePath(QStringLiteral("note.png"));
    ASSERT_TRUE(testsupport::writeFile(notPicture, "not a picture"));
    // The first file is a good picture holding a code of the wrong type, the second has a
    // picture's name but no picture data. Both have to end in the same notice and leave the
    // scanner open for another try.
    for (const QString& path : {ean, notPicture}) {
        m_Picker->answers[platform::MediaPicker::Kind::Images] = {path};
        scanner->photoButton()->click();
        EXPECT_EQ(lastNotice(screen.window.get()), scanKeyText("noResult"));
        EXPECT_TRUE(taker.results.isEmpty());
        EXPECT_EQ(screen.root->presentedViewController(), scanner);
    }
    const QString qr = savedPicture(QRCodeGenerator::qrImageForString(QStringLiteral("from a photo"), 300),
                                    QStringLiteral("qr.png"));
    m_Picker->answers[platform::MediaPicker::Kind::Images] = {qr};
    scanner->photoButton()->click();
    EXPECT_EQ(taker.results, QStringList{QStringLiteral("from a photo")});
    ASSERT_TRUE(closed(screen));
    // This is the close that follows the result, not a cancel by the user.
    EXPECT_EQ(taker.cancels, 1);
}

TEST_F(Scanner, WithoutACameraItOpensForPhotosWithoutTorchAndKeepsTheLayout)
{
    for (const auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        for (const bool camera : {false, true}) {
            SCOPED_TRACE(camera ? "camera" : "no camera");
            // Set before the scanner opens, since preview, moving line and torch button are
            // expected to match what the camera offers at that time.
            m_Camera->camera = camera;
            m_Camera->torch = camera;
            testsupport::ScreenWindow screen(idiom);
            ScanTaker taker;
            CSysScanController* scanner = openScanner(screen, &taker);
            ASSERT_TRUE(scanner);
            EXPECT_EQ(scanner->isLive(), camera);
            EXPECT_EQ(scanner->preview()->isVisible(), camera);
            EXPECT_EQ(scanner->isMovingLine(), camera);
            // Without a torch there is no button at all, not a hidden one, so the button may be
            // used only in the camera branch below.
            EXPECT_EQ(scanner->lightButton() != nullptr, camera);
            EXPECT_EQ(m_Camera->running, camera);
            // The square, and the buttons below it (portrait) or beside it
            // (landscape).
            const QWidget* content = scanner->m_ContentViewForAllInterface();
            const int w = content->width(), h = content->height();
            const int e = idiom == platform::Device::Idiom::Pad ? 20 : 10;
            QRect square, photo, cancel, light;
            if (w > h) {
                // Square, gap and a 100 wide button column are centred together. With 1024 × 768
                // and e = 20: side = 728, x = (1024 - 768 + 20 - 100) / 2 = 88, and the column
                // ends at 936, again 88 from the edge. The buttons start at 289, 359 and 429, each
                // 20 below the one before.
                const int side = h - 2 * e, x = (w - h + e - 100) / 2, c = h / 2;
                square = QRect(x, e, side, side);
                photo = QRect(x + side + e, c - e - 75, 100, 50);
                cancel = QRect(x + side + e, c - 25, 100, 50);
                light = QRect(x + side + e, c + e + 25, 50, 50);
            } else {
                // The height left over is split above and below the square and its button row.
                // With 375 × 667 and e = 10: side = 355, y = int((667 - 465) * 0.5) = 101, and the
                // buttons stand at 101 + 355 + 10 = 466.
                const int side = w - 2 * e, y = int((h - (w - e + 100)) * 0.5);
                square = QRect(e, y, side, side);
                photo = QRect(w / 2 - e - 130, y + side + e, 100, 50);
                cancel = QRect((w - 100) / 2 + 30, y + side + e, 100, 50);
                // QRect::right() is the last column inside the rectangle, so 1 is added to reach
                // the edge. With w = 375 cancel starts at 167 and the light button at 266 + 1 + 10
                // = 277.
                light = QRect(cancel.right() + 1 + e, y + side + e, 50, 50);
            }
            EXPECT_EQ(scanner->backImageRect(), square);
            EXPECT_EQ(scanner->backImageView()->geometry(), square);
            EXPECT_EQ(scanner->photoButton()->geometry(), photo);
            EXPECT_EQ(scanner->cancelButton()->geometry(), cancel);
            if (camera) {
                EXPECT_EQ(scanner->lightButton()->geometry(), light);
                // The torch button switches the torch and both ways back.
                scanner->lightButton()->click();
                EXPECT_TRUE(m_Camera->torchOn);
                scanner->lightButton()->click();
                EXPECT_FALSE(m_Camera->torchOn);
            } else {
                const QString tag = idiom == platform::Device::Idiom::Pad ? "pad" : "phone";
                screen.shot("scanner-photo-only-" + tag);
                // The view is loaded again to take up the other language for the second picture.
                // The language is global, so it is set back before the next pass.
                CGlobals::getGlobals()->setLanguageType(1, false);
                scanner->viewDidLoad();
                screen.shot("scanner-photo-only-" + tag + "-zh");
                CGlobals::getGlobals()->setLanguageType(2, false);
            }
            // Here the user really cancels: one cancel, no result, and the camera is off in the
            // live case too.
            scanner->cancelButton()->click();
            ASSERT_TRUE(closed(screen));
            EXPECT_EQ(taker.cancels, 1);
            EXPECT_TRUE(taker.results.isEmpty());
            EXPECT_FALSE(m_Camera->running);
        }
    }
}

// The result page on both devices in both languages, for the eye: the text
// box fills the page under its bar.
TEST_F(Scanner, ResultPagePictures)
{
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        for (int language : {2, 1}) {
            CGlobals::getGlobals()->setLanguageType(language, false);
            testsupport::ScreenWindow screen(idiom);
            CScanBarCode* page = screen.present(CScanBarCode::createScanBarCode());
            // A line break and characters beyond ASCII show in the pictures how the box wraps and
            // draws them.
            page->setResultsToDisplay(QStringLiteral("https://example.org/扫描?q=1\nline two"));
            QPlainTextEdit* box = page->m_ResultTextView();
            EXPECT_TRUE(box->isVisible());
            EXPECT_GT(box->height(), page->view()->height() / 2);
            screen.shot(QStringLiteral("scan-result-%1-%2")
                            .arg(idiom == platform::Device::Idiom::Pad ? "pad" : "phone", language == 2 ? "en" : "zh"));
        }
    }
    // TearDown does not touch the language, so the last pass would leave its own behind.
    CGlobals::getGlobals()->setLanguageType(2, false);
}

TEST_F(Scanner, StandardResultPageShowsTheTextPlainAndItsMenuCopies)
{
    // The opener used below goes through this registry entry. It passes no taker, which leaves the
    // choice to the scanner code.
    CScreenRegistry::pages().scanCode = [](platform::ViewController* over) { CUseOpForScanCode::scanCodeIos7(over); };
    testsupport::ScreenWindow screen;
    // The menus' opener: the plain root screen takes no results itself.
    CUseOpForPubFuncs::showScanBarCodeController(screen.root);
    CSysScanController* scanner = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        scanner = qobject_cast<CSysScanController*>(screen.root->presentedViewController());
        return scanner && scanner->isOnScreen();
    }));
    // With no taker given, the shared standard delegate steps in. Repeated create calls return
    // this same object.
    EXPECT_EQ(scanner->delegate(), CScanBarCodeNormalDel::createScanBarCodeNormalDel());
    const QString markup = QStringLiteral("<b>not bold</b>\n<img src=x onerror=alert(1)>");
    // Hands the file straight to the scanner, without the photo button and the picker.
    ASSERT_TRUE(scanner->scanPhotoFile(savedPicture(QRCodeGenerator::qrImageForString(markup, 400), "markup.png")));
    CScanBarCode* page = nullptr;
    // The root first still presents the scanner, for which the cast gives null, so this waits
    // until the result page has taken its place.
    ASSERT_TRUE(testsupport::waitFor([&] {
        page = qobject_cast<CScanBarCode*>(screen.root->presentedViewController());
        return page && page->isOnScreen();
    }));
    EXPECT_EQ(page->m_ResultTextView()->toPlainText(), markup);
    // The shared delegate has to drop the text once the page shows it, or it would carry over into
    // the next scan.
    EXPECT_TRUE(CScanBarCodeNormalDel::createScanBarCodeNormalDel()->getvalue.isEmpty());
    screen.shot(QStringLiteral("scan-result-phone"));

    page->downButtonClick();
    ASSERT_TRUE(page->m_PopupPanelRightView());
    // Entry 0 copies the text and also closes the menu panel.
    page->buttonClickIndex(0, nullptr);
    EXPECT_FALSE(page->m_PopupPanelRightView());
    EXPECT_EQ(QApplication::clipboard()->text(), markup);
    // An empty text copies nothing.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    // The clipboard was filled with a known text first, so an empty copy that overwrote it would
    // show.
    page->setResultsToDisplay(QString());
    page->buttonClickIndex(0, nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));

    // Scanning again from the page puts the new text into it.
    page->buttonClickIndex(2, nullptr);
    CSysScanController* again = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        again = qobject_cast<CSysScanController*>(page->presentedViewController());
        return again && again->isOnScreen();
    }));
    ASSERT_TRUE(again->scanPhotoFile(savedPicture(QRCodeGenerator::qrImageForString("second", 300), "second.png")));
    // The page that started the scan receives the text itself: the same box changes, and no second
    // result page is put on top.
    EXPECT_EQ(page->m_ResultTextView()->toPlainText(), QStringLiteral("second"));
    ASSERT_TRUE(testsupport::waitFor([&] { return page->presentedViewController() == nullptr; }));

    // The standard taker shows nothing for an empty text.
    CScanBarCodeNormalDel* normal = CScanBarCodeNormalDel::createScanBarCodeNormalDel();
    // The shared delegate's fields are set by hand to the state after a scan that gave no text.
    normal->getvalue.clear();
    normal->presentViewController = page;
    normal->showScanResult();
    EXPECT_EQ(page->presentedViewController(), nullptr);
    // The remembered page is let go even though nothing was shown, so the delegate keeps no
    // pointer to a page that may be gone later.
    EXPECT_EQ(normal->presentViewController, nullptr);
}

} // namespace
