// The word-list pages, the key-group page and the word-colour page, opened
// over the running editor: what they save (read with plistlib) and what the
// open views show after them.
#include "EditorScreenFixture.h"

#include "appearance/CEffectManager.h"
#include "appearance/CPopupPanelRightView.h"
#include "console/screens/CConsoleController.h"
#include "editor/text/CInputAccessoryDock.h"
#include "editor/screens/CKOKeyEditController.h"
#include "editor/engine/CKeyWorkManager.h"
#include "editor/screens/CSetKeyWordColorController.h"
#include "editor/screens/CWordColorController.h"
#include "editor/engine/CWordColorManager.h"
#include "editor/text/CYRTextStorage.h"
#include "editor/text/KOKeyboardRow.h"
#include "editor/text/KOSwipeButtonForLabels.h"
#include "foundation/shell/CChooseColorController.h"
#include "foundation/shell/CFontEditController.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CLineSpaceController.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/core/FileWriteQueue.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/core/ColorContrast.h"
#include "platform/widgets/Switch.h"
#include "platform/widgets/TableView.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/ShellPages.h"
#include "tests/support/Texts.h"
#include "tests/support/WindowInput.h"

#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>

#include <atomic>

namespace {

using testsupport::text;

// Adds to the editor fixture the steps these tests share: waiting for a page to come or go over
// another, reading a character's drawn colour, and reading a saved plist. The tests drive the real
// pages, so each step that opens or closes one has to wait before the next looks at the result.
class WordPages : public EditorScreenFixture {
protected:
    // The language, the key groups, the two word lists and the colours are reached through static
    // calls and outlast a single test. They are put back here after the base class has torn down,
    // or a word or colour set by one test would still be in force in the next.
    void TearDown() override
    {
        EditorScreenFixture::TearDown();
        CLanguageManager::setGlobalLanguageType(2);
        KOKeyboardRow::clearTheNormalKeys();
        CKeyWorkManager::clearColorKeyWords();
        CKeyWorkManager::clearColorObjectKeyWords();
        CWordColorManager::getWordColorManager()->load();
    }
    // The page on top of the editor once it is on screen.
    template <class Page> Page* shown(platform::ViewController* over)
    {
        // The presented controller is fetched and cast again at every poll, because presenting
        // finishes while the wait runs. A page of another type casts to null, so the wait does not
        // accept it.
        Page* page = nullptr;
        testsupport::waitFor([&] {
            page = dynamic_cast<Page*>(over->presentedViewController());
            return page && page->isOnScreen();
        });
        return page;
    }
    bool closed(platform::ViewController* over, platform::ViewController* page)
    {
        // Two things must hold: the page is no longer the one presented, and the controller
        // beneath is on screen again. The page is only compared as a pointer and never
        // dereferenced, so the check does not depend on the page outliving its closing.
        return testsupport::waitFor([&] { return over->presentedViewController() != page && over->isOnScreen(); });
    }
    // The colour of the character at `pos` in the selected tab.
    QColor colourAt(CTextEditController* editor, int pos)
    {
        CUITextViewHighlighting* tv = editor->selectedTab()->lineNumTextView()->getTextView();
        // Colouring may still be pending after an edit or a change of word list, so it is brought
        // up to date before the formats are read.
        tv->syntaxTextStorage()->ensureColoured();
        const QTextBlock b = tv->document()->findBlock(pos);
        // The colours are read from the block layout's format ranges, whose starts count from the
        // block and not from the document, hence the subtraction of the block's position. A range
        // covers start up to, but not including, start + length. If none covers the character the
        // result is an invalid QColor, which differs from every real colour.
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            if (pos - b.position() >= r.start && pos - b.position() < r.start + r.length)
                return r.format.foreground().color();
        return {};
    }
    // The keyword list over the editor, in its editing mode (null if it
    // does not come).
    CSetColorWordListController* keywordsInEditingMode(CTextEditController* editor)
    {
        CSetColorWordListController* page = CSetKeyWordColorController::createSetKeyWordColorController();
        CEffectManager::presentViewControllerEffect(page, editor);
        // Comparing with the page just made, and not only its type, makes sure that this very page
        // is the one on top before its menu is used.
        if (shown<CSetColorWordListController>(editor) != page)
            return nullptr;
        testsupport::chooseMenu(page, "edit");
        // The && binds before the ?:, so posted events are drained only once the page is in its
        // editing mode, and the page is returned only if both succeed.
        return page->isEditing() && testsupport::drainPosted() ? page : nullptr;
    }
    // What the page wrote, once the write queue has written it.
    static QString plist(const QString& name, const char* expression)
    {
        // Saves go through a queue, so without this wait Python could open the file before the new
        // content is there.
        platform::FileWriteQueue::waitForFile(CFunction::getDocumentsFullPath(name));
        // The expression is pasted as Python source into print(), with v as the loaded plist, so
        // commas in it become separate print arguments: "v[1][2], True" prints the key, a space
        // and True. The path travels as an argument and needs no quoting.
        const auto r = testsupport::python(
            QStringLiteral("import plistlib,sys; v=plistlib.load(open(sys.argv[1],'rb')); print(%1)").arg(expression),
            {CFunction::getDocumentsFullPath(name)});
        // A missing file, a bad index or any other Python error ends with a nonzero exit code and
        // gives a marker text, so the caller's comparison fails with a visible reason.
        return r.exitCode == 0 ? QString::fromUtf8(r.out.trimmed()) : QStringLiteral("<unreadable>");
    }
};

using testsupport::chooseMenu;

// Answers the topmost alert by pressing the button whose text key is given. A null string means
// the alert has no text to fill in; an empty but non-null string would still be set in the field.
// The function returns void because the ASSERT macros need that, and a failed one leaves only this
// helper, not the calling test.
void answerAlert(const QString& typed, const char* button)
{
    platform::AlertController* alert = platform::AlertController::topAlert();
    ASSERT_TRUE(alert);
    if (!typed.isNull()) {
        ASSERT_FALSE(alert->textFields().isEmpty());
        alert->textFields().first()->setText(typed);
    }
    // The button is found by its text in the current language, so callers pass the key, such as
    // "sure", and not the words on screen.
    alert->pressAction(alert->indexOfAction(text(button)));
}

// Takes a keyword and an object word through the same round: add, move to the top, finish, go
// back, then reset. The second loop relies on the words the first one saved.
TEST_F(WordPages, WordListsSaveAndTheOpenEditorRecolours)
{
    CTextEditController* editor = launch();
    ASSERT_TRUE(editor && editor->selectedTab());
    // In this text "spam" starts at position 0 and "eggs" at 7 (four letters, a space, the equals
    // sign, a space). These are the positions the cases look at.
    editor->selectedTab()->lineNumTextView()->setText("spam = eggs\n");
    CWordColorManager* colors = CWordColorManager::getWordColorManager();
    // Neither word is coloured yet, so a colour found later must come from the word having been
    // added.
    ASSERT_NE(colourAt(editor, 0), colors->getKeyWordColor());
    ASSERT_NE(colourAt(editor, 7), colors->getObjectColor());

    // One row for each list page: how to make it, the file it saves, the word to add, where that
    // word stands in the tab, the colour it should take and the list expected before any change.
    // The page comes from a function because each loop needs a new one.
    struct Case {
        std::function<CSetColorWordListController*()> make;
        const char* file;
        const char* word;
        int at;
        QColor colour;
        QStringList builtIn;
    };
    const Case cases[] = {
        {[] { return CSetKeyWordColorController::createSetKeyWordColorController(); }, "editKeyWordColorFile.plist",
         "spam", 0, colors->getKeyWordColor(), CKeyWorkManager::defaultColorKeyWords()},
        {[] { return CSetObjectColorController::createSetObjectColorController(); }, "editKeyWordObjectFile.plist",
         "eggs", 7, colors->getObjectColor(), CKeyWorkManager::defaultColorObjectKeyWords()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CSetColorWordListController* page = c.make();
        // With nothing saved yet, the page has to start from the built-in words.
        EXPECT_EQ(page->m_KeyWordsArray(), c.builtIn);
        CEffectManager::presentViewControllerEffect(page, editor);
        ASSERT_EQ(shown<CSetColorWordListController>(editor), page);
        EXPECT_EQ(page->m_NavigationItem()->title(), text("keywords"));
        chooseMenu(page, "add");
        answerAlert(c.word, "sure");
        // A new word is appended and saved at once, before any editing mode. For the keywords,
        // with 37 built in, the expected output is "spam 38".
        EXPECT_EQ(plist(c.file, "v[-1] + ' ' + str(len(v))"), QStringLiteral("%1 %2").arg(c.word).arg(c.builtIn.size() + 1));
        // Moving the word to the top and finishing saves the order.
        chooseMenu(page, "edit");
        EXPECT_EQ(page->menuKeys(), QStringList{"finish"});
        // Rows count from 0, so the added word's row equals the built-in count: row 37 of 38 for
        // the keywords. The move is called directly here; dragging by mouse has its own test.
        page->moveRowAtIndexPath({0, int(c.builtIn.size())}, {0, 0});
        chooseMenu(page, "finish");
        // Read only after "finish", since that is the step expected to write the new order.
        EXPECT_EQ(plist(c.file, "v[0]"), c.word);
        page->gotoBack();
        // The tab's colour is read only after the editor is back on screen, because the
        // recolouring under test belongs to the return.
        ASSERT_TRUE(closed(editor, page));
        // As far as it reads on the tab's white background.
        EXPECT_EQ(colourAt(editor, c.at), platform::ColorContrast::readable(c.colour, {QColor(Qt::white)}))
            << "the open tab re-coloured on return";
    }

    // Reset: the built-in list is back, the file gone, the colour too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        CSetColorWordListController* page = c.make();
        CEffectManager::presentViewControllerEffect(page, editor);
        ASSERT_EQ(shown<CSetColorWordListController>(editor), page);
        chooseMenu(page, "reSet");
        // This alert only asks for confirmation, so no text is given.
        answerAlert(QString(), "sure");
        EXPECT_EQ(page->m_KeyWordsArray(), c.builtIn);
        EXPECT_FALSE(QFile::exists(CFunction::getDocumentsFullPath(c.file)));
        page->gotoBack();
        ASSERT_TRUE(closed(editor, page));
        EXPECT_NE(colourAt(editor, c.at), c.colour);
    }
    EXPECT_EQ(CKeyWorkManager::defaultColorKeyWords().size(), 37);
}

// A list page's save is written by the file write queue, never on the
// thread that saves (the main thread); the word set reads back from the file.
TEST_F(WordPages, AListPageSavesOffTheMainThreadAndTheFileReadsBack)
{
    CTextEditController* editor = launch();
    ASSERT_TRUE(editor);
    const QString file = QStringLiteral("editKeyWordObjectFile.plist");
    const QString path = CFunction::getDocumentsFullPath(file);
    // The test body runs on the main thread, the one that also handles the page's menu and alert,
    // so this is the thread that must not do the writing.
    QThread* const caller = QThread::currentThread();
    // Both values are atomic because the hook may run on the writer's thread while the test reads
    // them from this one.
    std::atomic<int> writes{0};
    std::atomic<bool> onCaller{false};
    // The hook goes in before the page is opened so that no write of the file is missed. It
    // compares paths because other files can pass through the same queue and must not count.
    platform::FileWriteQueue::setBeforeWriteForTesting([&](const QString& written) {
        if (written == path) {
            ++writes;
            onCaller = onCaller || QThread::currentThread() == caller;
        }
    });
    CSetColorWordListController* page = CSetObjectColorController::createSetObjectColorController();
    CEffectManager::presentViewControllerEffect(page, editor);
    ASSERT_EQ(shown<CSetColorWordListController>(editor), page);
    chooseMenu(page, "add");
    answerAlert("eggs", "sure");
    // The wait comes before the hook is taken away; in the other order the write could happen
    // unseen and the count would stay 0. The hook also refers to local variables of this test, so
    // it must not remain set after the test ends.
    platform::FileWriteQueue::waitForFile(path);
    platform::FileWriteQueue::setBeforeWriteForTesting(nullptr);
    // At least one write is required, because without it the thread check below would pass with
    // nothing having been written. More than one is allowed.
    EXPECT_GE(writes.load(), 1);
    EXPECT_FALSE(onCaller.load());
    EXPECT_EQ(plist(file, "v[-1]"), "eggs");
    // Read again from the file, as on the next start.
    CKeyWorkManager::clearColorObjectKeyWords();
    // The index equal to the built-in count is the first place after the built-in words.
    // QList::value gives an empty string when nothing is there, so a lost word shows up as a
    // failed comparison and not a crash.
    EXPECT_EQ(CKeyWorkManager::getColorObjectKeyWords().value(CKeyWorkManager::defaultColorObjectKeyWords().size()),
              "eggs");
    page->gotoBack();
    EXPECT_TRUE(closed(editor, page));
}

// In the editing mode each word carries a red delete mark before the grip
// at its right end, and a tap on the mark through the window deletes that
// word; a word dragged by its grip takes its new place, saved when editing
// finishes.
TEST_F(WordPages, InTheEditingModeTheMouseDeletesAndMovesWords)
{
    CTextEditController* editor = launch();
    ASSERT_TRUE(editor);
    CSetColorWordListController* page = keywordsInEditingMode(editor);
    ASSERT_TRUE(page);
    platform::TableView* table = page->m_TableView();
    // Row 1 is the second keyword, "self", the word the plist check further down looks for.
    const QRect row = table->rectForRowAtIndexPath({0, 1});
    const QRect grip = table->moveHandleRectForRowAtIndexPath({0, 1});
    ASSERT_FALSE(grip.isEmpty());
    EXPECT_EQ(grip.right(), row.right());
    // The mark's place: the 40 points before the grip.
    const QRect mark(grip.left() - 40, row.top(), 40, row.height());
    const QImage shown = table->viewport()->grab(mark).toImage();
    int red = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            // Each pixel that is clearly red adds 1. The limit of 40 keeps a few blended edge
            // pixels from passing for the mark. The loops run over the image's own size, which can
            // be larger than the strip on a high-density screen.
            red += c.red() > 180 && c.green() < 120 && c.blue() < 120;
        }
    EXPECT_GT(red, 40) << "no red delete mark at the row's end";
    const QString word = page->m_KeyWordsArray().value(1);
    // 24 points left of the grip falls inside the 40-point strip of the mark, 16 points from its
    // left edge, and clear of the grip itself, where a press would begin a move.
    testsupport::tapAt(table->viewport(), QPoint(grip.left() - 24, row.center().y()));
    EXPECT_FALSE(page->m_KeyWordsArray().contains(word));
    // The deletion is in the file before "finish" is chosen, unlike a move. With 37 built-in words
    // the expected output is "False 36".
    EXPECT_EQ(plist("editKeyWordColorFile.plist", "str('self' in v) + ' ' + str(len(v))"),
              QStringLiteral("False %1").arg(CKeyWorkManager::defaultColorKeyWords().size() - 1));
    // "def" (row 1 now) dragged down onto row 3.
    ASSERT_EQ(page->m_KeyWordsArray().mid(0, 4), QStringList({"class", "def", "return", "import"}));
    // The rectangles are fetched again because the deletion moved the later rows up by one.
    const QRect from = table->rectForRowAtIndexPath({0, 1});
    const QRect onto = table->rectForRowAtIndexPath({0, 3});
    const int gripX = table->moveHandleRectForRowAtIndexPath({0, 1}).center().x();
    testsupport::dragAt(table->viewport(), QPoint(gripX, from.center().y()), QPoint(gripX, onto.center().y()));
    // Taking "def" out of row 1 leaves class, return, import; putting it in at row 3 places it
    // after "import". The row dropped on is therefore the word's final index, not the one before
    // it.
    EXPECT_EQ(page->m_KeyWordsArray().mid(0, 4), QStringList({"class", "return", "import", "def"}));
    chooseMenu(page, "finish");
    EXPECT_EQ(plist("editKeyWordColorFile.plist", "' '.join(v[:4])"), QStringLiteral("class return import def"));
    page->gotoBack();
    ASSERT_TRUE(closed(editor, page));
}

