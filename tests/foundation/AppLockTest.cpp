// The app lock: the stored form of the pattern, drawing a pattern with the
// mouse, the guarded places, wrong patterns and the wait, the lock that
// cannot be left without the pattern, the launch and return locks, and the
// password and place pages.
#include "editor/screens/CEditFileController.h"
#include "files/screens/GIAccordionViewController.h"
#include "foundation/shell/CChooseLockPlaceController.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/shell/CFaceID.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CLockKeyHash.h"
#include "foundation/shell/CLockUseOp.h"
#include "foundation/shell/CMainController.h"
#include "foundation/engine/CMd5UseFuncs.h"
#include "foundation/shell/CPassWordSetController.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/shell/DrawPatternLockView.h"
#include "foundation/shell/DrawPatternLockViewController.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/TableView.h"
#include "platform/widgets/Window.h"
#include "tests/support/Finger.h"
#include "tests/support/PatternLock.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString lockText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// Where the settings lie on disk. Tests delete, write and read these files directly, past
// CGlobals.
QString documentsFile(const char* name)
{
    return platform::PlatformPaths::documents() + QLatin1Char('/') + QString::fromLatin1(name);
}

using testsupport::drawDots;
using testsupport::topLock;

// Every test starts without stored settings, without animations and with a clock it moves by hand.
// CGlobals holds the password, the places' flags and the count of wrong tries.
// CGlobals::resetForTesting() drops the copy in memory, so the next getGlobals() reads
// global.plist again; the tests use this to stand for a restart of the app.
class AppLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Animation::setEnabled(false);
        // The files go before resetForTesting(), so that the settings loaded next find nothing
        // from an earlier test.
        QFile::remove(documentsFile("global.plist"));
        QFile::remove(documentsFile("globaltabbars.plist"));
        CGlobals::resetForTesting();
        CControllerManager::clearForTesting();
        CGlobals::getGlobals()->setLanguageType(2, false);
        // The lambda holds this, so TearDown has to take the clock away before the fixture is
        // destroyed.
        CLockUseOp::setClockForTesting([this] { return now; });
    }
    void TearDown() override
    {
        CLockUseOp::setClockForTesting(nullptr);
        platform::Animation::setEnabled(true);
    }

    // Presents the lock screen over the window's root and waits for it.
    DrawPatternLockViewController* showLock(testsupport::ScreenWindow& screen, bool canGoBack)
    {
        // With canGoBack false the lock gets no back button and leaves only for the right pattern.
        DrawPatternLockViewController* lock = CLockUseOp::showEnterLockController(canGoBack, screen.root);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(testsupport::waitFor([&] { return lock->isOnScreen() && !screen.window->isInTransition(); }));
        // The dots are placed from the view's size. Drawing aims at their centres, so size and
        // layout must be final before a test draws.
        screen.view()->window()->resize(screen.window->size());
        lock->layoutIfNeeded();
        return lock;
    }

    // In milliseconds. It stands still unless a test adds to it, so a wait of 30 s costs no real
    // time.
    qint64 now = 1'800'000'000'000;
};

