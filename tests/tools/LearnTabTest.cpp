// The learning tab: what each row opens, the three folders behind the app
// lock, the tools menu, and the bundled lessons, whose code blocks must run.
#include "appearance/CPopupPanelRightView.h"
#include "files/screens/GIAccordionViewController.h"
#include "files/screens/GIAccordionViewController2.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CLockUseOp.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/DrawPatternLockViewController.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/NavigationController.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/TableView.h"
#include "tests/support/PatternLock.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tools/CLearnController.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QKeyEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::text;

// Drives the learning screen in a real window by tapping rows by key, then looks at what was
// pushed, presented or recorded. The web page and file manager openers are replaced with
// recorders, while the folder browser and the pattern lock are the real screens. Screens come and
// go over time, so the helpers wait for each change to settle before a test goes on. The lesson
// test at the end does without the fixture and hands the code blocks to Python.
class LearnTab : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file goes before the globals are reset, so that nothing an earlier test left in it,
        // such as a password, is there for the fresh ones.
        QFile::remove(platform::PlatformPaths::documents() + QStringLiteral("/global.plist"));
        CGlobals::resetForTesting();
        CControllerManager::clearForTesting();
        CScreenRegistry::clearForTesting();
        // The language is kept in two places, and both must agree before the screen builds its
        // texts.
        CGlobals::getGlobals()->setLanguageType(2, false);
        CLanguageManager::setGlobalLanguageType(2);
        CScreenRegistry::Pages& pages = CScreenRegistry::pages();
        // The lambda holds this, so TearDown clears the registry before the fixture goes away.
        // Returning null means there is no page to show, only an address to record.
        pages.webViewPop = [this](const QString& url) -> platform::ViewController* {
            webPages << url;
            return nullptr;
        };
        pages.fileSystem = [this](const QString& fullPath, bool isEdit, bool, platform::ViewController*,
                                  const QString&, const std::function<void()>& completion) {
            fileManagers << fullPath;
            managerEditable = isEdit;
            // Run at once, as if the file manager had finished opening, so that whatever the
            // caller left for that moment still happens.
            if (completion)
                completion();
        };
        screen = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Phone,
                                                             CLearnController::createLearnController());
        // A borrowed pointer, fetched from the manager because the controller was handed straight
        // to the window.
        learn = CControllerManager::getLearnController();
        ASSERT_TRUE(testsupport::waitFor([&] { return learn && learn->isOnScreen(); }));
    }
    void TearDown() override
    {
        // The order matters: dismissing needs both the window and the learning screen, and the
        // window goes before the registries are emptied.
        dismissAll();
        screen.reset();
        CScreenRegistry::clearForTesting();
        CControllerManager::clearForTesting();
        CGlobals::resetForTesting();
    }

    // Each row is a section of its own, so the key's place in rowKeys is the section number and
    // the row is 0: the third key is {2, 0}. An unknown key gives -1 and fails, but the assertion
    // leaves only this helper and the calling test runs on.
    void tap(const char* key)
    {
        const int section = int(CLearnController::rowKeys().indexOf(QString::fromLatin1(key)));
        ASSERT_GE(section, 0) << key;
        learn->m_TableView()->scrollToRowAtIndexPath({section, 0});
        learn->m_TableView()->tapRow({section, 0});
    }
    // Gives the last screen in the presentation chain, or null when the chain is empty. Pushed
    // screens are not looked for here; shownBrowser finds those.
    platform::ViewController* top()
    {
        const QList<platform::ViewController*> chain = platform::ViewController::presentationChain(screen->window.get());
        return chain.isEmpty() ? nullptr : chain.last();
    }
    // The browser the last tap pushed onto the tab's stack, once it is on screen.
    GIAccordionViewController2* shownBrowser()
    {
        GIAccordionViewController2* browser = nullptr;
        // The cast gives null while another kind of screen is on top, so the wait goes on until
        // the push is done. The result of the wait is dropped; callers test the returned pointer
        // instead.
        testsupport::waitFor([&] {
            browser = dynamic_cast<GIAccordionViewController2*>(learn->navigationController()->topViewController());
            return browser && browser->isOnScreen() && !screen->window->isInTransition();
        });
        return browser;
    }
    void dismissAll()
    {
        while (platform::ViewController* shown = top()) {
            // The root belongs to the window and stays; only what was presented over it is closed.
            if (shown == screen->root)
                break;
            shown->presentingViewController()->dismissViewControllerAnimated(false);
            // Closing may take a while, and without this wait the loop could meet the same screen
            // again and dismiss it twice.
            testsupport::waitFor([&] { return top() != shown; });
        }
        // Browsers are pushed, not presented, so the loop above does not reach them.
        if (learn)
            learn->navigationController()->popToRootViewControllerAnimated(false);
        testsupport::waitFor([&] { return learn->isOnScreen() && !screen->window->isInTransition(); });
    }

    std::unique_ptr<testsupport::ScreenWindow> screen;
    CLearnController* learn = nullptr;
    QStringList webPages;
    QStringList fileManagers;
    // Tells only about the latest call, while the two lists above keep every call in order.
    bool managerEditable = false;
};