// In the editing mode a drag that starts on a word (off its grip) scrolls
// the list and moves nothing; a word dragged by its grip to the list's
// bottom edge and held there scrolls the list to its end and lands last.
TEST_F(WordPages, InTheEditingModeADragOffTheGripScrollsAndAWordHeldAtTheEdgeScrollsTheList)
{
    CTextEditController* editor = launch();
    ASSERT_TRUE(editor);
    CSetColorWordListController* page = keywordsInEditingMode(editor);
    ASSERT_TRUE(page);
    platform::TableView* table = page->m_TableView();
    QWidget* port = table->viewport();
    QScrollBar* bar = table->verticalScrollBar();
    // Without something to scroll, neither half of this test would show anything.
    ASSERT_GT(bar->maximum(), 0) << "the list is longer than the page";
    const QStringList before = page->m_KeyWordsArray();

    const QRect fourth = table->rectForRowAtIndexPath({0, 4});
    // The drag starts at x = 100, away from the grip, and goes up by three row heights, which
    // should move the content up and raise the scroll bar's value. Row index 4 leaves room above
    // it for that distance.
    testsupport::dragAt(port, QPoint(100, fourth.center().y()), QPoint(100, fourth.center().y() - 3 * fourth.height()));
    // The table must have finished with this drag before its position is read and the next one
    // starts.
    ASSERT_TRUE(testsupport::waitFor([&] { return !table->isDragging(); }));
    EXPECT_GT(bar->value(), 0) << "the list scrolled";
    EXPECT_EQ(page->m_KeyWordsArray(), before);

    // Back to the top, so that row 0 and its grip lie inside the viewport and can be pressed.
    bar->setValue(0);
    const QRect grip = table->moveHandleRectForRowAtIndexPath({0, 0});
    QWindow* window = testsupport::windowOf(port);
    const QPoint start = testsupport::windowPoint(port, grip.center());
    const QPoint edge = testsupport::windowPoint(port, QPoint(grip.center().x(), port->height() - 4));
    // Press, moves and release are sent one by one, because the test has to look at the table
    // while the button is still down.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    // Six equal steps lead to the edge point: for a way of 600 points they stop at 100, 200 and so
    // on, and the last lands exactly on the edge. Intermediate moves let the table see a drag and
    // not one jump.
    for (int i = 1; i <= 6; ++i)
        QTest::mouseMove(window, start + (edge - start) * i / 6);
    EXPECT_TRUE(table->movingRow().isValid());
    // No mouse event is sent during this wait, so the scrolling has to go on by itself while the
    // row is held near the edge.
    EXPECT_TRUE(testsupport::waitFor([&] { return bar->value() == bar->maximum(); })) << "held at the edge, the list scrolls";
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, edge);
    EXPECT_EQ(page->m_KeyWordsArray().last(), before.first());
    // Every other word has moved up by one and kept its order: the old words 1 to the end now
    // stand at 0 to the last but one.
    EXPECT_EQ(page->m_KeyWordsArray().mid(0, before.size() - 1), before.mid(1));
    chooseMenu(page, "finish");
    EXPECT_EQ(plist("editKeyWordColorFile.plist", "v[-1]"), before.first());
    page->gotoBack();
    ASSERT_TRUE(closed(editor, page));
}

