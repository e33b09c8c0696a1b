// Output past the console's bound on the user's path: the app's IDE screen,
// the Scratch tab, Run (the Ctrl+4 key command), until the last line is
// painted in the console pane that Run shows. The console holds earlier
// output (command-line type: a Run keeps what the console shows), so every
// run passes the bound and old lines are dropped while the output floods in.
// Beside /usr/bin/python3 running the same script into /dev/null (or into a
// pseudo terminal) in the same run, interleaved round by round.
//
//   tarnvel-console-ide-bench [--device pad|phone] [--rounds N] [--quick]
//
// A pad's narrow pane is the console beside the editor (three panes), its
// wide one the console slid over the whole window; a phone's narrow pane is
// the portrait screen, its wide one the landscape screen.
#include "bench/BenchSupport.h"
#include "bench/IdeLaunch.h"
#include "bench/PaintWatch.h"
#include "bench/PythonPeer.h"
#include "console/screens/CConsoleController.h"
#include "console/screens/CConsoleControllerForRunOnceCode.h"
#include "console/screens/CLineNumTextViewForConsole.h"
#include "console/screens/CLineNumTextViewForRunner.h"
#include "console/screens/CUseScriptForConsole.h"
#include "console/engine/PythonBridge.h"
#include "editor/screens/CIDEViewController.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/screens/CProgramTab.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRTextStorage.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/core/Device.h"
#include "platform/widgets/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

using namespace benchsupport;

// Each measured run goes through Bench::run, which puts a script in the editor, triggers Run and
// sleeps in the event loop until a paint shows the script's last line. main first makes the
// console with a small warm-up run and switches it to the command-line type, since the later steps
// need both. In each round it places the pane, refills the console with held lines, runs the flood
// and then times python3 on the same script. Series collects the pairs and prints medians and
// worst rounds beside the goals. The goals are only printed: the exit code depends on the lines
// shown, not on the speed.
constexpr double kMiB = 1024.0 * 1024.0;

// The second field of statm counts resident pages, so it is multiplied by the page size: 25600
// pages of 4096 bytes give 100 MiB. Answers 0 when the file can't be opened.
double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().split(' ').value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / kMiB;
}

struct Result {
    // Stays -1 when the last line was not painted before the timeout; callers test for ms >= 0.
    double ms = -1;
    double stallMs = 0;
    double peakMiB = 0; // above the resting size
};

// Holds borrowed pointers that main fills in. view() and text() go through the console's text
// view, so neither may be called before the first Run has made the console and its view has
// loaded.
struct Bench {
    CTextEditController* editor = nullptr;
    CConsoleController* console = nullptr;
    platform::Window* window = nullptr;

    QPlainTextEdit* view() const { return console->m_EnterTextView()->getTextView(); }
    const QString& text() const { return console->m_EnterTextView()->getTextView()->syntaxTextStorage()->string(); }

    // The output's last line stands at the end (only the prompt after it).
    qsizetype lastLineAt(const QString& lastLine) const
    {
        const QString& t = text();
        // Only the end of the text is searched, as this runs on paints while the text is huge; 16
        // characters are left for the prompt. With 1000 characters and a last line of 8, the tail
        // is 24 long, and a match at 10 in it is position 986 of the whole text.
        const qsizetype tail = std::min<qsizetype>(t.size(), lastLine.size() + 16);
        const qsizetype at = QStringView(t).right(tail).lastIndexOf(lastLine);
        return at < 0 ? -1 : t.size() - tail + at;
    }

