// The console's memory under an endless output: a run once printing 10^7
// numbered lines into the real console screen. Measures the resident size
// at rest, its peak during the run, at the end and after a new run, and the
// time beside /usr/bin/python3 printing the same lines into a pseudo
// terminal that is read and thrown away (a terminal without scrollback) and
// into /dev/null.
//
//   bench_consolememory [LINES]
#include "bench/BenchSupport.h"
#include "bench/ConsoleBenchScreen.h"
#include "bench/PythonPeer.h"
#include "console/screens/CConsoleController.h"
#include "console/screens/CLineNumTextViewForConsole.h"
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
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>
#include <unistd.h>

namespace {

using namespace benchsupport;

constexpr double kMiB = 1024.0 * 1024.0;
// The budget above the resting size; a run past the guard is ended early.
constexpr double kBudgetMiB = 300;
constexpr double kGuardMiB = 3000;

double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / kMiB;
}

// Whether the text ends with the last lines of the run, each in order
// (the view keeps only the newest lines); line i is what lineText(i) gives.
bool lastLinesInOrder(const QString& text, qint64 lines, const std::function<QString(qint64)>& lineText, qint64* kept)
{
    const QStringList all = text.split(QLatin1Char('\n'));
    // The last element is the empty rest after the final newline.
    if (all.size() < 2 || !all.last().isEmpty())
        return false;
    qint64 expected = lines - 1;
    qint64 n = 0;
    for (qsizetype i = all.size() - 2; i >= 0 && expected >= 0; --i, --expected, ++n) {
        if (all.at(i) != lineText(expected))
            break; // the line telling how many lines were dropped
    }
    *kept = n;
    return n > 0 && (expected < 0 || n + 1 == all.size() - 1);
}

struct Case {
    QByteArray title;
    qint64 lines;
    QByteArray script;
    std::function<QString(qint64)> lineText;
};

struct Round {
    bool inOrder = false, guarded = false;
    qint64 kept = 0;
    double resting = 0, peak = 0, atEnd = 0, afterNewRun = 0, totalMs = 0, terminalMs = 0, nullMs = 0;
};

// Runs the case in the console (after a small run, as the app is once its
// console was used), then a new small run; python3 runs the same script.
Round runOnce(CConsoleController* console, const Case& c)
{
    const QString& text = console->m_EnterTextView()->getTextView()->syntaxTextStorage()->string();
    console->askMeToShowText(QStringLiteral("print('warm')"), QString());
    waitFor([&] { return text == QStringLiteral("warm\n") && !console->isConsoleRunGoing(); }, 60000);
    settle(500);
    const double resting = residentMiB();

    const QString lastLine = QLatin1Char('\n') + c.lineText(c.lines - 1) + QLatin1Char('\n');
    double peak = resting;
    bool guarded = false;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        peak = std::max(peak, residentMiB());
        if (peak - resting > kGuardMiB && !guarded) {
            guarded = true;
            console->stopConsoleScriptRun();
        }
    });
    sampler.start(50);
    QElapsedTimer total;
    total.start();
    console->askMeToShowText(QString::fromLatin1(c.script), QString());
    const bool arrived = waitFor([&] { return guarded || (text.endsWith(lastLine) && !console->isConsoleRunGoing()); },
                                 15 * 60 * 1000)
        && !guarded;
    const double totalMs = double(total.nsecsElapsed()) / 1e6;
    settle(300);
    sampler.stop();
    const double atEnd = residentMiB();
    peak = std::max(peak, atEnd);
    qint64 kept = 0;
    const bool inOrder = arrived && lastLinesInOrder(console->getShowString(), c.lines, c.lineText, &kept);

    // A new run clears the console; the memory goes back once no output
    // came for three seconds.
    console->askMeToShowText(QStringLiteral("print('again')"), QString());
    waitFor([&] { return text == QStringLiteral("again\n") && !console->isConsoleRunGoing(); }, 60000);
    settle(4000);
    const double afterNewRun = residentMiB();

    QTemporaryDir dir;
    const QString scriptPath = dir.path() + QStringLiteral("/flood.py");
    QFile f(scriptPath);
    f.open(QIODevice::WriteOnly);
    f.write(c.script);
    f.close();
    const QByteArray path = scriptPath.toUtf8();
    const double terminalMs = benchpeer::pythonWallMsToTerminal({path.constData()});
    const double nullMs = benchpeer::pythonWallMs({path.constData()});

    Round r;
    r.inOrder = inOrder;
    r.guarded = guarded;
    r.kept = kept;
    r.resting = resting;
    r.peak = peak;
    r.atEnd = atEnd;
    r.afterNewRun = afterNewRun;
    r.totalMs = totalMs;
    r.terminalMs = terminalMs;
    r.nullMs = nullMs;
    return r;
}