// The key of group g (the g-th character key of the editor's row).
KOSwipeButtonForLabels* editorKey(CTextEditController* editor, int g)
{
    const QList<KOKeyboardRow*> rows =
        KOKeyboardRow::rowsOf(editor->selectedTab()->lineNumTextView()->getTextView());
    if (rows.isEmpty())
        return nullptr;
    QList<KOSwipeButtonForLabels*> keys;
    // Keys of other classes in the row are skipped, so g counts character keys only and not
    // widgets. An index past the last one gives null, as does an editor with no keyboard row.
    for (QWidget* k : rows.first()->keys())
        if (auto* l = qobject_cast<KOSwipeButtonForLabels*>(k))
            keys.append(l);
    return keys.value(g);
}

// Follows one key, the third of the second group, through page, memory, file and open keyboard
// row: first changed to "=", then reset to "%".
TEST_F(WordPages, KeyGroupPageChangesTheRowsAndKeepsNineGroupsOfFive)
{
    CTextEditController* editor = launch();
    ASSERT_TRUE(editor && editor->selectedTab());
    const QString file = CFunction::getDocumentsFullPath("ko_keyboard_keys.plist");
    ASSERT_FALSE(QFile::exists(file));

    // Opening and closing without a change writes nothing.
    CUseOpForPubFuncs::showKoKeyEditController(editor);
    CKOKeyEditController* page = shown<CKOKeyEditController>(editor);
    ASSERT_TRUE(page);
    page->gotoBack();
    ASSERT_TRUE(closed(editor, page));
    EXPECT_FALSE(QFile::exists(file));

    CUseOpForPubFuncs::showKoKeyEditController(editor);
    page = shown<CKOKeyEditController>(editor);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->m_NavigationItem()->title(), text("koKeyEdit"));
    EXPECT_EQ(page->menuKeys(), QStringList{"reSet"});
    // Group and place both count from 0, and the same pair is used in all three forms: fieldFor(1,
    // 2), at(2) of group 1 in memory and v[1][2] in the plist.
    QLineEdit* tap = page->fieldFor(1, 2);
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->text(), "%");
    EXPECT_EQ(tap->property("tag").toInt(), 202);
    // A second character into a filled field keeps the first.
    tap->setFocus();
    // end(false) puts the cursor after the text with nothing selected. With a selection, typing
    // would replace the character and the one-character limit would not be tested.
    tap->end(false);
    QTest::keyClicks(tap, "x");
    EXPECT_EQ(tap->text(), "%");
    EXPECT_FALSE(page->m_IsChangeTheKey());
    // Emptied, then one character typed: the key changes at once in memory.
    tap->clear();
    QTest::keyClicks(tap, "=");
    // Checked while the page is still open: the shared key groups change with the typing, the file
    // only on closing.
    EXPECT_EQ(KOKeyboardRow::getTheNormalKeys()[1]->at(2), "=");
    // A keyboard takes its height off the table once, until it hides.
    platform::TableView* table = page->m_TableView();
    const int tableHeight = table->height();
    const QSize window = m_App->m_Window()->size();
    // The same keyboard rectangle is announced twice, so a page that subtracted its height at
    // every notice would come out too short here.
    for (int i = 0; i < 2; ++i)
        CInputAccessoryDock::postKeyboardChange(true, QRect(0, window.height() - 120, window.width(), 120));
    // The page's own figure is used and not the 120 of the rectangle, since only the part of the
    // keyboard that covers the page counts. It is a double, hence the int() where it is taken from
    // the height.
    const double overlap = page->m_KeyboardHeight();
    EXPECT_GT(overlap, 0);
    EXPECT_EQ(table->height(), tableHeight - int(overlap));
    CInputAccessoryDock::postKeyboardChange(false, QRect(0, window.height(), window.width(), 0));
    EXPECT_EQ(page->m_KeyboardHeight(), 0);
    EXPECT_EQ(table->height(), tableHeight);
    // Deleting a row is refused.
    page->commitEditingStyle(page->m_TableView(), 1, {0, 4});
    EXPECT_EQ(page->m_TableView()->numberOfRowsInSection(0), 9);
    EXPECT_EQ(page->editingStyleForRowAtIndexPath(page->m_TableView(), {0, 4}), 0);
    page->gotoBack();
    ASSERT_TRUE(closed(editor, page));
    // The output reads: nine groups, a set of group lengths that holds only 5, and the changed
    // key.
    EXPECT_EQ(plist("ko_keyboard_keys.plist", "len(v), set(len(g) for g in v), v[1][2]"), "9 {5} =");
    // The key in the running editor's row must have the new character too, without the editor
    // being opened again.
    KOSwipeButtonForLabels* key = editorKey(editor, 1);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->saveKeys().value(2), "=");

    // Reset shows the built-in groups at once; closing writes them.
    CUseOpForPubFuncs::showKoKeyEditController(editor);
    page = shown<CKOKeyEditController>(editor);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->fieldFor(1, 2)->text(), "=");
    chooseMenu(page, "reSet");
    answerAlert(QString(), "sure");
    EXPECT_EQ(page->fieldFor(1, 2)->text(), "%");
    // The last place of the last group, which together with the changed key shows that the reset
    // fills the page to its end.
    EXPECT_EQ(page->fieldFor(8, 4)->text(), QStringLiteral("\u3002"));
    page->gotoBack();
    ASSERT_TRUE(closed(editor, page));
    // The doubled backslash leaves the escape for Python to decode, so the comparison is made
    // there and only plain ASCII, "% True", comes back.
    EXPECT_EQ(plist("ko_keyboard_keys.plist", "v[1][2], v[8][4] == '\\u3002'"), "% True");
    key = editorKey(editor, 1);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->saveKeys().value(2), "%");
}