    // The lines "prefix N" at the end of the text, last first, run without
    // a gap or a cut line from last down to where they start; answers how
    // many there are (0 when one is missing or cut).
    qint64 wholeLinesBefore(const QString& prefix, qint64 last) const
    {
        const QString& t = text();
        qsizetype end = t.lastIndexOf(QStringLiteral("\n") + prefix + QString::number(last) + QLatin1Char('\n'));
        if (end < 0)
            return 0;
        qint64 expect = last;
        qint64 count = 0;
        qsizetype lineEnd = t.indexOf(QLatin1Char('\n'), end + 1);
        while (true) {
            const qsizetype start = t.lastIndexOf(QLatin1Char('\n'), lineEnd - 1) + 1;
            const QStringView line = QStringView(t).mid(start, lineEnd - start);
            if (!line.startsWith(prefix))
                break;
            // A wrong number after the right prefix means a gap, a repeat or a damaged line, so
            // the whole result is 0 rather than a partial count.
            if (line.mid(prefix.size()).toLongLong() != expect)
                return 0;
            ++count;
            --expect;
            // The text's first line has no newline before it; going on would put lineEnd at -1.
            if (start == 0)
                break;
            lineEnd = start - 1;
        }
        return count;
    }

    bool positionVisible(int position) const
    {
        QTextCursor c(view()->document());
        // The document counts one closing separator more than the last valid cursor position,
        // hence the - 1; a position past the end is clamped, because the text may have changed
        // since it was worked out.
        c.setPosition(std::min(position, view()->document()->characterCount() - 1));
        return view()->viewport()->rect().contains(view()->cursorRect(c).center());
    }

    // The Scratch tab holds the code; Run; until the last line is painted.
    Result run(const QString& code, const QString& lastLine, bool sampleMemory, int timeoutMs)
    {
        waitFor([&] { return !console->isConsoleRunGoing() || console->m_EnterTextView()->textLength() > 0; }, 1000);
        editor->selectedTab()->lineNumTextView()->setText(code);
        // Lets the work that the new text sets off in the editor finish before the resting size is
        // read and the clocks start.
        settle(300);
        Result r;
        const double resting = residentMiB();
        double peak = resting;
        PaintWatch watch([&] {
            const qsizetype at = lastLineAt(lastLine);
            // The position is that of the last line's closing newline, so the end of the line has
            // to be in view, not just its start: a match at 100 of "\nheld 9\n" (8 characters)
            // tests position 107.
            return at >= 0 && positionVisible(int(at + lastLine.size() - 1));
        });
        view()->viewport()->installEventFilter(&watch);
        QElapsedTimer probeClock;
        qint64 lastTick = 0;
        // Notes the time since the previous tick. The timer can fire only when the main thread
        // gets back to its event loop, so a long gap is a stall: ticks at 2 ms and 60 ms record
        // 58.
        auto tick = [&] {
            const qint64 now = probeClock.nsecsElapsed();
            r.stallMs = std::max(r.stallMs, double(now - lastTick) / 1e6);
            lastTick = now;
        };
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(2);
        QObject::connect(&probe, &QTimer::timeout, tick);
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentMiB()); });
        if (sampleMemory)
            sampler.start(50);
        QElapsedTimer total;
        total.start();
        // Started right before the Run command, with lastTick still 0, so time spent inside
        // showTextDo counts towards the first gap.
        probeClock.start();
        probe.start();
        editor->showTextDo(); // Ctrl+4
        sleepUntil([&] { return watch.painted; }, timeoutMs);
        if (watch.painted)
            r.ms = double(total.nsecsElapsed()) / 1e6;
        else
            std::fprintf(stderr, "  not shown: visible %d, %dx%d, bar %d of %d, at %lld, position visible %d, focus %d\n",
                         view()->isVisible(), view()->width(), view()->height(), view()->verticalScrollBar()->value(),
                         view()->verticalScrollBar()->maximum(), qint64(lastLineAt(lastLine)),
                         positionVisible(int(lastLineAt(lastLine) + lastLine.size() - 1)), view()->hasFocus());
        // Counts the stretch since the last timer tick too; otherwise a stall that lasts up to the
        // final paint would be missed.
        tick();
        probe.stop();
        sampler.stop();
        // One more reading at the end catches growth between samples. Without sampling this is the
        // only reading, so the figure is then the size at the end, not a true peak. It can't be
        // negative, as peak starts at the resting size.
        r.peakMiB = std::max(peak, residentMiB()) - resting;
        // Removed before the wait below, which runs the event loop and may paint again; the check
        // would otherwise go on searching the text.
        view()->viewport()->removeEventFilter(&watch);
        std::fprintf(stderr, "  run of %lld units: %.0f ms, stall %.0f ms\n", qint64(code.size()), r.ms, r.stallMs);
        // The run's prompt comes back before the next one.
        waitFor([&] { return !CUseScriptForConsole::hasCommandsGlobal() && !console->isConsoleRunGoing(); }, 30000);
        return r;
    }
};

