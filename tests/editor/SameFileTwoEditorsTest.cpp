// One file open in a tab of the code editor and in a single-file page at
// once. A page opened over an editable tab that holds the file is one
// document with it. Otherwise each has its own: a save in one reloads the
// other when it is unchanged, and a changed one is never saved over the
// other's save unasked.
#include "editor/text/CCodeDocument.h"
#include "editor/text/CTextRecovery.h"
#include "editor/screens/CDocumentStore.h"
#include "editor/screens/CDocumentStoreDelegate.h"
#include "editor/screens/CEditFileController.h"
#include "editor/screens/CFileTextLoad.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/screens/CProgramTab.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRTextStorage.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/AlertController.h"
#include "tests/editor/EditorScreenFixture.h"
#include "tests/editor/FileBytesCases.h"
#include "tests/editor/HeldWrites.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/WindowInput.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTest>
#include <QWindow>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Where two byte strings part, and a little of each from there.
std::string differs(const QByteArray& got, const QByteArray& wanted)
{
    qsizetype at = 0;
    while (at < got.size() && at < wanted.size() && got.at(at) == wanted.at(at))
        ++at;
    return "sizes " + std::to_string(got.size()) + " and " + std::to_string(wanted.size()) + ", first difference at "
        + std::to_string(at) + ": " + got.mid(at, 24).toPercentEncoding().toStdString() + " instead of "
        + wanted.mid(at, 24).toPercentEncoding().toStdString();
}

