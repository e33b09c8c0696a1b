// The single-file page on real files: loading, autosave, the question on
// leaving, the previous and next files of the folder, reading positions,
// the outline, the menu, the search and selection bars, code-block buttons
// and saving a selection as a new file.
#include "appearance/CNotifyController.h"
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CSkinManager.h"
#include "appearance/FPPopoverController.h"
#include "appearance/HSCButton.h"
#include "console/screens/CUseTextPopView.h"
#include "console/screens/UAExampleModalPanel.h"
#include "console/screens/CLineNumTextViewForShowText.h"
#include "editor/text/CCodeDocument.h"
#include "editor/screens/CDocumentStore.h"
#include "editor/screens/CEditFileController.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CReadBookMarkData.h"
#include "editor/screens/CSelectTextBar.h"
#include "editor/text/CTextSearchBar.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRTextStorage.h"
#include "editor/text/ACEAutocompleteInputView.h"
#include "editor/text/KOKeyboardRow.h"
#include "editor/screens/DemoTableControllerForOutLine.h"
#include "files/screens/GIAccordionViewControllerForCreateFile.h"
#include "app/CAppScreens.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/PlatformPaths.h"
#include "platform/core/UserDefaults.h"
#include "tests/editor/EditorScreenFixture.h"
#include "tests/editor/FileBytesCases.h"
#include "tests/support/ScreenWindow.h"
#include "tests/editor/HeldWrites.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowInput.h"
#include "tests/support/Texts.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>
#include <memory>

namespace {

// Drives the single-file page through a real window over files in a temporary folder, then
// compares what the user would see with the bytes on disk. SetUp clears the shared stores and
// builds a window; a test writes its files with file(), brings a page up with open(), acts by tap,
// key or direct call, and reads texts, alerts and files back. The window's root presents one page
// at a time, so a loop has to leave its page and wait for gone(), or rebuild the window, before it
// opens the next. Page pointers own nothing and die with the page.
class EditFilePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stores are process-wide and outlive a test, so they are cleared before the window
        // and its pages are built. A page built earlier would already have read settings or
        // reading positions left by the test before.
        platform::UserDefaults::standard().reset();
        testsupport::resetHome();
        CGlobals::resetForTesting();
        CReadBookMarkData::resetForTesting();
        CAppScreens::registerAll();
        // An unset variable reads as an empty string, so anything but exactly "phone" gives the
        // pad. The same tests can thus run for either kind of device; a test that needs one kind
        // builds its own window.
        const bool phone = qEnvironmentVariable("TARNVEL_DEVICE") == QLatin1String("phone");
        window = std::make_unique<testsupport::ScreenWindow>(phone ? platform::Device::Idiom::Phone
                                                                   : platform::Device::Idiom::Pad);
        folder = dir.path() + QStringLiteral("/code");
        // QTemporaryDir makes its own directory but not the "code" folder inside it. A fatal
        // failure here keeps the test body from running on a missing folder.
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    // The window, and the pages it shows, go while the temporary folder still exists, so whatever
    // a page does with its file on closing still finds the folder.
    void TearDown() override { window.reset(); }

    // Writes a file into the test's folder and returns its full path. Loops call it again with the
    // same name and count on the new bytes replacing those of the case before. The check is an
    // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder + QLatin1Char('/') + name;
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        return path;
    }
    // Opens the page the way the file manager does; waits for its text.
    CEditFileController* open(const QString& path, bool editable)
    {
        CUseOpForPubFuncs::showEditFileController(editable, path, window->root);
        CEditFileController* page = nullptr;
        // The page comes up and loads its text over several turns of the event loop, so the cast
        // is tried again on each poll. It gives null while nothing, or another kind of controller,
        // is presented, and the order of the conditions keeps the later ones from touching a null
        // page or document.
        const bool shown = testsupport::waitFor([&] {
            page = dynamic_cast<CEditFileController*>(window->root->presentedViewController());
            return page && page->isViewLoaded() && page->document() && page->document()->isLoaded();
        });
        EXPECT_TRUE(shown) << "the page with the file's text did not come up";
        // A page that is there but has not finished loading is also returned as null, so a
        // caller's ASSERT_NE stops the test before it works on a text that is not in yet.
        return shown ? page : nullptr;
    }
    // The page's menu, opened by a tap on its button through the window.
    static CPopupPanelRightView* openMenu(CEditFileController* page)
    {
        testsupport::tapAt(page->m_SetButtonItem()->widget());
        CPopupPanelRightView* menu = nullptr;
        // The assignment inside the predicate keeps the menu of the last poll. A menu that exists
        // but is still hidden when the time is up counts as not opened and gives null.
        const bool shown =
            testsupport::waitFor([&] { return (menu = page->m_PopupPanelRightView()) && menu->isVisible(); });
        return shown ? menu : nullptr;
    }
    // Appends through a text cursor, so "old\n" with "new\n" becomes "old\nnew\n". A QTextCursor
    // does not heed the view's read-only flag, which lets a test change a read-only page's text
    // and see that the save itself refuses. Tests that are about key handling send real key events
    // instead.
    static void type(CEditFileController* page, const QString& more)
    {
        CUITextViewHighlighting* tv = page->m_EnterTextView()->getTextView();
        QTextCursor cursor = tv->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(more);
    }
    // Waits for whichever alert is on top and returns it, or null when none comes in time; the
    // caller checks the message itself. The wait's own result can be dropped because the pointer
    // already carries it.
    static platform::AlertController* question()
    {
        platform::AlertController* alert = nullptr;
        testsupport::waitFor([&] { return (alert = platform::AlertController::topAlert()) != nullptr; });
        return alert;
    }
    // True once the root presents nothing. It says nothing about the page object, which can live a
    // little longer until its deletion is handled; a test that needs it afterwards holds it in a
    // QPointer.
    bool gone() const
    {
        return testsupport::waitFor([&] { return window->root->presentedViewController() == nullptr; });
    }
    GIAccordionViewControllerForCreateFile* newFileDialog() { return newFileDialogIn(window->window.get()); }
    void confirmNewFile(const QString& name) { confirmNewFileIn(window->window.get(), name); }
    // Reads the one notification label the program shares, without waiting, so it has to be called
    // right after the action whose notice is meant.
    static QString notice() { return CNotifyController::getNotifyController()->m_NotifyLabel()->text(); }

    // Members are destroyed in reverse order, so the directory, declared first, outlives the
    // window even when TearDown has not emptied it.
    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<testsupport::ScreenWindow> window;
};

// Calls doAutoSave by hand instead of waiting for the timer, whose interval is 30 seconds. Its
// result is true when the text was written; false covers both an unchanged text and a failed
// write, so the failing part asks canSave() as well to tell the two apart.
TEST_F(EditFilePage, AutosaveWritesAChangedTextOnceAndRetriesAFailedWrite)
{
    const QString path = file(QStringLiteral("a.py"), "print(1)\n");
    CEditFileController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_EnterTextView()->text(), "print(1)\n");
    window->shot(QStringLiteral("editFilePage"));
    EXPECT_FALSE(page->m_EnterTextView()->getTextView()->isReadOnly());
    ASSERT_NE(page->m_Timer(), nullptr);
    EXPECT_EQ(page->m_Timer()->interval(), 30000);
    EXPECT_EQ(CEditFileController::getEditFileController(), page);

    EXPECT_FALSE(page->doAutoSave()) << "an unchanged text is not written";
    type(page, QStringLiteral("# 中文 😀\n"));
    EXPECT_TRUE(page->doAutoSave());
    // The emoji takes two UTF-16 units in the view but four bytes in the file, and each of the
    // Chinese characters one unit but three bytes. A save that mixed up units and bytes would cut
    // or garble this line.
    EXPECT_EQ(testsupport::readFile(path), QStringLiteral("print(1)\n# 中文 😀\n").toUtf8());
    EXPECT_FALSE(page->doAutoSave()) << "a second tick without a change writes nothing";

    // The folder goes: the write fails, the text stays changed for the next tick.
    type(page, QStringLiteral("x = 2\n"));
    // With its folder gone the file cannot be written, whatever rights the user running the tests
    // has.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_FALSE(page->doAutoSave());
    EXPECT_TRUE(page->document()->canSave());
    // The folder comes back empty, so the next tick has no old file to build on: the whole text
    // has to be written again, the line from the failed tick included.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(page->doAutoSave());
    EXPECT_EQ(testsupport::readFile(path), QStringLiteral("print(1)\n# 中文 😀\nx = 2\n").toUtf8());
}

// A page whose view goes (its window closed) while its file still loads
// takes no result: the load is dropped, and the page can go after it.
TEST_F(EditFilePage, AViewGoneWhileItsFileLoadsTakesNoResult)
{
    // One line is 18 bytes and is repeated 1,048,576 times, which makes 18 MiB. The size keeps the
    // load going long enough for the test to catch its job and remove the view in the middle of
    // it.
    const QString path = file(QStringLiteral("big.py"), QByteArray("total = total + 1\n").repeated(1 << 20));
    // The page is created directly and never presented, so no window or parent controller takes it
    // over and the test deletes it itself at the end. The QPointer would show it if the page went
    // together with its view.
    QPointer<CEditFileController> page = CEditFileController::createEditFileController(true, path);
    // Asking for the view creates it, and that starts the load; the job's key is looked up
    // afterwards.
    page->view();
    const QString key = page->documentStore()->readJobKey();
    CThreadForDoThingsManager* jobs = CThreadForDoThingsManager::getThreadForDoThingsManager();
    // The job has to be seen running and the document still unloaded before the view is deleted.
    // If the load had already ended, the rest would pass without having tested anything.
    ASSERT_TRUE(testsupport::waitFor([&] { return jobs->jobForKey(key) != nullptr; }));
    ASSERT_FALSE(page->document()->isLoaded());
    delete page->view();
    // The job's end is awaited because that is the moment a result could be delivered. Afterwards
    // the page must still exist and its document must still count as not loaded.
    EXPECT_TRUE(testsupport::waitFor([&] { return jobs->jobForKey(key) == nullptr; }));
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->document()->isLoaded());
    delete page.data();
}

