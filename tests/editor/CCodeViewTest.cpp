#include "editor/engine/CLanguageAnalysis.h"
#include "editor/text/ACEAutocompleteInputView.h"
#include "editor/text/CAttributedText.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CLineNumTextViewForTheme.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/engine/CWordColorManager.h"
#include "editor/text/CYRLayoutManager.h"
#include "editor/text/CYRTextStorage.h"
#include "foundation/engine/CGlobals.h"
#include "platform/core/ColorContrast.h"
#include "platform/core/WorkQueue.h"
#include "tests/support/TestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBitArray>
#include <QClipboard>
#include <QHash>
#include <QLabel>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <atomic>

namespace {

// Every coloured run of every line: (position, length, colour); a run over
// joined lines of one paragraph counts once per line, without the line
// separator.
std::vector<std::tuple<int, int, QRgb>> colouredRuns(QTextDocument* doc)
{
    std::vector<std::tuple<int, int, QRgb>> runs;
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
        const QString text = b.text();
        for (const QTextLayout::FormatRange& r : b.layout()->formats()) {
            int from = r.start;
            const int end = r.start + r.length;
            while (from < end) {
                const int separator = int(text.indexOf(QChar::LineSeparator, from));
                const int to = separator < 0 || separator >= end ? end : separator;
                if (to > from)
                    runs.emplace_back(b.position() + from, to - from, r.format.foreground().color().rgb());
                from = to + 1;
            }
        }
    }
    std::sort(runs.begin(), runs.end());
    return runs;
}

struct ShownView {
    std::unique_ptr<CLineNumTextView> view = std::make_unique<CLineNumTextView>();
    ShownView()
    {
        view->resize(600, 400);
        view->setAutoCompleteViewToInputView();
        view->show();
        QApplication::setActiveWindow(view.get());
        view->getTextView()->setFocus();
        // The inline hint is only offered to a view that has the keyboard.
        EXPECT_TRUE(testsupport::waitFor([&] { return view->getTextView()->hasFocus(); }));
    }
    CUITextViewHighlighting* tv() const { return view->getTextView(); }
};

// Functions after head until the text passes atLeast units, then a last line.
QString codeOfFunctions(QString text, qsizetype atLeast)
{
    for (int i = 0; text.size() <= atLeast; ++i)
        text += QStringLiteral("def f%1(x=1):\n    '''doc'''\n    return x + %1  # c\n").arg(i);
    return text + QStringLiteral("last = 'end'\n");
}

auto wholeParse(const QString& text)
{
    CParserUnitList list;
    CLanguageAnalysis::parseWhole(list, text);
    return list.toList();
}

} // namespace

class CodeView : public ::testing::Test {
protected:
    void SetUp() override
    {
        CGlobals* g = CGlobals::getGlobals();
        g->setIsUseAutoComplete(true);
        g->setIsUseSignAutoComplete(true);
        CWordColorManager::getWordColorManager()->setIsUseWordcolor(true, false);
    }
};

TEST_F(CodeView, ColoursAfterEditsEqualColoursOfAWholeParse)
{
    CLineNumTextView view;
    const QString base = QString::fromUtf8("import os\n"
                                           "def f(x=1):\n"
                                           "    '''doc with\n"
                                           "    two lines'''\n"
                                           "    s = \"a\\\n"
                                           "b\"  # note\n"
                                           "    return 0x1F + len(s)\n");
    view.setText(base);
    view.getTextView()->syntaxTextStorage()->ensureColoured();
    QTextDocument* doc = view.getTextView()->document();
    const QStringList pieces = {"'''", "\"", "#", "\n", "\\\n", " = ", "os", "1", "class ", "x"};
    QRandomGenerator rng(77);
    for (int step = 0; step < 300; ++step) {
        const int len = doc->characterCount() - 1;
        int at = int(rng.bounded(len + 1));
        if (step % 2 == 0) {
            const int q = view.text().indexOf("'''");
            if (q >= 0)
                at = qMin(len, q + 2 + int(rng.bounded(6)));
        }
        const int removed = rng.bounded(2) ? qMin(len - at, int(rng.bounded(4))) : 0;
        QTextCursor c(doc);
        c.setPosition(at);
        c.setPosition(at + removed, QTextCursor::KeepAnchor);
        c.insertText(pieces[int(rng.bounded(int(pieces.size())))]);
        if (view.text().size() > 800) {
            view.setText(base);
            continue;
        }

        CLineNumTextView fresh;
        fresh.setText(view.text());
        fresh.getTextView()->syntaxTextStorage()->ensureColoured();
        ASSERT_EQ(view.text(), doc->toPlainText());
        ASSERT_EQ(colouredRuns(doc), colouredRuns(fresh.getTextView()->document()))
            << "step " << step << "\n" << view.text().toStdString();
    }
}