// Only the key being edited shows its clear button; every character sits
// in the middle of its key. A tap through the window picks the key.
TEST_F(WordPages, OnlyTheKeyBeingEditedShowsItsClearButton)
{
    CTextEditController* editor = launch();
    ASSERT_TRUE(editor);
    CUseOpForPubFuncs::showKoKeyEditController(editor);
    CKOKeyEditController* page = shown<CKOKeyEditController>(editor);
    ASSERT_TRUE(page);
    QLineEdit* picked = page->fieldFor(2, 3);
    ASSERT_TRUE(picked);
    testsupport::tapAt(picked);
    // Focus arrives some time after the tap, and the clear button is expected only on the focused
    // field, so the check must not start earlier.
    ASSERT_TRUE(testsupport::waitFor([&] { return picked->hasFocus(); }));
    for (int g = 0; g < 9; ++g) {
        for (int i = 0; i < 5; ++i) {
            QLineEdit* field = page->fieldFor(g, i);
            ASSERT_TRUE(field);
            bool clearShown = false;
            // The clear button is looked for as a child widget of the line edit, so a field counts
            // as showing it when any of its children is visible.
            for (QWidget* child : field->findChildren<QWidget*>())
                clearShown = clearShown || child->isVisible();
            EXPECT_EQ(clearShown, field == picked) << g << " " << i;
            field->setCursorPosition(0);
            // The cursor's x before the first character and after the last one bound the text, and
            // their mean is its middle. For example, 20 and 32 give 26, right for a field 52 wide;
            // a difference of up to 3 is accepted.
            const int start = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            field->end(false);
            const int end = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
            EXPECT_NEAR((start + end) / 2, field->width() / 2, 3) << g << " " << i;
        }
    }
    page->gotoBack();
    ASSERT_TRUE(closed(editor, page));
}

