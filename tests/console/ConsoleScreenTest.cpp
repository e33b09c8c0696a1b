// The console screen and its text view with the real interpreter host:
// runs, input, stop and re-run, the interactive console, the edit guard and
// the hand-over of typed lines.
#include "appearance/CImageManager.h"
#include "appearance/CNotifyController.h"
#include "appearance/FPTouchView.h"
#include "console/screens/CConsoleControllerForRunOnceCode.h"
#include "console/screens/CLineNumTextViewForConsole.h"
#include "console/screens/CUseScriptForConsole.h"
#include "console/screens/CUseTextPopView.h"
#include "console/screens/CLineNumTextViewForShowText.h"
#include "console/screens/UAExampleModalPanel.h"
#include "app/CAppScreens.h"
#include "foundation/shell/CBaseViewController.h"
#include "foundation/shell/CAnimationViewController.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "console/engine/PythonBridge.h"
#include "editor/text/CCodeDocument.h"
#include "editor/screens/CEditFileController.h"
#include "editor/engine/CImageTextAttachment.h"
#include "editor/engine/CLanguageAnalysis.h"
#include "editor/screens/CSearchSetController.h"
#include "editor/text/CUITextView.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRLayoutManager.h"
#include "editor/text/CYRTextStorage.h"
#include "editor/text/KOKeyboardRow.h"
#include "editor/text/KOSwipeButtonForImages.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CSysScanControllerDelegate.h"
#include "media/screens/CQrCodeTestViewController.h"
#include "media/screens/CSysScanController.h"
#include "media/screens/CUseOpForScanCode.h"
#include "tools/CShareController.h"
#include "media/engine/QRCodeGenerator.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/MenuController.h"
#include "platform/widgets/Button.h"
#include "platform/media/CodeCamera.h"
#include "platform/widgets/ShareSheet.h"
#include "platform/core/Device.h"
#include "platform/widgets/Window.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "RunTree.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QApplication>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QTextLayout>
#include <QTextBlock>
#include <QLocale>
#include <QTextCursor>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include "tests/support/WindowInput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ConsoleScreenTest : public ::testing::Test {
protected:
    void open(int consoleType, platform::Device::Idiom idiom = platform::Device::Idiom::Pad)
    {
        // The previous test's interpreter has ended (a command-line console
        // starts its own as soon as it appears).
        ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
        CGlobals::resetForTesting();
        CGlobals::getGlobals()->setConsoleType(consoleType);
        // The execute panel and the search page open through the app's registry.
        CAppScreens::registerAll();
        console = static_cast<CConsoleControllerForRunOnceCode*>(
            CConsoleController::createConsoleControllerForRunOnceCode());
        screen = std::make_unique<testsupport::ScreenWindow>(
            idiom, console, idiom == platform::Device::Idiom::Pad ? QSize(900, 700) : QSize());
        window = screen->window.get();
        ASSERT_TRUE(testsupport::waitFor([this] { return console->isViewLoaded() && console->m_EnterTextView(); }));
    }
    void TearDown() override
    {
        if (console)
            console->stopConsoleScriptRun();
        EXPECT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
        screen.reset();
    }
    std::unique_ptr<testsupport::ScreenWindow> screen;
    QString shown() const { return console->m_EnterTextView()->text(); }
    bool waitShown(const QString& text, int ms = testsupport::kHangGuardMs)
    {
        return testsupport::waitFor([&] { return shown().contains(text); }, ms);
    }
    bool waitArmed(int ms = testsupport::kHangGuardMs)
    {
        return testsupport::waitFor([] { return CUseScriptForConsole::isEnterCharStartOrEnd(); }, ms);
    }
    CUITextView* textView() const { return console->m_EnterTextView()->getTextView(); }
    // The page of type T on show over the console, once there (null if it never comes).
    template <typename T> T* waitPageOnScreen()
    {
        T* page = nullptr;
        testsupport::waitFor([&] {
            for (platform::ViewController* c : platform::ViewController::presentationChain(window))
                if ((page = dynamic_cast<T*>(c)) && page->isOnScreen())
                    return true;
            page = nullptr;
            return false;
        });
        return page;
    }

    platform::Window* window = nullptr;
    CConsoleControllerForRunOnceCode* console = nullptr;
};

// Output past the bounds drops the oldest paragraphs for one line that
// counts the lines gone; the rest stays whole and in order, and clearing
// starts afresh.
TEST(ConsoleScrollback, KeepsTheNewestOutputBehindALineCountingTheRest)
{
    CLineNumTextViewForConsole view;
    view.resize(600, 400);
    view.show();
    CYRTextStorage* storage = view.getTextView()->syntaxTextStorage();
    const qint64 total = CLineNumTextViewForRunner::kMaxLines + 60000;
    QString chunk;
    for (qint64 i = 0; i < total; ++i) {
        chunk += QStringLiteral("line %1\n").arg(i);
        if (chunk.size() > 64 * 1024 || i == total - 1) {
            view.appendOutput(chunk);
            chunk.clear();
            // As the gutter asks while it shows the end.
            storage->firstLineOfParagraph(storage->document()->lastBlock());
        }
    }
    // Each paragraph's first line number, kept across the drops, is the
    // count of the lines before it.
    qint64 linesBefore = 0;
    for (QTextBlock b = storage->document()->firstBlock(); b.isValid(); b = b.next()) {
        ASSERT_EQ(storage->firstLineOfParagraph(b), linesBefore) << "paragraph " << b.blockNumber();
        linesBefore += storage->string().mid(b.position(), b.length()).count(QLatin1Char('\n'));
    }
    const qint64 dropped = view.droppedLines();
    EXPECT_GE(dropped, 60000);
    EXPECT_LE(storage->lineCount() - 1, CLineNumTextViewForRunner::kMaxLines);
    QString expected = CLanguageManager::getGlobalValueByKey(QStringLiteral("outputDropped"))
                           .arg(QLocale().toString(dropped))
        + QLatin1Char('\n');
    for (qint64 i = dropped; i < total; ++i)
        expected += QStringLiteral("line %1\n").arg(i);
    EXPECT_EQ(view.text(), expected);
    // The document's own text, which is drawn, selected and copied, is the
    // same, line for line, after its buffer was compacted and grown again.
    QTextCursor all(view.getTextView()->document());
    all.select(QTextCursor::Document);
    QString drawn = all.selectedText();
    drawn.replace(QChar::LineSeparator, QLatin1Char('\n')).replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    EXPECT_EQ(drawn, expected);
    view.clearText();
    EXPECT_TRUE(view.text().isEmpty());
    EXPECT_EQ(view.droppedLines(), 0);

    // Dense output (a number every second character) is bounded by its
    // tokens.
    QString dense;
    for (int i = 0; i < 32; ++i)
        dense += QStringLiteral("1,").repeated(100) + QLatin1Char('\n');
    for (int i = 0; i < 400; ++i)
        view.appendOutput(dense);
    EXPECT_GT(view.droppedLines(), 0);
    EXPECT_LE(storage->parserUnitList().count(), CLineNumTextViewForRunner::kMaxTokens);
    EXPECT_TRUE(view.text().endsWith(dense));
}

// The console's gutter is as wide as the digits its last line number needs,
// no wider, as long output comes in (a phone's pane is narrow).
TEST(ConsoleScrollback, TheGutterFitsTheDigitsOfTheLineCount)
{
    CLineNumTextViewForConsole view;
    view.resize(370, 600);
    view.show();
    CUITextViewHighlighting* tv = view.getTextView();
    qint64 written = 0;
    for (const qint64 lines : {9, 999, 1000, 12345, 123456}) {
        SCOPED_TRACE(lines);
        QString chunk;
        for (; written < lines; ++written)
            chunk += QStringLiteral("%1\n").arg(written);
        view.appendOutput(chunk);
        // The last line is the empty one after the output.
        const QString last = QString::number(written + 1);
        EXPECT_TRUE(testsupport::waitFor([&] { return tv->lineNumLengs() == last.size(); })) << tv->lineNumLengs();
        const qreal digitsWidth = QFontMetricsF(tv->font()).horizontalAdvance(last);
        EXPECT_LE(tv->lineNumberLayoutManager()->gutterWidth(), qMax(25.0, std::floor(digitsWidth + 5)));
    }
}

// Whether the view shows the end of its text.
bool endShown(CUITextViewHighlighting* tv)
{
    QTextCursor end(tv->document());
    end.movePosition(QTextCursor::End);
    return tv->viewport()->rect().contains(tv->cursorRect(end).center());
}

// Lines of 1,000 characters: the number, after dots.
QString wideLines(int first, int count)
{
    QString text;
    for (int i = first; i < first + count; ++i)
        text += QString::number(i).rightJustified(1000, QLatin1Char('.')) + QLatin1Char('\n');
    return text;
}

