// The settings tab in the launched app: what each entry opens, what each
// switch stores and tells, the reset, the rotation-lock item and the
// language; pictures of it on both devices in both languages.
#include "appearance/CEffectManagerNew.h"
#include "appearance/CNotifyController.h"
#include "editor/screens/CIDEViewController.h"
#include "editor/screens/CKOKeyEditController.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/screens/CProgramTab.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/engine/CWordColorManager.h"
#include "files/screens/GIAccordionViewController.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CLanguageChooseController.h"
#include "foundation/shell/CBaseViewController.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CLockUseOp.h"
#include "foundation/shell/CMainController.h"
#include "foundation/shell/CMyAppController.h"
#include "foundation/shell/CPassWordSetController.h"
#include "foundation/shell/CScreenRegistry.h"
#include "platform/media/CodeCamera.h"
#include "foundation/shell/CSetController.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "foundation/shell/CGADAndIAdViews.h"
#include "foundation/shell/DrawPatternLockViewController.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/FocusRing.h"
#include "platform/core/Device.h"
#include "platform/widgets/Label.h"
#include "platform/core/MailComposer.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/Switch.h"
#include "platform/widgets/TabBar.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/Window.h"
#include "tests/foundation/MenuWalk.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/WindowInput.h"
#include "tools/CAboutController.h"
#include "tools/CalculatorViewController.h"
#include "themes/screens/CEffectEditController.h"
#include "themes/screens/CThemeController.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using testsupport::text;

QString settingsDocuments()
{
    return platform::PlatformPaths::documents();
}

// Holds one launched app per test. The pointers that launch() and shownPage() hand out belong to
// that run and must not be used after closeApp().
class SettingsScreen : public ::testing::Test {
protected:
    // Each test begins with a prepared phone launch in English (type 2). Tests that want the pad
    // pass that idiom to launch().
    void SetUp() override
    {
        testsupport::prepareLaunch(platform::Device::Idiom::Phone);
        CLanguageManager::setGlobalLanguageType(2);
    }
    // gtest runs this after a failed ASSERT too, so an app left open by a test that stopped
    // halfway is closed here. It goes before the shared settings are put back, while nothing else
    // is running on them.
    void TearDown() override
    {
        closeApp();
        CLanguageManager::setGlobalLanguageType(2);
        CFunction::clearFullPathName();
        platform::Animation::setEnabled(true);
    }

    void closeApp() { testsupport::quitLaunchedApp(m_App); }
    // Launches the app and opens the settings tab.
    CSetController* launch(platform::Device::Idiom idiom = platform::Device::Idiom::Phone)
    {
        // May return null when the tab does not come up, which is why the tests assert the result
        // first.
        return testsupport::launchToSettings(m_App, idiom);
    }
    // Finds the row by its key, so the tests do not depend on row numbers. A failed ASSERT returns
    // from this helper only; the calling test goes on and shows the failure in its next check.
    static void tap(CSetController* settings, const char* key)
    {
        const platform::IndexPath at = CSetControllerBase::indexPathForKey(QString::fromLatin1(key));
        ASSERT_TRUE(at.isValid()) << key;
        settings->m_TableView()->scrollToRowAtIndexPath(at);
        settings->m_TableView()->tapRow(at);
    }
    static QString notice() { return CNotifyController::getNotifyController()->m_NotifyLabel()->text(); }
    // The text that appears for a page that is not built: the name of the page, a colon, and the
    // common "not ready" message.
    static QString placeholder(const char* key) { return text(key) + QStringLiteral(": ") + text("pageNotReady"); }
    // The page shown over the settings, once its transition is over.
    template <class Page> Page* shownPage() { return testsupport::shownPage<Page>(m_App.get()); }
    // Waits until the settings are on screen again and not only until the page is gone, so that a
    // following tap does not meet a transition.
    void closeShownPage(CSetController* settings)
    {
        settings->dismissViewControllerAnimated(false);
        testsupport::waitFor([&] { return !settings->presentedViewController() && settings->isOnScreen(); });
    }
    // Reads the titles from the tab bar itself, in the order shown, so it proves what the user
    // sees and not just what is stored.
    QStringList tabTitles()
    {
        QStringList out;
        for (platform::TabBarItem* item : CControllerManager::getMainController()->tabBar()->items())
            out << item->title();
        return out;
    }
    // Reads the settings file with Python's plistlib instead of the app's own reader, then passes
    // it on as JSON. A file that cannot be read ends as an empty map, in which each lookup with
    // toBool() gives false.
    QVariantMap savedRecord()
    {
        const auto r = testsupport::python("import plistlib,sys,json;print(json.dumps(plistlib.load(open(sys.argv[1],'rb'))))",
                                           {settingsDocuments() + "/global.plist"});
        return QJsonDocument::fromJson(r.out).object().toVariantMap();
    }

    std::unique_ptr<TarnvelAppDelegate> m_App;
};