class SameFileTwoEditors : public EditorScreenFixture {
protected:
    // The file in a tab and, over the editor, in an editable page.
    bool openBoth(const QByteArray& text)
    {
        path = scriptFolder() + QStringLiteral("/shared.py");
        testsupport::writeFile(path, text);
        editor = launch();
        if (!editor)
            return false;
        editor->chooseOneFullPath(path, true);
        tab = editor->selectedTab();
        if (!tab || tab->fullPath() != path || !loaded(tab))
            return false;
        // Two documents of the file: the tab lends its own to no page (as
        // while a write of it is on its way).
        tab->document()->setLendable(false);
        CUseOpForPubFuncs::showEditFileController(true, path, editor);
        return testsupport::waitFor([&] {
            page = CEditFileController::getEditFileController();
            return page && page->isViewLoaded() && page->document() && page->document()->isLoaded();
        });
    }
    // The app started with the script folder's file `name` in the selected
    // tab, its text in.
    bool openInTab(const QString& name, const QByteArray& bytes)
    {
        path = scriptFolder() + QLatin1Char('/') + name;
        if (!testsupport::writeFile(path, bytes) || !(editor = launch()))
            return false;
        editor->chooseOneFullPath(path, true);
        tab = editor->selectedTab();
        return tab && tab->fullPath() == path && loaded(tab);
    }
    // The file, already in a tab of the running editor, also in a page over
    // it; the page once its text is in.
    CEditFileController* openPageOver(const QString& file)
    {
        CUseOpForPubFuncs::showEditFileController(true, file, editor);
        CEditFileController* shown = nullptr;
        testsupport::waitFor([&] {
            shown = CEditFileController::getEditFileController();
            return shown && shown->isViewLoaded() && shown->document() && shown->document()->isLoaded();
        });
        return shown && shown->document() && shown->document()->isLoaded() ? shown : nullptr;
    }
    QWindow* window() const { return m_App->m_Window()->windowHandle(); }
    void ctrl(QWidget* focus, Qt::Key key, const char* text)
    {
        focus->setFocus();
        testsupport::keyWithNoTurn(window(), key, QString::fromLatin1(text), Qt::ControlModifier);
    }
    // Ctrl+Escape on the page, until it has gone.
    bool leavePage(CEditFileController* shown)
    {
        ctrl(shown->m_EnterTextView()->getTextView(), Qt::Key_Escape, "");
        return testsupport::waitFor([] { return CEditFileController::getEditFileController() == nullptr; });
    }
    static void append(CLineNumTextView* view, const QString& more)
    {
        QTextCursor cursor(view->getTextView()->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(more);
    }
    static platform::AlertController* overwriteQuestion()
    {
        platform::AlertController* alert = nullptr;
        testsupport::waitFor([&] {
            alert = platform::AlertController::topAlert();
            return alert && alert->message() == testsupport::text("fileChangedElsewhere").arg("shared.py");
        });
        return alert;
    }

    QString path;
    CTextEditController* editor = nullptr;
    CProgramTab* tab = nullptr;
    CEditFileController* page = nullptr;
};

TEST_F(SameFileTwoEditors, AnUnchangedViewLoadsTheOthersSave)
{
    ASSERT_TRUE(openBoth("v1\r\n"));
    append(page->m_EnterTextView(), QStringLiteral("page\n"));
    page->saveTextToFile();
    EXPECT_EQ(testsupport::readFile(path), "v1\r\npage\r\n");
    EXPECT_TRUE(testsupport::waitFor([&] { return tab->isLoaded() && tab->lineNumTextView()->text() == "v1\npage\n"; }));
    EXPECT_FALSE(tab->lineNumTextView()->getIsChangeText());

    // And the other way round.
    append(tab->lineNumTextView(), QStringLiteral("tab\n"));
    ASSERT_TRUE(editor->doSave(tab));
    EXPECT_TRUE(testsupport::waitFor([&] {
        return page->document()->isLoaded() && page->m_EnterTextView()->text() == "v1\npage\ntab\n";
    }));
    EXPECT_FALSE(page->document()->canSave());
}

TEST_F(SameFileTwoEditors, AChangedViewAsksBeforeWritingOverTheOthersSave)
{
    struct Case {
        const char* name;
        const char* button;
        QByteArray fileAfter;
        QString tabAfter;
    };
    const Case cases[] = {
        {"keeping mine writes the tab's text", "keepMyVersion", "v1\r\ntab\r\n", QStringLiteral("v1\ntab\n")},
        {"taking the file's loads the page's save", "takeFileVersion", "v1\r\npage\r\n", QStringLiteral("v1\npage\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(openBoth("v1\r\n"));
        append(tab->lineNumTextView(), QStringLiteral("tab\n"));
        append(page->m_EnterTextView(), QStringLiteral("page\n"));
        page->saveTextToFile();
        ASSERT_EQ(testsupport::readFile(path), "v1\r\npage\r\n");
        // The tab's autosave (and every later save) holds back and asks once.
        EXPECT_FALSE(editor->doSave(tab));
        EXPECT_FALSE(editor->doSave(tab));
        EXPECT_EQ(testsupport::readFile(path), "v1\r\npage\r\n");
        platform::AlertController* alert = overwriteQuestion();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(platform::AlertController::visibleAlerts().size(), 1);
        alert->pressAction(alert->indexOfAction(testsupport::text(c.button)));
        EXPECT_TRUE(testsupport::waitFor([&] { return tab->isLoaded() && tab->lineNumTextView()->text() == c.tabAfter; }));
        EXPECT_EQ(testsupport::readFile(path), c.fileAfter);
        EXPECT_FALSE(tab->lineNumTextView()->getIsChangeText());
        // The page, unchanged since its save, follows a save of the tab.
        if (c.fileAfter == "v1\r\ntab\r\n") {
            EXPECT_TRUE(testsupport::waitFor([&] { return page->m_EnterTextView()->text() == "v1\ntab\n"; }));
        }
        quit();
    }
}

// A save in the page while the tab's long text still goes in: the tab
// reads the file again and ends with the page's save, never with the text
// it had begun to put in.
TEST_F(SameFileTwoEditors, ATabStillPuttingItsTextInLoadsTheOthersSave)
{
    QByteArray text;
    for (int i = 0; text.size() < 3 * CFileTextLoad::kTextStepUnits; ++i)
        text += "value = " + QByteArray::number(i) + "\n";
    ASSERT_TRUE(openBoth(text));
    // The tab reads its file again; the page saves while the text goes in.
    editor->documentStore()->load(tab->document());
    ASSERT_TRUE(testsupport::waitFor([&] { return tab->textLoad()->isRunning(); }));
    append(page->m_EnterTextView(), QStringLiteral("page\n"));
    page->saveTextToFile();
    ASSERT_TRUE(testsupport::readFile(path) == text + "page\n");
    EXPECT_TRUE(testsupport::waitFor([&] {
        return tab->isLoaded() && tab->lineNumTextView()->text().endsWith(QStringLiteral("page\n"));
    }));
    EXPECT_TRUE(tab->lineNumTextView()->text() == QString::fromUtf8(text + "page\n"));
    EXPECT_FALSE(tab->lineNumTextView()->getIsChangeText());
}

// A page opened over a tab that holds the file is that tab's document: it
// shows the tab's edits, its save is the only one, a change elsewhere asks
// once, the recovery sees one text, and on leaving the tab has the page's
// edits after its own undo history.
TEST_F(SameFileTwoEditors, APageOverATabIsTheTabsDocument)
{
    ASSERT_TRUE(openInTab(QStringLiteral("shared.py"), "v1\n"));
    QWindow* window = m_App->m_Window()->windowHandle();
    auto keys = [window](QWidget* focus, const char* text) {
        focus->setFocus();
        for (const char* k = text; *k; ++k)
            QTest::keyClick(window, *k);
    };
    auto ctrl = [window](QWidget* focus, Qt::Key key, const char* text) {
        focus->setFocus();
        testsupport::keyWithNoTurn(window, key, QString::fromLatin1(text), Qt::ControlModifier);
    };
    CUITextViewHighlighting* tabView = tab->lineNumTextView()->getTextView();
    tabView->moveCursor(QTextCursor::End);
    keys(tabView, "a");
    ASSERT_EQ(tab->lineNumTextView()->text(), QStringLiteral("v1\na"));

    // The page shows the tab's unsaved edit, changed.
    CUseOpForPubFuncs::showEditFileController(true, path, editor);
    ASSERT_TRUE(testsupport::waitFor([&] {
        page = CEditFileController::getEditFileController();
        return page && page->isViewLoaded() && page->document() && page->document()->isLoaded();
    }));
    EXPECT_EQ(page->lender(), tab->document());
    EXPECT_EQ(page->m_EnterTextView()->text(), QStringLiteral("v1\na"));
    EXPECT_TRUE(page->document()->canSave());
    CUITextViewHighlighting* pageView = page->m_EnterTextView()->getTextView();
    pageView->moveCursor(QTextCursor::End);
    keys(pageView, "b");

    // One save, of the page's text; the tab's autosave writes nothing over it
    // and asks nothing, and its older text is no second text to keep at quit.
    ctrl(pageView, Qt::Key_S, "s");
    EXPECT_EQ(testsupport::readFile(path), "v1\nab");
    EXPECT_TRUE(tab->document()->isModified());
    EXPECT_TRUE(CTextRecovery::unsavedDocuments().isEmpty());
    QMetaObject::invokeMethod(editor->m_Timer(), "timeout");
    CCodeDocument::waitForBackgroundSaves();
    QCoreApplication::processEvents();
    EXPECT_EQ(platform::AlertController::topAlert(), nullptr);

    // Changed elsewhere while the page has an edit: one question, from the page.
    keys(pageView, "c");
    ASSERT_TRUE(testsupport::writeFile(path, "outside\n"));
    ctrl(pageView, Qt::Key_S, "s");
    QMetaObject::invokeMethod(editor->m_Timer(), "timeout");
    QMetaObject::invokeMethod(page->m_Timer(), "timeout");
    CCodeDocument::waitForBackgroundSaves();
    platform::AlertController* alert = overwriteQuestion();
    ASSERT_NE(alert, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(platform::AlertController::visibleAlerts().size(), 1);
    EXPECT_EQ(testsupport::readFile(path), "outside\n");
    alert->pressAction(alert->indexOfAction(testsupport::text("keepMyVersion")));
    EXPECT_EQ(testsupport::readFile(path), "v1\nabc");
    EXPECT_FALSE(page->document()->canSave());

    // Leaving asks nothing; the tab has the page's text, saved, and its undo
    // takes back the page's edits, then its own.
    keys(pageView, "d");
    ctrl(pageView, Qt::Key_Escape, "");
    ASSERT_TRUE(testsupport::waitFor([&] { return CEditFileController::getEditFileController() == nullptr; }));
    EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
    EXPECT_FALSE(tab->document()->isLent());
    EXPECT_EQ(tab->lineNumTextView()->text(), QStringLiteral("v1\nabcd"));
    EXPECT_TRUE(tab->document()->canSave()) << "the page's unsaved edit is the tab's";
    EXPECT_EQ(testsupport::readFile(path), "v1\nabc");
    ctrl(tabView, Qt::Key_S, "s");
    EXPECT_EQ(testsupport::readFile(path), "v1\nabcd") << "the tab took the page's file stamp";
    EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
    ctrl(tabView, Qt::Key_Z, "z");
    EXPECT_EQ(tab->lineNumTextView()->text(), QStringLiteral("v1\na"));
    ctrl(tabView, Qt::Key_Z, "z");
    EXPECT_EQ(tab->lineNumTextView()->text(), QStringLiteral("v1\n"));
}

// Through the shared document every byte a page's edit did not touch stays:
// CR LF, mixed and CR line ends, byte-order marks, GB 18030, separators, a
// long line cut into paragraphs and a long file put in by steps. The tab
// takes the page's text back as it was saved, and its undo gives the file
// as it was before, byte for byte.
TEST_F(SameFileTwoEditors, APageOverATabKeepsTheFilesBytesAndGivesThemBack)
{
    editor = launch();
    ASSERT_NE(editor, nullptr);
    int n = 0;
    for (const FileBytesCase& c : fileBytesCases()) {
        SCOPED_TRACE(c.what);
        path = scriptFolder() + QStringLiteral("/shared%1.py").arg(++n);
        ASSERT_TRUE(testsupport::writeFile(path, c.bytes));
        editor->chooseOneFullPath(path, true);
        tab = editor->selectedTab();
        ASSERT_TRUE(tab && tab->fullPath() == path && loaded(tab));
        page = openPageOver(path);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->lender(), tab->document());
        CUITextViewHighlighting* pageView = page->m_EnterTextView()->getTextView();
        ASSERT_FALSE(pageView->isReadOnly());
        typeFileBytesKey(m_App->m_Window(), pageView, c, [&](FileBytesEdit edit) {
            pressSelectTextBarCommand(m_App->m_Window(), page->selectTextBar(), edit);
        });
        ctrl(pageView, Qt::Key_S, "s");
        EXPECT_TRUE(testsupport::readFile(path) == c.saved) << differs(testsupport::readFile(path), c.saved);

        ASSERT_TRUE(leavePage(page));
        EXPECT_FALSE(tab->document()->isLent());
        EXPECT_TRUE(tab->document()->bytesToWrite() == c.saved) << differs(tab->document()->bytesToWrite(), c.saved);
        EXPECT_FALSE(tab->document()->isModified());
        CUITextViewHighlighting* tabView = tab->lineNumTextView()->getTextView();
        ctrl(tabView, Qt::Key_Z, "z");
        EXPECT_TRUE(tab->document()->bytesToWrite() == c.bytes) << differs(tab->document()->bytesToWrite(), c.bytes);
        ctrl(tabView, Qt::Key_S, "s");
        EXPECT_TRUE(testsupport::readFile(path) == c.bytes) << differs(testsupport::readFile(path), c.bytes);
        EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
        // Redo gives the page's text back.
        tabView->setFocus();
        testsupport::keyWithNoTurn(window(), Qt::Key_Z, QStringLiteral("Z"), Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(tab->document()->bytesToWrite() == c.saved) << differs(tab->document()->bytesToWrite(), c.saved);
    }
}

// A long text goes into the page by steps, lent from the start: the tab
// saves nothing meanwhile, and a page left before the text is all in leaves
// the tab its own text and edits.
TEST_F(SameFileTwoEditors, APageLeftWhileTheBorrowedTextGoesInLeavesTheTabItsOwn)
{
    QByteArray bytes;
    for (int i = 0; bytes.size() < CFileTextLoad::kTextAtOnceUnits + 8 * CFileTextLoad::kTextStepUnits; ++i)
        bytes += "total = " + QByteArray::number(i) + "\r\n";
    path = scriptFolder() + QStringLiteral("/long.py");
    ASSERT_TRUE(testsupport::writeFile(path, bytes));
    editor = launch();
    ASSERT_NE(editor, nullptr);
    editor->chooseOneFullPath(path, true);
    tab = editor->selectedTab();
    ASSERT_TRUE(tab && tab->fullPath() == path && loaded(tab));
    CUITextViewHighlighting* tabView = tab->lineNumTextView()->getTextView();
    tabView->setFocus();
    tabView->moveCursor(QTextCursor::Start);
    QTest::keyClick(window(), '#');

    CUseOpForPubFuncs::showEditFileController(true, path, editor);
    ASSERT_TRUE(testsupport::waitFor([&] {
        page = CEditFileController::getEditFileController();
        return page && page->isViewLoaded() && page->lender();
    }));
    EXPECT_EQ(page->lender(), tab->document());
    ASSERT_FALSE(page->document()->isLoaded()) << "the text went in at once";
    EXPECT_FALSE(tab->document()->canSave()) << "the lent text is saved while the page takes it";
    ASSERT_TRUE(leavePage(page));
    EXPECT_FALSE(tab->document()->isLent());
    EXPECT_TRUE(tab->document()->isModified());
    ctrl(tabView, Qt::Key_S, "s");
    EXPECT_TRUE(testsupport::readFile(path) == "#" + bytes) << differs(testsupport::readFile(path), "#" + bytes);
}

// The page over the tab is left while its autosave's write waits on the
// writer: the tab takes the file as that write leaves it, so it takes the
// app's own write for no change made elsewhere, asks nothing, and goes on
// saving.
TEST_F(SameFileTwoEditors, APageLeftWhileItsWriteWaitsLeavesTheTabSaving)
{
    ASSERT_TRUE(openInTab(QStringLiteral("queued.py"), "v1\n"));
    page = openPageOver(path);
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->lender(), tab->document());
    CUITextViewHighlighting* pageView = page->m_EnterTextView()->getTextView();
    pageView->setFocus();
    pageView->moveCursor(QTextCursor::End);
    QTest::keyClick(window(), 'a');

    {
        HeldWrites held;
        QMetaObject::invokeMethod(page->m_Timer(), "timeout");
        ASSERT_TRUE(testsupport::waitFor([&] { return held.started.load() == 1; }));
        ASSERT_TRUE(leavePage(page));
        EXPECT_FALSE(tab->document()->isLent());
        held.mayWrite.release();
        CCodeDocument::waitForBackgroundSaves();
    }
    ASSERT_TRUE(testsupport::drainPosted());
    ASSERT_EQ(testsupport::readFile(path), "v1\na");
    EXPECT_FALSE(tab->document()->fileChangedElsewhere());

    // The tab's next edits are saved by its autosave, unasked.
    CUITextViewHighlighting* tabView = tab->lineNumTextView()->getTextView();
    tabView->setFocus();
    tabView->moveCursor(QTextCursor::End);
    QTest::keyClick(window(), 'b');
    EXPECT_EQ(tab->lineNumTextView()->text(), QStringLiteral("v1\nab"));
    QMetaObject::invokeMethod(editor->m_Timer(), "timeout");
    CCodeDocument::waitForBackgroundSaves();
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(platform::AlertController::topAlert(), nullptr) << "the tab asked about the page's own write";
    EXPECT_EQ(testsupport::readFile(path), "v1\nab");
    EXPECT_FALSE(tab->document()->isModified());
}

// The file changed elsewhere while the page over its tab has an edit: the
// question comes once, whether the page is left before or after the answer,
// and the answer is the one document's: the tab shows and writes what it says.
TEST_F(SameFileTwoEditors, AQuestionAboutTheSharedDocumentIsAskedOnce)
{
    struct Case {
        const char* name;
        bool answeredOnThePage;
        const char* button;
        QByteArray fileAfter;
        QString tabAfter;
    };
    const Case cases[] = {
        {"taking the file's on the page, then leaving", true, "takeFileVersion", "outside\r\n", QStringLiteral("outside\n")},
        {"keeping mine on the page, then leaving", true, "keepMyVersion", "v1\r\nmine", QStringLiteral("v1\nmine")},
        {"left with the question open, then taking the file's", false, "takeFileVersion", "outside\r\n",
         QStringLiteral("outside\n")},
        {"left with the question open, then keeping mine", false, "keepMyVersion", "v1\r\nmine",
         QStringLiteral("v1\nmine")},
    };
    editor = launch();
    ASSERT_NE(editor, nullptr);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        path = scriptFolder() + QStringLiteral("/asked%1.py").arg(++n);
        const QString name = QFileInfo(path).fileName();
        ASSERT_TRUE(testsupport::writeFile(path, "v1\r\n"));
        editor->chooseOneFullPath(path, true);
        tab = editor->selectedTab();
        ASSERT_TRUE(tab && tab->fullPath() == path && loaded(tab));
        // An edit of the tab's own, then the page's over it.
        CUITextViewHighlighting* tabView = tab->lineNumTextView()->getTextView();
        tabView->setFocus();
        tabView->moveCursor(QTextCursor::End);
        QTest::keyClick(window(), 'm');
        page = openPageOver(path);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->lender(), tab->document());
        CUITextViewHighlighting* pageView = page->m_EnterTextView()->getTextView();
        pageView->setFocus();
        pageView->moveCursor(QTextCursor::End);
        for (const char* k = "ine"; *k; ++k)
            QTest::keyClick(window(), *k);

        // Another program writes the file; the page's autosave finds it.
        ASSERT_TRUE(testsupport::writeFile(path, "outside\r\n"));
        QMetaObject::invokeMethod(page->m_Timer(), "timeout");
        CCodeDocument::waitForBackgroundSaves();
        platform::AlertController* alert = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] {
            alert = platform::AlertController::topAlert();
            return alert && alert->message() == testsupport::text("fileChangedElsewhere").arg(name);
        }));
        if (c.answeredOnThePage)
            alert->pressAction(alert->indexOfAction(testsupport::text(c.button)));
        ASSERT_TRUE(leavePage(page));
        // The tab's autosave and its look at its files ask nothing more.
        QMetaObject::invokeMethod(editor->m_Timer(), "timeout");
        CCodeDocument::waitForBackgroundSaves();
        QCoreApplication::processEvents();
        if (c.answeredOnThePage) {
            const QList<platform::AlertController*> open = platform::AlertController::visibleAlerts();
            EXPECT_TRUE(open.isEmpty()) << "asked again after the answer: " << open.first()->message().toStdString();
        } else {
            // It went with the page and is put once over the tab.
            QList<platform::AlertController*> open;
            ASSERT_TRUE(testsupport::waitFor([&] {
                open = platform::AlertController::visibleAlerts();
                return !open.isEmpty();
            }));
            ASSERT_EQ(open.size(), 1);
            EXPECT_EQ(open.first()->message(), testsupport::text("fileChangedElsewhere").arg(name));
            open.first()->pressAction(open.first()->indexOfAction(testsupport::text(c.button)));
        }
        EXPECT_TRUE(testsupport::waitFor([&] {
            return tab->isLoaded() && tab->lineNumTextView()->text() == c.tabAfter
                && !tab->document()->isModified();
        })) << tab->lineNumTextView()->text().toStdString();
        EXPECT_EQ(testsupport::readFile(path), c.fileAfter);
        QMetaObject::invokeMethod(editor->m_Timer(), "timeout");
        CCodeDocument::waitForBackgroundSaves();
        QCoreApplication::processEvents();
        EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
        EXPECT_EQ(testsupport::readFile(path), c.fileAfter);
    }
}

