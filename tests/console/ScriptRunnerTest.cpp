// The runners and the bridge end to end with the real host: output, input,
// stops, the interactive console, coalescing, thread names and history.
#include "console/screens/CConsoleScreenDelegate.h"
#include "console/screens/CLineNumTextViewForRunner.h"
#include "console/screens/CUseScriptForConsole.h"
#include "console/engine/PythonBridge.h"
#include "console/engine/CPyHostProcess.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CGlobals.h"
#include "platform/core/MainThread.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PlatformPaths.h"

#include "tests/support/TestSupport.h"
#include "RunTree.h"

#include <algorithm>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class FakeConsoleScreen : public CConsoleScreenDelegate {
public:
    void addTheShowString(const QString& text) override
    {
        shown += text;
        shownSinceRun += text;
        ++shows;
        // A text view's cost grows with the lines it takes, not with the
        // number of pieces: slowMs for each 1024 lines begun.
        if (slowMs)
            QThread::msleep(slowMs * ((text.count(QLatin1Char('\n')) + 1024) / 1024));
    }
    QString getShowString() const override { return shown; }
    void letConsoleShowKeyBoard() override { ++keyboards; }
    void consoleOutputWaiting(bool waiting) override { waits << waiting; }
    void dropShownOutput(qint64) override
    {
        shown.clear();
        shownSinceRun.clear();
    }
    void consoleRunGoingChanged(bool going) override
    {
        if (!going)
            shownSinceRun.clear();
    }
    QString shown;
    QList<bool> waits; // each change of whether output waits to be shown
    QString shownSinceRun; // shown since the run ended, or since a drop
    int shows = 0;
    int keyboards = 0;
    int slowMs = 0; // a text view taking this long for each 1024 lines of a piece
};

class ScriptRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CUseScriptForConsole::setConsoleScreen(&m_screen);
        m_runner = CUseScriptForConsole::getUseScriptForConsole();
        ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
    }
    void TearDown() override
    {
        CUseScriptForConsole::closeUseScriptForConsole();
        EXPECT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
        CUseTextPopBase::setClockForTesting(nullptr);
        setPanelRunnerQuery(nullptr);
        CUseScriptForConsole::setConsoleScreen(nullptr);
    }
    bool waitShown(const QString& text, int ms = testsupport::kHangGuardMs)
    {
        return testsupport::waitFor([&] { return m_screen.shown.contains(text); }, ms);
    }
    bool waitArmed(int ms = testsupport::kHangGuardMs)
    {
        return testsupport::waitFor([] { return CUseScriptForConsole::isEnterCharStartOrEnd(); }, ms);
    }
    // What the console text view does when a line is complete: it hands
    // the line over once input is armed (a prompt may show before that).
    void type(const QString& line)
    {
        EXPECT_TRUE(waitArmed());
        CUseScriptForConsole::setEnterCharStartOrend(false);
        CUseScriptForConsole::changeTheEnterSpace(line);
    }

    FakeConsoleScreen m_screen;
    CUseScriptForConsole* m_runner = nullptr;
};

TEST_F(ScriptRunnerTest, HelloAndNumpyRunAfterRun)
{
    CUseScriptForConsole::startConsole(QStringLiteral("print('hello')"), QString());
    ASSERT_TRUE(waitShown(QStringLiteral("hello\n")));
    ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
    for (int i = 0; i < 2; ++i) {
        m_screen.shown.clear();
        CUseScriptForConsole::startConsole(QStringLiteral("import numpy\nprint(numpy.array([1, 2]) * 3)"), QString());
        EXPECT_TRUE(waitShown(QStringLiteral("[3 6]\n"))) << m_screen.shown.toStdString();
    }
}

TEST_F(ScriptRunnerTest, InputRoundTripWithPrompt)
{
    CUseScriptForConsole::startConsole(QStringLiteral("n = input('name? ')\nprint('hi', n)"), QString());
    ASSERT_TRUE(waitArmed());
    // The prompt is on screen and the boundary after it before input is armed.
    EXPECT_EQ(m_screen.shown, QStringLiteral("name? "));
    EXPECT_EQ(CUseScriptForConsole::getEnterStartCopyTextLeng(), 6);
    EXPECT_EQ(m_screen.keyboards, 1);
    type(QStringLiteral("Ann\n"));
    EXPECT_TRUE(waitShown(QStringLiteral("name? hi Ann\n")));
    // The typed line is in the history.
    EXPECT_EQ(m_runner->getHistory().value(m_runner->getHistory().size() - 1), QStringLiteral("Ann"));
}

TEST_F(ScriptRunnerTest, SysExitEndsTheRunOnly)
{
    CUseScriptForConsole::startConsole(QStringLiteral("import sys\nprint('before')\nsys.exit(3)\nprint('after')"),
                                       QString());
    ASSERT_TRUE(waitShown(QStringLiteral("before\n")));
    ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
    EXPECT_FALSE(m_screen.shown.contains(QStringLiteral("after")));
    CUseScriptForConsole::startConsole(QStringLiteral("print('next')"), QString());
    EXPECT_TRUE(waitShown(QStringLiteral("next\n")));
}

