// The two browsers made from the file manager: the one that hands text
// files to the code editor, and the one files are sent to nearby devices
// from; both on real folders in a temporary home.
#include "appearance/CNotifyController.h"
#include "files/screens/GIAccordionViewCell.h"
#include "files/screens/GIAccordionViewController2.h"
#include "files/screens/GIAccordionViewControllerForFileTran.h"
#include "app/CAppScreens.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/SearchBar.h"
#include "platform/core/UserDefaults.h"
#include "tests/files/FileScreenHome.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowInput.h"
#include "tests/support/Texts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

using testsupport::text;

// Puts three files under the script folder and records what would go to the code editor. Tests
// either show a browser as a window's own screen through show() or present one from a window's
// root through the opener, then act on its table and bars.
class FileBrowserVariantsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::freshFileScreenHome();
        root = CFunction::getSaveGroupPath(QStringLiteral("script"));
        ASSERT_TRUE(testsupport::writeFile(root + "/main.py", "print(1)\n"));
        ASSERT_TRUE(testsupport::writeFile(root + "/page.html", "<p>x</p>"));
        ASSERT_TRUE(testsupport::writeFile(root + "/lib/util.py", "x = 1\n"));
        // Stands in for the editor: a file opened for editing is noted as its path with " rw", and
        // a read-only one with " ro".
        CScreenRegistry::pages().editFileInTab = [this](const QString& path, bool editable) {
            edited << path + (editable ? " rw" : " ro");
        };
    }
    void TearDown() override
    {
        // The window and its screens go first, then the registry is cleared, because its functions
        // capture this fixture or a test's local variables and must not outlast them.
        window.reset();
        CScreenRegistry::clearForTesting();
    }
    // Puts the screen in a Pad window and waits for its view and bottom bar, which most checks
    // read straight away. The screen's own type is returned, so callers need no cast.
    template <typename Screen>
    Screen* show(Screen* screen)
    {
        window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Pad, screen);
        EXPECT_TRUE(testsupport::waitFor([screen] { return screen->isViewLoaded() && screen->shownMenuView(); }));
        return screen;
    }
    // Writes each button as name@x:title, for example sendFiles@10: followed by its title, so one
    // comparison covers the order, place and language. Only direct children of the bar's content
    // count, and a null bar gives an empty list.
    static QStringList barButtons(QScrollArea* bar)
    {
        QStringList names;
        if (bar)
            for (auto* b : bar->widget()->findChildren<platform::Button*>(QString(), Qt::FindDirectChildrenOnly))
                names << b->objectName() + "@" + QString::number(b->x()) + ":" + b->title();
        return names;
    }
    // The notice label belongs to a shared controller, so this is the text it holds at the moment
    // of the call.
    static QString notice() { return CNotifyController::getNotifyController()->m_NotifyLabel()->text(); }

    QString root;
    QStringList edited;
    std::unique_ptr<testsupport::ScreenWindow> window;
};

} // namespace