// A key has two digits for each dot, so dots 1, 2, 3 give 010203. The salted form is
// $pbkdf2-sha256$rounds$salt$hash; the legacy form is a bare MD5.
TEST(CLockKeyHash, SaltedFormAndLegacyForm)
{
    const QString stored = CLockKeyHash::hashKey(QStringLiteral("010203"));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$pbkdf2-sha256$120000$"))) << stored.toStdString();
    EXPECT_FALSE(CLockKeyHash::isLegacy(stored));
    EXPECT_NE(CLockKeyHash::hashKey(QStringLiteral("010203")), stored) << "each hash gets its own salt";
    const QString legacy = CMd5UseFuncs::encodePassword(QStringLiteral("010203"));
    // The replacement depends on the old ending, so the last character is sure to change: a hash
    // ending in A gets BB, any other gets AA.
    const QString tampered = stored.left(stored.size() - 2) + (stored.endsWith(QLatin1Char('A')) ? "BB" : "AA");
    // Besides right and wrong keys, these are records that must be refused whatever the key. An
    // empty record matches nothing, not even an empty key, and the MD5 is compared with its case.
    // Split at '$', a stored form has an empty part 0, the mark, the rounds, the salt and, as part
    // 4, the hash; the bad records change the mark, the rounds or the number of parts. 999999999
    // rounds would be over 8000 times the work of a normal check.
    struct Case {
        const char* key;
        QString stored;
        bool matches;
    } cases[] = {
        {"010203", stored, true},
        {"010204", stored, false},
        {"", stored, false},
        {"010203", legacy, true},
        {"010204", legacy, false},
        {"010203", legacy.toUpper(), false},
        {"010203", tampered, false},
        {"010203", QString(), false},
        {"", QString(), false},
        {"010203", QStringLiteral("$pbkdf2-sha256$0$AAAA$AAAA"), false},
        {"010203", QStringLiteral("$pbkdf2-sha256$999999999$AAAA$") + stored.section('$', 4, 4), false},
        {"010203", QStringLiteral("$pbkdf2-sha1$120000$") + stored.section('$', 3), false},
        {"010203", stored + QStringLiteral("$"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CLockKeyHash::matches(QString::fromLatin1(c.key), c.stored), c.matches)
            << c.key << " / " << c.stored.toStdString();
}

// Python reads the stored form from global.plist and checks it with its own
// PBKDF2: the format is what it says.
TEST_F(AppLockTest, StoredPasswordIsASaltedHashPythonCanCheck)
{
    // With true the password has to be in global.plist when the call returns, because Python opens
    // the file right after it.
    CGlobals::getGlobals()->setPassword(QStringLiteral("0105090807"), true);
    // The split leaves an empty part before the first '$', which goes to _. Salt and hash are
    // base64 without padding, so b() adds it: 16 bytes of salt are 22 characters and -22 % 4 gives
    // two '='. The second digest uses a key that differs in its last digit and must not match.
    const auto r = testsupport::python(
        "import plistlib,sys,base64,hashlib\n"
        "p=plistlib.load(open(sys.argv[1],'rb'))['password']\n"
        "_,mark,n,salt,dk=p.split('$')\n"
        "b=lambda s: base64.b64decode(s+'='*(-len(s)%4))\n"
        "ok=hashlib.pbkdf2_hmac('sha256',sys.argv[2].encode(),b(salt),int(n))==b(dk)\n"
        "bad=hashlib.pbkdf2_hmac('sha256',b'0105090808',b(salt),int(n))==b(dk)\n"
        "print(mark, ok, bad, len(b(salt)))\n",
        {documentsFile("global.plist"), QStringLiteral("0105090807")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), QByteArray("pbkdf2-sha256 True False 16"));
}

// The key of a mouse drag over the dots.
TEST_F(AppLockTest, DrawnPatternGivesTheKey)
{
    // A key of one dot that no case below draws, so no case can open the lock and take the screen
    // away.
    CGlobals::getGlobals()->setPassword(QStringLiteral("01"), true);
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        testsupport::ScreenWindow screen(idiom);
        DrawPatternLockViewController* lock = showLock(screen, true);
        // A key that the check refuses leaves the screen up; the handler
        // keeps it from counting as a wrong try.
        QStringList keys;
        lock->setKeyHandler([&](const QString& key) { keys << key; });
        // Each number adds two digits the first time it is met and nothing after that: 1, 2, 1, 2,
        // 3 gives 010203, and the second 0 of 1, 0, 4, 0, 7 leaves no trace. A drawing that meets
        // nothing gives an empty key.
        const struct {
            QList<int> dots;
            const char* key;
        } cases[] = {
            {{1, 2, 3}, "010203"},
            {{1, 5, 9}, "010509"},
            {{7, 4, 1, 2, 3, 6, 9}, "07040102030609"},
            {{4, 0, 5}, "040005"},
            {{1, 0, 4, 0, 7}, "01000407"},
            {{1, 2, 1, 2, 3}, "010203"},
            {{-1}, ""},
        };
        for (const auto& c : cases) {
            keys.clear();
            EXPECT_EQ(drawDots(lock, c.dots).toStdString(), c.key);
            // The handler's keys are joined with commas, so a drawing reported twice would fail
            // here.
            EXPECT_EQ(keys.join(',').toStdString(), c.key);
        }
        // The dots sit on a 3x3 grid, 1 2 3 on top.
        DrawPatternLockView* area = lock->m_DrawPatternLockView();
        for (int n = 1; n <= 9; ++n) {
            // In an area 300 wide and high, dot 6 is in column 5 % 3 = 2 and row 5 / 3 = 1, so its
            // centre is expected at x = 50 + 100 * 2 = 250 and y = 50 + 100 * 1 = 150. The 2
            // pixels allow for rounding.
            const QPoint c = area->dotWithTag(n)->geometry().center();
            EXPECT_NEAR(c.x(), area->width() / 3 / 2 + area->width() / 3 * ((n - 1) % 3), 2) << n;
            EXPECT_NEAR(c.y(), area->height() / 3 / 2 + area->height() / 3 * ((n - 1) / 3), 2) << n;
        }
    }
}

// Which place the lock guards: a password and the place's flag.
TEST_F(AppLockTest, PlacesAreGuardedOnlyWithAPasswordAndTheirFlag)
{
    testsupport::ScreenWindow screen;
    CGlobals* g = CGlobals::getGlobals();
    using Show = bool (*)(bool, platform::ViewController*);
    const struct {
        long place;
        Show show;
    } areas[] = {
        {CLockUseOp::MyLearn, &CLockUseOp::showEnterLockControllerForOpenMyLearn},
        {CLockUseOp::MyCode, &CLockUseOp::showEnterLockControllerForOpenMyCode},
        {CLockUseOp::MyFile, &CLockUseOp::showEnterLockControllerForOpenMyFile},
    };
    for (bool password : {false, true}) {
        // An empty password means that no lock is set, whatever the flags say.
        g->setPassword(password ? QStringLiteral("010203") : QString(), true);
        for (bool flag : {true, false}) {
            // All five places get the same flag, so the launch and return checks below follow it
            // together with the three areas.
            for (long place = 0; place <= 4; ++place)
                g->setPasswordPost(place, flag, true);
            SCOPED_TRACE(std::string(password ? "password" : "none") + (flag ? " on" : " off"));
            const bool guarded = password && flag;
            EXPECT_EQ(CLockUseOp::isshowEnterLockControllerForOpen(), guarded);
            EXPECT_EQ(CLockUseOp::isShowEnterLockControllerForEnter(), guarded);
            for (const auto& area : areas) {
                EXPECT_EQ(area.show(false, screen.root), guarded) << area.place;
                DrawPatternLockViewController* lock = topLock(screen.window.get());
                EXPECT_EQ(lock != nullptr, guarded);
                if (lock) {
                    // The lock before an area can be left again, unlike the one at launch.
                    EXPECT_TRUE(lock->m_IsCanGoBack);
                    screen.root->dismissViewControllerAnimated(false);
                    // The lock has to be gone before the next step, or topLock() would find this
                    // one and take it for the next area's.
                    ASSERT_TRUE(testsupport::waitFor([&] { return !topLock(screen.window.get()); }));
                }
                int opened = 0;
                // Returns whether a lock was put up. Without one the callback has already run when
                // the call returns; with one it is held back, and dismissing the lock does not run
                // it.
                EXPECT_EQ(CLockUseOp::openGuardedArea(area.place, screen.root, [&] { ++opened; }), guarded);
                EXPECT_EQ(opened, guarded ? 0 : 1);
                if (guarded) {
                    screen.root->dismissViewControllerAnimated(false);
                    // The held callback refers to opened, which ends with this round, so the lock
                    // that holds it must be gone first.
                    ASSERT_TRUE(testsupport::waitFor([&] { return !topLock(screen.window.get()); }));
                }
            }
        }
    }
    // Only the place's own flag counts.
    for (long place = 0; place <= 4; ++place)
        g->setPasswordPost(place, place != CLockUseOp::MyCode, true);
    EXPECT_FALSE(CLockUseOp::showEnterLockControllerForOpenMyCode(true, screen.root));
    EXPECT_TRUE(CLockUseOp::isGuarded(CLockUseOp::MyFile));
}

// A guarded area opens after the right pattern only; going back opens nothing.
TEST_F(AppLockTest, GuardedAreaOpensAfterTheRightPatternOnly)
{
    CGlobals::getGlobals()->setPassword(QStringLiteral("010203"), true);
    testsupport::ScreenWindow screen;
    int opened = 0;
    ASSERT_TRUE(CLockUseOp::openGuardedArea(CLockUseOp::MyCode, screen.root, [&] { ++opened; }));
    DrawPatternLockViewController* lock = nullptr;
    // The condition also stores the lock it finds, and the lines below draw on that one.
    ASSERT_TRUE(testsupport::waitFor([&] { return (lock = topLock(screen.window.get())) && lock->isOnScreen(); }));
    lock->layoutIfNeeded();
    drawDots(lock, {1, 2, 4});
    EXPECT_EQ(lock->m_NoteLabel()->text().toStdString(), lockText("passwordErr").toStdString());
    EXPECT_EQ(opened, 0);
    // Ctrl+Escape is the back button here: the lock goes, the area stays shut.
    QTest::keyClick(lock->view(), Qt::Key_Escape, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitFor([&] { return !topLock(screen.window.get()); }));
    EXPECT_EQ(opened, 0);

    // Going back spent the first request, so the area is asked for anew and gets a new lock.
    ASSERT_TRUE(CLockUseOp::openGuardedArea(CLockUseOp::MyCode, screen.root, [&] { ++opened; }));
    ASSERT_TRUE(testsupport::waitFor([&] { return (lock = topLock(screen.window.get())) && lock->isOnScreen(); }));
    lock->layoutIfNeeded();
    drawDots(lock, {1, 2, 3});
    ASSERT_TRUE(testsupport::waitFor([&] { return opened == 1; }));
    // Checked at once, without another wait: when the area's callback runs, the lock is already
    // gone.
    EXPECT_FALSE(topLock(screen.window.get()));
}

// A lock without a way back: Ctrl+Escape, a page opened or a dismissal asked
// for from below change nothing; the right pattern removes it, and the page
// asked for meanwhile comes after it.
TEST_F(AppLockTest, LockWithoutWayBackYieldsOnlyToThePattern)
{
    CGlobals::getGlobals()->setPassword(QStringLiteral("010203"), true);
    testsupport::ScreenWindow screen;
    DrawPatternLockViewController* lock = showLock(screen, false);
    EXPECT_TRUE(lock->m_NavigationItem()->leftBarButtonItems().isEmpty());

    // Three ways out are tried in turn: the back key, the back action and a reported biometric
    // success. None of them may stand in for the pattern here.
    QTest::keyClick(lock->view(), Qt::Key_Escape, Qt::ControlModifier);
    lock->gotoBack();
    lock->faceIDAuthorizeSuccess();
    auto* page = new platform::ViewController;
    // The page may be deleted once it is dismissed. QPointer then turns null, where a plain
    // pointer would dangle.
    QPointer<platform::ViewController> shownPage(page);
    bool pagesCameFirst = false;
    CUseOpForPubFuncs::showSetPassWordController(CFunction::getNeedUseViewController());
    screen.root->presentViewController(page, false);
    // The completion runs when the dismissal is done at last. It notes whether the page had been
    // loaded and the lock was gone by then, which tells the order of the held requests.
    screen.root->dismissViewControllerAnimated(false, [&] {
        pagesCameFirst = shownPage && shownPage->isViewLoaded() && !topLock(screen.window.get());
    });
    // Runs whatever the calls above have posted, so that a request slipping past the lock would
    // show in the next two checks.
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(topLock(screen.window.get()), lock);
    EXPECT_TRUE(lock->isOnScreen());

    // The same dots backwards give 030201: the order is part of the key.
    drawDots(lock, {3, 2, 1});
    EXPECT_EQ(topLock(screen.window.get()), lock);
    drawDots(lock, {1, 2, 3});
    // The lock went; the held requests ran after it, in order: the password
    // page, the page, and the dismissal of both.
    ASSERT_TRUE(testsupport::waitFor([&] {
        // A chain of one is the window's root alone, so both pages have come and gone.
        return platform::ViewController::presentationChain(screen.window.get()).size() == 1
            && !screen.window->isInTransition();
    }));
    EXPECT_TRUE(pagesCameFirst);
}

// The desktop has no biometric sensor: the check answers "not supported",
// after the call, and nothing else.
TEST(CFaceID, AnswersNotSupportedOnly)
{
    struct Recorder : CFaceIDDelegate {
        QStringList heard;
        void faceIDAuthorizeSuccess() override { heard << "success"; }
        void faceIDAuthorizeFailure() override { heard << "failure"; }
        void faceIDAuthorizeNotSupport() override { heard << "notSupport"; }
        void faceIDAuthorizeTouchIDNotAvailable() override { heard << "notAvailable"; }
    } recorder;
    QObject context;
    CFaceID::startCFaceIDWithMessage(QStringLiteral("   "), QString(), &recorder, &context);
    // Nothing may be heard before the call returns; the answer comes through the event loop, so a
    // caller can finish its own setup first.
    EXPECT_TRUE(recorder.heard.isEmpty());
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(recorder.heard, QStringList{QStringLiteral("notSupport")});
    // A null delegate is allowed: the answer is dropped, and the recorder still holds its single
    // entry.
    CFaceID::startCFaceIDWithMessage(QStringLiteral("   "), QString(), nullptr, &context);
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(recorder.heard.size(), 1);
}

// Wrong patterns: after five in a row the lock takes none for 30 s, also
// across a restart; the time left is shown.
TEST_F(AppLockTest, FiveWrongPatternsMeanAWaitThatSurvivesARestart)
{
    // The first block plays the app before the restart. Its window is destroyed at the closing
    // brace, and only the saved settings carry over to the second half.
    CGlobals::getGlobals()->setPassword(QStringLiteral("010203"), true);
    {
        testsupport::ScreenWindow screen;
        DrawPatternLockViewController* lock = showLock(screen, false);
        for (int i = 1; i <= 4; ++i) {
            drawDots(lock, {1, 2, 4});
            EXPECT_EQ(CGlobals::getGlobals()->getLockFailNum(), i);
        }
        // A click that met no dot tells nothing and is not counted.
        drawDots(lock, {-1});
        EXPECT_EQ(CGlobals::getGlobals()->getLockFailNum(), 4);
        drawDots(lock, {1, 2, 4});
        // The full 30 s are left, because the clock has not moved since the fifth try.
        EXPECT_EQ(CLockUseOp::waitLeftMs(), CLockUseOp::kWaitMs);
        EXPECT_EQ(lock->m_NoteLabel()->text().toStdString(), lockText("lockWaitSeconds").arg(30).toStdString());
        screen.shot(QStringLiteral("lock-wait"));
        // 30000 - 12400 = 17600 ms are left. The note rounds up to 18 s, so it does not promise
        // the end too early.
        now += 12'400;
        drawDots(lock, {1, 2, 3});
        EXPECT_EQ(topLock(screen.window.get()), lock) << "the right pattern waits too";
        EXPECT_EQ(lock->m_NoteLabel()->text().toStdString(), lockText("lockWaitSeconds").arg(18).toStdString());
        screen.root->dismissViewControllerAnimated(false); // the test's own way out
    }
    // Drops the settings in memory; the end of the wait must now come from the file.
    CGlobals::resetForTesting();
    EXPECT_EQ(CLockUseOp::waitLeftMs(), 30'000 - 12'400);
    // Even the right key is refused while the wait lasts, and the refusal needs neither a
    // controller nor a callback.
    EXPECT_FALSE(CLockUseOp::checkPassWord(QStringLiteral("010203"), nullptr, nullptr, {}));
    // A clock set back does not stretch the wait beyond one wait.
    now -= 3'600'000;
    EXPECT_EQ(CLockUseOp::waitLeftMs(), CLockUseOp::kWaitMs);
    // Only 30 s are added after the hour taken away, so the first end is still almost an hour off.
    // The lock is open to tries again below, which means the shortened wait has replaced the saved
    // end and was not just reported.
    now += CLockUseOp::kWaitMs;
    int done = 0;
    testsupport::ScreenWindow screen;
    DrawPatternLockViewController* lock = showLock(screen, false);
    EXPECT_EQ(lock->m_NoteLabel()->text().toStdString(), lockText("enterPassword").toStdString());
    EXPECT_TRUE(CLockUseOp::checkPassWord(QStringLiteral("010203"), screen.root, lock, [&] { ++done; }));
    ASSERT_TRUE(testsupport::waitFor([&] { return done == 1; }));
    // The right key clears both the count and the end of the wait, so the next wrong try counts as
    // the first.
    EXPECT_EQ(CGlobals::getGlobals()->getLockFailNum(), 0);
    EXPECT_EQ(CGlobals::getGlobals()->getLockWaitUntil(), 0);
}

// A record of an older version holds the bare MD5: it opens the lock and is
// replaced by the salted form.
TEST_F(AppLockTest, LegacyMd5IsAcceptedThenUpgraded)
{
    // Python writes the whole settings file with a bare MD5 of 0105. The reset that follows is
    // needed for CGlobals to read it.
    const auto r = testsupport::python(
        "import plistlib,sys,hashlib\n"
        "plistlib.dump({'newVersionUpdate':8,'password':hashlib.md5(b'0105').hexdigest()},open(sys.argv[1],'wb'))",
        {documentsFile("global.plist")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    CGlobals::resetForTesting();
    ASSERT_TRUE(CLockKeyHash::isLegacy(CGlobals::getGlobals()->getPassword()));
    testsupport::ScreenWindow screen;
    DrawPatternLockViewController* lock = showLock(screen, false);
    drawDots(lock, {1, 4});
    EXPECT_TRUE(CLockKeyHash::isLegacy(CGlobals::getGlobals()->getPassword())) << "a wrong key changes nothing";
    // Only a right key can be upgraded: the drawn key is what the salted form is made from, since
    // the MD5 cannot be turned back into it.
    drawDots(lock, {1, 5});
    ASSERT_TRUE(testsupport::waitFor([&] { return !topLock(screen.window.get()); }));
    // Reads the settings anew, so the salted form is shown to be in the file and not just in
    // memory.
    CGlobals::resetForTesting();
    const QString stored = CGlobals::getGlobals()->getPassword();
    EXPECT_TRUE(CLockKeyHash::isSalted(stored)) << stored.toStdString();
    EXPECT_TRUE(CLockKeyHash::matches(QStringLiteral("0105"), stored));
}

// Launch and return: the opening lock keeps the tab bar away until the
// pattern; the return lock comes once however often the app goes and comes.
TEST_F(AppLockTest, LaunchAndReturnLocks)
{
    platform::Device::setIdiom(platform::Device::Idiom::Phone);
    CGlobals::getGlobals()->setPassword(QStringLiteral("010203"), true);
    TarnvelAppDelegate app;
    app.didFinishLaunching({});
    DrawPatternLockViewController* lock = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] { return (lock = topLock(app.m_Window())) && lock->isOnScreen(); }));
    EXPECT_FALSE(lock->m_IsCanGoBack);
    ASSERT_TRUE(testsupport::drainPosted());
    CMainController* main = CControllerManager::getMainController();
    ASSERT_NE(main, nullptr);
    // The main controller already exists at this point but is kept off the screen until the lock
    // has gone.
    EXPECT_FALSE(main->isOnScreen());
    // Going away and back while it is up shows no second lock.
    app.didEnterBackground();
    app.willEnterForeground();
    ASSERT_TRUE(testsupport::drainPosted());
    // One controller below and the lock over it make 2; a second lock would make 3.
    EXPECT_EQ(platform::ViewController::presentationChain(app.m_Window()).size(), 2);
    lock->layoutIfNeeded();
    drawDots(lock, {1, 2, 3});
    ASSERT_TRUE(testsupport::waitFor([&] { return main->isOnScreen() && !topLock(app.m_Window()); }));

    // Each round leaves and returns twice before the pattern is drawn. The second round shows that
    // the lock comes again after it was opened, and that the document opened in the first has left
    // nothing behind.
    for (int round = 0; round < 2; ++round) {
        app.didEnterBackground();
        app.willEnterForeground();
        app.didEnterBackground();
        app.willEnterForeground();
        ASSERT_TRUE(testsupport::waitFor([&] { return (lock = topLock(app.m_Window())) && lock->isOnScreen(); }));
        // After launch two controllers stand below, so a single lock makes 3.
        EXPECT_EQ(platform::ViewController::presentationChain(app.m_Window()).size(), 3) << "one lock";
        EXPECT_TRUE(CUseOpForPubFuncs::isEnterFromBackGroundOnce());
        lock->layoutIfNeeded();
        if (round == 0) {
            // A document handed to the app behind the lock opens after it.
            const QString doc = testsupport::home() + QStringLiteral("/tmp/behind-the-lock.txt");
            ASSERT_TRUE(testsupport::writeFile(doc, "print(1)\n"));
            // The request must wait: after the posted work has run, the same lock is still on top.
            app.openUrl(doc);
            ASSERT_TRUE(testsupport::drainPosted());
            EXPECT_EQ(topLock(app.m_Window()), lock);
            drawDots(lock, {1, 2, 3});
            // The file manager on its folder, the document's page over it.
            ASSERT_TRUE(testsupport::waitFor([&] {
                // The casts give null for any other controller, so the wait goes on until the
                // document's page is on top, with the file manager as its presenter and no
                // transition running.
                auto* page = dynamic_cast<CEditFileController*>(CFunction::getNeedUseViewController());
                return page && page->m_FullPath().endsWith(QStringLiteral("/behind-the-lock.txt"))
                    && dynamic_cast<GIAccordionViewController*>(CFunction::getPresentingViewController(page))
                    && !app.m_Window()->isInTransition();
            }));
            EXPECT_FALSE(topLock(app.m_Window()));
            // Dismissing from the main controller takes down the page and the file manager under
            // it in one go.
            main->dismissViewControllerAnimated(false);
        } else {
            drawDots(lock, {1, 2, 3});
        }
        ASSERT_TRUE(testsupport::waitFor([&] { return !topLock(app.m_Window()) && main->isOnScreen(); }));
        // The flag is set while the return lock is up and is cleared some time after. The next
        // round must not begin before that.
        ASSERT_TRUE(testsupport::waitFor([&] { return !CUseOpForPubFuncs::isEnterFromBackGroundOnce(); }));
    }
    // With the return unguarded nothing comes.
    CGlobals::getGlobals()->setPasswordPost(CLockUseOp::EnterForeground, false, true);
    app.didEnterBackground();
    app.willEnterForeground();
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_FALSE(topLock(app.m_Window()));
}

