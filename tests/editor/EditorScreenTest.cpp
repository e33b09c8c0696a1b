// The IDE screen with the tabbed editor, launched through the app delegate:
// the layout of each device, Run, tabs, loading, saving and the tabs that
// come back at the next start.
#include "appearance/CNotifyController.h"
#include "appearance/MoveButtonJustX.h"
#include "console/screens/CConsoleController.h"
#include "console/screens/CLineNumTextViewForConsole.h"
#include "console/screens/CUseScriptForConsole.h"
#include "console/screens/CUseTextPopView.h"
#include "console/engine/PythonBridge.h"
#include "editor/engine/CLessonDemoBlocks.h"
#include "editor/text/CCodeDocument.h"
#include "editor/screens/CEditFileController.h"
#include "editor/screens/CFileTextLoad.h"
#include "editor/text/CCodeDocument.h"
#include "editor/screens/CIDEViewController.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/screens/CProgramTab.h"
#include "editor/screens/CProgramTabStrip.h"
#include "editor/text/CReadBookMarkData.h"
#include "editor/screens/CSearchSetController.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "files/screens/GIAccordionViewController2.h"
#include "files/screens/GITreeNodeBase.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CMainController.h"
#include "editor/screens/CDocumentStore.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "app/TarnvelAppDelegate.h"
#include "media/screens/CAudioPages.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/MenuController.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/Window.h"
#include "tests/editor/EditorScreenFixture.h"
#include "tests/editor/FileBytesCases.h"
#include "tests/editor/HeldWrites.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/WindowInput.h"
#include "tools/CLearnController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSet>
#include <QTest>
#include <QWindow>
#include <QToolButton>

#include <gtest/gtest.h>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

class EditorScreenTest : public EditorScreenFixture {
protected:
    static void type(CProgramTab* tab, const QString& text)
    {
        CUITextViewHighlighting* tv = tab->lineNumTextView()->getTextView();
        tv->setFocus();
        tv->userChange(tv->document()->characterCount() - 1, 0, text);
    }
    // Starts the app with the file at path in the selected tab and the
    // auto-save tick stopped, so that only a Run's writes reach the writer.
    CTextEditController* launchForRunWrites(const QString& path, CProgramTab*& tab)
    {
        CTextEditController* editor = launch();
        if (!editor)
            return nullptr;
        editor->timerStop();
        editor->chooseOneFullPath(path, true);
        tab = editor->selectedTab();
        return loaded(tab) ? editor : nullptr;
    }
};
using EditorScreenOnEachDevice = OnEachDevice<EditorScreenTest>;

// The window's visible buttons, in its coordinates, cut by the frames around them.
QList<QRect> visibleButtons(QWidget* window)
{
    QList<QRect> out;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window))
            continue;
        QRect r(b->mapTo(window, QPoint(0, 0)), b->size());
        for (QWidget* a = b->parentWidget(); a && a != window; a = a->parentWidget())
            r &= QRect(a->mapTo(window, QPoint(0, 0)), a->size());
        if (!r.isEmpty())
            out << r;
    }
    return out;
}

TEST_P(EditorScreenOnEachDevice, FirstStartShowsTheScratchTabAndTheLayoutOfTheDevice)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->tabs().size(), 1);
    CProgramTab* tab = editor->selectedTab();
    EXPECT_EQ(tab->fullPath(), CTextEditController::getAutoSaveScriptFullPath());
    EXPECT_TRUE(tab->fullPath().endsWith("/PathResources/pythonout/copyScript.txt"));
    EXPECT_EQ(tab->title(), CLanguageManager::getGlobalValueByKey("codeModel"));
    EXPECT_EQ(editor->getTitleName(), "Scratch");
    EXPECT_TRUE(tab->isLoaded());
    EXPECT_FALSE(tab->lineNumTextView()->getTextView()->isReadOnly());
    EXPECT_EQ(tab->baseFullPath(), scriptFolder());

    QWidget* base = ide()->view();
    QWidget* root = editor->view();
    CConsoleController* consoleScreen = CControllerManager::getConsoleController();
    QWidget* console = consoleScreen->view();
    const int w = base->width();
    if (isPad()) {
        // Side by side: all three panes, the editor in the middle 5/11.
        EXPECT_TRUE(CIDEViewController::isIDEShowAllView());
        EXPECT_TRUE(console->isVisible());
        EXPECT_EQ(root->geometry(), QRect(3 * w / 11, 0, w - 6 * w / 11, base->height()));
        EXPECT_EQ(console->x() + console->width(), w);
        // The three-pane button switches to sliding and the choice is saved.
        EXPECT_FALSE(consoleScreen->m_BackButton()->isVisible());
        editor->m_AllInScreenButton()->click();
        EXPECT_FALSE(CIDEViewController::isIDEShowAllView());
        EXPECT_FALSE(CGlobals::getGlobals()->getIpadAllInScreen());
        EXPECT_EQ(root->geometry(), base->rect());
        EXPECT_FALSE(console->isVisible());
        // Slid over the editor, the console has its own way back.
        editor->m_RightViewButton()->click();
        EXPECT_TRUE(consoleScreen->m_BackButton()->isVisible());
        QTest::keyClick(consoleScreen->m_EnterTextView()->getTextView(), Qt::Key_Escape);
        EXPECT_EQ(root->x(), 0);
        EXPECT_FALSE(console->isVisible());
        editor->m_AllInScreenButton()->click();
        EXPECT_TRUE(console->isVisible());
        EXPECT_FALSE(consoleScreen->m_BackButton()->isVisible());
    } else {
        EXPECT_FALSE(CIDEViewController::isIDEShowAllView());
        EXPECT_EQ(root->geometry(), base->rect());
        EXPECT_FALSE(console->isVisible());
        EXPECT_EQ(editor->m_RightViewButton()->title(), "《");
        // The console slides in from the right; the cover closes it again.
        editor->m_RightViewButton()->click();
        EXPECT_EQ(root->x(), -int(ide()->getRightViewShowWidth()));
        EXPECT_EQ(ide()->getRightViewShowWidth(), qMax(300, w - 20));
        EXPECT_TRUE(console->isVisible());
        EXPECT_EQ(editor->m_RightViewButton()->title(), "》");
        ASSERT_NE(ide()->coverButton()->parentWidget(), nullptr);
        // Of the editor only a plain strip with the way back shows beside the console.
        {
            QWidget* top = base->window();
            const QImage shot = top->grab().toImage();
            const QPoint o = base->mapTo(top, QPoint(0, 0));
            const int strip = w - int(ide()->getRightViewShowWidth());
            QSet<QRgb> colours;
            for (int y = o.y(); y < o.y() + base->height() / 3; ++y)
                for (int x = o.x() + 2; x < o.x() + strip - 2; ++x)
                    colours.insert(shot.pixel(x, y));
            EXPECT_EQ(colours.size(), 1) << "the strip shows bits of the editor";
        }
        ide()->coverButton()->click();
        EXPECT_EQ(root->x(), 0);
        EXPECT_FALSE(console->isVisible());
        EXPECT_EQ(editor->m_RightViewButton()->title(), "《");
        // The console's own bar has a back button, and Escape goes back too.
        editor->m_RightViewButton()->click();
        ASSERT_TRUE(consoleScreen->m_BackButton()->isVisible());
        shoot("ide-console-slid-over");
        consoleScreen->m_BackButton()->click();
        EXPECT_EQ(root->x(), 0);
        EXPECT_FALSE(console->isVisible());
        editor->m_RightViewButton()->click();
        EXPECT_EQ(root->x(), -int(ide()->getRightViewShowWidth()));
        QTest::keyClick(consoleScreen->m_EnterTextView()->getTextView(), Qt::Key_Escape);
        EXPECT_EQ(root->x(), 0);
        EXPECT_FALSE(console->isVisible());
    }
}

TEST_F(EditorScreenTest, CtrlFourSavesAndRunsTheSelectedTab)
{
    const QString path = scriptFolder() + "/hello.py";
    testsupport::writeFile(path, "");
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    editor->chooseOneFullPath(path, true);
    CProgramTab* tab = editor->selectedTab();
    ASSERT_TRUE(loaded(tab));
    type(tab, "print('hello')\n");
    QSignalSpy handed(ide(), &CIDEViewController::textHandedToConsole);
    QTest::keyClick(tab->lineNumTextView()->getTextView(), Qt::Key_4, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitFor([&] { return handed.size() == 1; }));
    EXPECT_EQ(handed[0][0].toString(), "print('hello')\n");
    EXPECT_EQ(handed[0][1].toString(), path);
    EXPECT_EQ(testsupport::readFile(path), "print('hello')\n");
    EXPECT_FALSE(tab->lineNumTextView()->getIsChangeText());
    QWidget* console = CControllerManager::getConsoleController()->view();
    EXPECT_TRUE(console->isVisible());
    EXPECT_EQ(console->x() + console->width(), ide()->view()->width());
    // The notice of the save stands clear of every button.
    CNotifyController* notice = CNotifyController::getNotifyController();
    ASSERT_TRUE(notice->isShowing());
    ASSERT_TRUE(testsupport::drainPosted());
    QWidget* window = m_App->m_Window();
    const QRect at(notice->notifyWindow()->mapTo(window, QPoint(0, 0)), notice->notifyWindow()->size());
    EXPECT_TRUE(window->rect().contains(at));
    for (const QRect& b : visibleButtons(window))
        EXPECT_FALSE(at.intersects(b)) << b.x() << "," << b.y();
    shoot("ide-run");
    // Command-5 and -6 run too; a second Run in the three-pane layout keeps the console.
    // (On a phone the console took the keyboard along.)
    for (Qt::Key key : {Qt::Key_5, Qt::Key_6}) {
        tab->lineNumTextView()->getTextView()->setFocus();
        QTest::keyClick(tab->lineNumTextView()->getTextView(), key, Qt::ControlModifier);
    }
    EXPECT_EQ(handed.size(), 3);
    EXPECT_TRUE(console->isVisible());
    // An empty tab only shows the console.
    editor->selectedTab()->lineNumTextView()->getTextView()->selectAll();
    type(editor->selectedTab(), "");
    editor->selectedTab()->lineNumTextView()->setText("");
    editor->showTextDo();
    EXPECT_EQ(handed.size(), 3);
}

// Run writes the changed tabs on the writer thread and runs once they have
// landed: the text run is the one shown at the click, keys typed during the
// write stay changed, a second click adds no run, a failed write says so
// and the clicked text runs all the same, and Stop drops a Run that waits.
TEST_F(EditorScreenTest, RunGoesOnWhenItsSavesHaveLandedWithTheClickedText)
{
    const QString folder = scriptFolder() + "/run";
    const QString path = folder + "/held.py";
    testsupport::writeFile(path, "");
    HeldWrites held;
    CProgramTab* tab = nullptr;
    CTextEditController* editor = launchForRunWrites(path, tab);
    ASSERT_NE(editor, nullptr);
    CUITextViewHighlighting* tv = tab->lineNumTextView()->getTextView();
    QWindow* window = m_App->m_Window()->windowHandle();
    QSignalSpy handed(ide(), &CIDEViewController::textHandedToConsole);
    // Every write asked so far has landed and been answered.
    auto landed = [&] {
        bool done = false;
        QObject receiver;
        CCodeDocument::afterBackgroundSaves(&receiver, [&done] { done = true; });
        return testsupport::waitFor([&done] { return done; });
    };
    auto typeKeys = [&](const char* keys) {
        tv->setFocus();
        for (const char* k = keys; *k; ++k)
            QTest::keyClick(window, *k);
    };
    // Run through the window; on a phone the console slid over the editor
    // comes back off it first, by its back button.
    auto clickRun = [&] {
        platform::Button* run = editor->m_ShowTextButton();
        auto reachable = [run] {
            QWidget* under = testsupport::widgetAt(run, run->rect().center());
            return under == run || run->isAncestorOf(under);
        };
        if (!reachable()) {
            testsupport::tapAt(CControllerManager::getConsoleController()->m_BackButton());
            ASSERT_TRUE(testsupport::waitFor(reachable));
        }
        testsupport::tapAt(run);
    };

    type(tab, "print(1)\n");
    clickRun();
    ASSERT_TRUE(testsupport::waitFor([&] { return held.started == 1; }));
    EXPECT_TRUE(editor->isRunWaitingForSaves());
    // The window takes keys while the write is held; a second Run adds nothing.
    typeKeys("x");
    ASSERT_EQ(tab->lineNumTextView()->text(), "print(1)\nx");
    clickRun();
    QCoreApplication::processEvents();
    EXPECT_EQ(handed.size(), 0) << "the run started before its file was written";
    held.mayWrite.release();
    ASSERT_TRUE(testsupport::waitFor([&] { return handed.size() == 1; }));
    EXPECT_EQ(handed[0][0].toString(), "print(1)\n");
    EXPECT_EQ(handed[0][1].toString(), path);
    EXPECT_EQ(testsupport::readFile(path), "print(1)\n");
    ASSERT_TRUE(landed());
    EXPECT_EQ(handed.size(), 1) << "two clicks, two runs";
    EXPECT_EQ(held.started, 1);
    EXPECT_TRUE(tab->lineNumTextView()->getIsChangeText()) << "the key typed during the write is not saved";
    EXPECT_FALSE(editor->isRunWaitingForSaves());

    // A write that fails tells why, also when it was told before; the text runs.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        clickRun();
        held.mayWrite.release();
        platform::AlertController* alert = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] { return (alert = platform::AlertController::topAlert()) != nullptr; }));
        EXPECT_EQ(alert->message(), testsupport::text("saveFailed") + "\nheld.py");
        ASSERT_TRUE(landed());
        ASSERT_EQ(handed.size(), 2 + round);
        EXPECT_EQ(handed.last()[0].toString(), "print(1)\nx");
        EXPECT_FALSE(editor->isRunWaitingForSaves());
        EXPECT_TRUE(tab->lineNumTextView()->getIsChangeText());
        alert->pressAction(0);
        ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() == nullptr; }));
    }

    // Stop while the write is held: the write lands, the run never starts.
    ASSERT_TRUE(QDir().mkpath(folder));
    clickRun();
    ASSERT_TRUE(testsupport::waitFor([&] { return held.started == 4; }));
    tv->setFocus();
    QTest::keyClick(window, Qt::Key_Period, Qt::ControlModifier);
    EXPECT_FALSE(editor->isRunWaitingForSaves());
    held.mayWrite.release();
    ASSERT_TRUE(landed());
    EXPECT_EQ(testsupport::readFile(path), "print(1)\nx");
    EXPECT_FALSE(tab->lineNumTextView()->getIsChangeText());
    EXPECT_EQ(handed.size(), 3);
    // The next Run goes: nothing changed, so nothing waits.
    clickRun();
    ASSERT_EQ(handed.size(), 4);
    EXPECT_EQ(handed[3][0].toString(), "print(1)\nx");
}

