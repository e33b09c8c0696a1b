// The setting broadcasts: which screens hear each one, in which order, and
// that screens and pages that do not exist are skipped.
#include "foundation/shell/CBaseMainController.h"
#include "foundation/shell/CCodeFontDelegate.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CMainController.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "tests/support/TestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The list is a function-local static, so it is built on first use and shared by the recorders and
// the tests. Callers get a reference: recorders append to it, while SetUp and the tests empty it
// between broadcasts.
QStringList& calls()
{
    // Entries from screens, tab bar and page hooks land in this one list, which is what makes the
    // order between different kinds of receivers comparable.
    static QStringList list;
    return list;
}

// A main screen that writes down every broadcast hook it is sent.
class RecordingScreen : public CBaseMainController {
public:
    // The name becomes the prefix of the entries, so several screens of this one class can be told
    // apart, as in "set.changeLanguage" and "learn.changeLanguage".
    explicit RecordingScreen(const QString& name) : m_Name(name) {}
    void changeTextColor() override { log("changeTextColor"); }
    void changeLanguage() override { log("changeLanguage"); }
    void changeNavigationBarBack() override { log("changeNavigationBarBack"); }
    // Logged under a shorter word than the method name, the same word recordingHooks uses for
    // pages. The same goes for "colorOrFont" below.
    void changeIsChangeTextParserUnitListYes() override { log("parserUnitLists"); }
    void changeIsChangeLineTextColorOrFontYes() override { log("colorOrFont"); }
    void refreshKOKeyBoardRow() override { log("refreshKOKeyBoardRow"); }
    void recreateKOKeyBoardRow() override { log("recreateKOKeyBoardRow"); }
    void refreshKOKeyBoardIsShow() override { log("refreshKOKeyBoardIsShow"); }
    void changeIsNeedHelp() override { log("changeIsNeedHelp"); }
    void startAnimation() override { log("startAnimation"); }
    void removeTheBackViewAllGestures() override { log("removeGestures"); }
    // The three flags are written as digits in argument order, so "effect(100)" means the first is
    // true and the other two are false.
    void changeEffectTypeAndSectionDoIsCreate(bool a, bool b, bool c) override
    {
        log(QStringLiteral("effect(%1%2%3)").arg(int(a)).arg(int(b)).arg(int(c)));
    }

private:
    void log(const QString& what) { calls() << m_Name + QLatin1Char('.') + what; }
    QString m_Name;
};

// The tab bar has its own recorder because it derives from another class and hears a back image
// hook where the screens hear changeNavigationBarBack. Its prefix is fixed to "main".
class RecordingTabBar : public CMainController {
public:
    void changeBackImage() override { calls() << QStringLiteral("main.changeBackImage"); }
    void changeTextColor() override { calls() << QStringLiteral("main.changeTextColor"); }
    void changeLanguage() override { calls() << QStringLiteral("main.changeLanguage"); }
};

// Builds the hooks of one page. The braced list fills the Hooks members by position, so the
// entries must stay in the order in which that struct declares them; a swap would compile and
// record the wrong word.
CUserOpToFlush::Hooks recordingHooks(const QString& name)
{
    // A function that makes functions: the outer call fixes the word, the returned one appends it.
    // The name is captured by value because the hooks run long after the argument is gone, and the
    // char pointer stays valid because string literals are passed.
    auto log = [name](const char* what) {
        return [name, what] { calls() << name + QLatin1Char('.') + QLatin1String(what); };
    };
    return {log("backView"),       log("textColor"),     log("language"),          log("parserUnitLists"),
            log("colorOrFont"),    log("clearGestures"), log("interfaceAnimation"), log("keyRowLabels"),
            log("keyRowRecreate"), log("keyRowIsShow")};
}

using Slot = CControllerManager::Slot;