// The editor asks about another tab's file while a page is over it; the
// page is left before the answer and the alert goes with it: the question
// comes again over the editor, and its answer is written.
TEST_F(SameFileTwoEditors, AnEditorQuestionGoneWithAPageComesAgain)
{
    const QString other = scriptFolder() + QStringLiteral("/other.py");
    path = scriptFolder() + QStringLiteral("/shared.py");
    ASSERT_TRUE(testsupport::writeFile(other, "b1\n"));
    ASSERT_TRUE(testsupport::writeFile(path, "a1\n"));
    editor = launch();
    ASSERT_NE(editor, nullptr);
    editor->chooseOneFullPath(other, true);
    CProgramTab* otherTab = editor->selectedTab();
    ASSERT_TRUE(otherTab && otherTab->fullPath() == other && loaded(otherTab));
    CUITextViewHighlighting* otherView = otherTab->lineNumTextView()->getTextView();
    otherView->setFocus();
    otherView->moveCursor(QTextCursor::End);
    QTest::keyClick(window(), 'b');
    editor->chooseOneFullPath(path, true);
    tab = editor->selectedTab();
    ASSERT_TRUE(tab && tab->fullPath() == path && loaded(tab));
    page = openPageOver(path);
    ASSERT_NE(page, nullptr);

    ASSERT_TRUE(testsupport::writeFile(other, "outside\n"));
    QMetaObject::invokeMethod(editor->m_Timer(), "timeout");
    CCodeDocument::waitForBackgroundSaves();
    const QString asked = testsupport::text("fileChangedElsewhere").arg("other.py");
    ASSERT_TRUE(testsupport::waitFor([&] {
        platform::AlertController* alert = platform::AlertController::topAlert();
        return alert && alert->message() == asked;
    }));
    ASSERT_TRUE(leavePage(page));
    platform::AlertController* again = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        again = platform::AlertController::topAlert();
        return again && again->message() == asked;
    })) << "the question went with the page";
    EXPECT_EQ(platform::AlertController::visibleAlerts().size(), 1);
    again->pressAction(again->indexOfAction(testsupport::text("keepMyVersion")));
    EXPECT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(other) == "b1\nb"; }));
    EXPECT_FALSE(otherTab->document()->isModified());
    QMetaObject::invokeMethod(editor->m_Timer(), "timeout");
    CCodeDocument::waitForBackgroundSaves();
    QCoreApplication::processEvents();
    EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
}

