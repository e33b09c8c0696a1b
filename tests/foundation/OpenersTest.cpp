// The page openers: running code, the PDF route, sharing (its items, the one
// document object) and the notice of every page still to come.
#include "appearance/CNotifyController.h"
#include "foundation/shell/CAnimationViewController.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/engine/CSelfSettingData.h"
#include "foundation/shell/CUseOpForBaseAll.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/DocumentInteractionController.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ShareSheet.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QColor>
#include <QPoint>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <tuple>

namespace {

using platform::ShareSheet;

using testsupport::text;

// The fixture gives each test a phone-sized screen, default globals, an empty page registry and a
// recording desktop in place of the real one. The tests call the static openers and judge them by
// the text of the shared notice label, by the share sheet on screen, or by what registered page
// functions wrote down. The registry, the language and the installed desktop are process-wide, so
// SetUp sets them afresh and TearDown puts them back.
class OpenersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CGlobals::resetForTesting();
        CLanguageManager::setGlobalLanguageType(2);
        CScreenRegistry::clearForTesting();
        auto fake = std::make_unique<platform::RecordingShareDesktop>();
        // The pointer is taken before the move, because installing hands over ownership and leaves
        // the unique_ptr empty.
        desktop = fake.get();
        platform::ShareDesktop::install(std::move(fake));
        screen = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Phone);
    }
    void TearDown() override
    {
        // A test may end with its sheet still open. It is cancelled while the screen and the fake
        // desktop still exist. The wait is there because the sheet may go away only in a later
        // turn of the event loop.
        if (ShareSheet* sheet = ShareSheet::visibleSheet()) {
            sheet->cancel();
            testsupport::waitFor([] { return !ShareSheet::visibleSheet(); });
        }
        screen.reset();
        platform::ShareDesktop::install(nullptr);
        // Page functions set by a test capture its local variables by reference. Those locals are
        // gone once the test body ends, so the functions must be dropped before anything calls
        // them.
        CScreenRegistry::clearForTesting();
        // The test over both languages finishes in language 1, which would otherwise carry over to
        // later tests.
        CLanguageManager::setGlobalLanguageType(2);
    }
    // The label belongs to a shared controller and keeps its last text, so a notice from an
    // earlier call stays readable until another replaces it.
    static QString notice() { return CNotifyController::getNotifyController()->m_NotifyLabel()->text(); }
    // Builds the title, a colon and the not-ready text in the language set at the time of the
    // call. Openers that were given a file add a newline and its path, which the PDF test appends
    // itself.
    static QString placeholder(const char* key) { return text(key) + QStringLiteral(": ") + text("pageNotReady"); }
    // Waits for a sheet to appear and returns null if none came in time, so callers assert the
    // result before using it.
    static ShareSheet* sheetShown()
    {
        testsupport::waitFor([] { return ShareSheet::visibleSheet() != nullptr; });
        return ShareSheet::visibleSheet();
    }

    std::unique_ptr<testsupport::ScreenWindow> screen;
    // Not owned: it points at the fake handed over in SetUp and is valid only while that fake
    // stays installed.
    platform::RecordingShareDesktop* desktop = nullptr;
};

TEST_F(OpenersTest, RunningCodeStopsTheConsoleThenRunsThenPlaysTheSound)
{
    QStringList log;
    CScreenRegistry::Pages& pages = CScreenRegistry::pages();
    pages.stopConsoleRun = [&] { log << "stop"; };
    // The flag prints as 0 or 1 and an empty argument leaves its place blank. Code "print(1)"
    // without a path therefore gives "run print(1)  0" with two spaces, and a path without code
    // gives "run  /s/a.py 1".
    pages.runCodeOnce = [&](const QString& code, CAnimationViewController*, const QString& path, bool debugger) {
        log << QStringLiteral("run %1 %2 %3").arg(code, path).arg(debugger);
    };
    pages.playSysSound = [&](const QString& name) { log << "sound " + name; };
    const QString sound = "sound " + CGlobals::getGlobals()->getUseVoiceName();

    // Nothing to run: not even the console stops.
    CUseOpForPubFuncs::showTheTextToSomeWhere(QString(), nullptr, QString());
    // An empty string counts as nothing just like a null one, and asking for the debugger does not
    // change that.
    CUseOpForPubFuncs::showTheTextToSomeWhere("", nullptr, "", true);
    EXPECT_TRUE(log.isEmpty()) << log.join(", ").toStdString();

    CUseOpForPubFuncs::showTheTextToSomeWhere("print(1)", nullptr, QString());
    EXPECT_EQ(log, QStringList({"stop", "run print(1)  0", sound}));
    log.clear();
    // A path alone is enough to run, with the code passed on empty.
    CUseOpForPubFuncs::showTheTextToSomeWhere(QString(), nullptr, "/s/a.py", true);
    EXPECT_EQ(log, QStringList({"stop", "run  /s/a.py 1", sound}));
}