// Long lines wrap over many rows of a narrow console; scrolling to the end
// shows the last of them however many rows they take once laid out.
TEST(ConsoleScrollback, ScrollingToTheEndShowsTheEndOfWrappedOutput)
{
    CLineNumTextViewForConsole view;
    view.resize(200, 300);
    view.show();
    CUITextViewHighlighting* tv = view.getTextView();
    for (int chunk = 0; chunk < 4; ++chunk) {
        view.appendOutput(wideLines(chunk * 1000, 1000));
        QCoreApplication::processEvents();
        view.scrollToEnd();
        EXPECT_TRUE(endShown(tv)) << chunk;
    }
}

// Output joined into paragraphs takes its true rows only when they are laid
// out, and painting lays out the paragraphs it shows: a view that shows the
// end keeps it shown as painting adds rows, with no further output coming to
// scroll it.
TEST(ConsoleScrollback, TheEndStaysShownWhilePaintingLaysOutItsRows)
{
    CLineNumTextViewForConsole view;
    view.resize(200, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CUITextViewHighlighting* tv = view.getTextView();
    QScrollBar* bar = tv->verticalScrollBar();
    // Output comes in slices, each followed by a turn of the event loop;
    // each look paints first, as the screen would.
    for (int slice = 0; slice < 8; ++slice) {
        view.appendOutput(wideLines(slice * 130, 130));
        view.scrollToEndSoon();
        ASSERT_TRUE(testsupport::waitFor([&] {
            tv->viewport()->repaint();
            return endShown(tv);
        })) << "slice " << slice << ": " << bar->value() << " of " << bar->maximum();
        // The scroll bar counts every row laid out, also those the colours
        // of the paint laid out.
        EXPECT_EQ(bar->maximum() + bar->pageStep(), tv->document()->lineCount()) << "slice " << slice;
    }

    // A reader who scrolls back is left there.
    bar->setSliderPosition(bar->maximum() / 2);
    const int place = bar->value();
    tv->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), place);
}

// The paint lays out the paragraphs it colours: the scroll bar counts the
// rows they take.
TEST(ConsoleScrollback, TheScrollBarCountsTheRowsThePaintLaysOut)
{
    CLineNumTextViewForConsole view;
    view.resize(200, 2400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    CUITextViewHighlighting* tv = view.getTextView();
    QScrollBar* bar = tv->verticalScrollBar();
    QString text;
    for (int i = 0; i < 3000; ++i)
        text += QString::number(i).rightJustified(60, QLatin1Char('.')) + QLatin1Char('\n');
    view.appendOutput(text);
    for (const int place : {bar->maximum() / 2, bar->maximum() / 4}) {
        bar->setSliderPosition(place);
        tv->viewport()->repaint();
        EXPECT_EQ(bar->maximum() + bar->pageStep(), tv->document()->lineCount()) << place;
    }
}

// While output waits to be shown, the text shown waits for its parse; it is
// parsed once all is shown. The plain copy of the text keeps its memory when
// the text is cleared, for the next run's output, until it is given back.
TEST(ConsoleScrollback, OutputGoesBeforeItsParseAndTheTextKeepsItsMemory)
{
    CLineNumTextViewForConsole view;
    view.resize(600, 400);
    view.show();
    CYRTextStorage* storage = view.getTextView()->syntaxTextStorage();
    QString lines;
    for (int i = 0; i < 20000; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    view.setOutputWaiting(true);
    view.appendOutput(lines);
    view.appendOutput(lines);
    QCoreApplication::processEvents();
    EXPECT_LT(storage->parsedTo(), storage->string().size());
    view.setOutputWaiting(false);
    ASSERT_TRUE(testsupport::waitFor([&] { return storage->parsedTo() == storage->string().size(); }));

    view.clearText();
    EXPECT_TRUE(storage->string().isEmpty());
    EXPECT_GE(storage->string().capacity(), 2 * lines.size());
    view.appendOutput(QStringLiteral("next\n"));
    EXPECT_EQ(storage->string(), QStringLiteral("next\n"));
    EXPECT_EQ(view.getTextView()->toPlainText(), QStringLiteral("next\n"));
    // The cleared text's units are gone (freed behind), the new text's made.
    CParserUnitList whole;
    CLanguageAnalysis::parseWhole(whole, storage->string());
    EXPECT_EQ(storage->parserUnitList().toList(), whole.toList());
    storage->squeezeText();
    EXPECT_LT(storage->string().capacity(), 1024);
}

// A flood passes output over: the view drops what it shows for one line
// counting every line gone (those shown and those passed over), and the
// output after it fills the view to its bound without moving the plain copy
// of the text (growing, it would copy all of it in one turn).
TEST(ConsoleScrollback, PassedOverOutputIsCountedAndFillsTheViewInPlace)
{
    CLineNumTextViewForConsole view;
    view.resize(600, 400);
    view.show();
    CYRTextStorage* storage = view.getTextView()->syntaxTextStorage();
    CUseScriptForConsole* runner = CUseScriptForConsole::getUseScriptForConsole();
    QString held;
    for (int i = 0; i < 150000; ++i)
        held += QStringLiteral("held %1\n").arg(i);
    view.appendOutput(held);
    runner->setEnterStartCopyTextLeng(view.textLength());
    view.dropAllOutput(1000000);
    const QString marker = CLanguageManager::getGlobalValueByKey(QStringLiteral("outputDropped"))
                               .arg(QLocale().toString(1150000))
        + QLatin1Char('\n');
    EXPECT_EQ(view.text(), marker);
    EXPECT_EQ(view.droppedLines(), 1150000);

    const QChar* text = storage->string().constData();
    for (int i = 0; i < 2000; i += 100)
        view.appendOutput(wideLines(i, 100));
    EXPECT_EQ(storage->string().constData(), text);
    EXPECT_EQ(view.text(), marker + wideLines(0, 2000));
    runner->setEnterStartCopyTextLeng(0);
}

// A long output takes the gutter width of the bound's line count while the
// text is still short: a new width later would lay out and count all of it
// again in one turn.
TEST(ConsoleScrollback, ALongOutputTakesTheGutterWidthEarly)
{
    CLineNumTextViewForConsole view;
    view.resize(370, 600);
    view.show();
    CUITextViewHighlighting* tv = view.getTextView();
    const int boundDigits = int(QString::number(CLineNumTextViewForRunner::kMaxLines).size());
    view.appendOutput(wideLines(0, 10));
    EXPECT_LT(tv->lineNumLengs(), boundDigits);
    for (int i = 10; view.textLength() <= CLineNumTextViewForRunner::kGutterAheadUnits; i += 10)
        view.appendOutput(wideLines(i, 10));
    EXPECT_EQ(tv->lineNumLengs(), boundDigits);
    view.clearText();
    EXPECT_LT(tv->lineNumLengs(), boundDigits);
}

// Old output making way for new parses none of the output still waiting for
// its parse: a drop costs no more than keeping the lines. Once the parse
// behind has caught up, the units are those of a whole parse of the text,
// for earlier text that ends inside a string or a continued line too.
TEST(ConsoleScrollback, DroppingOldLinesParsesNoneOfTheWaitingOutput)
{
    const QString lines[] = {QStringLiteral("line %1\n"), QStringLiteral("x = '''%1\n"),
                             QStringLiteral("'''; y = [%1, \\\n")};
    for (const QString& pattern : lines) {
        SCOPED_TRACE(pattern.toStdString());
        CLineNumTextViewForConsole view;
        view.resize(600, 400);
        view.show();
        CYRTextStorage* storage = view.getTextView()->syntaxTextStorage();
        // No event loop runs while the output comes: all of it waits.
        const qint64 total = 2 * CLineNumTextViewForRunner::kMaxLines;
        const qint64 before = CLanguageAnalysis::scannedUnits();
        qint64 appended = 0;
        QString chunk;
        for (qint64 i = 0; i < total; ++i) {
            chunk += pattern.arg(i);
            if (chunk.size() > 64 * 1024 || i == total - 1) {
                view.appendOutput(chunk);
                appended += chunk.size();
                chunk.clear();
            }
        }
        const qint64 drops = view.droppedLines() / (CLineNumTextViewForRunner::kMaxLines / 8);
        ASSERT_GE(drops, 3);
        EXPECT_LT(CLanguageAnalysis::scannedUnits() - before, 64 * 1024 + appended / 100)
            << "units parsed while " << drops << " drops made way";
        EXPECT_LT(storage->parsedTo(), storage->string().size());

        CParserUnitList whole;
        CLanguageAnalysis::parseWhole(whole, storage->string());
        EXPECT_EQ(storage->parserUnitList().toList(), whole.toList());
    }
}

TEST_F(ConsoleScreenTest, RunOnceShowsOutputAndTakesInput)
{
    open(2);
    EXPECT_EQ(CControllerManager::getConsoleController(), console);
    console->askMeToShowText(QStringLiteral("print('hello')"), QString());
    ASSERT_TRUE(waitShown(QStringLiteral("hello\n"))) << shown().toStdString();
    ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));

    // A second sending clears the text and runs afresh; the typed answer goes
    // through the text view.
    console->askMeToShowText(QStringLiteral("n = input('name? ')\nprint('hi', n)"), QString());
    ASSERT_TRUE(waitArmed());
    EXPECT_FALSE(shown().contains(QStringLiteral("hello")));
    EXPECT_TRUE(textView()->hasFocus());
    QTest::keyClicks(textView(), QStringLiteral("Ann"));
    QTest::keyClick(textView(), Qt::Key_Return);
    ASSERT_TRUE(waitShown(QStringLiteral("hi Ann\n"))) << shown().toStdString();
    EXPECT_TRUE(shown().startsWith(QStringLiteral("name? Ann\nhi Ann\n"))) << shown().toStdString();

    // Re-run sends the remembered code again, once the button says so (the
    // end of a run reaches the screen by a post after the script thread).
    ASSERT_TRUE(testsupport::waitFor([&] { return !isInShowText() && !console->isConsoleRunGoing(); }));
    console->m_ResetButton()->click();
    ASSERT_TRUE(waitArmed());
    EXPECT_EQ(shown(), QStringLiteral("name? "));
}