TEST_F(WordPages, WordColourPageSetsColoursAndOpensItsLists)
{
    CTextEditController* editor = launch();
    ASSERT_TRUE(editor && editor->selectedTab());
    // The "1" of the number stands at position 4, which is where the last check reads the colour.
    editor->selectedTab()->lineNumTextView()->setText("x = 12\n");
    CUseOpForPubFuncs::showWordColorController(editor);
    auto* page = shown<CWordColorController>(editor);
    ASSERT_TRUE(page);
    CWordColorManager* colors = CWordColorManager::getWordColorManager();
    platform::TableView* table = page->m_TableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 5);
    using Accessory = platform::TableViewCell::Accessory;
    // Each row shows its colour as the dot before its name.
    auto shownColour = [&](int r) {
        // The middle pixel is taken because the corners of a round dot's image lie outside the
        // dot.
        const QImage dot = table->cellForRowAtIndexPath({0, r}).image;
        return dot.pixelColor(dot.width() / 2, dot.height() / 2);
    };
    for (int r = 0; r < 5; ++r) {
        const platform::TableViewCell cell = table->cellForRowAtIndexPath({0, r});
        EXPECT_EQ(cell.text, colors->getIndexName(r));
        EXPECT_EQ(shownColour(r), colors->getIndexColor(r));
        // Rows 0 and 1 have a word list behind them and so carry the detail button; the other
        // three offer only a colour.
        EXPECT_EQ(cell.accessory, r < 2 ? Accessory::DetailDisclosureButton : Accessory::DisclosureIndicator);
    }

    // The number row opens the chooser on the number colour.
    table->tapRow({0, 2});
    auto* chooser = shown<CChooseColorController>(page);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->m_SureColor(), colors->getDigiterColor());
    chooser->m_RTextField()->setText("10");
    chooser->m_GTextField()->setText("20");
    chooser->m_BTextField()->setText("30");
    // Confirming applies the three typed values and closes the chooser without a separate step
    // back.
    chooser->m_SureBarButtonItem()->trigger();
    ASSERT_TRUE(closed(page, chooser));
    EXPECT_EQ(colors->getDigiterColor(), QColor(10, 20, 30));
    EXPECT_EQ(shownColour(2), QColor(10, 20, 30));
    const QString saved = CWordColorManager::filePath();
    EXPECT_TRUE(QFileInfo::exists(saved));

    // Leaving the chooser without confirming changes nothing.
    table->tapRow({0, 3});
    chooser = shown<CChooseColorController>(page);
    ASSERT_TRUE(chooser);
    chooser->m_RTextField()->setText("1");
    chooser->gotoBack();
    ASSERT_TRUE(closed(page, chooser));
    // This is still the default string colour, the fourth in the list of defaults below, so the
    // typed red value was dropped.
    EXPECT_EQ(colors->getStringColor(), QColor(113, 153, 0));

    // The detail buttons open the two lists.
    page->accessoryButtonTappedForRowWithIndexPath(table, {0, 0});
    // The lists open over the colour page and not over the editor, so the waits here name the page
    // as the one beneath.
    auto* keywords = shown<CSetKeyWordColorController>(page);
    ASSERT_TRUE(keywords);
    keywords->gotoBack();
    ASSERT_TRUE(closed(page, keywords));
    page->accessoryButtonTappedForRowWithIndexPath(table, {0, 1});
    auto* objects = shown<CSetObjectColorController>(page);
    ASSERT_TRUE(objects);
    objects->gotoBack();
    ASSERT_TRUE(closed(page, objects));

    // The switch turns colouring off and is saved.
    page->m_Switch()->click();
    EXPECT_FALSE(colors->getIsUseWordColor());
    // Loading again replaces the value in memory, so the second check can only pass if the
    // switch's state was saved.
    colors->load();
    EXPECT_FALSE(colors->getIsUseWordColor());
    // Colouring is switched on again because the final check needs the tab to be coloured.
    page->m_Switch()->click();

    // Reset brings the five defaults back.
    page->m_ResetButtonItem()->trigger();
    // The defaults stand in row order, so index 2 is the number colour and index 3 the string
    // colour.
    const QList<QColor> defaults = {QColor(0, 122, 255), QColor(255, 90, 0), QColor(255, 20, 147), QColor(113, 153, 0),
                                    QColor(197, 193, 190)};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(colors->getIndexColor(r), defaults[r]) << r;
        EXPECT_EQ(shownColour(r), defaults[r]) << r;
    }
    page->gotoBack();
    ASSERT_TRUE(closed(editor, page));
    // The expected value goes through the same contrast step the editor applies, because the
    // colour drawn on white may differ from the one chosen.
    EXPECT_EQ(colourAt(editor, 4), platform::ColorContrast::readable(QColor(255, 20, 147), {QColor(Qt::white)}))
        << "the open tab shows the number colour";
}