TEST_F(ScriptRunnerTest, AFileRunKnowsItsFile)
{
    const QString file = testsupport::home() + QStringLiteral("/Documents/prog.py");
    CUseScriptForConsole::startConsole(QStringLiteral("print(__file__)"), file);
    EXPECT_TRUE(waitShown(file + QLatin1Char('\n'))) << m_screen.shown.toStdString();
}

TEST_F(ScriptRunnerTest, StopEndsLoopsAndSleepsAndDropsLaterOutput)
{
    const char* cases[] = {
        "while True: pass",
        "while True:\n    try:\n        while True: pass\n    except BaseException:\n        pass",
        "import time\ntime.sleep(10)",
        "while True:\n    print('flood')",
    };
    for (const char* body : cases) {
        m_screen.shown.clear();
        CUseScriptForConsole::startConsole(QStringLiteral("print('go', flush=True)\n") + QString::fromUtf8(body), QString());
        ASSERT_TRUE(waitShown(QStringLiteral("go\n"))) << body;
        CUseScriptForConsole::closeUseScriptForConsole();
        const QString atStop = m_screen.shown;
        // The run ends (the deadline only guards against a hang) ...
        EXPECT_TRUE(testsupport::waitFor([] { return !isInShowText(); })) << body;
        // ... and its output stopped: nothing came after the stop, neither
        // handed over meanwhile nor held back for a later show.
        ASSERT_TRUE(testsupport::drainPosted());
        testsupport::runDelayedNow(m_runner);
        EXPECT_EQ(m_screen.shown, atStop) << body;
    }
    // A stopped input wait ends too, and the next run starts at once.
    m_screen.shown.clear();
    CUseScriptForConsole::startConsole(QStringLiteral("input('? ')"), QString());
    ASSERT_TRUE(waitArmed());
    CUseScriptForConsole::closeUseScriptForConsole();
    EXPECT_FALSE(CUseScriptForConsole::isEnterCharStartOrEnd());
    CUseScriptForConsole::startConsole(QStringLiteral("print('again')"), QString());
    EXPECT_TRUE(waitShown(QStringLiteral("again\n")));
}

// A stop (Ctrl+.) ends every process the run started, also those that left
// its session or ignore SIGTERM, and the next run starts.
TEST_F(ScriptRunnerTest, StopEndsEveryProcessOfTheRunAndTheNextRunStarts)
{
    QTemporaryDir notes;
    ASSERT_TRUE(notes.isValid());
    CUseScriptForConsole::startConsole(QString::fromUtf8(runtree::script(notes.path())), QString());
    ASSERT_TRUE(waitShown(QStringLiteral("tree\n"))) << m_screen.shown.toStdString();
    CUseScriptForConsole::closeUseScriptForConsole();
    EXPECT_TRUE(testsupport::waitFor([&] { return runtree::alive(notes.path()).isEmpty(); }))
        << runtree::alive(notes.path()).join(QStringLiteral(", ")).toStdString();
    EXPECT_GE(runtree::noted(notes.path()), 5);
    runtree::killAlive(notes.path());
    CUseScriptForConsole::startConsole(QStringLiteral("print('next')"), QString());
    EXPECT_TRUE(waitShown(QStringLiteral("next\n"))) << m_screen.shown.toStdString();
}

TEST_F(ScriptRunnerTest, InputAfterALongOutputIsArmedOnceItIsShown)
{
    // A slow view: the output is still being shown when input() asks.
    m_screen.slowMs = 4;
    CUseScriptForConsole::startConsole(
        QStringLiteral("for i in range(50000):\n    print('line', i)\nn = input('? ')\nprint('got', n)"), QString());
    ASSERT_TRUE(waitArmed(30000));
    // Every line came before the prompt, and the boundary is after it.
    EXPECT_TRUE(m_screen.shown.endsWith(QStringLiteral("line 49999\n? ")));
    EXPECT_EQ(m_screen.shown.count(QLatin1Char('\n')), 50000);
    EXPECT_EQ(CUseScriptForConsole::getEnterStartCopyTextLeng(), m_screen.shown.size());
    type(QStringLiteral("Ann\n"));
    EXPECT_TRUE(waitShown(QStringLiteral("? got Ann\n")));
}

TEST_F(ScriptRunnerTest, PrintShowsWhileTheRunGoesOn)
{
    // Output is not kept back in the interpreter's buffer until the run ends
    // (which is long after the test's deadline; the stop at its end ends it).
    CUseScriptForConsole::startConsole(QStringLiteral("import time\nprint('a')\ntime.sleep(600)\nprint('b')"), QString());
    EXPECT_TRUE(waitShown(QStringLiteral("a\n")));
    EXPECT_FALSE(m_screen.shown.contains(QStringLiteral("b")));
}

