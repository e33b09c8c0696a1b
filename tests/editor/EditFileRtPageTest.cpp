// The rich-text page on real notes: text and pictures shown again, saving
// rich text atomically, damaged notes kept read-only and untouched, the
// picture insert and the folder's notes.
#include "console/screens/CUseTextPopView.h"
#include "editor/text/CCodeDocument.h"
#include "editor/engine/CDataPacket.h"
#include "editor/screens/CEditFileRtController.h"
#include "editor/engine/CImageTextAttachment.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/engine/CRtTextManager.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRTextStorage.h"
#include "files/screens/GIAccordionViewControllerForCreateFile.h"
#include "app/CAppScreens.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/MenuController.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/WindowInput.h"
#include "tests/editor/EditorScreenFixture.h"
#include "tests/editor/RtNoteTestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDir>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Note bytes from a pattern: '#' is the next picture of the list.
QByteArray rtPageNote(const QString& pattern, const QList<QImage>& pictures)
{
    // The temporary holding the built document lives until the end of this statement, so the raw
    // pointer stays valid while the bytes are made.
    return CRtTextManager::saveAttrText(rtnotetest::documentOf(pattern, pictures).get());
}

// The page's text with '#' for each picture that has decoded.
QString rtPageShown(CEditFileRtController* page)
{
    return rtnotetest::shownOf(page->m_EnterTextView()->getTextView()->document()).text;
}

// Each test runs on a fixture object of its own, so the folder, the notes in it and the window are
// not shared between tests. What outlives a test is the global state that SetUp puts back.
class EditFileRtPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Settings, home folder and globals are put back before the screens are registered and the
        // window is built, so that nothing made below starts from values an earlier test left
        // behind.
        platform::UserDefaults::standard().reset();
        testsupport::resetHome();
        CGlobals::resetForTesting();
        CAppScreens::registerAll();
        // Only the exact value "phone" chooses the phone layout; an unset variable or another
        // value runs the tests on the pad layout.
        const bool phone = qEnvironmentVariable("TARNVEL_DEVICE") == QLatin1String("phone");
        window = std::make_unique<testsupport::ScreenWindow>(phone ? platform::Device::Idiom::Phone
                                                                   : platform::Device::Idiom::Pad);
        // The notes get a subfolder so that a test can delete and remake it while the temporary
        // directory stays, and so that other files, such as the pictures to be picked, can lie
        // outside the folder whose notes are listed and counted.
        folder = dir.path() + QStringLiteral("/notes");
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    // The window and its pages go first. The temporary directory is declared before the window and
    // is removed later, when the fixture itself is destroyed.
    void TearDown() override { window.reset(); }

    // Puts the bytes under the name in the notes folder and returns the full path. The loops below
    // call it again with one name to replace the note of the case before. A failed write is
    // reported with EXPECT because ASSERT cannot be used in a function that returns a value.
    QString note(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder + QLatin1Char('/') + name;
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        return path;
    }
    // Opens the page as the file manager does and waits until it has read
    // the whole note.
    CEditFileRtController* open(const QString& path, bool editable)
    {
        CUseOpForPubFuncs::showEditFileRtController(editable, path, window->root);
        CEditFileRtController* page = nullptr;
        // Each poll looks the page up afresh, since it may not be presented yet: the cast of a
        // null controller gives null and the condition then stops before touching it. The last
        // poll can leave a page that is shown but not read, so the result depends on the wait and
        // not on the pointer. Callers must check for null.
        const bool shown = testsupport::waitFor([&] {
            page = dynamic_cast<CEditFileRtController*>(window->root->presentedViewController());
            return page && page->isViewLoaded() && page->isFullyLoaded();
        });
        EXPECT_TRUE(shown) << "the page did not read the note";
        return shown ? page : nullptr;
    }
    // Changes the document through a copy of the view's cursor. A read-only view refuses input
    // from the user but not edits by a cursor, so this also changes the text of a page that cannot
    // be typed into, and the view's own caret is not set.
    static void typeAtEnd(CEditFileRtController* page, const QString& more)
    {
        QTextCursor cursor = page->m_EnterTextView()->getTextView()->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(more);
    }
    // Waits for the page to leave the window, as closing need not be finished when gotoBack
    // returns. False means that it was still presented when the wait ran out.
    bool gone() const
    {
        return testsupport::waitFor([&] { return window->root->presentedViewController() == nullptr; });
    }

    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<testsupport::ScreenWindow> window;
};

} // namespace