// A long text goes into the view in steps. Until the last one the page is
// read-only and no save of any kind writes the part shown so far; then
// editing, saving and the outline see the whole text.
TEST_F(EditFilePage, ALongTextGoesInByStepsAndIsNeverSavedHalfIn)
{
    QByteArray bytes;
    const QByteArray line = "total = total + 1  # 中文 line of a long file\r\n";
    // Longer than a text put in at once and than one step.
    const qsizetype lines = (CEditFileController::kTextAtOnceUnits + CEditFileController::kTextStepUnits)
            / QString::fromUtf8(line).size() + 1;
    for (qsizetype i = 0; i < lines; ++i)
        bytes += line;
    // These two lines end in a bare LF while the others end in CR LF, so the file has mixed line
    // ends. They also stand last, so the outline can list last_one only after the final step has
    // gone in.
    bytes += "def last_one():\n    return 'end'\n";
    const QString path = file(QStringLiteral("long.py"), bytes);
    CEditFileController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    // Both sides are compared with CR LF turned into LF, so the check is about the characters and
    // the number of lines, not about how the view holds a line end.
    const QString whole = QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_EQ(page->m_EnterTextView()->text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), whole);
    EXPECT_EQ(page->m_EnterTextView()->getTextView()->syntaxTextStorage()->lineCount(),
              whole.count(QLatin1Char('\n')) + 1)
        << "a CR LF split between two steps would make two lines";

    // The store hands the text over again (the file was written elsewhere):
    // the first step is in, the rest is still to come.
    page->documentDidLoad(page->document(), QString::fromUtf8(bytes), true);
    ASSERT_TRUE(page->isInsertingText());
    EXPECT_LT(page->m_EnterTextView()->text().size(), whole.size());
    EXPECT_TRUE(page->m_EnterTextView()->getTextView()->isReadOnly());
    // The document is marked changed by hand. Without this the saves below could refuse simply
    // because nothing had changed, and the test would not show that the unfinished text is what
    // holds them back.
    page->document()->setModified(true);
    EXPECT_FALSE(page->doAutoSave());
    EXPECT_FALSE(page->doSave());
    // The two calls above refuse through their return value; this one tells the user, and the
    // alert it raises is checked and closed below.
    page->saveTextToFile();
    EXPECT_EQ(testsupport::readFile(path), bytes) << "a part of the text was written over the file";
    platform::AlertController* opening = platform::AlertController::topAlert();
    ASSERT_NE(opening, nullptr);
    EXPECT_EQ(opening->message(), testsupport::text("fileStillOpening").arg("long.py"));
    opening->pressAction(0);

    // Both conditions are needed: the last step has to be in, and the document has to count as
    // loaded again, before the text is compared and edited.
    ASSERT_TRUE(testsupport::waitFor([&] { return !page->isInsertingText() && page->document()->isLoaded(); }));
    EXPECT_EQ(page->m_EnterTextView()->text().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), whole);
    QStringList outline;
    for (const CParserUnit& unit : page->m_EnterTextView()->getTextView()->syntaxTextStorage()->getClassMethonList())
        outline << unit.value();
    EXPECT_EQ(outline, QStringList({"last_one"}));
    EXPECT_FALSE(page->m_EnterTextView()->getTextView()->isReadOnly());
    type(page, QStringLiteral("last_one()\n"));
    EXPECT_TRUE(page->doAutoSave());
    // Every line keeps its own end; the new one takes the common CR LF.
    EXPECT_EQ(testsupport::readFile(path), bytes + "last_one()\r\n");
}

// While a long file goes in, the page shows the tab editor's sign under its
// bar; Run and Ctrl+S say that the file is still opening and neither runs
// nor writes a part of it; keys typed wait and go in once it is all in.
TEST_F(EditFilePage, ALongFileShowsItIsOpeningAndRunAndSaveWaitForIt)
{
    QByteArray bytes;
    // The text is plain ASCII, so its bytes equal its units here. Eight steps beyond the limit
    // leave room for the key presses, taps and alerts below to happen while text is still going
    // in.
    for (int i = 0; bytes.size() < CEditFileController::kTextAtOnceUnits + 8 * CEditFileController::kTextStepUnits; ++i)
        bytes += "total = " + QByteArray::number(i) + "\n";
    const QString path = file(QStringLiteral("long.py"), bytes);
    // Keys sent to the window's handle pass through the shortcuts and the focus, as a user's keys
    // do, instead of being put straight into the text view.
    QWindow* top = window->window->windowHandle();
    CEditFileController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    QProgressBar* sign = page->loadingBar();
    ASSERT_NE(sign, nullptr);
    EXPECT_FALSE(sign->isVisible());
    // True when the top alert carries the message for this file and then goes away. Whatever alert
    // is up gets closed, even a wrong one, so that it cannot cover the page in the next step. The
    // wait may let more steps of the text in, which is why isInsertingText() is asserted again
    // after each use.
    auto stillOpening = [] {
        platform::AlertController* alert = platform::AlertController::topAlert();
        const bool told = alert && alert->message() == testsupport::text("fileStillOpening").arg("long.py");
        if (alert)
            alert->pressAction(0);
        return told && testsupport::waitFor([] { return platform::AlertController::topAlert() == nullptr; });
    };

    // The store hands the text over again (the file was written elsewhere).
    page->documentDidLoad(page->document(), QString::fromUtf8(bytes), true);
    ASSERT_TRUE(page->isInsertingText());
    EXPECT_TRUE(sign->isVisible());
    const QRect below = page->m_ShowTextButton()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so the first row below is one more: a
    // button from row 50 with a height of 40 has its bottom at 89, and the sign has to start at
    // 90.
    EXPECT_EQ(sign->geometry().top(), below.bottom() + 1) << "the sign lies under the page's bar";
    const QPoint middle = sign->rect().center();
    EXPECT_EQ(testsupport::widgetAt(sign, middle), sign) << "the sign is covered";

    page->m_EnterTextView()->getTextView()->setFocus();
    // The text view has the focus, so the shortcut comes from where a user would press it. The
    // file is compared further down, after Run has been tried too.
    testsupport::keyWithNoTurn(top, Qt::Key_S, QStringLiteral("s"), Qt::ControlModifier);
    EXPECT_TRUE(stillOpening()) << "Ctrl+S during the load said nothing";
    ASSERT_TRUE(page->isInsertingText());
    testsupport::tapAt(page->m_ShowTextButton());
    EXPECT_TRUE(stillOpening()) << "Run during the load said nothing";
    // A run started by mistake could need a turn of the event loop to show its panel, so the
    // events are handled before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(CUseTextPopView::isShowTheUseScriptPopView()) << "a part of the file was run";
    EXPECT_EQ(testsupport::readFile(path), bytes);
    ASSERT_TRUE(page->isInsertingText());
    // The alerts shown in between may have taken the focus, so the text gets it back; otherwise
    // the two letters would go elsewhere and their loss would say nothing about the load.
    page->m_EnterTextView()->getTextView()->setFocus();
    testsupport::keyWithNoTurn(top, Qt::Key_A, QStringLiteral("a"));
    testsupport::keyWithNoTurn(top, Qt::Key_B, QStringLiteral("b"));

    ASSERT_TRUE(testsupport::waitFor([&] { return !page->isInsertingText() && page->document()->isLoaded(); }));
    EXPECT_FALSE(sign->isVisible());
    // The caret stands at the start of the text, so the waiting keys land before the first line
    // and in the order typed. Comparing inside EXPECT_TRUE keeps a failure from printing two very
    // long texts.
    EXPECT_TRUE(page->m_EnterTextView()->text() == "ab" + QString::fromUtf8(bytes))
        << "the keys typed while it went in were lost";
    EXPECT_TRUE(page->document()->canSave());
}

TEST_F(EditFilePage, ALongTextJoinsItsLinesAndIsSavedLineForLine)
{
    QByteArray bytes;
    qsizetype lines = 0;
    // Line n holds the number n, counted from 0, so a line can be found by its number later and
    // the final value of lines is how many there are.
    while (bytes.size() < CEditFileController::kTextAtOnceUnits + CEditFileController::kTextStepUnits)
        bytes += "    value = " + QByteArray::number(lines++) + "  # 中文\n";
    const QString path = file(QStringLiteral("long.py"), bytes);
    CEditFileController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    CUITextViewHighlighting* view = page->m_EnterTextView()->getTextView();
    QString expected = QString::fromUtf8(bytes);
    EXPECT_TRUE(page->m_EnterTextView()->text() == expected);
    // The text ends in a line break, which leaves an empty last line: the storage counts one line
    // more than were written.
    EXPECT_EQ(view->syntaxTextStorage()->lineCount(), lines + 1);
    // The view's paragraphs are not the text's lines: on average more than eight lines share one.
    // Code that takes a block number for a line number would go wrong on such a text, which the
    // edits below try out.
    EXPECT_LT(view->document()->blockCount(), lines / 8) << "the lines share paragraphs";

    // A line in the middle of a paragraph is commented and split.
    const qsizetype line = expected.indexOf(QStringLiteral("value = 1000 "));
    const qsizetype lineStart = expected.lastIndexOf(QLatin1Char('\n'), line) + 1;
    // Two characters in the middle of the line are selected, yet the # has to land at the start of
    // that line. Putting it at the start of the selection or of the shared paragraph would fail
    // the comparison.
    page->m_EnterTextView()->setSelectedRange(line, 2);
    page->AddCommandStrAction();
    expected.insert(lineStart, QLatin1Char('#'));
    // The # just added moved the line by one, so "value" now starts at line + 1 and ends five
    // characters later. With a match at 100 the break goes in at 106, between "value" and " =
    // 1000". The expected text takes the same edits in the same order, so both use the same
    // offsets.
    view->replaceRange_withText(line + 1 + 5, 0, QStringLiteral("\n"));
    expected.insert(line + 1 + 5, QLatin1Char('\n'));
    EXPECT_TRUE(page->m_EnterTextView()->text() == expected);
    EXPECT_TRUE(page->doAutoSave());
    EXPECT_TRUE(testsupport::readFile(path) == expected.toUtf8());
}