constexpr int kRounds = 5;

// The case's rounds, taking turns with python3; median / worst of each figure.
bool runCase(CConsoleController* console, const Case& c)
{
    std::vector<Round> rounds;
    for (int i = 0; i < kRounds; ++i)
        rounds.push_back(runOnce(console, c));
    const auto col = [&](auto field) {
        std::vector<double> v;
        for (const Round& r : rounds)
            v.push_back(field(r));
        return v;
    };
    const auto mw = [](const std::vector<double>& v) {
        return QStringLiteral("%1 / %2").arg(median(v), 9, 'f', 1).arg(*std::max_element(v.begin(), v.end()), 0, 'f', 1);
    };
    bool inOrder = true, guarded = false;
    qint64 kept = rounds.front().kept;
    for (const Round& r : rounds) {
        inOrder = inOrder && r.inOrder;
        guarded = guarded || r.guarded;
        kept = std::min(kept, r.kept);
    }
    const auto peakRise = col([](const Round& r) { return r.peak - r.resting; });
    const auto endRise = col([](const Round& r) { return r.atEnd - r.resting; });
    const bool withinBudget = benchsupport::worst(peakRise) < kBudgetMiB && benchsupport::worst(endRise) < kBudgetMiB;
    const auto total = col([](const Round& r) { return r.totalMs; });
    const auto toTerminal = col([](const Round& r) { return r.totalMs / r.terminalMs; });
    const auto toNull = col([](const Round& r) { return r.totalMs / r.nullMs; });
    std::printf("%s (%d rounds; median / worst)\n", c.title.constData(), kRounds);
    std::printf("  the last lines shown, in order, every round: %s (at least %lld lines kept)%s\n",
                inOrder ? "yes" : "NO", kept, guarded ? " -- a round ended early at the guard" : "");
    std::printf("  resident size at rest                %s MiB\n", qPrintable(mw(col([](const Round& r) { return r.resting; }))));
    std::printf("  peak during the run, over rest       %s MiB   (budget +%.0f MiB)\n", qPrintable(mw(peakRise)),
                kBudgetMiB);
    std::printf("  at the end of the run, over rest     %s MiB\n", qPrintable(mw(endRise)));
    std::printf("  after a new run, over rest           %s MiB\n",
                qPrintable(mw(col([](const Round& r) { return r.afterNewRun - r.resting; }))));
    std::printf("  within the budget: %s\n", withinBudget ? "yes" : "NO");
    std::printf("  console, start -> last line shown    %s ms\n", qPrintable(mw(total)));
    std::printf("  ratio to python3 into a pseudo terminal %s\n",
                qPrintable(QStringLiteral("%1 / %2").arg(median(toTerminal), 0, 'f', 2).arg(benchsupport::worst(toTerminal), 0, 'f', 2)));
    std::printf("  ratio to python3 > /dev/null           %s\n\n",
                qPrintable(QStringLiteral("%1 / %2").arg(median(toNull), 0, 'f', 2).arg(benchsupport::worst(toNull), 0, 'f', 2)));
    std::fflush(stdout);
    return inOrder && withinBudget;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("TARNVEL_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    const qint64 lines = argc > 1 ? QByteArray(argv[1]).toLongLong() : 10000000;
    const qint64 longLines = std::max<qint64>(1, lines / 100);
    ConsoleBenchScreen screen;
    CConsoleController* console = screen.console;

    std::printf("Console memory benchmark (python3 = /usr/bin/python3 in the same run; load average %s)\n\n",
                loadAverage().constData());
    const Case numbers{QByteArray::number(lines) + " lines printed by a run once, print(i), shown in the console screen",
                       lines, QByteArrayLiteral("for i in range(") + QByteArray::number(lines) + "):\n    print(i)\n",
                       [](qint64 i) { return QString::number(i); }};
    const Case wide{QByteArray::number(longLines)
                        + " lines of 1,000 characters, print(str(i).rjust(1000, '.')), the same way",
                    longLines,
                    QByteArrayLiteral("for i in range(") + QByteArray::number(longLines)
                        + "):\n    print(str(i).rjust(1000, '.'))\n",
                    [](qint64 i) { return QString::number(i).rightJustified(1000, QLatin1Char('.')); }};
    const bool first = runCase(console, numbers);
    const bool second = runCase(console, wide);
    console->stopConsoleScriptRun();
    return first && second ? 0 : 1;
}