// Follows one note through the results of a save: nothing to write, written, failed, and written
// at the next try. doAutoSave returns false both for an unchanged note and for a failed write, so
// the failure is told apart by canSave and by the alert.
TEST_F(EditFileRtPage, ShowsTheNoteAndSavesItAsRichText)
{
    const QString path = note(QString::fromUtf8("笔记.fwrt"),
                              rtPageNote(QString::fromUtf8("标题 😀\n#\nafter"), {rtnotetest::picture(1600, 1000, Qt::red)}));
    CEditFileRtController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(rtPageShown(page), QString::fromUtf8("标题 😀\n#\nafter"));
    EXPECT_FALSE(page->m_EnterTextView()->getTextView()->isReadOnly());
    // The picture is scaled down to fit the view.
    CUITextViewHighlighting* view = page->m_EnterTextView()->getTextView();
    // Block 0 is the title line, so block 1 holds nothing but the picture and its line is as wide
    // as the picture is drawn.
    const QTextBlock pictureLine = view->document()->findBlockByNumber(1);
    view->document()->documentLayout()->blockBoundingRect(pictureLine); // lays it out
    // Without a laid-out line, lineAt(0) below would have nothing to measure.
    ASSERT_GT(pictureLine.layout()->lineCount(), 0);
    const double shownWidth = pictureLine.layout()->lineAt(0).naturalTextWidth();
    EXPECT_LT(shownWidth, view->viewport()->width());
    // The lower bound matters too: a picture 1600 wide that shrank to a thumbnail would pass the
    // check above but not this one.
    EXPECT_GT(shownWidth, view->viewport()->width() / 2);
    window->shot(QStringLiteral("richTextPage"));

    EXPECT_FALSE(page->doAutoSave()) << "an unchanged note is not written";
    typeAtEnd(page, QStringLiteral(" more"));
    EXPECT_TRUE(page->doAutoSave());
    // The file is read into a new document, so the checks see what was written and not what the
    // page holds in memory.
    QTextDocument read;
    EXPECT_TRUE(CRtTextManager::loadText(testsupport::readFile(path), &read));
    // A picture is one object replacement character in the raw text, so the count shows that it
    // was saved once, neither lost nor doubled.
    EXPECT_EQ(read.toRawText().count(QChar::ObjectReplacementCharacter), 1);
    EXPECT_TRUE(read.toPlainText().endsWith(QStringLiteral("after more")));
    // Hidden files are listed as well, so a leftover whose name starts with a dot would be
    // counted.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size() == 1) << "no temporary file is left";

    // The folder goes: the save fails, is told, and the note stays changed.
    typeAtEnd(page, QStringLiteral("!"));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_FALSE(page->doAutoSave());
    // The failed save must leave the note marked as changed, otherwise the next doAutoSave would
    // take it for unchanged and the "!" would never reach the file.
    EXPECT_TRUE(page->document()->canSave());
    EXPECT_TRUE(testsupport::waitFor([] {
        platform::AlertController* top = platform::AlertController::topAlert();
        return top && top->message().startsWith(testsupport::text("saveFailed"));
    }));
    for (platform::AlertController* a : platform::AlertController::visibleAlerts())
        a->pressAction(0);
    // With the folder back, the same page saves again without a further edit; the text read below
    // must end with the "!" typed before the failure.
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(page->doAutoSave());
    QTextDocument again;
    EXPECT_TRUE(CRtTextManager::loadText(testsupport::readFile(path), &again));
    EXPECT_TRUE(again.toPlainText().endsWith(QStringLiteral("after more!")));
}