TEST_F(OpenersTest, APdfOpensInTheReaderAndAnythingElseInThePreview)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("a.pdf");
    const QString fake = dir.filePath("b.pdf");
    ASSERT_TRUE(testsupport::writeFile(pdf, "%PDF-1.4\n%%EOF\n"));
    ASSERT_TRUE(testsupport::writeFile(fake, "not a pdf"));
    const QString missing = dir.filePath("c.pdf");
    struct Case {
        const char* name;
        QString path;
        QString expected;
    };
    // Without the reader page a file that starts like a PDF names the reader.
    for (const Case& c : {Case{"pdf", pdf, placeholder("pdfReader") + "\n" + pdf},
                          Case{"not a pdf", fake, placeholder("pagePreview") + "\n" + fake},
                          Case{"missing", missing, placeholder("pagePreview") + "\n" + missing}}) {
        SCOPED_TRACE(c.name);
        CUseOpForPubFuncs::showPdfController(screen->root, c.path);
        EXPECT_EQ(notice(), c.expected);
    }
    // With the reader: what it cannot read goes to the preview too.
    QStringList asked;
    // A QPointer turns null if the page is destroyed, so the wait at the end can test it without
    // touching a dead object.
    QPointer<platform::ViewController> page;
    // A null return is how the reader refuses a file. The opener then falls back to the preview.
    CScreenRegistry::pages().pdfReader = [&](const QString& path) -> platform::ViewController* {
        asked << path;
        if (path != pdf)
            return nullptr;
        page = new platform::ViewController;
        return page;
    };
    CUseOpForPubFuncs::showPdfController(screen->root, fake);
    EXPECT_EQ(notice(), placeholder("pagePreview") + "\n" + fake);
    CUseOpForPubFuncs::showPdfController(screen->root, pdf);
    // The reader was asked about the fake file as well, so once a reader is registered its answer
    // decides the route and not the first bytes of the file.
    EXPECT_EQ(asked, QStringList({fake, pdf}));
    ASSERT_TRUE(testsupport::waitFor([&] { return page && screen->root->presentedViewController() == page; }));
}

TEST_F(OpenersTest, ShareItemsAddThePromotionLineAsAsked)
{
    const auto self = CSelfSettingData::createSelfSettingData();
    const QString promotion = text("myBestLove") + ":" + self->getName() + "  " + self->getUrlStr() + "\n"
                              + text("otherTutorals") + ":https://" + CGlobals::getGlobals()->getMainUrl() + "/";
    EXPECT_EQ(CUseOpForPubFuncs::promotionLine(), promotion);
    EXPECT_TRUE(self->getUrlStr().contains(self->getId()));

    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::blue);
    struct Case {
        const char* name;
        QImage image;
        QString text;
        bool add;
        QString expectedText;
    };
    // Text gets the promotion line after a blank line only when asked: "t" becomes "t", two
    // newlines and the line. An image alone stays without text even when adding is asked for. With
    // neither, the line stands in whatever the flag says, so a share is never empty.
    for (const Case& c : {Case{"text added", {}, "t", true, "t\n\n" + promotion},
                          Case{"text alone", {}, "t", false, "t"},
                          Case{"text and image", image, "t", true, "t\n\n" + promotion},
                          Case{"image alone", image, {}, true, {}},
                          Case{"nothing", {}, {}, true, promotion},
                          Case{"nothing, no add", {}, {}, false, promotion}}) {
        SCOPED_TRACE(c.name);
        const CUseOpForPubFuncs::ShareItems items = CUseOpForPubFuncs::shareItems(c.image, c.text, c.add);
        EXPECT_EQ(items.text, c.expectedText);
        EXPECT_EQ(items.image.isNull(), c.image.isNull());
    }

    // The sheet shares the items: with neither image nor text, the line.
    CUseOpForPubFuncs::shareImage(QImage(), QString(), screen->root, nullptr);
    ShareSheet* sheet = sheetShown();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->content().text, promotion);
    EXPECT_EQ(sheet->texts().copy, text("shareCopy"));
    // The copy goes to the recording desktop, which keeps it in clips, so the real clipboard is
    // not touched.
    sheet->perform(ShareSheet::Route::Copy);
    ASSERT_EQ(desktop->clips.size(), 1);
    EXPECT_EQ(desktop->clips[0].text, promotion);
    EXPECT_EQ(notice(), text("copySuccess"));
}