TEST_F(ConsoleScreenTest, StopEndsAnEndlessLoopAndANewRunWorksAtOnce)
{
    open(2);
    console->askMeToShowText(QStringLiteral("print('start', flush=True)\nwhile True:\n    pass"), QString());
    ASSERT_TRUE(waitShown(QStringLiteral("start\n")));
    console->stopConsoleScriptRun();
    EXPECT_FALSE(console->m_IsStartConsole());
    console->askMeToShowText(QStringLiteral("print('again')"), QString());
    ASSERT_TRUE(waitShown(QStringLiteral("again\n"))) << shown().toStdString();
    EXPECT_FALSE(shown().contains(QStringLiteral("start")));
}

// While a run goes on, the reset button is a stop button, and Ctrl+C
// without a selection stops the run; with one it copies.
TEST_F(ConsoleScreenTest, StopButtonAndCtrlCEndARunAtAnyTime)
{
    open(2);
    const QString stop = CLanguageManager::getGlobalValueByKey(QStringLiteral("stop"));
    const QString rerun = CLanguageManager::getGlobalValueByKey(QStringLiteral("rerun"));
    auto image = [](const char* name) { return CImageManager::getOrCreatePubColorImage(QString::fromLatin1(name), true); };
    platform::Button* button = console->m_ResetButton();
    auto going = [this] { return console->isConsoleRunGoing(); };
    EXPECT_EQ(button->toolTip(), rerun);

    console->askMeToShowText(QStringLiteral("print('start', flush=True)\nwhile True:\n    pass"), QString());
    ASSERT_TRUE(waitShown(QStringLiteral("start\n")));
    EXPECT_TRUE(going());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->toolTip(), stop);
    EXPECT_EQ(button->accessibleName(), stop);
    EXPECT_EQ(button->image(), image("code/stop.png"));
    button->click();
    EXPECT_FALSE(going());
    EXPECT_FALSE(console->m_IsStartConsole());
    EXPECT_EQ(button->toolTip(), rerun);
    EXPECT_EQ(button->image(), image("code/reset.png"));
    // The interpreter lets go of its core.
    ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));

    // Now the button runs the code again.
    button->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return going() && shown() == QStringLiteral("start\n"); }));
    textView()->setSelectedRange(0, 5);
    QTest::keyClick(textView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("start"));
    EXPECT_TRUE(going());
    textView()->setSelectedRange(shown().size(), 0);
    QTest::keyClick(textView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(going());
    EXPECT_EQ(button->toolTip(), rerun);
    ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));

    // A run that ends by itself gives the button back too.
    console->askMeToShowText(QStringLiteral("print('done')"), QString());
    ASSERT_TRUE(testsupport::waitFor([&] { return shown() == QStringLiteral("done\n") && !going(); }));
    EXPECT_EQ(button->toolTip(), rerun);
}

// The command line waits at its prompt without a run going; a typed command
// that runs on is stopped by Ctrl+C, and Restart begins afresh.
TEST_F(ConsoleScreenTest, CommandLineStopsARunningCommand)
{
    open(1);
    const QString restart = CLanguageManager::getGlobalValueByKey(QStringLiteral("restart"));
    auto going = [this] { return console->isConsoleRunGoing(); };
    ASSERT_TRUE(waitShown(QStringLiteral(">>> ")));
    ASSERT_TRUE(waitArmed());
    EXPECT_FALSE(going());
    EXPECT_EQ(console->m_ResetButton()->toolTip(), restart);
    QTest::keyClicks(textView(), QStringLiteral("while True: pass"));
    QTest::keyClick(textView(), Qt::Key_Return);
    ASSERT_TRUE(waitShown(QStringLiteral("... ")));
    ASSERT_TRUE(waitArmed());
    EXPECT_FALSE(going());
    QTest::keyClick(textView(), Qt::Key_Return);
    EXPECT_TRUE(going());
    EXPECT_EQ(console->m_ResetButton()->toolTip(), CLanguageManager::getGlobalValueByKey(QStringLiteral("stop")));
    QTest::keyClick(textView(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(going());
    EXPECT_FALSE(console->m_IsStartConsole());
    ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
    EXPECT_EQ(console->m_ResetButton()->toolTip(), restart);
    console->m_ResetButton()->click();
    EXPECT_FALSE(shown().contains(QStringLiteral("while")));
    ASSERT_TRUE(waitShown(QStringLiteral(">>> "))) << shown().toStdString();
}

TEST_F(ConsoleScreenTest, CommandLineEchoesASentBlockAndRunsIt)
{
    open(1);
    ASSERT_TRUE(waitShown(QStringLiteral(">>> ")));
    console->askMeToShowText(QStringLiteral("for i in range(3):\n    print(i * 10)\n"), QString());
    ASSERT_TRUE(waitShown(QStringLiteral(">>> for i in range(3):\n...     print(i * 10)\n... \n0\n10\n20\n>>> ")))
        << shown().toStdString();

    // A typed line runs too, and Restart begins a fresh session.
    ASSERT_TRUE(waitArmed());
    QTest::keyClicks(textView(), QStringLiteral("6 * 7"));
    QTest::keyClick(textView(), Qt::Key_Return);
    ASSERT_TRUE(waitShown(QStringLiteral(">>> 6 * 7\n42\n>>> "))) << shown().toStdString();
    // History recall replaces only the input after the prompt.
    ASSERT_TRUE(waitArmed());
    QTest::keyClicks(textView(), QStringLiteral("junk"));
    const QString output = shown().chopped(4);
    console->changeToKOKeyboardLastValue();
    EXPECT_EQ(shown(), output + QStringLiteral("6 * 7"));
    console->changeToKOKeyboardNextValue();
    EXPECT_EQ(shown(), output);
    console->m_ResetButton()->click();
    EXPECT_FALSE(shown().contains(QStringLiteral("42")));
    ASSERT_TRUE(waitShown(QStringLiteral(">>> ")));
}

// The console's key row: the console variant of the command key, keys that
// type only after the prompt, and history recall through the row.
TEST_F(ConsoleScreenTest, KeyRowTypesOnlyAfterThePromptAndRecallsHistory)
{
    open(1);
    ASSERT_TRUE(waitShown(QStringLiteral(">>> ")));
    ASSERT_TRUE(waitArmed());
    const QList<KOKeyboardRow*> rows = KOKeyboardRow::rowsOf(textView());
    ASSERT_EQ(rows.size(), 1);
    KOKeyboardRow* row = rows.first();
    auto* command = qobject_cast<KOSwipeButtonForImages*>(row->keys().first());
    ASSERT_TRUE(command);
    EXPECT_EQ(command->saveKeys(), (QStringList{KOKeyboardRow::kUndo, KOKeyboardRow::kLastValue, KOKeyboardRow::kHide,
                                                KOKeyboardRow::kRedo, KOKeyboardRow::kNextValue}));
    const QString before = shown();
    // Before the prompt a key is refused.
    textView()->setSelectedRange(0, 0);
    row->insertText(QStringLiteral("7"));
    EXPECT_EQ(shown(), before);
    // After it keys type, and the line runs.
    textView()->setSelectedRange(before.size(), 0);
    for (const char* key : {"6", "*", "7"})
        row->insertText(QString::fromLatin1(key));
    EXPECT_EQ(shown(), before + QStringLiteral("6*7"));
    QTest::keyClick(textView(), Qt::Key_Return);
    ASSERT_TRUE(waitShown(QStringLiteral("6*7\n42\n>>> "))) << shown().toStdString();
    ASSERT_TRUE(waitArmed());
    // A swipe to the top right of the command key recalls the line.
    const QString prompt = shown();
    const QPointF c(command->width() / 2.0, command->height() / 2.0);
    QTest::mousePress(command, Qt::LeftButton, {}, c.toPoint());
    QMouseEvent move(QEvent::MouseMove, c + QPointF(30, -30), command->mapToGlobal(c + QPointF(30, -30)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(command, &move);
    QTest::mouseRelease(command, Qt::LeftButton, {}, (c + QPointF(30, -30)).toPoint());
    EXPECT_EQ(shown(), prompt + QStringLiteral("6*7"));
}

TEST_F(ConsoleScreenTest, TypeMenuSwitchesBetweenRunOnceAndCommandLine)
{
    open(2);
    const QString consoleName = CLanguageManager::getGlobalValueByKey(QStringLiteral("console"));
    const QString commandLine = CLanguageManager::getGlobalValueByKey(QStringLiteral("commandLine"));
    auto arrow = [](const char* name) {
        return CImageManager::getOrCreatePubColorImage(QString::fromLatin1(name), true);
    };
    // The title opens a popover pointing at it; the title's arrow turns up
    // while it is shown.
    auto choose = [&](int row) {
        QTest::mouseClick(console->m_TitleButton(), Qt::LeftButton);
        QPointer<FPPopoverController> menu = console->typeMenu();
        EXPECT_TRUE(menu);
        if (!menu)
            return;
        EXPECT_EQ(console->m_TitleButton()->image(), arrow("node/up.png"));
        EXPECT_EQ(menu->contentView()->arrowDirection(), 1);
        screen->shot(QStringLiteral("console-type-menu"));
        const QRect bubble(menu->contentView()->mapToGlobal(QPoint(0, 0)), menu->contentView()->size());
        const QPoint title = console->m_TitleButton()->mapToGlobal(console->m_TitleButton()->rect().center());
        EXPECT_TRUE(bubble.left() <= title.x() && title.x() <= bubble.right()) << title.x();
        EXPECT_GE(bubble.top(), title.y());
        platform::TableView* table = menu->viewController()->tableView();
        EXPECT_EQ(table->numberOfRowsInSection(0), 2);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->rectForRowAtIndexPath(platform::IndexPath{0, row}).center());
        EXPECT_TRUE(testsupport::waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return menu.isNull();
        }));
        EXPECT_FALSE(console->typeMenu());
        EXPECT_EQ(console->m_TitleButton()->image(), arrow("node/down.png"));
    };
    choose(1);
    EXPECT_EQ(CGlobals::getGlobals()->getConsoleType(), 1);
    EXPECT_EQ(console->m_TitleButton()->title(), commandLine);
    ASSERT_TRUE(waitShown(QStringLiteral(">>> ")));
    choose(0);
    EXPECT_EQ(CGlobals::getGlobals()->getConsoleType(), 2);
    EXPECT_EQ(console->m_TitleButton()->title(), consoleName);
    EXPECT_FALSE(console->m_IsStartConsole());
    EXPECT_TRUE(shown().isEmpty());

    // A touch outside closes the menu and changes nothing.
    console->m_TitleButton()->click();
    QPointer<FPPopoverController> menu = console->typeMenu();
    ASSERT_TRUE(menu);
    QTest::mouseClick(menu->touchView(), Qt::LeftButton, {}, QPoint(5, menu->view()->height() - 5));
    EXPECT_TRUE(testsupport::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return menu.isNull();
    }));
    EXPECT_EQ(console->m_TitleButton()->image(), arrow("node/down.png"));
    EXPECT_EQ(CGlobals::getGlobals()->getConsoleType(), 2);
}