class BroadcastsTest : public ::testing::Test {
protected:
    // Runs before each test: settings start afresh and entries left by an earlier test are
    // dropped.
    void SetUp() override
    {
        CGlobals::resetForTesting();
        calls().clear();
    }
    // Screens and pages are registered through static calls, so they are taken out again here.
    // This runs before the fixture's members are destroyed, while the screens held by owner still
    // exist.
    void TearDown() override
    {
        CControllerManager::clearForTesting();
        // The audio page is registered with a null owner, so no object's destruction could end its
        // registration; it has to be removed by name.
        for (auto page : {CUserOpToFlush::Page::EditFile, CUserOpToFlush::Page::FileBrowser,
                          CUserOpToFlush::Page::AudioPlayer})
            CUserOpToFlush::removePage(page);
    }
    // Registers a recording screen with its view made.
    void add(Slot slot, const QString& name)
    {
        auto* screen = new RecordingScreen(name);
        // The parent owns the screen and deletes it, so tests never delete screens themselves.
        screen->setParent(&owner);
        // Asking for the view makes it. Without this call the screen would count as not loaded and
        // be passed over, as the second test shows.
        screen->view();
        CControllerManager::setScreen(slot, screen);
    }
    void addEverything()
    {
        // The tab bar is registered without asking for its view and still hears the broadcasts.
        auto* main = new RecordingTabBar;
        main->setParent(&owner);
        CControllerManager::setScreen(Slot::MainController, main);
        add(Slot::SetController, "set");
        add(Slot::TextEditController, "editor");
        add(Slot::LearnController, "learn");
        add(Slot::WebViewController, "web");
        add(Slot::BluetoothFriend, "friends");
        add(Slot::ConsoleController, "console");
        CUserOpToFlush::registerPage(CUserOpToFlush::Page::EditFile, &owner, recordingHooks("editFile"));
        CUserOpToFlush::registerPage(CUserOpToFlush::Page::FileBrowser, &owner, recordingHooks("browser"));
        CUserOpToFlush::registerPage(CUserOpToFlush::Page::AudioPlayer, nullptr, recordingHooks("audio"));
    }

    // Parent of the registered screens and owner of two of the pages. It is destroyed with the
    // fixture, after TearDown has run.
    QObject owner;
};