// Walks the whole table by its keys, so a new row is covered without a change here. Each tap must
// show something other than the missing-page notice and must leave no row selected.
TEST_F(SettingsScreen, EveryRowOpensWhatItNamesNotTheNoticeOfAMissingPage)
{
    testsupport::MenuWalkDesktop desktop;
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    testsupport::MenuWalkDesktop::blankWebPages();
    platform::Window* window = m_App->m_Window();
    for (const QStringList& section : CSetControllerBase::rowKeys()) {
        for (const QString& key : section) {
            SCOPED_TRACE(key.toStdString());
            const QString shown = testsupport::noticeAfter(window, [&] { tap(settings, key.toLatin1().constData()); });
            EXPECT_FALSE(testsupport::isPageNotReadyNotice(shown)) << shown.toStdString();
            EXPECT_FALSE(settings->m_TableView()->indexPathForSelectedRow().isValid());
            // An ASSERT, because a page left open would cover the settings and spoil the result of
            // each row that follows.
            ASSERT_TRUE(testsupport::closeAllOverTheMain(window));
        }
    }
    tap(settings, "about");
    ASSERT_TRUE(shownPage<CAboutController>());
    closeShownPage(settings);
    // The torch page is built: it opens, titled by its row.
    platform::CodeCamera::install(std::make_unique<platform::RecordingCodeCamera>());
    // Clears the notice the walk above may have left, so that the comparison after the tap judges
    // only this tap.
    CNotifyController::getNotifyController()->m_NotifyLabel()->setText(QString());
    tap(settings, "light");
    CBaseViewController* torch = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        // The torch page is known here only by its base class, so it is taken from what the
        // settings present and then told by its title.
        torch = dynamic_cast<CBaseViewController*>(settings->presentedViewController());
        return torch && torch->isOnScreen();
    }));
    EXPECT_EQ(torch->m_NavigationItem()->title(), CLanguageManager::getGlobalValueByKey(QStringLiteral("light")));
    EXPECT_NE(notice(), placeholder("pageFlashlight"));
    torch->gotoBack();
    ASSERT_TRUE(testsupport::waitFor([&] { return !settings->presentedViewController(); }));
    // The recording camera is removed only after the page has been dismissed, so the page never
    // loses it while open.
    platform::CodeCamera::install(nullptr);
}

// Two rows with two ways out: the rating goes to the pop-up browser, the other apps get a page of
// their own over the settings.
TEST_F(SettingsScreen, RatingRowOpensTheReviewPageAndOtherAppsRowItsPage)
{
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    QStringList popped;
    const auto savedPop = CScreenRegistry::pages().webViewPop;
    CScreenRegistry::pages().webViewPop = [&popped](const QString& url) -> platform::ViewController* {
        popped << url;
        return nullptr;
    };
    tap(settings, "makeScore");
    // Put back right after the tap, because the lambda refers to this test's local list and the
    // hook belongs to the whole process.
    CScreenRegistry::pages().webViewPop = savedPop;
    EXPECT_EQ(popped, QStringList{"https://store.tarnvel.org/app/id6400000001?action=write-review"});
    // The hook returned no page, so nothing may be presented for it.
    EXPECT_FALSE(settings->presentedViewController());

    tap(settings, "recommend");
    CMyAppController* apps = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        apps = qobject_cast<CMyAppController*>(settings->presentedViewController());
        return apps && apps->isOnScreen();
    }));
    EXPECT_EQ(apps->m_NavigationItem()->title(), CLanguageManager::getGlobalValueByKey(QStringLiteral("recommend")));
    // The shipped list is empty.
    EXPECT_TRUE(apps->m_EmptyLabel()->isVisible());
    closeShownPage(settings);
}

// The switch is thrown through CUserOpToFlush, not on the settings screen itself, so this proves
// that the change travels to a main screen that is already open, both on and off.
TEST_F(SettingsScreen, BannerSwitchReachesTheMainScreens)
{
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    EXPECT_FALSE(settings->m_IsShowAds());
    CUserOpToFlush::clearOrShowAds(true);
    EXPECT_TRUE(settings->m_IsShowAds());
    ASSERT_TRUE(settings->m_GadAndIadViews());
    // Nothing to show: the strip stays hidden.
    EXPECT_FALSE(settings->m_GadAndIadViews()->m_SelfIdView()->isVisible());
    CUserOpToFlush::clearOrShowAds(false);
    EXPECT_FALSE(settings->m_IsShowAds());
    EXPECT_FALSE(settings->m_GadAndIadViews());
}

TEST_F(SettingsScreen, ThemesRowOpensTheThemePage)
{
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    tap(settings, "dressPersonality");
    ASSERT_TRUE(shownPage<CThemeController>());
    closeShownPage(settings);
}

TEST_F(SettingsScreen, VoiceRowOpensTheTipSoundPage)
{
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    tap(settings, "voice");
    // The page comes from the audio module: known by its class's name.
    ASSERT_TRUE(testsupport::waitFor([&] {
        // className() comes from the meta-object, so no header of the audio module is needed. The
        // wait also covers the window's transition, because the page is closed right after it.
        platform::ViewController* page = CFunction::getNeedUseViewController();
        return page && page->isOnScreen() && QLatin1String(page->metaObject()->className()) == "CVoiceController"
               && !m_App->m_Window()->isInTransition();
    }));
    closeShownPage(settings);
}

TEST_F(SettingsScreen, CounterRowOpensTheCalculator)
{
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    tap(settings, "counter");
    ASSERT_TRUE(shownPage<CalculatorViewController>());
    closeShownPage(settings);
}

TEST_F(SettingsScreen, CodeKeysRowOpensTheKeyGroupPage)
{
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    tap(settings, "Shortcutsymbols");
    auto* page = shownPage<CKOKeyEditController>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->m_TableView()->numberOfRowsInSection(0), 9);
    closeShownPage(settings);
}