TEST_F(OpenersTest, SharingFilesReusesOneDocumentObject)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.py");
    const QString b = dir.filePath("b.py");
    ASSERT_TRUE(testsupport::writeFile(a, "a"));
    ASSERT_TRUE(testsupport::writeFile(b, "b"));
    CUseOpForPubFuncs::shareFile(a, screen->view());
    ShareSheet* first = sheetShown();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->content().filePath, a);
    // Kept to compare identity after the second share.
    platform::DocumentInteractionController* doc = CUseOpForPubFuncs::documentInteractionController();

    CUseOpForPubFuncs::shareFile(b, screen->view());
    // The first sheet may still be showing when the second share starts, so any visible sheet is
    // not enough. The old pointer is only compared, not followed.
    ASSERT_TRUE(testsupport::waitFor([&] {
        ShareSheet* s = ShareSheet::visibleSheet();
        return s && s != first;
    }));
    EXPECT_EQ(CUseOpForPubFuncs::documentInteractionController(), doc);
    // The same object now points at the second file, so its URL holds only for the latest share.
    EXPECT_EQ(doc->url(), QUrl::fromLocalFile(b));
    ShareSheet* second = ShareSheet::visibleSheet();
    EXPECT_EQ(second->content().filePath, b);

    // Saving a copy says where it went.
    desktop->folderAnswer = dir.filePath("out");
    // The fake desktop answers the folder question with "out", a folder the test has not created.
    // The copy keeps its file name there.
    second->perform(ShareSheet::Route::SaveTo);
    EXPECT_EQ(testsupport::readFile(dir.filePath("out/b.py")), "b");
    EXPECT_EQ(notice(), text("shareSavedIn") + ": " + dir.filePath("out"));
}

TEST_F(OpenersTest, EveryPageStillToComeNamesItselfInBothLanguages)
{
    platform::ViewController* c = screen->root;
    // Each entry pairs the text key of a page title with a call that should announce it. The audio
    // player appears twice because the start-or-stop call also ends in that notice while no player
    // is registered.
    const QList<std::pair<const char*, std::function<void()>>> openers = {
        {"pageImageEditor", [c] { CUseOpForPubFuncs::editImage(QImage(), c, QString()); }},
        {"pageWifiTransfer", [c] { CUseOpForPubFuncs::startFtpHttpController(false, "/", c); }},
        {"pagePublish", [c] { CUseOpForPubFuncs::startPubHttpController(false, "/", c); }},
        {"pageFileManager", [c] { CUseOpForPubFuncs::showFileSystem("/", true, false, c); }},
        {"pageFileSend", [c] { CUseOpForPubFuncs::showFileSystemForFileTran("/", true, false, c); }},
        {"pageAudioPlayer", [c] { CUseOpForPubFuncs::showAudioPlayerController("/a.mp3", c); }},
        {"pageAudioPlayer", [c] { CUseOpForPubFuncs::checkStartOrStopPlayer(c); }},
        {"pageChmReader", [c] { CUseOpForPubFuncs::showChmBrowserController("/a.chm", c); }},
        {"pageEffectIcon", [c] { CUseOpForPubFuncs::showChooseEffectIconController(c); }},
        {"pageCalculator", [c] { CUseOpForPubFuncs::showCounterController(c); }},
        {"pageClock", [c] { CUseOpForPubFuncs::showClockController(c); }},
        {"pageTransitions", [c] { CUseOpForPubFuncs::showInterfaceChangeEffectController(c); }},
        {"color", [c] { CUseOpForPubFuncs::showChooseColorController(c, nullptr, Qt::red); }},
        {"tarbarsetting", [c] { CUseOpForPubFuncs::showInterfaceSetController(c); }},
        {"pageFlashlight", [c] { CUseOpForPubFuncs::showLightController(c); }},
        {"pageMd5", [c] { CUseOpForPubFuncs::showYourNameController(c); }},
        {"scanBarCode", [c] { CUseOpForPubFuncs::showScanBarCodeController(c); }},
        {"generalBarCode", [c] { CUseOpForPubFuncs::showGeneralQrCodeController("x", c); }},
        {"pageVoice", [c] { CUseOpForPubFuncs::showVoiceController(c); }},
        {"koKeyEdit", [c] { CUseOpForPubFuncs::showKoKeyEditController(c); }},
        {"pageWebPop", [c] { CUseOpForPubFuncs::showWebViewPopController(c, "https://example.org"); }},
        {"codeColor", [c] { CUseOpForPubFuncs::showWordColorController(c); }},
        {"pageRichText", [c] { CUseOpForPubFuncs::showEditFileRtController(true, "/a.rtf", c); }},
        {"pageWhatsNew", [c] { CUseOpForPubFuncs::showNewFuncsController(c); }},
        {"pagePeerTransfer", [c] { CUseOpForPubFuncs::openPeerFileStateControllerForRecv(c); }},
    };
    for (int language : {2, 1}) {
        CLanguageManager::setGlobalLanguageType(language);
        for (const auto& [key, open] : openers) {
            SCOPED_TRACE(std::string(key) + (language == 1 ? " zh" : " en"));
            // Without this check a title missing from the texts could go unnoticed, being blank in
            // both the notice and the expected string.
            ASSERT_FALSE(text(key).isEmpty());
            // Clears the previous notice, so an opener that does nothing cannot pass on old text.
            // The two neighbouring audio player entries expect the same words and depend on this.
            CNotifyController::notify("-");
            open();
            EXPECT_EQ(notice(), placeholder(key));
        }
    }
    // The file manager's completion still runs.
    bool completed = false;
    // The flag is read right after the call, so the completion has to run before showFileSystem
    // returns, even though only a notice is shown.
    CUseOpForPubFuncs::showFileSystem("/", true, false, c, QString(), [&] { completed = true; });
    EXPECT_TRUE(completed);
}