// The main road with the real interpreter: code typed into the editor runs
// in the console pane by Ctrl+4/5/6 and the Run button, input() is answered
// in the console pane, and Stop ends an endless loop.
TEST_F(EditorScreenTest, RunShowsTheOutputInTheConsolePaneAndTakesInput)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    QApplication::setActiveWindow(m_App->m_Window());
    CConsoleController* console = CControllerManager::getConsoleController();
    ASSERT_NE(console, nullptr);
    CProgramTab* tab = editor->selectedTab();
    ASSERT_TRUE(loaded(tab));
    CUITextViewHighlighting* tv = tab->lineNumTextView()->getTextView();
    auto shown = [&] { return console->getShowString(); };
    auto finished = [] { return testsupport::waitFor([] { return !isInShowText(); }); };
    auto setCode = [&](const QString& code) {
        tv->setFocus();
        tv->selectAll();
        tv->userChange(0, tv->document()->characterCount() - 1, code);
        ASSERT_EQ(tab->lineNumTextView()->text(), code);
    };

    // Typed key by key (the typing rules close the brackets and quotes).
    tv->setFocus();
    tv->selectAll();
    QTest::keyClick(tv, Qt::Key_Delete);
    QTest::keyClicks(tv, "print(\"hello\")");
    ASSERT_EQ(tab->lineNumTextView()->text(), "print(\"hello\")");
    QTest::keyClick(tv, Qt::Key_4, Qt::ControlModifier);
    EXPECT_TRUE(console->view()->isVisible());
    ASSERT_TRUE(testsupport::waitFor([&] { return shown() == "hello\n"; })) << shown().toStdString();
    shoot("ide-hello");
    ASSERT_TRUE(finished());
    CUITextView* consoleView = console->m_EnterTextView()->getTextView();

    struct Way {
        const char* name;
        std::function<void()> run;
    };
    const QList<Way> ways{
        {"Ctrl+5", [&] { QTest::keyClick(tv, Qt::Key_5, Qt::ControlModifier); }},
        {"Ctrl+6", [&] { QTest::keyClick(tv, Qt::Key_6, Qt::ControlModifier); }},
        {"Run button", [&] { QTest::mouseClick(editor->m_ShowTextButton(), Qt::LeftButton); }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        setCode(QStringLiteral("print('ran by', %1)").arg(QLatin1String("'") + w.name + "'"));
        w.run();
        const QString expected = QStringLiteral("ran by %1\n").arg(QLatin1String(w.name));
        ASSERT_TRUE(testsupport::waitFor([&] { return shown() == expected; })) << shown().toStdString();
        ASSERT_TRUE(finished());
    }

    // A traceback names the scratch tab as the user knows it, with its lines,
    // and never the app's own file behind it.
    setCode("x = 1\n1 / 0\n");
    QTest::keyClick(tv, Qt::Key_4, Qt::ControlModifier);
    ASSERT_TRUE(finished());
    ASSERT_TRUE(testsupport::waitFor([&] { return shown().contains("ZeroDivisionError"); })) << shown().toStdString();
    EXPECT_TRUE(shown().startsWith("Traceback (most recent call last):\n  File \"Scratch\", line 2, in <module>\n"
                                   "    1 / 0\n"))
        << shown().toStdString();
    EXPECT_FALSE(shown().contains("copyScript")) << shown().toStdString();

    // input() gives the console pane the keyboard; the answer is typed there.
    setCode("n = input(\"name? \"); print(\"hi\", n)");
    QTest::keyClick(tv, Qt::Key_4, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitFor([] { return CUseScriptForConsole::isEnterCharStartOrEnd(); }));
    EXPECT_EQ(shown(), "name? ");
    EXPECT_TRUE(consoleView->hasFocus());
    // The completion bar goes with the keyboard: under the console now.
    EXPECT_TRUE(consoleView->inputAccessoryView()->isVisible());
    EXPECT_TRUE(tv->inputAccessoryView()->isHidden());
    QTest::keyClicks(consoleView, "Ann");
    QTest::keyClick(consoleView, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitFor([&] { return shown() == "name? Ann\nhi Ann\n"; }))
        << shown().toStdString();
    shoot("ide-input");
    ASSERT_TRUE(finished());

    // A Run while an endless loop runs replaces it; Stop ends it, and a new
    // Run works at once.
    setCode("print('loop', flush=True)\nwhile True:\n    pass\n");
    QTest::keyClick(tv, Qt::Key_4, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitFor([&] { return shown() == "loop\n"; })) << shown().toStdString();
    QTest::keyClick(tv, Qt::Key_4, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitFor([&] { return shown() == "loop\n" && isInShowText(); }));
    // The editor's Stop (Ctrl+.) stops the console's run.
    tv->setFocus();
    QTest::keyClick(tv, Qt::Key_Period, Qt::ControlModifier);
    EXPECT_FALSE(console->m_IsStartConsole());
    setCode("print('after')");
    QTest::keyClick(tv, Qt::Key_4, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitFor([&] { return shown() == "after\n"; })) << shown().toStdString();
    ASSERT_TRUE(finished());

    // The console text saved as a script opens in its own page.
    console->saveTextToFile();
    platform::AlertController* alert = platform::AlertController::topAlert();
    ASSERT_NE(alert, nullptr);
    alert->textFields().first()->setText("kept");
    alert->pressAction(1);
    CEditFileController* page = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        page = CEditFileController::getEditFileController();
        return page && page->isOnScreen() && page->document() && page->document()->isLoaded();
    }));
    EXPECT_EQ(page->m_FullPath(), scriptFolder() + "/kept.py");
    EXPECT_EQ(page->m_EnterTextView()->text(), "after\n");
    EXPECT_EQ(editor->selectedTab(), tab);
}

// A program that reads its own file reads the text the Run was clicked on:
// the run starts only once the tab's write has landed.
TEST_F(EditorScreenTest, ARunProgramReadsItsOwnFileAsSavedByTheRun)
{
    const QString path = scriptFolder() + "/self.py";
    testsupport::writeFile(path, "print('the text before the edit')\n");
    HeldWrites held;
    CProgramTab* tab = nullptr;
    ASSERT_NE(launchForRunWrites(path, tab), nullptr);
    CConsoleController* console = CControllerManager::getConsoleController();
    ASSERT_NE(console, nullptr);
    const QString program = "print(open(__file__).read(), end='')\n";
    CUITextViewHighlighting* tv = tab->lineNumTextView()->getTextView();
    tv->setFocus();
    tv->selectAll();
    tv->userChange(0, tv->document()->characterCount() - 1, program);
    ASSERT_EQ(tab->lineNumTextView()->text(), program);
    QSignalSpy handed(ide(), &CIDEViewController::textHandedToConsole);

    QTest::keyClick(m_App->m_Window()->windowHandle(), Qt::Key_4, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitFor([&] { return held.started == 1; }));
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(handed.size(), 0) << "the run started before its file was written";
    EXPECT_TRUE(tab->lineNumTextView()->getIsChangeText()) << "marked saved before the write landed";
    held.mayWrite.release();
    ASSERT_TRUE(testsupport::waitFor([&] { return console->getShowString() == program; }))
        << console->getShowString().toStdString();
    ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
    EXPECT_EQ(testsupport::readFile(path), program);
    EXPECT_FALSE(tab->lineNumTextView()->getIsChangeText());
}

TEST_P(EditorScreenOnEachDevice, ATabDraggedByItsHandleReordersAndStaysInTheStrip)
{
    QStringList paths;
    for (const char* name : {"a.py", "b.py"}) {
        paths << scriptFolder() + "/" + name;
        testsupport::writeFile(paths.last(), "pass\n");
    }
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    for (const QString& p : paths)
        editor->chooseOneFullPath(p, true);
    ASSERT_EQ(editor->tabs().size(), 3);
    CProgramTab* first = editor->tabs().first();
    QWidget* ide = CIDEViewController::getIDEController()->view();
    const QList<platform::GestureRecognizer*> gestures = platform::GestureRecognizer::recognizers(ide);
    if (!isPad()) {
        ASSERT_FALSE(gestures.isEmpty()); // the pan that slides the side panes
    }
    const int w = CProgramTab::tabWidth();
    const int y = first->y();

    // Pressed and moved one and a half tabs to the right: it passes the
    // second tab, sideways only, with the screen's gestures off.
    QPointer<QWidget> handle = first->tabButton();
    QPointF at = handle->mapToGlobal(QPointF(20, 10));
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        const QPointF local = handle->mapFromGlobal(at);
        QMouseEvent e(type, local, local, at, Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &e);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    for (int i = 0; i < 6; ++i) {
        at += QPointF(w / 4.0, 7);
        send(QEvent::MouseMove, Qt::LeftButton);
        EXPECT_EQ(first->y(), y);
    }
    EXPECT_TRUE(platform::GestureRecognizer::recognizers(ide).isEmpty());
    EXPECT_EQ(editor->tabs().indexOf(first), 1);
    // On past the end of the strip's content: it stops at the end.
    for (int i = 0; i < 10; ++i) {
        at += QPointF(w, 0);
        send(QEvent::MouseMove, Qt::LeftButton);
        EXPECT_LE(first->geometry().right(), first->parentWidget()->width() - 1);
    }
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    EXPECT_EQ(platform::GestureRecognizer::recognizers(ide), gestures);
    EXPECT_EQ(editor->tabs().indexOf(first), 2);
    EXPECT_EQ(first->geometry(), CProgramTabStrip::tabFrame(2));
    EXPECT_EQ(editor->tabs()[0]->fullPath(), paths[0]);
    EXPECT_EQ(editor->tabs()[1]->fullPath(), paths[1]);

    // A tap on the handle selects the tab.
    editor->selectProgramTab(editor->tabs()[0]);
    QTest::mouseClick(first->tabButton(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(editor->selectedTab(), first);
    EXPECT_EQ(first->geometry(), CProgramTabStrip::tabFrame(2));
}

// Tabs out of sight are reached with an ordinary (up and down) wheel over
// the strip, and a sign at each cut edge shows that more tabs lie there.
TEST_P(EditorScreenOnEachDevice, TheWheelOverTheTabStripBringsInTheTabsOutOfSight)
{
    QStringList paths;
    for (int i = 0; i < 9; ++i) {
        paths << scriptFolder() + QStringLiteral("/t%1.py").arg(i);
        testsupport::writeFile(paths.last(), "pass\n");
    }
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    for (const QString& p : paths)
        editor->chooseOneFullPath(p, true);
    ASSERT_EQ(editor->tabs().size(), 10);
    CProgramTabStrip* strip = editor->tabsView();
    QWidget* window = strip->window();
    editor->selectProgramTab(editor->tabs().first());
    QApplication::processEvents();
    auto inView = [&](CProgramTab* t) {
        const QRect r(t->mapTo(strip->viewport(), QPoint(0, 0)), t->size());
        return strip->viewport()->rect().contains(r);
    };
    // The sign a user sees at a side: at the strip's edge, on top there.
    auto signAt = [&](bool right) {
        const QPoint edge(right ? strip->width() - 6 : 6, strip->height() / 2);
        QWidget* hit = window->childAt(testsupport::windowPoint(strip, edge));
        return hit && hit->objectName() == (right ? "scrollEdgeHintRight" : "scrollEdgeHintLeft");
    };
    ASSERT_FALSE(inView(editor->tabs().last()));
    EXPECT_TRUE(signAt(true));
    EXPECT_FALSE(signAt(false));

    // Turned down over a tab in the middle of the strip: the strip moves
    // towards its end, and the last tab comes in after a few turns.
    const QPoint over(strip->width() / 2, strip->height() / 2);
    int turns = 0;
    for (; turns < 50 && !inView(editor->tabs().last()); ++turns)
        testsupport::wheelAt(strip, over, -1);
    EXPECT_TRUE(inView(editor->tabs().last()));
    EXPECT_LT(turns, 50);
    EXPECT_TRUE(signAt(false));
    EXPECT_FALSE(signAt(true));
    // Up brings the first tab back; no tab was switched on the way.
    for (turns = 0; turns < 50 && !inView(editor->tabs().first()); ++turns)
        testsupport::wheelAt(strip, over, 1);
    EXPECT_TRUE(inView(editor->tabs().first()));
    EXPECT_EQ(editor->selectedTab(), editor->tabs().first());
    shoot("editor-tab-strip-more");
    // Over the sign at the cut edge the wheel turns the strip too.
    const QPoint sign(strip->width() - 6, strip->height() / 2);
    const int before = strip->horizontalScrollBar()->value();
    testsupport::wheelAt(strip, sign, -1);
    EXPECT_GT(strip->horizontalScrollBar()->value(), before);
}

TEST_F(EditorScreenTest, TabsComeBackInOrderAtTheirReadingPositions)
{
    QStringList paths;
    // Files past the size whose colours come at once: their text arrives in
    // pieces.
    for (const char* name : {"a.py", "b.py", "c.py"}) {
        QByteArray text;
        for (int i = 0; i < 1000; ++i)
            text += QByteArray(name) + " line " + QByteArray::number(i) + "\n";
        paths << scriptFolder() + "/" + name;
        testsupport::writeFile(paths.last(), text);
    }
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    for (const QString& p : paths)
        editor->chooseOneFullPath(p, true);
    ASSERT_EQ(editor->tabs().size(), 4);
    for (CProgramTab* t : editor->tabs())
        ASSERT_TRUE(loaded(t));
    editor->closeProgramTab(editor->tabs().first()); // the scratch tab
    // The user scrolls b.py and c.py with the wheel; where a scroll ends
    // is kept.
    auto scrollTab = [&](int index, int notches) {
        CProgramTab* t = editor->tabs()[index];
        testsupport::tapAt(t->tabButton(), QPoint(20, 10));
        EXPECT_EQ(editor->selectedTab(), t);
        QWidget* viewport = t->lineNumTextView()->getTextView()->viewport();
        const QString title = QFileInfo(t->fullPath()).fileName();
        for (int i = 0; i < notches; ++i)
            testsupport::wheelAt(viewport, viewport->rect().center(), -1);
        qint64 at = 0;
        EXPECT_TRUE(testsupport::waitFor([&] {
            at = CReadBookMarkData::getOneFileRange(title).location;
            return at > 0;
        }));
        return at;
    };
    auto firstShown = [](CProgramTab* t) {
        return t->lineNumTextView()->getTextView()->visibleRangeConsideringInsets(true).first;
    };
    const qint64 stored = scrollTab(1, 40);
    const qint64 storedC = scrollTab(2, 20);
    EXPECT_NE(stored, storedC);
    // Closed and opened again, b.py comes back there, and taking the focus
    // with a tap on its text keeps the place.
    editor->closeProgramTab(editor->tabs()[1]);
    editor->chooseOneFullPath(paths[1], true);
    ASSERT_TRUE(loaded(editor->selectedTab()));
    CUITextViewHighlighting* tv = editor->selectedTab()->lineNumTextView()->getTextView();
    EXPECT_TRUE(testsupport::waitFor([&] { return firstShown(editor->selectedTab()) == stored; }));
    testsupport::tapAt(tv->viewport(), QPoint(tv->viewport()->width() / 2, 5));
    EXPECT_TRUE(tv->hasFocus());
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(firstShown(editor->selectedTab()), stored);
    editor->chooseOneFullPath(paths[2], true);
    editor->saveTheTagPaths();
    quit();
    const QStringList reopenedOrder{paths[0], paths[2], paths[1]};

    // The file reads back with Python's plistlib.
    const auto r = testsupport::python(
        "import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
        "assert isinstance(d['datas'],dict) and all(isinstance(v,str) for v in d['datas'].values())\n"
        "assert len(d['keys'])<=15 and set(d['keys'])==set(d['datas'])\n"
        "print('\\n'.join(d['openfiles']))\n"
        "print(d['datas']['b.py'])\n",
        {platform::PlatformPaths::documents() + "/bookmarkdata.plist"});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const QStringList lines = QString::fromUtf8(r.out).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.mid(0, 3), reopenedOrder);
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("{%1, ").arg(stored))) << lines[3].toStdString();

    // After a restart the tabs come back in order; the selected one has
    // the focus (the app gives it) and shows its place, and so does the
    // other one once tapped and its text touched.
    editor = launch(true);
    ASSERT_NE(editor, nullptr);
    QStringList reopened;
    for (CProgramTab* t : editor->tabs())
        reopened << t->fullPath();
    EXPECT_EQ(reopened, reopenedOrder);
    ASSERT_EQ(editor->selectedTab(), editor->tabs().last());
    CProgramTab* last = editor->selectedTab();
    EXPECT_TRUE(testsupport::waitFor([&] { return last->lineNumTextView()->getTextView()->hasFocus(); }));
    EXPECT_TRUE(testsupport::waitFor([&] { return firstShown(last) == stored; })) << firstShown(last);
    // The window takes another size (a desktop's window manager, a turned
    // device): the place stays.
    platform::Window* window = m_App->m_Window();
    const QSize size = window->size();
    window->resize(size + QSize(40, 0));
    ASSERT_TRUE(testsupport::drainPosted());
    window->resize(size);
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(firstShown(last), stored);
    // What the user types goes where they read, and the place stays.
    CUITextViewHighlighting* lastText = last->lineNumTextView()->getTextView();
    ASSERT_TRUE(lastText->hasFocus());
    QTest::keyClicks(lastText, "#");
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(lastText->toPlainText().mid(int(stored), 7), "#b.py l");
    EXPECT_EQ(firstShown(last), stored);
    CProgramTab* c = editor->tabs()[1];
    testsupport::tapAt(c->tabButton(), QPoint(20, 10));
    ASSERT_EQ(editor->selectedTab(), c);
    EXPECT_TRUE(testsupport::waitFor([&] { return firstShown(c) == storedC; })) << firstShown(c);
    QWidget* cView = c->lineNumTextView()->getTextView()->viewport();
    testsupport::tapAt(cView, QPoint(cView->width() / 2, 5));
    EXPECT_TRUE(c->lineNumTextView()->getTextView()->hasFocus());
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(firstShown(c), storedC);
    shoot("ide-tabs");
}