// The values index the flood array in main, so they must stay 0 and 1.
enum class Pane { Narrow, Wide };

void placePane(Bench& b, Pane pane)
{
    CIDEViewController* ide = CIDEViewController::getIDEController();
    if (platform::Device::isPad()) {
        ide->checkAndDoShowAllViews(pane == Pane::Narrow);
        if (pane == Pane::Wide)
            ide->showRightViewController(false, false);
    } else {
        const QSize portrait = platform::Device::defaultScreenSize(platform::Device::Idiom::Phone);
        b.window->resize(pane == Pane::Narrow ? portrait : portrait.transposed());
        ide->showRightViewController(false, false);
    }
    // The new layout is handled here, outside the measured time.
    settle(500);
}

// The file is closed when f goes out of scope, so the script is complete on disk before python3
// reads it. The caller keeps the returned bytes alive, as the peer is handed a bare pointer into
// them.
QByteArray writeScript(const QTemporaryDir& dir, const char* name, const QString& code)
{
    const QByteArray path = (dir.path() + QLatin1Char('/') + QLatin1String(name)).toUtf8();
    QFile f(QString::fromUtf8(path));
    f.open(QIODevice::WriteOnly);
    f.write(code.toUtf8());
    return path;
}

// The console and python3 both get the string made here, so they run the same code: loop(3,
// "print(i)") gives "for i in range(3):\n    print(i)\n".
QString loop(qint64 n, const char* body)
{
    return QStringLiteral("for i in range(%1):\n    %2\n").arg(n).arg(QLatin1String(body));
}

struct Series {
    std::vector<double> ratios, stalls, ms, peers, peaks;
    void add(const Result& r, double peer)
    {
        ms.push_back(r.ms);
        peers.push_back(peer);
        // A run that never showed its last line gets a huge ratio, so it stands out as the worst
        // round instead of passing as a negative, seemingly fast one. Ratios are taken per round:
        // runs of 100, 200 and 300 ms against peers of 100, 50 and 300 give 1, 4 and 1, median 1,
        // though the medians alone would give 2.
        ratios.push_back(r.ms < 0 ? 1e9 : r.ms / peer);
        stalls.push_back(r.stallMs);
        peaks.push_back(r.peakMiB);
    }
    // Needs at least one value, since it dereferences the maximum; main skips series without
    // rounds before printing.
    static double worst(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }
    // A stall or peak goal of 0 leaves that line out.
    void print(const char* peerName, double ratioGoal, double stallGoal, double peakGoal) const
    {
        std::printf("    console -> last line painted   %9.0f ms (worst %.0f)\n", median(ms), worst(ms));
        std::printf("    %-30s %9.0f ms (worst %.0f)\n", peerName, median(peers), worst(peers));
        std::printf("    ratio                          %9.2f   (worst %.2f)   goal <= %.1f\n", median(ratios),
                    worst(ratios), ratioGoal);
        if (stallGoal > 0)
            std::printf("    longest main-thread stall      %9.1f ms (worst %.1f)   goal <= %.0f ms\n", median(stalls),
                        worst(stalls), stallGoal);
        if (peakGoal > 0)
            std::printf("    memory above resting, peak     %9.1f MiB (worst %.1f)   goal <= %.0f MiB\n", median(peaks),
                        worst(peaks), peakGoal);
    }
};

} // namespace