// Opening a note turns its line breaks into one kind, yet saving it has to give back the original
// ones byte for byte. Each case checks the shown text, then a save without edits, then which break
// a typed Return gets in the file.
TEST_F(EditFileRtPage, ANoteSavedUnchangedIsTheSameFile)
{
    // The same encoded bytes go into each picture record, so comparing whole files covers the
    // pictures as well as the text.
    const QByteArray jpeg = CRtTextManager::jpegOf(rtnotetest::picture(30, 20, Qt::darkGreen));
    QByteArray crlfLines;
    // The size is counted in bytes, and the loop stops after the first line that reaches 600 KiB,
    // so the text always ends with a whole CR LF.
    for (int i = 0; crlfLines.size() < 600 * 1024; ++i)
        crlfLines += "line " + QByteArray::number(i) + " 笔记 😀 notes\r\n";
    // Text records and pictures in turn, as the page writes them; a typed
    // newline takes the kind of break most of the note's lines have.
    struct Case {
        const char* name;
        QList<QByteArray> texts; // a picture between each two
        QByteArray typedBreak;
    };
    // The expected break is the commonest over all texts of a note. "mixed breaks" has five CR LF,
    // three lone LF and three lone CR, so Return writes CR LF; the last case has three paragraph
    // separators against two LF. In the rarer-kind case the line "last" follows an LF, but CR LF
    // leads two to one and is used. The literals are split after \xa9 because a hex escape would
    // otherwise take in a following b or d as another digit.
    const Case cases[] = {
        {"long note with CR LF", {crlfLines, "\r\n" + crlfLines + "end 完", crlfLines}, "\r\n"},
        {"mixed breaks", {"a\r\nb\nc\rd\r\n\r\ne\n", "\r\r\n\n", "\rx\r\n"}, "\r\n"},
        {"lone CR", {"old\rmac\r"}, "\r"},
        {"LF", {"first\nsecond\n", "\nthird"}, "\n"},
        {"a new line in a paragraph of the rarer kind", {"a\r\nb\r\nc\nlast"}, "\r\n"},
        {"mostly paragraph separators", {"a\xe2\x80\xa9" "b\nc\n", "\xe2\x80\xa9" "d\xe2\x80\xa9"}, "\xe2\x80\xa9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDataPacket packet;
        for (qsizetype i = 0; i < c.texts.size(); ++i) {
            // A picture goes before each text but the first, so three texts give text, picture,
            // text, picture, text, and a single text gives a note without pictures.
            if (i > 0) {
                packet.packetAddI(CRtTextManager::kPictureKind, 1);
                packet.packetAddS(jpeg);
            }
            packet.packetAddI(CRtTextManager::kTextKind, 1);
            packet.packetAddS(c.texts.at(i));
        }
        const QByteArray bytes = packet.getData();
        const QString path = note(QStringLiteral("same.fwrt"), bytes);
        CEditFileRtController* page = open(path, true);
        ASSERT_NE(page, nullptr);
        // Each break is one line end, in the view and in its lines.
        QStringList parts;
        for (const QByteArray& text : c.texts) {
            // CR LF has to be replaced before the lone CR; the other way round "a\r\nb" would
            // become two line ends instead of one.
            parts.append(QString::fromUtf8(text)
                             .replace(QLatin1String("\r\n"), QLatin1String("\n"))
                             .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                             .replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n')));
        }
        const QString shown = parts.join(QLatin1Char('#'));
        // Compared inside EXPECT_TRUE, so a mismatch in the long note does not print both texts,
        // which run to more than a megabyte.
        EXPECT_TRUE(rtPageShown(page) == shown);
        // A break at the very end still opens an empty last line: "old\rmac\r" has two breaks and
        // so three lines.
        EXPECT_EQ(page->m_EnterTextView()->getTextView()->syntaxTextStorage()->lineCount(),
                  shown.count(QLatin1Char('\n')) + 1);
        // Nothing was edited, and an unchanged note is not written, so the flag is set by hand to
        // force a real write.
        page->document()->setModified(true);
        ASSERT_TRUE(page->doAutoSave());
        EXPECT_TRUE(testsupport::readFile(path) == bytes) << "the saved note differs";

        // Typed through the window at the note's end.
        CUITextViewHighlighting* view = page->m_EnterTextView()->getTextView();
        // The keys below are sent to the window, which passes them to the widget with the focus,
        // so the view must have it first.
        view->setFocus();
        view->moveCursor(QTextCursor::End);
        QWindow* top = window->window->windowHandle();
        QTest::keyClick(top, Qt::Key_Return);
        for (const char key : {'n', 'e', 'w'})
            QTest::keyClick(top, key);
        // A typed line or paragraph separator stays that character.
        QTest::sendKeyEvent(QTest::Click, top, Qt::Key_unknown, QString(QChar::LineSeparator), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Click, top, Qt::Key_unknown, QString(QChar::ParagraphSeparator), Qt::NoModifier);
        ASSERT_TRUE(page->doAutoSave());
        // The records are read straight from the file because a loaded document would show every
        // kind of break alike.
        const CRtRecords saved = CRtTextManager::readRecords(testsupport::readFile(path));
        ASSERT_FALSE(saved.records.isEmpty());
        // For the case "LF" the last record must be "\nthird", then "\n", then "new", then the two
        // separators unchanged: only Return is turned into the note's own break.
        EXPECT_EQ(saved.records.last().text, QString::fromUtf8(c.texts.last() + c.typedBreak + "new")
                                                 + QChar(QChar::LineSeparator) + QChar(QChar::ParagraphSeparator));
        page->gotoBack();
        // The page must be gone before the next case, because open() takes whatever page the
        // window presents and could return this one.
        ASSERT_TRUE(gone());
    }
}

// A long note keeps many lines in one paragraph of the document, so paragraphs and lines are no
// longer the same thing. Scrolling, deleting, shifting, commenting and saving must still work by
// line, and the file's own separators must not be mixed up with the joins.
TEST_F(EditFileRtPage, ALongNoteJoinsItsLinesAndStillEditsThemAsLines)
{
    // Long enough that its lines share paragraphs; then a picture, the
    // file's own line separator and CR LF lines, which stay as they are.
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += QStringLiteral("    line %1 笔记 😀 = %1\n").arg(i);
    const QString own = QString::fromUtf8("own") + QChar(QChar::LineSeparator) + QStringLiteral("separator\nafter");
    const QByteArray jpeg = CRtTextManager::jpegOf(rtnotetest::picture(30, 20, Qt::darkGreen));
    CDataPacket packet;
    packet.packetAddI(CRtTextManager::kTextKind, 1);
    packet.packetAddS(text.toUtf8());
    packet.packetAddI(CRtTextManager::kPictureKind, 1);
    packet.packetAddS(jpeg);
    packet.packetAddI(CRtTextManager::kTextKind, 1);
    packet.packetAddS((own + QStringLiteral("\r\nwindows\r\nlines")).toUtf8());
    const QByteArray bytes = packet.getData();
    const QString path = note(QStringLiteral("long.fwrt"), bytes);
    CEditFileRtController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    CUITextViewHighlighting* view = page->m_EnterTextView()->getTextView();
    CYRTextStorage* storage = view->syntaxTextStorage();
    // The view's plain text, '#' standing for the picture.
    QString expected = text + QStringLiteral("#own\nseparator\nafter\nwindows\nlines");
    // Works on a copy of the storage's text, so the picture characters in the document are not
    // touched.
    const auto plain = [&] { return QString(storage->string()).replace(QChar::ObjectReplacementCharacter, u'#'); };
    ASSERT_TRUE(plain() == expected);
    // The long text ends 4000 lines and the part after the picture has four more breaks, the
    // file's own separator among them; the last line has no break, hence the one added.
    EXPECT_EQ(storage->lineCount(), 4004 + 1);
    // Fewer than 500 paragraphs for 4005 lines means more than eight lines to a paragraph on
    // average.
    EXPECT_LT(view->document()->blockCount(), 4000 / 8) << "the lines share paragraphs";
    page->document()->setModified(true);
    ASSERT_TRUE(page->doAutoSave());
    EXPECT_TRUE(testsupport::readFile(path) == bytes) << "the saved note differs";

    // The scroll bar counts every line, also after a narrower view laid the
    // paragraphs out again.
    const int lastTop = storage->lineCount() - view->viewport()->height() / view->fontMetrics().lineSpacing();
    EXPECT_GE(view->verticalScrollBar()->maximum(), lastTop);
    view->resize(view->width() - 40, view->height());
    EXPECT_GE(view->verticalScrollBar()->maximum(), lastTop);

    // Finds the offset of a line, counted from 0, by stepping over that many breaks. It reads
    // expected by reference and so follows the edits made to it below. The line must exist: past
    // the last break indexOf gives -1, and adding 1 would start again from the top.
    const auto lineStart = [&](int line) {
        qsizetype at = 0;
        for (int i = 0; i < line; ++i)
            at = expected.indexOf(QLatin1Char('\n'), at) + 1;
        return at;
    };
    // A reading position inside a paragraph of joined lines shows its line.
    page->m_EnterTextView()->scrollToLocation(lineStart(1000) + 5);
    EXPECT_EQ(storage->lineRangeAt(view->cursorForPosition(QPoint(2, 2)).position()).first, lineStart(1000));

    // Delete to the end of the line stops at the line's end.
    QTextCursor c = view->textCursor();
    // Eight characters are the four spaces and "line", so the caret stands just before " 1001".
    c.setPosition(int(lineStart(1001) + 8));
    view->setTextCursor(c);
    view->deleteToEndOfLine();
    // Only the rest of the line is removed; its break stays, so the line count and the numbers of
    // later lines do not change.
    expected.remove(lineStart(1001) + 8, QString::fromUtf8(" 1001 笔记 😀 = 1001").size());
    EXPECT_TRUE(plain() == expected);

    // Lines shifted and commented from one paragraph into the next, over the
    // picture and the file's own separator: each gets its prefix, the
    // picture stays.
    page->m_EnterTextView()->setSelectedRange(lineStart(3990) + 3, lineStart(4001) - lineStart(3990));
    page->shiftRightAction();
    // The selection has to survive the shift so that the same lines are commented. Shifting first
    // gives the prefix "#    ", the sign and then the four spaces.
    page->AddCommandStrAction();
    for (int line = 4001; line >= 3990; --line)
        expected.insert(lineStart(line), QStringLiteral("#    "));
    EXPECT_TRUE(plain() == expected);
    EXPECT_EQ(rtnotetest::shownOf(view->document()).pictures, QList<QSize>({QSize(30, 20)}));

    page->m_EnterTextView()->scrollToLocation(lineStart(3988));
    window->shot(QStringLiteral("longNote"));
    ASSERT_TRUE(page->doAutoSave());
    const CRtRecords saved = CRtTextManager::readRecords(testsupport::readFile(path));
    // Still three records: the edit across the picture neither split the texts nor merged them.
    ASSERT_EQ(saved.records.size(), 3);
    EXPECT_TRUE(saved.records.at(1).isPicture);
    // The search finds the picture's sign before "own", not the comment sign in front of it, so
    // the first record must end with the prefix put before the picture.
    EXPECT_TRUE(saved.records.at(0).text == expected.left(expected.indexOf(QStringLiteral("#own"))));
    // The first break is still the line separator, now followed by the prefix, and the LF and CR
    // LF breaks after it are as they were.
    EXPECT_TRUE(saved.records.at(2).text
                == QStringLiteral("own") + QChar(QChar::LineSeparator) + QStringLiteral("#    separator\nafter\r\nwindows\r\nlines"));
}

TEST_F(EditFileRtPage, DamagedNoteShowsWhatWasReadAndIsNeverWritten)
{
    // Each case puts a bad record after this good beginning, so the page has something to show up
    // to the place where reading stops.
    const QByteArray intact = rtPageNote(QStringLiteral("kept\n#"), {rtnotetest::picture(20, 20, Qt::blue)});
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Each tail is a kind byte, a length of four bytes with the lowest first, and "lost". The
    // first claims 255 bytes where only four follow; the other two give the right length, so there
    // the kind or the content is what fails. The size 9 is passed because the zero bytes would
    // otherwise end the string early.
    const Case cases[] = {
        {"length past the end", intact + QByteArray("\x01\xff\x00\x00\x00lost", 9)},
        {"unknown kind", intact + QByteArray("\x07\x04\x00\x00\x00lost", 9)},
        {"picture that does not decode", intact + QByteArray("\x02\x04\x00\x00\x00lost", 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = note(QStringLiteral("bad.fwrt"), c.bytes);
        CEditFileRtController* page = open(path, true);
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->isDamaged());
        EXPECT_EQ(rtPageShown(page), QStringLiteral("kept\n#"));
        // The page was opened for editing, so it is the damage that makes the view read-only.
        EXPECT_TRUE(page->m_EnterTextView()->getTextView()->isReadOnly());
        EXPECT_TRUE(testsupport::waitFor([] {
            platform::AlertController* top = platform::AlertController::topAlert();
            return top && top->message() == testsupport::text("fileDamaged").arg(QStringLiteral("bad.fwrt"));
        }));
        for (platform::AlertController* a : platform::AlertController::visibleAlerts())
            a->pressAction(0);
        // The cursor edit does not pass the view's read-only state, so doAutoSave itself has to
        // refuse to write.
        typeAtEnd(page, QStringLiteral("typed anyway"));
        page->insertImage(rtnotetest::picture(5, 5, Qt::green));
        EXPECT_FALSE(page->doAutoSave());
        page->gotoBack();
        EXPECT_TRUE(gone()) << "nothing to save, so no question";
        // Compared with the damaged bytes, not the intact ones: even the part that could not be
        // read must stay in the file.
        EXPECT_EQ(testsupport::readFile(path), c.bytes);
    }
}

TEST_F(EditFileRtPage, InsertedPicturesReplaceTheSelectionAndAreSaved)
{
    const QString path = note(QStringLiteral("a.fwrt"), rtPageNote(QStringLiteral("abcdef"), {}));
    CEditFileRtController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    // The action must be allowed on an editable page and also be in the shared menu under its
    // translated title.
    EXPECT_TRUE(page->canPerformAction(QStringLiteral("doInsertImage"), nullptr));
    const QList<platform::MenuItem> items = platform::MenuController::sharedMenuController()->menuItems();
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const platform::MenuItem& item) {
        return item.action == QLatin1String("doInsertImage") && item.title == testsupport::text("insertImage");
    }));

    CUITextViewHighlighting* view = page->m_EnterTextView()->getTextView();
    QTextCursor cursor = view->textCursor();
    // Selects "cd", between positions 2 and 4. The cursor is a copy, so the selection reaches the
    // view only through setTextCursor.
    cursor.setPosition(2);
    cursor.setPosition(4, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    page->insertImage(rtnotetest::picture(40, 30, Qt::red));
    EXPECT_EQ(rtPageShown(page), QStringLiteral("ab#ef"));
    // The picture takes one position, the one from 2 to 3, and the caret stands right behind it,
    // where the next picture is to go.
    EXPECT_EQ(view->textCursor().position(), 3);
    EXPECT_FALSE(view->textCursor().hasSelection());
    EXPECT_TRUE(page->document()->canSave());

    // Picked image files load behind and go in at the caret; a file that
    // is no picture is told.
    const QString png = dir.path() + QStringLiteral("/p.png");
    ASSERT_TRUE(rtnotetest::picture(16, 8, Qt::yellow).save(png));
    const QString broken = dir.path() + QStringLiteral("/broken.png");
    ASSERT_TRUE(testsupport::writeFile(broken, "not a picture"));
    // Hands the page the paths as if they had been picked. One bad file must not stop the good
    // one: the yellow picture goes in behind the red one and the broken file gets its alert.
    page->picker(nullptr, {png, broken});
    EXPECT_TRUE(testsupport::waitFor([&] { return rtPageShown(page) == QStringLiteral("ab##ef"); }));
    EXPECT_TRUE(testsupport::waitFor([] {
        platform::AlertController* top = platform::AlertController::topAlert();
        return top && top->message() == testsupport::text("fileNotImage").arg(QStringLiteral("broken.png"));
    }));
    for (platform::AlertController* a : platform::AlertController::visibleAlerts())
        a->pressAction(0);

    EXPECT_TRUE(page->doAutoSave());
    const CRtRecords records = CRtTextManager::readRecords(testsupport::readFile(path));
    // The records are "ab", picture, picture, "ef"; two pictures side by side have no empty text
    // record between them.
    ASSERT_EQ(records.records.size(), 4);
    EXPECT_TRUE(records.records.at(1).isPicture && records.records.at(2).isPicture);
    // The red picture was 40 by 30, so the size 16 by 8 proves that the second record is the one
    // from the file and that their order was kept.
    EXPECT_EQ(QImage::fromData(records.records.at(2).picture).size(), QSize(16, 8));
}

// The menu must lack the picture insert as well as refuse it, and stepping through the folder must
// skip files that are not notes.
TEST_F(EditFileRtPage, ReadOnlyPageOffersNoPictureAndListsOnlyNotes)
{
    note(QStringLiteral("b.fwrt"), rtPageNote(QStringLiteral("b"), {}));
    note(QStringLiteral("c.py"), "print(1)\n");
    // An empty file is still listed by theFileNames, so the name decides and not the content.
    note(QStringLiteral("d.fwrt"), QByteArray());
    const QString path = note(QStringLiteral("a.fwrt"), rtPageNote(QStringLiteral("a"), {}));
    CEditFileRtController* page = open(path, false);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->canPerformAction(QStringLiteral("doInsertImage"), nullptr));
    const QList<platform::MenuItem> items = platform::MenuController::sharedMenuController()->menuItems();
    EXPECT_TRUE(std::none_of(items.begin(), items.end(),
                             [](const platform::MenuItem& item) { return item.action == "doInsertImage"; }));
    // Sorted by name, not by creation: a.fwrt was written last and comes first, and c.py is left
    // out.
    EXPECT_EQ(page->theFileNames(), (QStringList{"a.fwrt", "b.fwrt", "d.fwrt"}));

    page->gotoNext();
    // Waiting for the text as well as the loaded state keeps the check from passing while the page
    // still shows "a".
    EXPECT_TRUE(testsupport::waitFor([&] { return page->isFullyLoaded() && rtPageShown(page) == "b"; }));
    EXPECT_EQ(page->m_TitleButton()->title(), QStringLiteral("b.fwrt"));
}