// Switched to the command line, the console takes the keyboard with its
// first prompt: the first line typed (to the window, wherever the focus
// was) goes in.
TEST_F(ConsoleScreenTest, CommandLineTakesTheKeyboardWhenChosen)
{
    open(2);
    QWindow* handle = window->windowHandle();
    auto clickAt = [&](QWidget* w, QPoint at) {
        QTest::mouseClick(handle, Qt::LeftButton, {}, w->mapTo(window, at));
    };
    clickAt(console->m_TitleButton(), console->m_TitleButton()->rect().center());
    QPointer<FPPopoverController> menu = console->typeMenu();
    ASSERT_TRUE(menu);
    platform::TableView* table = menu->viewController()->tableView();
    clickAt(table->viewport(), table->rectForRowAtIndexPath(platform::IndexPath{0, 1}).center());
    ASSERT_TRUE(testsupport::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return menu.isNull();
    }));
    ASSERT_EQ(CGlobals::getGlobals()->getConsoleType(), 1);
    ASSERT_TRUE(waitShown(QStringLiteral(">>> ")));
    ASSERT_TRUE(waitArmed());
    for (const char c : std::string("6 * 7"))
        QTest::keyClick(handle, c);
    QTest::keyClick(handle, Qt::Key_Return);
    EXPECT_TRUE(waitShown(QStringLiteral(">>> 6 * 7\n42\n>>> "))) << shown().toStdString();
}