TEST_F(FileBrowserVariantsTest, EditorBrowserOpensTextInTheEditorAndKeepsTheRow)
{
    auto* browser = show(GIAccordionViewController2::createAccordionViewController2(root, true, true));
    // The getter returns the browser just made.
    EXPECT_EQ(GIAccordionViewController2::getAccordionViewController2(), browser);
    EXPECT_EQ(browser->getTheFullPath(), root);
    // No floating top button, no closing gestures, a back button, and a
    // bottom bar without the safe-area inset.
    EXPECT_FALSE(browser->m_IsShowButton);
    EXPECT_FALSE(browser->m_IsAddGestureForClose);
    EXPECT_FALSE(browser->m_IsAddPanForClose);
    EXPECT_TRUE(browser->m_NavigationItem()->leftBarButtonItem());
    EXPECT_EQ(browser->getMenuViewHeight(), 52);

    // Rows: lib, page.html, main.py.
    platform::TableView* table = browser->m_TableView();
    // Fatal, because the taps below use fixed row numbers and would open other entries if the
    // order were different.
    ASSERT_EQ(browser->m_Accordion()->getOneFileNameIndex("main.py"), 2);
    table->tapRow({0, 2});
    EXPECT_EQ(edited, QStringList{root + "/main.py rw"});
    EXPECT_EQ(table->indexPathForSelectedRow().row, 2);
    EXPECT_FALSE(browser->m_ViewDidAppearNeedFresh());

    // An HTML file goes to the web page (not built yet: its notice).
    table->tapRow({0, 1});
    EXPECT_EQ(notice(), text("pageWebPop") + ": " + text("pageNotReady"));
    // The count has not grown, so the HTML file did not reach the editor as well.
    EXPECT_EQ(edited.size(), 1);

    // A new file from the bar opens in the editor and is the selected last row.
    browser->createNewFile();
    platform::AlertController* alert = platform::AlertController::topAlert();
    ASSERT_TRUE(alert);
    alert->textFields().first()->setText("fresh");
    // The button is found by its text in the current language and not by its position. Pressing it
    // makes the file and opens it before the next line runs.
    alert->pressAction(alert->indexOfAction(text("sure")));
    EXPECT_EQ(edited.last(), root + "/fresh.py rw");
    // Counted after the file is made: three rows have become four, so the new one is at index 3.
    const int rows = table->numberOfRowsInSection(0);
    EXPECT_EQ(table->indexPathForSelectedRow().row, rows - 1);
    EXPECT_EQ(browser->makeCell({0, rows - 1}).title, "fresh.py");
}

TEST_F(FileBrowserVariantsTest, EveryFolderBrowserIsRememberedUntilAnyGoes)
{
    auto* browser = show(GIAccordionViewController2::createAccordionViewController2(root, false, false));
    browser->m_TableView()->tapRow({0, 0}); // lib
    // The cast checks two things at once: a screen was presented, and it is the same kind of
    // browser.
    auto* inner = dynamic_cast<GIAccordionViewController2*>(browser->presentedViewController());
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->getTheFullPath(), root + "/lib");
    EXPECT_EQ(GIAccordionViewController2::getAccordionViewController2(), inner);
    // Taps and going back wait until the inner browser has finished coming on screen.
    ASSERT_TRUE(testsupport::waitFor([inner] { return inner->isOnScreen(); }));
    // The text flag travels: read-only here.
    inner->m_TableView()->tapRow({0, 0});
    EXPECT_EQ(edited, QStringList{root + "/lib/util.py ro"});

    // Taken before going back, because the inner browser is deleted on the way and a raw pointer
    // would not show it.
    QPointer<GIAccordionViewController2> gone = inner;
    inner->gotoBack();
    ASSERT_TRUE(testsupport::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !gone;
    }));
    EXPECT_FALSE(browser->presentedViewController());
    // The outer browser is still open, yet the getter does not fall back to it. Callers must be
    // ready for null.
    EXPECT_EQ(GIAccordionViewController2::getAccordionViewController2(), nullptr);
}

