// The quick-action tiles: what each tile does, the recording tile from start
// to the sheet about the finished movie, and the lock screen that leaves the
// menu closed and its tiles dead.
#include "appearance/CNotifyController.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CLockUseOp.h"
#include "foundation/shell/CPassWordSetController.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/DrawPatternLockViewController.h"
#include "media/screens/THCapture.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/widgets/ShareSheet.h"
#include "platform/widgets/TileMenu.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tools/MLGViewController.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// What the pages behind the tiles were asked to do.
struct TilePagesSeen {
    // Counted rather than flagged, so one test can ask for exactly one calculator and the locked
    // test for none.
    int calculators = 0;
    QImage editedImage;
    // Starts as true, so the screenshot case can pass only after the editImage hook has run and
    // written false here.
    bool menuUpWhenSnapped = true;
    QString webUrl;
    bool playing = false;
    int starts = 0;
    int stops = 0;
    // The controller last handed to editImage or startAudioPlay. Both hooks write it, so it says
    // where a page would go but not which of the two ran. It is only compared with the root, and
    // not owned.
    platform::ViewController* over = nullptr;
};

// Replaces the pages behind the tiles with hooks that write into `seen`, so a test can click a
// tile and read what was asked for. The menu, the recorder and the page registry are reached
// through static calls and outlive a single test, which is why both SetUp and TearDown clear the
// registry.
class TileMenuTest : public ::testing::Test {
public:
    void SetUp() override
    {
        testsupport::resetHome();
        // Cleared before the hooks below are installed; clearing afterwards would drop them.
        CScreenRegistry::clearForTesting();
        screen = std::make_unique<testsupport::ScreenWindow>();
        CScreenRegistry::Pages& pages = CScreenRegistry::pages();
        // The hooks capture this fixture, so they must be gone from the registry before the
        // fixture is. TearDown sees to that.
        pages.counterPage = [this] {
            ++seen.calculators;
            return new platform::ViewController;
        };
        pages.editImage = [this](const QImage& image, platform::ViewController* over, const QString& path) {
            seen.editedImage = image;
            seen.over = over;
            // Read at the moment the picture arrives, since by the time the test looks the menu
            // has closed anyway.
            seen.menuUpWhenSnapped = menu()->tileController()->isShowing();
            EXPECT_TRUE(path.isEmpty());
        };
        // Returns null, so no controller is presented and only the address is recorded.
        pages.webViewPop = [this](const QString& url) -> platform::ViewController* {
            seen.webUrl = url;
            return nullptr;
        };
        // Reports what the test put in `seen.playing`. The start and stop hooks leave that flag
        // alone, so a tap does not change the answer by itself.
        pages.isAudioInPlay = [this] { return seen.playing; };
        pages.startAudioPlay = [this](platform::ViewController* over) {
            ++seen.starts;
            seen.over = over;
        };
        pages.stopAudioPlay = [this] { ++seen.stops; };
    }
    void TearDown() override
    {
        // The menu, the recorder and the notice go first and the window last, because the menu was
        // opened on that window's view and root.
        MLGViewController::clearMLGViewController();
        THCapture::clearCapture();
        CNotifyController::hideNotifyAlways();
        CScreenRegistry::clearForTesting();
        screen.reset();
    }
    // Static, so lambdas without a capture, such as the one in menuClosed(), can call it.
    static MLGViewController* menu() { return MLGViewController::getMLGViewController(); }
    void open() { MLGViewController::showMLGViewController(screen->view(), QPointF(60, 60), screen->root); }
    // Opens the menu and clicks a tile as a user would.
    void tap(int tile)
    {
        // The assertions below return from this helper only, not from the calling test. A test
        // therefore goes on after a failed tap, with the failure recorded.
        open();
        ASSERT_TRUE(menu()->tileController()->isShowing());
        ASSERT_EQ(menu()->tileController()->tiles().size(), MLGViewController::kTileCount);
        QTest::mouseClick(menu()->tileController()->tiles().at(tile), Qt::LeftButton);
    }
    // Waits for the menu view to be gone, not just for isShowing() to turn false, because closing
    // may still be under way when the click returns.
    bool menuClosed() { return testsupport::waitFor([] { return !menu()->tileController()->menuView(); }); }

    std::unique_ptr<testsupport::ScreenWindow> screen;
    TilePagesSeen seen;
};