// Saves a part of a note through the new-file dialog. The selection is held by the page from
// opening the dialog until a file has really been created, so a refused name does not lose it.
TEST_F(EditFileRtPage, ASelectionIsSavedWithItsPictureAsANewNote)
{
    const QString path = note(QStringLiteral("whole.fwrt"),
                              rtPageNote(QStringLiteral("first\n#\nlast"), {rtnotetest::picture(40, 30, Qt::blue)}));
    note(QStringLiteral("taken.fwrt"), "keep");
    CEditFileRtController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    page->m_EnterTextView()->getTextView()->setFocus();
    // The picture counts as one character: "first\n" fills 0 to 5 and the picture is at 6, so 3 to
    // 9 covers two letters, the picture line and two letters.
    page->m_EnterTextView()->setSelectedRange(3, 7); // "st\n#\nla"
    ASSERT_TRUE(page->canPerformAction(QStringLiteral("doSaveTheSelectStrs"), nullptr));
    page->performAction(QStringLiteral("doSaveTheSelectStrs"), nullptr);
    GIAccordionViewControllerForCreateFile* dialog = newFileDialogIn(window->window.get());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->m_ChoosePath(), folder);
    EXPECT_EQ(dialog->m_PlaceHoldText(), testsupport::text("untitled") + QStringLiteral(".fwrt"));
    EXPECT_EQ(dialog->m_FileExternText(), QStringLiteral(".fwrt"));
    // An existing name is refused and the selection kept for another try.
    page->createFileWithFullPath(folder + QStringLiteral("/taken.fwrt"));
    EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/taken.fwrt")), "keep");
    EXPECT_FALSE(page->m_CopyAttributedString().isEmpty());
    // The name is given without an ending, and the file made from it is part.fwrt.
    confirmNewFileIn(window->window.get(), QStringLiteral("part"));

    const QString part = folder + QStringLiteral("/part.fwrt");
    QTextDocument saved;
    EXPECT_TRUE(CRtTextManager::loadText(testsupport::readFile(part), &saved));
    EXPECT_EQ(rtnotetest::shownOf(&saved).text, QStringLiteral("st\n#\nla"));
    EXPECT_EQ(rtnotetest::shownOf(&saved).pictures, QList<QSize>({QSize(40, 30)}));
    // Once the file exists the kept selection is dropped, in contrast to the refused name above.
    EXPECT_TRUE(page->m_CopyAttributedString().isEmpty());
    // An editable page goes on with the new note.
    ASSERT_TRUE(testsupport::waitFor([&] { return page->m_FullPath() == part && page->isFullyLoaded(); }));
    EXPECT_EQ(rtPageShown(page), QStringLiteral("st\n#\nla"));
}