// Without a password the row opens the password page; with one, the lock
// asks for the current pattern first: back or a wrong pattern open nothing.
TEST_F(SettingsScreen, PasswordRowAsksForTheCurrentPatternFirst)
{
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    tap(settings, "passWord");
    ASSERT_TRUE(shownPage<CPassWordSetController>());
    closeShownPage(settings);

    // Set while the app runs: the row must look at the password on each tap and not remember what
    // it found at launch.
    CGlobals::getGlobals()->setPassword(QStringLiteral("010203"), true);
    tap(settings, "passWord");
    auto* lock = shownPage<DrawPatternLockViewController>();
    ASSERT_TRUE(lock);
    // Here the lock can be left by going back, and that must end on the settings without opening
    // the password page.
    EXPECT_TRUE(lock->m_IsCanGoBack);
    lock->gotoBack();
    ASSERT_TRUE(testsupport::waitFor([&] { return !settings->presentedViewController() && settings->isOnScreen(); }));

    tap(settings, "passWord");
    // Fetched anew, since each tap on the row presents a lock and the one dismissed above must not
    // be used again.
    lock = shownPage<DrawPatternLockViewController>();
    ASSERT_TRUE(lock);
    // Hands over a finished pattern directly instead of drawing it. "0102" is the beginning of the
    // right one, so a comparison that accepted a matching start would fail here.
    settings->finishOneKey(QStringLiteral("0102"), lock);
    // A page change could still be waiting in the event queue. Running the posted events first
    // makes "the lock is still up" a real result and not just an early look.
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(CFunction::getNeedUseViewController(), lock) << "a wrong pattern keeps the lock up";
    settings->finishOneKey(QStringLiteral("010203"), lock);
    EXPECT_TRUE(shownPage<CPassWordSetController>());
}

// The help videos and the product site open in the pop-up browser (its
// pages are recorded here: no test goes to the internet).
TEST_F(SettingsScreen, WebEntriesOpenThePopUpBrowserOnTheirAddresses)
{
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    QStringList asked;
    const auto kept = CScreenRegistry::pages().webViewPop;
    CScreenRegistry::pages().webViewPop = [&asked](const QString& url) -> platform::ViewController* {
        asked << url;
        return nullptr;
    };
    tap(settings, "vedioHelp");
    tap(settings, "moreApps");
    // Restored before the checks, since the lambda holds a reference to the local list.
    CScreenRegistry::pages().webViewPop = kept;
    EXPECT_EQ(asked, (QStringList{CSetControllerBase::vedioHelpUrl(), CGlobals::getGlobals()->getMainUrl()}));
    // The comparison above takes its expected value from the app itself and would pass with an
    // empty address too; this line demands a real https one.
    EXPECT_TRUE(asked.value(0).startsWith("https://"));
}

TEST_F(SettingsScreen, EntriesOpenTheLanguagePageTheArticlesAndAMailToSupport)
{
    CSetController* settings = launch();
    ASSERT_TRUE(settings);

    tap(settings, "language");
    ASSERT_TRUE(shownPage<CLanguageChooseController>());
    closeShownPage(settings);

    // The articles in the file manager, read-only.
    tap(settings, "persongo");
    auto* files = shownPage<GIAccordionViewController>();
    ASSERT_TRUE(files);
    // canonicalPath() resolves links, so two ways of writing the same folder compare equal. It is
    // empty for a missing folder, and two missing folders would match, hence the ASSERT that
    // follows.
    const QString articles = QDir(CFunction::getSysArticleFullPath()).canonicalPath();
    ASSERT_FALSE(articles.isEmpty()) << "the articles come with the app";
    EXPECT_EQ(QDir(files->m_FullPath()).canonicalPath(), articles);
    EXPECT_GT(files->m_TableView()->numberOfRowsInSection(0), 0);
    // Neither the operation button nor text editing is offered: this is what keeps the articles
    // read-only.
    EXPECT_FALSE(files->m_IsShowOperationButtonItem());
    EXPECT_FALSE(files->m_IsEditText());
    closeShownPage(settings);

    auto recorder = std::make_unique<platform::RecordingComposeDesktop>();
    // The unique_ptr is moved into the desktop below, so this plain pointer is the only way left
    // to read the recording. It holds until another desktop is installed.
    platform::RecordingComposeDesktop* mail = recorder.get();
    // Tells the composer which mail tool is present, so the request is recorded for that tool
    // whatever the machine has.
    mail->installed = {"xdg-email"};
    platform::ComposeDesktop::install(std::move(recorder));
    tap(settings, "propose");
    ASSERT_EQ(mail->started.size(), 1);
    // Copied out before install(nullptr) takes the recorder away; mail must not be touched after
    // that.
    const QStringList args = mail->started.first().arguments;
    platform::ComposeDesktop::install(nullptr);
    EXPECT_EQ(args.last(), "support@tarnvel.org");
    // Takes the option and the argument right after it, so the subject must follow its flag
    // directly.
    EXPECT_EQ(args.mid(args.indexOf("--subject"), 2), (QStringList{"--subject", text("propose")}));
}