// The password page: a pattern drawn twice is stored; two different ones
// store nothing; the place page flips and saves a place.
TEST_F(AppLockTest, PasswordPageTakesAPatternDrawnTwice)
{
    testsupport::ScreenWindow screen;
    CUseOpForPubFuncs::showSetPassWordController(screen.root);
    CPassWordSetController* page = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        page = qobject_cast<CPassWordSetController*>(CFunction::getNeedUseViewController());
        return page && page->isOnScreen();
    }));
    // Asks the table again on each call, so the same row can be read before and after its text
    // changes.
    auto rowText = [&](int section, int row) {
        return page->m_TableView()->cellForRowAtIndexPath({section, row}).text;
    };
    EXPECT_EQ(rowText(0, 0), lockText("openPassWord"));
    // The second row cannot be chosen until a password is set; the same row is checked again once
    // one is.
    EXPECT_FALSE(page->m_TableView()->cellForRowAtIndexPath({0, 1}).selectable);
    screen.shot(QStringLiteral("lock-password-page"));
    // Waits for a lock that is on top and at rest, then checks which step it asks for by its note.
    // A lambda that returns a value cannot use ASSERT, so after a failed wait it reports the
    // failure and may return null.
    auto nextLock = [&](const char* note) {
        DrawPatternLockViewController* lock = nullptr;
        EXPECT_TRUE(testsupport::waitFor([&] {
            lock = topLock(screen.window.get());
            return lock && lock->isOnScreen() && !screen.window->isInTransition();
        }));
        if (lock) {
            lock->layoutIfNeeded();
            EXPECT_EQ(lock->m_NoteLabel()->text().toStdString(), lockText(note).toStdString());
        }
        return lock;
    };
    page->m_TableView()->tapRow({0, 0});
    // 010203 is followed by 010204, so the lock reports the mismatch. The empty drawing then moves
    // the note on to sureSetPassword but is not kept as a pattern. That is why 1, 2, 3 is wanted
    // twice more under the same note: the first is taken as the new pattern, the second confirms
    // it and has it stored.
    drawDots(nextLock("setPassword"), {1, 2, 3});
    drawDots(nextLock("sureSetPassword"), {1, 2, 4});
    drawDots(nextLock("passwordErrorAndReset"), {-1});
    EXPECT_TRUE(CGlobals::getGlobals()->getPassword().isEmpty());
    drawDots(nextLock("sureSetPassword"), {1, 2, 3});
    drawDots(nextLock("sureSetPassword"), {1, 2, 3});
    ASSERT_TRUE(testsupport::waitFor([&] { return !topLock(screen.window.get()) && page->isOnScreen(); }));
    EXPECT_TRUE(CLockUseOp::isRightKey(QStringLiteral("010203")));
    EXPECT_EQ(rowText(0, 0), lockText("closePassWord"));
    EXPECT_TRUE(page->m_TableView()->cellForRowAtIndexPath({0, 1}).selectable);

    // Section 1 leads to the page of places, where the row number is also the place's number.
    page->m_TableView()->tapRow({1, 0});
    CChooseLockPlaceController* places = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        places = qobject_cast<CChooseLockPlaceController*>(CFunction::getNeedUseViewController());
        return places && places->isOnScreen();
    }));
    EXPECT_EQ(places->m_TableView()->cellForRowAtIndexPath({0, 3}).text, lockText("myCode"));
    places->m_TableView()->tapRow({0, 3});
    // The flipped flag must come back from the file. Place 2 still being on shows that the tap
    // changed place 3 alone.
    CGlobals::resetForTesting();
    EXPECT_FALSE(CGlobals::getGlobals()->getIsOpenForLockPlace(3));
    EXPECT_TRUE(CGlobals::getGlobals()->getIsOpenForLockPlace(2));

    // Turning the lock off clears the password.
    places->dismissViewControllerAnimated(false);
    ASSERT_TRUE(testsupport::waitFor([&] { return page->isOnScreen() && !screen.window->isInTransition(); }));
    // The same row that set the password now clears it, at once and without asking for the
    // pattern.
    page->m_TableView()->tapRow({0, 0});
    EXPECT_TRUE(CGlobals::getGlobals()->getPassword().isEmpty());
    EXPECT_EQ(rowText(0, 0), lockText("openPassWord"));
}