// The guard and the hand-over against a waiting input() line.
TEST_F(ConsoleScreenTest, EditGuardAndHandOver)
{
    open(2);
    console->askMeToShowText(QStringLiteral("import sys\nwhile True:\n    s = input('> ')\n    print(repr(s))"),
                             QString());
    ASSERT_TRUE(waitArmed());
    const QString prompt = QStringLiteral("> ");
    CUITextView* tv = textView();
    // 3000 digits, a two-byte character among them and last.
    QString longLine;
    while (longLine.size() < 3000)
        longLine += QString::number(longLine.size() % 10);
    for (qsizetype at : {998, 1997, 2999})
        longLine[at] = QChar(0xe9);

    struct Case {
        const char* name;
        std::function<void()> act;
        QString expectedTail; // the text after the last prompt once handled
        QString handedOver;   // what the script prints back, if anything
    };
    const QList<Case> cases{
        {"backspace inside the output does nothing",
         [&] {
             tv->setSelectedRange(0, 0);
             tv->setSelectedRange(1, 0);
             QTest::keyClick(tv, Qt::Key_Backspace);
         },
         QString(), QString()},
        {"a deletion reaching into the output does nothing",
         [&] {
             tv->setSelectedRange(0, console->m_EnterTextView()->textLength());
             QTest::keyClick(tv, Qt::Key_Delete);
         },
         QString(), QString()},
        {"a letter typed inside the output goes to the end",
         [&] {
             tv->setSelectedRange(0, 0);
             QTest::keyClicks(tv, QStringLiteral("ab"));
             QTest::keyClick(tv, Qt::Key_Return);
         },
         QString(), QStringLiteral("'ab'\n")},
        {"return on an empty line hands over a newline",
         [&] { QTest::keyClick(tv, Qt::Key_Return); }, QString(), QStringLiteral("''\n")},
        {"a long line waits for its newline and reaches the script whole",
         [&] {
             for (const QChar c : longLine) {
                 if (c.unicode() < 0x80)
                     QTest::keyClick(tv, char(c.unicode()));
                 else
                     QTest::sendKeyEvent(QTest::Click, tv, Qt::Key_unknown, QString(c), Qt::NoModifier);
             }
             ASSERT_TRUE(testsupport::drainPosted());
             EXPECT_TRUE(CUseScriptForConsole::isEnterCharStartOrEnd()) << "not handed over yet";
             QTest::keyClick(tv, Qt::Key_Return);
         },
         QString(), QStringLiteral("'%1'\n").arg(longLine)},
        {"a paste of two lines hands over both",
         [&] {
             QApplication::clipboard()->setText(QStringLiteral("first\nsecond\n"));
             tv->paste();
         },
         QString(), QStringLiteral("'first")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(waitArmed());
        const QString before = shown();
        c.act();
        const QString after = shown();
        // The output before the boundary is never changed.
        EXPECT_TRUE(after.startsWith(before)) << after.toStdString();
        if (c.handedOver.isEmpty()) {
            EXPECT_EQ(after, before);
            continue;
        }
        ASSERT_TRUE(testsupport::waitFor(
            [&] { return shown().mid(before.size()).contains(c.handedOver); }))
            << shown().mid(before.size()).toStdString();
    }
    // Both pasted lines reached the script.
    ASSERT_TRUE(waitShown(QStringLiteral("second'\n"))) << shown().toStdString();
    Q_UNUSED(prompt);
}

// A scanned code joins the input through the edit path as one line: while a
// script waits for input nothing is handed over until the user ends the
// line.
TEST_F(ConsoleScreenTest, ScannedTextJoinsTheInputWithoutRunning)
{
    open(2);
    platform::CodeCamera::install(std::make_unique<platform::RecordingCodeCamera>());
    console->askMeToShowText(QStringLiteral("print(repr(input('> ')))"), QString());
    ASSERT_TRUE(waitArmed());
    const QString before = shown();
    CUseOpForScanCode::scanCodeIos7(console);
    CSysScanController* scanner = nullptr;
    ASSERT_TRUE(scanner = waitPageOnScreen<CSysScanController>());
    EXPECT_EQ(scanner->delegate(), static_cast<CSysScanControllerDelegate*>(console));
    const QString code = QDir(testsupport::home()).filePath(QStringLiteral("code.png"));
    ASSERT_TRUE(QRCodeGenerator::qrImageForString(QStringLiteral("import os\r\nos.remove('x')\n"), 400).save(code));
    ASSERT_TRUE(scanner->scanPhotoFile(code));
    EXPECT_EQ(shown(), before + QStringLiteral("import os os.remove('x')"));
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_TRUE(CUseScriptForConsole::isEnterCharStartOrEnd());
    EXPECT_EQ(shown(), before + QStringLiteral("import os os.remove('x')"));
    QTest::keyClick(textView(), Qt::Key_Return);
    ASSERT_TRUE(waitShown(QStringLiteral("\"import os os.remove('x')\"\n"))) << shown().toStdString();

    // A long text joins the input whole too, and waits for the user.
    console->askMeToShowText(QStringLiteral("print(len(input('> ')))"), QString());
    ASSERT_TRUE(waitArmed());
    const QString waiting = shown();
    const QString longText = QStringLiteral("print('x')#") + QString(1200, QLatin1Char('a'));
    ASSERT_TRUE(QRCodeGenerator::qrImageForString(longText, 800).save(code));
    CUseOpForScanCode::scanCodeIos7(console);
    ASSERT_TRUE(scanner = waitPageOnScreen<CSysScanController>());
    ASSERT_TRUE(scanner->scanPhotoFile(code));
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(shown(), waiting + longText);
    EXPECT_TRUE(CUseScriptForConsole::isEnterCharStartOrEnd()) << "the script still waits";
    QTest::keyClick(textView(), Qt::Key_Return);
    ASSERT_TRUE(waitShown(longText + QStringLiteral("\n1211\n"))) << shown().right(40).toStdString();
    platform::CodeCamera::install(nullptr);
}

// The menu's scanner, right after the QR code item and named as in the
// editor's menu: what it reads joins the console's input.
TEST_F(ConsoleScreenTest, MenuScannerAppendsTheScanToTheInput)
{
    open(2);
    platform::CodeCamera::install(std::make_unique<platform::RecordingCodeCamera>());
    console->askMeToShowText(QStringLiteral("print(repr(input('> ')))"), QString());
    ASSERT_TRUE(waitArmed());
    const QString before = shown();
    testsupport::tapAt(console->view()->findChild<QWidget*>(QStringLiteral("m_SetButton")));
    ASSERT_TRUE(console->m_PopupPanelRightView());
    const QList<platform::Button*> buttons = console->m_PopupPanelRightView()->buttons();
    const QString scan = CLanguageManager::getGlobalValueByKey(QStringLiteral("scanBarCode"));
    ASSERT_EQ(buttons.size(), 9);
    EXPECT_EQ(buttons.at(1)->title(), CLanguageManager::getGlobalValueByKey(QStringLiteral("generalBarCode")));
    ASSERT_EQ(buttons.at(2)->title(), scan);
    ASSERT_TRUE(testsupport::waitFor([&] { return buttons.at(2)->isVisible(); }));
    testsupport::tapAt(buttons.at(2));
    CSysScanController* scanner = nullptr;
    ASSERT_TRUE(scanner = waitPageOnScreen<CSysScanController>());
    EXPECT_EQ(scanner->delegate(), static_cast<CSysScanControllerDelegate*>(console));
    const QString code = QDir(testsupport::home()).filePath(QStringLiteral("menu-code.png"));
    ASSERT_TRUE(QRCodeGenerator::qrImageForString(QStringLiteral("scanned"), 400).save(code));
    QPointer<CSysScanController> shownScanner = scanner;
    ASSERT_TRUE(scanner->scanPhotoFile(code));
    EXPECT_EQ(shown(), before + QStringLiteral("scanned"));
    ASSERT_TRUE(testsupport::waitFor([&] { return !shownScanner || !shownScanner->isOnScreen(); }));
    QTest::keyClick(textView(), Qt::Key_Return);
    ASSERT_TRUE(waitShown(QStringLiteral("'scanned'\n"))) << shown().toStdString();
    platform::CodeCamera::install(nullptr);
}

TEST_F(ConsoleScreenTest, TypingWhileNoInputIsRequestedHandsNothingOver)
{
    open(2);
    console->askMeToShowText(QStringLiteral("import time\ntime.sleep(0.5)\nprint(repr(input('? ')))"), QString());
    QTest::keyClicks(textView(), QStringLiteral("early"));
    QTest::keyClick(textView(), Qt::Key_Return);
    EXPECT_FALSE(CUseScriptForConsole::isEnterCharStartOrEnd());
    ASSERT_TRUE(waitArmed());
    // What was typed became output; the answer is what is typed now.
    EXPECT_TRUE(shown().startsWith(QStringLiteral("early\n? "))) << shown().toStdString();
    QTest::keyClicks(textView(), QStringLiteral("late"));
    QTest::keyClick(textView(), Qt::Key_Return);
    ASSERT_TRUE(waitShown(QStringLiteral("'late'\n"))) << shown().toStdString();
}

// The interpreter goes away while input() waits, with half an answer typed:
// the run's end ends the input line, and no input is asked for any more.
TEST_F(ConsoleScreenTest, RunEndingDuringInputEndsTheInputLine)
{
    open(2);
    QTemporaryDir dir;
    const QString flag = dir.filePath(QStringLiteral("leave"));
    console->askMeToShowText(QStringLiteral("import os, threading, time\n"
                                            "def leave():\n"
                                            "    while not os.path.exists(%1):\n"
                                            "        time.sleep(0.01)\n"
                                            "    os._exit(3)\n"
                                            "threading.Thread(target=leave).start()\n"
                                            "input('name? ')\n")
                                 .arg(QLatin1Char('"') + flag + QLatin1Char('"')),
                             QString());
    ASSERT_TRUE(waitArmed());
    // input() raised the keyboard and its code-key row.
    ASSERT_TRUE(testsupport::waitFor([&] { return textView()->hasFocus(); }));
    const QList<KOKeyboardRow*> rows = KOKeyboardRow::rowsOf(textView());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows.first()->isVisible());
    QTest::keyClicks(textView(), QStringLiteral("An"));
    testsupport::writeFile(flag, "");
    ASSERT_TRUE(testsupport::waitFor([&] { return !console->isConsoleRunGoing() && !isInShowText(); }))
        << shown().toStdString();
    EXPECT_FALSE(CUseScriptForConsole::isEnterCharStartOrEnd());
    EXPECT_EQ(shown(), QStringLiteral("name? An\n"));
    // Both went with the run.
    EXPECT_TRUE(testsupport::waitFor([&] { return !textView()->hasFocus() && !rows.first()->isVisible(); }));
}

TEST_F(ConsoleScreenTest, SaveAsScriptAndCopy)
{
    open(2);
    console->askMeToShowText(QStringLiteral("print('x = 1')"), QString());
    ASSERT_TRUE(waitShown(QStringLiteral("x = 1\n")));
    const QString folder = CFunction::getSaveGroupPath(QStringLiteral("script"));
    const QString path = console->saveTextAsScript(QStringLiteral("fromConsole"), console->getShowString());
    EXPECT_EQ(QDir::cleanPath(path), QDir::cleanPath(folder + QStringLiteral("/fromConsole.py")));
    EXPECT_EQ(testsupport::readFile(path), QByteArray("x = 1\n"));
    // An existing name writes nothing; another extension is kept.
    EXPECT_TRUE(console->saveTextAsScript(QStringLiteral("fromConsole.py"), QStringLiteral("other")).isNull());
    EXPECT_EQ(testsupport::readFile(path), QByteArray("x = 1\n"));
    EXPECT_TRUE(console->saveTextAsScript(QStringLiteral("notes.txt"), QStringLiteral("t")).endsWith(QStringLiteral("/notes.txt")));
    EXPECT_TRUE(console->saveTextAsScript(QStringLiteral("../escape"), QStringLiteral("t")).isNull());

    console->copyContents();
    EXPECT_EQ(QApplication::clipboard()->mimeData()->data(QStringLiteral("public.utf8-plain-text")),
              QByteArray("x = 1\n"));
}

// Long lines are shown in parts and laid out in paragraphs of bounded
// length, yet the text, a copy, a saved script, the prompt boundary and the
// typed answer see each as one line.
TEST_F(ConsoleScreenTest, LongLinesShownInPartsStayOneLine)
{
    open(2);
    console->askMeToShowText(
        QStringLiteral("print(list(range(30000)))\nprint('x' * 150000, end='')\nn = input('? ')\nprint('got', n)"),
        QString());
    ASSERT_TRUE(waitArmed(30000));
    QString list = QStringLiteral("[");
    for (int i = 0; i < 30000; ++i)
        list += (i ? QStringLiteral(", ") : QString()) + QString::number(i);
    const QString expected = list + QStringLiteral("]\n") + QString(150000, QLatin1Char('x')) + QStringLiteral("? ");
    ASSERT_EQ(shown(), expected);
    EXPECT_GT(textView()->document()->blockCount(), 30);
    EXPECT_EQ(CUseScriptForConsole::getEnterStartCopyTextLeng(), expected.size());

    textView()->selectAll();
    textView()->copy();
    EXPECT_EQ(QApplication::clipboard()->text(), expected);
    const QString path = console->saveTextAsScript(QStringLiteral("longLines"), console->getShowString());
    EXPECT_EQ(testsupport::readFile(path), expected.toUtf8());

    textView()->setSelectedRange(expected.size(), 0);
    QTest::keyClicks(textView(), QStringLiteral("Ann"));
    QTest::keyClick(textView(), Qt::Key_Return);
    ASSERT_TRUE(waitShown(QStringLiteral("got Ann\n")));
    EXPECT_EQ(shown(), expected + QStringLiteral("Ann\ngot Ann\n"));
}