// Each switch shows the stored setting, stores a click at once (in
// global.plist too) and tells the screens that depend on it.
TEST_F(SettingsScreen, SwitchesShowStoreAndBroadcastTheirSettings)
{
    // Switched off before the launch, so the page has to pick up stored values, and one click must
    // then turn each of these on. The code-key setting is left as it is, and its single click has
    // to turn it off, as the check after the loop demands.
    CGlobals* g = CGlobals::getGlobals();
    g->setIsUseAutoComplete(false);
    g->setIsUseSignAutoComplete(false);
    g->setIsNeedHelp(false, true);
    g->setIsUseGestureForEffect(false, true);
    g->setIsNeedTopButton(false);
    g->setIsNeedRandomColor(false);
    CSetController* settings = launch();
    ASSERT_TRUE(settings);

    // The row key, the key in the file and the getter have different names. The row hideTopButton,
    // for example, is stored as topButton and is checked when the button is wanted.
    const struct {
        const char* row;
        const char* stored;
        std::function<bool()> value;
    } cases[] = {
        {"autocomplete", "autoComplete", [g] { return g->getIsUseAutoComplete(); }},
        {"usekokeyboard", "useKOKeyboard", [g] { return g->getIsUseKOKeyboard(); }},
        {"signAutoComplete", "signAutoComplete", [g] { return g->getIsUseSignAutoComplete(); }},
        {"help", "isHelp", [g] { return g->getIsHelp(); }},
        {"interfaceChangeEffectUseGes", "isUseGestureToEffect", [g] { return g->getIsUseGestureForEffect(); }},
        {"hideTopButton", "topButton", [g] { return g->getIsNeedTopButton(); }},
        {"useRandomColor", "randomColor", [g] { return g->getIsNeedRandomColor(); }},
    };
    for (const auto& c : cases) {
        platform::Switch* onOff = settings->switchForKey(QString::fromLatin1(c.row));
        ASSERT_TRUE(onOff) << c.row;
        EXPECT_EQ(onOff->isChecked(), c.value()) << c.row;
        const bool before = c.value();
        // A click needs a visible switch, so its row is scrolled into view and the events are run
        // to place it.
        settings->m_TableView()->scrollToRowAtIndexPath(CSetControllerBase::indexPathForKey(QString::fromLatin1(c.row)));
        QApplication::processEvents();
        ASSERT_TRUE(onOff->isVisible()) << c.row;
        QTest::mouseClick(onOff, Qt::LeftButton);
        // Setting, switch and file are checked apart: a switch that only changed its look, or a
        // value kept only in memory, would each fail one of them.
        EXPECT_NE(c.value(), before) << c.row;
        EXPECT_EQ(onOff->isChecked(), c.value()) << c.row;
        EXPECT_EQ(savedRecord().value(QString::fromLatin1(c.stored)).toBool(), c.value()) << c.row;
        // A switch row opens nothing.
        settings->m_TableView()->tapRow(CSetControllerBase::indexPathForKey(QString::fromLatin1(c.row)));
        EXPECT_FALSE(settings->presentedViewController()) << c.row;
    }

    // The code-key row went off: the open editor hides it at once.
    ASSERT_FALSE(g->getIsUseKOKeyboard());
    // The editor is in another tab, yet its code-key row must follow at once, without being opened
    // again. The hidden flag is the opposite of the setting: off gives hidden, on gives shown.
    CTextEditController* editor = CControllerManager::getTextEditController();
    ASSERT_TRUE(editor && editor->selectedTab());
    EXPECT_TRUE(editor->selectedTab()->lineNumTextView()->getTextView()->isInputAccessViewHidden());
    // Back on, through the named member instead of the row lookup; the row of keys has to return
    // without a restart.
    QTest::mouseClick(settings->m_IsNeedKOKeyBoard(), Qt::LeftButton);
    EXPECT_FALSE(editor->selectedTab()->lineNumTextView()->getTextView()->isInputAccessViewHidden());
}

// Tab into the list: the keyboard's ring sits on its first row that a tap
// selects, not on the section header above it; the arrows pass over the
// headers between sections and stop at the first row.
TEST_F(SettingsScreen, TheKeyboardReachesRowsNeverAHeader)
{
    CSetController* settings = launch(platform::Device::Idiom::Pad);
    ASSERT_TRUE(settings);
    platform::Window* window = m_App->m_Window();
    // Qt gives keyboard focus only within the active window, so without this focusWidget() would
    // not follow the Tab key.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(testsupport::waitFor([&] { return window->isActiveWindow(); }));
    platform::TableView* table = settings->m_TableView();
    ASSERT_GT(table->numberOfSections(), 1);
    bool reached = false;
    // The limit ends the loop when focus goes round and round without reaching the list, so a
    // failure is reported instead of a test that hangs.
    for (int i = 0; i < 400 && !reached; ++i) {
        // Sent to the native window and not to a widget, so the key takes the usual way through
        // focus handling.
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        reached = QApplication::focusWidget() == table;
    }
    ASSERT_TRUE(reached) << "Tab never reached the list";
    // {-1, -1} is not valid, and both loops run only until the path becomes valid, so the search
    // stops at the first row that a tap selects.
    platform::IndexPath first{-1, -1};
    for (int s = 0; s < table->numberOfSections() && !first.isValid(); ++s) {
        for (int r = 0; r < table->numberOfRowsInSection(s) && !first.isValid(); ++r) {
            if (table->cellForRowAtIndexPath({s, r}).selectable)
                first = {s, r};
        }
    }
    ASSERT_TRUE(first.isValid());
    // Goes through the table's own mapping, because the keyboard moves over model indexes while
    // the test thinks in sections and rows.
    auto current = [table] { return table->indexPathForModelIndex(table->currentIndex()); };
    EXPECT_EQ(current(), first);
    // The ring runs along the row's left side and top, as the window shows it.
    QApplication::processEvents();
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Moved in by 2 at the sides and 1 at top and bottom, so that the sampled points lie on the
    // ring and not on the border of the next row.
    const QRect row = table->rectForRowAtIndexPath(first).adjusted(2, 1, -2, -1);
    const QPoint at = table->viewport()->mapTo(window, row.topLeft());
    const QColor ring = platform::FocusRing::color();
    auto isRing = [&](int x, int y) {
        const QColor c = shot.pixelColor(x, y);
        // Adds up the differences of the three channels. Being off by 10 in each makes 30 and
        // passes; off by 20 in each makes 60 and does not.
        return qAbs(c.red() - ring.red()) + qAbs(c.green() - ring.green()) + qAbs(c.blue() - ring.blue()) < 40;
    };
    // Two samples, the left edge at half height and the top edge at half width, so a line on just
    // one side does not count as a ring.
    EXPECT_TRUE(isRing(at.x(), at.y() + row.height() / 2) && isRing(at.x() + row.width() / 2, at.y()))
        << "no ring on the first row";

    // Up from the first row: no header above to go to.
    table->setCurrentIndex(table->modelIndexForIndexPath({0, 0}));
    QTest::keyClick(window->windowHandle(), Qt::Key_Up);
    EXPECT_EQ(current(), (platform::IndexPath{0, 0}));
    // Down from a section's last row to the next section's first, and back.
    const int last = table->numberOfRowsInSection(0) - 1;
    // The header of section 1 lies between these two rows, so one press must pass over it in each
    // direction.
    table->setCurrentIndex(table->modelIndexForIndexPath({0, last}));
    QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    EXPECT_EQ(current(), (platform::IndexPath{1, 0}));
    QTest::keyClick(window->windowHandle(), Qt::Key_Up);
    EXPECT_EQ(current(), (platform::IndexPath{0, last}));
}