// The lock screen as it looks, both devices and languages (a tool: saved
// when TARNVEL_SCREENSHOT_DIR is set).
TEST_F(AppLockTest, LockScreenPictures)
{
    CGlobals::getGlobals()->setPassword(QStringLiteral("010203"), true);
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
        for (int language : {2, 1}) {
            CGlobals::getGlobals()->setLanguageType(language, false);
            testsupport::ScreenWindow screen(idiom);
            DrawPatternLockViewController* lock = showLock(screen, false);
            DrawPatternLockView* area = lock->m_DrawPatternLockView();
            // The finger moves by distances, not to positions, so here keeps where it stands. In
            // an area 300 wide, going from dot 1 to dot 2 is a move by (100, 0), made in 6 steps.
            QPoint here = area->dotWithTag(1)->geometry().center();
            testsupport::Finger finger(area, here);
            for (int n : {2, 5, 8}) {
                const QPoint next = area->dotWithTag(n)->geometry().center();
                finger.moveBy(next.x() - here.x(), next.y() - here.y(), 6);
                here = next;
            }
            // Goes on past dot 8 and stays down, so the picture is taken in the middle of a
            // drawing.
            finger.moveBy(40, 10);
            const QString name = QStringLiteral("lock-%1-%2")
                                     .arg(idiom == platform::Device::Idiom::Phone ? "phone" : "pad",
                                          language == 1 ? "zh" : "en");
            const QImage shot = screen.shot(name);
            EXPECT_FALSE(shot.isNull());
            // Lifting hands in a pattern that starts 1, 2, 5, 8, which is a wrong try. The right
            // pattern after it takes the lock down and clears the count before the next picture.
            finger.lift();
            drawDots(lock, {1, 2, 3});
        }
    }
}

} // namespace