TEST_F(ScriptRunnerTest, InteractiveSessionWithQueuedCommands)
{
    CUseScriptForConsole::startConsole();
    ASSERT_TRUE(waitArmed());
    EXPECT_TRUE(m_screen.shown.startsWith(QStringLiteral("Python 3.")));
    EXPECT_TRUE(m_screen.shown.endsWith(QStringLiteral("information.\n>>> ")));
    EXPECT_EQ(m_screen.keyboards, 0); // the prompt does not raise the keyboard

    type(QStringLiteral("for i in range(2):\n"));
    ASSERT_TRUE(waitShown(QStringLiteral("... ")));
    type(QStringLiteral("    print('line', i)\n"));
    ASSERT_TRUE(testsupport::waitFor([&] { return m_screen.shown.count(QStringLiteral("... ")) == 2; }));
    type(QStringLiteral("\n"));
    ASSERT_TRUE(waitShown(QStringLiteral("line 0\nline 1\n>>> ")));

    // Commands from the editor are echoed after the prompt and run.
    m_screen.shown.clear();
    CUseScriptForConsole::addCommandsWithStr(QStringLiteral("x = 6\nprint(x * 7)"));
    EXPECT_TRUE(waitShown(QStringLiteral("x = 6\n>>> print(x * 7)\n42\n>>> "))) << m_screen.shown.toStdString();

    m_screen.shown.clear();
    type(QStringLiteral("exit()\n"));
    EXPECT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
}

TEST_F(ScriptRunnerTest, ExecCommandSurvivesAnyText)
{
    const QString texts[] = {
        QStringLiteral("print(\"\"\"a\"\"\")"),
        QStringLiteral("s = 'it\\'s'\nprint(s, \"\\\\\")"),
        QStringLiteral("print('''x''' + \"\"\"y\"\"\")\n\nprint(\"\\x41\\n\".strip())"),
        QStringLiteral("print('tab\there', '\u00e9\u4e2d\U0001F600')"),
    };
    CGlobals::getGlobals()->setConsoleType(3);
    CUseScriptForConsole::startConsole();
    ASSERT_TRUE(waitArmed());
    for (const QString& text : texts) {
        ASSERT_EQ(CUseScriptForConsole::commandsForText(text, true).size(), 1);
        // What the stock interpreter prints for the text run as a script.
        const auto expected = testsupport::python(text);
        ASSERT_EQ(expected.exitCode, 0) << text.toStdString();
        ASSERT_TRUE(waitArmed());
        m_screen.shown.clear();
        CUseScriptForConsole::addCommandsWithStr(text);
        EXPECT_TRUE(waitShown(QString::fromUtf8(expected.out) + QStringLiteral(">>> ")))
            << text.toStdString() << "\n" << m_screen.shown.toStdString();
    }
    CGlobals::getGlobals()->setConsoleType(2);
}

TEST_F(ScriptRunnerTest, OutputCoalescing)
{
    double clock = 1000.0;
    CUseTextPopBase::setClockForTesting([&clock] { return clock; });
    CUseTextPopBase runner;
    struct Screen : CUseTextPopBase {
        QStringList shows;
        void printStrOnDefInterface(const QString& text) override { shows << text; }
    } screen;
    screen.printStrOnMainThread(QStringLiteral("a")); // after a quiet spell: at once
    EXPECT_EQ(screen.shows, QStringList{QStringLiteral("a")});
    clock += 0.01;
    screen.printStrOnMainThread(QStringLiteral("b")); // 10 ms later: batched
    clock += 0.01;
    screen.printStrOnMainThread(QStringLiteral("c"));
    EXPECT_EQ(screen.shows.size(), 1);
    // A batch is shown at most one frame later (the show is driven here).
    auto showLater = [&screen] { return platform::MainThread::pendingDelayed(&screen, QStringLiteral("doForPrintChat")); };
    ASSERT_EQ(showLater().size(), 1);
    EXPECT_EQ(showLater().first()->interval(), 16);
    EXPECT_EQ(testsupport::runDelayedNow(&screen, QStringLiteral("doForPrintChat")), 1);
    ASSERT_EQ(screen.shows.size(), 2);
    EXPECT_EQ(screen.shows.last(), QStringLiteral("bc"));
    clock += 0.029; // 49 ms after the last immediate show
    screen.printStrOnMainThread(QStringLiteral("d"));
    EXPECT_EQ(screen.shows.size(), 2);
    ASSERT_EQ(showLater().size(), 1);
    EXPECT_EQ(testsupport::runDelayedNow(&screen, QStringLiteral("doForPrintChat")), 1);
    ASSERT_EQ(screen.shows.size(), 3);
    clock += 0.002; // 51 ms: at once again
    screen.printStrOnMainThread(QStringLiteral("e"));
    EXPECT_EQ(screen.shows, (QStringList{"a", "bc", "d", "e"}));
    EXPECT_EQ(screen.getCopyShowStrTimer(), clock);
    // Empty output and output on a runner without a run are ignored.
    screen.printStrOnMainThread(QString());
    screen.printChar("late");
    EXPECT_EQ(screen.shows.size(), 4);
}