TEST_F(ConsoleScreenTest, SearchBarMarksAndClears)
{
    open(2);
    console->askMeToShowText(QStringLiteral("print('abc\\nxabc')"), QString());
    ASSERT_TRUE(waitShown(QStringLiteral("xabc\n")));
    console->startSearch();
    ASSERT_TRUE(console->isSearchBarShown());
    console->searchTextField()->setText(QStringLiteral("abc"));
    console->searchReturnPressed();
    auto* search = static_cast<CUITextViewHighlighting*>(textView());
    EXPECT_TRUE(search->isSearching());
    console->searchTextEdited();
    EXPECT_FALSE(search->isSearching());
    console->closeSearch();
    EXPECT_FALSE(console->isSearchBarShown());
    // The editor's bar: Return marks, Escape closes with the marks.
    console->startSearch();
    QTest::keyClick(console->searchTextField(), Qt::Key_Return);
    EXPECT_TRUE(search->isSearching());
    QTest::keyClick(console->searchTextField(), Qt::Key_Escape);
    EXPECT_FALSE(console->isSearchBarShown());
    EXPECT_FALSE(search->isSearching());
}

// The edit menu offers "save" and "hilightall" for a selection while the
// text view has the keyboard, never "execute"; the search bar's options
// button opens the options page.
TEST_F(ConsoleScreenTest, EditMenuSavesAndMarksTheSelection)
{
    open(2);
    console->askMeToShowText(QStringLiteral("print('abc x abc')"), QString());
    ASSERT_TRUE(waitShown(QStringLiteral("abc x abc\n")));
    ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
    CUITextView* tv = textView();
    auto items = [&] {
        QMenu menu;
        platform::MenuController::sharedMenuController()->addItemsTo(&menu, tv);
        QStringList names;
        for (QAction* a : menu.actions())
            if (!a->isSeparator())
                names << a->objectName();
        return names;
    };
    tv->setSelectedRange(0, 3);
    console->m_EnterTextView()->resignFirstResponder();
    EXPECT_TRUE(items().isEmpty());
    tv->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return tv->hasFocus(); }));
    tv->setSelectedRange(0, 3);
    EXPECT_EQ(items(), (QStringList{QStringLiteral("doSaveTheSelectStrs"), QStringLiteral("doSearchSelectText")}));

    console->performAction(QStringLiteral("doSearchSelectText"), tv);
    EXPECT_TRUE(static_cast<CUITextViewHighlighting*>(tv)->isSearching());

    tv->setFocus();
    tv->setSelectedRange(0, 3);
    console->performAction(QStringLiteral("doSaveTheSelectStrs"), tv);
    platform::AlertController* alert = platform::AlertController::topAlert();
    ASSERT_TRUE(alert);
    alert->textFields().first()->setText(QStringLiteral("picked"));
    alert->pressAction(1);
    const QString saved = CFunction::getSaveGroupPath(QStringLiteral("script")) + QStringLiteral("/picked.py");
    ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(saved); }));
    EXPECT_EQ(testsupport::readFile(saved), QByteArray("abc"));
    // The new script opens in its own page over the console.
    CEditFileController* page = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        page = dynamic_cast<CEditFileController*>(console->presentedViewController());
        return page && page->m_FullPath() == saved && page->document() && page->document()->isLoaded();
    }));
    page->gotoBack();
    ASSERT_TRUE(testsupport::waitFor([&] { return console->presentedViewController() == nullptr; }));

    console->startSearch();
    console->view()->findChild<platform::Button*>(QStringLiteral("searchButton101"))->click();
    ASSERT_TRUE(testsupport::waitFor([&] { return console->presentedViewController() != nullptr; }));
    EXPECT_TRUE(dynamic_cast<CSearchSetController*>(console->presentedViewController()));
}

TEST_F(ConsoleScreenTest, ExecutePanelRunsTextFromAnotherScreenAndClosingStopsIt)
{
    open(1);
    ASSERT_TRUE(waitShown(QStringLiteral(">>> ")));
    // Any screen: the panel lies over its content.
    CUseOpForPubFuncs::showTheTextToSomeWhere(QStringLiteral("n = input('name? ')\nprint('hi', n)"), console,
                                              QString());
    EXPECT_FALSE(console->m_IsStartConsole());
    ASSERT_TRUE(testsupport::waitFor([] { return CUseTextPopView::isShowTheUseScriptPopView(); }));
    UAExampleModalPanel* panel = CUseTextPopView::getUsePopViewFunc()->m_ExampleModalPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->parentWidget(), console->view());
    CLineNumTextViewForShowText* view = panel->m_View();
    ASSERT_TRUE(testsupport::waitFor([] { return CUseTextPopView::isEnterCharStartOrEnd(); }));
    EXPECT_EQ(view->text(), QStringLiteral("name? "));
    EXPECT_TRUE(view->getTextView()->hasFocus());
    // Its key row is the editor's kind; a key types only after the prompt.
    const QList<KOKeyboardRow*> rows = KOKeyboardRow::rowsOf(view->getTextView());
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(static_cast<KOSwipeButtonForImages*>(rows.first()->keys().first())->saveKeys().first(),
              KOKeyboardRow::kKeyEdit);
    view->getTextView()->setSelectedRange(0, 0);
    rows.first()->insertText(QStringLiteral("A"));
    EXPECT_EQ(view->text(), QStringLiteral("name? "));
    view->getTextView()->setSelectedRange(6, 0);
    rows.first()->insertText(QStringLiteral("A"));
    QTest::keyClicks(view->getTextView(), QStringLiteral("nn"));
    QTest::keyClick(view->getTextView(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitFor([&] { return view->text().contains(QStringLiteral("hi Ann\n")); }))
        << view->text().toStdString();

    // The panel's share button opens the share sheet next to itself.
    panel->closeButton()->click();
    ASSERT_TRUE(testsupport::waitFor([] { return platform::ShareSheet::visibleSheet() != nullptr; }));
    EXPECT_EQ(platform::ShareSheet::visibleSheet()->sourceView(), panel->closeButton());
    EXPECT_TRUE(platform::ShareSheet::visibleSheet()->content().text.startsWith(view->text()));
    platform::ShareSheet::visibleSheet()->cancel();
    ASSERT_TRUE(testsupport::waitFor([] { return !platform::ShareSheet::visibleSheet(); }));

    // A second text replaces the panel; closing it stops the endless run.
    CUseOpForPubFuncs::showTheTextToSomeWhere(QStringLiteral("print('loop', flush=True)\nwhile True:\n    pass"),
                                              console, QString());
    ASSERT_TRUE(testsupport::waitFor(
        [] {
            UAExampleModalPanel* p = CUseTextPopView::getUsePopViewFunc()->m_ExampleModalPanel();
            return p && p->m_View()->text().contains(QStringLiteral("loop\n"));
        }));
    CUseTextPopView::closeUsePopViewFunc();
    EXPECT_FALSE(CUseTextPopView::isShowTheUseScriptPopView());
    EXPECT_FALSE(CUseTextPopView::getUsePopViewFunc()->m_ExampleModalPanel());
    EXPECT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));

    // The console works again at once.
    console->askMeToShowText(QStringLiteral("print(6 * 7)"), QString());
    ASSERT_TRUE(waitShown(QStringLiteral("42\n"))) << shown().toStdString();
}

// Closing the execute panel ends its run and every process of it, also
// where no console was ever made; so does the panel going with its screen.
// (A suite of its own: its process makes no console.)
TEST(ExecutePanelAlone, ClosingThePanelEndsItsRunAndItsProcesses)
{
    CAppScreens::registerAll();
    auto panelText = [] {
        UAExampleModalPanel* panel = CUseTextPopView::getUsePopViewFunc()->m_ExampleModalPanel();
        return panel ? panel->m_View()->text() : QString();
    };
    for (const bool screenGoes : {false, true}) {
        ASSERT_FALSE(CUseScriptForConsole::existing());
        QTemporaryDir notes;
        ASSERT_TRUE(notes.isValid());
        auto* screen = new CAnimationViewController;
        auto window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Pad, screen, QSize(900, 700));
        CUseOpForPubFuncs::showTheTextToSomeWhere(QString::fromUtf8(runtree::script(notes.path())), screen, QString());
        ASSERT_TRUE(testsupport::waitFor([&] { return panelText().contains(QStringLiteral("tree\n")); }))
            << panelText().toStdString();
        if (screenGoes)
            window.reset();
        else
            CUseTextPopView::closeUsePopViewFunc();
        EXPECT_FALSE(CUseTextPopView::isShowTheUseScriptPopView());
        EXPECT_TRUE(testsupport::waitFor([&] { return runtree::alive(notes.path()).isEmpty() && !isInShowText(); }))
            << screenGoes << " " << runtree::alive(notes.path()).join(QStringLiteral(", ")).toStdString();
        EXPECT_GE(runtree::noted(notes.path()), 5);
        runtree::killAlive(notes.path());
    }
    // The next text runs.
    auto* screen = new CAnimationViewController;
    testsupport::ScreenWindow window(platform::Device::Idiom::Pad, screen, QSize(900, 700));
    CUseOpForPubFuncs::showTheTextToSomeWhere(QStringLiteral("print('next')"), screen, QString());
    EXPECT_TRUE(testsupport::waitFor([&] { return panelText().contains(QStringLiteral("next\n")); }));
    CUseTextPopView::closeUsePopViewFunc();
    EXPECT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
}