// Answers the question twice, first with cancel and then with sure, on the same open page, so the
// first half proves that asking alone changes nothing.
TEST_F(SettingsScreen, ResetAsksThenPutsBackTheDefaultsAndTheTabOrder)
{
    // Saves a tab order of just two entries, as an earlier run would have left it, so that the
    // reset has something to undo.
    const auto r = testsupport::python("import plistlib,sys;plistlib.dump(['setImage','web'],open(sys.argv[1],'wb'))",
                                       {settingsDocuments() + "/globaltabbars.plist"});
    ASSERT_EQ(r.exitCode, 0);
    // Drops the settings held in memory, so that the ones used below are set up with this file
    // already in place.
    CGlobals::resetForTesting();
    CGlobals* g = CGlobals::getGlobals();
    g->setNewVersionUpdateData(8); // up to date: the launch keeps the tab order
    // From here on each value is set to something other than what the reset must give: the font
    // size 30 has to become 15 on the phone, for example. A setting the reset forgot would
    // therefore show.
    g->setIsNeedRandomColor(false);
    g->setIsNeedTopButton(false);
    g->setIsSliderToClose(false, true);
    g->setShowBackAnimation(true, true);
    g->setUseVoice(QStringLiteral("bell"), true);
    g->setTextFontName(QStringLiteral("Sans"), 30, true);
    g->setTheStatusBarStyle(1, true);
    CWordColorManager::getWordColorManager()->setKeyWordColor(QColor(1, 2, 3), true);
    const QString savedBack = CFunction::getSaveImagePath(CFunction::changeBackImage());
    testsupport::writeFile(savedBack, "picture");
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    ASSERT_EQ(tabTitles(), QStringList({"Settings", "Web"}));

    // Opens the question through the bar item and presses the button found by its text, so the
    // order of the buttons does not matter.
    auto answer = [&](const char* button) {
        settings->m_AllSetChangeToNormal()->trigger();
        platform::AlertController* alert = platform::AlertController::topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->message(), text("judgeReSet"));
        alert->pressAction(alert->indexOfAction(text(button)));
    };
    answer("cancel");
    EXPECT_EQ(tabTitles(), QStringList({"Settings", "Web"}));
    EXPECT_TRUE(QFile::exists(savedBack));
    EXPECT_FALSE(g->getIsNeedRandomColor());

    answer("sure");
    // All four tabs are back in the open app, not only after a restart, and the saved order is
    // gone from the disk as well.
    EXPECT_EQ(tabTitles(), QStringList({"Python", "Web", "Nearby", "Settings"}));
    EXPECT_FALSE(QFile::exists(settingsDocuments() + "/globaltabbars.plist"));
    EXPECT_FALSE(QFile::exists(savedBack));
    EXPECT_TRUE(g->getIsNeedRandomColor());
    EXPECT_TRUE(g->getIsNeedTopButton());
    EXPECT_TRUE(g->getIsSliderToClose());
    EXPECT_FALSE(g->getShowBackAnimation());
    EXPECT_EQ(g->getUseVoiceName(), "tips.aif") << "the built-in sound";
    // The built-in theme: code font, status bar and syntax colours too.
    EXPECT_EQ(g->getTextFont(), platform::Device::isPad() ? 18 : 15);
    EXPECT_EQ(g->getStatusBarStyle(), 0);
    EXPECT_EQ(CWordColorManager::getWordColorManager()->getKeyWordColor(), QColor(0, 122, 255));
    // The settings page stays open during the reset, so its switches must follow the new values.
    EXPECT_TRUE(settings->m_RandomColorSwitch()->isChecked());
    EXPECT_TRUE(settings->m_IsNeedTopButton()->isChecked());
    // The defaults also have to reach the file, or the next start would bring the old values back.
    const QVariantMap saved = savedRecord();
    EXPECT_TRUE(saved.value("randomColor").toBool());
    EXPECT_TRUE(saved.value("topButton").toBool());
    EXPECT_TRUE(saved.value("isSliderToClose").toBool());
    EXPECT_FALSE(saved.value("backAnimation").toBool());
}