// A text that the file's GB 18030 cannot hold, saved on the page over its
// tab: the question whether to write UTF-8 is the one document's. Answered
// on the page, the tab keeps the answer; left open when the page goes, it
// comes once over the tab and its answer is the tab's. Until then nothing
// is written, and a refusal keeps the character and the encoding.
TEST_F(SameFileTwoEditors, AnEncodingQuestionAboutTheSharedDocumentIsAskedOnce)
{
    struct Case {
        const char* name;
        bool answeredOnThePage;
        const char* button;
        QByteArray fileAfter;
    };
    const QByteArray gb = "s = '\xd6\xd0\xce\xc4'\r\n";
    const QByteArray asUtf8 = "s = '\xe4\xb8\xad\xe6\x96\x87'\r\n?"; // UTF-8 has no form for it either
    const Case cases[] = {
        {"agreed on the page, then leaving", true, "sure", asUtf8},
        {"left with the question open, then agreeing", false, "sure", asUtf8},
        {"left with the question open, then refusing", false, "cancel", gb},
    };
    editor = launch();
    ASSERT_NE(editor, nullptr);
    const QString lone(QChar(0xd800));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        path = scriptFolder() + QStringLiteral("/gb%1.py").arg(++n);
        const QString asked = testsupport::text("encodingCannotHold").arg(QFileInfo(path).fileName());
        ASSERT_TRUE(testsupport::writeFile(path, gb));
        editor->chooseOneFullPath(path, true);
        tab = editor->selectedTab();
        ASSERT_TRUE(tab && tab->fullPath() == path && loaded(tab));
        ASSERT_EQ(tab->document()->encoding(), CCodeDocument::Encoding::Gb18030);
        page = openPageOver(path);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->lender(), tab->document());
        // A lone half of a pair, pasted at the end, then saved on the page.
        QGuiApplication::clipboard()->setText(lone);
        CUITextViewHighlighting* pageView = page->m_EnterTextView()->getTextView();
        pageView->setFocus();
        pageView->moveCursor(QTextCursor::End);
        ctrl(pageView, Qt::Key_V, "v");
        ASSERT_TRUE(page->m_EnterTextView()->text().endsWith(lone));
        ctrl(pageView, Qt::Key_S, "s");
        platform::AlertController* alert = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] {
            alert = platform::AlertController::topAlert();
            return alert && alert->message() == asked;
        }));
        EXPECT_EQ(testsupport::readFile(path), gb);
        // Return leaves the text unsaved: "sure" would rewrite the file.
        EXPECT_EQ(alert->defaultAction(), alert->indexOfAction(testsupport::text("cancel")));
        if (c.answeredOnThePage)
            alert->pressAction(alert->indexOfAction(testsupport::text(c.button)));
        ASSERT_TRUE(leavePage(page));
        // The tab's autosave (whose save would ask again) ticks only when
        // told to: only the question handed over can come back by itself.
        ASSERT_TRUE(testsupport::waitFor([&] { return editor->m_Timer() != nullptr; }));
        editor->m_Timer()->stop();
        if (!c.answeredOnThePage) {
            // It went with the page and is put once over the tab; the tab's
            // autosave writes nothing meanwhile and asks nothing more.
            ASSERT_TRUE(testsupport::waitFor([&] {
                alert = platform::AlertController::topAlert();
                return alert && alert->message() == asked;
            })) << "the question went with the page";
            QMetaObject::invokeMethod(editor->m_Timer(), "timeout");
            CCodeDocument::waitForBackgroundSaves();
            QCoreApplication::processEvents();
            EXPECT_EQ(platform::AlertController::visibleAlerts().size(), 1);
            EXPECT_EQ(testsupport::readFile(path), gb);
            EXPECT_TRUE(alert->isShownUnasked());
            EXPECT_EQ(alert->defaultAction(), alert->indexOfAction(testsupport::text("cancel")));
            alert->pressAction(alert->indexOfAction(testsupport::text(c.button)));
        }
        EXPECT_EQ(testsupport::readFile(path), c.fileAfter);
        const bool agreed = c.fileAfter != gb;
        EXPECT_EQ(tab->document()->encoding(),
                  agreed ? CCodeDocument::Encoding::Utf8 : CCodeDocument::Encoding::Gb18030);
        EXPECT_EQ(tab->document()->isModified(), !agreed);
        EXPECT_TRUE(tab->lineNumTextView()->text().endsWith(lone)) << "the character was dropped";
        if (agreed) {
            // Answered: the tab's autosave asks nothing more.
            QMetaObject::invokeMethod(editor->m_Timer(), "timeout");
            CCodeDocument::waitForBackgroundSaves();
            QCoreApplication::processEvents();
            const QList<platform::AlertController*> open = platform::AlertController::visibleAlerts();
            EXPECT_TRUE(open.isEmpty()) << "asked again after the answer: " << open.first()->message().toStdString();
        }
        EXPECT_EQ(testsupport::readFile(path), c.fileAfter);
        // The next case starts with no question open.
        for (platform::AlertController* open : platform::AlertController::visibleAlerts())
            open->pressAction(open->indexOfAction(testsupport::text("cancel")));
    }
}