TEST_F(TileMenuTest, EachTileDoesItsActionAndTheMenuCloses)
{
    // `seen` is not reset between cases, so the counts run over the whole table: one calculator
    // and one start in total. The order matters for `over` as well, since the screenshot case
    // already leaves it at the root, and it is the start count that proves the play tile ran.
    // RotationLock and Recording have tests of their own.
    const struct {
        int tile;
        std::function<bool(TileMenuTest&)> done;
    } cases[] = {
        {MLGViewController::Calculator,
         [](TileMenuTest& t) {
             return t.seen.calculators == 1 && t.screen->root->presentedViewController() != nullptr;
         }},
        {MLGViewController::Password,
         [](TileMenuTest& t) {
             return qobject_cast<CPassWordSetController*>(t.screen->root->presentedViewController()) != nullptr;
         }},
        {MLGViewController::Screenshot,
         [](TileMenuTest& t) {
             // All three must hold: a picture arrived, the menu was already hidden when it did,
             // and the editor was asked for over the root.
             return !t.seen.editedImage.isNull() && !t.seen.menuUpWhenSnapped && t.seen.over == t.screen->root;
         }},
        {MLGViewController::ShareScreen,
         [](TileMenuTest&) {
             platform::ShareSheet* sheet = platform::ShareSheet::visibleSheet();
             return sheet && !sheet->content().image.isNull() && sheet->content().text.isEmpty();
         }},
        {MLGViewController::WebPage,
         [](TileMenuTest& t) { return t.seen.webUrl == CGlobals::getGlobals()->getMainUrl(); }},
        {MLGViewController::PlayPause,
         [](TileMenuTest& t) { return t.seen.starts == 1 && t.seen.stops == 0 && t.seen.over == t.screen->root; }},
    };
    for (const auto& c : cases) {
        // Puts the tile number into any failure message, as all cases share the same lines.
        SCOPED_TRACE(c.tile);
        tap(c.tile);
        EXPECT_TRUE(testsupport::waitFor([&] { return c.done(*this); }));
        EXPECT_TRUE(menuClosed());
        // Back to the bare screen for the next tile.
        if (screen->root->presentedViewController()) {
            // Even without animation the dismissal is waited for; otherwise the next tap could
            // open the menu under the old page.
            screen->root->dismissViewControllerAnimated(false, {});
            ASSERT_TRUE(testsupport::waitFor([&] { return !screen->root->presentedViewController(); }));
        }
        // The share sheet is found through visibleSheet() and not as the root's presented
        // controller, so it needs a clean-up of its own.
        if (platform::ShareSheet* sheet = platform::ShareSheet::visibleSheet())
            sheet->cancel();
    }
}

TEST_F(TileMenuTest, RotationAndPlayTilesFollowTheirState)
{
    // Read instead of assumed, so the test holds whichever way the setting starts.
    const bool before = CGlobals::getGlobals()->getAutoRotate();
    const QImage firstLock = menu()->imageForTile(nullptr, MLGViewController::RotationLock);
    tap(MLGViewController::RotationLock);
    EXPECT_EQ(CGlobals::getGlobals()->getAutoRotate(), !before);
    EXPECT_TRUE(menuClosed());
    // QImage compares pixels, so this asks for a visibly different icon.
    EXPECT_NE(menu()->imageForTile(nullptr, MLGViewController::RotationLock), firstLock);
    // The second tap must bring the first value back, which shows the tile toggles and does not
    // just set.
    tap(MLGViewController::RotationLock);
    EXPECT_EQ(CGlobals::getGlobals()->getAutoRotate(), before);
    EXPECT_TRUE(menuClosed());

    const QImage play = menu()->imageForTile(nullptr, MLGViewController::PlayPause);
    // Changes what the isAudioInPlay hook answers. The same tile must now draw another icon and
    // call stop instead of start.
    seen.playing = true;
    EXPECT_NE(menu()->imageForTile(nullptr, MLGViewController::PlayPause), play);
    tap(MLGViewController::PlayPause);
    EXPECT_EQ(seen.stops, 1);
    EXPECT_EQ(seen.starts, 0);
}

TEST_F(TileMenuTest, RecordingTileStartsAndStopsThenOffersTheMovie)
{
    QStringList names;
    // Remembered across rounds so that the second round waits for a new sheet and is not satisfied
    // by the first one.
    platform::AlertController* lastSheet = nullptr;
    // The second round shows that recording can start again after a stop, and gives a second file
    // name to compare.
    for (int round = 0; round < 2; ++round) {
        const QImage idle = menu()->imageForTile(nullptr, MLGViewController::Recording);
        tap(MLGViewController::Recording);
        // Checked without waiting: the click itself has to start the recorder. The null test comes
        // first because getCapture() may have nothing to return.
        ASSERT_TRUE(THCapture::getCapture() && THCapture::getCapture()->isInRecording());
        EXPECT_TRUE(menuClosed());
        EXPECT_TRUE(CNotifyController::getNotifyAlwaysController()->isShowing());
        EXPECT_NE(menu()->imageForTile(nullptr, MLGViewController::Recording), idle);
        // Lets at least three frames in before the stop, so there is something to make a movie
        // from.
        ASSERT_TRUE(testsupport::waitFor([] { return THCapture::getCapture()->framesTaken() >= 3; }));

        tap(MLGViewController::Recording);
        EXPECT_FALSE(THCapture::getCapture()->isInRecording());
        EXPECT_FALSE(CNotifyController::getNotifyAlwaysController()->isShowing());
        // Recording ends with the click, but the sheet comes later, once there is a movie to
        // offer.
        ASSERT_TRUE(testsupport::waitFor([&] { return menu()->movieSheet() && menu()->movieSheet() != lastSheet; }));
        // The sheet's title is the bare file name, which is why it can be turned into a path and
        // looked up on disk below.
        const QString name = menu()->movieSheet()->alertTitle();
        EXPECT_TRUE(name.startsWith(testsupport::text("screenRecord") + "_")) << name.toStdString();
        EXPECT_TRUE(name.endsWith(".mov"));
        EXPECT_TRUE(QFile::exists(CFunction::getSaveOtherFilesPath(name)));
        EXPECT_TRUE(menu()->movieSheet()->actionTitles().contains(testsupport::text("seeVedio")));
        EXPECT_TRUE(menu()->movieSheet()->actionTitles().contains(testsupport::text("openVediofile")));
        names << name;
        lastSheet = menu()->movieSheet();
        // Taken off the screen before the next round taps the menu, and waited for even without
        // animation.
        lastSheet->dismissViewControllerAnimated(false, {});
        ASSERT_TRUE(testsupport::waitFor([&] { return !lastSheet->isOnScreen(); }));
    }
    EXPECT_NE(names[0], names[1]);
}