// Each plain row opens its folder (read-only where it is the app's own) or
// its web page.
TEST_F(LearnTab, RowsOpenTheirFoldersAndPages)
{
    const struct {
        const char* key;
        QString folder;
        bool editable;
    } folders[] = {
        {"systemLearn", CFunction::getSysBookFullPath(), false},
        {"englishTutorial", CFunction::getSysTutorialFullPath(), false},
        {"standLib", CFunction::getScriptLibPath(), false},
    };
    for (const auto& row : folders) {
        SCOPED_TRACE(row.key);
        tap(row.key);
        GIAccordionViewController2* browser = shownBrowser();
        ASSERT_TRUE(browser);
        EXPECT_EQ(browser->getTheFullPath(), row.folder);
        EXPECT_EQ(browser->m_IsShowOperationButtonItem(), row.editable);
        // Back to the learning screen before the next tap; otherwise shownBrowser could return the
        // previous row's browser, which is already on screen.
        dismissAll();
    }
    EXPECT_TRUE(QFileInfo::exists(CFunction::getScriptLibPath() + QStringLiteral("/os.py")))
        << "the standard library row shows the interpreter's library";

    // This row goes through the file manager opener, not the browser, so it is recorded during the
    // tap and needs no wait.
    tap("inbox2");
    EXPECT_EQ(fileManagers, QStringList{CFunction::getDocumentsSaveInBox()});
    EXPECT_TRUE(managerEditable);

    // The recorder keeps the order of the taps, so webPages[0] belongs to moreApps and 1 to 3 to
    // the others.
    for (const char* key : {"moreApps", "jptj", "aicodes", "helpword"})
        tap(key);
    ASSERT_EQ(webPages.size(), 4);
    EXPECT_EQ(webPages[0], CGlobals::getGlobals()->getMainUrl());
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(webPages[i].startsWith(QStringLiteral("https://"))) << webPages[i].toStdString();

    // No iCloud folder on this computer: no iCloud row.
    ASSERT_TRUE(CFunction::getIcloundPath().isEmpty());
    for (const QStringList& section : learn->m_TableValues())
        EXPECT_FALSE(section.contains(text("iCloudFile")));
}

// The user's folders open at once without a lock; behind the lock they open
// after the right pattern, and a later right pattern opens the folder chosen
// last.
TEST_F(LearnTab, GuardedFoldersOpenAfterTheRightPattern)
{
    tap("myCode");
    GIAccordionViewController2* browser = shownBrowser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->getTheFullPath(), CFunction::getSaveGroupPath(QStringLiteral("script")));
    EXPECT_TRUE(browser->m_IsShowOperationButtonItem());
    dismissAll();

    CGlobals* g = CGlobals::getGlobals();
    // The password spells each dot as two digits, so dots 1, 2 and 3 match it while 1, 2 and 4 do
    // not.
    g->setPassword(QStringLiteral("010203"), true);
    // Each place has its own switch, so the lock is turned on for all three.
    for (long place : {CLockUseOp::MyLearn, CLockUseOp::MyCode, CLockUseOp::MyFile})
        g->setPasswordPost(place, true, true);

    tap("myCode");
    DrawPatternLockViewController* lock = nullptr;
    // The condition also assigns lock, which is looked up again at each try until the lock is
    // fully shown. Drawing during the transition could miss the dots.
    ASSERT_TRUE(testsupport::waitFor([&] {
        return (lock = testsupport::topLock(screen->window.get())) && lock->isOnScreen() &&
               !screen->window->isInTransition();
    }));
    // The dots need their final positions before drawDots aims at them.
    lock->layoutIfNeeded();
    testsupport::drawDots(lock, {1, 2, 4});
    EXPECT_EQ(testsupport::topLock(screen->window.get()), lock) << "a wrong pattern opens nothing";
    // The folder asked for is remembered while the lock waits, and a wrong pattern does not clear
    // it.
    EXPECT_EQ(learn->m_CallBackForShowNeedControllersType(), int(CLearnController::NeedMyCode));
    // Leaves the lock without a pattern. The wait that follows makes sure the next topLock finds a
    // new lock and not this one.
    QTest::keyClick(lock->view(), Qt::Key_Escape, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitFor([&] { return !testsupport::topLock(screen->window.get()); }));

    // The abandoned myCode choice must be replaced by this one, so the right pattern has to lead
    // to the other files.
    tap("other");
    ASSERT_TRUE(testsupport::waitFor([&] {
        return (lock = testsupport::topLock(screen->window.get())) && lock->isOnScreen() &&
               !screen->window->isInTransition();
    }));
    lock->layoutIfNeeded();
    testsupport::drawDots(lock, {1, 2, 3});
    browser = shownBrowser();
    ASSERT_TRUE(browser);
    EXPECT_EQ(browser->getTheFullPath(), CFunction::getSaveOtherFilesPath());
}