TEST_F(CodeView, AppendedTextIsColouredWhenShownAsAWholeParseColoursIt)
{
    // Output appended in pieces: a string that opens in one piece and closes
    // in a later one, CR LF line ends, and enough lines to leave the view.
    QStringList pieces;
    for (int i = 0; i < 300; ++i)
        pieces << QStringLiteral("line %1 = 'x' # c\n").arg(i);
    pieces << QStringLiteral("a = '''open\n") << QStringLiteral("still 12 inside\r\n")
           << QStringLiteral("closed''' 7\n") << QStringLiteral("t = 'abc\\\n") << QStringLiteral("def' 5\n")
           << QStringLiteral("import os\n");
    ShownView shown;
    CUITextViewHighlighting* tv = shown.tv();
    CYRTextStorage* storage = tv->syntaxTextStorage();
    // Each of the last pieces is shown as it comes: an open string is
    // coloured before the piece that closes it re-makes its paragraphs.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        storage->appendText(pieces[i]);
        if (i >= pieces.size() - 6) {
            tv->verticalScrollBar()->setValue(tv->verticalScrollBar()->maximum());
            tv->viewport()->grab();
        }
    }
    EXPECT_TRUE(storage->hasUncolouredBlocks());

    CLineNumTextView whole;
    whole.setText(pieces.join(QString()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    whole.getTextView()->syntaxTextStorage()->ensureColoured();
    ASSERT_EQ(shown.view->text(), whole.text());

    // A paint colours what it shows: the last paragraphs, not the first.
    QTextDocument* doc = tv->document();
    const QTextBlock last = doc->findBlock(int(shown.view->text().indexOf(QStringLiteral("import os"))));
    EXPECT_FALSE(last.layout()->formats().isEmpty());
    EXPECT_TRUE(doc->firstBlock().layout()->formats().isEmpty());

    storage->ensureColoured();
    EXPECT_FALSE(storage->hasUncolouredBlocks());
    EXPECT_EQ(colouredRuns(doc), colouredRuns(whole.getTextView()->document()));
}

TEST_F(CodeView, ALongTextKeepsItsLinesAndIsColouredWhereShown)
{
    // A string opened near the start and closed near the end, so that the
    // colours of the last lines depend on the first.
    QString text = QStringLiteral("import os\ns = '''open\n");
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("line %1 = 'x' # c\n").arg(i);
    text += QStringLiteral("closed''' 7\ndef f(x=1):\n    return 0x1F\n");
    ASSERT_GT(text.size(), CYRTextStorage::kColourAtOnceUnits);
    ShownView shown;
    CUITextViewHighlighting* tv = shown.tv();
    CYRTextStorage* storage = tv->syntaxTextStorage();
    shown.view->setText(QStringLiteral("old"));
    shown.view->setText(text);
    QTextDocument* doc = tv->document();
    EXPECT_EQ(shown.view->text(), text);
    EXPECT_EQ(doc->toPlainText(), text);
    EXPECT_EQ(doc->blockCount(), storage->lineCount());
    EXPECT_TRUE(storage->hasUncolouredBlocks());

    // A paint colours the first paragraphs, not the last.
    tv->viewport()->grab();
    EXPECT_FALSE(doc->firstBlock().layout()->formats().isEmpty());
    EXPECT_TRUE(doc->lastBlock().previous().layout()->formats().isEmpty());

    // An edit before the parse has gone through the text: the string now
    // closes at once and the rest changes colour.
    const int at = int(text.indexOf(QStringLiteral("open")));
    QTextCursor c(doc);
    c.setPosition(at);
    c.insertText(QStringLiteral("'''"));
    text.insert(at, QStringLiteral("'''"));
    EXPECT_EQ(shown.view->text(), text);
    storage->ensureColoured();
    EXPECT_FALSE(storage->hasUncolouredBlocks());

    CLineNumTextView whole;
    whole.setText(text);
    whole.getTextView()->syntaxTextStorage()->ensureColoured();
    EXPECT_EQ(colouredRuns(doc), colouredRuns(whole.getTextView()->document()));
}

// A long file put in whole shares paragraphs among its lines and is parsed
// on a worker: its units are a whole parse's, whether the worker's result is
// taken or an edit before it came made it stale. Lines are joined whatever
// their ends; a line end of another kind than most stays a paragraph break.
// The file's bytes, its line numbers and undo stay those of the file.
TEST_F(CodeView, ALongFileIsJoinedAndParsedOnAWorkerAsAWholeParse)
{
    const QString text = codeOfFunctions(QStringLiteral("import os\ns = 1\n"), CYRTextStorage::kParseOnWorkerUnits);
    // The file with its lines ended so; "mixed": CR LF, every 50th line LF.
    auto withEnds = [](const QString& t, const char* ends) {
        const QString end = QString::fromLatin1(ends);
        if (end == QLatin1String("\n"))
            return t;
        QString out;
        int line = 0;
        for (const QChar ch : t) {
            if (ch != QLatin1Char('\n'))
                out += ch;
            else if (end == QLatin1String("mixed"))
                out += ++line % 50 == 0 ? QStringLiteral("\n") : QStringLiteral("\r\n");
            else
                out += end;
        }
        return out;
    };
    struct Case {
        const char* name;
        const char* ends;
        QString edit; // put in near the start right after the open, or none
    };
    const Case cases[] = {{"taken", "\n", {}},
                          {"stale", "\n", QStringLiteral("'''")},
                          {"CR LF, taken", "\r\n", {}},
                          {"CR LF, stale", "\r\n", QStringLiteral("'''")},
                          {"CR", "\r", {}},
                          {"mostly CR LF, some LF", "mixed", QStringLiteral("'''")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShownView shown;
        CUITextViewHighlighting* tv = shown.tv();
        CYRTextStorage* storage = tv->syntaxTextStorage();
        QTextDocument* doc = tv->document();
        doc->setUndoRedoEnabled(false);
        shown.view->setFileText(withEnds(text, c.ends));
        doc->setUndoRedoEnabled(true);
        EXPECT_EQ(storage->lineCount(), text.count(QLatin1Char('\n')) + 1);
        EXPECT_LT(doc->blockCount() * 8, storage->lineCount());
        EXPECT_LT(storage->parsedTo(), text.size());
        QString expected = text;
        if (!c.edit.isEmpty()) {
            tv->replaceRange_withText(14, 0, c.edit);
            expected.insert(14, c.edit);
        }
        ASSERT_TRUE(testsupport::waitFor([&] { return storage->parsedTo() == expected.size(); }, 20000));
        EXPECT_EQ(shown.view->text(), expected);
        EXPECT_TRUE(storage->unitsParsedSoFar().toList() == wholeParse(expected));
        EXPECT_EQ(storage->fileText(), withEnds(expected, c.ends));
        // Each paragraph's first line number counts the lines before it.
        qint64 lines = 0;
        qint64 counted = 0;
        for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
            lines += QStringView(expected).mid(counted, b.position() - counted).count(QLatin1Char('\n'));
            counted = b.position();
            ASSERT_EQ(storage->firstLineOfParagraph(b), lines) << b.blockNumber();
        }
        while (doc->isUndoAvailable())
            doc->undo();
        EXPECT_EQ(storage->fileText(), withEnds(text, c.ends));
        EXPECT_TRUE(storage->parserUnitList().toList() == wholeParse(text));
    }
}

// A long file's text going in piece by piece while a worker parses it
// whole: the worker's units are taken when the text that went in is the one
// it parsed, whether they came before the last piece or after it. A load
// stopped half way, or an edit before the units came, gets them parsed
// anew. Either way the units end as a whole parse's and the plain copy as
// the file's text.
TEST_F(CodeView, AFileTextPutInByPiecesTakesTheWorkersParseWhenItMatches)
{
    const QString text = codeOfFunctions(QStringLiteral("import os\n"), 2 * CYRTextStorage::kParseOnWorkerUnits);
    enum class Then { ParseFirst, ParseLast, Stopped, Edited };
    struct Case {
        const char* name;
        const char* lineEnd;
        Then then;
    };
    const Case cases[] = {{"the parse comes before the last piece", "\n", Then::ParseFirst},
                          {"CR LF, the parse comes after the last piece", "\r\n", Then::ParseLast},
                          {"CR LF, the parse comes first", "\r\n", Then::ParseFirst},
                          {"stopped half way", "\n", Then::Stopped},
                          {"CR LF, edited before the parse came", "\r\n", Then::Edited}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString lineEnd = QString::fromLatin1(c.lineEnd);
        const QString file = QString(text).replace(QStringLiteral("\n"), lineEnd);
        ShownView shown;
        CUITextViewHighlighting* tv = shown.tv();
        CYRTextStorage* storage = tv->syntaxTextStorage();
        storage->setLineEnd(lineEnd);
        storage->reserveText(file.size());
        storage->holdParse(true);
        storage->parseFileTextOnWorker(file);
        const qsizetype end = c.then == Then::Stopped ? file.size() / 2 : file.size();
        constexpr qsizetype kPiece = 64 * 1024;
        qsizetype at = 0;
        while (at < end) {
            if (c.then == Then::ParseFirst && at + kPiece >= end) {
                // The worker's units arrive while the text still goes in.
                ASSERT_TRUE(platform::WorkQueue::shared().waitForDone(20000));
                QCoreApplication::processEvents();
            }
            at = storage->appendFileTextPiece(file, at, std::min(kPiece, end - at), nullptr, true);
        }
        EXPECT_LT(storage->parsedTo(), text.size() / 2) << "the parse waits while the text goes in";
        QSignalSpy behind(storage, &CYRTextStorage::parsedBehind);
        storage->holdParse(false);
        QString expected = text;
        if (c.then == Then::Stopped)
            expected = file.left(at).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (c.then == Then::Edited) {
            tv->replaceRange_withText(14, 0, QStringLiteral("'''"));
            expected.insert(14, QStringLiteral("'''"));
        }
        if (c.then == Then::ParseFirst) {
            EXPECT_EQ(storage->parsedTo(), expected.size()) << "taken as the parse was let go";
        }
        ASSERT_TRUE(testsupport::waitFor([&] { return storage->parsedTo() == expected.size(); }, 20000));
        if (c.then == Then::ParseLast) {
            EXPECT_EQ(behind.size(), 1) << "the worker's units came in one piece";
        }
        EXPECT_TRUE(storage->string() == expected);
        EXPECT_TRUE(storage->unitsParsedSoFar().toList() == wholeParse(expected));
        EXPECT_TRUE(storage->fileText() == QString(expected).replace(QStringLiteral("\n"), lineEnd));
        EXPECT_EQ(storage->lineCount(), expected.count(QLatin1Char('\n')) + 1);
    }
}

// Files of random lines with every kind of line end, separators and long
// lines, put in with their lines joined: the file's text comes back whole,
// the plain copy has one newline per line end, and each paragraph's first
// line number counts the lines before it.
TEST_F(CodeView, JoinedFileTextOfRandomLineEndsComesBackWhole)
{
    const QString pieces[] = {QStringLiteral("a"),    QStringLiteral("bc = 1"), QStringLiteral(" "),
                              QStringLiteral("\n"),   QStringLiteral("\n"),     QStringLiteral("\r\n"),
                              QStringLiteral("\r\n"), QStringLiteral("\r"),     QString(QChar::LineSeparator),
                              QString(QChar::ParagraphSeparator), QString(9000, QLatin1Char('x'))};
    ShownView shown;
    CYRTextStorage* storage = shown.tv()->syntaxTextStorage();
    QTextDocument* doc = shown.tv()->document();
    for (quint32 seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        QRandomGenerator random(seed);
        QString file;
        while (file.size() < 30000) {
            const int pick = int(random.bounded(int(std::size(pieces)) * 4));
            file += pick < int(std::size(pieces)) ? pieces[pick] : pieces[pick % 3];
        }
        shown.view->setFileText(QString());
        storage->setLineEnd(CYRTextStorage::mostCommonLineEnd(file));
        storage->appendFileText(file, nullptr, true);
        QString plain = file;
        plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        ASSERT_EQ(storage->fileText(), file);
        ASSERT_EQ(storage->string(), plain);
        EXPECT_EQ(storage->lineCount(), plain.count(QLatin1Char('\n')) + 1);
        qint64 lines = 0;
        qint64 counted = 0;
        for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
            lines += QStringView(plain).mid(counted, b.position() - counted).count(QLatin1Char('\n'));
            counted = b.position();
            ASSERT_EQ(storage->firstLineOfParagraph(b), lines) << b.blockNumber();
        }
    }
}

// A quote that opens a string to the end of a long file colours the
// paragraphs near it at once and the rest as they are shown; what is shown,
// and everything once coloured, matches the file coloured whole.
TEST_F(CodeView, AnEditReMakingTheRestOfALongFileColoursItAsShown)
{
    QString text = QStringLiteral("import os\n");
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral("x%1 = 'y' # c\n").arg(i);
    ShownView shown;
    CUITextViewHighlighting* tv = shown.tv();
    CYRTextStorage* storage = tv->syntaxTextStorage();
    shown.view->setText(text);
    storage->ensureColoured();
    ASSERT_FALSE(storage->hasUncolouredBlocks());

    QTextDocument* doc = tv->document();
    const int at = int(text.indexOf(QStringLiteral("x0")));
    QTextCursor c(doc);
    c.setPosition(at);
    c.insertText(QStringLiteral("'''"));
    text.insert(at, QStringLiteral("'''"));
    EXPECT_TRUE(storage->hasUncolouredBlocks());

    CLineNumTextView whole;
    whole.setText(text);
    whole.getTextView()->syntaxTextStorage()->ensureColoured();
    const auto runsOf = [](QTextDocument* d, int block) {
        const QTextBlock b = d->findBlockByNumber(block);
        std::vector<std::pair<int, QRgb>> runs;
        for (const QTextLayout::FormatRange& r : b.layout()->formats())
            runs.emplace_back(r.length, r.format.foreground().color().rgb());
        return runs;
    };
    // The end of the file, once shown, is a string.
    tv->verticalScrollBar()->setValue(tv->verticalScrollBar()->maximum());
    tv->viewport()->grab();
    const int last = doc->blockCount() - 2;
    EXPECT_EQ(runsOf(doc, last), runsOf(whole.getTextView()->document(), last));
    EXPECT_EQ(runsOf(doc, 1), runsOf(whole.getTextView()->document(), 1));

    storage->ensureColoured();
    EXPECT_FALSE(storage->hasUncolouredBlocks());
    EXPECT_EQ(colouredRuns(doc), colouredRuns(whole.getTextView()->document()));
}

// A long file's text goes in piece by piece: a piece ends after a line end,
// and a line longer than a piece is never cut between CR and LF or between
// the halves of a pair, so the view holds the lines of a text put in whole.
TEST_F(CodeView, ATextPutInByPiecesKeepsTheLinesOfTheWholeText)
{
    struct Case {
        const char* name;
        QString text;
        qsizetype maxUnits;
    };
    const Case cases[] = {
        {"lines", QStringLiteral("ab\ncd\nef\n"), 4},
        {"CR LF at a cut", QStringLiteral("abc\r\ndef\r\n"), 4},
        {"CR LF in a long line", QStringLiteral("abcdefgh\r\nij"), 9},
        {"a pair at a cut", QStringLiteral("ab😀cd😀\n"), 3},
        {"one long line", QStringLiteral("x").repeated(50), 7},
        {"CR LF in pieces of one unit", QStringLiteral("ab\r\ncd\r\n\r\nx"), 1},
        {"a pair in pieces of one unit", QStringLiteral("a😀\r😀"), 1},
    };
    for (const Case& c : cases) {
        CLineNumTextView pieces;
        CYRTextStorage* storage = pieces.getTextView()->syntaxTextStorage();
        for (qsizetype at = 0; at < c.text.size();) {
            const qsizetype next = storage->appendFileTextPiece(c.text, at, c.maxUnits);
            ASSERT_GT(next, at) << c.name;
            EXPECT_LE(next - at, std::max<qsizetype>(c.maxUnits, 2)) << c.name;
            EXPECT_FALSE(c.text.at(next - 1).isHighSurrogate()) << c.name;
            at = next;
        }
        CLineNumTextView whole;
        whole.setText(c.text);
        EXPECT_EQ(pieces.text(), whole.text()) << c.name;
        EXPECT_EQ(pieces.getTextView()->document()->blockCount(), whole.getTextView()->document()->blockCount())
            << c.name;
    }
}