int main(int argc, char** argv)
{
    bool phone = false;
    bool quick = false;
    QByteArray only; // flood, many or wide: that case alone
    int rounds = 7;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--device") && i + 1 < argc)
            phone = !std::strcmp(argv[++i], "phone");
        else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--quick"))
            quick = true;
        else if (!std::strcmp(argv[i], "--only") && i + 1 < argc)
            only = argv[++i];
    }
    QApplication app(argc, argv);
    benchsupport::PadScreens screens;
    // PadScreens has just chosen the pad, so the phone has to be set after it, and before
    // launchIde builds the screens.
    if (phone)
        platform::Device::setIdiom(platform::Device::Idiom::Phone);

    TarnvelAppDelegate delegate;
    Bench b;
    b.editor = benchsupport::launchIde(delegate);
    if (!b.editor)
        return 1;
    b.window = delegate.m_Window();
    // The first Run makes the console pane; then the console keeps its text
    // between runs (command line).
    b.editor->selectedTab()->lineNumTextView()->setText(QStringLiteral("print('warm')\n"));
    b.editor->showTextDo();
    b.console = CControllerManager::getConsoleController();
    // A phone's console loads its view when Run has slid it in.
    if (!b.console
        || !waitFor([&] { return b.console->m_EnterTextView() && b.text().contains(QStringLiteral("warm\n")); }, 20000)) {
        std::printf("the first run showed nothing\n");
        return 1;
    }
    auto* runOnce = qobject_cast<CConsoleControllerForRunOnceCode*>(b.console);
    if (!runOnce)
        return 1;
    // The menu is chosen by its label in the current language, so the label is looked up from the
    // key rather than written out.
    runOnce->chooseOneMenuName(CLanguageManager::getGlobalValueByKey(QStringLiteral("commandLine")));
    settle(1000);

    const qint64 holdLines = 150000;
    const qint64 floodLines = quick ? 200000 : 1000000;
    const qint64 manyLines = quick ? 1000000 : 10000000;
    // Fewer lines than the other cases because each is 1,001 characters with its newline: 100000
    // of them come to about 100 million characters.
    const qint64 wideLines = quick ? 20000 : 100000;
    QTemporaryDir dir;
    const QString holdCode = loop(holdLines, "print('held', i)");
    const QString floodCode = loop(floodLines, "print(\"line\", i)");
    const QString manyCode = loop(manyLines, "print(\"line\", i)");
    const QString wideCode = loop(wideLines, "print(str(i).rjust(1000, '.'))");
    const QByteArray floodPath = writeScript(dir, "flood.py", floodCode);
    const QByteArray manyPath = writeScript(dir, "many.py", manyCode);
    const QByteArray widePath = writeScript(dir, "wide.py", wideCode);
    auto lineOf = [](qint64 i) { return QStringLiteral("\nline %1\n").arg(i); };
    // Must match Python's rjust in wideCode character for character, or the run would wait for a
    // line that never comes and time out.
    const QString wideLast = QLatin1Char('\n') + QString::number(wideLines - 1).rightJustified(1000, QLatin1Char('.'))
        + QLatin1Char('\n');

    const int holdTimeoutMs = quick ? 20000 : 120000;
    // Each measured run starts from a console holding holdLines lines.
    auto hold = [&] {
        b.console->reset();
        settle(300);
        return b.run(holdCode, QStringLiteral("\nheld %1\n").arg(holdLines - 1), false, holdTimeoutMs).ms >= 0;
    };

    const char* device = phone ? "phone" : "pad";
    std::printf("Console output past its bound, from the Scratch tab (%s; %d interleaved rounds; python3 =\n"
                "/usr/bin/python3 in the same run; ratios: median and worst round; load average %s at the start)\n\n",
                device, rounds, loadAverage().constData());
    Series flood[2], many, wide;
    bool ok = true;
    // Past the bound the console shows the lines it keeps (a drop takes whole
    // paragraphs of joined lines), whole and in order.
    qint64 fewestShown = -1;
    auto checkShown = [&](qint64 lines) {
        const qint64 shown = b.wholeLinesBefore(QStringLiteral("line "), lines - 1);
        // -1 means that no run was checked yet, so the first count replaces it instead of losing
        // to it in the minimum.
        fewestShown = fewestShown < 0 ? shown : std::min(fewestShown, shown);
        // A run shorter than the bound must be there in full; a longer one may lack up to one
        // joined paragraph and two lines. If 1000 lines were kept in paragraphs of 10, 988 would
        // be enough.
        ok = ok && shown >= std::min<qint64>(lines, CLineNumTextViewForRunner::kKeptLines - CYRTextStorage::kLinesPerOutputParagraph - 2);
    };
    for (int round = 0; round < rounds; ++round) {
        for (const Pane pane : {Pane::Narrow, Pane::Wide}) {
            if (!only.isEmpty() && only != "flood")
                break;
            placePane(b, pane);
            // hold() stands first so that it runs even after an earlier failure; with ok first, &&
            // would skip it and the next run would start from the wrong console.
            ok = hold() && ok;
            const Result r = b.run(floodCode, lineOf(floodLines - 1), false, 300000);
            ok = ok && r.ms >= 0;
            checkShown(floodLines);
            // python3 runs straight after the console's run, so both figures of a pair meet much
            // the same load on the machine.
            flood[int(pane)].add(r, benchpeer::pythonWallMs({floodPath.constData()}));
        }
        // The flood loop ends on the wide pane, or is left before placing any, so the narrow one
        // is set again for the two cases below.
        placePane(b, Pane::Narrow);
        if (only.isEmpty() || only == "many") {
        ok = hold() && ok;
        const Result m = b.run(manyCode, lineOf(manyLines - 1), true, 600000);
        ok = ok && m.ms >= 0;
        checkShown(manyLines);
        many.add(m, benchpeer::pythonWallMs({manyPath.constData()}));
        }
        if (only.isEmpty() || only == "wide") {
        ok = hold() && ok;
        // These lines don't begin with "line ", so checkShown can't count them; the case is judged
        // by its last line being painted.
        const Result w = b.run(wideCode, wideLast, true, quick ? 30000 : 300000);
        ok = ok && w.ms >= 0;
        wide.add(w, benchpeer::pythonWallMsToTerminal({widePath.constData()}));
        }
    }
    std::printf("load average after the run: %s\n\n", loadAverage().constData());
    for (const Pane pane : {Pane::Narrow, Pane::Wide}) {
        // A case left out by --only has no rounds, and its worst value can't be taken.
        if (flood[int(pane)].ms.empty())
            continue;
        std::printf("%s, %s pane: %lld lines of print(\"line\", i) into a console holding %lld lines\n", device,
                    pane == Pane::Narrow ? "narrow" : "wide", floodLines, holdLines);
        // The flood runs don't sample memory, so no peak is printed for them.
        flood[int(pane)].print("python3 > /dev/null", 1.5, 100, 0);
    }
    if (!many.ms.empty()) {
        std::printf("%s, narrow pane: %lld lines of print(\"line\", i), the same way\n", device, manyLines);
        many.print("python3 > /dev/null", 1.5, 100, 300);
    }
    if (!wide.ms.empty()) {
    std::printf("%s, narrow pane: %lld lines of 1,000 characters, print(str(i).rjust(1000, '.')), the same way\n",
                device, wideLines);
    wide.print("python3 into a terminal", 1.5, 100, 300);
    }
    std::printf("every run shown to its last line, the lines kept whole and in order: %s", ok ? "yes" : "NO");
    if (fewestShown >= 0)
        std::printf(" (fewest lines of a run shown: %lld)", fewestShown);
    std::printf("\n\n");
    // Pushes the report out before the app is shut down, as stdout may be buffered when it goes to
    // a pipe or a file.
    std::fflush(stdout);
    delegate.willTerminate();
    return ok ? 0 : 1;
}