TEST_F(WordPages, EditorAndConsoleMenusOpenTheLookPages)
{
    CTextEditController* editor = launch();
    ASSERT_TRUE(editor);
    CConsoleController* console = CControllerManager::getConsoleController();
    ASSERT_TRUE(console);
    // Pairs a menu key with a test for the page it should open. Both the editor's and the
    // console's menu are checked against the same three.
    struct Case {
        const char* key;
        std::function<bool(platform::ViewController*)> is;
    };
    const Case cases[] = {
        {"textFont", [](platform::ViewController* c) { return dynamic_cast<CFontEditController*>(c) != nullptr; }},
        {"codeColor", [](platform::ViewController* c) { return dynamic_cast<CWordColorController*>(c) != nullptr; }},
        {"lineSpace", [](platform::ViewController* c) { return dynamic_cast<CLineSpaceController*>(c) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        editor->gotoSet();
        // The place is looked up by key, so the order of the editor's menu may change without
        // touching this test. A key that is not in the menu gives -1 and fails on the next line.
        const int index = int(CTextEditController::menuKeys().indexOf(QLatin1String(c.key)));
        ASSERT_GE(index, 0);
        editor->buttonClickIndex(index, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] {
            platform::ViewController* p = editor->presentedViewController();
            return p && c.is(p) && p->isOnScreen();
        }));
        // The wait above handles the page as a plain view controller; the cast reaches the base
        // class through which it is closed.
        auto* page = dynamic_cast<CBaseViewController*>(editor->presentedViewController());
        ASSERT_TRUE(page);
        page->gotoBack();
        ASSERT_TRUE(closed(editor, page));
    }
    // The console's menu holds the same three, after its six others.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cases[i].key);
        // The console's entries are addressed by fixed index: 6, 7 and 8 for the font, colour and
        // line-space pages. An entry added before them shifts these numbers and the test must
        // follow.
        console->buttonClickIndex(6 + i, nullptr);
        ASSERT_TRUE(testsupport::waitFor([&] {
            platform::ViewController* p = console->presentedViewController();
            return p && cases[i].is(p) && p->isOnScreen();
        }));
        auto* page = dynamic_cast<CBaseViewController*>(console->presentedViewController());
        ASSERT_TRUE(page);
        page->gotoBack();
        // Unlike closed(), this waits only for the page to go and does not ask for the console to
        // be on screen.
        ASSERT_TRUE(testsupport::waitFor([&] { return !console->presentedViewController(); }));
    }
}