TEST_F(EditorScreenTest, OpeningAnOpenFileSelectsItsTabAndKeepsUnsavedEdits)
{
    const QString a = scriptFolder() + "/a.py";
    const QString b = scriptFolder() + "/b.py";
    testsupport::writeFile(a, "A\r\nA2\r\n");
    testsupport::writeFile(b, "B\n");
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    // Two loads in a row: each text reaches its own tab, read-only until then.
    editor->chooseOneFullPath(a, true);
    CProgramTab* ta = editor->selectedTab();
    EXPECT_TRUE(ta->lineNumTextView()->getTextView()->isReadOnly());
    editor->chooseOneFullPath(b, true);
    CProgramTab* tb = editor->selectedTab();
    ASSERT_TRUE(loaded(ta));
    ASSERT_TRUE(loaded(tb));
    EXPECT_EQ(ta->lineNumTextView()->text(), "A\nA2\n");
    EXPECT_EQ(tb->lineNumTextView()->text(), "B\n");
    EXPECT_FALSE(ta->lineNumTextView()->getTextView()->isReadOnly());

    type(tb, "edited\n");
    editor->chooseOneFullPath(a, true);
    EXPECT_EQ(editor->selectedTab(), ta);
    editor->chooseOneFullPath(scriptFolder() + "/" + CLanguageManager::getGlobalValueByKey("codeModel"), true);
    EXPECT_EQ(editor->selectedTab(), editor->tabs().first());
    editor->chooseOneFullPath(b, true);
    EXPECT_EQ(editor->selectedTab(), tb);
    EXPECT_EQ(editor->tabs().size(), 3);
    EXPECT_TRUE(tb->isLoaded());
    EXPECT_EQ(tb->lineNumTextView()->text(), "B\nedited\n");
    EXPECT_TRUE(tb->lineNumTextView()->getIsChangeText());
    // Without edits the file's text is read again.
    testsupport::writeFile(a, "A3\n");
    editor->chooseOneFullPath(a, true);
    ASSERT_TRUE(testsupport::waitFor([&] { return ta->isLoaded() && ta->lineNumTextView()->text() == "A3\n"; }));

    // Closing the selected last tab selects the new last one; closing all
    // leaves no tab and disables Run.
    editor->selectProgramTab(tb);
    tb->closeThisTab();
    EXPECT_EQ(testsupport::readFile(b), "B\nedited\n");
    EXPECT_EQ(editor->tabs().size(), 2);
    EXPECT_EQ(editor->selectedTab(), ta);
    editor->closeAllButton()->click();
    EXPECT_TRUE(editor->tabs().isEmpty());
    EXPECT_EQ(editor->selectedTab(), nullptr);
    EXPECT_FALSE(editor->m_ShowTextButton()->isEnabled());
    // Closing everything keeps the remembered list.
    CReadBookMarkData::setNeedAutoOpenPath({a});
    editor->saveTheTagPaths();
    EXPECT_EQ(CReadBookMarkData::getNeedAutoOpenPath(), QStringList{a});
}

// The file browser of the left pane follows the editor: a file made with
// "+" or a tab selected in the browser's folder is listed and selected
// there, at once while the pane stands beside the editor (three panes on a
// pad), else when the pane shows next (phone).
class EditorAndLeftBrowser : public OnEachDevice<EditorScreenFixture> {
protected:
    // The name of the browser's selected row; empty for none.
    static QString selectedName(GIAccordionViewController2* browser)
    {
        const platform::IndexPath at = browser->m_TableView()->indexPathForSelectedRow();
        const auto rows = browser->getNodeList();
        return at.isValid() && at.row < int(rows.size()) ? rows[size_t(at.row)]->filename() : QString();
    }
    static bool listed(GIAccordionViewController2* browser, const QString& name)
    {
        for (const auto& node : browser->getNodeList())
            if (node->filename() == name)
                return true;
        return false;
    }

    // A user's taps, through the window at places on the screen.
    bool settled() { return testsupport::waitFor([&] { return !m_App->m_Window()->isInTransition(); }); }
    void showLeftPane()
    {
        CTextEditController* editor = CControllerManager::getTextEditController();
        if (!CIDEViewController::isIDEHaveLeftViewSuperView())
            testsupport::tapAt(editor->m_LeftViewButton());
        ASSERT_TRUE(testsupport::waitFor([&] { return CIDEViewController::isIDEHaveLeftViewSuperView(); }));
        ASSERT_TRUE(settled());
    }
    // The file browser of the left pane once it is on screen; null if none.
    GIAccordionViewController2* shownBrowser()
    {
        GIAccordionViewController2* b = nullptr;
        testsupport::waitFor([&] {
            b = GIAccordionViewController2::getAccordionViewController2();
            return b && b->isOnScreen() && !m_App->m_Window()->isInTransition();
        });
        return b;
    }
    // A row of the learn list, from the top of its stack.
    void tapLearnRow(const char* key)
    {
        showLeftPane();
        if (GIAccordionViewController2* b = GIAccordionViewController2::getAccordionViewController2()) {
            QPointer<GIAccordionViewController2> gone = b;
            testsupport::tapAt(b->m_NavigationItem()->leftBarButtonItem()->widget());
            ASSERT_TRUE(testsupport::waitFor([&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return !gone && !m_App->m_Window()->isInTransition();
            }));
        }
        platform::TableView* table = CControllerManager::getLearnController()->m_TableView();
        const int row = int(CLearnController::rowKeys().indexOf(QString::fromLatin1(key)));
        testsupport::tapAt(table->viewport(), table->rectForRowAtIndexPath({row, 0}).center());
        ASSERT_TRUE(shownBrowser()) << key;
    }
    // A file's row of the browser in the left pane.
    void tapFile(const QString& name)
    {
        showLeftPane();
        GIAccordionViewController2* b = shownBrowser();
        ASSERT_TRUE(b);
        const int row = b->m_Accordion()->getOneFileNameIndex(name);
        ASSERT_GE(row, 0) << name.toStdString();
        platform::TableView* table = b->m_TableView();
        testsupport::tapAt(table->viewport(), table->rectForRowAtIndexPath({0, row}).center());
    }
    // The code-block buttons of the selected tab with those tags, once shown.
    static QList<QToolButton*> blockButtons(CTextEditController* editor, const QList<int>& tags)
    {
        QList<QToolButton*> found;
        testsupport::waitFor([&] {
            found.clear();
            QWidget* view = editor->selectedTab()->lineNumTextView()->getTextView()->viewport();
            for (int tag : tags)
                for (QToolButton* b : view->findChildren<QToolButton*>())
                    if (b->isVisible() && b->property("tag").toInt() == tag)
                        found << b;
            return found.size() == tags.size();
        });
        return found;
    }
};
TARNVEL_ON_EACH_DEVICE(EditorAndLeftBrowser);

TEST_P(EditorAndLeftBrowser, ANewOrSelectedFileIsListedAndSelectedInTheLeftPane)
{
    const QString other = scriptFolder() + "/other.py";
    ASSERT_TRUE(testsupport::writeFile(other, "print(1)\n"));
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    CLearnController* learn = CControllerManager::getLearnController();
    ASSERT_NE(learn, nullptr);
    platform::Window* window = m_App->m_Window();
    if (!isPad())
        editor->showLeftView();
    learn->didClickOneCellDoForFile({int(CLearnController::rowKeys().indexOf("myCode")), 0});
    QPointer<GIAccordionViewController2> browser;
    ASSERT_TRUE(testsupport::waitFor([&] {
        browser = GIAccordionViewController2::getAccordionViewController2();
        return browser && browser->isOnScreen() && !window->isInTransition();
    }));
    EXPECT_EQ(browser->getTheFullPath(), scriptFolder());
    EXPECT_EQ(CIDEViewController::isIDEShowAllView() && CIDEViewController::isIDEHaveLeftViewSuperView(), isPad());
    if (!isPad())
        ide()->hideSideViewController(false);
    EXPECT_FALSE(listed(browser, "fresh1.py"));

    // Where the pane is away the list changes when it shows again.
    auto selectedInThePane = [&](const QString& name) {
        if (!isPad()) {
            EXPECT_NE(selectedName(browser), name);
            editor->showLeftView();
        }
        const bool selected = testsupport::waitFor([&] { return browser && selectedName(browser) == name; });
        if (!isPad())
            ide()->hideSideViewController(false);
        return selected;
    };
    editor->addTab()->click();
    confirmNewFile("fresh1");
    const QString fresh = scriptFolder() + "/fresh1.py";
    ASSERT_TRUE(QFileInfo::exists(fresh));
    CProgramTab* freshTab = editor->selectedTab();
    ASSERT_EQ(freshTab->fullPath(), fresh);
    if (isPad())
        shoot("ide-new-file-in-left-pane");
    EXPECT_TRUE(selectedInThePane("fresh1.py")) << selectedName(browser).toStdString();
    EXPECT_TRUE(listed(browser, "fresh1.py"));

    // A tab of that folder chosen or selected in the editor selects its row.
    editor->chooseOneFullPath(other, true);
    EXPECT_TRUE(selectedInThePane("other.py")) << selectedName(browser).toStdString();
    editor->selectProgramTab(freshTab);
    EXPECT_TRUE(selectedInThePane("fresh1.py")) << selectedName(browser).toStdString();
    // A file of another folder leaves the list as it is.
    editor->selectProgramTab(editor->tabs().first());
    ASSERT_EQ(editor->selectedTab()->fullPath(), CTextEditController::getAutoSaveScriptFullPath());
    if (!isPad())
        editor->showLeftView();
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(selectedName(browser), "fresh1.py");
}

// A lesson reached through the tutorials pane: its code blocks carry copy,
// save, run and console buttons that a tap (through the window) works.
TEST_P(EditorAndLeftBrowser, CodeBlockButtonsOfALessonCopySaveAndRun)
{
    const QString lesson = CFunction::getSysTutorialFullPath(QStringLiteral("01 Printing.txt"));
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    tapLearnRow("englishTutorial");
    tapFile("01 Printing.txt");
    ASSERT_TRUE(testsupport::waitFor([&] { return editor->selectedTab()->fullPath() == lesson; }));
    CProgramTab* tab = editor->selectedTab();
    ASSERT_TRUE(loaded(tab));
    EXPECT_TRUE(tab->lineNumTextView()->getTextView()->isReadOnly());
    EXPECT_EQ(editor->getCodeNormalButtonNum(), 4);
    const QList<QToolButton*> buttons = blockButtons(editor, {400, 401, 402, 403});
    ASSERT_EQ(buttons.size(), 4);
    const QString code = editor->m_SaveShowTextOrSaveCodeDict().value(400);
    ASSERT_FALSE(code.isEmpty());
    const CLessonDemoBlocks blocks = CLessonDemoBlocks::find(tab->lineNumTextView()->text());
    ASSERT_FALSE(blocks.blocks().empty());
    EXPECT_EQ(code, blocks.blocks().front().code);
    // The interface's language switched: the open lesson's buttons follow.
    const QString englishCopy = buttons[0]->text();
    CGlobals::getGlobals()->setLanguageType(1, true);
    editor->changeLanguage(); // as the app's language broadcast does
    EXPECT_EQ(buttons[0]->text(), CLanguageManager::getGlobalValueByKey("copy"));
    EXPECT_NE(buttons[0]->text(), englishCopy);
    EXPECT_EQ(buttons[2]->toolTip(), CLanguageManager::getGlobalValueByKey("demoRunTip"));
    CGlobals::getGlobals()->setLanguageType(2, true);
    editor->changeLanguage();
    EXPECT_EQ(buttons[0]->text(), englishCopy);

    QSignalSpy handed(ide(), &CIDEViewController::textHandedToConsole);
    testsupport::tapAt(buttons[3]);
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0][0].toString(), code);
    // The console slid in over a phone's editor goes again.
    if (!isPad())
        ide()->hideSideViewController(false);
    // Run on the lesson hands on its code, on the lesson's lines, by its name.
    testsupport::tapAt(editor->m_ShowTextButton());
    ASSERT_EQ(handed.size(), 2);
    EXPECT_EQ(handed[1][0].toString(), blocks.program(tab->lineNumTextView()->text()));
    EXPECT_EQ(handed[1][1].toString(), "01 Printing.txt");
    if (!isPad())
        ide()->hideSideViewController(false);
    QApplication::clipboard()->clear();
    testsupport::tapAt(blockButtons(editor, {400}).value(0));
    EXPECT_EQ(QApplication::clipboard()->text(), code);
    // The execute panel runs the block over the editor.
    testsupport::tapAt(blockButtons(editor, {402}).value(0));
    ASSERT_TRUE(testsupport::waitFor([] { return CUseTextPopView::isShowTheUseScriptPopView(); }));
    EXPECT_EQ(handed.size(), 2);
    CUseTextPopView::closeUsePopViewFunc();
    ASSERT_TRUE(testsupport::waitFor([] { return !CUseTextPopView::isShowTheUseScriptPopView(); }));
    // Save makes a new editable file with the block among the user's code
    // and opens it.
    testsupport::tapAt(blockButtons(editor, {401}).value(0));
    GIAccordionViewControllerForCreateFile* dialog = newFileDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->m_ChoosePath(), scriptFolder());
    confirmNewFile("block");
    CProgramTab* saved = editor->selectedTab();
    EXPECT_EQ(saved->fullPath(), scriptFolder() + "/block.py");
    ASSERT_NE(saved, tab);
    ASSERT_TRUE(loaded(saved));
    EXPECT_EQ(saved->lineNumTextView()->text(), code);
    EXPECT_EQ(testsupport::readFile(saved->fullPath()), code.toUtf8());
    EXPECT_FALSE(saved->lineNumTextView()->getTextView()->isReadOnly());
}

// What a folder tree holds: each entry's name and bytes, and each folder's
// last change (a file made and removed again changes it).
QString treeState(const QString& root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString line = QDir(root).relativeFilePath(info.filePath());
        if (info.isDir())
            line += QStringLiteral(" dir ") + QString::number(info.lastModified().toMSecsSinceEpoch());
        else
            line += QStringLiteral(" ") + QString::fromLatin1(QCryptographicHash::hash(testsupport::readFile(info.filePath()),
                                                                                  QCryptographicHash::Sha1).toHex());
        entries << line;
    }
    entries.sort();
    entries << QStringLiteral(". dir ") + QString::number(QFileInfo(root).lastModified().toMSecsSinceEpoch());
    return entries.join(QLatin1Char('\n'));
}