// With the page swipe on (the default), a mouse drag up or down the list
// scrolls it and leaves the tab; a sideways one turns the page.
TEST_F(SettingsScreen, DragsScrollTheListAndOnlySidewaysOnesTurnThePage)
{
    for (const auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        SCOPED_TRACE(idiom == platform::Device::Idiom::Pad ? "pad" : "phone");
        // The case needs the page swipe to be on; with it off, a list that merely scrolls would
        // prove nothing about the two gestures together.
        ASSERT_TRUE(CGlobals::getGlobals()->getIsUseGestureForEffect());
        CSetController* settings = launch(idiom);
        ASSERT_TRUE(settings);
        CMainController* main = CControllerManager::getMainController();
        const int tab = main->selectedIndex();
        platform::TableView* table = settings->m_TableView();
        // Both asserts are needed for the numbers below: a short list could not move, and one that
        // is already scrolled would spoil the comparison with the offset.
        ASSERT_GT(table->contentHeight(), table->visibleHeight()) << "a list long enough to scroll";
        ASSERT_EQ(table->contentOffset().y(), 0);
        QWidget* rows = table->viewport();
        const int x = rows->width() / 2;
        // Travels half the height of the list. With 600 pixels it goes from 450 up to 150, a way
        // of 300, and the list has to move by more than 150.
        testsupport::dragAt(rows, QPoint(x, rows->height() * 3 / 4), QPoint(x, rows->height() / 4));
        ASSERT_TRUE(testsupport::waitFor([&] { return !m_App->m_Window()->isInTransition(); }));
        EXPECT_GT(table->contentOffset().y(), rows->height() / 4) << "the list followed the drag";
        EXPECT_EQ(main->selectedIndex(), tab);
        EXPECT_TRUE(settings->isOnScreen());
        // Back down: the list pulls back to its top.
        testsupport::dragAt(rows, QPoint(x, rows->height() / 4), QPoint(x, rows->height() * 3 / 4));
        // Waits for the offset to come to 0, since the list may still be moving when the drag
        // ends.
        EXPECT_TRUE(testsupport::waitFor([&] { return table->contentOffset().y() == 0; }));
        EXPECT_EQ(main->selectedIndex(), tab);

        // Sideways over the same list: nothing there scrolls that way.
        testsupport::dragAt(rows, QPoint(rows->width() * 4 / 5, rows->height() / 2),
                            QPoint(rows->width() / 5, rows->height() / 2 + 5));
        // The 5 pixels the drag gains in height are little beside the three fifths of the width it
        // covers, so it has to count as sideways and change the tab.
        EXPECT_TRUE(testsupport::waitFor([&] { return main->selectedIndex() != tab; }));
        closeApp();
        // Prepares the next round the way SetUp did for the first, so that no changed tab is
        // carried over.
        testsupport::prepareLaunch(idiom);
    }
}

TEST_F(SettingsScreen, RotationLockItemFlipsAndKeepsAutoRotation)
{
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    CGlobals* g = CGlobals::getGlobals();
    const bool before = g->getAutoRotate();
    platform::BarButtonItem* item = settings->m_SetLockButtonItem();
    ASSERT_EQ(settings->m_NavigationItem()->rightBarButtonItem(), item);
    // Kept only for comparing the pointers: the item gets another view when it flips, and this one
    // must not be used after the trigger.
    QWidget* shown = item->customView();
    item->trigger();
    EXPECT_EQ(g->getAutoRotate(), !before);
    EXPECT_EQ(savedRecord().value("isCanAutoRotate").toBool(), !before);
    EXPECT_NE(item->customView(), shown) << "the item shows the other picture";
    // A second press has to lead back to the start, so the item flips the setting and does not
    // just set it.
    item->trigger();
    EXPECT_EQ(g->getAutoRotate(), before);
}

TEST_F(SettingsScreen, LanguageChangeRetitlesRowsHeadersAndTheResetItem)
{
    CSetController* settings = launch();
    ASSERT_TRUE(settings);
    // Gathers the texts of the labels inside the table that are not hidden. isVisibleTo() asks
    // relative to the table, so a label kept but hidden does not count as shown.
    auto shownHeaders = [&] {
        QStringList out;
        for (platform::Label* label : settings->m_TableView()->findChildren<platform::Label*>()) {
            if (label->isVisibleTo(settings->m_TableView()))
                out << label->text();
        }
        return out;
    };
    ASSERT_TRUE(shownHeaders().contains(text("usefull")));

    CGlobals::getGlobals()->setLanguageType(1, true);
    // Setting the language alone does not reach an open screen; this call makes the screens take
    // their texts again.
    CUserOpToFlush::flushLanguage();
    const QList<QStringList>& keys = CSetControllerBase::rowKeys();
    for (int s = 0; s < keys.size(); ++s) {
        for (int r = 0; r < keys[s].size(); ++r) {
            const QString zh = CLanguageManager::getGlobalValueByKey(keys[s][r]);
            // Checks the stored titles and, below, the cell made from them. value() gives an empty
            // result outside the range, so a missing row fails the comparison and does not crash.
            EXPECT_EQ(settings->m_TableValues().value(s).value(r), zh) << keys[s][r].toStdString();
            EXPECT_EQ(settings->m_TableView()->cellForRowAtIndexPath({s, r}).text, zh);
        }
    }
    // Back to the top, so that the first header is among the labels in use when they are read
    // again.
    settings->m_TableView()->scrollToRowAtIndexPath({0, 0});
    QApplication::processEvents();
    EXPECT_TRUE(shownHeaders().contains(CLanguageManager::getGlobalValueByKey("usefull")));
    // The English header must be gone as well: a new label laid over the old one would pass the
    // check above alone.
    EXPECT_FALSE(shownHeaders().contains("General"));
    // The reset item draws itself through a button of its own, so its title has to change apart
    // from the rows.
    auto* reset = qobject_cast<platform::Button*>(settings->m_AllSetChangeToNormal()->customView());
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->title(), CLanguageManager::getGlobalValueByKey("reSet"));
}