// A file of one long line, with and without spaces, put in at once or by
// steps, opens with the line cut into short paragraphs; the next line is
// coloured, a key typed at the end of the long line lands there, and the
// file is saved with the same text plus that key.
TEST_F(EditFilePage, AFileOfOneLongLineOpensTakesAKeyAndIsSavedAsItWas)
{
    struct Case {
        const char* what;
        qsizetype units;
        QByteArray word;
        QByteArray newline;
    };
    // The first three lines stay at 200000 units; the last one is sized from kTextAtOnceUnits so
    // that it goes in by steps. A line without spaces offers no word gap to cut at, and the spaced
    // one does, so both ways of cutting are tried.
    const Case cases[] = {
        {"no space", 200000, "aaaaaa", "\n"},
        {"spaces", 200000, "ab cd ", "\n"},
        {"no space, CR LF", 200000, "aaaaaa", "\r\n"},
        {"no space, by steps", CEditFileController::kTextAtOnceUnits + 1000, "aaaaaa", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The line is a complete Python string, so the print after it is code. The loop stops at
        // the first whole word that reaches the size: 5 characters and 33,333 words of six make
        // 200,003, and the closing quote makes 200,004.
        QByteArray line = "x = \"";
        while (line.size() < c.units)
            line += c.word;
        line += "\"";
        const QByteArray rest = "\nprint(x)\n";
        QByteArray bytes = line + rest;
        // The long line itself has no line break, so this changes just the two breaks in the rest,
        // and leaves them as they are in the LF cases.
        bytes.replace("\n", c.newline);
        const QString path = file(QStringLiteral("line.py"), bytes);
        CEditFileController* page = open(path, true);
        ASSERT_NE(page, nullptr);
        CUITextViewHighlighting* view = page->m_EnterTextView()->getTextView();
        CYRTextStorage* storage = view->syntaxTextStorage();
        QTextDocument* doc = view->document();
        // The view's text is expected with plain LF even when the file has CR LF; the file's own
        // line ends come back in the saved bytes checked further down.
        EXPECT_TRUE(page->m_EnterTextView()->text() == QString::fromLatin1(line + rest));
        EXPECT_GT(doc->blockCount(), 10);
        // A block's length includes its paragraph separator. Each paragraph may be up to twice the
        // storage's unit for long lines, and ASSERT stops at the first longer one instead of
        // reporting thousands.
        for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
            ASSERT_LE(b.length(), 2 * CYRTextStorage::kUnitsPerLongLineParagraph) << b.blockNumber();
        storage->ensureColoured();
        EXPECT_FALSE(doc->findBlock(int(line.size()) + 1).layout()->formats().isEmpty()) << "print is coloured";

        // The position is one of the text, not of a paragraph: line.size() lies just before the
        // line break. The key has to end up on the long line and not at the start of the next one,
        // although the view shows the line as many paragraphs.
        view->setSelectedRange(line.size(), 0);
        QTest::keyClick(view, Qt::Key_B);
        const QByteArray expected = line + "b" + rest;
        EXPECT_TRUE(page->m_EnterTextView()->text() == QString::fromLatin1(expected));
        EXPECT_TRUE(page->doAutoSave());
        EXPECT_TRUE(testsupport::readFile(path) == QByteArray(expected).replace("\n", c.newline));
        // The text was saved just above, so leaving raises no question and the next case can open
        // its own page.
        page->gotoBack();
        ASSERT_TRUE(gone());
    }
}

// A save keeps every byte of the file the edit did not change.
TEST_F(EditFilePage, ASaveKeepsTheFilesBytesWhereTheUserDidNotEdit)
{
    // Each case brings the file's bytes, the edit to make and the bytes expected after the save,
    // so one loop covers them. The edit needs this page's own selection bar for the cases that use
    // a command, hence the callback handed to typeFileBytesKey.
    for (const FileBytesCase& c : fileBytesCases()) {
        SCOPED_TRACE(c.what);
        const QString path = file(QStringLiteral("bytes.py"), c.bytes);
        CEditFileController* page = open(path, true);
        ASSERT_NE(page, nullptr);
        CUITextViewHighlighting* view = page->m_EnterTextView()->getTextView();
        ASSERT_FALSE(view->isReadOnly());
        typeFileBytesKey(window->window.get(), view, c, [&](FileBytesEdit edit) {
            pressSelectTextBarCommand(window->window.get(), page->selectTextBar(), edit);
        });
        QTest::keyClick(window->window->windowHandle(), Qt::Key_S, Qt::ControlModifier);
        // The file is polled until it holds the expected bytes; if it never does, the message
        // prints what is there instead.
        EXPECT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(path) == c.saved; }))
            << testsupport::readFile(path).toStdString();
        page->gotoBack();
        ASSERT_TRUE(gone());
    }
}

// A page that has gone back no longer follows its file: a save of the file
// from a later page loads nothing into it, and its file going later says
// nothing over the screens the user is on.
TEST_F(EditFilePage, APageGoneTakesNoReloadOfItsFile)
{
    const QString path = file(QStringLiteral("again.py"), "a = 1\n");
    QPointer<CEditFileController> left = open(path, true);
    ASSERT_TRUE(left);
    left->gotoBack();
    ASSERT_TRUE(gone());
    // The checks below mean something just as long as the old page object still exists; if it were
    // already deleted, nothing could reach it and the test would pass for nothing.
    ASSERT_TRUE(left) << "the page left is still there until its deletion";
    CEditFileController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    type(page, QStringLiteral("b = 2\n"));
    // Two pages now know the same path. This save changes the file under the page that was left,
    // whose document must not start to load it again.
    ASSERT_TRUE(page->doSave());
    EXPECT_FALSE(left->documentStore()->isLoading(left->document()));
    // With the file gone, a page still following it would have something to report. The test first
    // waits until the old document is not loading, then looks for an alert.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(testsupport::waitFor([&] { return !left->documentStore()->isLoading(left->document()); }));
    EXPECT_EQ(platform::AlertController::topAlert(), nullptr) << "a page gone speaks of its file";
}

TEST_F(EditFilePage, ReadOnlyPageNeitherEditsNorSaves)
{
    const QString path = file(QStringLiteral("lesson.txt"), "read me\n");
    CEditFileController* page = open(path, false);
    ASSERT_NE(page, nullptr);
    // A read-only page gets no autosave timer at all, so no tick can write its text.
    EXPECT_EQ(page->m_Timer(), nullptr);
    EXPECT_TRUE(page->m_EnterTextView()->getTextView()->isReadOnly());
    // The text is really changed here, since type() goes past the read-only flag. The refused save
    // and the silent leave below therefore hold for a changed text too, not just for an untouched
    // one.
    type(page, QStringLiteral("changed"));
    EXPECT_FALSE(page->doSave());
    page->gotoBack();
    EXPECT_TRUE(gone()) << "a read-only page leaves without a question";
    EXPECT_EQ(testsupport::readFile(path), "read me\n");
}

TEST_F(EditFilePage, LeavingWithChangesAsks)
{
    // One row for each way the question can end. leaves tells whether the page goes;
    // folderWritable false makes the chosen save fail. The last row's fileAfter is never compared,
    // since its folder and file are gone by then.
    struct Case {
        const char* name;
        const char* button;
        bool folderWritable;
        QByteArray fileAfter;
        bool leaves;
    };
    const Case cases[] = {
        {"don't save drops the changes", "dontSave", true, "old\n", true},
        {"save writes them", "save", true, "old\nnew\n", true},
        {"cancel stays with the changes", "cancel", true, "old\n", false},
        {"a failed save keeps the page", "save", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = file(QStringLiteral("b.py"), "old\n");
        CEditFileController* page = open(path, true);
        ASSERT_NE(page, nullptr);
        type(page, QStringLiteral("new\n"));
        if (!c.folderWritable) {
            // The folder is removed after the page has loaded and before it is left, so the
            // failure happens in the save that the answer to the question starts.
            ASSERT_TRUE(QDir(folder).removeRecursively());
        }
        page->gotoBack();
        platform::AlertController* alert = question();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), testsupport::text("isSaveText"));
        // The button is found by its text in the current language, so the test does not depend on
        // the order of the alert's buttons.
        alert->pressAction(alert->indexOfAction(testsupport::text(c.button)));
        if (c.leaves) {
            EXPECT_TRUE(gone());
            EXPECT_EQ(testsupport::readFile(path), c.fileAfter);
            EXPECT_EQ(CEditFileController::getEditFileController(), nullptr);
            // The page has gone, so the checks for a page that stays, which use it again, must be
            // skipped.
            continue;
        }
        if (c.folderWritable) {
            EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
            EXPECT_EQ(testsupport::readFile(path), c.fileAfter);
        } else {
            // The failure is told.
            EXPECT_TRUE(testsupport::waitFor([] {
                // The wait ends on the failure alert and not on any alert. Just the start of the
                // message is compared, so what follows it may vary.
                platform::AlertController* top = platform::AlertController::topAlert();
                return top && top->message().startsWith(testsupport::text("saveFailed"));
            }));
        }
        // The text stays and leaving asks again.
        EXPECT_EQ(window->root->presentedViewController(), page);
        EXPECT_TRUE(page->document()->canSave());
        // Closes the failure alert so that the next question() cannot pick it up in place of the
        // new one. After a cancel nothing is open and the loop does nothing.
        for (platform::AlertController* a : platform::AlertController::visibleAlerts())
            a->pressAction(0);
        // Brings the folder back for the failed case and changes nothing for the cancelled one,
        // where it still exists. The second leave can then save, and both cases end with the same
        // bytes.
        ASSERT_TRUE(QDir().mkpath(folder));
        page->gotoBack();
        alert = question();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), testsupport::text("isSaveText"));
        alert->pressAction(alert->indexOfAction(testsupport::text("save")));
        EXPECT_TRUE(gone());
        EXPECT_EQ(testsupport::readFile(path), "old\nnew\n");
    }
}