TEST_F(FileBrowserVariantsTest, SendingBrowserHasSendBarsInBothLanguages)
{
    for (int language : {2, 1}) {
        // The language is set before the screen is made and before the expected texts are read, so
        // both are in the same language.
        CLanguageManager::setGlobalLanguageType(language);
        auto* screen = show(GIAccordionViewControllerForFileTran::createAccordionViewController(root, true, false));
        const QString send = text("sendFiles");
        EXPECT_EQ(barButtons(screen->shownMenuView()), QStringList{"sendFiles@10:" + send});
        EXPECT_FALSE(screen->getNormalMenuView()->widget()->findChild<platform::Button*>()->image().isNull());
        EXPECT_EQ(screen->getNormalMenuView()->widget()->width(), 140);

        // The first call turns on the edit bar; the second, further down, turns it off again
        // before the search.
        screen->startOperation();
        // The buttons stand 130 apart, starting at 10: 10, 140, 270.
        EXPECT_EQ(barButtons(screen->shownMenuView()),
                  (QStringList{"sendFiles@10:" + send, "selectall@140:" + text("selectall"),
                               "invertSelect@270:" + text("invertSelect")}));
        EXPECT_EQ(screen->shownMenuView()->widget()->width(), 530);
        // Found by object name, which stays the same in both languages while the title changes.
        screen->shownMenuView()->widget()->findChild<platform::Button*>("selectall")->click();
        // lib is closed, so the list has three rows, and all of them are selected. Inverting a
        // full selection then leaves none.
        EXPECT_EQ(screen->m_Accordion()->selectedNodes().size(), 3u);
        screen->shownMenuView()->widget()->findChild<platform::Button*>("invertSelect")->click();
        EXPECT_TRUE(screen->m_Accordion()->selectedNodes().empty());
        screen->startOperation();

        // The search is begun by calling the bar's own handler, so no tap or keyboard focus is
        // needed.
        screen->m_SearchBar()->textDidBeginEditing();
        screen->m_SearchBar()->setText("py");
        // "py" matches main.py and, inside the closed lib, util.py; page.html is left out.
        ASSERT_TRUE(testsupport::waitFor([screen] { return screen->currentRowCount() == 2; }));
        EXPECT_EQ(barButtons(screen->shownMenuView()), QStringList{"sendFiles@10:" + send});
        window->shot(QStringLiteral("filesend-%1").arg(language == 1 ? "zh" : "en"));
        // The window is dropped so that the next language starts with a new one.
        window.reset();
    }
    // Without operations there is no edit bar.
    auto* readOnly = show(GIAccordionViewControllerForFileTran::createAccordionViewController(root, false, false));
    // The view is null and not merely empty, so callers must check it.
    EXPECT_EQ(readOnly->getEditMenuView(), nullptr);
}

// The normal bar sends the whole folder, the search bar the files found,
// the edit bar the selection.
TEST_F(FileBrowserVariantsTest, EachSendBarSendsItsOwnFiles)
{
    QStringList sent;
    // Stands in for the sending screen and keeps the files it is given. They are sorted, so the
    // checks do not depend on the order in which the browser gathers them. It writes to a local of
    // this test, which is valid only while the test body runs.
    CScreenRegistry::pages().sendToNearFriends = [&sent](const QStringList& files, const QString&, const QString&,
                                                         platform::ViewController*) {
        sent = files;
        sent.sort();
    };
    auto* screen = show(GIAccordionViewControllerForFileTran::createAccordionViewController(root, true, false));
    // Asks for the shown bar at each press, so the same helper serves the normal, search and edit
    // bars.
    auto pressSend = [screen] {
        screen->shownMenuView()->widget()->findChild<platform::Button*>("sendFiles")->click();
    };
    pressSend();
    // lib is sent as the file inside it and not as a folder.
    EXPECT_EQ(sent, QStringList({root + "/lib/util.py", root + "/main.py", root + "/page.html"}));

    // Emptied before each press, so that a button that does nothing can't pass on the earlier
    // result.
    sent.clear();
    screen->m_SearchBar()->textDidBeginEditing();
    screen->m_SearchBar()->setText("util");
    ASSERT_TRUE(testsupport::waitFor([screen] { return screen->isInSearch() && screen->currentRowCount() == 1; }));
    pressSend();
    EXPECT_EQ(sent, QStringList{root + "/lib/util.py"});
    // The search is left before editing starts, so the next press goes to the edit bar.
    screen->searchBarCancelButtonClicked();

    sent.clear();
    screen->startOperation();
    // In edit mode a tap on a row selects it for sending.
    screen->m_TableView()->tapRow({0, screen->m_Accordion()->getOneFileNameIndex("main.py")});
    pressSend();
    EXPECT_EQ(sent, QStringList{root + "/main.py"});
}

TEST_F(FileBrowserVariantsTest, SendingBrowserOpensThroughItsOpener)
{
    // Registers the real screens, since this test goes through the public opener and does not make
    // the browser itself.
    CAppScreens::registerAll();
    window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Phone);
    // The last argument names the entry to highlight when the browser opens.
    CUseOpForPubFuncs::showFileSystemForFileTran(root, true, false, window->root, "main.py");
    auto* screen = dynamic_cast<GIAccordionViewControllerForFileTran*>(window->root->presentedViewController());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->m_FullPath(), root);
    EXPECT_TRUE(screen->m_IsShowOperationButtonItem());
    EXPECT_FALSE(screen->m_IsEditText());
    ASSERT_TRUE(testsupport::waitFor([screen] { return screen->isOnScreen(); }));
    // main.py stands third, after lib and page.html, so its index is 2. It is read once the
    // browser is on screen.
    EXPECT_EQ(screen->m_TableView()->indexPathForSelectedRow().row, 2);
}