// From a read-only page the dialog offers the script folder instead of the note's own, and the new
// note opens in a second, editable page while the first stays on its note.
TEST_F(EditFileRtPage, AReadOnlySelectionGoesToTheScriptsAndOpensEditable)
{
    const QString path = note(QStringLiteral("lesson.fwrt"), rtPageNote(QStringLiteral("ab#cd"), {rtnotetest::picture(20, 10, Qt::red)}));
    CEditFileRtController* page = open(path, false);
    ASSERT_NE(page, nullptr);
    page->m_EnterTextView()->setSelectedRange(1, 3); // "b#c"
    page->doSaveTheSelectStrs();
    GIAccordionViewControllerForCreateFile* dialog = newFileDialogIn(window->window.get());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->m_ChoosePath(), CFunction::getSaveGroupPath(QStringLiteral("script")));
    confirmNewFileIn(window->window.get(), QStringLiteral("kept"));
    const QString saved = CFunction::getSaveGroupPath(QStringLiteral("script")) + QStringLiteral("/kept.fwrt");
    CEditFileRtController* opened = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        // The current edit controller can still be the old page for a while, so the wait goes on
        // until it is a different one that has finished loading.
        opened = dynamic_cast<CEditFileRtController*>(CEditFileController::getEditFileController());
        return opened && opened != page && opened->isViewLoaded() && opened->isFullyLoaded();
    }));
    EXPECT_EQ(opened->m_FullPath(), saved);
    EXPECT_TRUE(opened->m_IsEdit());
    EXPECT_EQ(rtPageShown(opened), QStringLiteral("b#c"));
    EXPECT_EQ(page->m_FullPath(), path);
}