// The tools menu is one panel until it closes; a language change closes it
// and the next one carries the new texts.
TEST_F(LearnTab, ToolsMenuIsOnePanelAndFollowsTheLanguage)
{
    learn->startOperation();
    CPopupPanelRightView* menu = learn->m_PopupPanelRightView();
    ASSERT_TRUE(menu);
    // A second call while the panel is open must keep the same panel, not stack another.
    learn->startOperation();
    EXPECT_EQ(learn->m_PopupPanelRightView(), menu);
    // Looks up the current panel at each call, so the same lambda serves the panel made after the
    // language change. It may be called only while a panel is open.
    const auto titles = [&] {
        QStringList out;
        for (platform::Button* b : learn->m_PopupPanelRightView()->findChildren<platform::Button*>())
            out << b->title();
        return out;
    };
    EXPECT_TRUE(titles().contains(text("shareApp")));

    // Both language holders change before the screen is told, so that it rebuilds from the new
    // texts.
    CLanguageManager::setGlobalLanguageType(1);
    CGlobals::getGlobals()->setLanguageType(1, false);
    learn->changeLanguage();
    EXPECT_FALSE(learn->m_PopupPanelRightView());
    learn->startOperation();
    EXPECT_TRUE(titles().contains(text("shareApp")));
    // Shows that the lookup itself now gives another text; if it did not, the check above would
    // pass with the old one.
    EXPECT_NE(text("shareApp"), QStringLiteral("Share Tarnvel"));
    EXPECT_EQ(learn->m_TableValues().value(0).value(0), text("systemLearn"));
    learn->closePopupPanelView();
    EXPECT_FALSE(learn->m_PopupPanelRightView());
}

// The lessons in both languages: a dozen or more each, and every code block
// runs in the interpreter without an error (each in a fresh namespace, with
// a line of input ready).
TEST(LearnLessons, EveryCodeBlockRuns)
{
    // The match is lazy, so a block ends at its first closing tag and two blocks in one lesson do
    // not melt into one. The dot must match line breaks because blocks span lines.
    const QRegularExpression block(QStringLiteral("\\[demo\\]\\n(.*?)\\[/demo\\]"),
                                   QRegularExpression::DotMatchesEverythingOption);
    QJsonArray blocks;
    for (const QString& folder : {CFunction::getSysBookFullPath(), CFunction::getSysTutorialFullPath()}) {
        const QStringList lessons = QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files);
        EXPECT_GE(lessons.size(), 12) << folder.toStdString();
        for (const QString& name : lessons) {
            QFile file(folder + QLatin1Char('/') + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString lesson = QString::fromUtf8(file.readAll());
            int found = 0;
            for (auto it = block.globalMatch(lesson); it.hasNext(); ++found)
                blocks.append(QJsonArray{name, it.next().captured(1)});
            // A lesson whose tags are misspelt would yield no block and go unnoticed without this
            // check.
            EXPECT_GE(found, 1) << name.toStdString();
        }
    }
    // The whole list is read from standard input before the first lesson replaces it with its own
    // line. Output is held back, so only failures are printed. BaseException is caught so that a
    // lesson calling sys.exit counts as a failure instead of ending the run, and files written by
    // relative path land in a temporary folder.
    const testsupport::ProcessResult result = testsupport::python(QStringLiteral(R"(
import io, json, os, sys, tempfile, traceback
os.chdir(tempfile.mkdtemp())
failed = 0
for name, code in json.load(sys.stdin):
    sys.stdin = io.StringIO("7\n")
    out = sys.stdout
    sys.stdout = io.StringIO()
    try:
        exec(compile(code, name, "exec"), {"__name__": "__main__"})
    except BaseException:
        failed += 1
        sys.stdout = out
        print(name, code, traceback.format_exc(), sep="\n")
    sys.stdout = out
print("failed", failed)
)"),
                                                                  {}, QJsonDocument(blocks).toJson());
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Failed lessons are caught inside the script and do not change its exit code, so the last
    // line decides.
    EXPECT_TRUE(result.out.endsWith("failed 0\n")) << result.out.toStdString();
}

} // namespace