TEST_F(CodeView, OutputLinesShareParagraphsButKeepTheirLines)
{
    ShownView shown;
    CUITextViewHighlighting* tv = shown.tv();
    CYRTextStorage* storage = tv->syntaxTextStorage();
    QString all;
    for (int i = 0; i < 5000; ++i)
        all += QStringLiteral("out %1\n").arg(i);
    // Pieces that end inside a line, and one carrying a line separator.
    const QStringList pieces{all.left(7), all.mid(7, 30000), all.mid(30007), QStringLiteral("a\u2028b\nlast")};
    for (const QString& piece : pieces)
        storage->appendText(piece);
    const QString expected = all + QStringLiteral("a\nb\nlast");
    EXPECT_EQ(shown.view->text(), expected);
    EXPECT_EQ(tv->document()->toPlainText(), expected);
    EXPECT_EQ(storage->lineCount(), 5003);
    EXPECT_LT(tv->document()->blockCount(), 500);

    // Each paragraph knows the lines before it; a position knows its line.
    QTextDocument* doc = tv->document();
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
        ASSERT_EQ(storage->firstLineOfParagraph(b), expected.left(b.position()).count(QLatin1Char('\n')));
    const qint64 at = expected.indexOf(QStringLiteral("out 4321\n"));
    EXPECT_EQ(storage->lineRangeAt(at + 3), std::make_pair(at, qint64(9)));

    // The end is reachable by scrolling before any paragraph was laid out.
    tv->verticalScrollBar()->setValue(tv->verticalScrollBar()->maximum());
    tv->viewport()->grab();
    QTextCursor c(doc);
    c.setPosition(int(expected.indexOf(QStringLiteral("last"))));
    EXPECT_TRUE(tv->viewport()->rect().contains(tv->cursorRect(c).center()));

    // A triple click selects one line.
    c.setPosition(int(expected.indexOf(QStringLiteral("out 4995"))) + 2);
    const QPoint point = tv->cursorRect(c).center();
    QTest::mouseDClick(tv->viewport(), Qt::LeftButton, {}, point);
    QTest::mousePress(tv->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(tv->viewport(), Qt::LeftButton, {}, point);
    EXPECT_EQ(tv->textCursor().selectedText(), QStringLiteral("out 4995"));

    // Text typed after the output ends in a paragraph of its own; the output
    // before it is untouched.
    tv->setSelectedRange(shown.view->text().size(), 0);
    tv->userChange(shown.view->text().size(), 0, QStringLiteral("\ntyped"));
    EXPECT_EQ(shown.view->text(), expected + QStringLiteral("\ntyped"));
    EXPECT_EQ(storage->lineCount(), 5004);
}

TEST_F(CodeView, LongOutputIsParsedBehindAndColouredAsAWholeParse)
{
    QString big;
    for (int i = 0; i < 800; ++i)
        big += QStringLiteral("row %1 'str' # note\n").arg(i);
    big += QStringLiteral("s = '''opens\n");
    for (int i = 0; i < 400; ++i)
        big += QStringLiteral("inside %1\n").arg(i);
    const QString tail = QStringLiteral("closes''' 42\nfor x in y: pass\n");

    for (const bool typeBeforeParsed : {false, true}) {
        SCOPED_TRACE(typeBeforeParsed ? "typed before parsed" : "parsed behind");
        ShownView shown;
        CUITextViewHighlighting* tv = shown.tv();
        CYRTextStorage* storage = tv->syntaxTextStorage();
        storage->appendText(big);
        storage->appendText(tail);
        EXPECT_LT(storage->parsedTo(), shown.view->text().size()) << "a long output is not parsed at once";
        QString expected = big + tail;
        if (typeBeforeParsed) {
            // An edit parses what waits first.
            tv->userChange(shown.view->text().size(), 0, QStringLiteral("x = 1"));
            expected += QStringLiteral("x = 1");
            EXPECT_EQ(storage->parsedTo(), expected.size());
        } else {
            EXPECT_TRUE(testsupport::waitFor([&] { return storage->parsedTo() == expected.size(); }));
        }
        CLineNumTextView whole;
        whole.setText(expected);
        EXPECT_EQ(storage->unitsParsedSoFar().toList(),
                  whole.getTextView()->syntaxTextStorage()->parserUnitList().toList());
        storage->ensureColoured();
        whole.getTextView()->syntaxTextStorage()->ensureColoured();
        EXPECT_EQ(colouredRuns(tv->document()), colouredRuns(whole.getTextView()->document()));
    }

    // Clearing drops what waits unparsed.
    ShownView shown;
    CYRTextStorage* storage = shown.tv()->syntaxTextStorage();
    storage->appendText(big);
    shown.tv()->document()->clear();
    EXPECT_EQ(storage->parsedTo(), 0);
    EXPECT_TRUE(storage->unitsParsedSoFar().isEmpty());
    storage->appendText(QStringLiteral("x = 1\n"));
    EXPECT_EQ(storage->parserUnitList().count(), 2);

    // A line of output too long to colour is shown in the text colour, in
    // every paragraph it is cut into; the next line is coloured.
    QString numbers;
    for (int i = 0; numbers.size() < 70000; ++i)
        numbers += QString::number(i) + QStringLiteral(", ");
    storage->appendText(numbers + QStringLiteral("\n42\n"));
    ASSERT_TRUE(testsupport::waitFor([&] { return storage->parsedTo() == shown.view->text().size(); }));
    shown.tv()->verticalScrollBar()->setValue(shown.tv()->verticalScrollBar()->maximum());
    shown.tv()->viewport()->grab();
    QTextDocument* doc = shown.tv()->document();
    const int at = int(shown.view->text().indexOf(numbers));
    ASSERT_GT(doc->findBlock(at + int(numbers.size())).blockNumber(), doc->findBlock(at).blockNumber());
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
        storage->colourBlock(b); // as the paint of each paragraph does
    for (QTextBlock b = doc->findBlock(at); b.position() < at + numbers.size(); b = b.next())
        EXPECT_TRUE(b.layout()->formats().isEmpty()) << b.blockNumber();
    EXPECT_FALSE(doc->findBlock(int(shown.view->text().size()) - 2).layout()->formats().isEmpty());
}

// A long output line is shown in paragraphs of bounded length, each cut
// standing in for one character of the line; everything that gives text or
// positions back still sees the one line: the text, line numbers, copy,
// search, the PDF text, and the parser units, which come in parts too.
TEST_F(CodeView, ALongOutputLineIsCutIntoParagraphsAndStaysOneLine)
{
    // Tokens that the parts' stops and the cuts may meet: strings with
    // spaces, operators of three characters, a comment at the end.
    QString tokens;
    QRandomGenerator random(7);
    const QStringList words{QStringLiteral("12345"), QStringLiteral("name_x"), QStringLiteral("'a b, c'"),
                            QStringLiteral("**="), QStringLiteral("..."), QStringLiteral("=="), QStringLiteral(", "),
                            QStringLiteral("\U0001F600"), QStringLiteral(" ")};
    while (tokens.size() < 100000)
        tokens += words.at(random.bounded(int(words.size())));
    tokens += QStringLiteral(" # end");
    struct Case {
        const char* what;
        QString line;
    };
    const Case cases[] = {
        {"spaces", tokens},
        {"no space", QString(30000, QLatin1Char('x')) + QStringLiteral("\U0001F600") + QString(30000, QLatin1Char('y'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShownView shown;
        CUITextViewHighlighting* tv = shown.tv();
        CYRTextStorage* storage = tv->syntaxTextStorage();
        const QString expected = QStringLiteral("before\n") + c.line + QStringLiteral("\nafter = 1\n");
        // In pieces as the runner shows them, never inside a character.
        for (qsizetype at = 0; at < expected.size();) {
            qsizetype n = std::min<qsizetype>(expected.size() - at, 1 + random.bounded(20000));
            if (expected.at(at + n - 1).isHighSurrogate())
                ++n;
            storage->appendText(expected.mid(at, n));
            at += n;
        }
        QTextDocument* doc = tv->document();
        EXPECT_EQ(shown.view->text(), expected);
        EXPECT_EQ(doc->characterCount() - 1, expected.size());
        EXPECT_EQ(storage->lineCount(), 4);
        int cuts = 0;
        int continued = 0;
        for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
            EXPECT_LE(b.length(), 2 * CYRTextStorage::kUnitsPerLongLineParagraph) << b.blockNumber();
            EXPECT_EQ(storage->firstLineOfParagraph(b), expected.left(b.position()).count(QLatin1Char('\n')));
            continued += storage->continuesLine(b) ? 1 : 0;
            const QChar cut = storage->cutCharacterAfter(b);
            if (!cut.isNull()) {
                ++cuts;
                EXPECT_EQ(cut, expected.at(b.position() + b.length() - 1));
                EXPECT_FALSE(cut.isSurrogate());
            }
        }
        EXPECT_GE(cuts, 7);
        EXPECT_EQ(continued, cuts);

        // The parts parsed behind give the units of a whole parse.
        ASSERT_TRUE(testsupport::waitFor([&] { return storage->parsedTo() == expected.size(); }, 10000));
        CLineNumTextView whole;
        whole.setText(expected);
        EXPECT_EQ(storage->unitsParsedSoFar().toList(), whole.getTextView()->syntaxTextStorage()->parserUnitList().toList());

        // A copy of the whole text and of a part across a cut.
        tv->selectAll();
        tv->copy();
        EXPECT_EQ(QApplication::clipboard()->text(), expected);
        const QTextBlock second = doc->findBlock(int(expected.indexOf(c.line)) + 1).next();
        ASSERT_TRUE(storage->continuesLine(second));
        tv->setSelectedRange(second.position() - 5, 10);
        tv->copy();
        EXPECT_EQ(QApplication::clipboard()->text(), expected.mid(second.position() - 5, 10));

        // A search over a cut finds the text on both sides of it.
        qint64 from = second.position() - 3;
        qint64 to = second.position() + 3;
        from -= expected.at(from).isLowSurrogate() ? 1 : 0;
        to += expected.at(to - 1).isHighSurrogate() ? 1 : 0;
        CGlobals::getGlobals()->setSearchType(0);
        tv->scrollToString(expected.mid(from, to - from), CYRTextViewForSearch::changeOptions(false),
                           {from, expected.size() - from});
        ASSERT_FALSE(tv->sortedRanges().empty());
        EXPECT_EQ(tv->sortedRanges().front(), std::make_pair(from, to - from));

        EXPECT_EQ(CAttributedText::fromTextView(tv).text, expected);

        // The end shows, and the paint draws the cut characters.
        tv->verticalScrollBar()->setValue(tv->verticalScrollBar()->maximum());
        tv->viewport()->grab();
        QTextCursor end(doc);
        end.setPosition(int(expected.indexOf(QStringLiteral("after"))));
        EXPECT_TRUE(tv->viewport()->rect().contains(tv->cursorRect(end).center()));
        // Every line of a paragraph after which a character is drawn keeps
        // room for it.
        const QFontMetricsF metrics(doc->defaultFont());
        int drawn = 0;
        for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
            const QChar cut = storage->cutCharacterAfter(b);
            if (cut.isNull() || cut == QLatin1Char(' ') || b.layout()->lineCount() == 0)
                continue;
            ++drawn;
            for (int i = 0; i < b.layout()->lineCount(); ++i) {
                const QTextLine line = b.layout()->lineAt(i);
                EXPECT_LE(line.x() + line.naturalTextWidth() + metrics.horizontalAdvance(cut), tv->viewport()->width());
            }
        }
        if (QLatin1String(c.what) == QLatin1String("no space")) {
            EXPECT_GT(drawn, 0);
        }
    }
}

// A line without spaces that goes on over several appends is cut where it
// reaches the bound, also in an append that did not begin it.
TEST_F(CodeView, ALineGoingOnOverAppendsIsCutAtTheBound)
{
    for (const int first : {3000, 6000}) {
        SCOPED_TRACE(first);
        ShownView shown;
        CYRTextStorage* storage = shown.tv()->syntaxTextStorage();
        const QString line = QString(first, QLatin1Char('x')) + QString(9000, QLatin1Char('y'));
        storage->appendText(line.left(first));
        storage->appendText(line.mid(first));
        EXPECT_EQ(shown.view->text(), line);
        const QTextBlock head = shown.tv()->document()->firstBlock();
        EXPECT_EQ(head.length(), CYRTextStorage::kUnitsPerLongLineParagraph + 1);
        EXPECT_EQ(storage->cutCharacterAfter(head), line.at(CYRTextStorage::kUnitsPerLongLineParagraph));
    }
}

// A file's long line is cut into paragraphs as an output line is, and stays
// one line of the file through typed keys, new lines, removed cut
// characters, a typed selection over a cut, their undo and their redo. It
// keeps the text colour; the lines around it are coloured.
TEST_F(CodeView, AFilesLongLineIsCutAndEditsKeepItsText)
{
    QString spaced;
    while (spaced.size() < 150000)
        spaced += QStringLiteral("word_%1 + ").arg(spaced.size());
    struct Case {
        const char* what;
        QString line;
    };
    const Case cases[] = {
        {"spaces", QStringLiteral("y = ") + spaced + QStringLiteral("1")},
        {"no space", QStringLiteral("x = \"") + QString(150000, QLatin1Char('a')) + QStringLiteral("\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShownView shown;
        CUITextViewHighlighting* tv = shown.tv();
        CYRTextStorage* storage = tv->syntaxTextStorage();
        QTextDocument* doc = tv->document();
        const QString original = QStringLiteral("import os\n") + c.line + QStringLiteral("\nafter = 1\n");
        // As a file is loaded: no step to undo.
        doc->setUndoRedoEnabled(false);
        shown.view->setText(original);
        doc->setUndoRedoEnabled(true);
        EXPECT_EQ(shown.view->text(), original);
        EXPECT_EQ(storage->lineCount(), 4);
        int cuts = 0;
        for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
            EXPECT_LE(b.length(), 2 * CYRTextStorage::kUnitsPerLongLineParagraph) << b.blockNumber();
            cuts += storage->cutCharacterAfter(b).isNull() ? 0 : 1;
        }
        EXPECT_GE(cuts, 10);

        storage->ensureColoured();
        const qsizetype lineAt = original.indexOf(c.line);
        EXPECT_FALSE(doc->firstBlock().layout()->formats().isEmpty());
        EXPECT_FALSE(doc->lastBlock().previous().layout()->formats().isEmpty());
        for (QTextBlock b = doc->findBlock(int(lineAt)); b.position() < lineAt + c.line.size(); b = b.next())
            EXPECT_TRUE(b.layout()->formats().isEmpty()) << b.blockNumber();

        // Cuts by their position in the text.
        auto cutAfter = [&](int paragraph) {
            const QTextBlock b = doc->findBlockByNumber(paragraph);
            EXPECT_FALSE(storage->cutCharacterAfter(b).isNull()) << paragraph;
            return int(b.position() + b.length() - 1);
        };
        QString expected = original;
        auto edit = [&](int at, int removed, const QString& added) {
            tv->replaceRange_withText(at, removed, added);
            expected.replace(at, removed, added);
            ASSERT_EQ(shown.view->text(), expected) << at << " " << removed << " " << added.toStdString();
        };
        const int lineEnd = int(lineAt + c.line.size());
        // A key typed at the end of the line, as a user types it.
        tv->setSelectedRange(lineEnd, 0);
        QTest::keyClick(tv, Qt::Key_B);
        expected.insert(lineEnd, QLatin1Char('b'));
        ASSERT_EQ(shown.view->text(), expected);
        edit(cutAfter(1) + 1, 0, QStringLiteral("\n"));   // a new line just after a cut
        edit(cutAfter(4) - 20, 0, QStringLiteral("\n"));  // and inside a cut paragraph
        edit(cutAfter(5) - 30, 0, QStringLiteral("z"));
        edit(cutAfter(6), 1, QString());                  // a cut character removed
        const int seventh = cutAfter(7);
        edit(seventh - 3, 6, QStringLiteral("Z"));        // a selection over a cut typed over
        const int next = cutAfter(8);
        edit(next - 40, 0, QStringLiteral("\n"));         // a new line in a paragraph,
        edit(next + 1, 1, QString());                     // the cut after it removed,
        edit(next - 40, 1, QString());                    // and the new line removed
        edit(cutAfter(9) + 1, 0, QStringLiteral("(q)\n"));
        // A new line inside a cut paragraph, the cut before it removed, the
        // new line removed, and that undone: the new line is back as a line
        // end, in the text and in a copy, and the cut stays removed.
        const int cut = cutAfter(11);
        edit(cut + 40, 0, QStringLiteral("\n"));
        edit(cut, 1, QString());
        const QString beforeJoin = expected;
        edit(cut + 39, 1, QString());
        const QString joined = expected;
        doc->undo();
        expected = beforeJoin;
        ASSERT_EQ(shown.view->text(), expected);
        EXPECT_EQ(storage->fileText(), expected);
        tv->selectAll();
        tv->copy();
        EXPECT_EQ(QApplication::clipboard()->text(), expected);

        // Undo takes the file back to its text, redo to the edited one.
        while (doc->isUndoAvailable()) {
            doc->undo();
            ASSERT_EQ(doc->characterCount() - 1, shown.view->text().size());
        }
        EXPECT_EQ(shown.view->text(), original);
        while (doc->isRedoAvailable())
            doc->redo();
        expected = joined;
        EXPECT_EQ(shown.view->text(), expected);
        EXPECT_EQ(storage->lineCount(), expected.count(QLatin1Char('\n')) + 1);
    }
}

// Seeded random edits over a text with cut lines and line ends of every
// kind: typed characters, new lines, removals and replacements across cuts,
// undo and redo. After every step the text, the lines and the file's text
// equal a plain reference kept beside it; every so often a copy of all does.
TEST_F(CodeView, RandomEditsUndoAndRedoOverCutLinesKeepTheText)
{
    ShownView shown;
    CUITextViewHighlighting* tv = shown.tv();
    CYRTextStorage* storage = tv->syntaxTextStorage();
    QTextDocument* doc = tv->document();
    QString word;
    while (word.size() < 30000)
        word += QStringLiteral("ab%1 ").arg(word.size() % 97);
    const QString spaceless(26000, QLatin1Char('q'));
    // The file: CR LF lines mostly, one LF and one CR line, two long lines.
    const QString file = QStringLiteral("import os\r\nx = '") + spaceless + QStringLiteral("'\r\nlone\nend\r") + word
        + QStringLiteral("\r\nlast = 1\r\n");
    doc->setUndoRedoEnabled(false);
    shown.view->setFileText(file);
    doc->setUndoRedoEnabled(true);
    ASSERT_EQ(storage->fileText(), file);
    QString reference = file;
    reference.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    reference.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ASSERT_EQ(shown.view->text(), reference);

    // The reference after each undo step; an edit that the document joins
    // to the step before it adds none.
    std::vector<QString> states{reference};
    size_t now = 0;
    bool stepAdded = false;
    QObject::connect(doc, &QTextDocument::undoCommandAdded, [&] { stepAdded = true; });
    QRandomGenerator random(55);
    auto cuts = [&] {
        std::vector<int> at;
        for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
            if (!storage->cutCharacterAfter(b).isNull())
                at.push_back(b.position() + b.length() - 1);
        }
        return at;
    };
    // Near a cut most of the time.
    auto somewhere = [&]() -> int {
        const std::vector<int> at = cuts();
        const int size = int(reference.size());
        if (at.empty() || random.bounded(4) == 0)
            return int(random.bounded(size + 1));
        return qBound(0, at[random.bounded(int(at.size()))] + int(random.bounded(9)) - 4, size);
    };
    ASSERT_GE(cuts().size(), 5u);
    for (int step = 0; step < 3000; ++step) {
        const int kind = int(random.bounded(10));
        QString what;
        if (kind < 6) {
            const int at = somewhere();
            int removed = 0;
            QString added;
            switch (kind) {
            case 0: added = QString(QChar(u'a' + random.bounded(26))); break;
            case 1: added = QStringLiteral("\n"); break;
            case 2: removed = 1; break;
            case 3: removed = int(random.bounded(12)); break;
            case 4: removed = int(random.bounded(12)); added = QStringLiteral("Z\n"); break;
            default: added = QStringLiteral("(x)"); break;
            }
            removed = std::min(removed, int(reference.size()) - at);
            if (removed == 0 && added.isEmpty())
                continue;
            stepAdded = false;
            tv->replaceRange_withText(at, removed, added);
            reference.replace(at, removed, added);
            if (stepAdded) {
                states.resize(++now);
                states.push_back(reference);
            } else {
                states[now] = reference;
            }
            what = QStringLiteral("edit %1 -%2 +%3").arg(at).arg(removed).arg(added.size());
        } else if (kind < 9 && doc->isUndoAvailable()) {
            doc->undo();
            reference = states.at(--now);
            what = QStringLiteral("undo");
        } else if (doc->isRedoAvailable()) {
            doc->redo();
            reference = states.at(++now);
            what = QStringLiteral("redo");
        } else {
            continue;
        }
        ASSERT_EQ(shown.view->text(), reference) << step << " " << what.toStdString();
        // The line of the caret and of a place elsewhere, as a search finds them.
        for (const qint64 p : {qint64(tv->textCursor().position()), qint64(step * 7919 % (reference.size() + 1))}) {
            const qint64 start = p == 0 ? 0 : reference.lastIndexOf(QLatin1Char('\n'), p - 1) + 1;
            const qint64 newline = reference.indexOf(QLatin1Char('\n'), p);
            const qint64 end = newline < 0 ? reference.size() + 1 : newline + 1;
            ASSERT_EQ(storage->lineRangeAt(p), std::make_pair(start, end - start)) << step << " " << what.toStdString();
        }
        ASSERT_EQ(storage->lineCount(), reference.count(QLatin1Char('\n')) + 1) << step;
        ASSERT_EQ(doc->characterCount() - 1, reference.size()) << step;
        if (step % 100 == 0) {
            tv->selectAll();
            tv->copy();
            ASSERT_EQ(QApplication::clipboard()->text(), reference) << step;
        }
    }
    // The file's own line ends stay where no edit reached: the first line
    // still ends in CR LF, and new lines take it too.
    EXPECT_TRUE(storage->fileText().startsWith(QStringLiteral("import os\r\n")));
    QString saved = storage->fileText();
    EXPECT_EQ(saved.count(QLatin1Char('\r')) + saved.count(QLatin1Char('\n')) - saved.count(QLatin1String("\r\n")),
              reference.count(QLatin1Char('\n')));
    saved.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    saved.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    EXPECT_EQ(saved, reference);
}

// Where a wrapped line may begin, marked by '|' in each case.
TEST(CodeLineStarts, BetweenWordsOfCodeNeverInsideNamesNumbersOrStrings)
{
    const char* const cases[] = {
        "    |return |_process_class(|cls_or_fn.|__dataclass_transform__, |init)",
        "parser.|add_argument(|\"--order\", |default=|\"order_default\")",
        "x |= |\"a |b\" |+ |f'c' |+ |3.14 |** |2",
        "a==|b |# |don't |stop: |x(|y)",
        "print(|'return |f(|a.|b)')",
        "print(|'中|文|字')",
        "s |= |'it\\'s |here' |# |done",
    };
    for (const char* marked : cases) {
        SCOPED_TRACE(marked);
        QString text;
        QList<int> expected;
        for (const QChar c : QString::fromUtf8(marked)) {
            if (c == QLatin1Char('|'))
                expected << int(text.size());
            else
                text += c;
        }
        const QBitArray starts = CYRLayoutManager::codeLineStarts(text);
        QList<int> found;
        for (int i = 0; i < starts.size(); ++i) {
            if (starts.testBit(i))
                found << i;
        }
        EXPECT_EQ(found, expected);
    }
}

// A narrow view wraps code lines between words; a word alone wider than the
// view is the only thing cut.
TEST_F(CodeView, LongLinesWrapBetweenWords)
{
    const QString wide = QString(120, QLatin1Char('w'));
    const QStringList lines{
        QStringLiteral("    return _process_class(cls_or_fn.__dataclass_transform__, init, repr=True, eq=True)"),
        QStringLiteral("    parser.add_argument(\"--order\", default=\"order_default\", help=\"how rows are ordered\")"),
        QStringLiteral("x = ") + wide + QStringLiteral(" + 1"),
    };
    ShownView shown;
    CUITextViewHighlighting* tv = shown.tv();
    // About 32 columns: every name and string fits on a line.
    shown.view->resize(shown.view->width() - tv->viewport()->width()
                           + 32 * QFontMetrics(tv->font()).horizontalAdvance(QLatin1Char('m')),
                       400);
    tv->setText(lines.join(QLatin1Char('\n')));
    QAbstractTextDocumentLayout* layout = tv->document()->documentLayout();
    const qreal width = tv->viewport()->width();
    for (QTextBlock b = tv->document()->firstBlock(); b.isValid(); b = b.next()) {
        layout->blockBoundingRect(b);
        const QString text = b.text();
        SCOPED_TRACE(text.toStdString());
        const QBitArray starts = CYRLayoutManager::codeLineStarts(text);
        QTextLayout* tl = b.layout();
        ASSERT_GT(tl->lineCount(), 2);
        EXPECT_EQ(b.lineCount(), tl->lineCount());
        for (int i = 1; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            const int start = line.textStart();
            // A line begins between words, or inside the wide word, which
            // then fills the whole line before.
            if (!starts.testBit(start)) {
                EXPECT_EQ(text.mid(start - 1, 2), QStringLiteral("ww")) << start;
            }
            EXPECT_LE(tl->lineAt(i - 1).naturalTextWidth(), width);
        }
    }
    // The wide word begins a line of its own.
    const QTextBlock third = tv->document()->findBlockByNumber(2);
    EXPECT_EQ(third.layout()->lineAt(1).textStart(), 4);
    for (const char* whole : {"cls_or_fn.", "__dataclass_transform__", "\"--order\"", "\"order_default\""}) {
        const QString word = QString::fromUtf8(whole);
        for (QTextBlock b = tv->document()->firstBlock(); b.isValid(); b = b.next()) {
            const int at = int(b.text().indexOf(word));
            if (at < 0)
                continue;
            const QTextLayout* tl = b.layout();
            EXPECT_EQ(tl->lineForTextPosition(at).lineNumber(), tl->lineForTextPosition(at + int(word.size()) - 1).lineNumber())
                << whole;
        }
    }
}

TEST_F(CodeView, ColourClassesAndSwitchingColouringOff)
{
    CLineNumTextView view;
    view.setText("import os\nx = 12  # c\ns = 'str'\n");
    view.getTextView()->syntaxTextStorage()->ensureColoured();
    const CWordColorManager* m = CWordColorManager::getWordColorManager();
    auto colourAt = [&](int pos) -> QColor {
        const QTextBlock b = view.getTextView()->document()->findBlock(pos);
        for (const auto& r : b.layout()->formats())
            if (pos - b.position() >= r.start && pos - b.position() < r.start + r.length)
                return r.format.foreground().color();
        return {};
    };
    const QString t = view.text();
    // Each class in its colour, as far as it reads on the view's background.
    const QColor back = view.getTextView()->palette().color(QPalette::Base);
    const auto shown = [&](const QColor& c) { return platform::ColorContrast::readable(c, {back}); };
    EXPECT_EQ(colourAt(t.indexOf("import")), shown(m->getKeyWordColor()));
    EXPECT_EQ(colourAt(t.indexOf("os")), shown(m->getObjectColor()));
    EXPECT_EQ(colourAt(t.indexOf("12")), shown(m->getDigiterColor()));
    EXPECT_EQ(colourAt(t.indexOf("# c") + 2), shown(m->getCommentsColor()));
    EXPECT_EQ(colourAt(t.indexOf("'str'") + 4), shown(m->getStringColor()));
    for (const QColor& c : {colourAt(t.indexOf("import")), colourAt(t.indexOf("os")), colourAt(t.indexOf("12")),
                            colourAt(t.indexOf("# c") + 2), colourAt(t.indexOf("'str'") + 4)})
        EXPECT_GE(platform::ColorContrast::ratio(c, back), platform::ColorContrast::kText) << c.name().toStdString();
    EXPECT_FALSE(colourAt(t.indexOf("x =")).isValid()) << "assigned names keep the text colour";

    CWordColorManager::getWordColorManager()->setIsUseWordcolor(false, false);
    view.refreshAllTextColorAndFont();
    EXPECT_TRUE(colouredRuns(view.getTextView()->document()).empty());
    CWordColorManager::getWordColorManager()->setIsUseWordcolor(true, false);
}

TEST_F(CodeView, TypingRules)
{
    struct Case {
        const char* text;
        int caret;
        const char* type; // typed text; "\b" is backspace
        const char* want; // "|" marks the caret
    };
    const std::vector<Case> cases = {
        {"", 0, "\t", "    |"},
        {"", 0, "(", "(|)"},
        {"", 0, "(x)", "(x)|"},
        {"", 0, "\"", "\"|\""},
        {"a", 1, "\"\"", "a\"\"|"},
        {"    def f():", 12, "\n", "    def f():\n        |"},
        {"x = {", 5, "\n", "x = {\n    |"},
        {"x = {}", 5, "\n", "x = {\n    |\n}"},
        {"  y = 1", 7, "\n", "  y = 1\n  |"},
        {"\tif x:", -1, "\n", "    if x:\n        |"},
        {"        ", 8, "\b", "    |"},
        {"()", 1, "\b", "|"},
        {"(a)", 2, "\b", "(|)"},
        {"ab", 2, "\b", "a|"},
    };
    for (const Case& c : cases) {
        CLineNumTextView view;
        view.setText(QString::fromUtf8(c.text));
        CUITextView* tv = view.getTextView();
        tv->setSelectedRange(c.caret < 0 ? view.text().size() : c.caret, 0);
        for (const QChar ch : QString::fromUtf8(c.type)) {
            const qint64 at = tv->selectedLocation();
            if (ch == QLatin1Char('\b'))
                tv->userChange(at - 1, 1, QString());
            else
                tv->userChange(at, tv->selectedLength(), QString(ch));
        }
        QString got = view.text();
        got.insert(tv->selectedLocation(), QLatin1Char('|'));
        EXPECT_EQ(got.toStdString(), c.want) << "text \"" << c.text << "\" typing \"" << c.type << "\"";
    }
}

TEST_F(CodeView, FullWidthCharacterCannotReplaceAsciiPunctuation)
{
    CLineNumTextView view;
    view.setText("a,b");
    CUITextView* tv = view.getTextView();
    EXPECT_FALSE(tv->userChange(1, 1, QString::fromUtf8("，")));
    EXPECT_EQ(view.text(), "a,b");
    EXPECT_TRUE(tv->userChange(0, 1, QString::fromUtf8("中")));
    EXPECT_EQ(view.text(), QString::fromUtf8("中,b"));
    EXPECT_TRUE(view.getIsChangeText());
}

TEST_F(CodeView, KeysPasteAndCutGoThroughTheTypingRules)
{
    ShownView s;
    s.view->setText("");
    QTest::keyClicks(s.tv(), "if x(");
    EXPECT_EQ(s.view->text(), "if x()");
    QTest::keyClick(s.tv(), Qt::Key_ParenRight);
    QTest::keyClick(s.tv(), Qt::Key_Colon);
    QTest::keyClick(s.tv(), Qt::Key_Return);
    // The hint could swallow Return only after a completion was shown.
    EXPECT_EQ(s.view->text(), "if x():\n    ");
    QTest::keyClick(s.tv(), Qt::Key_Tab);
    QTest::keyClick(s.tv(), Qt::Key_Backspace);
    EXPECT_EQ(s.view->text(), "if x():\n    ");

    QApplication::clipboard()->setText("\tpass");
    QTest::keyClick(s.tv(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(s.view->text(), "if x():\n    \tpass") << "paste is one change: taken as it is";
    s.tv()->setSelectedRange(0, 2);
    QTest::keyClick(s.tv(), Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "if");
    EXPECT_EQ(s.view->text(), " x():\n    \tpass");
    EXPECT_TRUE(s.view->getIsChangeText());
}

TEST_F(CodeView, CandidatesAndTheInlineHint)
{
    ShownView s;
    s.view->setText("prx = 1\nprint(prx)\nprz = 2\n");
    s.tv()->setSelectedRange(s.view->text().indexOf("prz"), 0);
    ACEAutocompleteInputView* bar = s.view->autoCompleteInputView();
    s.tv()->setSelectedRange(s.view->text().size(), 0);
    QTest::keyClicks(s.tv(), "pr");
    auto listedFor = [&](const QString& word) {
        return testsupport::waitFor([&] {
            if (bar->isNoResult() || bar->suggestionList().isEmpty())
                return false;
            for (const auto& u : bar->suggestionList())
                if (!u.value().startsWith(word))
                    return false;
            return true;
        });
    };
    ASSERT_TRUE(listedFor("pr"));
    QStringList words;
    for (const auto& u : bar->suggestionList())
        words << u.value();
    ASSERT_GE(words.size(), 4);
    EXPECT_EQ(words.first(), "print");
    EXPECT_EQ(words.at(1), "profile");
    // Names of the text before the caret, nearest first.
    EXPECT_EQ(words.mid(words.size() - 2), QStringList({"prz", "prx"}));

    s.view->setText("x = 1\n");
    s.tv()->setSelectedRange(s.view->text().size(), 0);
    QTest::keyClicks(s.tv(), "im");
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return s.tv()->getAutoCompleteString() == "port" && s.tv()->isAutocompleteHintShown(); }));
    QTest::keyClick(s.tv(), Qt::Key_Return);
    EXPECT_TRUE(s.view->text().endsWith("\nimport")) << s.view->text().toStdString();

    // With completion off the bar still lists, but no hint and Return is a newline.
    CGlobals::getGlobals()->setIsUseAutoComplete(false);
    QTest::keyClick(s.tv(), Qt::Key_Return);
    QTest::keyClicks(s.tv(), "im");
    ASSERT_TRUE(listedFor("im"));
    EXPECT_EQ(bar->suggestionList().first().value(), "import");
    EXPECT_TRUE(s.tv()->getAutoCompleteString().isEmpty());
    QTest::keyClick(s.tv(), Qt::Key_Return);
    EXPECT_TRUE(s.view->text().endsWith("\nim\n"));

    // An empty word shows the first 30 keywords.
    ASSERT_EQ(bar->suggestionList().size(), 30);
    EXPECT_EQ(bar->suggestionList().first().value(), "class");
}

// The bar fills itself with the default list a moment after it first
// shows; that must not replace a list the user has asked for meanwhile.
TEST_F(CodeView, TheFirstDefaultListNeverReplacesTypedCandidates)
{
    ShownView s;
    s.view->setText("");
    ACEAutocompleteInputView* bar = s.view->autoCompleteInputView();
    QTest::keyClicks(s.tv(), "pr");
    ASSERT_TRUE(testsupport::waitFor([&] { return !bar->isNoResult() && !bar->suggestionList().isEmpty(); }));
    // The moment after the first showing comes now: whatever the bar still
    // had to do later runs.
    testsupport::runDelayedNow(bar);
    ASSERT_FALSE(bar->suggestionList().isEmpty());
    EXPECT_EQ(bar->suggestionList().first().value(), "print");
    EXPECT_FALSE(bar->isNoResult());
}

TEST_F(CodeView, ALateCompletionResultNeverReplacesANewerOne)
{
    ShownView s;
    s.view->setText("");
    ACEAutocompleteInputView* bar = s.view->autoCompleteInputView();
    // Two searches started before either result arrives: only the second counts.
    std::vector<QString> shown;
    s.view->inputView_itemsFor_result(bar, "im", [&](const QList<CParserUnitBase>& l) { shown.push_back(l.first().value()); });
    s.view->inputView_itemsFor_result(bar, "pr", [&](const QList<CParserUnitBase>& l) { shown.push_back(l.first().value()); });
    ASSERT_TRUE(testsupport::waitFor([&] { return !shown.empty(); }));
    // Both searches have ended and handed their results over.
    CLineNumTextViewBase::completionPool().waitForDone();
    ASSERT_TRUE(testsupport::drainPosted());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front(), "print");
}