// Output is decoded as it was written: characters cut by a read stay
// whole, bytes that are no UTF-8 show as U+FFFD, and a long output that
// goes through kept buffers comes out whole and in order.
TEST_F(ScriptRunnerTest, OutputIsDecodedWholeWithStrayBytesReplaced)
{
    CUseScriptForConsole::startConsole(QStringLiteral("import os, sys\n"
                                                      "os.write(1, b'a\\xffb\\xc3\\n')\n"
                                                      "for n in (200000, 3, 200000):\n"
                                                      "    sys.stdout.write('\\u7a0b' * n + '\\U0001F600\\n')\n"
                                                      "print('end')\n"),
                                       QString());
    ASSERT_TRUE(waitShown(QStringLiteral("end\n"))) << m_screen.shown.left(200).toStdString();
    const QString expected = QStringLiteral("a\uFFFDb\uFFFD\n") + QString(200000, QChar(0x7a0b))
        + QStringLiteral("\U0001F600\n") + QString(3, QChar(0x7a0b)) + QStringLiteral("\U0001F600\n")
        + QString(200000, QChar(0x7a0b)) + QStringLiteral("\U0001F600\nend\n");
    EXPECT_TRUE(m_screen.shown == expected) << m_screen.shown.size() << " units, " << expected.size() << " expected";
}

TEST_F(ScriptRunnerTest, LongOutputIsShownInSlicesInOrder)
{
    double clock = 1000.0;
    CUseTextPopBase::setClockForTesting([&clock] { return clock; });
    struct Screen : CUseTextPopBase {
        QStringList shows;
        void printStrOnDefInterface(const QString& text) override { shows << text; }
    } screen;
    // A long chunk of lines, one without any line end, and a character
    // outside the basic plane that a cut must not split.
    QString lines;
    for (int i = 0; i < 100000; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    const QString noBreak = QString(300000, QLatin1Char('x')) + QStringLiteral("\U0001F600") + QString(300000, QLatin1Char('y'));
    screen.printStrOnMainThread(lines);
    // The long line arrives in two chunks.
    screen.printStrOnMainThread(noBreak.left(350000));
    screen.printStrOnMainThread(noBreak.mid(350000));
    screen.printStrOnMainThread(QStringLiteral("end\n"));
    ASSERT_TRUE(testsupport::waitFor([&] { return screen.shows.join(QString()).size() == lines.size() + noBreak.size() + 4; }));
    EXPECT_EQ(screen.shows.join(QString()), lines + noBreak + QStringLiteral("end\n"));
    EXPECT_GT(screen.shows.size(), 3);
    for (const QString& s : screen.shows) {
        EXPECT_FALSE(s.isEmpty());
        EXPECT_FALSE(s.back().isHighSurrogate());
        EXPECT_FALSE(s.front().isLowSurrogate());
    }
    // Pieces of the line chunk end at a line end; the long line is shown in
    // parts as it comes, none longer than a slice.
    EXPECT_TRUE(screen.shows.first().endsWith(QLatin1Char('\n')));
    EXPECT_GE(std::count_if(screen.shows.begin(), screen.shows.end(),
                            [&](const QString& s) { return s.contains(QLatin1Char('x')) || s.contains(QLatin1Char('y')); }),
              5);
    // A slice holds at most 128 Ki units, and at most 8192 lines.
    for (const QString& s : screen.shows) {
        EXPECT_LE(s.size(), 128 * 1024);
        EXPECT_LE(s.count(QLatin1Char('\n')), 8192);
    }
    EXPECT_TRUE(screen.getCopyShowStr().isEmpty());
}

// Output past the view's bound is passed over before it is shown: the view
// drops what it shows and hears how many lines went, and the last lines the
// bound keeps are shown whole and in order. While output passes over, a turn
// shows one slice and the next turn comes a frame later, leaving the thread
// to the run.
TEST_F(ScriptRunnerTest, OutputPastTheBoundIsPassedOverAndPaced)
{
    double clock = 1000.0;
    CUseTextPopBase::setClockForTesting([&clock] { return clock; });
    struct Screen : CUseTextPopBase {
        QString shown;
        qint64 gone = 0;
        int shows = 0;
        void printStrOnDefInterface(const QString& text) override
        {
            shown += text;
            ++shows;
        }
        OutputBound outputBound() const override { return {20000, 1 << 24, 17500, 7 << 21}; }
        void dropShownOutput(qint64 passedOver) override
        {
            gone += std::count(shown.begin(), shown.end(), QLatin1Char('\n')) + passedOver;
            shown.clear();
        }
    } screen;
    const int total = 60000;
    auto lines = [](int from, int to) {
        QString s;
        for (int i = from; i < to; ++i)
            s += QStringLiteral("line %1 ..........\n").arg(i, 6, 10, QLatin1Char('0'));
        return s;
    };
    for (int i = 0; i < total; i += 1000)
        screen.printStrOnMainThread(lines(i, i + 1000));
    ASSERT_EQ(screen.shows, 1); // the first chunk at once, the rest waits
    ASSERT_EQ(testsupport::runDelayedNow(&screen, QStringLiteral("doForPrintChat")), 1);
    EXPECT_EQ(screen.shows, 2);
    const QList<QTimer*> next = platform::MainThread::pendingDelayed(&screen, QStringLiteral("doForPrintChat"));
    ASSERT_EQ(next.size(), 1);
    EXPECT_EQ(next.first()->interval(), 16);
    ASSERT_TRUE(testsupport::waitFor([&] { return screen.getCopyShowStr().isEmpty(); }));
    const QStringList shown = screen.shown.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(shown.size(), 17500);
    EXPECT_EQ(screen.gone + shown.size(), total);
    EXPECT_EQ(shown.join(QLatin1Char('\n')) + QLatin1Char('\n'), lines(total - int(shown.size()), total));
}

// Output waiting when the run asks for a line (the session's prompt after a
// command, input()) is all there is until the line comes: once output was
// passed over, that rest is cut to the lines the view keeps, and is shown
// in the next turns, not a slice a frame.
TEST_F(ScriptRunnerTest, OutputLeftWhenTheRunAsksForALineIsCutToWhatTheViewKeeps)
{
    double clock = 1000.0;
    CUseTextPopBase::setClockForTesting([&clock] { return clock; });
    struct Screen : CUseTextPopBase {
        QString shown; // since the last drop
        void printStrOnDefInterface(const QString& text) override { shown += text; }
        OutputBound outputBound() const override { return {20000, 1 << 24, 17500, 7 << 21}; }
        void dropShownOutput(qint64) override { shown.clear(); }
    } screen;
    auto lines = [](int from, int to) {
        QString s;
        for (int i = from; i < to; ++i)
            s += QStringLiteral("line %1 ..........\n").arg(i, 6, 10, QLatin1Char('0'));
        return s;
    };
    // A flood passes output over, then more comes before the prompt: less
    // than the bound waits, more than the view keeps.
    int total = 0;
    for (; total < 30000; total += 1000)
        screen.printStrOnMainThread(lines(total, total + 1000));
    ASSERT_EQ(testsupport::runDelayedNow(&screen, QStringLiteral("doForPrintChat")), 1);
    // Whatever the first turn showed, 1000 lines more than the view keeps wait.
    const int more = 18500 - int(screen.getCopyShowStr().count(QLatin1Char('\n')));
    ASSERT_GT(more, 0);
    screen.printStrOnMainThread(lines(total, total + more));
    total += more;
    ASSERT_GT(screen.getCopyShowStr().count(QLatin1Char('\n')), 17500);
    ASSERT_LT(screen.getCopyShowStr().count(QLatin1Char('\n')), 20000);
    screen.doInitForEnter(false);
    for (QTimer* next : platform::MainThread::pendingDelayed(&screen, QStringLiteral("doForPrintChat")))
        EXPECT_EQ(next->interval(), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return screen.getCopyShowStr().isEmpty(); }));
    const QStringList shown = screen.shown.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_LE(shown.size(), 17500);
    ASSERT_GE(shown.size(), 17000);
    EXPECT_EQ(shown.join(QLatin1Char('\n')) + QLatin1Char('\n'), lines(total - int(shown.size()), total));
}