// A lesson stays the app's own file: read-only with its block buttons when
// it comes back after a restart, and whatever the user types, saves or
// runs, and whichever road opens it asking for an editable tab or page,
// nothing under the app's resources is written, not even a probe.
TEST_P(EditorAndLeftBrowser, ALessonComesBackReadOnlyAfterARestartAndTheResourcesAreNeverWritten)
{
    // The app runs on a copy of its resources: a write there shows, and
    // harms nothing.
    QTemporaryDir bundle;
    ASSERT_TRUE(bundle.isValid());
    const QString resources = bundle.path() + "/resources";
    const auto copied = testsupport::python("import shutil,sys\nshutil.copytree(sys.argv[1],sys.argv[2],symlinks=True)\n",
                                            {QFileInfo(platform::PlatformPaths::resources()).canonicalFilePath(),
                                             resources});
    ASSERT_EQ(copied.exitCode, 0) << copied.err.constData();
    const QString shipped = platform::PlatformPaths::resources();
    platform::PlatformPaths::setResources(resources);
    const std::unique_ptr<void, std::function<void(void*)>> restore(
        this, [shipped](void*) { platform::PlatformPaths::setResources(shipped); });
    const QString untouched = treeState(resources);
    const QString lesson = CFunction::getSysTutorialFullPath(QStringLiteral("02 Variables.txt"));
    ASSERT_TRUE(lesson.startsWith(QFileInfo(resources).canonicalFilePath())) << lesson.toStdString();

    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    tapLearnRow("englishTutorial");
    tapFile("02 Variables.txt");
    ASSERT_TRUE(testsupport::waitFor([&] { return editor->selectedTab()->fullPath() == lesson; }));
    ASSERT_TRUE(loaded(editor->selectedTab()));
    EXPECT_FALSE(editor->selectedTab()->isEdit());
    quit();

    editor = launch(true);
    ASSERT_NE(editor, nullptr);
    CProgramTab* tab = editor->selectedTab();
    ASSERT_TRUE(tab);
    ASSERT_EQ(tab->fullPath(), lesson);
    const QString text = tab->lineNumTextView()->text();
    EXPECT_FALSE(tab->isEdit());
    EXPECT_TRUE(tab->lineNumTextView()->getTextView()->isReadOnly());
    EXPECT_EQ(blockButtons(editor, {400, 401, 402, 403}).size(), 4) << "no code-block buttons";
    const CLessonDemoBlocks blocks = CLessonDemoBlocks::find(text);
    ASSERT_FALSE(blocks.blocks().empty());

    // Typing, Ctrl+S and Run, through the window.
    QWindow* window = m_App->m_Window()->windowHandle();
    CUITextViewHighlighting* tv = tab->lineNumTextView()->getTextView();
    testsupport::tapAt(tv->viewport(), QPoint(tv->viewport()->width() / 2, 10));
    for (char c : std::string("x=1"))
        QTest::keyClick(window, c);
    QTest::keyClick(window, Qt::Key_Return);
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(tab->lineNumTextView()->text(), text);
    QSignalSpy handed(ide(), &CIDEViewController::textHandedToConsole);
    QTest::keyClick(window, Qt::Key_4, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitFor([&] { return handed.size() == 1; }));
    EXPECT_EQ(handed[0][0].toString(), blocks.program(text));
    EXPECT_EQ(handed[0][1].toString(), "02 Variables.txt");
    EXPECT_TRUE(testsupport::waitFor([&] { return !editor->isRunWaitingForSaves(); }));
    if (!isPad())
        ide()->hideSideViewController(false);

    // Roads that ask for an editable tab or page open a lesson read-only.
    const QString third = CFunction::getSysTutorialFullPath(QStringLiteral("03 Input.txt"));
    CUseOpForPubFuncs::changeOneFullPath(third, true);
    ASSERT_TRUE(testsupport::waitFor([&] { return editor->selectedTab()->fullPath() == third; }));
    ASSERT_TRUE(loaded(editor->selectedTab()));
    EXPECT_FALSE(editor->selectedTab()->isEdit());
    EXPECT_FALSE(editor->selectedTab()->document()->canSave());
    editor->chooseOneFullPath(lesson, true);
    EXPECT_FALSE(editor->selectedTab()->isEdit());
    CUseOpForPubFuncs::showEditFileController(true, lesson, editor);
    QPointer<CEditFileController> page;
    ASSERT_TRUE(testsupport::waitFor([&] {
        page = CEditFileController::getEditFileController();
        return page && page->isOnScreen() && page->document() && page->document()->isLoaded()
               && !m_App->m_Window()->isInTransition();
    }));
    EXPECT_FALSE(page->m_IsEdit());
    EXPECT_TRUE(page->m_EnterTextView()->getTextView()->isReadOnly());
    EXPECT_EQ(page->m_Timer(), nullptr);
    quit();
    EXPECT_EQ(treeState(resources), untouched);
}

// The IDE screen's key commands, sent to the window. The pane and Run keys
// act wherever the focus is in the screen: in the lessons pane, in the
// console beside the editor or slid in over it (Ctrl+2 slides a slid-in pane
// back). The keys that act on the code act only while the editor is shown
// and has the keyboard: typed in another pane they change nothing in the
// tab, open no search bar under the pane, write nothing and leave the
// keyboard where it is.
TEST_P(EditorAndLeftBrowser, PaneKeysActFromEveryPaneAndCodeKeysOnlyInTheEditor)
{
    CTextEditController* editor = launch(true);
    ASSERT_NE(editor, nullptr);
    QWindow* window = m_App->m_Window()->windowHandle();
    CProgramTab* tab = editor->selectedTab();
    CLineNumTextView* code = tab->lineNumTextView();
    code->setText("x = 1\n");
    code->setSelectedRange(0, 0);
    CConsoleController* console = CControllerManager::getConsoleController();
    ASSERT_TRUE(console);
    auto hasFocus = [](platform::ViewController* c) {
        QWidget* f = QApplication::focusWidget();
        return f && c->view()->isAncestorOf(f);
    };
    auto press = [&](Qt::Key key) {
        QTest::keyClick(window, key, Qt::ControlModifier);
        ASSERT_TRUE(settled());
    };
    auto searchShown = [&] {
        platform::NavigationBar* bar = editor->m_NavigationBar();
        return bar && bar->items().contains(editor->getSearchNavigationItem());
    };
    QWidget* root = editor->view();
    QSignalSpy handed(ide(), &CIDEViewController::textHandedToConsole);

    // From the editor the lessons pane comes and goes by keys alone; Ctrl+S
    // writes the tab.
    CUITextViewHighlighting* tv = code->getTextView();
    testsupport::tapAt(tv->viewport(), QPoint(tv->viewport()->width() / 2, tv->viewport()->height() - 10));
    ASSERT_TRUE(testsupport::waitFor([&] { return editor->IsShowKeyBoard(); }));
    code->setSelectedRange(0, 0);
    press(Qt::Key_S);
    ASSERT_EQ(testsupport::readFile(tab->fullPath()), "x = 1\n");
    press(Qt::Key_1);
    if (isPad()) {
        EXPECT_FALSE(ide()->isLeftShown());
        press(Qt::Key_1);
        EXPECT_TRUE(ide()->isLeftShown());
    } else {
        EXPECT_GT(root->x(), 0);
        press(Qt::Key_2);
        EXPECT_EQ(root->x(), 0);
        EXPECT_TRUE(testsupport::waitFor([&] { return editor->IsShowKeyBoard(); }));
    }

    // The code keys typed where another pane has the keyboard.
    struct CodeKey {
        Qt::Key key;
        const char* name;
    };
    const CodeKey codeKeys[] = {{Qt::Key_L, "Ctrl+L"}, {Qt::Key_J, "Ctrl+J"}, {Qt::Key_9, "Ctrl+9"},
                                {Qt::Key_0, "Ctrl+0"}, {Qt::Key_F, "Ctrl+F"}, {Qt::Key_7, "Ctrl+7"},
                                {Qt::Key_8, "Ctrl+8"}, {Qt::Key_S, "Ctrl+S"}};
    auto codeKeysLeaveTheEditor = [&](const char* where) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && !root->isAncestorOf(focus)) << where;
        const QString text = code->text();
        const QByteArray file = testsupport::readFile(tab->fullPath());
        for (const CodeKey& k : codeKeys) {
            press(k.key);
            EXPECT_EQ(code->text(), text) << where << ", " << k.name;
            EXPECT_FALSE(searchShown()) << where << ", " << k.name;
            EXPECT_EQ(QApplication::focusWidget(), focus) << where << ", " << k.name;
        }
        EXPECT_FALSE(tab->document()->isModified()) << where;
        QMetaObject::invokeMethod(editor->m_Timer(), "timeout");
        CCodeDocument::waitForBackgroundSaves();
        QCoreApplication::processEvents();
        EXPECT_EQ(testsupport::readFile(tab->fullPath()), file) << where;
    };

    // In the lessons pane: a tap on a row takes the keyboard there.
    tapLearnRow("englishTutorial");
    platform::ViewController* lessons = ide()->leftViewController();
    ASSERT_TRUE(testsupport::waitFor([&] { return hasFocus(lessons); }));
    codeKeysLeaveTheEditor("lessons pane");
    if (!isPad()) {
        press(Qt::Key_2);
        EXPECT_EQ(root->x(), 0);
        EXPECT_FALSE(CIDEViewController::isIDEHaveLeftViewSuperView());
        EXPECT_TRUE(testsupport::waitFor([&] { return editor->IsShowKeyBoard(); }));
        press(Qt::Key_1);
        EXPECT_GT(root->x(), 0);
        tapLearnRow("englishTutorial");
        ASSERT_TRUE(testsupport::waitFor([&] { return hasFocus(lessons); }));
    }
    // Run from there: the console shows (slid in over a phone's editor) and
    // takes the keyboard.
    press(Qt::Key_4);
    ASSERT_TRUE(testsupport::waitFor([&] { return handed.size() == 1; }));
    EXPECT_EQ(handed[0][0].toString(), "x = 1\n");
    ASSERT_TRUE(testsupport::waitFor([&] { return console->view()->isVisible(); }));
    QWidget* input = console->m_EnterTextView()->getTextView();
    testsupport::tapAt(input, QPoint(input->width() / 2, 10));
    ASSERT_TRUE(testsupport::waitFor([&] { return hasFocus(console); }));

    // In the console.
    codeKeysLeaveTheEditor(isPad() ? "console beside the editor" : "console over the editor");
    press(Qt::Key_5);
    ASSERT_TRUE(testsupport::waitFor([&] { return handed.size() == 2; }));
    EXPECT_EQ(handed[1][0].toString(), "x = 1\n");
    testsupport::tapAt(input, QPoint(input->width() / 2, 10));
    ASSERT_TRUE(testsupport::waitFor([&] { return hasFocus(console); }));
    if (isPad()) {
        // Beside the editor Ctrl+3 takes the console away and brings it back.
        press(Qt::Key_3);
        EXPECT_FALSE(ide()->isRightShown());
        EXPECT_TRUE(testsupport::waitFor([&] { return editor->IsShowKeyBoard(); }));
        press(Qt::Key_3);
        EXPECT_TRUE(ide()->isRightShown());
        // The pad's sliding layout: the console slides in over the editor.
        ide()->checkAndDoShowAllViews(false);
        ASSERT_TRUE(settled());
        ASSERT_FALSE(CIDEViewController::isIDEShowAllView());
        press(Qt::Key_3);
        EXPECT_LT(root->x(), 0);
        ASSERT_TRUE(testsupport::waitFor([&] { return console->view()->isVisible(); }));
        testsupport::tapAt(input, QPoint(input->width() / 2, 10));
        ASSERT_TRUE(testsupport::waitFor([&] { return hasFocus(console); }));
        codeKeysLeaveTheEditor("console over the pad's editor");
    }
    EXPECT_LT(root->x(), 0);
    press(Qt::Key_2);
    EXPECT_EQ(root->x(), 0);
    EXPECT_FALSE(console->view()->isVisible());
    EXPECT_TRUE(testsupport::waitFor([&] { return editor->IsShowKeyBoard(); }));

    // Back in the editor the code keys act.
    code->setSelectedRange(0, 0);
    press(Qt::Key_9);
    EXPECT_EQ(code->text(), "#x = 1\n");
    press(Qt::Key_L);
    EXPECT_EQ(code->text(), "    #x = 1\n");
    press(Qt::Key_J);
    press(Qt::Key_0);
    EXPECT_EQ(code->text(), "x = 1\n");
    press(Qt::Key_F);
    EXPECT_TRUE(searchShown());
    EXPECT_EQ(QApplication::focusWidget(), editor->getSearchTextField());
}

// A page opened over the IDE from the browser of the left pane (its folder
// chooser) gives the keyboard back to the browser's list when it closes:
// the editor does not take it, nor do its key row and typed keys come.
TEST_P(EditorAndLeftBrowser, AClosedPageGivesTheKeyboardBackToTheList)
{
    ASSERT_TRUE(testsupport::writeFile(scriptFolder() + "/other.py", "print(1)\n"));
    CTextEditController* editor = launch(true);
    ASSERT_NE(editor, nullptr);
    CLineNumTextView* code = editor->selectedTab()->lineNumTextView();
    const QString before = code->text();
    tapLearnRow("myCode");
    GIAccordionViewController2* browser = shownBrowser();
    ASSERT_TRUE(browser);
    QWidget* list = browser->m_TableView();
    testsupport::tapAt(list, QPoint(list->width() / 2, list->height() - 5));
    ASSERT_TRUE(testsupport::waitFor([&] { return browser->isFirstResponder(); }));
    QPointer<QWidget> had = QApplication::focusWidget();
    EXPECT_FALSE(editor->IsShowKeyBoard());

    browser->doCopyAllToFolder();
    QPointer<platform::ViewController> chooser;
    ASSERT_TRUE(testsupport::waitFor([&] {
        chooser = platform::ViewController::presentationChain(m_App->m_Window()).last();
        return chooser->metaObject()->className() == QByteArray("COnePathAllFolderController") && chooser->isOnScreen()
               && !m_App->m_Window()->isInTransition();
    }));
    QTest::keyClick(m_App->m_Window()->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitFor([&] { return !chooser || !chooser->isOnScreen(); }));
    ASSERT_TRUE(settled());
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(QApplication::focusWidget(), had.data());
    EXPECT_FALSE(editor->IsShowKeyBoard());
    QTest::keyClick(m_App->m_Window()->windowHandle(), Qt::Key_Z);
    EXPECT_EQ(code->text(), before);
}