// A folder opened in the sending browser opens as a sending browser, with
// the same bar of sends, wherever the folder is tapped.
TEST_F(FileBrowserVariantsTest, AFolderOpenedInTheSendingBrowserKeepsTheSendBar)
{
    // Adds a second level, so that the test can open a folder from a browser that was itself
    // opened from a folder.
    ASSERT_TRUE(testsupport::writeFile(root + "/lib/inner/deep.py", "y = 2\n"));
    CAppScreens::registerAll();
    window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Pad);
    CUseOpForPubFuncs::showFileSystemForFileTran(root, true, false, window->root);
    auto* outer = dynamic_cast<GIAccordionViewControllerForFileTran*>(window->root->presentedViewController());
    ASSERT_TRUE(outer);
    ASSERT_TRUE(testsupport::waitFor([outer] { return outer->isOnScreen() && outer->shownMenuView(); }));
    const QString send = text("sendFiles");
    platform::ViewController* screen = outer;
    // The first round opens lib from the root browser and the second opens inner from the lib
    // browser, so the kind of browser has to carry over twice.
    for (const QString& folder : {QStringLiteral("lib"), QStringLiteral("inner")}) {
        SCOPED_TRACE(folder.toStdString());
        auto* from = dynamic_cast<GIAccordionViewController*>(screen);
        ASSERT_TRUE(from);
        const int row = from->m_Accordion()->getOneFileNameIndex(folder);
        ASSERT_GE(row, 0);
        platform::TableView* table = from->m_TableView();
        // A real tap on the middle of the row, through the table's viewport.
        testsupport::tapAt(table->viewport(), table->rectForRowAtIndexPath({0, row}).center());
        auto* inner = dynamic_cast<GIAccordionViewController*>(from->presentedViewController());
        ASSERT_TRUE(inner);
        ASSERT_TRUE(testsupport::waitFor([inner] { return inner->isOnScreen() && inner->shownMenuView(); }));
        EXPECT_TRUE(dynamic_cast<GIAccordionViewControllerForFileTran*>(inner));
        // The path grows by one name each round: root/lib, then root/lib/inner.
        EXPECT_EQ(inner->m_FullPath(), from->m_FullPath() + "/" + folder);
        EXPECT_EQ(barButtons(inner->shownMenuView()), QStringList{"sendFiles@10:" + send});
        EXPECT_TRUE(inner->m_IsShowOperationButtonItem());
        // The browser just opened is the one the next round taps in.
        screen = inner;
    }
}

// A language switch reaches a file list that is open: its back button and
// search field speak the new language beside its new title, and so do Qt's
// own dialogs (the import's file dialog).
TEST_F(FileBrowserVariantsTest, AnOpenListAndQtsDialogsFollowALanguageSwitch)
{
    // The new language is set first and the open screens are told afterwards; in the other order
    // they would be refreshed with the old one.
    auto switchTo = [](int language) {
        CGlobals::getGlobals()->setLanguageType(language, true);
        CUserOpToFlush::flushLanguage();
    };
    switchTo(2);
    auto* browser = show(GIAccordionViewController2::createAccordionViewController2(root, true, true));
    auto* search = browser->view()->findChild<platform::SearchBar*>();
    ASSERT_TRUE(search);
    // Looks up the item and its button on each call, so it also works if the switch replaces them.
    // An empty string means that there is no such button.
    auto backTitle = [browser] {
        platform::BarButtonItem* item = browser->m_NavigationItem()->leftBarButtonItem();
        auto* button = item ? qobject_cast<platform::Button*>(item->customView()) : nullptr;
        return button ? button->title() : QString();
    };
    // Builds a new dialog on each call, so its label is in the language of that moment. The native
    // dialog is turned off because the label is a child widget of Qt's own one. The dialog is
    // never shown.
    auto lookIn = [] {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        auto* label = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        return label ? label->text() : QString();
    };
    EXPECT_EQ(backTitle(), text("goBack"));
    EXPECT_EQ(search->placeholder(), text("search"));
    const QString english = lookIn();
    EXPECT_EQ(english, "Look in:");

    switchTo(1);
    EXPECT_EQ(backTitle(), text("goBack"));
    EXPECT_EQ(search->placeholder(), text("search"));
    // A literal, because comparing with text() alone would also pass if neither the field nor the
    // lookup had changed language.
    EXPECT_EQ(text("search"), QString::fromUtf8("搜索"));
    const QString chinese = lookIn();
    EXPECT_NE(chinese, english);
    // Looks for any Chinese character, so the test does not depend on the exact wording of Qt's
    // translation.
    EXPECT_TRUE(chinese.contains(QRegularExpression(QStringLiteral("\\p{Han}")))) << chinese.toStdString();

    switchTo(2);
    EXPECT_EQ(search->placeholder(), "Search");
    EXPECT_EQ(lookIn(), english);
}