// A run that floods the console past its bound leaves output waiting when
// it ends; that rest is all there is, so it is shown in the next turns, not
// a slice a frame, and its last lines come whole and in order.
TEST_F(ScriptRunnerTest, OutputLeftWhenAFloodEndsIsShownWithoutPacing)
{
    m_screen.slowMs = 10; // a view slower than the run
    const int total = 1000000;
    CUseScriptForConsole::startConsole(QStringLiteral("for i in range(%1):\n    print(i)").arg(total), QString());
    ASSERT_TRUE(testsupport::waitFor([this] { return m_runner->isRunGoing(); }));
    ASSERT_TRUE(testsupport::waitFor([this] { return !m_runner->isRunGoing(); }, 60000));
    for (QTimer* next : platform::MainThread::pendingDelayed(m_runner, QStringLiteral("doForPrintChat")))
        EXPECT_EQ(next->interval(), 0);
    ASSERT_TRUE(testsupport::waitFor([this] { return m_runner->getCopyShowStr().isEmpty(); }, 60000));
    const QStringList shown = m_screen.shown.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(shown.size(), 1000);
    for (int i = 1; i <= 1000; ++i)
        ASSERT_EQ(shown[shown.size() - i], QString::number(total - i));
    // What the flood left is cut to the lines the view keeps: none is shown
    // only to make way at once.
    EXPECT_LE(m_screen.shownSinceRun.count(QLatin1Char('\n')), CLineNumTextViewForRunner::kKeptLines);
    EXPECT_LE(shown.size(), CLineNumTextViewForRunner::kMaxLines);
    // The screen heard that output waited while it did, and that all of it
    // is shown once it is.
    ASSERT_GE(m_screen.waits.size(), 2);
    EXPECT_TRUE(m_screen.waits.front());
    EXPECT_FALSE(m_screen.waits.back());
    for (qsizetype i = 1; i < m_screen.waits.size(); ++i)
        EXPECT_NE(m_screen.waits[i], m_screen.waits[i - 1]);
}