// Every road that opens a file, taken as a user takes it (input through the
// window at places on the screen): the file comes in a tab of the editor,
// never on a page of its own; the browser of the left pane stays with the
// tapped row highlighted; beside the editor (three panes) the pane stays,
// in the sliding layout it slides away.
TEST_P(EditorAndLeftBrowser, EveryRoadOpensTheFileInATabBesideTheBrowser)
{
    const QString alpha = scriptFolder() + "/alpha.py";
    const QString beta = scriptFolder() + "/beta.py";
    const QString gamma = CFunction::getSaveOtherFilesPath(QStringLiteral("gamma.py"));
    ASSERT_TRUE(testsupport::writeFile(alpha, "print('alpha')\n"));
    ASSERT_TRUE(testsupport::writeFile(beta, "print('beta')\n"));
    ASSERT_TRUE(testsupport::writeFile(gamma, "print('gamma')\n"));
    const QString lesson = CFunction::getSysTutorialFullPath(QStringLiteral("01 Printing.txt"));
    ASSERT_TRUE(QFileInfo::exists(lesson));
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    platform::Window* window = m_App->m_Window();
    CLearnController* learn = CControllerManager::getLearnController();
    ASSERT_NE(learn, nullptr);
    CProgramTab* scratch = editor->selectedTab();
    ASSERT_TRUE(scratch && loaded(scratch));

    auto tabOf = [&](const QString& path) -> CProgramTab* {
        for (CProgramTab* t : editor->tabs())
            if (t->fullPath() == path)
                return t;
        return nullptr;
    };
    // Types at the end of a tab's text, the tab selected by its handle.
    auto typeInto = [&](const QString& path, const QString& typed) {
        CProgramTab* t = tabOf(path);
        ASSERT_TRUE(t);
        testsupport::tapAt(t->tabButton(), QPoint(20, 10));
        ASSERT_EQ(editor->selectedTab(), t);
        CUITextViewHighlighting* tv = t->lineNumTextView()->getTextView();
        testsupport::tapAt(tv->viewport(), QPoint(tv->viewport()->width() / 2, tv->viewport()->height() - 10));
        ASSERT_TRUE(tv->hasFocus());
        QTest::keyClick(tv, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(tv, typed);
        QTest::keyClick(tv, Qt::Key_Return);
        ASSERT_TRUE(t->lineNumTextView()->getIsChangeText());
    };

    QString lessonText = QString::fromUtf8(testsupport::readFile(lesson));
    lessonText.replace(QLatin1Char('\t'), QStringLiteral("    "));
    struct OpenCase {
        const char* name;
        std::function<void()> act;
        QString path;
        QString text;
        bool editable;
        int added;
        // The browser row that stays highlighted.
        QString row;
    };
    const OpenCase cases[] = {
        {"a file of My Code", [&] { tapLearnRow("myCode"); tapFile("alpha.py"); }, alpha, "print('alpha')\n", true,
         1, "alpha.py"},
        {"another file there", [&] { tapFile("beta.py"); }, beta, "print('beta')\n", true, 1, "beta.py"},
        {"an open file, no edits: its tab with the file's text again",
         [&] {
             ASSERT_TRUE(testsupport::writeFile(alpha, "print('alpha', 2)\n"));
             tapFile("alpha.py");
         },
         alpha, "print('alpha', 2)\n", true, 0, "alpha.py"},
        {"an open file with edits in another tab: the edits stay",
         [&] {
             typeInto(alpha, "# mine");
             testsupport::tapAt(tabOf(beta)->tabButton(), QPoint(20, 10));
             tapFile("alpha.py");
         },
         alpha, "print('alpha', 2)\n# mine\n", true, 0, "alpha.py"},
        {"the selected file with edits: saved, the edits stay",
         [&] {
             typeInto(alpha, "# more");
             tapFile("alpha.py");
         },
         alpha, "print('alpha', 2)\n# mine\n# more\n", true, 0, "alpha.py"},
        {"a file of another folder", [&] { tapLearnRow("other"); tapFile("gamma.py"); }, gamma, "print('gamma')\n",
         true, 1, "gamma.py"},
        {"a lesson, read-only", [&] { tapLearnRow("englishTutorial"); tapFile("01 Printing.txt"); }, lesson, lessonText,
         false, 1, "01 Printing.txt"},
        {"a new file with +: a copy of the scratch file's text",
         [&] {
             testsupport::tapAt(editor->addTab());
             confirmNewFile("fresh");
         },
         scriptFolder() + "/fresh.py", scratch->lineNumTextView()->text(), true, 1, QString()},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = editor->tabs().size();
        c.act();
        ASSERT_TRUE(testsupport::waitFor([&] {
            return editor->selectedTab() && editor->selectedTab()->fullPath() == c.path && editor->selectedTab()->isLoaded()
                   && !window->isInTransition();
        })) << (editor->selectedTab() ? editor->selectedTab()->fullPath().toStdString() : std::string());
        CProgramTab* tab = editor->selectedTab();
        EXPECT_TRUE(testsupport::waitFor([&] { return tab->lineNumTextView()->text() == c.text; }))
            << tab->lineNumTextView()->text().toStdString();
        EXPECT_EQ(tab->isEdit(), c.editable);
        EXPECT_EQ(tab->lineNumTextView()->getTextView()->isReadOnly(), !c.editable);
        EXPECT_EQ(editor->tabs().size(), before + c.added);
        EXPECT_FALSE(dynamic_cast<CEditFileController*>(CFunction::getNeedUseViewController()));
        EXPECT_TRUE(editor->isOnScreen());
        // Beside the editor the pane stays; sliding, it has gone.
        EXPECT_EQ(CIDEViewController::isIDEHaveLeftViewSuperView(), isPad());
        if (!c.row.isEmpty()) {
            GIAccordionViewController2* b = GIAccordionViewController2::getAccordionViewController2();
            ASSERT_TRUE(b);
            EXPECT_EQ(selectedName(b), c.row);
        }
    }
    // The edits of the selected file went to the file before it was read again.
    EXPECT_EQ(testsupport::readFile(alpha), "print('alpha', 2)\n# mine\n# more\n");
    EXPECT_EQ(testsupport::readFile(scriptFolder() + "/fresh.py"), scratch->lineNumTextView()->text().toUtf8());

}

TEST_F(EditorScreenTest, FilesThatWouldNotSurviveASaveOpenReadOnly)
{
    const QString nul = scriptFolder() + "/data.bin";
    const QByteArray bytes("ab\0cd\r\n", 7);
    testsupport::writeFile(nul, bytes);
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    editor->chooseOneFullPath(nul, true);
    CProgramTab* tab = editor->selectedTab();
    ASSERT_TRUE(loaded(tab));
    EXPECT_EQ(tab->lineNumTextView()->text(), QStringLiteral("ab\u2400cd\n"));
    EXPECT_TRUE(tab->lineNumTextView()->getTextView()->isReadOnly());
    tab->lineNumTextView()->setIsChangeText(true);
    editor->doAutoSave();
    editor->shiftRightAction();
    EXPECT_EQ(testsupport::readFile(nul), bytes);
}

// A save from a tab keeps every byte of the file the key did not change.
TEST_F(EditorScreenTest, ASaveKeepsTheFilesBytesWhereTheUserDidNotEdit)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    int n = 0;
    for (const FileBytesCase& c : fileBytesCases()) {
        SCOPED_TRACE(c.what);
        const QString path = scriptFolder() + QStringLiteral("/bytes%1.py").arg(++n);
        testsupport::writeFile(path, c.bytes);
        editor->chooseOneFullPath(path, true);
        CProgramTab* tab = editor->selectedTab();
        ASSERT_EQ(tab->fullPath(), path);
        ASSERT_TRUE(loaded(tab));
        CUITextViewHighlighting* view = tab->lineNumTextView()->getTextView();
        ASSERT_FALSE(view->isReadOnly());
        typeFileBytesKey(m_App->m_Window(), view, c, [&](FileBytesEdit edit) {
            const Qt::Key keys[] = {Qt::Key_J, Qt::Key_L, Qt::Key_9, Qt::Key_0};
            QTest::keyClick(m_App->m_Window()->windowHandle(), keys[int(edit) - int(FileBytesEdit::Outdent)],
                            Qt::ControlModifier);
        });
        QTest::keyClick(m_App->m_Window()->windowHandle(), Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(path) == c.saved; }))
            << testsupport::readFile(path).toStdString();
    }
}

// Run or Ctrl+S while a long file still goes into its tab runs or writes
// nothing of it and says that the file is still opening; once it is in, Run
// runs all of it.
TEST_F(EditorScreenTest, RunWhileALongFileGoesInSaysItIsStillOpening)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < CFileTextLoad::kTextAtOnceUnits + 8 * CFileTextLoad::kTextStepUnits; ++i)
        bytes += "total = " + QByteArray::number(i) + "\n";
    const QString path = scriptFolder() + "/long.py";
    testsupport::writeFile(path, bytes);
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    editor->chooseOneFullPath(path, true);
    CProgramTab* tab = editor->selectedTab();
    ASSERT_TRUE(loaded(tab));
    QSignalSpy handed(ide(), &CIDEViewController::textHandedToConsole);
    // The store hands the text over again (the file was written elsewhere).
    editor->documentDidLoad(tab->document(), QString::fromUtf8(bytes), true);
    ASSERT_TRUE(tab->textLoad()->isRunning());
    testsupport::tapAt(editor->m_ShowTextButton());
    platform::AlertController* alert = platform::AlertController::topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), testsupport::text("fileStillOpening").arg("long.py"));
    QCoreApplication::processEvents();
    EXPECT_EQ(handed.size(), 0) << "a part of the file was run";
    alert->pressAction(0);
    ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() == nullptr; }));
    // Ctrl+S says the same and writes nothing.
    editor->documentDidLoad(tab->document(), QString::fromUtf8(bytes), true);
    ASSERT_TRUE(tab->textLoad()->isRunning());
    tab->lineNumTextView()->getTextView()->setFocus();
    testsupport::keyWithNoTurn(m_App->m_Window()->windowHandle(), Qt::Key_S, QStringLiteral("s"), Qt::ControlModifier);
    alert = platform::AlertController::topAlert();
    ASSERT_NE(alert, nullptr) << "Ctrl+S during the load said nothing";
    EXPECT_EQ(alert->message(), testsupport::text("fileStillOpening").arg("long.py"));
    alert->pressAction(0);
    EXPECT_TRUE(testsupport::readFile(path) == bytes);
    ASSERT_TRUE(loaded(tab));
    ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() == nullptr; }));
    testsupport::tapAt(editor->m_ShowTextButton());
    ASSERT_TRUE(testsupport::waitFor([&] { return handed.size() == 1; }));
    EXPECT_TRUE(handed[0][0].toString() == QString::fromUtf8(bytes));
}

// A long file goes into its tab by steps. Until the last one no key goes
// into the part shown so far (keys typed wait, in order, and go in at the
// caret once all is in) and no save of any kind writes it; closing the tab
// then leaves the file as it was. Once all is in, undo offers the keys that
// waited and nothing more, the outline sees the whole file, and a key and a
// save work, keeping every byte not edited.
TEST_F(EditorScreenTest, ALongFileGoesIntoItsTabByStepsAndIsNeverSavedHalfIn)
{
    QByteArray bytes;
    // Mostly CR LF, every 100th line LF; more than one step holds.
    for (int i = 0; bytes.size() < CFileTextLoad::kTextAtOnceUnits + CFileTextLoad::kTextStepUnits; ++i)
        bytes += "total = total + " + QByteArray::number(i) + "  # 中文" + (i % 100 == 99 ? "\n" : "\r\n");
    bytes += "def last_one():\r\n    return 'end'\r\n";
    const QString path = scriptFolder() + "/long.py";
    testsupport::writeFile(path, bytes);
    const QString whole = QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    QWindow* window = m_App->m_Window()->windowHandle();
    for (const bool close : {true, false}) {
        SCOPED_TRACE(close ? "closed while it goes in" : "left to go in");
        editor->chooseOneFullPath(path, true);
        QPointer<CProgramTab> tab = editor->selectedTab();
        ASSERT_EQ(tab->fullPath(), path);
        ASSERT_TRUE(loaded(tab));
        CLineNumTextView* view = tab->lineNumTextView();
        CUITextViewHighlighting* tv = view->getTextView();
        ASSERT_TRUE(view->text() == whole);
        // The store hands the text over again (the file was written
        // elsewhere): the first step is in, the rest is still to come.
        editor->documentDidLoad(tab->document(), QString::fromUtf8(bytes), true);
        ASSERT_TRUE(tab->textLoad()->isRunning());
        const QString shown = view->text();
        EXPECT_LT(shown.size(), whole.size());
        EXPECT_FALSE(tab->isLoaded());
        EXPECT_TRUE(tv->isReadOnly());
        // Keys and saves in the same turn: the rest is not in yet.
        tv->setFocus();
        testsupport::keyWithNoTurn(window, Qt::Key_Z, QStringLiteral("z"));
        testsupport::keyWithNoTurn(window, Qt::Key_Return, QStringLiteral("\r"));
        EXPECT_TRUE(view->text() == shown) << "a key went into a text still going in";
        EXPECT_FALSE(editor->doAutoSave());
        editor->saveTextToFile();
        testsupport::keyWithNoTurn(window, Qt::Key_S, QStringLiteral("s"), Qt::ControlModifier);
        ASSERT_TRUE(tab->textLoad()->isRunning());
        EXPECT_TRUE(testsupport::readFile(path) == bytes) << "a part of the text was written over the file";
        if (close) {
            tab->closeThisTab();
            EXPECT_FALSE(editor->tabs().contains(tab));
            EXPECT_TRUE(testsupport::waitFor([&] {
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return !tab;
            }));
            EXPECT_TRUE(testsupport::readFile(path) == bytes);
            continue;
        }
        ASSERT_TRUE(loaded(tab));
        EXPECT_FALSE(tab->textLoad()->isRunning());
        EXPECT_TRUE(view->text() == "z\n" + whole) << "the keys typed while it went in were lost";
        EXPECT_TRUE(view->getIsChangeText());
        EXPECT_FALSE(tv->isReadOnly());
        tv->setFocus();
        for (int key = 0; key < 2; ++key)
            testsupport::keyWithNoTurn(window, Qt::Key_Z, QStringLiteral("z"), Qt::ControlModifier);
        EXPECT_TRUE(view->text() == whole);
        EXPECT_FALSE(tv->document()->isUndoAvailable()) << "the load is an edit to undo";
        EXPECT_FALSE(view->getIsChangeText());
        // The view scrolls as far as its last line at the bottom, no further.
        ASSERT_TRUE(tv->isVisible());
        EXPECT_LT(tv->verticalScrollBar()->maximum(), tv->document()->lineCount() - 2);
        QStringList outline;
        for (const CParserUnit& unit : tv->syntaxTextStorage()->getClassMethonList())
            outline << unit.value();
        EXPECT_EQ(outline, QStringList({"last_one"}));
        // The same keys now land and save; every line keeps its own end.
        tv->setFocus();
        view->setSelectedRange(whole.size(), 0);
        testsupport::keyWithNoTurn(window, Qt::Key_Z, QStringLiteral("z"));
        EXPECT_TRUE(view->text() == whole + "z");
        testsupport::keyWithNoTurn(window, Qt::Key_S, QStringLiteral("s"), Qt::ControlModifier);
        EXPECT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(path) == bytes + "z"; }));
    }
}

TEST_F(EditorScreenTest, AFailedSaveKeepsTheEditsAndSaysSo)
{
    const QString folder = scriptFolder() + "/gone";
    const QString path = folder + "/x.py";
    testsupport::writeFile(path, "x = 1\n");
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    editor->chooseOneFullPath(path, true);
    CProgramTab* tab = editor->selectedTab();
    ASSERT_TRUE(loaded(tab));
    type(tab, "y = 2\n");
    QDir(folder).removeRecursively();
    EXPECT_FALSE(editor->doAutoSave());
    EXPECT_TRUE(tab->lineNumTextView()->getIsChangeText());
    platform::AlertController* alert = platform::AlertController::topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), testsupport::text("saveFailed") + "\nx.py");
    alert->pressAction(0);
    // Closing the tab keeps it while its text cannot be written.
    tab->closeThisTab();
    EXPECT_TRUE(editor->tabs().contains(tab));
    EXPECT_EQ(tab->lineNumTextView()->text(), "x = 1\ny = 2\n");
    for (platform::AlertController* a : platform::AlertController::visibleAlerts())
        a->pressAction(0);
    // Once the folder is back the next save writes and clears the flag.
    QDir().mkpath(folder);
    EXPECT_TRUE(editor->doAutoSave());
    EXPECT_FALSE(tab->lineNumTextView()->getIsChangeText());
    EXPECT_EQ(testsupport::readFile(path), "x = 1\ny = 2\n");
}

// The scratch tab's failed save names the tab, not the file the app keeps
// behind it.
TEST_F(EditorScreenTest, AFailedSaveOfTheScratchTabNamesItByItsTitle)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    CProgramTab* scratch = editor->selectedTab();
    ASSERT_EQ(scratch->fullPath(), CTextEditController::getAutoSaveScriptFullPath());
    ASSERT_TRUE(loaded(scratch));
    // Its folder becomes a file: nothing can be written there.
    const QString folder = QFileInfo(scratch->fullPath()).absolutePath();
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(testsupport::writeFile(folder, "not a folder"));
    CUITextViewHighlighting* tv = scratch->lineNumTextView()->getTextView();
    tv->setFocus();
    ASSERT_TRUE(tv->userChange(0, 0, QStringLiteral("mine\n")));
    testsupport::keyWithNoTurn(m_App->m_Window()->windowHandle(), Qt::Key_S, QStringLiteral("s"), Qt::ControlModifier);
    platform::AlertController* alert = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] { return (alert = platform::AlertController::topAlert()) != nullptr; }));
    EXPECT_EQ(alert->message(), testsupport::text("saveFailed") + "\n" + testsupport::text("codeModel"));
    EXPECT_TRUE(scratch->lineNumTextView()->getIsChangeText());
    alert->pressAction(0);
}