TEST_F(EditFilePage, CtrlSSavesAnEditablePage)
{
    const QString path = file(QStringLiteral("s.py"), "old\n");
    CEditFileController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    type(page, QStringLiteral("new\n"));
    QWidget* target = page->m_EnterTextView()->getTextView();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
    // Read without waiting: by the time the key event has been handled, the file has to be
    // written.
    EXPECT_EQ(testsupport::readFile(path), "old\nnew\n");
    page->gotoBack();
    EXPECT_TRUE(gone()) << "nothing is left unsaved: no question";
    EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
}

TEST_F(EditFilePage, WordListAndColourBroadcastsReachTheCurrentPage)
{
    CEditFileController* page = open(file(QStringLiteral("c.py"), "x = 1\n"), true);
    ASSERT_NE(page, nullptr);
    CUserOpToFlush::flushHadChangeParserUnitLists();
    CUserOpToFlush::flushHadChangeColorOrFont();
    // The broadcasts just mark the page, even though it is on the screen. The marks stay until the
    // page appears again, which the direct call to viewDidAppear stands for.
    EXPECT_TRUE(page->isChangeTextParserUnitList());
    EXPECT_TRUE(page->isChangeLineTextColorOrFont());
    // Shown again: both applied and cleared.
    page->viewDidAppear(false);
    EXPECT_FALSE(page->isChangeTextParserUnitList());
    EXPECT_FALSE(page->isChangeLineTextColorOrFont());
    page->gotoBack();
    ASSERT_TRUE(gone());
    EXPECT_EQ(CEditFileController::getEditFileController(), nullptr);
}

TEST_F(EditFilePage, PreviousAndNextWalkTheFolderTextFiles)
{
    file(QStringLiteral("a.py"), "a\n");
    file(QStringLiteral("b.txt"), "b\n");
    file(QStringLiteral("c.py"), "c\n");
    file(QStringLiteral("picture.png"), "not text");
    CEditFileController* page = open(folder + QStringLiteral("/b.txt"), true);
    ASSERT_NE(page, nullptr);
    // The list is in name order and leaves the picture out, so the steps below can never land on a
    // file that is not text. The page starts on the middle one.
    EXPECT_EQ(page->theFileNames(), QStringList({"a.py", "b.txt", "c.py"}));

    struct Step {
        bool next;
        const char* shown;
        bool latestEnabled;
        bool nextEnabled;
    };
    // Starting from b.txt, the steps show a, a, b, c, c: a step past either end leaves the file
    // shown and its buttons as they are. The two flags are the buttons' states after the step,
    // each off at its own end of the folder.
    const Step steps[] = {
        {false, "a\n", false, true}, // to the first file
        {false, "a\n", false, true}, // nothing before it
        {true, "b\n", true, true},   {true, "c\n", true, false}, // to the last file
        {true, "c\n", true, false},  // nothing after it
    };
    for (const Step& s : steps) {
        if (s.next)
            page->gotoNext();
        else
            page->gotoLastest();
        ASSERT_TRUE(testsupport::waitFor([&] { return page->document()->isLoaded(); }));
        EXPECT_EQ(page->m_EnterTextView()->text(), QString::fromLatin1(s.shown));
        EXPECT_EQ(page->m_LatestButton()->isEnabled(), s.latestEnabled) << s.shown;
        EXPECT_EQ(page->m_NextButton()->isEnabled(), s.nextEnabled) << s.shown;
    }

    // A changed text is saved before another file shows.
    type(page, QStringLiteral("more\n"));
    // The steps ended on c.py, so the typed line belongs to that file. Going back one has to write
    // it there before b.txt takes its place, and without asking.
    page->gotoLastest();
    ASSERT_TRUE(testsupport::waitFor([&] { return page->document()->isLoaded(); }));
    EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/c.py")), "c\nmore\n");
    EXPECT_EQ(page->m_EnterTextView()->text(), "b\n");
}