// The highlight stays on its entry while rows come in above it and goes
// when the entry goes; rows are tapped through the window.
TEST_F(FileBrowserVariantsTest, EditorBrowserHighlightFollowsItsEntry)
{
    auto* browser = show(GIAccordionViewController2::createAccordionViewController2(root, true, true));
    platform::TableView* table = browser->m_TableView();
    // The row is looked up by name on each call, because entries move as others come and go. It is
    // scrolled into view first, so that the tap falls on a visible part of the table.
    auto tapRow = [&](const QString& name) {
        const int row = browser->m_Accordion()->getOneFileNameIndex(name);
        ASSERT_GE(row, 0) << name.toStdString();
        table->scrollToRowAtIndexPath({0, row});
        testsupport::tapAt(table->viewport(), table->rectForRowAtIndexPath({0, row}).center());
    };
    // Reads the title of the selected row, or an empty string if none is selected.
    auto highlighted = [&] {
        const platform::IndexPath at = table->indexPathForSelectedRow();
        return at.isValid() ? browser->makeCell(at).title : QString();
    };
    tapRow("main.py");
    ASSERT_EQ(highlighted(), "main.py");
    // Opening the folder above by its plus button puts its file in above
    // the highlight.
    const int lib = browser->m_Accordion()->getOneFileNameIndex("lib");
    const QRect libRect = table->rectForRowAtIndexPath({0, lib});
    const GIAccordionViewCell libCell = browser->makeCell({0, lib});
    ASSERT_TRUE(libCell.expandButtonShown());
    // The button's place is given within the cell, so the row's top left is added to reach the
    // viewport.
    testsupport::tapAt(table->viewport(),
                       libRect.topLeft() + libCell.layoutSubviews(libRect.size()).expandButton.center().toPoint());
    ASSERT_TRUE(testsupport::waitFor([&] { return browser->m_Accordion()->getOneFileNameIndex("util.py") >= 0; }));
    // util.py came in under lib, so main.py moved from index 2 to 3 and the highlight had to move
    // with it.
    EXPECT_EQ(highlighted(), "main.py");
    // A file made elsewhere, listed above it on a refresh.
    ASSERT_TRUE(testsupport::writeFile(root + "/alpha.py", "x = 2\n"));
    browser->doRefleshTable(true);
    // Makes sure that the new file is listed, since otherwise the next check would prove nothing.
    ASSERT_GE(browser->m_Accordion()->getOneFileNameIndex("alpha.py"), 0);
    EXPECT_EQ(highlighted(), "main.py");
    // Gone elsewhere: no other entry takes the highlight.
    ASSERT_TRUE(QFile::remove(root + "/main.py"));
    browser->doRefleshTable(true);
    ASSERT_LT(browser->m_Accordion()->getOneFileNameIndex("main.py"), 0);
    // The entry has gone from the list, and the highlight is dropped instead of passing to a
    // neighbouring row.
    EXPECT_EQ(highlighted(), "");
}