TEST_F(EditFileRtPage, TheNotePageSpeaksTheLanguage)
{
    const QString path = note(QString::fromUtf8("图.fwrt"),
                              rtPageNote(QString::fromUtf8("看这张图:\n#\n第二张 second\n#\nend"),
                                         {rtnotetest::picture(900, 500, QColor(40, 120, 200)),
                                          rtnotetest::picture(300, 200, QColor(220, 140, 30))}));
    for (int language : {1, 2}) {
        SCOPED_TRACE(language);
        // Set before the page is opened, so that its titles are made in this language.
        CLanguageManager::setGlobalLanguageType(language);
        CEditFileRtController* page = open(path, true);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->m_ShowTextButton()->title(), testsupport::text("go"));
        EXPECT_EQ(rtPageShown(page), QString::fromUtf8("看这张图:\n#\n第二张 second\n#\nend"));
        window->shot(QStringLiteral("richTextPage-") + (language == 1 ? QStringLiteral("zh") : QStringLiteral("en")));
        page->gotoBack();
        ASSERT_TRUE(gone());
    }
    // The language is global, so it is set back to 2 after the loop.
    CLanguageManager::setGlobalLanguageType(2);
}

// Save and Run while the note is being read say that it is still opening,
// and neither writes nor runs a part of it.
TEST_F(EditFileRtPage, SaveAndRunDuringTheLoadSayTheNoteIsStillOpening)
{
    const QByteArray bytes = rtPageNote(QStringLiteral("first\n#\nlast"), {rtnotetest::picture(40, 30, Qt::red)});
    const QString path = note(QStringLiteral("busy.fwrt"), bytes);
    CEditFileRtController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    QWindow* top = window->window->windowHandle();
    // Reads the alert at once instead of waiting for it, so the message must be up as soon as the
    // input is handled. It then closes the alert and waits until none is left, so that the next
    // check cannot see an old one.
    auto stillOpening = [] {
        platform::AlertController* alert = platform::AlertController::topAlert();
        const bool told = alert && alert->message() == testsupport::text("fileStillOpening").arg("busy.fwrt");
        if (alert)
            alert->pressAction(0);
        return told && testsupport::waitFor([] { return platform::AlertController::topAlert() == nullptr; });
    };
    // Opening the note again reads it anew; each input comes before its read.
    page->chooseOneFullPath(path, false);
    // The load must still be pending here. The key is therefore sent without a turn of the event
    // loop, in which the note could finish loading.
    ASSERT_FALSE(page->isFullyLoaded());
    page->m_EnterTextView()->getTextView()->setFocus();
    testsupport::keyWithNoTurn(top, Qt::Key_S, QStringLiteral("s"), Qt::ControlModifier);
    EXPECT_TRUE(stillOpening()) << "Ctrl+S during the load said nothing";

    // Waiting for the alert to close ran the event loop, and the load may have ended with it, so
    // the tap needs a new one.
    page->chooseOneFullPath(path, false);
    ASSERT_FALSE(page->isFullyLoaded());
    testsupport::tapAt(page->m_ShowTextButton());
    EXPECT_TRUE(stillOpening()) << "Run during the load said nothing";
    // Gives a run that was only queued by the tap the chance to show itself before its absence is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(CUseTextPopView::isShowTheUseScriptPopView()) << "a part of the note was run";

    ASSERT_TRUE(testsupport::waitFor([&] { return page->isFullyLoaded(); }));
    // Checked only after the load has ended, so a save put off until then would be noticed too.
    EXPECT_EQ(testsupport::readFile(path), bytes);
}