TEST_F(EditFilePage, ReopeningAFileShowsWhereItWasLeft)
{
    QByteArray text;
    for (int i = 0; i < 300; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    const QString path = file(QStringLiteral("long.py"), text);
    CEditFileController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    CUITextViewHighlighting* tv = page->m_EnterTextView()->getTextView();
    // The scroll bar has its range only after the text has been laid out. Before that,
    // setValue(120) would be cut down to the small range there is.
    QApplication::processEvents();
    tv->verticalScrollBar()->setValue(120);
    // The place is measured after scrolling and not worked out from 120, since it depends on the
    // fonts and the line heights. It must be above 0, or a page that simply opened at the top
    // would pass as well.
    const qint64 visible = tv->visibleRangeConsideringInsets(true).first;
    ASSERT_GT(visible, 0);
    page->gotoBack();
    ASSERT_TRUE(gone());
    // The reading position is looked up by the bare file name, not by the full path.
    EXPECT_EQ(CReadBookMarkData::getOneFileRange(QStringLiteral("long.py")).location, visible);

    // Opened as read-only this time: both kinds of page use the same stored position. It is
    // awaited because the scrolling may come after the text counts as loaded.
    page = open(path, false);
    ASSERT_NE(page, nullptr);
    tv = page->m_EnterTextView()->getTextView();
    EXPECT_TRUE(testsupport::waitFor([&] { return tv->visibleRangeConsideringInsets(true).first == visible; }));
    EXPECT_EQ(tv->visibleRangeConsideringInsets(true).first, visible);
}

TEST_F(EditFilePage, OutlineListsClassesAndFunctionsAndSelectsOne)
{
    const QByteArray code = "class Shape:\n    def area(self):\n        return 0\n\ndef main():\n    pass\n";
    CEditFileController* page = open(file(QStringLiteral("shapes.py"), code), false);
    ASSERT_NE(page, nullptr);
    page->m_ClassMethodListButton()->click();
    QPointer<FPPopoverController> popover = page->shownPopover();
    ASSERT_TRUE(popover);
    auto* list = qobject_cast<DemoTableControllerForOutLine*>(popover->viewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(outlineNames(list), QStringList({"Shape", "area", "main"}));
    // Row 2 of section 0 is the third name, "main". Choosing it selects the name itself and not
    // the whole line: the four characters start at offset 55, after 51 characters of earlier lines
    // and "def ". The code is ASCII, so the byte offset from indexOf equals the text position.
    list->didSelectRowAtIndexPath(list->tableView(), {0, 2});
    const QTextCursor c = page->m_EnterTextView()->getTextView()->textCursor();
    EXPECT_EQ(c.selectedText(), "main");
    EXPECT_EQ(c.selectionStart(), code.indexOf("main"));
}

TEST_F(EditFilePage, MenuEntriesFollowTheKindOfPage)
{
    struct Case {
        bool editable;
        QStringList keys;
        QString pdf;
    };
    const QString other = CFunction::getSaveOtherFilesPath();
    // The order of the keys is the menu's order, and a choice is made by its index in it. The
    // editable page has two entries more, one at each end, which shifts the indexes between them.
    // The PDF goes beside the file of an editable page and into the folder for other files for a
    // read-only one.
    const Case cases[] = {
        {true,
         {"saveFile", "search", "sharecontent", "copyContents", "generalBarCode", "textFont", "codeColor", "lineSpace",
          "txttopdf", "scanBarCode"},
         folder + QStringLiteral("/m.pdf")},
        {false,
         {"search", "sharecontent", "copyContents", "generalBarCode", "textFont", "codeColor", "lineSpace",
          "txttopdf"},
         other + QStringLiteral("/m.pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editable ? "editable" : "read-only");
        const QString path = file(QStringLiteral("m.py"), "print(1)\n");
        // A PDF left by an earlier run would satisfy the check of the file's first bytes further
        // down.
        QFile::remove(c.pdf);
        CEditFileController* page = open(path, c.editable);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(CEditFileController::menuKeys(c.editable), c.keys);
        page->m_SetButtonItem()->trigger();
        CPopupPanelRightView* menu = page->m_PopupPanelRightView();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        QStringList shown;
        for (platform::Button* b : menu->findChildren<platform::Button*>())
            shown << b->title();
        for (const QString& key : c.keys)
            EXPECT_TRUE(shown.contains(testsupport::text(key.toLatin1().constData()))) << key.toStdString();
        window->shot(QStringLiteral("editFilePage-menu-") + (c.editable ? "edit" : "read"));

        QApplication::clipboard()->clear();
        // The index is looked up in the case's own list, since the same entry is number 3 on the
        // editable page and number 2 on the read-only one. A fixed number would choose another
        // entry on one of them.
        page->buttonClickIndex(int(c.keys.indexOf("copyContents")), nullptr);
        EXPECT_EQ(page->m_PopupPanelRightView(), nullptr) << "a choice closes the menu";
        EXPECT_EQ(QApplication::clipboard()->mimeData()->data("public.utf8-plain-text"), QByteArray("print(1)\n"));

        if (c.editable) {
            type(page, QStringLiteral("print(2)\n"));
            // Index 0 is the save entry on an editable page but the search on a read-only one, so
            // this part is limited to the editable case.
            page->buttonClickIndex(0, nullptr);
            EXPECT_EQ(testsupport::readFile(path), "print(1)\nprint(2)\n");
            EXPECT_EQ(notice(), testsupport::text("saveSuccess"));
        }
        page->buttonClickIndex(int(c.keys.indexOf("txttopdf")), nullptr);
        // The PDF is made in its own time, so its path is awaited before the file is read.
        EXPECT_TRUE(testsupport::waitFor([&] { return page->m_TheCopyPdfUrl() == c.pdf; }));
        EXPECT_TRUE(testsupport::readFile(c.pdf).startsWith("%PDF"));
        // The reader (or its notice) came over the page; back to the start.
        window.reset();
        // The old window is emptied first; a plain assignment would build the new one while the
        // old still stood. The new one keeps the kind of device in use.
        window = std::make_unique<testsupport::ScreenWindow>(platform::Device::idiom());
    }
}

// The open menu lies over the page's bar, with the skin's colours, with a
// background picture and with the picture switched on while there is none:
// where it covers the title's arrow, the next button and Run, a tap reaches
// the menu and the window shows the menu's own pixels, and the menu's box
// shows no pixel of what lies under it.
TEST_F(EditFilePage, TheOpenMenuLiesOverThePagesBar)
{
    const QString pictures = platform::PlatformPaths::documents() + "/PathResources/images";
    enum Back { SkinColours, Picture, PictureOnWithoutOne };
    // The order matters: the picture is written for the last case and stays on disk, so the case
    // with the setting on and no picture has to come before it.
    for (const Back back : {SkinColours, PictureOnWithoutOne, Picture}) {
        SCOPED_TRACE(back == SkinColours ? "skin colours" : back == Picture ? "background picture" : "picture on, none there");
        if (back != SkinColours) {
            if (back == Picture) {
                QImage picture(1024, 1024, QImage::Format_RGB32);
                picture.fill(QColor(40, 90, 60));
                ASSERT_TRUE(QDir().mkpath(pictures));
                ASSERT_TRUE(picture.save(pictures + "/" + CFunction::changeBackImage()));
            }
            CSkinManager::getSkinManager()->setBackGroundUseImage(true, false);
            // The page is built anew in a new window, so it is made with the changed skin and does
            // not depend on a repaint of the old one. This also drops the page of the case before,
            // which was never left.
            window.reset();
            window = std::make_unique<testsupport::ScreenWindow>(platform::Device::idiom());
        }
        CEditFileController* page = open(file(QStringLiteral("m.py"), "print(1)\n"), true);
        ASSERT_NE(page, nullptr);
        QWidget* top = page->view()->window();
        CPopupPanelRightView* menu = openMenu(page);
        ASSERT_TRUE(menu);
        ASSERT_TRUE(testsupport::drainPosted());
        window->shot(QStringLiteral("editFilePage-menu-over-bar")
                     + (back == Picture ? "-picture" : back == PictureOnWithoutOne ? "-picture-on-none" : ""));
        // Two pictures are compared: the window as the user sees it, and the menu drawn by itself.
        // Where the menu really lies on top and hides what is under it, the same spot has the same
        // colour in both.
        const QImage shown = top->grab().toImage();
        const QImage own = menu->grab().toImage();
        QScrollArea* box = menu->findChild<QScrollArea*>();
        ASSERT_TRUE(box);
        const QRect boxInTop(box->mapTo(top, QPoint(0, 0)), box->size());
        int covered = 0;
        for (platform::Button* b : {page->m_TitleButton(), page->m_NextButton(), page->m_ShowTextButton()}) {
            // The part of the button that lies under the box, in the window's coordinates. The box
            // is taken two pixels smaller on each side, so its edge is not counted, and a button
            // it does not reach gives an empty rectangle and is skipped.
            const QRect r = QRect(b->mapTo(top, QPoint(0, 0)), b->size()) & boxInTop.adjusted(2, 2, -2, -2);
            if (r.isEmpty())
                continue;
            ++covered;
            // childAt gives the widget a tap at this point would go to, which is checked apart
            // from the pixels: a menu can look right and still let taps through, or the other way
            // round.
            QWidget* at = top->childAt(r.center());
            EXPECT_TRUE(at == menu || menu->isAncestorOf(at))
                << b->objectName().toStdString() << " " << (at ? at->metaObject()->className() : "none");
            int differ = 0;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    differ += shown.pixel(x, y) != own.pixel(menu->mapFrom(top, QPoint(x, y)));
            EXPECT_EQ(differ, 0) << b->objectName().toStdString() << " shows through the menu";
        }
        // The buttons the box does not reach are skipped, so without this count the loop could
        // pass having checked none of them.
        EXPECT_GT(covered, 0) << "the menu covers no button of the bar";
        // The box alone, painted on nothing, is as the window shows it.
        QImage alone(menu->size(), QImage::Format_ARGB32_Premultiplied);
        // On a transparent ground, each pixel the menu paints fully has alpha 255, and one it
        // leaves out or half paints has less. This finds a see-through box even where the page
        // under it happens to have the same colour. Four pixels along the edge are left out of the
        // count.
        alone.fill(Qt::transparent);
        menu->render(&alone);
        int clear = 0;
        for (int y = box->y() + 4; y < box->y() + box->height() - 4; ++y)
            for (int x = box->x() + 4; x < box->x() + box->width() - 4; ++x)
                clear += qAlpha(alone.pixel(x, y)) < 255;
        EXPECT_EQ(clear, 0) << "the menu's box lets what lies under it show";
        page->closePopMenuRightView();
    }
    // SetUp does not reset the skin, so the picture and the setting are taken back here; otherwise
    // the tests that follow would run with a background picture switched on.
    QFile::remove(pictures + "/" + CFunction::changeBackImage());
    CSkinManager::resetForTesting();
}

// The open menu and the floating button: a button resting on the page
// moves out of the menu's box while the menu is open and comes back after;
// a button the user put where the box comes lies under the menu, which
// takes the touches there. On both kinds of page.
TEST_F(EditFilePage, TheOpenMenuLiesUnderNoPartOfTheFloatingButton)
{
    // Once placed, the button rests no more.
    for (const bool placed : {false, true}) {
        // The resting cases have to come first, for both kinds of page: a drag ends the resting
        // for good, and the same button goes on to the next page.
        for (const bool editable : {true, false}) {
            SCOPED_TRACE(std::string(editable ? "editable" : "read-only") + (placed ? ", placed by the user" : ", resting"));
            CEditFileController* page = open(file(QStringLiteral("m.py"), "print(1)\n"), editable);
            ASSERT_NE(page, nullptr);
            QWidget* top = page->view()->window();
            HSCButton* b = HSCButton::getHscButtonOnly();
            ASSERT_TRUE(testsupport::waitFor([&] { return b && b->isVisible() && page->view()->isAncestorOf(b); }));
            ASSERT_TRUE(testsupport::drainPosted());
            // The menu's box in the window's coordinates, the ones the button is compared in. An
            // empty rectangle means that no box was found, which the test checks before using it.
            auto boxInTop = [&](CPopupPanelRightView* menu) {
                QScrollArea* box = menu->findChild<QScrollArea*>();
                return box ? QRect(box->mapTo(top, QPoint(0, 0)), box->size()) : QRect();
            };
            if (placed) {
                // Dragged onto the lower left corner of where the box comes.
                CPopupPanelRightView* menu = openMenu(page);
                ASSERT_TRUE(menu);
                // The menu is opened once just to learn where its box comes, and closed before the
                // drag, since an open menu would take the touches meant for the button. The
                // button's middle is dropped on the corner, so a part of it lies inside the box
                // and a part outside.
                const QPoint corner = boxInTop(menu).bottomLeft();
                page->closePopMenuRightView();
                testsupport::dragAt(b, b->rect().center(), b->mapFrom(top, corner));
                ASSERT_FALSE(b->isResting());
            }
            // Taken after the drag, so it is the place the button must keep or come back to in
            // either case.
            const QPoint before = b->pos();
            CPopupPanelRightView* menu = openMenu(page);
            ASSERT_TRUE(menu);
            ASSERT_TRUE(testsupport::drainPosted());
            window->shot(QStringLiteral("editFilePage-menu-floating-") + (editable ? "edit" : "read")
                         + (placed ? "-placed" : ""));
            const QRect box = boxInTop(menu);
            ASSERT_FALSE(box.isEmpty());
            const QRect button(b->mapTo(top, QPoint(0, 0)), b->size());
            if (placed) {
                EXPECT_EQ(b->pos(), before);
                const QRect both = box & button;
                ASSERT_FALSE(both.isEmpty());
                int shows = 0;
                // Each point that box and button share is asked for its topmost widget, not just
                // the middle, since a button partly above the menu could show in a corner of the
                // shared area.
                for (int y = both.top(); y <= both.bottom(); ++y) {
                    for (int x = both.left(); x <= both.right(); ++x) {
                        QWidget* at = top->childAt(QPoint(x, y));
                        shows += !(at == menu || menu->isAncestorOf(at));
                    }
                }
                EXPECT_EQ(shows, 0) << "points of the menu's box where the button shows";
            } else {
                EXPECT_FALSE(button.intersects(box))
                    << "button at " << button.x() << "," << button.y() << ", box to " << box.right() << ","
                    << box.bottom();
            }
            QTest::keyClick(top->windowHandle(), Qt::Key_Escape);
            ASSERT_TRUE(testsupport::waitFor([&] { return !page->m_PopupPanelRightView(); }));
            // Closing the menu and bringing the button back need not happen in the same turn, so
            // the place is awaited as well.
            EXPECT_TRUE(testsupport::waitFor([&] { return b->isVisible() && b->pos() == before; }));
            page->gotoBack();
            ASSERT_TRUE(gone());
        }
    }
}

// An editable page, single-file or rich-text, has the editor's code-key row
// and suggestion bar under its text while it has the keyboard; a key typed
// through the window marks the text changed; the "Code key row" setting
// hides and shows both. A read-only page has neither.
TEST_F(EditFilePage, EditablePagesHaveTheKeyRowAndSuggestionBarThatFollowTheSetting)
{
    struct Case {
        const char* name;
        bool rich;
        bool editable;
    };
    for (const Case& c : {Case{"editable", false, true}, Case{"rich text", true, true}, Case{"read-only", false, false}}) {
        SCOPED_TRACE(c.name);
        // The file is empty, so any text found after the tap on a code key must have come from
        // that key.
        const QString path = file(c.rich ? QStringLiteral("n.fwrt") : QStringLiteral("k.py"), "");
        if (c.rich)
            CUseOpForPubFuncs::showEditFileRtController(c.editable, path, window->root);
        else
            CUseOpForPubFuncs::showEditFileController(c.editable, path, window->root);
        CEditFileController* page = nullptr;
        // The same wait as in open(), repeated because open() shows the single-file page alone.
        // The cast works for the rich-text page too, so the checks below serve both kinds.
        ASSERT_TRUE(testsupport::waitFor([&] {
            page = dynamic_cast<CEditFileController*>(window->root->presentedViewController());
            return page && page->isViewLoaded() && page->document() && page->document()->isLoaded();
        }));
        CUITextViewHighlighting* tv = page->m_EnterTextView()->getTextView();
        // A tap, not setFocus(), so the row and the bar come up the way they do for a user. The
        // point lies near the top, where the text begins.
        testsupport::tapAt(tv->viewport(), QPoint(tv->viewport()->width() / 2, 10));
        ASSERT_TRUE(testsupport::waitFor([&] { return tv->hasFocus(); }));
        const QList<KOKeyboardRow*> rows = KOKeyboardRow::rowsOf(tv);
        if (!c.editable) {
            EXPECT_TRUE(rows.isEmpty());
            EXPECT_FALSE(tv->inputAccessoryView() && tv->inputAccessoryView()->isVisible());
            page->gotoBack();
            ASSERT_TRUE(gone());
            continue;
        }
        ASSERT_EQ(rows.size(), 1);
        KOKeyboardRow* row = rows.first();
        EXPECT_EQ(row->koKeybardRawConDelegate(), static_cast<KOKeyboardRawConDelegate*>(page));
        auto* suggestions = tv->inputAccessoryView()->findChild<ACEAutocompleteInputView*>();
        ASSERT_TRUE(suggestions);
        ASSERT_TRUE(testsupport::waitFor([&] { return row->isVisible() && suggestions->isVisible(); }));
        window->shot(QStringLiteral("editFilePage-keyrow-") + (c.rich ? "rich" : "code"));
        // Which text the key puts in is not checked, just that some arrives, that the document
        // counts as changed, and that the text keeps the keyboard.
        testsupport::tapAt(row->keys()[2]);
        EXPECT_FALSE(page->m_EnterTextView()->text().isEmpty());
        EXPECT_TRUE(page->document()->isModified());
        EXPECT_TRUE(tv->hasFocus());

        // The setter stores the choice and the broadcast makes open pages follow it, so the two
        // are called together. Both bars are checked right after the broadcast, without a wait.
        CGlobals::getGlobals()->setIsUseKOKeyboard(false);
        CUserOpToFlush::flushTheKOKeyBoardIsShow();
        EXPECT_FALSE(row->isVisible());
        EXPECT_FALSE(suggestions->isVisible());
        CGlobals::getGlobals()->setIsUseKOKeyboard(true);
        CUserOpToFlush::flushTheKOKeyBoardIsShow();
        EXPECT_TRUE(row->isVisible());
        QPointer<KOKeyboardRow> old = row;
        CUserOpToFlush::flushUseCreateTheKOKeyBoard();
        // This broadcast replaces the row. The old one is deleted later, so it is watched through
        // a QPointer, and afterwards exactly one row may belong to the text. The plain pointer row
        // must not be used from here on.
        ASSERT_TRUE(testsupport::waitFor([&] { return !old; }));
        EXPECT_EQ(KOKeyboardRow::rowsOf(tv).size(), 1);
        // The tapped key left the text changed, and leaving would ask about it. Marking it
        // unchanged lets the page go without a question.
        page->document()->setModified(false);
        page->gotoBack();
        ASSERT_TRUE(gone());
    }
}

TEST_F(EditFilePage, SearchBarHighlightsAndReplaceAllSaves)
{
    struct Case {
        bool editable;
        QByteArray fileAfter;
    };
    const Case cases[] = {{true, "cd cd cd\n"}, {false, "ab ab ab\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editable ? "editable" : "read-only");
        const QString path = file(QStringLiteral("s.txt"), "ab ab ab\n");
        CEditFileController* page = open(path, c.editable);
        ASSERT_NE(page, nullptr);
        page->buttonClickIndex(int(CEditFileController::menuKeys(c.editable).indexOf("search")), nullptr);
        CTextSearchBar* bar = page->searchBar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(page->m_NavigationBar()->topItem(), bar->navigationItem());
        // A read-only page has no replace field at all, so its pointer is null there and is used
        // just in the editable branch below.
        EXPECT_EQ(bar->replaceField() != nullptr, c.editable);
        QLineEdit* field = bar->searchField();
        QTest::keyClicks(field, "ab");
        QTest::keyClick(field, Qt::Key_Return);
        CUITextViewHighlighting* tv = page->m_EnterTextView()->getTextView();
        // The text holds "ab" three times. Return starts the search and also turns the key into
        // one for the next match.
        EXPECT_EQ(int(tv->sortedRanges().size()), 3);
        EXPECT_EQ(bar->returnKeyType(), CTextSearchBar::ReturnKeyType::Next);
        window->shot(QStringLiteral("editFilePage-search-") + (c.editable ? "edit" : "read"));
        if (c.editable) {
            QTest::keyClicks(bar->replaceField(), "cd");
            page->replaceAll();
            EXPECT_EQ(notice(), testsupport::text("saveSuccess"));
        } else {
            // Called on the read-only page as well, to show that the command itself changes
            // nothing there, even when it is reached without its field.
            page->replaceAll();
        }
        EXPECT_EQ(testsupport::readFile(path), c.fileAfter);
        page->closeStart();
        // The search bar put its own item on the navigation bar; closing has to take it off again
        // and leave the page's item alone.
        EXPECT_EQ(page->m_NavigationBar()->items().size(), 1);
        EXPECT_FALSE(tv->isSearching());
        page->gotoBack();
        ASSERT_TRUE(gone());
    }
}

// On a phone the search and replace fields share what the bar's buttons
// leave: whichever field has the keyboard shows a typed word whole, after
// Return too, and the other keeps what it holds.
TEST_F(EditFilePage, ThePhonesSearchAndReplaceFieldsShowTheTypedWordWhole)
{
    window.reset();
    window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Phone);
    // The skin's fonts as a phone starts with them.
    CSkinManager::resetForTesting();
    CEditFileController* page = open(file(QStringLiteral("w.py"), "print(value)\nprint(value)\n"), true);
    ASSERT_NE(page, nullptr);
    QWidget* top = page->view()->window();
    CPopupPanelRightView* menu = openMenu(page);
    ASSERT_TRUE(menu);
    platform::Button* searchEntry = nullptr;
    for (platform::Button* b : menu->findChildren<platform::Button*>())
        if (b->title() == testsupport::text("search"))
            searchEntry = b;
    ASSERT_NE(searchEntry, nullptr);
    testsupport::tapAt(searchEntry);
    ASSERT_TRUE(testsupport::waitFor([&] { return page->searchBar() && page->searchBar()->searchField()->hasFocus(); }));
    QLineEdit* search = page->searchBar()->searchField();
    QLineEdit* replace = page->searchBar()->replaceField();
    ASSERT_TRUE(replace);
    ASSERT_TRUE(testsupport::drainPosted());

    // The caret's way from the first character to the last is the word's
    // whole width only when none of it is scrolled out of the field.
    const auto shownWhole = [&](QLineEdit* field) {
        QTest::keyClick(top->windowHandle(), Qt::Key_Home);
        const int first = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        QTest::keyClick(top->windowHandle(), Qt::Key_End);
        const int last = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        const int word = field->fontMetrics().horizontalAdvance(field->text());
        return last - first >= word - 1;
    };
    // Goes by the focus, so it also shows which field receives the keys. toLatin1 limits it to
    // plain characters.
    const auto typeIntoWindow = [&](const QString& text) {
        for (const QChar c : text)
            QTest::keyClick(top->windowHandle(), c.toLatin1());
    };
    typeIntoWindow(QStringLiteral("print(value)"));
    EXPECT_EQ(search->text(), QStringLiteral("print(value)"));
    EXPECT_TRUE(shownWhole(search)) << "search field " << search->width() << " px";
    QTest::keyClick(top->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(page->searchBar()->returnKeyType(), CTextSearchBar::ReturnKeyType::Next);
    EXPECT_TRUE(shownWhole(search)) << "search field after Return " << search->width() << " px";
    window->shot(QStringLiteral("editFilePage-phone-search-field"));
    // The replace field's stub shows what it is: its placeholder's first
    // letter, which fits in it.
    const auto signFits = [](QLineEdit* field) {
        return field->fontMetrics().horizontalAdvance(field->placeholderText()) < field->width() - 8;
    };
    EXPECT_EQ(replace->placeholderText(), testsupport::text("replase").left(1));
    EXPECT_TRUE(signFits(replace)) << replace->width() << " px";

    // The tap goes near the left edge, because the field is just a stub at this moment and grows
    // when it gets the keyboard. The layout has to settle before the widths are read.
    testsupport::tapAt(replace, QPoint(8, replace->height() / 2));
    ASSERT_TRUE(testsupport::waitFor([&] { return replace->hasFocus(); }));
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(replace->placeholderText(), testsupport::text("replase"));
    EXPECT_EQ(search->placeholderText(), testsupport::text("search").left(1));
    typeIntoWindow(QStringLiteral("shown(value)"));
    EXPECT_EQ(replace->text(), QStringLiteral("shown(value)"));
    EXPECT_TRUE(shownWhole(replace)) << "replace field " << replace->width() << " px";
    EXPECT_EQ(search->text(), QStringLiteral("print(value)"));
    window->shot(QStringLiteral("editFilePage-phone-replace-field"));
    page->closeStart();
    page->gotoBack();
    ASSERT_TRUE(gone());
}

TEST_F(EditFilePage, SelectionBarFollowsTheSelectionOnEditablePages)
{
    CEditFileController* readOnly = open(file(QStringLiteral("r.py"), "x = 1\n"), false);
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(readOnly->selectTextBar(), nullptr);
    readOnly->gotoBack();
    ASSERT_TRUE(gone());

    const QString path = file(QStringLiteral("e.py"), "a = 1\nb = 2\n");
    CEditFileController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    CSelectTextBar* selectBar = page->selectTextBar();
    ASSERT_NE(selectBar, nullptr);
    page->m_EnterTextView()->getTextView()->setFocus();
    // The first line with its break is six characters, so eight reach two characters into the
    // second line. Both lines are touched, though neither end of the selection matches a whole
    // number of lines.
    page->m_EnterTextView()->setSelectedRange(0, 8);
    ASSERT_TRUE(testsupport::waitFor([&] { return selectBar->isTop(); }));
    window->shot(QStringLiteral("editFilePage-selection"));
    // Its comment button works on both touched lines.
    QWidget* barView = selectBar->navigationItem()->titleView();
    const QList<platform::Button*> buttons = barView->findChildren<platform::Button*>();
    // The comment button is taken by its place in the bar, so the number of buttons is checked
    // first: with one added or removed, index 2 might be another command.
    ASSERT_EQ(buttons.size(), 6);
    buttons.at(2)->click();
    EXPECT_EQ(page->m_EnterTextView()->text(), "#a = 1\n#b = 2\n");
    EXPECT_TRUE(page->document()->canSave());
    // An empty selection, not a loss of focus, is what hides the bar here.
    page->m_EnterTextView()->setSelectedRange(0, 0);
    EXPECT_TRUE(testsupport::waitFor([&] { return !selectBar->isShown(); }));
}

TEST_F(EditFilePage, ASelectionSavedAsANewFileOpensItAndNeverReplacesOne)
{
    const QString path = file(QStringLiteral("whole.py"), "a = 1\nprint(a)\n");
    file(QStringLiteral("taken.py"), "keep\n");
    CEditFileController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    page->m_EnterTextView()->getTextView()->setFocus();
    // The first line takes six characters with its break, so the selection is the eight of
    // "print(a)", without the line break after it. The new file must not gain one either.
    page->m_EnterTextView()->setSelectedRange(6, 8);
    EXPECT_TRUE(page->canPerformAction(QStringLiteral("doSaveTheSelectStrs"), nullptr));
    page->performAction(QStringLiteral("doSaveTheSelectStrs"), nullptr);
    GIAccordionViewControllerForCreateFile* dialog = newFileDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->m_ChoosePath(), folder);
    // An existing name is refused and the text kept for another try.
    page->createFileWithFullPath(folder + QStringLiteral("/taken.py"));
    EXPECT_EQ(notice(), testsupport::text("fileExits"));
    EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/taken.py")), "keep\n");
    EXPECT_EQ(page->m_CopySaveText(), "print(a)");
    // The dialog still stands and the text is still held, so a second name works without selecting
    // again. "part" becomes part.py: the ending is added for the user. After the success the held
    // text is emptied.
    confirmNewFile(QStringLiteral("part"));
    const QString part = folder + QStringLiteral("/part.py");
    EXPECT_EQ(testsupport::readFile(part), "print(a)");
    ASSERT_TRUE(testsupport::waitFor([&] { return page->document()->isLoaded(); }));
    EXPECT_EQ(page->m_FullPath(), part) << "an editable page goes on with the new file";
    EXPECT_EQ(page->m_EnterTextView()->text(), "print(a)");
    EXPECT_TRUE(page->m_CopySaveText().isEmpty());
}

TEST_F(EditFilePage, CodeBlockButtonsOfALearningPageCopySaveAndRun)
{
    const QString lesson = file(QStringLiteral("lesson.txt"), "Try it:\n[demo]\nprint('hello')\n[/demo]\n");
    CEditFileController* page = open(lesson, false);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return !page->m_SaveShowTextOrSaveCodeDict().isEmpty(); }));
    // The one block has three buttons: 300 copies its code, 301 saves it as a new file and 302
    // runs it. The list starts empty and fills after the text has loaded, hence the wait above.
    EXPECT_EQ(page->m_SaveShowTextOrSaveCodeDict().keys(), QList<int>({300, 301, 302}));
    window->shot(QStringLiteral("editFilePage-learning"));
    QApplication::clipboard()->clear();
    page->showTextOrSaveButtonClick(300);
    // The copy is what lies between the two marker lines, with its last line break and without the
    // markers.
    EXPECT_EQ(QApplication::clipboard()->text(), "print('hello')\n");

    page->showTextOrSaveButtonClick(302);
    ASSERT_TRUE(testsupport::waitFor([] { return CUseTextPopView::isShowTheUseScriptPopView(); }));
    UAExampleModalPanel* panel = CUseTextPopView::getUsePopViewFunc()->m_ExampleModalPanel();
    EXPECT_EQ(panel->parentWidget(), page->view());
    // The margin beside the panel is plain: the page's line numbers do not show there.
    {
        QWidget* top = page->view()->window();
        const QImage shot = top->grab().toImage();
        const QRect frame(panel->parentWidget()->mapTo(top, panel->frame().topLeft()), panel->frame().size());
        // Collects the colours of a strip eight pixels wide just left of the panel, from 30 pixels
        // below its top. A plain margin gives one colour, while a line number showing through
        // would add more.
        QSet<QRgb> colours;
        for (int y = frame.top() + 30; y < frame.bottom(); ++y)
            for (int x = frame.left() - 10; x < frame.left() - 2; ++x)
                colours.insert(shot.pixel(x, y));
        EXPECT_EQ(colours.size(), 1) << "the page shows beside the panel";
    }
    CUseTextPopView::closeUsePopViewFunc();
    ASSERT_TRUE(testsupport::waitFor([] { return !CUseTextPopView::isShowTheUseScriptPopView(); }));

    // Save: a new file among the user's scripts, opened in an editable page.
    page->showTextOrSaveButtonClick(301);
    GIAccordionViewControllerForCreateFile* dialog = newFileDialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->m_ChoosePath(), CFunction::getSaveGroupPath(QStringLiteral("script")));
    confirmNewFile(QStringLiteral("hello"));
    const QString saved = CFunction::getSaveGroupPath(QStringLiteral("script")) + QStringLiteral("/hello.py");
    EXPECT_EQ(testsupport::readFile(saved), "print('hello')\n");
    CEditFileController* opened = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        // The current page is asked for again on each poll, since the new page takes over that
        // role when it comes up. It has to differ from the lesson's page, which stays as it was
        // under it.
        opened = CEditFileController::getEditFileController();
        return opened && opened != page && opened->document() && opened->document()->isLoaded();
    }));
    EXPECT_EQ(opened->m_FullPath(), saved);
    EXPECT_TRUE(opened->m_IsEdit());
    EXPECT_EQ(page->m_FullPath(), lesson);
}