TEST_F(ConsoleScreenTest, ExecutePanelShowsPicturesInItsOutput)
{
    open(2);
    CUseOpForPubFuncs::showTheTextToSomeWhere(QStringLiteral("print('before')\nn = input()\nprint('after', n)"),
                                              console, QString());
    ASSERT_TRUE(testsupport::waitFor([] { return CUseTextPopView::isEnterCharStartOrEnd(); }));
    CUseTextPopView* runner = CUseTextPopView::getUsePopViewFunc();
    CLineNumTextViewForShowText* view = runner->m_ExampleModalPanel()->m_View();
    QImage picture(2000, 1000, QImage::Format_RGB32);
    picture.fill(Qt::red);
    runner->showPicture(picture);
    const QString object(QChar::ObjectReplacementCharacter);
    EXPECT_EQ(view->text(), QStringLiteral("before\n") + object);
    QTextDocument* doc = view->getTextView()->document();
    const CImageTextAttachment* attachment = CImageTextAttachment::findAttachment(doc);
    ASSERT_TRUE(attachment);
    // Output lines may share a paragraph: the picture is the last character.
    const QTextBlock block = doc->lastBlock();
    QTextCursor atPicture(doc);
    atPicture.setPosition(doc->characterCount() - 1);
    const CImageTextAttachment::Picture* shownPicture = attachment->pictureOf(atPicture.charFormat());
    EXPECT_TRUE(shownPicture && shownPicture->image.size() == QSize(2000, 1000));
    // Shown within the view, and never part of what is typed after it.
    doc->documentLayout()->blockBoundingRect(block); // lays it out
    const QTextLine pictureLine = block.layout()->lineForTextPosition(atPicture.position() - 1 - block.position());
    EXPECT_TRUE(pictureLine.isValid() && pictureLine.height() < view->getTextView()->viewport()->height());
    QTest::keyClicks(view->getTextView(), QStringLiteral("x"));
    QTest::keyClick(view->getTextView(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitFor([&] { return view->text().endsWith(QStringLiteral("after x\n")); }))
        << view->text().toStdString();
    EXPECT_EQ(view->text(), QStringLiteral("before\n") + object + QStringLiteral("x\nafter x\n"));
}

// A picture a script shows goes into the panel's output after what was
// printed before it, fits the panel also after the panel shrinks, and a
// picture that cannot be shown leaves a line while the run goes on.
class ExecutePanelPictureTest : public ConsoleScreenTest,
                                public ::testing::WithParamInterface<platform::Device::Idiom> {};

TEST_P(ExecutePanelPictureTest, ShowsAPictureTheRunSends)
{
    open(2, GetParam());
    // Larger than the panel keeps it: shown from a smaller copy at its own size.
    QImage image(3000, 1500, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString file = CFunction::getSaveGroupPath(QStringLiteral("script")) + QStringLiteral("/wide.png");
    ASSERT_TRUE(image.save(file));
    CUseOpForPubFuncs::showTheTextToSomeWhere(
        QStringLiteral("import showpic\nprint('before')\nshowpic.show('wide.png')\nprint('after')\n"
                       "showpic.show(b'junk')\nprint('end')"),
        console, QString());
    UAExampleModalPanel* panel = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        panel = CUseTextPopView::getUsePopViewFunc()->m_ExampleModalPanel();
        return panel && panel->m_View()->text().endsWith(QStringLiteral("end\n"));
    }));
    CLineNumTextViewForShowText* view = panel->m_View();
    const QString object(QChar::ObjectReplacementCharacter);
    EXPECT_EQ(view->text(), QStringLiteral("before\n") + object + QStringLiteral("\nafter\n")
                                + CLanguageManager::getGlobalValueByKey(QStringLiteral("pictureNotReadable"))
                                + QStringLiteral("\nend\n"));

    QTextDocument* doc = view->getTextView()->document();
    const CImageTextAttachment* attachment = CImageTextAttachment::findAttachment(doc);
    ASSERT_TRUE(attachment);
    const int at = int(doc->toPlainText().indexOf(object));
    const QTextBlock block = doc->findBlock(at);
    QTextCursor atPicture(doc);
    atPicture.setPosition(at + 1);
    const CImageTextAttachment::Picture* shownPicture = attachment->pictureOf(atPicture.charFormat());
    ASSERT_TRUE(shownPicture);
    EXPECT_EQ(shownPicture->size, QSize(3000, 1500));
    EXPECT_EQ(shownPicture->image.size(), QSize(2048, 1024));
    EXPECT_EQ(shownPicture->image.pixel(0, 0), QColor(Qt::blue).rgb());
    // Scaled into the view, with its shape kept.
    auto pictureWidth = [&] {
        doc->documentLayout()->blockBoundingRect(block);
        return block.layout()->lineForTextPosition(at - block.position()).naturalTextWidth();
    };
    const QWidget* viewport = view->getTextView()->viewport();
    EXPECT_LT(pictureWidth(), viewport->width());
    EXPECT_GT(pictureWidth(), viewport->width() / 2);
    screen->shot(GetParam() == platform::Device::Idiom::Pad ? QStringLiteral("execute-picture-pad")
                                                             : QStringLiteral("execute-picture-phone"));
    const QRect frame = panel->frame();
    CUseTextPopView::getUsePopViewFunc()->changeFrame(frame.adjusted(0, 0, -frame.width() / 2, 0));
    panel->layoutSubviews();
    ASSERT_TRUE(testsupport::waitFor([&] { return viewport->width() < frame.width() / 2; }));
    EXPECT_LT(pictureWidth(), viewport->width());
}

INSTANTIATE_TEST_SUITE_P(Idioms, ExecutePanelPictureTest,
                         ::testing::Values(platform::Device::Idiom::Phone, platform::Device::Idiom::Pad),
                         [](const auto& info) {
                             return info.param == platform::Device::Idiom::Pad ? std::string("Pad")
                                                                               : std::string("Phone");
                         });

// The panel's pictures hold at most their budget of decoded pixels: past it a
// picture shows the console's size line in its place. Pictures in output
// dropped past the line bound are freed and their room serves new ones;
// clearing the output frees the rest.
TEST_F(ConsoleScreenTest, ExecutePanelPicturesStayWithinTheirBudget)
{
    open(2, platform::Device::Idiom::Phone);
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString file = CFunction::getSaveGroupPath(QStringLiteral("script")) + QStringLiteral("/dot.png");
    ASSERT_TRUE(image.save(file));
    const qint64 each = QImage(file).sizeInBytes();
    // A, B; many lines; C, D (past the budget); lines that push A and B out;
    // E, F in their room; G (past the budget again).
    CUseOpForPubFuncs::showTheTextToSomeWhere(
        QStringLiteral("import showpic\ninput()\n"
                       "showpic.show('dot.png')\nshowpic.show('dot.png')\n"
                       "print('\\n' * 100000, end='')\n"
                       "showpic.show('dot.png')\nshowpic.show('dot.png')\n"
                       "print('\\n' * 110000, end='')\n"
                       "for i in range(3):\n    showpic.show('dot.png')\n"
                       "print('end')"),
        console, QString());
    ASSERT_TRUE(testsupport::waitFor([] { return CUseTextPopView::isEnterCharStartOrEnd(); }));
    UAExampleModalPanel* panel = CUseTextPopView::getUsePopViewFunc()->m_ExampleModalPanel();
    CLineNumTextViewForShowText* view = panel->m_View();
    view->setPictureBudgetForTesting(3 * each);
    QTest::keyClick(view->getTextView(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitFor([&] { return view->text().endsWith(QStringLiteral("end\n")); }));
    ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));

    const QString object(QChar::ObjectReplacementCharacter);
    const QString sizeLine = QStringLiteral("[picture 120\u00d790]\n");
    const QString text = view->text();
    EXPECT_GT(view->droppedLines(), 0);
    EXPECT_EQ(text.count(object), 3);
    EXPECT_TRUE(text.contains(object + QStringLiteral("\n") + sizeLine + QStringLiteral("\n\n\n")));
    EXPECT_TRUE(text.endsWith(object + QStringLiteral("\n") + object + QStringLiteral("\n") + sizeLine
                              + QStringLiteral("end\n")));
    // What is held is what is shown.
    QTextDocument* doc = view->getTextView()->document();
    const CImageTextAttachment* attachment = CImageTextAttachment::findAttachment(doc);
    ASSERT_TRUE(attachment);
    qint64 shownBytes = 0;
    for (int at = int(text.indexOf(object)); at >= 0; at = int(text.indexOf(object, at + 1))) {
        QTextCursor atPicture(doc);
        atPicture.setPosition(at + 1);
        const CImageTextAttachment::Picture* picture = attachment->pictureOf(atPicture.charFormat());
        ASSERT_TRUE(picture);
        shownBytes += picture->image.sizeInBytes();
    }
    EXPECT_EQ(shownBytes, 3 * each);
    EXPECT_EQ(view->pictureBytes(), shownBytes);
    EXPECT_EQ(view->pictureCount(), 3);
    EXPECT_EQ(attachment->pictureCount(), 3);
    view->scrollToEnd();
    screen->shot(QStringLiteral("execute-picture-budget-phone"));

    view->clearText();
    EXPECT_EQ(view->pictureCount(), 0);
    EXPECT_EQ(view->pictureBytes(), 0);
    EXPECT_EQ(attachment->pictureCount(), 0);
}