TEST_F(OpenersTest, ForwardedCallsReachWhatTheAppRegistered)
{
    // Nothing registered: nothing happens.
    CNotifyController::notify("-");
    CUseOpForBaseAll::clearLockData();
    CUseOpForBaseAll::ns2cProtocolDistribution(QVariant("peer"));
    CUseOpForBaseAll::doOpenMLGViewController(nullptr, QPoint(), screen->root);
    EXPECT_EQ(notice(), "-");
    EXPECT_FALSE(CUseOpForPubFuncs::isEnterFromBackGroundOnce());
    EXPECT_FALSE(CUseOpForPubFuncs::isAudioPlayerPlaying());

    // Both lock functions below work on this flag: one reports it and the other lowers it, so
    // clearing the lock data can be seen through the query.
    bool lockUp = true;
    QVariantList packets;
    QStringList player;
    CScreenRegistry::Pages& pages = CScreenRegistry::pages();
    pages.isEnterFromBackGroundOnce = [&] { return lockUp; };
    pages.clearShowOnce = [&] { lockUp = false; };
    pages.protocolDistribution = [&](const QVariant& p) { packets << p; };
    // The log doubles as the player's state: an odd length means the last entry was a start. The
    // first call finds 0 entries and starts, the second finds 1 and stops.
    pages.isAudioInPlay = [&] { return player.size() % 2 == 1; };
    pages.startAudioPlay = [&](platform::ViewController*) { player << "start"; };
    pages.stopAudioPlay = [&] { player << "stop"; };
    QList<std::tuple<QWidget*, QPoint, platform::ViewController*>> tiles;
    pages.tileMenu = [&](QWidget* view, const QPoint& point, platform::ViewController* over) {
        tiles.append({view, point, over});
    };

    EXPECT_TRUE(CUseOpForPubFuncs::isEnterFromBackGroundOnce());
    CUseOpForBaseAll::clearLockData();
    EXPECT_FALSE(CUseOpForPubFuncs::isEnterFromBackGroundOnce());
    CUseOpForBaseAll::ns2cProtocolDistribution(QVariant("peer"));
    EXPECT_EQ(packets, QVariantList{QVariant("peer")});
    CUseOpForPubFuncs::checkStartOrStopPlayer(screen->root);
    CUseOpForPubFuncs::checkStartOrStopPlayer(screen->root);
    EXPECT_EQ(player, QStringList({"start", "stop"}));
    CUseOpForBaseAll::doOpenMLGViewController(screen->root->view(), QPoint(3, 4), screen->root);
    ASSERT_EQ(tiles.size(), 1);
    // The view, the point and the controller must arrive unchanged.
    EXPECT_EQ(tiles.first(), std::make_tuple(screen->root->view(), QPoint(3, 4), screen->root));
}

} // namespace