// Stores of two editors, each with one document of its own file.
class StoreLoads : public CDocumentStoreDelegate {
public:
    void documentDidLoad(CCodeDocument* document, const QString& text, bool writeBack) override
    {
        document->textDocument()->setPlainText(text);
        document->markLoaded(writeBack);
    }
    void documentLoadFailed(CCodeDocument*, CDocumentStore::ReadError) override {}
    void documentSaveFailed(CCodeDocument*) override {}
    void documentChangedElsewhere(CCodeDocument*) override {}
};

TEST(DocumentStores, LoadAtTheSameTimeAndOutliveEachOther)
{
    QTemporaryDir dir;
    StoreLoads delegate;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        struct Editor {
            std::unique_ptr<CDocumentStore> store;
            std::unique_ptr<QTextDocument> text;
            std::unique_ptr<CCodeDocument> document;
        };
        std::vector<Editor> editors(3);
        for (size_t i = 0; i < editors.size(); ++i) {
            const QString path = dir.path() + QStringLiteral("/f%1.py").arg(i);
            ASSERT_TRUE(testsupport::writeFile(path, QByteArray("file ") + QByteArray::number(qulonglong(i))));
            Editor& e = editors[i];
            e.store = std::make_unique<CDocumentStore>(&delegate);
            e.text = std::make_unique<QTextDocument>();
            QTextDocument* t = e.text.get();
            e.document = std::make_unique<CCodeDocument>(path, t, [t] { return t->toPlainText(); });
            e.store->load(e.document.get());
        }
        // One editor goes while its load runs; the others still get their files.
        editors[1].document.reset();
        editors[1].store.reset();
        for (size_t i : {size_t(0), size_t(2)}) {
            CCodeDocument* document = editors[i].document.get();
            ASSERT_TRUE(testsupport::waitFor([document] { return document->isLoaded(); }));
            EXPECT_EQ(editors[i].text->toPlainText(), QStringLiteral("file %1").arg(i));
        }
    }
}