TEST_F(ConsoleScreenTest, ConsoleStartClosesTheExecutePanel)
{
    open(2);
    CUseOpForPubFuncs::showTheTextToSomeWhere(QStringLiteral("while True:\n    pass"), console, QString());
    ASSERT_TRUE(testsupport::waitFor([] { return CUseTextPopView::isShowTheUseScriptPopView(); }));
    console->askMeToShowText(QStringLiteral("print('console')"), QString());
    EXPECT_FALSE(CUseTextPopView::isShowTheUseScriptPopView());
    ASSERT_TRUE(waitShown(QStringLiteral("console\n"))) << shown().toStdString();
}

// Every entry of the menu, by its position: what it does, or the notice of
// a page still to come.
TEST_F(ConsoleScreenTest, EveryMenuEntryWorksOrNamesItsPage)
{
    open(2);
    console->askMeToShowText(QStringLiteral("print('menu text')"), QString());
    ASSERT_TRUE(waitShown(QStringLiteral("menu text\n")));
    ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
    const QString folder = CFunction::getSaveGroupPath(QStringLiteral("script"));
    auto text = [](const char* key) { return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key)); };
    auto notice = [] { return CNotifyController::getNotifyController()->m_NotifyLabel()->text(); };
    auto placeholder = [&](const char* key) { return text(key) + QStringLiteral(": ") + text("pageNotReady"); };

    const char* const keys[] = {"saveCode", "generalBarCode", "scanBarCode", "shareCode", "copyContents",
                                "txttopdf", "textFont", "codeColor", "lineSpace"};
    for (int i = 0; i < 9; ++i) {
        if (QLatin1String(keys[i]) == QLatin1String("scanBarCode"))
            continue; // the scanner: below, through the window
        SCOPED_TRACE(keys[i]);
        CNotifyController::notify(QStringLiteral("-"));
        console->gotoSet();
        ASSERT_TRUE(console->m_PopupPanelRightView());
        const QList<platform::Button*> buttons = console->m_PopupPanelRightView()->buttons();
        ASSERT_EQ(buttons.size(), 9);
        EXPECT_EQ(buttons.at(i)->title(), text(keys[i]));
        buttons.at(i)->click();
        EXPECT_FALSE(console->m_PopupPanelRightView());
        const QString key = QString::fromLatin1(keys[i]);
        if (key == "saveCode") {
            platform::AlertController* alert = platform::AlertController::topAlert();
            ASSERT_TRUE(alert);
            ASSERT_EQ(alert->textFields().size(), 1);
            alert->textFields().first()->setText(QStringLiteral("fromMenu"));
            alert->pressAction(1); // "sure"
            ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(folder + QStringLiteral("/fromMenu.py")); }));
            EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/fromMenu.py")), QByteArray("menu text\n"));
        } else if (key == "copyContents") {
            EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("menu text\n"));
            EXPECT_EQ(notice(), text("copySuccess"));
        } else if (key == "txttopdf") {
            // A PDF named "Console<date and time>.pdf" in the script folder,
            // handed to the reader.
            ASSERT_TRUE(testsupport::waitFor([&] { return !console->m_TheCopyPdfUrl().isEmpty(); }));
            const QString pdf = console->m_TheCopyPdfUrl();
            EXPECT_EQ(QFileInfo(pdf).absolutePath(), QFileInfo(folder).absoluteFilePath());
            EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith(text("console") + QDate::currentDate().toString("yyyy.MM.dd")))
                << pdf.toStdString();
            EXPECT_TRUE(pdf.endsWith(".pdf"));
            EXPECT_TRUE(testsupport::run("pdftotext", {pdf, "-"}).out.contains("menu text"));
            // The reader shows it (titled with its name); closed for the next entry.
            auto top = [this] { return platform::ViewController::presentationChain(window).last(); };
            ASSERT_TRUE(testsupport::waitFor([&] {
                return top()->metaObject()->className() == QByteArray("ReaderViewController")
                       && top()->title() == QFileInfo(pdf).completeBaseName() && top()->isOnScreen();
            }));
            const auto chain = platform::ViewController::presentationChain(window);
            platform::ViewController* below = chain.at(chain.size() - 2);
            qobject_cast<CBaseViewController*>(top())->gotoBack();
            ASSERT_TRUE(testsupport::waitFor([&] { return top() == below && below->isOnScreen(); }));
        } else if (key == "shareCode") {
            // The app's share page on the console's text.
            CShareController* share = nullptr;
            ASSERT_TRUE(share = waitPageOnScreen<CShareController>());
            EXPECT_EQ(share->m_CopyContents, QStringLiteral("menu text\n"));
            QPointer<CShareController> shown = share;
            share->gotoBack();
            ASSERT_TRUE(testsupport::waitFor([&] { return !shown || !shown->isOnScreen(); }));
        } else if (key == "generalBarCode") {
            // The QR maker on the console's text.
            CQrCodeTestViewController* qr = nullptr;
            ASSERT_TRUE(qr = waitPageOnScreen<CQrCodeTestViewController>());
            EXPECT_EQ(qr->m_TextView()->text(), QStringLiteral("menu text\n"));
            EXPECT_NE(notice(), placeholder(keys[i]));
            QPointer<CQrCodeTestViewController> shownQr = qr;
            qr->gotoBack();
            ASSERT_TRUE(testsupport::waitFor([&] { return !shownQr || !shownQr->isOnScreen(); }));
        } else {
            // The look pages open over the console.
            CBaseViewController* page = nullptr;
            ASSERT_TRUE(page = waitPageOnScreen<CBaseViewController>());
            EXPECT_EQ(page->m_NavigationItem()->title(), text(keys[i]));
            EXPECT_NE(notice(), placeholder(keys[i]));
            QPointer<CBaseViewController> shownPage = page;
            page->gotoBack();
            ASSERT_TRUE(testsupport::waitFor([&] { return !shownPage || !shownPage->isOnScreen(); }));
        }
    }
    // The pressed index decides, whatever the button shows.
    QApplication::clipboard()->clear();
    console->gotoSet();
    console->buttonClickIndex(4, nullptr);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("menu text\n"));
    EXPECT_FALSE(console->m_PopupPanelRightView());
    // The share button opens the sheet next to itself.
    auto* shareButton = console->view()->findChild<platform::Button*>(QStringLiteral("m_ShowAllButton"));
    shareButton->click();
    ASSERT_TRUE(testsupport::waitFor([] { return platform::ShareSheet::visibleSheet() != nullptr; }));
    EXPECT_EQ(platform::ShareSheet::visibleSheet()->sourceView(), shareButton);
    platform::ShareSheet::visibleSheet()->cancel();
    ASSERT_TRUE(testsupport::waitFor([] { return !platform::ShareSheet::visibleSheet(); }));

}

TEST_F(ConsoleScreenTest, Screenshot)
{
    open(2);
    QWidget* area = textView()->viewport();
    const QRect rect(area->mapTo(window, QPoint(0, 0)), area->size());
    const QImage empty = screen->shot(QStringLiteral("console-empty")).copy(rect);
    console->askMeToShowText(
        QStringLiteral("import sys\nfor i in range(3):\n    print('line', i, [i * i])\nname = input('name? ')"),
        QString());
    ASSERT_TRUE(waitArmed());
    QTest::keyClicks(textView(), QStringLiteral("Ann"));
    const QImage drawn = screen->shot(QStringLiteral("console")).copy(rect);
    // Four lines of text are drawn where the text area was empty.
    int changed = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            changed += drawn.pixel(x, y) != empty.pixel(x, y);
    EXPECT_GT(changed, 200);
}

} // namespace