// Run on a lesson runs its code blocks, not its prose; an error names the
// lesson and its own line, never the folder the lesson lies in. The
// bundled first lessons of both languages run through.
TEST_F(EditFilePage, RunOnALessonRunsItsCodeBlocks)
{
    // Opens a lesson read-only, runs it, waits for its end and returns what the panel shows, or an
    // empty string when the page did not open. It closes the panel and leaves the page before
    // returning, so it can be called again at once.
    auto runShows = [&](const QString& path, const QString& end) {
        CEditFileController* page = open(path, false);
        if (!page)
            return QString();
        page->m_ShowTextButton()->click();
        UAExampleModalPanel* panel = nullptr;
        const bool ended = testsupport::waitFor([&] {
            CUseTextPopView* runner = CUseTextPopView::getUsePopViewFunc();
            panel = runner->m_ExampleModalPanel();
            // Both conditions are needed: the awaited text can appear while the script is still
            // running, and closing the panel then would cut the run short.
            return panel && panel->m_View()->text().contains(end) && !runner->isRunGoing();
        });
        const QString shown = panel ? panel->m_View()->text() : QString();
        EXPECT_TRUE(ended) << shown.toStdString();
        CUseTextPopView::closeUsePopViewFunc();
        EXPECT_TRUE(testsupport::waitFor([] { return !CUseTextPopView::isShowTheUseScriptPopView(); }));
        page->gotoBack();
        EXPECT_TRUE(gone());
        return shown;
    };
    const QString lesson = file(QStringLiteral("05 Lesson.txt"),
                                "Lesson 5: numbers (read this first)\n\n[demo]\nprint(6 * 7)\n[/demo]\n\n"
                                "Dividing by zero fails:\n[demo]\nx = 1\nprint(x / 0)\n[/demo]\nThe end.\n");
    const QString shown = runShows(lesson, QStringLiteral("ZeroDivisionError"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("42\n"))) << shown.toStdString();
    // The failing line is the tenth of the whole lesson, though just the second of its own block.
    // The line numbers must therefore survive the taking out of the prose. That 42 comes first
    // shows that the earlier block ran before it.
    EXPECT_TRUE(shown.contains(QStringLiteral("File \"05 Lesson.txt\", line 10"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("print(x / 0)"))) << shown.toStdString();
    // The prose is not valid Python, so a SyntaxError would mean that it had been run along with
    // the code.
    EXPECT_FALSE(shown.contains(QStringLiteral("SyntaxError"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(folder)) << shown.toStdString();

    const struct {
        QString path;
        QString end;
    } bundled[] = {
        {CFunction::getSysBookFullPath(QStringLiteral("01 输出.txt")), QStringLiteral("不换行... 完成\n")},
        {CFunction::getSysTutorialFullPath(QStringLiteral("01 Printing.txt")), QStringLiteral("no newline... done\n")},
    };
    for (const auto& b : bundled) {
        SCOPED_TRACE(b.path.toStdString());
        const QString out = runShows(b.path, b.end);
        EXPECT_FALSE(out.contains(QStringLiteral("Error"))) << out.toStdString();
        EXPECT_FALSE(out.contains(QFileInfo(b.path).absolutePath())) << out.toStdString();
    }

    // An editable page runs the whole text, as the file it is.
    const QString script = file(QStringLiteral("notes.txt"), "Read me first.\n[demo]\nprint(1)\n[/demo]\n");
    CEditFileController* page = open(script, true);
    ASSERT_NE(page, nullptr);
    page->m_ShowTextButton()->click();
    ASSERT_TRUE(testsupport::waitFor([&] {
        UAExampleModalPanel* panel = CUseTextPopView::getUsePopViewFunc()->m_ExampleModalPanel();
        return panel && panel->m_View()->text().contains(QStringLiteral("SyntaxError"));
    }));
    CUseTextPopView::closeUsePopViewFunc();
}

// Run writes a changed text on the writer thread and runs the text of the
// click once the write has landed; a page left meanwhile runs nothing.
TEST_F(EditFilePage, RunGoesOnWhenTheSaveHasLanded)
{
    HeldWrites held;
    const QString path = file(QStringLiteral("run.py"), "print(1)\n");
    QWindow* top = window->window->windowHandle();
    CEditFileController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    // An autosave tick would start a write of its own and upset the counts of started writes this
    // test waits for.
    page->timerStop();
    CUITextViewHighlighting* view = page->m_EnterTextView()->getTextView();
    // Sets the focus and the caret anew for each key, since the tap on Run may have moved the
    // focus. The key then goes through the window to the end of the text.
    auto typeKey = [&](char key) {
        view->setFocus();
        view->setSelectedRange(view->plainText().size(), 0);
        if (key == '\n')
            QTest::keyClick(top, Qt::Key_Return);
        else
            QTest::keyClick(top, key);
    };
    auto panelText = [] {
        UAExampleModalPanel* panel = CUseTextPopView::getUsePopViewFunc()->m_ExampleModalPanel();
        return panel ? panel->m_View()->text() : QString();
    };

    typeKey('#');
    testsupport::tapAt(page->m_ShowTextButton());
    // From here the write has begun but cannot go on until it is released, so the text in the view
    // and the text being written can be made to differ.
    ASSERT_TRUE(testsupport::waitFor([&] { return held.started == 1; }));
    // Typed while the write is held: a line that would fail if it ran.
    typeKey('\n');
    typeKey('x');
    ASSERT_EQ(page->m_EnterTextView()->text(), "print(1)\n#\nx");
    // Gives a run that did not wait for the write the chance to show its panel before the check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(CUseTextPopView::isShowTheUseScriptPopView()) << "the run started before its file was written";
    held.mayWrite.release();
    ASSERT_TRUE(testsupport::waitFor([&] {
        return panelText().contains(QStringLiteral("1\n")) && !CUseTextPopView::getUsePopViewFunc()->isRunGoing();
    })) << panelText().toStdString();
    // The lone x typed after the click is an unknown name and would raise a NameError. Its absence
    // shows that the text of the click was run, not the text in the view by then.
    EXPECT_FALSE(panelText().contains(QStringLiteral("NameError"))) << panelText().toStdString();
    EXPECT_EQ(testsupport::readFile(path), "print(1)\n#");
    EXPECT_TRUE(page->document()->isModified()) << "the keys typed during the write are not saved";
    CUseTextPopView::closeUsePopViewFunc();
    ASSERT_TRUE(testsupport::waitFor([] { return !CUseTextPopView::isShowTheUseScriptPopView(); }));

    // Left while the write is held: the write lands, nothing runs.
    // The closed panel's shade goes with it.
    ASSERT_TRUE(testsupport::waitFor([&] {
        // A turn of the event loop inside a test does not always carry out deletions put off with
        // deleteLater, so they are sent by hand. Until the old shade is gone it lies over the Run
        // button and would take the next tap.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::Button* run = page->m_ShowTextButton();
        QWidget* under = testsupport::widgetAt(run, run->rect().center());
        return under == run || run->isAncestorOf(under);
    }));
    testsupport::tapAt(page->m_ShowTextButton());
    ASSERT_TRUE(testsupport::waitFor([&] { return held.started == 2; }));
    // The document still counts as changed while its write is held, so leaving asks.
    page->gotoBack();
    platform::AlertController* alert = question();
    ASSERT_NE(alert, nullptr);
    alert->pressAction(alert->indexOfAction(testsupport::text("dontSave")));
    ASSERT_TRUE(gone());
    held.mayWrite.release();
    bool landed = false;
    QObject receiver;
    // The callback comes once the background writes are through, so the checks after it see the
    // final state and not one that is merely early.
    CCodeDocument::afterBackgroundSaves(&receiver, [&landed] { landed = true; });
    ASSERT_TRUE(testsupport::waitFor([&landed] { return landed; }));
    // "Don't save" does not call back a write already under way: the file gets the text as it was
    // at the second click. The run that was to follow it is dropped with the page.
    EXPECT_EQ(testsupport::readFile(path), "print(1)\n#\nx");
    EXPECT_FALSE(CUseTextPopView::isShowTheUseScriptPopView());
}

TEST_F(EditFilePage, MenuAndSearchBarSpeakTheLanguage)
{
    const QString path = file(QStringLiteral("speak.py"), "def hello():\n    print('hello')\n\nhello()\n");
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        // The language is set before the page is opened, so its menu and bars are built with it.
        // Type 1 is Chinese and 2 is English, as the names of the pictures say.
        CLanguageManager::setGlobalLanguageType(language);
        const QString name = language == 1 ? QStringLiteral("zh") : QStringLiteral("en");
        CEditFileController* page = open(path, true);
        ASSERT_NE(page, nullptr);
        page->gotoSet();
        ASSERT_NE(page->m_PopupPanelRightView(), nullptr);
        QStringList shown;
        for (platform::Button* b : page->m_PopupPanelRightView()->findChildren<platform::Button*>())
            shown << b->title();
        // Compared with the language table by key, not with fixed words, so the test holds when a
        // wording changes and fails when an entry keeps the text of the other language.
        for (const QString& key : CEditFileController::menuKeys(true))
            EXPECT_TRUE(shown.contains(CLanguageManager::getGlobalValueByKey(key))) << key.toStdString();
        window->shot(QStringLiteral("editFilePage-menu-") + name);
        page->closePopMenuRightView();
        page->startSearch();
        QTest::keyClicks(page->searchBar()->searchField(), "hello");
        QTest::keyClick(page->searchBar()->searchField(), Qt::Key_Return);
        EXPECT_EQ(page->searchBar()->searchField()->placeholderText(), CLanguageManager::getGlobalValueByKey("search"));
        EXPECT_EQ(page->searchBar()->replaceField()->placeholderText(), CLanguageManager::getGlobalValueByKey("replase"));
        window->shot(QStringLiteral("editFilePage-search-") + name);
        page->closeStart();
        page->gotoBack();
        ASSERT_TRUE(gone());
    }
    // The language is a global setting, so it is put to English at the end for the tests that run
    // after this one.
    CLanguageManager::setGlobalLanguageType(2);
}

} // namespace