// A view whose document puts a file's text back as the tab does, its text
// put in as a file's (by steps when long) with no undo history.
struct ReplacingView {
    explicit ReplacingView(const QString& fileText)
    {
        document.setTextReplacer([this](const QString& t) { view.replaceFileText(t); });
        CFileTextLoad load;
        bool in = false;
        load.start(&view, &document, fileText, [&in] { in = true; });
        loaded = testsupport::waitFor([&in] { return in; });
        text->clearUndoRedoStacks();
    }
    CLineNumTextView view;
    QTextDocument* text = view.getTextView()->document();
    CCodeDocument document{QStringLiteral("/nowhere/f.py"), text, [this] { return view.fileText(); }};
    bool loaded = false;
};

// A borrowed text goes back as one edit over the part that differs: the
// file's text is the new one, with each line end and separator as it came,
// and one undo gives the old one back.
TEST(DocumentStores, ReplacingTheTextIsOneEditUndoTakesBack)
{
    QString many;
    while (many.size() < CFileTextLoad::kTextAtOnceUnits + 1024)
        many += QStringLiteral("y = 1  # one of many lines\r\n");
    const QString longLine = QStringLiteral("x = '") + QString(20000, QLatin1Char('a')) + QStringLiteral("'\r\n");
    const QString ls(QChar::LineSeparator);
    const QString ps(QChar::ParagraphSeparator);
    struct Case {
        const char* name;
        QString before;
        QString after;
    };
    const Case cases[] = {
        {"typed at the end", QStringLiteral("a\nb\n"), QStringLiteral("a\nb\nc")},
        {"cut in the middle", QStringLiteral("one\ntwo\nthree\n"), QStringLiteral("one\nthree\n")},
        {"two places", QStringLiteral("x = 1\ny = 2\n"), QStringLiteral("x = 10\ny = 20\n")},
        {"a repeated run", QStringLiteral("aaaa"), QStringLiteral("aa")},
        {"all new", QStringLiteral("abc"), QStringLiteral("xyz\n")},
        {"emptied", QStringLiteral("abc\n"), QString()},
        {"pairs sharing a half", QString::fromUtf8("s = '\U0001F600'\n"), QString::fromUtf8("s = '\U0001F601'\n")},
        {"before a pair", QString::fromUtf8("\U0001F600\U0001F600"), QString::fromUtf8("\U0001F600x\U0001F600")},
        {"CR LF, a line typed", QStringLiteral("a\r\nb\r\n"), QStringLiteral("a\r\nnew\r\nb\r\n")},
        {"CR LF becomes CR", QStringLiteral("a\r\nb"), QStringLiteral("a\rb")},
        {"CR becomes CR LF", QStringLiteral("a\rb\r\nc"), QStringLiteral("a\r\nb\r\nc")},
        {"LF becomes CR LF in a CR LF text", QStringLiteral("a\nb\r\nc\r\n"), QStringLiteral("a\r\nb\r\nc\r\n")},
        {"mixed, a line of each kind put in", QStringLiteral("a\r\nb\nc\r\n"),
         QStringLiteral("a\r\nb\nx\ry\nz\r\nc\r\n")},
        {"separators put in and taken out", QStringLiteral("s = 'a") + ls + QStringLiteral("b'\r\n"),
         QStringLiteral("s = 'ab") + ps + QStringLiteral("c'\r\nt = '") + ls + QStringLiteral("'\r\n")},
        {"a long line cut into paragraphs", longLine + QStringLiteral("y = 1\r\n"),
         longLine.left(100) + QStringLiteral("b") + longLine.mid(100) + QStringLiteral("#y = 1\r\n")},
        {"a long CR LF text put in by steps, edits near both ends", QStringLiteral("a = 1\r\n") + many + QStringLiteral("z\r\n"),
         QStringLiteral("a = 2\n") + many + QStringLiteral("z\r\nend")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReplacingView v(c.before);
        ASSERT_TRUE(v.loaded);
        CLineNumTextView& view = v.view;
        QTextDocument* text = v.text;
        CCodeDocument& document = v.document;
        ASSERT_TRUE(document.text() == c.before);
        document.replaceText(c.after);
        EXPECT_TRUE(document.text() == c.after) << document.text().left(80).toStdString();
        EXPECT_EQ(view.text(), QString(c.after).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')));
        text->undo();
        EXPECT_TRUE(document.text() == c.before) << document.text().left(80).toStdString();
        EXPECT_FALSE(text->isUndoAvailable()) << "more than one edit";
    }

    // A CR break and an LF break side by side (the line between them
    // emptied) read as one CR LF in the text, but are two paragraphs: a
    // change after them lands where it belongs.
    CLineNumTextView view;
    CCodeDocument document(QStringLiteral("/nowhere/f.py"), view.getTextView()->document(),
                           [&view] { return view.fileText(); });
    document.setTextReplacer([&view](const QString& t) { view.replaceFileText(t); });
    view.setFileText(QStringLiteral("a\rb\nc"));
    QTextCursor cursor(view.getTextView()->document());
    cursor.setPosition(2);
    cursor.deleteChar();
    ASSERT_TRUE(document.text() == QStringLiteral("a\r\nc"));
    document.replaceText(QStringLiteral("a\r\nd"));
    EXPECT_EQ(view.text(), QStringLiteral("a\n\nd"));
    EXPECT_TRUE(document.text() == QStringLiteral("a\r\nd"));
}

// Seeded random texts of every kind of break, pairs and wide characters,
// edited at a few places: the text put back is exactly the new one, and one
// undo gives exactly the old one.
TEST(DocumentStores, PuttingTextBackIsExactForRandomEdits)
{
    const QString pieces[] = {QStringLiteral("a"),      QStringLiteral("b"),  QStringLiteral(" "),
                              QStringLiteral("\n"),     QStringLiteral("\r\n"), QStringLiteral("\r"),
                              QString(QChar::LineSeparator), QString(QChar::ParagraphSeparator),
                              QString::fromUtf8("\U0001F600"), QString::fromUtf8("\u4e2d")};
    std::mt19937 random(64);
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        QStringList before;
        for (int n = pick(30); n > 0; --n)
            before << pieces[pick(10)];
        QStringList after = before;
        for (int edits = 1 + pick(3); edits > 0; --edits) {
            const int at = pick(int(after.size()) + 1);
            switch (pick(3)) {
            case 0: after.insert(at, pieces[pick(10)]); break;
            case 1: if (at < after.size()) after.removeAt(at); break;
            default: if (at < after.size()) after[at] = pieces[pick(10)]; break;
            }
        }
        CLineNumTextView view;
        QTextDocument* text = view.getTextView()->document();
        CCodeDocument document(QStringLiteral("/nowhere/f.py"), text, [&view] { return view.fileText(); });
        document.setTextReplacer([&view](const QString& t) { view.replaceFileText(t); });
        view.setFileText(before.join(QString()));
        text->clearUndoRedoStacks();
        ASSERT_TRUE(document.text() == before.join(QString()));
        document.replaceText(after.join(QString()));
        EXPECT_TRUE(document.text() == after.join(QString()));
        text->undo();
        EXPECT_TRUE(document.text() == before.join(QString()));
    }
}

// Seeded random texts of lines with every kind of line end, edited at
// several places far apart (lines put in, taken out, changed, their ends
// changed), some long enough to go in by steps: the text put back is exactly
// the new one, and one undo gives exactly the old one.
TEST(DocumentStores, PuttingTextBackIsExactForEditsAtSeveralPlaces)
{
    const QString ends[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r"),
                            QString(QChar::LineSeparator), QString(QChar::ParagraphSeparator)};
    const QString bits[] = {QStringLiteral("x = 1"), QStringLiteral(" "), QStringLiteral("#"), QString(),
                            QString::fromUtf8("\U0001F600"), QString::fromUtf8("\u4e2d")};
    std::mt19937 random(65);
    auto pick = [&](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    // Mostly CR LF (the text's own kind), now and then another.
    auto end = [&] { return pick(4) ? ends[1] : ends[pick(5)]; };
    auto line = [&] {
        QString l;
        for (int n = pick(4); n > 0; --n)
            l += bits[pick(6)];
        return l + end();
    };
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        const bool stepped = round % 10 == 0;
        QStringList before;
        for (int n = stepped ? 3000 : 5 + pick(60); n > 0; --n)
            before << line();
        if (pick(2))
            before.last().chop(end().size()); // no line end at the end
        QStringList after = before;
        for (int edits = 2 + pick(5); edits > 0; --edits) {
            const int at = pick(int(after.size()));
            switch (pick(5)) {
            case 0:
                for (int n = 1 + pick(3); n > 0; --n)
                    after.insert(at, line());
                break;
            case 1: after.remove(at, std::min<qsizetype>(1 + pick(3), after.size() - at)); break;
            case 2: after[at] = line(); break;
            case 3: after[at] = after[at].left(after[at].size() / 2) + end() + after[at].mid(after[at].size() / 2); break;
            default: after[at] += end(); break;
            }
        }
        const QString oldText = before.join(QString());
        const QString newText = after.join(QString());
        ReplacingView v(oldText);
        ASSERT_TRUE(v.loaded);
        ASSERT_TRUE(v.document.text() == oldText);
        v.document.replaceText(newText);
        EXPECT_TRUE(v.document.text() == newText);
        v.text->undo();
        EXPECT_TRUE(v.document.text() == oldText);
        EXPECT_FALSE(v.text->isUndoAvailable()) << "more than one edit";
        v.text->redo();
        EXPECT_TRUE(v.document.text() == newText);
    }
}

// A long text edited near both ends goes back as changes of the edited
// lines only, not of everything between them; its undo and redo parse
// again only the edited lines too.
TEST(DocumentStores, PuttingTextBackChangesOnlyTheEditedLines)
{
    QString many;
    for (int i = 0; i < 20000; ++i)
        many += QStringLiteral("value_%1 = %1  # a line of its own\r\n").arg(i);
    const QString before = QStringLiteral("a = 1\r\n") + many + QStringLiteral("z = 1\r\n");
    const QString after = QStringLiteral("a = 2\r\nb = 2\r\n") + many + QStringLiteral("z = 2\r\n");
    ReplacingView v(before);
    ASSERT_TRUE(v.loaded);
    qsizetype changed = 0;
    auto counting = QObject::connect(v.text, &QTextDocument::contentsChange,
                                     [&changed](int, int removed, int added) { changed += removed + added; });
    CYRTextStorage* storage = v.view.getTextView()->syntaxTextStorage();
    storage->ensureParsed(); // the loaded text's own parse
    qsizetype reparsed = 0;
    QObject::connect(storage, &CYRTextStorage::unitsChanged,
                     [&reparsed](qint64, qint64 length) { reparsed += length; });
    v.document.replaceText(after);
    EXPECT_TRUE(v.document.text() == after);
    EXPECT_LT(changed, 100);
    EXPECT_LT(reparsed, 200);
    // The document reports an undo's change from its first run to its last.
    QObject::disconnect(counting);
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        reparsed = 0;
        if (undo)
            v.text->undo();
        else
            v.text->redo();
        EXPECT_TRUE(v.document.text() == (undo ? before : after));
        EXPECT_LT(reparsed, 200);
    }
    v.text->undo();
    EXPECT_FALSE(v.text->isUndoAvailable());
}