// The key-group and word-colour pages in both languages, for the eye.
using WordPagesOnEachDevice = OnEachDevice<WordPages>;

// Takes pictures for a person to look at and compares none of them; what can fail here is a page
// not opening or not closing.
TEST_P(WordPagesOnEachDevice, ScreensInBothLanguages)
{
    CTextEditController* editor = launch();
    ASSERT_TRUE(editor);
    const QString device = isPad() ? "-pad" : "-phone";
    for (const int language : {2, 1}) {
        // The language is set before the pages are opened so that each is built with its texts.
        // The last pass leaves it at 1, and TearDown sets it back to 2.
        CLanguageManager::setGlobalLanguageType(language);
        // Language and device both go into the name, as in "key-groups-zh-pad", so no picture of
        // one run overwrites another.
        const QString suffix = (language == 1 ? "-zh" : "-en") + device;
        CUseOpForPubFuncs::showKoKeyEditController(editor);
        auto* keys = shown<CKOKeyEditController>(editor);
        ASSERT_TRUE(keys);
        testsupport::ScreenWindow::shotOf(m_App->m_Window(), "key-groups" + suffix);
        keys->gotoBack();
        ASSERT_TRUE(closed(editor, keys));
        CUseOpForPubFuncs::showWordColorController(editor);
        auto* colours = shown<CWordColorController>(editor);
        ASSERT_TRUE(colours);
        testsupport::ScreenWindow::shotOf(m_App->m_Window(), "word-colours" + suffix);
        colours->gotoBack();
        ASSERT_TRUE(closed(editor, colours));
    }
}

// A TEST_P body runs only through an instantiation, so without this line the screens test would be
// compiled but not run.
TARNVEL_ON_EACH_DEVICE(WordPagesOnEachDevice);

} // namespace