// A run takes the spare host and the next spare starts at once, so the run
// after it is warm too; a run that found no spare starts the next one once
// its own host is ready.
TEST_F(ScriptRunnerTest, ARunTakesTheSpareAndTheNextSpareStarts)
{
    // The host a run ran in (the supervisor that is its interpreter's
    // parent), by its process namespace where it has one of its own, as the
    // run and the app see it.
    auto runHost = [this] {
        m_screen.shown.clear();
        CUseScriptForConsole::startConsole(
            QStringLiteral("import os\nprint(os.readlink('/proc/self/ns/pid'), os.getppid())"), QString());
        EXPECT_TRUE(waitShown(QStringLiteral("\n")));
        EXPECT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
        return m_screen.shown.trimmed();
    };
    auto hostOf = [](pid_t pid) {
        const QString ns = QFile::symLinkTarget(QStringLiteral("/proc/%1/ns/pid").arg(pid)).section(QLatin1Char('/'), -1);
        const bool own = ns != QFile::symLinkTarget(QStringLiteral("/proc/self/ns/pid")).section(QLatin1Char('/'), -1);
        return ns + QLatin1Char(' ') + (own ? QStringLiteral("1") : QString::number(pid));
    };
    auto waitSpare = [](pid_t other) {
        pid_t spare = 0;
        EXPECT_TRUE(testsupport::waitFor([&] {
            spare = CPyHostProcess::sparePid();
            return spare != 0 && spare != other;
        }));
        return spare;
    };
    CPyHostProcess::dropSpare();
    ASSERT_FALSE(runHost().isEmpty());
    const pid_t first = waitSpare(0);
    const QString firstHost = hostOf(first);
    EXPECT_EQ(runHost(), firstHost);
    const QString secondHost = hostOf(waitSpare(first));
    EXPECT_EQ(runHost(), secondHost);
}

// A program run once may take every processor (its interpreter and the
// console showing its output): the next run's interpreter starts after it.
TEST_F(ScriptRunnerTest, TheNextInterpreterStartsOnceARunHasEndedAndItsOutputIsShown)
{
    CPyHostProcess::dropSpare();
    CUseScriptForConsole::startConsole(QStringLiteral("print('asking')\nn = input()\nprint('done', n)"), QString());
    ASSERT_TRUE(waitShown(QStringLiteral("asking\n")));
    ASSERT_TRUE(waitArmed());
    EXPECT_FALSE(CPyHostProcess::spareWanted());
    type(QStringLiteral("x\n"));
    ASSERT_TRUE(waitShown(QStringLiteral("done x\n"))) << m_screen.shown.toStdString();
    EXPECT_TRUE(testsupport::waitFor([] { return CPyHostProcess::sparePid() != 0; }));
    // The next run takes it.
    const pid_t spare = CPyHostProcess::sparePid();
    m_screen.shown.clear();
    CUseScriptForConsole::startConsole(QStringLiteral("print('next')"), QString());
    ASSERT_TRUE(waitShown(QStringLiteral("next\n")));
    EXPECT_TRUE(testsupport::waitFor([&] { return CPyHostProcess::sparePid() != 0 && CPyHostProcess::sparePid() != spare; }));
}

TEST_F(ScriptRunnerTest, ThreadNamesCountUp)
{
    CUseScriptForConsole::startConsole(QStringLiteral("import time; time.sleep(5)"), QString());
    ASSERT_TRUE(m_runner->getThread());
    const QString first = m_runner->getThread()->name();
    ASSERT_TRUE(first.startsWith(QStringLiteral("SelfThread")));
    const int n = first.mid(10).toInt();
    EXPECT_GT(n, 0);
    CUseScriptForConsole::closeUseScriptForConsole();
    ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
    CUseScriptForConsole::startConsole(QStringLiteral("pass"), QString());
    ASSERT_TRUE(m_runner->getThread());
    EXPECT_EQ(m_runner->getThread()->name(), QStringLiteral("SelfThread%1").arg(n + 1));
}

TEST_F(ScriptRunnerTest, HistoryKeepsTheLastFifty)
{
    CUseScriptForConsole::closeUseScriptForConsole();
    auto enter = [](const QString& line) {
        CUseScriptForConsole::changeTheEnterSpace(line + QLatin1Char('\n'));
        CUseScriptForConsole::getEnterSpace(true);
    };
    for (int i = 0; i < 51; ++i)
        enter(QStringLiteral("line %1").arg(i));
    QStringList history = m_runner->getHistory();
    ASSERT_EQ(history.size(), 50);
    EXPECT_EQ(history.first(), QStringLiteral("line 1"));
    for (int i = 49; i >= 0; --i)
        EXPECT_EQ(m_runner->getLastValue(), QStringLiteral("line %1").arg(i + 1));
    EXPECT_TRUE(m_runner->getLastValue().isNull());
    EXPECT_TRUE(m_runner->getLastValue().isNull());
    EXPECT_EQ(m_runner->getNextValue(), QStringLiteral("line 1"));

    // A recalled line entered again moves to the end; a repeated new line is kept twice.
    enter(QStringLiteral("line 1"));
    history = m_runner->getHistory();
    EXPECT_EQ(history.size(), 50);
    EXPECT_EQ(history.first(), QStringLiteral("line 2"));
    EXPECT_EQ(history.last(), QStringLiteral("line 1"));
    enter(QStringLiteral("again"));
    enter(QStringLiteral("again"));
    history = m_runner->getHistory();
    EXPECT_EQ(history.mid(48), (QStringList{"again", "again"}));
    EXPECT_TRUE(m_runner->getNextValue().isNull());
    enter(QString()); // an empty line is not kept
    EXPECT_EQ(m_runner->getHistory(), history);
}