// Keys at several speeds: all in one turn of the event loop (the searches
// answer after the last key), one turn apart, and paced by a timer. Once
// every search has answered and every hint had its moment to show, Return
// takes a hint only where it still fits the word at the caret: a closing
// bracket typed over withdraws the hint of the word before it.
TEST_F(CodeView, ReturnTakesOnlyTheHintOfTheWordAtTheCaretAtAnyTypingSpeed)
{
    ShownView s;
    CUITextViewHighlighting* tv = s.tv();
    auto settle = [&] {
        CLineNumTextViewBase::completionPool().waitForDone();
        ASSERT_TRUE(testsupport::drainPosted());
        testsupport::runDelayedNow(tv);
    };
    // Sends the keys; pace < 0: one loop turn apart; 0: all at once;
    // otherwise a timer of that many ms between two keys.
    auto send = [&](const QString& keys, int pace) {
        if (pace == 0) {
            QTest::keyClicks(tv, keys);
            return;
        }
        if (pace < 0) {
            for (QChar c : keys) {
                QTest::keyClicks(tv, QString(c));
                QCoreApplication::processEvents();
            }
            return;
        }
        qsizetype next = 0;
        QTimer timer;
        timer.setInterval(pace);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (next < keys.size())
                QTest::keyClicks(tv, QString(keys.at(next++)));
        });
        timer.start();
        ASSERT_TRUE(testsupport::waitFor([&] { return next == keys.size(); }));
    };
    struct Case {
        const char* keys;
        const char* after; // the text once Return is pressed
    };
    const Case cases[] = {
        {"def greet(n)", "def greet(n)\n"},
        {"print(x, n)", "print(x, n)\n"},
        {"x = im", "x = import"},
    };
    for (const int pace : {0, -1, 20, 90, 200}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.keys) + " at pace " + std::to_string(pace));
            s.view->setText("");
            tv->setSelectedRange(0, 0);
            send(QString::fromLatin1(c.keys), pace);
            settle();
            QTest::keyClick(tv, Qt::Key_Return);
            EXPECT_EQ(s.view->text(), QString::fromLatin1(c.after));
        }
    }

    // A search whose answer comes after the caret moved away shows nothing.
    s.view->setText("");
    tv->setSelectedRange(0, 0);
    QTest::keyClicks(tv, "im");
    tv->setSelectedRange(0, 0);
    settle();
    EXPECT_FALSE(tv->isAutocompleteHintShown());
    // A shown hint goes with the first move of the caret.
    tv->setSelectedRange(2, 0);
    QTest::keyClicks(tv, "p");
    settle();
    ASSERT_TRUE(tv->isAutocompleteHintShown());
    EXPECT_EQ(tv->getAutoCompleteString(), "ort");
    QTest::keyClick(tv, Qt::Key_Left);
    EXPECT_FALSE(tv->isAutocompleteHintShown());
    QTest::keyClick(tv, Qt::Key_Return);
    EXPECT_EQ(s.view->text(), "im\np");
}