// Runs the broadcasts one by one against a full set of receivers and compares whole lists, so a
// missing, extra or misplaced call fails alike.
TEST_F(BroadcastsTest, EachBroadcastReachesItsReceiversInOrder)
{
    addEverything();
    // This screen is not registered anywhere; it is heard because two broadcasts take it as an
    // argument. Its view is never made, yet it is still called, and comes last.
    RecordingScreen page("page");
    struct Case {
        const char* name;
        std::function<void()> send;
        QStringList expected;
    };
    const QString back = "changeNavigationBarBack";
    // Kept apart because two broadcasts share it: flushTextColor ends with exactly the entries
    // that flushHadChangeColorOrFont sends alone.
    const QStringList colorOrFont = {"editor.colorOrFont", "editFile.colorOrFont", "console.colorOrFont"};
    // The order is not the same for the different broadcasts: for text colour the console comes
    // before the browser, for language the browser comes before the console. With false,
    // flushChangeInterfaceAnimation gives "set" 100, the other registered screens 000 and the
    // passed page 011; with true it calls nobody.
    const QList<Case> cases = {
        {"flushBackView", CUserOpToFlush::flushBackView,
         {"set." + back, "editor." + back, "learn." + back, "web." + back, "friends." + back, "console." + back,
          "main.changeBackImage", "browser.backView"}},
        {"flushTextColor", CUserOpToFlush::flushTextColor,
         QStringList{"main.changeTextColor", "set.changeTextColor", "editor.changeTextColor", "learn.changeTextColor",
                     "web.changeTextColor", "friends.changeTextColor", "console.changeTextColor", "browser.textColor",
                     "audio.textColor"}
             + colorOrFont},
        {"flushLanguage", CUserOpToFlush::flushLanguage,
         {"main.changeLanguage", "set.changeLanguage", "editor.changeLanguage", "learn.changeLanguage",
          "web.changeLanguage", "friends.changeLanguage", "browser.language", "console.changeLanguage",
          "audio.language"}},
        {"flushAnimation", CUserOpToFlush::flushAnimation, {"set.startAnimation"}},
        {"flushHadChangeParserUnitLists", CUserOpToFlush::flushHadChangeParserUnitLists,
         {"editor.parserUnitLists", "editFile.parserUnitLists", "console.parserUnitLists"}},
        {"flushHadChangeColorOrFont", CUserOpToFlush::flushHadChangeColorOrFont, colorOrFont},
        {"clearChangeInterfaceGestures", [&] { CUserOpToFlush::clearChangeInterfaceGestures(&page); },
         {"friends.removeGestures", "console.removeGestures", "set.removeGestures", "learn.removeGestures",
          "editor.removeGestures", "web.removeGestures", "audio.clearGestures", "page.removeGestures"}},
        {"flushChangeInterfaceAnimation NO", [&] { CUserOpToFlush::flushChangeInterfaceAnimation(false, &page); },
         {"set.effect(100)", "learn.effect(000)", "editor.effect(000)", "web.effect(000)", "friends.effect(000)",
          "console.effect(000)", "audio.interfaceAnimation", "page.effect(011)"}},
        {"flushChangeInterfaceAnimation YES", [&] { CUserOpToFlush::flushChangeInterfaceAnimation(true, &page); },
         {}},
        {"flushTheKOKeyBoard", CUserOpToFlush::flushTheKOKeyBoard,
         {"editor.refreshKOKeyBoardRow", "console.refreshKOKeyBoardRow", "editFile.keyRowLabels"}},
        {"flushUseCreateTheKOKeyBoard", CUserOpToFlush::flushUseCreateTheKOKeyBoard,
         {"editor.recreateKOKeyBoardRow", "console.recreateKOKeyBoardRow", "editFile.keyRowRecreate"}},
        {"flushTheKOKeyBoardIsShow", CUserOpToFlush::flushTheKOKeyBoardIsShow,
         {"editor.refreshKOKeyBoardIsShow", "console.refreshKOKeyBoardIsShow", "editFile.keyRowIsShow"}},
        {"flushCloseHelp", CUserOpToFlush::flushCloseHelp, {"set.changeIsNeedHelp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The receivers stay registered for the whole loop, so without this the entries of one
        // case would show up in the next.
        calls().clear();
        c.send();
        EXPECT_EQ(calls(), c.expected);
    }
}

TEST_F(BroadcastsTest, ScreensAndPagesThatDoNotExistAreSkipped)
{
    // Only the tab bar and the settings tab were made; the audio player's
    // class is always there; the single-file pages come and go.
    auto* main = new RecordingTabBar;
    main->setParent(&owner);
    // No editor, learn, web, friends or console screen is registered, so those slots are empty
    // when the broadcasts run.
    CControllerManager::setScreen(Slot::MainController, main);
    add(Slot::SetController, "set");
    CUserOpToFlush::registerPage(CUserOpToFlush::Page::AudioPlayer, nullptr, recordingHooks("audio"));
    {
        // The inner block gives this owner a short life: its destruction at the closing brace must
        // end the page's registration without a call to removePage.
        QObject editFile;
        CUserOpToFlush::registerPage(CUserOpToFlush::Page::EditFile, &editFile, recordingHooks("editFile"));
        CUserOpToFlush::flushTextColor();
        EXPECT_EQ(calls(), QStringList({"main.changeTextColor", "set.changeTextColor", "audio.textColor",
                                        "editFile.colorOrFont"}));
    }
    calls().clear();
    // The same broadcast once more; the list is the earlier one without "editFile.colorOrFont".
    CUserOpToFlush::flushTextColor();
    EXPECT_EQ(calls(), QStringList({"main.changeTextColor", "set.changeTextColor", "audio.textColor"}));

    // A screen whose view is not made yet restyles when it is made.
    auto* unloaded = new RecordingScreen("learn");
    // Here view() is left out on purpose, unlike in add(), so "learn" is registered but must not
    // appear in the language broadcast.
    unloaded->setParent(&owner);
    CControllerManager::setScreen(Slot::LearnController, unloaded);
    calls().clear();
    CUserOpToFlush::flushLanguage();
    EXPECT_EQ(calls(), QStringList({"main.changeLanguage", "set.changeLanguage", "audio.language"}));
    CUserOpToFlush::flushTheKOKeyBoard();
    CUserOpToFlush::flushCloseHelp();
    // The two broadcasts add to the same list, and its last entry must come from the second one.
    EXPECT_EQ(calls().last(), "set.changeIsNeedHelp");
}

// The font page's delegate of the editors and the console: the code font
// of the settings, saved and broadcast when it changes.
TEST_F(BroadcastsTest, ANewCodeFontIsSavedAndBroadcast)
{
    addEverything();
    CCodeFontDelegate font;
    EXPECT_EQ(font.getEndFontSize(), 34);
    // The font name is passed back unchanged, so the size is the one thing that differs: 34
    // becomes 21.
    font.changeTextFont(font.getFontName(), 21);
    EXPECT_EQ(calls(), QStringList({"editor.colorOrFont", "editFile.colorOrFont", "console.colorOrFont"}));
    EXPECT_EQ(font.getFontSize(), 21);
    // After the reset the settings are read anew, so finding 21 shows that it was stored and not
    // just kept in memory.
    CGlobals::resetForTesting();
    EXPECT_EQ(CGlobals::getGlobals()->getTextFont(), 21);
}

} // namespace