TEST_F(TileMenuTest, UnderTheLockScreenTheMenuStaysClosedAndTilesDoNothing)
{
    // The menu was open when the lock came.
    open();
    ASSERT_TRUE(menu()->tileController()->isShowing());
    CGlobals::getGlobals()->setPassword(QStringLiteral("0,1,2,5"), true);
    DrawPatternLockViewController* lock = CLockUseOp::showEnterLockController(false, screen->root);
    ASSERT_TRUE(testsupport::waitFor([&] { return lock->isOnScreen(); }));
    // Taken once the lock is up, so a later difference can only come from the tile calls below.
    const bool rotation = CGlobals::getGlobals()->getAutoRotate();
    // The menu's handler is called directly instead of clicking, so the refusal has to come from
    // the handler and not from the lock screen covering the buttons.
    for (int tile : {int(MLGViewController::RotationLock), int(MLGViewController::Calculator),
                     int(MLGViewController::Screenshot), int(MLGViewController::PlayPause),
                     int(MLGViewController::Recording)})
        menu()->tileMenuDidActivateTile(menu()->tileController(), tile);
    // Runs what the handler may have posted for later. Without this the checks below could pass
    // just because an action had not run yet.
    EXPECT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(CGlobals::getGlobals()->getAutoRotate(), rotation);
    EXPECT_EQ(seen.calculators, 0);
    EXPECT_TRUE(seen.editedImage.isNull());
    EXPECT_EQ(seen.starts, 0);
    EXPECT_FALSE(THCapture::getCapture() && THCapture::getCapture()->isInRecording());
    // The lock is still what the root presents, so no tile put a page in its place.
    EXPECT_EQ(screen->root->presentedViewController(), lock);

    // A new press of the floating button opens nothing.
    menu()->tileController()->dismiss(false);
    // The old menu was dismissed just before, so a menu showing after this call could only be a
    // new one.
    open();
    EXPECT_FALSE(menu()->tileController()->isShowing());
}

// The open menu on both devices in both languages, for the eye.
TEST_F(TileMenuTest, Pictures)
{
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        for (int language : {2, 1}) {
            // The language is a global setting; 2 gives the "en" picture and 1 the "zh" one.
            CGlobals::getGlobals()->setLanguageType(language, false);
            testsupport::ScreenWindow window(idiom);
            MLGViewController::showMLGViewController(window.view(), QPointF(window.view()->width() / 2, 300),
                                                     window.root);
            ASSERT_TRUE(menu()->tileController()->isShowing());
            window.shot(QStringLiteral("tile-menu-%1-%2")
                            .arg(idiom == platform::Device::Idiom::Pad ? "pad" : "phone", language == 2 ? "en" : "zh"));
            // Cleared while the window still exists, as the window ends with this pass of the
            // loop.
            MLGViewController::clearMLGViewController();
        }
    }
    // The loop ends on language 1, so the setting is put back to 2 for the tests that follow.
    CGlobals::getGlobals()->setLanguageType(2, false);
}

TEST(TileMenuLayout, TilesStayInsideTheViewAndDoNotOverlap)
{
    // The top left corner, a point well inside, and the bottom right edge. Around (0, 0) tiles
    // spread evenly would fall partly outside, so the layout has to move them in.
    for (const QPointF& centre : {QPointF(0, 0), QPointF(200, 300), QPointF(390, 840)}) {
        const QSize view(390, 844);
        const QList<QRect> frames = platform::TileMenu::tileFrames(8, centre, view);
        ASSERT_EQ(frames.size(), 8);
        for (int i = 0; i < frames.size(); ++i) {
            // The rectangle covers x 0 to 389 and y 0 to 843; a tile may touch the border but not
            // cross it.
            EXPECT_TRUE(QRect(QPoint(), view).contains(frames[i])) << i;
            // Starting at i + 1 compares each pair once, 28 pairs for eight tiles.
            for (int j = i + 1; j < frames.size(); ++j)
                EXPECT_FALSE(frames[i].intersects(frames[j])) << i << " " << j;
        }
    }
}

} // namespace