// A completion search runs on a worker thread: a view closed meanwhile is
// never touched by it, and its result is dropped. (Under AddressSanitizer
// this shows a use of the freed view, which once crashed the paste test.)
TEST_F(CodeView, AViewClosedWhileItsCompletionSearchRunsIsLeftAlone)
{
    int results = 0;
    for (int i = 0; i < 200; ++i) {
        auto view = std::make_unique<CLineNumTextView>();
        view->setText("prx = 1\n");
        view->getTextView()->setSelectedRange(view->text().size(), 0);
        view->inputView_itemsFor_result(view->autoCompleteInputView(), "pr",
                                        [&](const QList<CParserUnitBase>&) { ++results; });
        view.reset();
    }
    CLineNumTextViewBase::completionPool().waitForDone();
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(results, 0);
}

// Searches run at a low priority on threads of their own: a thread of the
// global pool that other work shares keeps its priority.
TEST_F(CodeView, CompletionSearchesLeaveTheGlobalPoolAlone)
{
    QThreadPool* global = QThreadPool::globalInstance();
    const int maxThreads = global->maxThreadCount();
    // One global thread, so the probe below runs where a search would have.
    global->setMaxThreadCount(1);
    CLineNumTextView view;
    view.setText("prx = 1\n");
    view.getTextView()->setSelectedRange(view.text().size(), 0);
    bool found = false;
    view.inputView_itemsFor_result(view.autoCompleteInputView(), "pr",
                                   [&](const QList<CParserUnitBase>&) { found = true; });
    ASSERT_TRUE(testsupport::waitFor([&] { return found; }));
    std::atomic<int> priority{-1};
    global->start([&priority] { priority = QThread::currentThread()->priority(); });
    global->waitForDone();
    global->setMaxThreadCount(maxThreads);
    EXPECT_NE(priority.load(), int(QThread::LowPriority));
    EXPECT_NE(priority.load(), -1);
}

