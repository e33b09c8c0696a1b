// Run from the editor to the first output on screen: the IDE screen on a
// pad (editor and console side by side), a tab holding print("hello"), Run
// (showTextDo) until "hello" is in the console's text and a paint of the
// console view has put it on screen. Beside /usr/bin/python3 -c printing the
// same into /dev/null in the same run.
#include "bench/BenchSupport.h"
#include "bench/IdeLaunch.h"
#include "bench/PaintWatch.h"
#include "bench/PythonPeer.h"
#include "console/screens/CConsoleController.h"
#include "console/screens/CLineNumTextViewForConsole.h"
#include "console/engine/PythonBridge.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/screens/CProgramTab.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/screens/CTextEditController.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/shell/CMainController.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/core/PlatformPaths.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace benchsupport;

constexpr double kFrameMs = 1000.0 / 60.0;

// Run -> "hello" in the console text and painted; -1 when it never came.
double runOnce(CTextEditController* editor, QPlainTextEdit* console)
{
    // The previous run has ended and the next interpreter is initialised.
    waitFor([] { return !isInShowText(); }, 10000);
    settle(400);
    PaintWatch watch([console] { return console->document()->toPlainText().contains(QStringLiteral("hello\n")); });
    console->viewport()->installEventFilter(&watch);
    QElapsedTimer t;
    t.start();
    editor->showTextDo();
    // Run empties the console at once: what is shown next is this run's.
    if (console->document()->toPlainText().contains(QStringLiteral("hello"))) {
        std::printf("the console still shows the last run after Run\n");
        return -1;
    }
    double shown = -1;
    while (t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        if (watch.painted) {
            shown = double(t.nsecsElapsed()) / 1e6;
            break;
        }
    }
    console->viewport()->removeEventFilter(&watch);
    return shown;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const benchsupport::PadScreens screens;

    TarnvelAppDelegate delegate;
    CTextEditController* editor = benchsupport::launchIde(delegate);
    if (!editor)
        return 1;
    editor->selectedTab()->lineNumTextView()->setText(QStringLiteral("print(\"hello\")\n"));
    // The first Run makes the console pane; it is not measured.
    editor->showTextDo();
    CConsoleController* consoleScreen = CControllerManager::getConsoleController();
    if (!consoleScreen || !waitFor([&] {
            return consoleScreen->m_EnterTextView()->text().contains(QStringLiteral("hello\n"));
        }, 20000)) {
        std::printf("the first run showed nothing\n");
        return 1;
    }
    QPlainTextEdit* console = consoleScreen->m_EnterTextView()->getTextView();

    const QByteArray loadAtStart = benchsupport::loadAverage();
    constexpr int kRounds = 15;
    std::vector<double> runs, peers, ratios;
    int missed = 0;
    for (int i = 0; i < kRounds; ++i) {
        const double r = runOnce(editor, console);
        if (r < 0)
            ++missed;
        else
            runs.push_back(r);
        peers.push_back(benchpeer::pythonWallMs({"-c", "print(\"hello\")"}));
        if (r >= 0 && peers.back() > 0)
            ratios.push_back(r / peers.back());
    }
    std::printf("Run from the editor benchmark (%d rounds taking turns with python3 = /usr/bin/python3;\n"
                "median / worst; load average %s at the start, %s at the end)\n\n",
                kRounds, loadAtStart.constData(), benchsupport::loadAverage().constData());
    std::printf("IDE screen on a pad, a tab holding print(\"hello\"), Run -> \"hello\" painted in the console pane\n");
    std::printf("  runs that showed it: %d of %d\n", kRounds - missed, kRounds);
    std::printf("  Run -> shown               %s ms\n", medianWorst(runs, 2).constData());
    std::printf("  python3 -c print(\"hello\") %s ms\n", medianWorst(peers, 2).constData());
    std::printf("  ratio, round by round      %s\n", medianWorst(ratios, 3).constData());
    std::printf("  goal: warm run latency of bench/results/interpreter.md + one frame (%.1f ms)\n", kFrameMs);

    delegate.willTerminate();
    return missed == 0 ? 0 : 1;
}