// The standard page transition chosen through the window, then a restart:
// the settings tab, opened by a tap on its tab, shows every switch of the
// rows on screen at the right end of its row, clear of the row's title.
TEST_F(SettingsScreen, SwitchesSitBesideTheirTitlesAfterARestartWithTheStandardTransition)
{
    for (const auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        SCOPED_TRACE(idiom == platform::Device::Idiom::Pad ? "pad" : "phone");
        CSetController* settings = launch(idiom);
        ASSERT_TRUE(settings);
        platform::TableView* table = settings->m_TableView();
        const platform::IndexPath effectRow = CSetControllerBase::indexPathForKey(QStringLiteral("interfaceChangeEffect"));
        table->scrollToRowAtIndexPath(effectRow);
        // Tapped through the viewport at the row's centre, like a finger, so the choice takes the
        // same way as a user's.
        testsupport::tapAt(table->viewport(), table->rectForRowAtIndexPath(effectRow).center());
        auto* effects = shownPage<CEffectEditController>();
        ASSERT_TRUE(effects);
        platform::TableView* effectTable = effects->m_TableView();
        // The first row of section 1. Choosing it must store effect section 1, which the run after
        // the restart has to find again.
        effectTable->scrollToRowAtIndexPath({1, 0});
        testsupport::tapAt(effectTable->viewport(), effectTable->rectForRowAtIndexPath({1, 0}).center());
        ASSERT_EQ(CGlobals::getGlobals()->getEffectSection(), 1);

        // A restart: nothing of the last run is left but the home's files.
        closeApp();
        // The effect manager and the settings live on beside the app object. Unless both are
        // dropped, the second run would see the values in memory and not those read from the
        // files.
        CEffectManagerNew::clearEffectManagerNew();
        CGlobals::resetForTesting();
        platform::Device::setIdiom(idiom);
        // Started by hand and not through launch(), because the settings tab has to be opened by a
        // tap on the tab bar with the stored transition.
        m_App = std::make_unique<TarnvelAppDelegate>();
        m_App->didFinishLaunching({});
        CMainController* main = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] {
            main = CControllerManager::getMainController();
            return main && main->isOnScreen() && !m_App->m_Window()->isInTransition();
        }));
        ASSERT_EQ(CGlobals::getGlobals()->getEffectSection(), 1);
        // The controllers of the first run are gone, so the settings and, further down, the table
        // are fetched again from the new run.
        settings = CControllerManager::getSetController();
        platform::TabBar* bar = main->tabBar();
        // The place of the tab is looked up among the controllers, so the tap finds it whatever
        // order the tabs are in.
        testsupport::tapAt(bar, bar->itemRect(int(main->viewControllers().indexOf(settings))).center());
        // Positions are only meaningful after the transition: while it runs, the page may still be
        // on its way.
        ASSERT_TRUE(testsupport::waitFor([&] { return settings->isOnScreen() && !m_App->m_Window()->isInTransition(); }));
        QApplication::processEvents();

        table = settings->m_TableView();
        const QRect visible = table->viewport()->rect();
        int seen = 0;
        for (const QStringList& section : CSetControllerBase::rowKeys()) {
            for (const QString& key : section) {
                platform::Switch* onOff = settings->switchForKey(key);
                const platform::IndexPath at = CSetControllerBase::indexPathForKey(key);
                const QRect row = table->rectForRowAtIndexPath(at);
                // Rows without a switch and rows not fully in view are left out, since only a row
                // on screen has its switch placed for certain.
                if (!onOff || !visible.contains(row))
                    continue;
                SCOPED_TRACE(key.toStdString());
                ++seen;
                ASSERT_TRUE(onOff->isVisible());
                // The switch's own coordinates are turned into those of the viewport, the same
                // ones the row rectangle uses, so the two can be compared.
                const QRect place(onOff->mapTo(table->viewport(), QPoint(0, 0)), onOff->size());
                EXPECT_TRUE(row.contains(place)) << "inside its row";
                EXPECT_GT(place.left(), row.center().x()) << "at the right end";
                const platform::TableViewCell cell = table->cellForRowAtIndexPath(at);
                // The title starts 12 after the picture. With a picture ending at 44 and a title
                // 100 wide the switch has to begin beyond 156.
                const int titleEnd = table->imageRectForRowAtIndexPath(at).right() + 12
                    + QFontMetrics(cell.font).horizontalAdvance(cell.text);
                EXPECT_GT(place.left(), titleEnd) << "clear of the title";
                // The window hands a tap on it to the switch.
                EXPECT_EQ(testsupport::widgetAt(table->viewport(), place.center()), onOff);
            }
        }
        // Guards the loop itself: if the filter skipped all rows, none of the checks above would
        // have run and the test would still pass.
        EXPECT_GE(seen, 4) << "the first rows are on screen";
        closeApp();
        CEffectManagerNew::clearEffectManagerNew();
        testsupport::prepareLaunch(idiom);
    }
}