TEST_F(EditorScreenTest, LineCommandsWorkOnTheSelectedLines)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    CProgramTab* tab = editor->selectedTab();
    tab->lineNumTextView()->setText("a\nb\nc\n");
    tab->lineNumTextView()->setSelectedRange(0, 3);
    editor->shiftRightAction();
    EXPECT_EQ(tab->lineNumTextView()->text(), "    a\n    b\nc\n");
    editor->AddCommandStrAction();
    EXPECT_EQ(tab->lineNumTextView()->text(), "#    a\n#    b\nc\n");
    editor->DelCommandStrAction();
    editor->shiftLeftAction();
    EXPECT_EQ(tab->lineNumTextView()->text(), "a\nb\nc\n");
    EXPECT_TRUE(tab->lineNumTextView()->getIsChangeText());
}

// ---- run and editing commands, selection bar, search bar ----------------------

TEST_F(EditorScreenTest, KeyCommandsComeInTheirOrderAndLineCommandsSkipReadOnlyTabs)
{
    const QString lesson = scriptFolder() + "/lesson.txt";
    testsupport::writeFile(lesson, "a\nb\n");
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    QStringList keys;
    for (const platform::KeyCommand& k : editor->keyCommands())
        keys << k.keys.toString();
    EXPECT_EQ(keys, QStringList({"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6", "Ctrl+.", "Ctrl+7", "Ctrl+8",
                                 "Ctrl+9", "Ctrl+0", "Ctrl+J", "Ctrl+L", "Ctrl+F", "Ctrl+S"}));

    CProgramTab* scratch = editor->selectedTab();
    CUITextViewHighlighting* tv = scratch->lineNumTextView()->getTextView();
    scratch->lineNumTextView()->setText("x = 1\ny = 2\n");
    scratch->lineNumTextView()->setSelectedRange(2, 0);
    tv->setFocus();
    struct Case {
        Qt::Key key;
        const char* text;
    };
    for (const Case& c : {Case{Qt::Key_9, "#x = 1\ny = 2\n"}, Case{Qt::Key_L, "    #x = 1\ny = 2\n"},
                          Case{Qt::Key_J, "#x = 1\ny = 2\n"}, Case{Qt::Key_0, "x = 1\ny = 2\n"}}) {
        QTest::keyClick(tv, c.key, Qt::ControlModifier);
        EXPECT_EQ(scratch->lineNumTextView()->text(), c.text)
            << QKeySequence(c.key).toString().toStdString();
    }
    // Ctrl+S writes the tab to its file.
    QTest::keyClick(tv, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(testsupport::readFile(scratch->fullPath()), QByteArray("x = 1\ny = 2\n"));
    EXPECT_FALSE(scratch->document()->isModified());

    // A read-only tab keeps its text whatever the command.
    editor->changeOneFullPath(lesson, false);
    CProgramTab* tab = editor->selectedTab();
    ASSERT_TRUE(loaded(tab));
    tab->lineNumTextView()->setSelectedRange(0, 3);
    tab->lineNumTextView()->getTextView()->setFocus();
    for (Qt::Key key : {Qt::Key_9, Qt::Key_0, Qt::Key_J, Qt::Key_L})
        QTest::keyClick(tab->lineNumTextView()->getTextView(), key, Qt::ControlModifier);
    editor->shiftRightAction();
    EXPECT_EQ(tab->lineNumTextView()->text(), "a\nb\n");
    EXPECT_FALSE(tab->lineNumTextView()->getIsChangeText());
}

TEST_F(EditorScreenTest, EditMenuOffersRunSaveAndSearchOnlyForAFocusedSelection)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    CProgramTab* tab = editor->selectedTab();
    CUITextViewHighlighting* tv = tab->lineNumTextView()->getTextView();
    tab->lineNumTextView()->setText("print(1)\nprint(2)\n");
    auto offered = [&] {
        QMenu menu;
        platform::MenuController::sharedMenuController()->addItemsTo(&menu, tv);
        QStringList titles;
        for (QAction* a : menu.actions())
            if (!a->isSeparator())
                titles << a->text();
        return titles;
    };
    const QStringList lineItems{"Indent Left", "Indent Right", "Comment", "Uncomment"};
    tv->setFocus();
    EXPECT_EQ(offered(), lineItems);
    tab->lineNumTextView()->setSelectedRange(0, 8);
    EXPECT_EQ(offered(), QStringList({"Execute", "Save", "Highlight all"}) + lineItems);
    tv->clearFocus();
    EXPECT_EQ(offered(), lineItems);
    EXPECT_FALSE(editor->canPerformAction("doSaveTheSelectStrs", nullptr));

    // "Save" writes the selection into a new file in the tab's folder and opens it.
    tv->setFocus();
    editor->performAction("doSaveTheSelectStrs", tv);
    confirmNewFile("selection");
    CProgramTab* saved = editor->selectedTab();
    ASSERT_NE(saved, tab);
    EXPECT_EQ(saved->fullPath(), scriptFolder() + "/selection.py");
    EXPECT_EQ(testsupport::readFile(saved->fullPath()), "print(1)");
    // "Execute" runs the selection with no path.
    editor->selectProgramTab(tab);
    tab->lineNumTextView()->setSelectedRange(9, 8);
    QSignalSpy handed(ide(), &CIDEViewController::textHandedToConsole);
    const int sounds = CAudioPages::soundsPlayed();
    editor->performAction("showTheTextToSomeWhere", tv);
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(CAudioPages::soundsPlayed(), sounds + 1) << "the tip sound";
    EXPECT_EQ(handed[0][0].toString(), "print(2)");
    EXPECT_TRUE(handed[0][1].toString().isEmpty());
    // "Highlight all" searches the selection and puts it into the search field.
    editor->performAction("doSearchSelectText", tv);
    EXPECT_TRUE(tv->isSearching());
    EXPECT_EQ(editor->getSearchTextField()->text(), "print(2)");
}

TEST_F(EditorScreenTest, SelectionBarIsDeferredForTheFirstTenChangesThenFollowsAtOnce)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    CProgramTab* tab = editor->selectedTab();
    CLineNumTextView* view = tab->lineNumTextView();
    view->setText("one two three four five six seven eight nine ten eleven twelve\n");
    platform::NavigationBar* bar = editor->m_NavigationBar();
    platform::NavigationItem* selectBar = editor->m_SelectTextDoItem();
    ASSERT_NE(selectBar, nullptr);
    int location = 0;
    while (editor->m_CheckAndStartShowSelectTextMenu() < 10) {
        const int before = editor->m_CheckAndStartShowSelectTextMenu();
        view->setSelectedRange(location++, 3);
        EXPECT_EQ(editor->m_CheckAndStartShowSelectTextMenu(), before + 1);
        EXPECT_NE(bar->topItem(), selectBar) << "deferred by 0.1 s";
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return bar->topItem() == selectBar; }));
    EXPECT_GE(selectBar->titleView()->width(), bar->width() - 16) << "the bar's width less its margins";
    const auto buttons = selectBar->titleView()->findChildren<platform::Button*>();
    ASSERT_EQ(buttons.size(), 6);
    EXPECT_EQ(buttons[2]->title(), "+\"#\"");
    EXPECT_EQ(buttons[3]->title(), "-\"#\"");
    // From now on every change is followed at once, and the counter stays.
    view->setSelectedRange(0, 0);
    EXPECT_NE(bar->topItem(), selectBar);
    view->setSelectedRange(0, 3);
    EXPECT_EQ(bar->topItem(), selectBar);
    EXPECT_EQ(editor->m_CheckAndStartShowSelectTextMenu(), 10);
    // Its buttons act on the selected lines; the last one closes the bar.
    buttons[1]->click();
    EXPECT_TRUE(view->text().startsWith("    one"));
    shoot("editor-selection-bar");
    buttons[5]->click();
    EXPECT_NE(bar->topItem(), selectBar);
}

TEST_F(EditorScreenTest, SearchBarFollowsTheSelectedTabAndItsReturnKey)
{
    const QString lesson = scriptFolder() + "/lesson.txt";
    testsupport::writeFile(lesson, "ab ab ab\n");
    const QString code = scriptFolder() + "/code.py";
    testsupport::writeFile(code, "ab = 1\nab += ab\n");
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    platform::NavigationBar* bar = editor->m_NavigationBar();
    editor->changeOneFullPath(lesson, false);
    CProgramTab* readOnly = editor->selectedTab();
    ASSERT_TRUE(loaded(readOnly));
    editor->chooseOneFullPath(code, true);
    CProgramTab* editable = editor->selectedTab();
    ASSERT_TRUE(loaded(editable));

    // A selection's bar first; the search bar goes over it.
    editable->lineNumTextView()->getTextView()->setFocus();
    editable->lineNumTextView()->setSelectedRange(0, 2);
    ASSERT_TRUE(testsupport::waitFor([&] { return bar->topItem() == editor->m_SelectTextDoItem(); }));
    QTest::keyClick(editable->lineNumTextView()->getTextView(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(bar->topItem(), editor->m_SearchNavigationItemEdit());
    EXPECT_EQ(editor->m_SearchTextField()->text(), "ab") << "the selection is searched for";
    EXPECT_EQ(editor->getSearchTextField(), editor->m_SearchTextField());
    EXPECT_TRUE(editor->m_SearchTextField()->hasFocus());
    // The replace field is a stub beside the search field being typed in:
    // its placeholder's first letter.
    EXPECT_EQ(editor->m_ReplaceTextField()->placeholderText(), "R");
    shoot("editor-search-replace");
    // Swapped for the search-only bar on the read-only tab (the selection
    // bar goes), and back.
    editor->selectProgramTab(readOnly);
    EXPECT_EQ(bar->topItem(), editor->m_SearchNavigationItem());
    EXPECT_EQ(bar->items().size(), 2);
    shoot("editor-search");
    editor->selectProgramTab(editable);
    EXPECT_EQ(bar->topItem(), editor->m_SearchNavigationItemEdit());
    EXPECT_EQ(bar->items().size(), 2);
    // The bar follows the width of the navigation bar, its buttons the right edge.
    QWidget* barView = editor->m_SearchNavigationItemEdit()->titleView();
    if (CIDEViewController::canIDEShowAll()) {
        editor->m_AllInScreenButton()->click();
        QApplication::processEvents();
    }
    EXPECT_EQ(barView->width(), bar->width() - 16);
    EXPECT_EQ(barView->findChild<platform::Button*>("searchButton100")->geometry().right(), barView->width() - 1);

    QLineEdit* field = editor->getSearchTextField();
    CUITextViewHighlighting* tv = editable->lineNumTextView()->getTextView();
    field->clear();
    tv->clearSearch();
    // Ctrl+7 and Ctrl+8 need a search text.
    editor->gotoNext();
    EXPECT_FALSE(tv->isSearching());
    QTest::keyClicks(field, "ab");
    EXPECT_EQ(CTextEditController::returnKeyType(field), CTextEditController::ReturnKeyType::Search);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(tv->isSearching());
    EXPECT_EQ(int(tv->sortedRanges().size()), 3);
    EXPECT_EQ(CTextEditController::returnKeyType(field), CTextEditController::ReturnKeyType::Next);
    shoot("editor-search-next");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(tv->primaryRange().first, 7);
    QTest::keyClick(field, Qt::Key_8, Qt::ControlModifier);
    EXPECT_EQ(tv->primaryRange().first, 13);
    QTest::keyClick(field, Qt::Key_7, Qt::ControlModifier);
    EXPECT_EQ(tv->primaryRange().first, 7);
    // One more character: back to Search, highlighting cleared.
    QTest::keyClicks(field, " ");
    EXPECT_EQ(CTextEditController::returnKeyType(field), CTextEditController::ReturnKeyType::Search);
    EXPECT_FALSE(tv->isSearching());
    // Escape in a field closes the bar with its highlighting.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(tv->isSearching());
    QTest::keyClick(editor->m_ReplaceTextField(), Qt::Key_Escape);
    EXPECT_EQ(bar->items().size(), 1);
    EXPECT_FALSE(tv->isSearching());
    // So does the close button.
    editor->startSearch();
    ASSERT_EQ(bar->topItem(), editor->m_SearchNavigationItemEdit());
    editor->m_SearchNavigationItemEdit()->titleView()->findChild<platform::Button*>("searchButton100")->click();
    EXPECT_EQ(bar->items().size(), 1);
}

TEST_F(EditorScreenTest, ReplaceAndReplaceAllChangeTheTabAndReplaceAllSavesAtOnce)
{
    const QString code = scriptFolder() + "/code.py";
    testsupport::writeFile(code, "x = 1\nx = x + 1\n");
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    editor->chooseOneFullPath(code, true);
    CProgramTab* tab = editor->selectedTab();
    ASSERT_TRUE(loaded(tab));
    editor->startSearch();
    QLineEdit* field = editor->getSearchTextField();
    QWidget* barView = editor->m_SearchNavigationItemEdit()->titleView();
    QTest::keyClicks(field, "x");
    // An empty replace field deletes the match.
    barView->findChild<platform::Button*>("searchButton103")->click();
    EXPECT_EQ(tab->lineNumTextView()->text(), " = 1\nx = x + 1\n");
    EXPECT_TRUE(tab->lineNumTextView()->getIsChangeText());
    EXPECT_EQ(testsupport::readFile(code), "x = 1\nx = x + 1\n") << "a single replace is not saved";
    QTest::keyClicks(editor->m_ReplaceTextField(), "y");
    barView->findChild<platform::Button*>("searchButton103")->click();
    EXPECT_EQ(tab->lineNumTextView()->text(), " = 1\ny = x + 1\n");
    // Replace all writes the file at once.
    barView->findChild<platform::Button*>("searchButton102")->click();
    EXPECT_EQ(tab->lineNumTextView()->text(), " = 1\ny = y + 1\n");
    EXPECT_FALSE(tab->lineNumTextView()->getIsChangeText());
    EXPECT_EQ(testsupport::readFile(code), " = 1\ny = y + 1\n");
    EXPECT_EQ(CNotifyController::getNotifyController()->m_NotifyLabel()->text(), "Saved");
    // Nothing left to replace: no write.
    testsupport::writeFile(code, "changed elsewhere");
    barView->findChild<platform::Button*>("searchButton102")->click();
    EXPECT_EQ(testsupport::readFile(code), "changed elsewhere");
}

TEST_F(EditorScreenTest, SearchOptionsPageSetsCaseAndMatchKind)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    CGlobals::getGlobals()->setIgoneCase(true);
    CGlobals::getGlobals()->setSearchType(0);
    editor->selectedTab()->lineNumTextView()->setText("xAb ab Ab\n");
    editor->startSearch();
    editor->m_SearchTextField()->setText("Ab");
    editor->startToSet();
    CSearchSetController* page = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        for (platform::ViewController* vc : platform::ViewController::presentationChain(m_App->m_Window()))
            if (auto* p = qobject_cast<CSearchSetController*>(vc))
                page = p;
        return page && page->isOnScreen();
    }));
    platform::TableView* table = page->m_TableView();
    ASSERT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(page->m_Sortedkey(), QStringList({"Letter Case", "Match"}));
    EXPECT_EQ(page->getOneIndexName({1, 3}), "At the end of a word");
    EXPECT_TRUE(page->getOneIndexName({2, 0}).isNull());
    EXPECT_TRUE(page->getOneIndexName({1, 4}).isNull());
    auto checked = [&](int section, int row) {
        return table->cellForRowAtIndexPath({section, row}).accessory == platform::TableViewCell::Accessory::Checkmark;
    };
    EXPECT_TRUE(checked(0, 0));
    EXPECT_FALSE(checked(0, 1));
    shoot("editor-search-options");
    table->tapRow({0, 1});
    EXPECT_FALSE(CGlobals::getGlobals()->getIsSearchIgoneCase());
    EXPECT_FALSE(checked(0, 0));
    EXPECT_TRUE(checked(0, 1));
    table->tapRow({1, 3});
    EXPECT_EQ(CGlobals::getGlobals()->getSearchMarchWordType(), 3);
    EXPECT_TRUE(checked(1, 3));
    EXPECT_FALSE(checked(1, 0));
    // Back on the editor the shown search runs again with the new settings.
    CUITextViewHighlighting* tv = editor->selectedTab()->lineNumTextView()->getTextView();
    EXPECT_FALSE(tv->isSearching());
    page->gotoBack();
    ASSERT_TRUE(testsupport::waitFor([&] { return tv->isSearching(); }));
    EXPECT_EQ(int(tv->sortedRanges().size()), 2) << "case kept, at the end of a word";
    // The settings are saved, and the search view reads them.
    CGlobals::resetForTesting();
    EXPECT_FALSE(CGlobals::getGlobals()->getIsSearchIgoneCase());
    EXPECT_EQ(CGlobals::getGlobals()->getSearchMarchWordType(), 3);
    EXPECT_EQ(CYRTextViewForSearch::changePattern("ab"), "ab\\b");
    EXPECT_FALSE(CYRTextViewForSearch::changeOptions() & QRegularExpression::CaseInsensitiveOption);
}