// The autosave's writes run on the writer thread: they land in the order
// they were asked, a text edited while it was written stays changed, and a
// failed write keeps the edits and tells the store's delegate once.
class SaveFailures : public StoreLoads {
public:
    void documentSaveFailed(CCodeDocument*) override { ++failures; }
    int failures = 0;
};

TEST(DocumentStores, BackgroundSavesLandInOrderAndKeepLaterEdits)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/sub");
    const QString path = folder + QStringLiteral("/f.py");
    ASSERT_TRUE(testsupport::writeFile(path, "a"));
    SaveFailures delegate;
    CDocumentStore store(&delegate);
    QTextDocument text;
    CCodeDocument document(path, &text, [&text] { return text.toPlainText(); });
    store.load(&document);
    ASSERT_TRUE(testsupport::waitFor([&] { return document.isLoaded(); }));
    auto append = [&text](const char* more) {
        QTextCursor cursor(&text);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString::fromLatin1(more));
    };
    int written = 0;
    auto tick = [&] { store.saveAllInBackground({&document}, [&written] { ++written; }); };

    // Edited while its text is written: the file has the text of the tick,
    // the document stays changed, and the next tick writes the rest.
    append("b");
    tick();
    append("c");
    ASSERT_TRUE(testsupport::waitFor([&] { return written == 1; }));
    EXPECT_EQ(testsupport::readFile(path), "ab");
    EXPECT_TRUE(document.isModified());
    tick();
    ASSERT_TRUE(testsupport::waitFor([&] { return written == 2; }));
    EXPECT_EQ(testsupport::readFile(path), "abc");
    EXPECT_FALSE(document.isModified());
    EXPECT_EQ(document.saveInBackground({}), CCodeDocument::SaveResult::NothingToSave);

    // A save asked after a background one lands after it, and the earlier
    // answer, come later, changes nothing.
    append("d");
    tick();
    append("e");
    EXPECT_EQ(document.save(), CCodeDocument::SaveResult::Saved);
    EXPECT_EQ(testsupport::readFile(path), "abcde");
    QCoreApplication::processEvents();
    EXPECT_FALSE(document.isModified());
    EXPECT_EQ(written, 2);

    // A file that cannot be written (its folder is gone): the edits stay,
    // told once.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    for (const char* more : {"f", "g"}) {
        append(more);
        tick();
        CCodeDocument::waitForBackgroundSaves();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(document.isModified());
    EXPECT_EQ(delegate.failures, 1);
    EXPECT_EQ(written, 2);
    // Once it is back, the next tick writes the edits.
    ASSERT_TRUE(QDir().mkpath(folder));
    tick();
    ASSERT_TRUE(testsupport::waitFor([&] { return written == 3; }));
    EXPECT_EQ(testsupport::readFile(path), "abcdefg");
    EXPECT_FALSE(document.isModified());
}