TEST_F(CodeView, SearchPatternsAndReplace)
{
    EXPECT_EQ(CYRTextViewForSearch::changePattern("a.b", 0), "a\\.b");
    EXPECT_EQ(CYRTextViewForSearch::changePattern("print(", 1), "\\bprint\\(\\b");

    struct Case {
        const char* text;
        const char* search;
        int type;
        bool ignoreCase;
        int matches;
    };
    const std::vector<Case> cases = {
        {"a.b axb a.b", "a.b", 0, false, 2},
        {"xa.b a.b", "a.b", 1, false, 1},
        {"éprint print", "print", 1, false, 1},
        {"éprint print", "print", 2, false, 1},
        {"printé print", "print", 3, false, 1},
        {"Print print", "print", 0, true, 2},
        {"Print print", "print", 0, false, 1},
        {"print(x) print (", "print(", 1, false, 1},
        {"a+b a+b", "a+b", 0, false, 2},
    };
    for (const Case& c : cases) {
        CLineNumTextView view;
        view.setText(QString::fromUtf8(c.text));
        CYRTextViewForSearch* tv = view.getTextView();
        tv->scrollToMatch(CYRTextViewForSearch::changePattern(QString::fromUtf8(c.search), c.type),
                          CYRTextViewForSearch::changeOptions(c.ignoreCase), {0, view.text().size()});
        EXPECT_EQ(int(tv->sortedRanges().size()), c.matches) << c.text << " / " << c.search;
    }

    CLineNumTextView view;
    view.setText("ab ab ab");
    CYRTextViewForSearch* tv = view.getTextView();
    CGlobals::getGlobals()->setSearchType(0);
    ASSERT_TRUE(tv->startSearch("ab"));
    EXPECT_FALSE(tv->startSearch("ab")) << "the same search is not rebuilt";
    EXPECT_EQ(tv->primaryRange().first, 0);
    tv->gotoNext();
    tv->gotoNext();
    EXPECT_EQ(tv->primaryRange().first, 6);
    tv->gotoNext();
    EXPECT_EQ(tv->primaryRange().first, 0) << "wraps to the first";
    tv->gotoPrivate();
    EXPECT_EQ(tv->primaryRange().first, 6) << "wraps to the last";
    EXPECT_TRUE(tv->replaceOnePrimaryStringWithStr("$0"));
    EXPECT_EQ(view.text(), "ab ab $0") << "one replacement is literal";
    EXPECT_FALSE(tv->isSearching());
    EXPECT_TRUE(tv->replaceAllString("ab", "$0$0"));
    EXPECT_EQ(view.text(), "abab abab $0");
    EXPECT_TRUE(tv->replaceAllString("ab", "[\\$0]"));
    EXPECT_EQ(view.text(), "[$0][$0] [$0][$0] $0");
    EXPECT_FALSE(tv->replaceAllString("zz", "y"));

    // After a replace the same search starts again, also when the text kept
    // its length; a finished search's pattern is not used for another text.
    view.setText("ab ab cd");
    ASSERT_TRUE(tv->startSearch("ab"));
    EXPECT_TRUE(tv->replaceOnePrimaryStringWithStr("xy"));
    EXPECT_TRUE(tv->startSearch("ab"));
    EXPECT_EQ(int(tv->sortedRanges().size()), 1);
    EXPECT_TRUE(tv->replaceOnePrimaryStringWithStr("xy"));
    EXPECT_EQ(view.text(), "xy xy cd");
    EXPECT_TRUE(tv->replaceAllString("cd", "ef"));
    EXPECT_EQ(view.text(), "xy xy ef");
}