TEST_F(EditorScreenTest, CodeBlockRunButtonUsesTheExecutePanelOverTheEditor)
{
    const QString lesson = scriptFolder() + "/lesson.txt";
    testsupport::writeFile(lesson, "[demo]\nprint('panel')\n[/demo]\n");
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    editor->changeOneFullPath(lesson, false);
    ASSERT_TRUE(loaded(editor->selectedTab()));
    ASSERT_TRUE(testsupport::waitFor([&] { return editor->m_SaveShowTextOrSaveCodeDict().contains(402); }));
    QSignalSpy handed(ide(), &CIDEViewController::textHandedToConsole);
    editor->showTextOrSaveButtonClick(402);
    EXPECT_EQ(handed.size(), 0);
    ASSERT_TRUE(testsupport::waitFor([] { return CUseTextPopView::isShowTheUseScriptPopView(); }));
    QWidget* panel = CUseTextPopView::getUsePopViewFunc()->m_ExampleModalPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->parentWidget(), editor->view());
    CUseTextPopView::closeUsePopViewFunc();
    EXPECT_TRUE(testsupport::waitFor([] { return !CUseTextPopView::isShowTheUseScriptPopView(); }));
}

TEST_F(EditorScreenTest, KeyboardMovesToTheConsoleSlidInAndBack)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    if (CIDEViewController::isIDEShowAllView())
        editor->m_AllInScreenButton()->click();
    CConsoleController* console = CControllerManager::getConsoleController();
    CUITextViewHighlighting* tv = editor->selectedTab()->lineNumTextView()->getTextView();
    tv->setFocus();
    ASSERT_TRUE(editor->IsShowKeyBoard());
    editor->showRightView();
    ASSERT_TRUE(testsupport::waitFor([&] { return console->IsShowKeyBoard(); }));
    EXPECT_FALSE(editor->IsShowKeyBoard());
    ide()->hideSideViewController(false);
    ASSERT_TRUE(testsupport::waitFor([&] { return editor->IsShowKeyBoard(); }));
    // A run takes it along too (the covered editor gets no typing).
    QTest::keyClick(tv, Qt::Key_4, Qt::ControlModifier);
    EXPECT_TRUE(console->view()->isVisible());
    ASSERT_TRUE(testsupport::waitFor([&] { return console->IsShowKeyBoard(); }));
    EXPECT_FALSE(editor->IsShowKeyBoard());
    ide()->hideSideViewController(false);
}

TEST_F(EditorScreenTest, SlidEditorCastsItsShadowWithoutAGraphicsEffect)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    if (CIDEViewController::isIDEShowAllView())
        editor->m_AllInScreenButton()->click();
    CConsoleController* console = CControllerManager::getConsoleController();
    editor->showRightView();
    QWidget* shadow = nullptr;
    QWidget* root = nullptr;
    // The slide is over once the editor's pane ends where the console begins.
    ASSERT_TRUE(testsupport::waitFor([&] {
        shadow = ide()->view()->findChild<QWidget*>(QStringLiteral("rootShadow"));
        if (!shadow || !shadow->isVisible() || !console->view()->isVisible())
            return false;
        root = editor->view();
        while (root && root->parentWidget() != shadow->parentWidget())
            root = root->parentWidget();
        return root && root->geometry().right() + 1 == console->view()->x();
    }));
    EXPECT_EQ(shadow->x(), console->view()->x()); // over the console's edge
    // A graphics effect on the slid pane would render it anew and blur it
    // for every paint of the console beneath.
    for (QWidget* w = editor->view(); w && w != shadow->parentWidget(); w = w->parentWidget())
        EXPECT_EQ(w->graphicsEffect(), nullptr);
    ide()->hideSideViewController(false);
    EXPECT_TRUE(testsupport::waitFor([&] { return !shadow->isVisible(); }));
}

TEST(CIDEPaneWidths, Table)
{
    using W = CIDEViewController::PaneWidths;
    struct Case {
        const char* name;
        int total;
        bool left, right;
        int wantLeft, wantRight;
        int expLeft, expRight;
    };
    constexpr int S = CIDEViewController::kMinSidePaneWidth;
    constexpr int E = CIDEViewController::kMinEditorWidth;
    const Case cases[] = {
        {"defaults, both", 1024, true, true, 0, 0, 279, 279},
        {"defaults, one", 1024, false, true, 0, 0, 0, 384},
        {"no side pane", 1024, false, false, 300, 300, 0, 0},
        {"wanted widths", 1024, true, true, 250, 300, 250, 300},
        {"too narrow: the least side width", 1024, true, true, 20, 50, S, S},
        {"too wide: the editor keeps its room", 1024, false, true, 0, 900, 0, 1024 - E},
        {"both too wide: the wider gives way first", 1024, true, true, 300, 600, 300, 1024 - E - 300},
        {"then the other", 1024, true, true, 700, 800, 1024 - E - S, S},
        {"a small screen keeps the shares", 500, true, true, 400, 400, 136, 136},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const W w = CIDEViewController::paneWidths(c.total, c.left, c.right, c.wantLeft, c.wantRight);
        EXPECT_EQ(w.left, c.expLeft);
        EXPECT_EQ(w.right, c.expRight);
    }
}

TEST(CIDEPaneWidths, ThreePanesNeedRoomForTheirContent)
{
    struct Case {
        const char* name;
        int total;
        bool left, right;
        bool fits;
    };
    const Case cases[] = {
        {"a pad", 1024, true, true, true},
        {"a pad upright", 768, true, true, true},
        {"too narrow for three", 700, true, true, false},
        {"but not for two", 700, false, true, true},
        {"too narrow for two", 500, true, false, false},
        {"the editor alone fits anywhere", 200, false, false, true},
        {"no width known yet", 0, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CIDEViewController::showAllFits(c.total, c.left, c.right, 0, 0), c.fits);
    }
}

// Widgets of the window that lie over one another: the buttons and titles
// of each visible bar, and the panes of the IDE screen.
QStringList overlapsIn(QWidget* window, QWidget* base)
{
    auto nameOf = [](const QWidget* w) {
        if (!w)
            return QString();
        return !w->objectName().isEmpty() ? w->objectName()
               : !w->toolTip().isEmpty()  ? w->toolTip()
                                          : QLatin1String(w->metaObject()->className());
    };
    QStringList out;
    auto check = [&](QWidget* parent, const QList<QWidget*>& kids) {
        QList<QWidget*> shown;
        for (QWidget* w : kids)
            if (w->isVisibleTo(window) && !w->testAttribute(Qt::WA_TransparentForMouseEvents)
                && !(w->geometry() & parent->rect()).isEmpty())
                shown << w;
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                if (shown[i]->geometry().intersects(shown[j]->geometry()))
                    out << QStringLiteral("%1 over %2 in %3")
                               .arg(nameOf(shown[j]), nameOf(shown[i]), nameOf(parent->parentWidget()));
    };
    for (auto* bar : window->findChildren<platform::NavigationBar*>())
        if (bar->isVisibleTo(window))
            check(bar, bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    QList<QWidget*> panes;
    for (QWidget* w : base->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->objectName().endsWith(QLatin1String("BorderHandle")))
            panes << w;
    check(base, panes);
    return out;
}

// A window too narrow for three panes side by side gets the sliding layout;
// widened again, the three panes come back with all the user had.
TEST_F(EditorScreenTest, NarrowWindowSlidesThePanesAndWideningBringsThemBack)
{
    if (!isPad())
        GTEST_SKIP() << "the panes stand side by side only on a pad";
    const QString path = scriptFolder() + "/count.py";
    QByteArray code;
    for (int i = 0; i < 1000; ++i)
        code += "print(" + QByteArray::number(i) + ")\n";
    testsupport::writeFile(path, code);
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    QApplication::setActiveWindow(m_App->m_Window());
    editor->chooseOneFullPath(path, true);
    CProgramTab* tab = editor->selectedTab();
    ASSERT_TRUE(loaded(tab));
    CUITextViewHighlighting* tv = tab->lineNumTextView()->getTextView();
    CConsoleController* console = CControllerManager::getConsoleController();
    CUITextView* consoleView = console->m_EnterTextView()->getTextView();
    QWidget* learn = ide()->leftViewController()->view();
    QWidget* base = ide()->view();
    QWidget* window = m_App->m_Window();
    ASSERT_TRUE(CIDEViewController::isIDEShowAllView());

    // The user runs the file, scrolls the output and the code, and leaves an
    // edit unsaved.
    tv->setFocus();
    QTest::keyClick(tv, Qt::Key_4, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitFor([&] { return console->getShowString().endsWith("999\n"); }));
    ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
    type(tab, "# not saved yet");
    ASSERT_TRUE(testsupport::drainPosted());
    for (int i = 0; i < 10; ++i)
        testsupport::wheelAt(consoleView->viewport(), consoleView->viewport()->rect().center(), 1);
    for (int i = 0; i < 40; ++i)
        testsupport::wheelAt(tv->viewport(), tv->viewport()->rect().center(), 1);
    ASSERT_TRUE(testsupport::drainPosted());
    auto firstLine = [](QPlainTextEdit* v) { return v->cursorForPosition(QPoint(4, 4)).blockNumber(); };
    ASSERT_GT(firstLine(tv), 0);
    ASSERT_GT(firstLine(consoleView), 0);
    // Where the code and the output are read; a resize keeps both.
    std::pair<int, int> places;
    auto keepPlaces = [&] { places = {firstLine(tv), firstLine(consoleView)}; };
    const QString text = tab->lineNumTextView()->text();
    const QString output = console->getShowString();
    const QList<CProgramTab*> tabs = editor->tabs();
    const QSize wide = window->size();

    struct Case {
        const char* name;
        QSize size;
        bool typingInConsole;
    };
    for (const Case& c : {Case{"narrow", {420, 520}, false}, Case{"upright and narrow", {700, 900}, true}}) {
        SCOPED_TRACE(c.name);
        QPlainTextEdit* typing = c.typingInConsole ? static_cast<QPlainTextEdit*>(consoleView) : tv;
        testsupport::tapAt(typing->viewport(), QPoint(typing->viewport()->width() / 2, 4));
        ASSERT_TRUE(typing->hasFocus());
        keepPlaces();
        window->resize(c.size);
        ASSERT_TRUE(testsupport::drainPosted());
        EXPECT_EQ(std::make_pair(firstLine(tv), firstLine(consoleView)), places);
        EXPECT_FALSE(CIDEViewController::isIDEShowAllView());
        EXPECT_TRUE(ide()->isShowAllNarrowed());
        EXPECT_TRUE(CGlobals::getGlobals()->getIpadAllInScreen()) << "the user's choice stays";
        EXPECT_FALSE(learn->isVisible());
        EXPECT_FALSE(editor->m_AllInScreenButton()->isEnabled());
        EXPECT_EQ(overlapsIn(window, base), QStringList());
        EXPECT_TRUE(typing->hasFocus());
        // The pane being typed in stays in sight, slid over the editor.
        EXPECT_EQ(console->view()->isVisible(), c.typingInConsole);
        EXPECT_EQ(editor->view()->x(), c.typingInConsole ? -int(ide()->getRightViewShowWidth()) : 0);
        if (c.typingInConsole) {
            EXPECT_EQ(console->view()->width(), int(ide()->getRightViewShowWidth()));
            EXPECT_EQ(console->view()->x() + console->view()->width(), base->width());
        } else {
            EXPECT_EQ(editor->view()->geometry(), base->rect());
            // The side panes slide in over the editor, whole.
            testsupport::tapAt(editor->m_LeftViewButton());
            EXPECT_TRUE(learn->isVisible());
            EXPECT_EQ(learn->width(), int(ide()->getLeftViewShowWidth()));
            EXPECT_EQ(overlapsIn(window, base), QStringList());
            // The strip of the editor left in sight takes it back.
            QWidget* cover = ide()->coverButton();
            testsupport::tapAt(cover,
                               (QRect(cover->mapFrom(window, QPoint(0, 0)), window->size()) & cover->rect()).center());
            EXPECT_FALSE(learn->isVisible());
            testsupport::tapAt(editor->m_RightViewButton());
            ASSERT_TRUE(console->view()->isVisible());
            EXPECT_EQ(console->view()->width(), int(ide()->getRightViewShowWidth()));
        }
        EXPECT_EQ(overlapsIn(window, base), QStringList());
        EXPECT_EQ(console->getShowString(), output);
        shoot(QStringLiteral("ide-narrow-%1").arg(c.size.width()));

        // Wide again, with the console slid in: three panes.
        keepPlaces();
        window->resize(wide);
        ASSERT_TRUE(testsupport::drainPosted());
        EXPECT_EQ(std::make_pair(firstLine(tv), firstLine(consoleView)), places);
        EXPECT_TRUE(CIDEViewController::isIDEShowAllView());
        EXPECT_FALSE(ide()->isShowAllNarrowed());
        EXPECT_TRUE(editor->m_AllInScreenButton()->isEnabled());
        ASSERT_TRUE(learn->isVisible());
        ASSERT_TRUE(console->view()->isVisible());
        EXPECT_EQ(ide()->coverButton()->parentWidget(), nullptr);
        const auto widths = CIDEViewController::paneWidths(base->width(), true, true, 0, 0);
        EXPECT_EQ(editor->view()->geometry(),
                  QRect(widths.left, 0, base->width() - widths.left - widths.right, base->height()));
        EXPECT_EQ(learn->x(), 0);
        EXPECT_EQ(console->view()->x() + console->view()->width(), base->width());
        EXPECT_EQ(overlapsIn(window, base), QStringList());
        EXPECT_EQ(editor->tabs(), tabs);
        EXPECT_EQ(editor->selectedTab(), tab);
        EXPECT_EQ(tab->lineNumTextView()->text(), text);
        EXPECT_TRUE(tab->lineNumTextView()->getIsChangeText());
        EXPECT_EQ(console->getShowString(), output);
    }
}

// After the window turns, the rotation lock shows once, whole, at the
// window's middle, on the screen seen there and over none of its neighbours
// (the strip of the editor beside a slid pane), until it goes.
TEST_P(EditorScreenOnEachDevice, TheRotationLockShowsOnceOverNothingElse)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    QWidget* window = m_App->m_Window();
    QWidget* cover = ide()->coverButton();
    // A turn without an animation shows no lock.
    platform::Animation::setEnabled(true);
    struct Case {
        const char* name;
        std::function<void()> show;
        bool waitForSlide;
    };
    QList<Case> cases{{"the editor", [] {}, false}}; // on a pad: three panes
    if (!isPad())
        cases << Case{"the learn pane sliding in", [&] { editor->showLeftView(); }, false}
              << Case{"the console slid in", [&] { editor->showRightView(); }, true};
    const QSize upright = window->size();
    const QSize turned(upright.height(), upright.width());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        if (c.waitForSlide) {
            ASSERT_TRUE(testsupport::waitFor([&] { return cover->isVisible(); }));
        }
        // (The learn pane turns while it slides in.)
        window->resize(turned);
        int shown = 0;
        auto check = [&] {
            QList<QWidget*> locks;
            for (QWidget* w : window->findChildren<QWidget*>(QStringLiteral("m_LockButton")))
                if (w->isVisible())
                    locks << w;
            EXPECT_LE(locks.size(), 1);
            for (QWidget* lock : locks) {
                ++shown;
                const QRect at(lock->mapTo(window, QPoint(0, 0)), lock->size());
                for (const QPoint& p : {at.topLeft(), at.topRight(), at.bottomLeft(), at.bottomRight()})
                    EXPECT_EQ(window->childAt(p), lock) << "cut or covered at " << p.x() << "," << p.y();
                if (cover->parentWidget()) {
                    const QRect strip = QRect(cover->mapTo(window, QPoint(0, 0)), cover->size()) & window->rect();
                    EXPECT_FALSE(at.intersects(strip)) << "over the strip of the editor";
                }
            }
            return locks.isEmpty() && shown > 0;
        };
        EXPECT_TRUE(testsupport::waitFor(check)) << "the lock did not show, or did not go";
        if (::testing::Test::HasFailure())
            return;
        // A slid pane fills the window but for the strip of the editor.
        if (!CIDEViewController::isIDEShowAllView() && ide()->isLeftShown()) {
            EXPECT_EQ(editor->view()->x(), int(ide()->getLeftViewShowWidth()));
        }
        if (!CIDEViewController::isIDEShowAllView() && ide()->isRightShown()) {
            EXPECT_EQ(editor->view()->x(), -int(ide()->getRightViewShowWidth()));
        }
        ide()->hideSideViewController(false);
        platform::Animation::setEnabled(false);
        window->resize(upright);
        platform::Animation::setEnabled(true);
    }
}