// An undo while the edit it takes back is being written: once the write has
// landed the file holds the edit and the document shows the text without
// it, so it is changed (even though the undo went back to the text it was
// loaded with), and the next save writes what it shows.
TEST(DocumentStores, AnUndoDuringAWriteLeavesTheDocumentChanged)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/f.py");
    QByteArray loaded;
    while (loaded.size() < 5 * 1024 * 1024)
        loaded += "value = 1234567890\n";
    ASSERT_TRUE(testsupport::writeFile(path, loaded));
    SaveFailures delegate;
    CDocumentStore store(&delegate);
    QTextDocument text;
    CCodeDocument document(path, &text, [&text] { return text.toPlainText(); });
    store.load(&document);
    ASSERT_TRUE(testsupport::waitFor([&] { return document.isLoaded(); }));
    HeldWrites held;
    QTextCursor cursor(&text);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("edit\n"));
    int written = 0;
    store.saveAllInBackground({&document}, [&written] { ++written; });
    ASSERT_TRUE(testsupport::waitFor([&] { return held.started == 1; }));
    text.undo();
    ASSERT_EQ(text.toPlainText().size(), loaded.size());
    held.mayWrite.release();
    ASSERT_TRUE(testsupport::waitFor([&] { return written == 1; }));
    EXPECT_TRUE(testsupport::readFile(path) == loaded + "edit\n");
    EXPECT_TRUE(document.isModified()) << "marked saved while the file holds the undone edit";
    held.mayWrite.release();
    store.saveAllInBackground({&document}, [&written] { ++written; });
    ASSERT_TRUE(testsupport::waitFor([&] { return written == 2; }));
    EXPECT_TRUE(testsupport::readFile(path) == loaded);
    EXPECT_FALSE(document.isModified());
    // And a redo after that takes it back again to the file's.
    text.redo();
    EXPECT_TRUE(document.isModified());
    EXPECT_EQ(delegate.failures, 0);
}

// A file read as GB 18030 is written in GB 18030; a text that GB 18030
// cannot hold (an unpaired surrogate) is not written until the user agrees
// to UTF-8, by Ctrl+S's save or the autosave's.
TEST(DocumentStores, AGb18030FileAsksBeforeItBecomesUtf8)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/gb.py");
    const QByteArray gb = "s = '\xd6\xd0\xce\xc4'\n";
    StoreLoads delegate;
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "autosave" : "save");
        ASSERT_TRUE(testsupport::writeFile(path, gb));
        CDocumentStore store(&delegate);
        QList<CCodeDocument*> asked;
        store.setEncodingQuestion([&asked](CCodeDocument* d) { asked << d; });
        QTextDocument text;
        CCodeDocument document(path, &text, [&text] { return text.toPlainText(); });
        store.load(&document);
        ASSERT_TRUE(testsupport::waitFor([&] { return document.isLoaded(); }));
        EXPECT_EQ(document.encoding(), CCodeDocument::Encoding::Gb18030);
        QTextCursor cursor(&text);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QString(QChar(0xd800)));
        auto saveOnce = [&] {
            if (!background)
                return void(store.save(&document));
            store.saveAllInBackground({&document}, {});
            CCodeDocument::waitForBackgroundSaves();
            QCoreApplication::processEvents();
        };
        saveOnce();
        saveOnce();
        EXPECT_EQ(asked, QList<CCodeDocument*>{&document}) << "asked once";
        EXPECT_EQ(testsupport::readFile(path), gb);
        EXPECT_TRUE(document.isModified());
        store.answerEncoding(&document, true);
        // UTF-8 has no form for it either: Qt writes "?".
        EXPECT_EQ(testsupport::readFile(path), "s = '\xe4\xb8\xad\xe6\x96\x87'\n?");
        EXPECT_FALSE(document.isModified());
    }
}

} // namespace