// A typed line reaches the run whole, whatever its length; only its
// newline is dropped when asked.
TEST_F(ScriptRunnerTest, TypedLineReachesTheRunWhole)
{
    CUseScriptForConsole::closeUseScriptForConsole();
    struct Case {
        QString line;
        bool drop;
        QByteArray expected;
    };
    const QByteArray a998(998, 'a');
    QByteArray digits;
    while (digits.size() < 3000)
        digits += char('0' + digits.size() % 10);
    const Case cases[] = {
        {QStringLiteral("abc\n"), true, "abc"},
        {QStringLiteral("abc\n"), false, "abc\n"},
        {QStringLiteral("\n"), true, ""},
        {QString::fromUtf8(a998) + QStringLiteral("\u00e9\n"), true, a998 + "\xc3\xa9"},
        {QString::fromUtf8(a998) + QStringLiteral("b\u00e9"), true, a998 + "b\xc3\xa9"}, // no newline: nothing dropped
        {QString::fromUtf8(digits) + QStringLiteral("\n"), true, digits},
        {QString::fromUtf8(digits) + QStringLiteral("\n"), false, digits + "\n"},
    };
    for (const Case& c : cases) {
        CUseScriptForConsole::changeTheEnterSpace(c.line);
        EXPECT_EQ(CUseScriptForConsole::getEnterSpace(c.drop), c.expected) << c.line.size();
    }
}

// A run that still finds another interpreter busy after the retries ends it.
TEST_F(ScriptRunnerTest, BusyInterpreterIsEndedAfterTheRetries)
{
    // A second runner whose run is not stopped by the console's start.
    struct OtherRunner : CUseTextPopBase {
        bool isThreadEndFor(const platform::NamedThread*) const override { return false; }
    } other;
    setPanelRunnerQuery([&other]() -> CUseTextPopBase* {
        auto thread = other.getThread();
        return thread && platform::NamedThread::current() == thread.get() ? &other : nullptr;
    });
    other.setNeedShowStr(QStringLiteral("while True: pass"));
    other.startThread2();
    ASSERT_TRUE(testsupport::waitFor([] { return isInShowText(); }));
    CUseScriptForConsole::startConsole(QStringLiteral("print('mine')"), QString());
    // The start waits for the busy interpreter: ten retries 100 ms apart
    // (driven here, not waited for), then the run starts anyway.
    const QString retryKey = QStringLiteral("checkAndStartThread2");
    for (int i = 0; i < 10; ++i) {
        const QList<QTimer*> retry = platform::MainThread::pendingDelayed(m_runner, retryKey);
        ASSERT_EQ(retry.size(), 1) << "retry " << i;
        EXPECT_EQ(retry.first()->interval(), 100);
        EXPECT_FALSE(m_runner->getThread()) << "retry " << i;
        EXPECT_EQ(testsupport::runDelayedNow(m_runner, retryKey), 1);
    }
    EXPECT_TRUE(platform::MainThread::pendingDelayed(m_runner, retryKey).isEmpty());
    EXPECT_TRUE(m_runner->getThread());
    EXPECT_TRUE(waitShown(QStringLiteral("mine\n")));
    const auto thread = other.getThread();
    setPanelRunnerQuery(nullptr);
    other.stopThread();
    EXPECT_TRUE(testsupport::waitFor([&] { return thread->isFinished(); }));
}

TEST_F(ScriptRunnerTest, StopCancelsAWaitingStart)
{
    CUseScriptForConsole::startConsole(QStringLiteral("import time; time.sleep(5)"), QString());
    ASSERT_TRUE(testsupport::waitFor([] { return isInShowText(); }));
    // Run again: the start waits for the old interpreter; stop it meanwhile.
    CUseScriptForConsole::startConsole(QStringLiteral("print('should not run')"), QString());
    CUseScriptForConsole::closeUseScriptForConsole();
    ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
    // A retry still waiting would start the run now.
    testsupport::runDelayedNow(m_runner);
    EXPECT_FALSE(m_runner->getThread());
    EXPECT_FALSE(m_screen.shown.contains(QStringLiteral("should not run")));
}

} // namespace