// For the eye: the top and the end of the table, phone and pad, English and
// Chinese.
TEST_F(SettingsScreen, Pictures)
{
    for (const int language : {2, 1}) {
        for (const auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
            // The settings file goes first and the memory after it, so each picture starts from
            // the defaults with only the language changed.
            QFile::remove(settingsDocuments() + "/global.plist");
            CGlobals::resetForTesting();
            CGlobals::getGlobals()->setLanguageType(language, true);
            CSetController* settings = launch(idiom);
            ASSERT_TRUE(settings);
            const QString name = QStringLiteral("settings-%1-%2")
                                     .arg(idiom == platform::Device::Idiom::Pad ? "pad" : "phone",
                                          language == 1 ? "zh" : "en");
            // The names carry device and language, such as settings-pad-zh-top, so the four rounds
            // do not write over each other.
            EXPECT_FALSE(testsupport::ScreenWindow::shotOf(m_App->m_Window(), name + "-top").isNull());
            platform::TableView* table = settings->m_TableView();
            // The greatest offset at which the view is still filled: 1500 of content in a view of
            // 600 gives 900, with the last row at the bottom edge.
            table->setContentOffset({0, table->contentHeight() - table->visibleHeight()});
            testsupport::ScreenWindow::shotOf(settings->view(), name + "-end");
            closeApp();
        }
    }
}

// For the eye: the banner on the settings and the other-apps page over it,
// with a two-app list, phone and pad, English and Chinese.
TEST_F(SettingsScreen, PromotionPictures)
{
    const QString list = testsupport::home() + QStringLiteral("/two-apps.plist");
    ASSERT_TRUE(testsupport::writeFile(list, R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>a</key><dict><key>enname</key><string>Tarnvel Sketch</string><key>cnname</key><string>Tarnvel 速写</string>
  <key>endesc</key><string>Draw with Python in a minute</string><key>cndesc</key><string>一分钟用 Python 画图</string>
  <key>icon</key><string>tarnvel.png</string><key>id</key><string>111</string></dict>
<key>b</key><dict><key>enname</key><string>Tarnvel Notes</string><key>cnname</key><string>Tarnvel 笔记</string>
  <key>endesc</key><string>Notes that run their code</string><key>cndesc</key><string>能运行代码的笔记</string>
  <key>icon</key><string>tarnvel.png</string><key>id</key><string>222</string></dict>
</dict></plist>)"));
    // Set once for all four rounds. The override belongs to the class and not to the app object,
    // so it outlasts each closeApp().
    CMyAppController::setAppSetPathForTesting(list);
    // A fixed pick keeps the banner the same in each picture, whatever the number of ticks before
    // it is taken.
    CGADAndIAdViews::setRandomForTesting([] { return 1u; });
    for (const int language : {2, 1}) {
        for (const auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
            CGlobals::getGlobals()->setLanguageType(language, true);
            CSetController* settings = launch(idiom);
            ASSERT_TRUE(settings);
            const QString name = QStringLiteral("promo-%1-%2")
                                     .arg(idiom == platform::Device::Idiom::Pad ? "pad" : "phone",
                                          language == 1 ? "zh" : "en");
            CUserOpToFlush::clearOrShowAds(true);
            ASSERT_TRUE(settings->m_GadAndIadViews());
            QWidget* strip = settings->m_GadAndIadViews()->m_SelfIdView();
            EXPECT_TRUE(strip->isVisible());
            EXPECT_EQ(strip->geometry().bottom(), settings->view()->rect().bottom());
            // Nothing left of the tab change covers it in the window.
            QWidget* window = m_App->m_Window();
            // childAt() gives the frontmost child at that point, which may be a label or picture
            // within the strip, so a descendant counts as well. Anything else would mean that
            // something lies over the banner.
            QWidget* shownThere = window->childAt(strip->mapTo(window, strip->rect().center()));
            EXPECT_TRUE(shownThere == strip || strip->isAncestorOf(shownThere));
            testsupport::ScreenWindow::shotOf(settings->view(), name + "-banner");
            // The banner is switched off before the page opens, so the second picture shows the
            // list alone.
            CUserOpToFlush::clearOrShowAds(false);
            tap(settings, "recommend");
            auto* apps = testsupport::shownPage<CMyAppController>(m_App.get());
            ASSERT_TRUE(apps);
            EXPECT_EQ(apps->numberOfRowsInSection(apps->m_TableView(), 0), 2);
            testsupport::ScreenWindow::shotOf(m_App->m_Window(), name + "-recommend");
            closeShownPage(settings);
            closeApp();
        }
    }
    // The fixture's TearDown does not touch these two overrides, so the test clears them itself
    // for the ones that follow.
    CMyAppController::setAppSetPathForTesting(QString());
    CGADAndIAdViews::setRandomForTesting({});
}

} // namespace