TEST_F(CodeView, AMatchOverTwoLinesHasTwoRectangles)
{
    ShownView s;
    s.view->setText("alpha\nbeta");
    const auto rects = s.tv()->rectsForRange({3, 5});
    EXPECT_EQ(rects.size(), 2u);
}

TEST_F(CodeView, GutterWidthFollowsTheDigitsOfTheLineCount)
{
    CLineNumTextView view;
    view.setText("");
    CYRLayoutManager* lm = view.getTextView()->lineNumberLayoutManager();
    EXPECT_GE(lm->gutterWidth(), 25);
    EXPECT_EQ(view.getTextView()->lineNumLengs(), 1);
    view.setText(QString("\n").repeated(8)); // nine lines
    EXPECT_EQ(view.getTextView()->lineNumLengs(), 1);
    view.getTextView()->userChange(0, 0, "\n"); // the tenth
    EXPECT_EQ(view.getTextView()->lineNumLengs(), 2);
    QFont big = view.getTextView()->font();
    big.setPointSize(60);
    view.getTextView()->setFont(big);
    view.getTextView()->checkAndChangeGutterWidth(true);
    EXPECT_GT(lm->gutterWidth(), 25);
    EXPECT_EQ(lm->gutterWidth(), std::floor(lm->gutterWidth()));
}

TEST(CodeLayout, LinesAddedAfterTheWidestParagraphLeaveItTheWidest)
{
    // The layout knows which paragraph is widest; when it loses track it
    // walks every paragraph to find it again and tells of a new size.
    for (const QString& added : {QString("\n"), QString("\nshort\n"), QString("\na\nb\n"), QString("\nshort")}) {
        SCOPED_TRACE(QString(added).replace(QLatin1Char('\n'), QLatin1String("\\n")).toStdString());
        QTextDocument doc;
        auto* layout = new CYRLayoutManager(&doc);
        doc.setDocumentLayout(layout);
        doc.setPlainText(QString(200, QLatin1Char('w')));
        layout->blockBoundingRect(doc.firstBlock());
        const qreal wide = layout->documentSize().width();
        QSignalSpy sizes(layout, &QAbstractTextDocumentLayout::documentSizeChanged);
        QTextCursor c(&doc);
        c.movePosition(QTextCursor::End);
        c.insertText(added);
        for (QTextBlock b = doc.firstBlock(); b.isValid(); b = b.next())
            layout->blockBoundingRect(b);
        EXPECT_EQ(sizes.count(), 1) << "only the new paragraphs change the size";
        EXPECT_EQ(layout->documentSize().width(), wide);
        // The widest paragraph shrinks: the width follows it.
        c.setPosition(0);
        c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        c.insertText(QStringLiteral("w"));
        layout->blockBoundingRect(doc.firstBlock());
        EXPECT_LT(layout->documentSize().width(), wide / 10);
    }
}

TEST_F(CodeView, LineSpacingChangesThePitchAndHitTesting)
{
    CLineNumTextViewForTheme::Theme theme;
    theme.interfaceTextColor = Qt::black;
    theme.txtFontName = "DejaVu Sans Mono";
    theme.txtFontSize = 14;
    theme.txtKeyWordColor = Qt::blue;
    theme.txtObjectColor = Qt::red;
    theme.txtDigiterColor = Qt::magenta;
    theme.txtStringColor = Qt::green;
    theme.txtCommentsColor = Qt::gray;
    CLineNumTextViewForTheme plain(theme);
    theme.txtLineSpace = 12;
    CLineNumTextViewForTheme spaced(theme);
    for (auto* v : {&plain, &spaced}) {
        v->resize(400, 400);
        v->show();
        v->setText("a\nb\nc\nd\n");
    }
    auto pitch = [](CLineNumTextView& v) {
        CUITextView* tv = v.getTextView();
        QTextCursor c(tv->document());
        c.setPosition(2);
        const int y1 = tv->cursorRect(c).top();
        c.setPosition(0);
        return y1 - tv->cursorRect(c).top();
    };
    EXPECT_EQ(pitch(spaced) - pitch(plain), 12);
    // A click on the third line's text lands on it.
    CUITextView* tv = spaced.getTextView();
    QTextCursor c(tv->document());
    c.setPosition(4);
    const QRect r = tv->cursorRect(c);
    EXPECT_EQ(tv->cursorForPosition(r.center()).block().blockNumber(), 2);

    // A theme with colouring off shows no token colours.
    theme.txtIsUseWordColor = false;
    spaced.setLineNumTextViewTheme(theme);
    spaced.changeTextColor();
    spaced.getTextView()->doAllTextRefresh();
    spaced.setText("import os");
    EXPECT_TRUE(colouredRuns(spaced.getTextView()->document()).empty());
}