namespace {

TEST_F(ScriptRunnerTest, MissingHostIsReported)
{
    qputenv("TARNVEL_PYHOST", "/nonexistent/tarnvel-pyhost");
    CPyHostProcess::dropSpare();
    CUseScriptForConsole::startConsole(QStringLiteral("print(1)"), QString());
    const QString text = CLanguageManager::getGlobalValueByKey(QStringLiteral("pythonHostStartFailed"));
    EXPECT_TRUE(waitShown(text));
    EXPECT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
    qunsetenv("TARNVEL_PYHOST");
    CUseScriptForConsole::startConsole(QStringLiteral("print('back')"), QString());
    EXPECT_TRUE(waitShown(QStringLiteral("back\n")));
}

// A run whose isolated start failed says so once, before its output; the
// next run is isolated again and says nothing.
TEST_F(ScriptRunnerTest, ARunStartedWithoutIsolationSaysSoOnce)
{
    const QString line = CLanguageManager::getGlobalValueByKey(QStringLiteral("runNotIsolated"));
    ASSERT_NE(line, QStringLiteral("runNotIsolated"));
    CPyHostProcess::dropSpare();
    CPyHostProcess::failIsolatedStarts(1);
    const struct {
        QString code;
        QString shown;
    } runs[] = {
        {QStringLiteral("print('a')\nprint('b')"), line + QStringLiteral("\na\nb\n")},
        {QStringLiteral("print('c')"), QStringLiteral("c\n")},
    };
    for (const auto& run : runs) {
        m_screen.shown.clear();
        CUseScriptForConsole::startConsole(run.code, QString());
        ASSERT_TRUE(waitShown(run.shown.right(2))) << m_screen.shown.toStdString();
        ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
        EXPECT_EQ(m_screen.shown, run.shown);
    }
}

// Code without a file of its own (a scratch tab) runs from a file made for
// the run, so that processes it spawns import its main module; the file
// goes with the run.
TEST_F(ScriptRunnerTest, CodeWithoutAFileSpawnsProcessesAndLeavesNoFile)
{
    const QString code = QStringLiteral(
        "import multiprocessing as mp, os, sys\n"
        "def square(x):\n    return x * x\n"
        "if __name__ == '__main__':\n"
        "    print(sys.argv == [__file__], os.path.exists(__file__))\n"
        "    with mp.get_context('spawn').Pool(2) as pool:\n"
        "        print(pool.map(square, [4, 5]))\n");
    CUseScriptForConsole::startConsole(code, QStringLiteral("Scratch"));
    EXPECT_TRUE(waitShown(QStringLiteral("[16, 25]\n"))) << m_screen.shown.toStdString();
    ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
    EXPECT_EQ(m_screen.shown, QStringLiteral("True True\n[16, 25]\n"));
    const QStringList left = QDir(platform::PlatformPaths::tmp()).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : left)
        EXPECT_FALSE(platform::PartialFile::isReservedName(name)) << name.toStdString();
}

// A picture a script shows: the console names it in a line, after the output
// before it, whatever form the script gives it in; a picture that cannot be
// shown leaves a line saying why and the run goes on.
TEST_F(ScriptRunnerTest, PicturesShowAsALineInTheConsole)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::green);
    const QString file = CFunction::getSaveGroupPath(QStringLiteral("script")) + QStringLiteral("/dot.png");
    ASSERT_TRUE(image.save(file));
    const QByteArray prelude = "import showpic, pathlib, struct, tempfile, zlib, os\n"
                               "def chunk(kind, data):\n"
                               "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
                               "class Drawing:\n"
                               "    def save(self, fp, format):\n"
                               "        print(format)\n"
                               "        fp.write(open('dot.png', 'rb').read())\n";
    const QString shown = QStringLiteral("[picture 64×48]\n");
    const QString notReadable = CLanguageManager::getGlobalValueByKey(QStringLiteral("pictureNotReadable")) + '\n';
    const QString tooLarge = CLanguageManager::getGlobalValueByKey(QStringLiteral("pictureTooLarge"))
                                 .arg(32)
                                 .arg(40)
        + '\n';
    struct Case {
        QByteArray code;
        QString output; // before the line "end"
    };
    const Case cases[] = {
        {"print('a')\nshowpic.show('dot.png')\nprint('b')", "a\n" + shown + "b\n"},
        {"showpic.show(pathlib.Path(os.path.abspath('dot.png')))", shown},
        {"data = open('dot.png', 'rb').read()\n"
         "showpic.show(data)\nshowpic.show(bytearray(data))\nshowpic.show(memoryview(data))",
         shown + shown + shown},
        {"showpic.show(Drawing())", "PNG\n" + shown},
        {"showpic.show(b'not a picture')", notReadable},
        {"showpic.show(bytes(32 * 1024 * 1024 + 1))", tooLarge},
        {"path = os.path.join(tempfile.mkdtemp(), 'big.png')\n"
         "with open(path, 'wb') as f: f.truncate(33 * 1024 * 1024)\n"
         "showpic.show(path)",
         tooLarge},
        // A small file that claims a huge picture is not decoded.
        {"showpic.show(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 30000, 30000, 8, 2, 0, 0, 0))\n"
         "             + chunk(b'IDAT', zlib.compress(b'')) + chunk(b'IEND', b''))",
         tooLarge},
    };
    for (const Case& c : cases) {
        m_screen.shown.clear();
        CUseScriptForConsole::startConsole(QString::fromUtf8(prelude + c.code + "\nprint('end')"), QString());
        EXPECT_TRUE(waitShown(QStringLiteral("end\n"))) << c.code.constData() << "\n" << m_screen.shown.toStdString();
        EXPECT_EQ(m_screen.shown, c.output + QStringLiteral("end\n")) << c.code.constData();
        ASSERT_TRUE(testsupport::waitFor([] { return !isInShowText(); }));
    }

    // Anything else is the script's error.
    m_screen.shown.clear();
    CUseScriptForConsole::startConsole(QString::fromUtf8(prelude + "showpic.show(42)"), QString());
    EXPECT_TRUE(waitShown(QStringLiteral("TypeError: show() takes a file path"))) << m_screen.shown.toStdString();
}

} // namespace
