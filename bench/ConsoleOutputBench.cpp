// The console screen under an output flood: a script printing 200,000
// numbered lines, shown in the real console text view. Checks that every
// line arrives in order, measures the longest main-thread stall and the total
// time beside /usr/bin/python3 writing the same lines into /dev/null.
#include "bench/BenchSupport.h"
#include "bench/ConsoleBenchScreen.h"
#include "bench/PaintWatch.h"
#include "bench/PythonPeer.h"
#include "console/screens/CConsoleController.h"
#include "console/screens/CLineNumTextViewForConsole.h"
#include "console/engine/PythonBridge.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRTextStorage.h"
#include "foundation/engine/CGlobals.h"
#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <cstdio>

namespace {

using namespace benchsupport;

constexpr int kLines = 200000;
const char* const kScript = "for i in range(200000):\n    print('line', i)\n";
// One line of 688,890 characters.
const char* const kLongLineScript = "print(list(range(100000)))\n";

struct Result {
    double totalMs = 0;
    double maxStallMs = 0;
    bool inOrder = false;
};

// Whether the view shows the text position.
bool positionVisible(QPlainTextEdit* view, int position)
{
    QTextCursor c(view->document());
    c.setPosition(position);
    return view->viewport()->rect().contains(view->cursorRect(c).center());
}

// Runs the script in the console until its last line (ending the output) is
// shown; checks the whole output.
Result runOnce(CConsoleController* console, const char* script, const QString& lastLine,
               const std::function<bool(const QString&)>& check)
{
    Result r;
    CUITextViewHighlighting* view = console->m_EnterTextView()->getTextView();
    const QString& text = view->syntaxTextStorage()->string();
    auto arrived = [&] { return text.endsWith(lastLine); };
    // Shown: a paint of the view with the last line in the text and in the
    // viewport.
    PaintWatch watch([&] { return arrived() && positionVisible(view, int(text.size() - lastLine.size())); });
    view->viewport()->installEventFilter(&watch);
    QElapsedTimer probeClock;
    qint64 lastTick = 0;
    auto tick = [&] {
        const qint64 now = probeClock.nsecsElapsed();
        r.maxStallMs = std::max(r.maxStallMs, double(now - lastTick) / 1e6);
        lastTick = now;
    };
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(2);
    QObject::connect(&probe, &QTimer::timeout, tick);
    QElapsedTimer total;
    total.start();
    probeClock.start();
    probe.start();
    console->askMeToShowText(QString::fromLatin1(script), QString());
    sleepUntil([&] { return watch.painted; }, 120000);
    r.totalMs = double(total.nsecsElapsed()) / 1e6;
    tick(); // a stall that lasted to the end counts too
    probe.stop();
    view->viewport()->removeEventFilter(&watch);
    // The text as the user gets it back (copy, save): a long line cut into
    // paragraphs for the display is still one line there.
    r.inOrder = check(console->m_EnterTextView()->text());
    return r;
}

// For scale: the same lines appended to a bare QPlainTextEdit of the same
// size (one paragraph per line, no colours, no line numbers, no run) in
// slices, until painted at the end.
double plainTextEditMs()
{
    QString text;
    for (int i = 0; i < kLines; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    QPlainTextEdit edit;
    edit.resize(900, 700);
    edit.document()->setUndoRedoEnabled(false);
    edit.show();
    settle(200);
    QElapsedTimer t;
    t.start();
    constexpr qsizetype kSlice = 16 * 1024;
    for (qsizetype at = 0; at < text.size(); at += kSlice) {
        QTextCursor c(edit.document());
        c.movePosition(QTextCursor::End);
        c.insertText(text.mid(at, kSlice));
    }
    edit.verticalScrollBar()->setValue(edit.verticalScrollBar()->maximum());
    edit.viewport()->repaint();
    return double(t.nsecsElapsed()) / 1e6;
}

// The console's time beside python3's, and the stalls.
void printTimes(const char* what, const std::vector<double>& totals, const std::vector<double>& peers,
                const std::vector<double>& stalls)
{
    std::printf("  %-34s %s ms\n", what, benchsupport::medianWorst(totals, 2).constData());
    std::printf("  python3 > /dev/null                %s ms\n", benchsupport::medianWorst(peers, 2).constData());
    std::printf("  ratio, round by round              %s\n",
                benchsupport::medianWorst(benchsupport::ratios(totals, peers), 3).constData());
    std::printf("  longest main-thread stall          %s ms\n", benchsupport::medianWorst(stalls, 2).constData());
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("TARNVEL_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    ConsoleBenchScreen screen;
    CConsoleController* console = screen.console;

    QTemporaryDir dir;
    auto writeScript = [&](const char* name, const char* code) {
        const QByteArray path = (dir.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8();
        QFile f(QString::fromUtf8(path));
        f.open(QIODevice::WriteOnly);
        f.write(code);
        return path;
    };
    const QByteArray scriptPath = writeScript("flood.py", kScript);
    const QByteArray longLinePath = writeScript("longline.py", kLongLineScript);
    // The text as the view shows it, line by line.
    auto linesInOrder = [](const QString& shown) {
        const QStringList lines = shown.split(QLatin1Char('\n'));
        bool ok = lines.size() == kLines + 1 && lines.last().isEmpty();
        for (int i = 0; ok && i < kLines; ++i)
            ok = lines.at(i) == QStringLiteral("line %1").arg(i);
        return ok;
    };
    QString list = QStringLiteral("[");
    for (int i = 0; i < 100000; ++i)
        list += (i ? QStringLiteral(", ") : QString()) + QString::number(i);
    list += QStringLiteral("]\n");
    auto longLineWhole = [&](const QString& shown) { return shown == list; };
    const QByteArray loadAtStart = benchsupport::loadAverage();
    constexpr int kRounds = 7;
    std::vector<double> totals, peers, stalls, floors, longTotals, longPeers, longStalls;
    bool allInOrder = true;
    bool longWhole = true;
    for (int i = 0; i < kRounds; ++i) {
        settle(300);
        const Result r = runOnce(console, kScript, QStringLiteral("line %1\n").arg(kLines - 1), linesInOrder);
        totals.push_back(r.totalMs);
        stalls.push_back(r.maxStallMs);
        allInOrder = allInOrder && r.inOrder;
        peers.push_back(benchpeer::pythonWallMs({scriptPath.constData()}));
        floors.push_back(plainTextEditMs());
        settle(300);
        const Result l = runOnce(console, kLongLineScript, QStringLiteral("99999]\n"), longLineWhole);
        longTotals.push_back(l.totalMs);
        longStalls.push_back(l.maxStallMs);
        longWhole = longWhole && l.inOrder;
        longPeers.push_back(benchpeer::pythonWallMs({longLinePath.constData()}));
    }
    console->stopConsoleScriptRun();
    std::printf("Console screen output benchmark (%d rounds taking turns with python3 = /usr/bin/python3; median /\n"
                "worst; load average %s at the start, %s at the end)\n\n",
                kRounds, loadAtStart.constData(), benchsupport::loadAverage().constData());
    std::printf("200,000 numbered lines printed by a run once, shown in the console text view\n");
    std::printf("  every line shown, in order: %s\n", allInOrder ? "yes" : "NO");
    printTimes("console, start -> last line shown", totals, peers, stalls);
    std::printf("  for scale: the same lines into a bare QPlainTextEdit, a paragraph each\n"
                "  (no colours, no gutter, no run)    %s ms   ratio to python3, round by round %s\n",
                benchsupport::medianWorst(floors, 2).constData(),
                benchsupport::medianWorst(benchsupport::ratios(floors, peers), 3).constData());
    std::printf("\nOne line of 688,890 characters, print(list(range(100000))), shown the same way\n");
    std::printf("  the line shown whole: %s\n", longWhole ? "yes" : "NO");
    printTimes("console, start -> line shown", longTotals, longPeers, longStalls);
    return allInOrder && longWhole ? 0 : 1;
}