TEST_F(CodeView, BracketMatchingAndDemoBlocks)
{
    ShownView s;
    s.view->setText("f(a[1])");
    s.tv()->setSelectedRange(7, 0);
    auto ranges = s.tv()->symbolRanges();
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].first, 1);
    EXPECT_EQ(ranges[1].first, 6);
    s.tv()->setSelectedRange(3, 0);
    ranges = s.tv()->symbolRanges();
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[1].first, 5);

    // The opener scrolled out above: jump buttons, and "up" brings it back.
    QString text = "x = (\n" + QString("1,\n").repeated(200) + ")";
    s.view->setText(text);
    s.tv()->setSelectedRange(text.size(), 0);
    s.tv()->ensureCursorVisible();
    s.tv()->checkAndHightLightTheSymbol();
    ASSERT_EQ(s.tv()->symbolButtons().size(), 2);
    EXPECT_EQ(s.tv()->symbolButtons().at(1)->property("tag").toInt(), 1112);
    s.tv()->doButtonClick(1112);
    EXPECT_EQ(s.tv()->verticalScrollBar()->value(), 0);

    CLineNumTextView demo;
    demo.setText("[demo]\nprint(1)\n[/demo]");
    QMap<int, QString> dict;
    demo.getTextView()->showShowTextAndSaveButtonOnLearn({}, &dict, 2);
    EXPECT_EQ(dict.keys(), QList<int>({200, 201}));
    EXPECT_EQ(dict.value(200), "print(1)\n");
    EXPECT_EQ(demo.getTextView()->showTextButtons().size(), 2);
}

// A lesson: prose keeps the text colour, only the code blocks are coloured
// as code, the block marks show nothing, and each block's buttons carry a
// readable label and a tip, beside the code and never over it.
TEST_F(CodeView, LessonShowsProseCodeAndReadableButtonsAboveEachBlock)
{
    const QString lesson = "for repeats a block for each item in a list, and with range(n) too.\n\n"
                           "[demo]\nfor i in range(5):\n    print('Round', i)\n[/demo]\n\n"
                           "while repeats as long as its condition holds.\n\n"
                           "[demo]\nn = 1\nwhile n < 100:\n    n = n * 2\n[/demo]\n";
    for (const QSize size : {QSize(1024, 700), QSize(390, 700)}) {
        SCOPED_TRACE(size.width());
        CLineNumTextView view;
        view.resize(size);
        view.setEditable(false);
        view.setText(lesson);
        view.show();
        CUITextViewHighlighting* tv = view.getTextView();
        QMap<int, QString> dict;
        tv->showShowTextAndSaveButtonOnLearn({}, &dict, 3);
        tv->syntaxTextStorage()->ensureColoured();
        auto colourAt = [&](qsizetype pos) -> QColor {
            const QTextBlock b = tv->document()->findBlock(int(pos));
            for (const auto& r : b.layout()->formats())
                if (pos - b.position() >= r.start && pos - b.position() < r.start + r.length)
                    return r.format.foreground().color();
            return {};
        };
        const QString t = view.text();
        for (const char* prose : {"for repeats", "in a list", "and with", "while repeats", "as long"})
            EXPECT_FALSE(colourAt(t.indexOf(QString::fromLatin1(prose))).isValid()) << prose;
        EXPECT_TRUE(colourAt(t.indexOf("for i")).isValid()) << "code keeps its colours";
        EXPECT_TRUE(colourAt(t.indexOf("while n")).isValid());
        for (const char* mark : {"[demo]", "[/demo]"})
            for (qsizetype at = t.indexOf(QString::fromLatin1(mark)); at >= 0;
                 at = t.indexOf(QString::fromLatin1(mark), at + 1))
                EXPECT_EQ(colourAt(at + 1).alpha(), 0) << mark << " at " << at;

        const QList<QToolButton*> buttons = tv->showTextButtons();
        ASSERT_EQ(buttons.size(), 6);
        // The code's lines, as shown.
        QList<QRect> codeLines;
        for (const auto& [at, length] : tv->showTextRanges())
            for (qsizetype p = at; p < at + length; ++p) {
                QTextCursor c(tv->document());
                c.setPosition(int(p));
                const QRect r = tv->cursorRect(c);
                codeLines << QRect(0, r.y(), tv->viewport()->width(), r.height());
            }
        for (QToolButton* b : buttons) {
            EXPECT_FALSE(b->text().isEmpty());
            EXPECT_FALSE(b->toolTip().isEmpty());
            EXPECT_TRUE(tv->viewport()->rect().contains(b->geometry())) << b->text().toStdString();
            for (const QRect& line : codeLines)
                ASSERT_FALSE(line.intersects(b->geometry())) << b->text().toStdString() << " over the code";
            // The label against the button's face, as drawn.
            const QImage face = b->grab().toImage();
            QHash<QRgb, int> counts;
            for (int y = 0; y < face.height(); ++y)
                for (int x = 0; x < face.width(); ++x)
                    ++counts[face.pixel(x, y)];
            const QRgb back = face.pixel(face.width() / 2, 2);
            double best = 1;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                best = std::max(best, platform::ColorContrast::ratio(QColor(it.key()), QColor(back)));
            EXPECT_GE(best, 4.5) << b->text().toStdString();
        }
    }
}

TEST_F(CodeView, SetTextTurnsTabsIntoSpacesAndOutlineListsNames)
{
    CLineNumTextView view;
    view.setText("class A:\n\tdef f(self): pass\n");
    EXPECT_EQ(view.text(), "class A:\n    def f(self): pass\n");
    const auto outline = view.getTextView()->syntaxTextStorage()->getClassMethonList();
    ASSERT_EQ(outline.size(), 2);
    EXPECT_EQ(outline[1].value(), "f");
    EXPECT_EQ(outline[1].location(), view.text().indexOf("f("));
    EXPECT_EQ(outline[1].indentationLevel(), 4);
}

// A coloured file in the line-numbered view: the gutter and the five colours
// are on screen. TARNVEL_SCREENSHOT names a PNG to keep the picture.
TEST_F(CodeView, ScreenshotShowsGutterAndFiveColours)
{
    CLineNumTextView view;
    view.resize(640, 300);
    view.setAutoCompleteViewToInputView();
    view.setText("import os\n"
                 "class Greeter(object):\n"
                 "    '''Says hello.'''\n"
                 "    def greet(self, name='world'):\n"
                 "        count = 42  # how many times\n"
                 "        for i in range(count):\n"
                 "            print(\"Hello, \" + name)\n"
                 "        return os.getcwd()\n");
    view.show();
    view.getTextView()->syntaxTextStorage()->ensureColoured();
    QApplication::processEvents();
    const QImage shot = view.grab().toImage();
    if (!qEnvironmentVariableIsEmpty("TARNVEL_SCREENSHOT"))
        shot.save(qEnvironmentVariable("TARNVEL_SCREENSHOT"));
    const CWordColorManager* m = CWordColorManager::getWordColorManager();
    const QColor back = view.getTextView()->palette().color(QPalette::Base);
    for (const QColor& colour : {m->getKeyWordColor(), m->getObjectColor(), m->getDigiterColor(),
                                 m->getStringColor(), m->getCommentsColor()}) {
        // Each colour as far as it reads on the background.
        const QColor want = platform::ColorContrast::readable(colour, {back});
        bool found = false;
        for (int y = 0; y < shot.height() && !found; ++y)
            for (int x = 0; x < shot.width() && !found; ++x) {
                const QColor c = shot.pixelColor(x, y);
                found = qAbs(c.red() - want.red()) + qAbs(c.green() - want.green()) + qAbs(c.blue() - want.blue()) < 30;
            }
        EXPECT_TRUE(found) << want.name().toStdString();
    }
    EXPECT_GE(view.getTextView()->gutter()->width(), 25);
}

// The inline completion is a faint suggestion, never drawn like typed text.
TEST_F(CodeView, CompletionHintIsDrawnFaint)
{
    ShownView shown;
    CUITextViewHighlighting* tv = shown.tv();
    QTest::keyClicks(tv, "y");
    QLabel* hint = tv->findChild<QLabel*>(QStringLiteral("autocompleteHint"));
    ASSERT_TRUE(hint);
    ASSERT_TRUE(testsupport::waitFor([&] { return hint->isVisible() && hint->text() == "ield"; }));
    const QImage typed = tv->viewport()->grab(tv->cursorRect().adjusted(-12, 0, -1, 0)).toImage();
    const QImage hinted = tv->viewport()->grab(hint->geometry()).toImage();
    auto darkest = [](const QImage& image) {
        int least = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                least = qMin(least, qGray(image.pixel(x, y)));
        return least;
    };
    // On the light theme: the typed "y" is dark, the hint's letters far lighter.
    EXPECT_LT(darkest(typed), 100);
    EXPECT_GT(darkest(hinted), darkest(typed) + 80);
}

// A hint in the middle of a line stands between the caret and the text
// after it, which moves right as it was drawn; the hint is slanted, so that
// it is told from typed code also where the colours are close.
TEST_F(CodeView, ACompletionHintPushesTheRestOfTheLineAndIsSlanted)
{
    ShownView shown;
    CUITextViewHighlighting* tv = shown.tv();
    shown.view->setText("greet()");
    tv->setSelectedRange(6, 0); // between the brackets
    QTest::keyClicks(tv, "n");
    QLabel* hint = tv->findChild<QLabel*>(QStringLiteral("autocompleteHint"));
    ASSERT_TRUE(hint);
    ASSERT_TRUE(testsupport::waitFor([&] { return hint->isVisible() && hint->text() == "ot"; }));
    ASSERT_EQ(shown.view->text(), "greet(n)");
    EXPECT_TRUE(hint->font().italic());
    EXPECT_FALSE(tv->font().italic());
    // The closing bracket as the view draws it, and where it shows now.
    const QRect caret = tv->cursorRect();
    const int bracket = QFontMetrics(tv->font()).horizontalAdvance(QLatin1Char(')')) + 2;
    const QRect drawn(caret.x() + 1, caret.y(), bracket, caret.height());
    QPixmap alone(drawn.size());
    tv->viewport()->render(&alone, QPoint(), QRegion(drawn), QWidget::DrawWindowBackground);
    const QImage moved = tv->viewport()->grab(drawn.translated(hint->sizeHint().width(), 0)).toImage();
    EXPECT_EQ(alone.toImage().convertToFormat(QImage::Format_RGB32), moved.convertToFormat(QImage::Format_RGB32));
    // The hint covers the bracket's old place as well as its new one.
    EXPECT_GE(hint->geometry().width(), hint->sizeHint().width() + bracket - 2);
}