// Drags a border grip sideways by dx, as the mouse would: the grip has
// the mouse from the press on, wherever the pointer goes.
void dragBorder(QWidget* handle, int dx)
{
    QWidget* base = handle->parentWidget();
    const QPoint start = handle->geometry().center();
    auto send = [&](QEvent::Type type, int by) {
        const QPoint at = start + QPoint(by, 0);
        QMouseEvent e(type, QPointF(handle->mapFrom(base, at)), QPointF(base->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &e);
    };
    send(QEvent::MouseButtonPress, 0);
    send(QEvent::MouseMove, dx / 2);
    send(QEvent::MouseMove, dx);
    send(QEvent::MouseButtonRelease, dx);
}

TEST_P(EditorScreenOnEachDevice, PaneBordersDragAndTheWidthsComeBack)
{
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    QWidget* base = ide()->view();
    QWidget* root = editor->view();
    QWidget* console = CControllerManager::getConsoleController()->view();
    QWidget* left = ide()->leftViewController()->view();
    if (!isPad()) {
        // The sliding layout has no borders to drag.
        EXPECT_FALSE(ide()->leftBorderHandle()->isVisible());
        EXPECT_FALSE(ide()->rightBorderHandle()->isVisible());
        return;
    }
    QWidget* rightGrip = ide()->rightBorderHandle();
    QWidget* leftGrip = ide()->leftBorderHandle();
    ASSERT_TRUE(rightGrip->isVisible() && leftGrip->isVisible());
    const int w = base->width();
    const int leftBefore = left->width();
    const int consoleBefore = console->width();

    // The tutorials' border dragged 30 to the left: the editor is 30 wider.
    const int rootBefore = root->width();
    dragBorder(leftGrip, -30);
    EXPECT_EQ(left->width(), leftBefore - 30);
    EXPECT_EQ(root->width(), rootBefore + 30);
    EXPECT_EQ(console->width(), consoleBefore);
    // The console's border dragged 50 to the left: the console is 50 wider,
    // the editor 50 narrower, the tutorials pane stays.
    dragBorder(rightGrip, -50);
    EXPECT_EQ(console->width(), consoleBefore + 50);
    EXPECT_EQ(console->x() + console->width(), w);
    EXPECT_EQ(root->x() + root->width(), console->x() - 1);
    EXPECT_EQ(left->width(), leftBefore - 30);
    const int consoleWide = console->width();

    // Far to either side: the editor and the tutorials keep their least widths.
    dragBorder(leftGrip, -w);
    EXPECT_EQ(left->width() + 1, CIDEViewController::kMinSidePaneWidth);
    dragBorder(rightGrip, -w);
    EXPECT_EQ(root->width(), CIDEViewController::kMinEditorWidth);
    dragBorder(rightGrip, console->width() - consoleWide);
    EXPECT_EQ(console->width(), consoleWide);
    const int leftNarrow = left->width();

    // Ctrl+3 hides and shows the console at the width it had; Ctrl+1 the tutorials.
    QWidget* keys = editor->selectedTab()->lineNumTextView()->getTextView();
    keys->setFocus();
    QTest::keyClick(keys, Qt::Key_3, Qt::ControlModifier);
    EXPECT_FALSE(console->isVisible());
    EXPECT_FALSE(rightGrip->isVisible());
    EXPECT_EQ(root->x() + root->width(), w);
    QTest::keyClick(keys, Qt::Key_3, Qt::ControlModifier);
    EXPECT_TRUE(console->isVisible());
    EXPECT_EQ(console->width(), consoleWide);
    QTest::keyClick(keys, Qt::Key_1, Qt::ControlModifier);
    EXPECT_FALSE(left->isVisible());
    EXPECT_FALSE(leftGrip->isVisible());
    QTest::keyClick(keys, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(left->width(), leftNarrow);
    shoot("ide-dragged-borders");

    // At the next start the panes come back as they were left.
    quit();
    CGlobals::resetForTesting();
    editor = launch();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(CControllerManager::getConsoleController()->view()->width(), consoleWide);
    EXPECT_EQ(ide()->leftViewController()->view()->width(), leftNarrow);
}

TEST_F(EditorScreenTest, UndoingBackToTheSavedTextClearsChanged)
{
    const QString path = scriptFolder() + "/u.py";
    testsupport::writeFile(path, "a = 1\n");
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    editor->chooseOneFullPath(path, true);
    CProgramTab* tab = editor->selectedTab();
    ASSERT_TRUE(loaded(tab));
    CLineNumTextView* view = tab->lineNumTextView();
    CUITextViewHighlighting* tv = view->getTextView();
    QSignalSpy changes(tab->document(), &CCodeDocument::modificationChanged);
    auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::ControlModifier) { QTest::keyClick(tv, k, m); };
    tv->setFocus();
    view->setSelectedRange(6, 0);
    QTest::keyClicks(tv, "b");
    EXPECT_EQ(view->text(), "a = 1\nb");
    EXPECT_TRUE(view->getIsChangeText());
    EXPECT_TRUE(tab->document()->isModified());
    key(Qt::Key_Z);
    EXPECT_EQ(view->text(), "a = 1\n");
    EXPECT_FALSE(view->getIsChangeText()) << "back at the saved text";
    EXPECT_EQ(changes.size(), 2);
    // The loaded text is where undo stops; nothing is written.
    key(Qt::Key_Z);
    EXPECT_EQ(view->text(), "a = 1\n");
    EXPECT_FALSE(editor->doAutoSave());
    // Redo changes it again; after a save, undo is a change again.
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(view->text(), "a = 1\nb");
    EXPECT_TRUE(view->getIsChangeText());
    EXPECT_TRUE(editor->doAutoSave());
    EXPECT_EQ(testsupport::readFile(path), "a = 1\nb");
    EXPECT_FALSE(view->getIsChangeText());
    key(Qt::Key_Z);
    EXPECT_TRUE(view->getIsChangeText());
    // An edit made by a command counts as well.
    editor->doAutoSave();
    view->setSelectedRange(0, 0);
    editor->AddCommandStrAction();
    EXPECT_TRUE(view->getIsChangeText());
    key(Qt::Key_Z);
    EXPECT_FALSE(view->getIsChangeText());
}

TEST_F(EditorScreenTest, AFailedLoadSaysWhyAndClosesTheTab)
{
    const QString missing = scriptFolder() + "/missing.py";
    const QString notText = scriptFolder() + "/latin.txt";
    const QString folder = scriptFolder() + "/folder.py";
    testsupport::writeFile(notText, QByteArray("ab\x80\xff" "cd\n"));
    QDir().mkpath(folder);
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    CProgramTab* scratch = editor->selectedTab();
    struct Case {
        QString path;
        const char* key;
        int language; // 2 English, 1 Chinese
    };
    const Case cases[] = {{missing, "fileMissing", 2}, {notText, "fileNotText", 2}, {folder, "fileNotText", 2},
                          {notText, "fileNotText", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " " + std::to_string(c.language));
        CLanguageManager::setGlobalLanguageType(c.language);
        editor->chooseOneFullPath(c.path, true);
        ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() != nullptr; }));
        platform::AlertController* alert = platform::AlertController::topAlert();
        const QString expected = CLanguageManager::getGlobalValueByKey(c.key).arg(QFileInfo(c.path).fileName());
        EXPECT_EQ(alert->message(), expected);
        EXPECT_TRUE(alert->message().contains(QFileInfo(c.path).fileName()));
        EXPECT_EQ(alert->message().contains(QStringLiteral("无法打开")), c.language == 1);
        alert->pressAction(0);
        // The tab went; the one before it is selected and nothing waits.
        EXPECT_EQ(editor->tabs().size(), 1);
        EXPECT_EQ(editor->selectedTab(), scratch);
        EXPECT_FALSE(editor->m_ChromeBar()->isVisible());
        EXPECT_EQ(testsupport::readFile(notText), QByteArray("ab\x80\xff" "cd\n"));
    }
    CLanguageManager::setGlobalLanguageType(2);
    EXPECT_NE(CLanguageManager::getGlobalValueByKey("fileNotText"), QString("fileNotText"));

    // A tab closed while its load runs gets no word.
    editor->chooseOneFullPath(missing, true);
    editor->selectedTab()->closeThisTab();
    const QString readKey = editor->documentStore()->readJobKey();
    ASSERT_TRUE(testsupport::drainPosted());
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return !CThreadForDoThingsManager::getThreadForDoThingsManager()->jobForKey(readKey); }));
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
    EXPECT_EQ(editor->tabs().size(), 1);

    // A tab that had its text keeps it when a reload fails.
    const QString kept = scriptFolder() + "/kept.py";
    testsupport::writeFile(kept, "k = 1\n");
    editor->chooseOneFullPath(kept, true);
    CProgramTab* tab = editor->selectedTab();
    ASSERT_TRUE(loaded(tab));
    QFile::remove(kept);
    editor->chooseOneFullPath(kept, true);
    ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() != nullptr; }));
    EXPECT_EQ(platform::AlertController::topAlert()->message(),
              CLanguageManager::getGlobalValueByKey("fileMissing").arg("kept.py"));
    platform::AlertController::topAlert()->pressAction(0);
    EXPECT_EQ(editor->selectedTab(), tab);
    EXPECT_TRUE(tab->isLoaded());
    EXPECT_EQ(tab->lineNumTextView()->text(), "k = 1\n");
    EXPECT_FALSE(tab->lineNumTextView()->getTextView()->isReadOnly());
    EXPECT_FALSE(editor->m_ChromeBar()->isVisible());
}

// Tabs that come back at a start load through the queue: a file that cannot
// be read any more says so and goes; the selected tab is in view and
// underlined, and no progress is left over.
TEST_F(EditorScreenTest, ReopenedTabsLoadThroughTheQueueWithTheSelectedOneInView)
{
    QStringList paths;
    for (const char* name : {"one.py", "two.py", "three.py", "four.py", "five.py", "bad.py", "six.py"}) {
        paths << scriptFolder() + "/" + name;
        testsupport::writeFile(paths.last(), QByteArray("print('") + name + "')\n");
    }
    testsupport::writeFile(scriptFolder() + "/bad.py", QByteArray("\xff\x80\xff"));
    CReadBookMarkData::setNeedAutoOpenPath(paths);
    CReadBookMarkData::resetForTesting();
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() != nullptr; }));
    EXPECT_EQ(platform::AlertController::topAlert()->message(),
              CLanguageManager::getGlobalValueByKey("fileNotText").arg("bad.py"));
    platform::AlertController::topAlert()->pressAction(0);
    paths.removeAll(scriptFolder() + "/bad.py");
    QStringList reopened;
    for (CProgramTab* t : editor->tabs()) {
        reopened << t->fullPath();
        EXPECT_TRUE(t->isLoaded());
        EXPECT_EQ(t->lineNumTextView()->text(), "print('" + QFileInfo(t->fullPath()).fileName() + "')\n");
        EXPECT_FALSE(t->lineNumTextView()->getIsChangeText());
    }
    EXPECT_EQ(reopened, paths);
    CProgramTab* selected = editor->selectedTab();
    ASSERT_EQ(selected, editor->tabs().last());
    EXPECT_FALSE(editor->m_ChromeBar()->isVisible());

    CProgramTabStrip* strip = editor->tabsView();
    QApplication::processEvents();
    auto inView = [&](CProgramTab* t) {
        const QRect r(t->mapTo(strip->viewport(), QPoint(0, 0)), t->size());
        return strip->viewport()->rect().contains(r);
    };
    auto underlined = [&](CProgramTab* t) {
        const QRect u = strip->underline()->geometry();
        return strip->underline()->isVisible() && u.left() == t->x() && u.width() == t->width()
               && u.top() == t->geometry().bottom() + 1;
    };
    EXPECT_TRUE(inView(selected));
    EXPECT_TRUE(underlined(selected));
    EXPECT_FALSE(strip->geometry().intersects(editor->addTab()->geometry()));
    shoot("editor-restart");
    // Selecting the first tab scrolls back to it and moves the underline.
    editor->selectProgramTab(editor->tabs().first());
    EXPECT_TRUE(inView(editor->tabs().first()));
    EXPECT_TRUE(underlined(editor->tabs().first()));
}

TARNVEL_ON_EACH_DEVICE(EditorScreenOnEachDevice);

} // namespace

namespace {

// In the three panes of a pad the console's search field, opened by its
// button through the window, keeps a width to type into beside its buttons.
TEST_F(EditorScreenTest, ConsoleSearchFieldKeepsAUsefulWidthInThreePanes)
{
    if (!isPad())
        GTEST_SKIP() << "the panes stand side by side only on a pad";
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(CIDEViewController::isIDEShowAllView());
    CConsoleController* console = CControllerManager::getConsoleController();
    auto* open = console->view()->findChild<platform::Button*>(QStringLiteral("m_SearchButton"));
    ASSERT_TRUE(open);
    ASSERT_TRUE(testsupport::waitFor([&] { return testsupport::widgetAt(open, open->rect().center()) == open; }));
    testsupport::tapAt(open);
    ASSERT_TRUE(testsupport::waitFor([&] {
        return console->isSearchBarShown() && console->searchTextField() && console->searchTextField()->isVisible();
    }));
    QApplication::processEvents();
    QLineEdit* field = console->searchTextField();
    const QWidget* pane = console->view();
    EXPECT_GE(field->width(), pane->width() * 2 / 5) << "pane " << pane->width();
    const QRect fieldAt(testsupport::windowPoint(field, QPoint(0, 0)), field->size());
    const QRect paneAt(testsupport::windowPoint(pane, QPoint(0, 0)), pane->size());
    EXPECT_TRUE(paneAt.contains(fieldAt));
    for (auto* b : field->parentWidget()->findChildren<platform::Button*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect at(testsupport::windowPoint(b, QPoint(0, 0)), b->size());
        EXPECT_FALSE(at.intersects(fieldAt)) << b->objectName().toStdString();
        EXPECT_TRUE(paneAt.contains(at)) << b->objectName().toStdString();
    }
    // Typing goes into the field.
    testsupport::tapAt(field);
    for (const char c : {'a', 'b', 'c'})
        QTest::keyClick(testsupport::windowOf(field), c);
    EXPECT_EQ(field->text(), "abc");
}

} // namespace
