// Interpreter benchmarks: run latency, stop latency, output flood and
// repeated NumPy imports, each beside /usr/bin/python3 measured in the same run.
#include "console/screens/CConsoleScreenDelegate.h"
#include "console/engine/CPyHostProcess.h"
#include "console/engine/ProcessTree.h"
#include "console/screens/CUseScriptForConsole.h"
#include "console/engine/PythonBridge.h"
#include "platform/core/PlatformPaths.h"
#include "bench/BenchSupport.h"
#include "bench/PythonPeer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Drives the app's own script runner from a plain main() and times it against the system's
// python3. A sink registered as the console screen receives what the runs print; the bench methods
// reset it, start a script, turn the event loop until the sink or the running flag shows the
// awaited state, and read the clock. The sink and that flag are shared by all rounds, so runs go
// strictly one after another. Latencies come first, then the flood, pure computation and NumPy,
// and the exit status reports correctness, not speed.
extern char** environ;

namespace {

// Stands in for the console screen. In checking mode it compares the output
// with the expected text as it comes instead of keeping it, so that what is
// measured is the runner and the bridge, not a growing text buffer.
class Sink : public CConsoleScreenDelegate {
public:
    void addTheShowString(const QString& text) override
    {
        // An empty piece must not set firstAt, or a latency would be taken before anything was
        // printed.
        if (text.isEmpty())
            return;
        // Zero means that nothing has come yet, so only the first piece after a reset sets the
        // time.
        if (!firstAt)
            firstAt = clock.nsecsElapsed();
        if (!checking) {
            shown += text;
            return;
        }
        // Text beyond the end of the expected string is a mismatch too: mid() then gives a shorter
        // view than the piece. Only the first difference is kept, since the pieces after a lost
        // one would differ as well.
        if (!mismatch && QStringView(*checking).mid(checked, text.size()) != QStringView(text)) {
            mismatch = true;
            mismatchAt = checked;
            mismatchText = text.left(80);
        }
        // Advances after a mismatch as well, so that a flood with wrong text still reaches its
        // length and ends without running into the timeout.
        checked += text.size();
    }
    // The bounded view passes over what it cannot show in time: the lines
    // that follow what it showed, counted and told instead.
    void dropShownOutput(qint64 passedOverLines) override
    {
        passedOver += passedOverLines;
        if (!checking)
            return;
        // Moves the position past one newline for each line passed over, so that the next piece is
        // compared with the right place. With "0\n1\n2\n3\n" expected and checked at 2, two lines
        // passed over move it to 4 and then 6, where "3" begins. Without a further newline it goes
        // to the end.
        for (qint64 n = 0; n < passedOverLines && checked < checking->size(); ++n) {
            const qsizetype newline = checking->indexOf(QLatin1Char('\n'), checked);
            checked = newline < 0 ? checking->size() : newline + 1;
        }
    }
    QString getShowString() const override { return shown; }
    // Without an argument the sink keeps the text; with one it compares and `shown` stays empty.
    // The expected string is borrowed, so it has to outlive the checking.
    void reset(const QString* expected = nullptr)
    {
        shown.clear();
        firstAt = 0;
        checking = expected;
        checked = 0;
        passedOver = 0;
        mismatch = false;
        mismatchAt = -1;
        mismatchText.clear();
        // Restarted last, so that firstAt counts from the end of the reset, just before the run is
        // requested. The clock must have been started once before, as restart() on an invalid
        // QElapsedTimer is undefined.
        clock.restart();
    }
    QString shown;
    qint64 firstAt = 0;
    QElapsedTimer clock;
    const QString* checking = nullptr;
    // Position in the expected text, counting characters compared and characters of lines passed
    // over. Surplus output takes it beyond the end.
    qsizetype checked = 0;
    qint64 passedOver = 0;
    bool mismatch = false;
    qsizetype mismatchAt = -1;
    QString mismatchText;
};

double ms(qint64 ns)
{
    return double(ns) / 1e6;
}

using benchpeer::pythonWallMs;
using namespace benchsupport;

// One method per measurement, each leaving a result or -1 when the awaited state did not come in
// time. The sink is held by reference and must be the registered console screen, or the waits on
// its text would run out.
class Bench {
public:
    explicit Bench(Sink& sink) : m_sink(sink) {}

    // Start request to the first output on the main thread.
    double runLatency(bool warm)
    {
        settle(400); // the spare of the previous run is initialised
        // Dropped after the settling, not before it, so that a spare made ready in that time is
        // gone too when the cold run starts.
        if (!warm)
            CPyHostProcess::dropSpare();
        m_sink.reset();
        CUseScriptForConsole::startConsole(QStringLiteral("print(1)"), QString());
        if (!waitFor([&] { return m_sink.firstAt != 0; }, 10000))
            return -1;
        const double result = ms(m_sink.firstAt);
        // The result is already taken; this wait only keeps the next round from starting while
        // this run is still going.
        waitFor([] { return !isInShowText(); }, 10000);
        return result;
    }

    // Stop request to the end of the host (the interpreter is free again).
    double stopLatency(const QString& body)
    {
        settle(300);
        m_sink.reset();
        // The marker goes out before the body, which prints nothing itself, so its arrival proves
        // that the script is running. The stop is then timed against a run and not against a
        // start.
        CUseScriptForConsole::startConsole(QStringLiteral("print('go', flush=True)\n") + body, QString());
        if (!waitFor([&] { return m_sink.shown.contains(QStringLiteral("go\n")); }, 10000))
            return -1;
        // Gives the script time to get from the marker into its loop or sleep.
        settle(100);
        QElapsedTimer t;
        t.start();
        CUseScriptForConsole::closeUseScriptForConsole();
        if (!waitFor([] { return !isInShowText(); }, 5000))
            return -1;
        return ms(t.nsecsElapsed());
    }

    // Stop request to the end of every process the run started: a fork
    // bomb still forking, a child in a session of its own and one that
    // ignores SIGTERM, each noting its number and start time in a folder.
    double treeStopLatency()
    {
        settle(300);
        QTemporaryDir notes;
        m_sink.reset();
        CUseScriptForConsole::startConsole(treeScript(notes.path()), QString());
        if (!waitFor([&] { return m_sink.shown.contains(QStringLiteral("tree\n")); }, 10000))
            return -1;
        QElapsedTimer t;
        t.start();
        CUseScriptForConsole::closeUseScriptForConsole();
        // The folder is listed anew on each call, so processes the bomb forks after the stop
        // request are looked for as well. A number alone is not enough, since the system may give
        // it to another process; the start time must match too. A zombie counts as ended: it runs
        // no more and only waits to be reaped.
        auto anyAlive = [&] {
            const QDir dir(notes.path());
            for (const QString& name : dir.entryList(QDir::Files)) {
                QFile f(dir.filePath(name));
                ProcessTree::Process p;
                if (f.open(QIODevice::ReadOnly) && ProcessTree::read(pid_t(name.toInt()), p)
                    && QByteArray::number(p.start) == f.readAll().trimmed() && p.state != 'Z')
                    return true;
            }
            return false;
        };
        // Checked as often as it can be, off the event loop's timers.
        while (anyAlive() && t.elapsed() < 5000)
            QCoreApplication::processEvents();
        const double result = anyAlive() ? -1 : ms(t.nsecsElapsed());
        waitFor([] { return !isInShowText(); }, 5000);
        return result;
    }

    // The start time is field 22 of /proc/self/stat. The split begins after the last ')', because
    // the process name may hold spaces or brackets; index 0 is then field 3, and index 19 is field
    // 22. The bomb would grow to 63 processes (1+2+4+8+16+32), but the script reports after 8
    // notes, so the stop can meet it while it grows. In session() the parent exits at once and
    // leaves its child orphaned. The 120-second sleeps bound the life of whatever outlasts the
    // stop.
    static QString treeScript(const QString& folder)
    {
        return QStringLiteral(R"PY(import os, signal, time
D = r'%1'
def note():
    stat = open('/proc/self/stat').read()
    with open(os.path.join(D, str(os.getpid())), 'w') as f:
        f.write(stat[stat.rindex(')') + 2:].split()[19])
def child(body):
    if os.fork() == 0:
        try:
            body()
        finally:
            os._exit(0)
def bomb(depth):
    note()
    for i in range(2 if depth < 5 else 0):
        child(lambda: bomb(depth + 1))
        time.sleep(0.05)
    time.sleep(120)
def session():
    os.setsid()
    if os.fork() == 0:
        note()
        time.sleep(120)
def stubborn():
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    note()
    time.sleep(120)
child(lambda: bomb(0))
child(session)
child(stubborn)
while len(os.listdir(D)) < 8:
    time.sleep(0.01)
print('tree', flush=True)
while True:
    time.sleep(1)
)PY").arg(folder);
    }

    struct Flood {
        double totalMs = 0;
        // Longest gap between two ticks of the 5 ms probe, so an idle main thread shows about 5
        // and not 0.
        double maxStallMs = 0;
        qint64 passedOver = 0;
        bool complete = false;
    };
    Flood flood(const QString& expected)
    {
        settle(400);
        m_sink.reset(&expected);
        Flood f;
        QElapsedTimer gap;
        QTimer probe;
        probe.setInterval(5);
        // The timer can fire only when the event loop gets its turn, so work that holds the main
        // thread for 40 ms shows as a gap of at least that length.
        QObject::connect(&probe, &QTimer::timeout, [&] {
            f.maxStallMs = std::max(f.maxStallMs, ms(gap.nsecsElapsed()));
            gap.restart();
        });
        QElapsedTimer t;
        t.start();
        gap.start();
        probe.start();
        CUseScriptForConsole::startConsole(QStringLiteral("for i in range(10**6): print(i)"), QString());
        // Both conditions are needed: the run may be over while its last output is still on the
        // way to the sink.
        const bool ended = waitFor([&] { return !isInShowText() && m_sink.checked >= expected.size(); }, 60000);
        f.totalMs = ms(t.nsecsElapsed());
        probe.stop();
        // Equality also catches surplus output, which the wait above lets through. Lines passed
        // over have moved `checked`, so they do not make a round incomplete; they are reported
        // beside it.
        f.complete = m_sink.checked == expected.size() && !m_sink.mismatch;
        f.passedOver = m_sink.passedOver;
        // Why a round was not whole: a timeout, a lost or extra piece, or text out of order.
        if (!f.complete)
            std::fprintf(stderr, "flood round not whole: %s; %lld of %lld characters; first difference at %lld: \"%s\"\n",
                         ended ? "ended" : "timed out", qint64(m_sink.checked), qint64(expected.size()),
                         qint64(m_sink.mismatchAt), qPrintable(m_sink.mismatchText));
        // Lets go of the caller's string and returns the sink to keeping text, as the other
        // measurements expect.
        m_sink.reset();
        return f;
    }

    // The milliseconds the code printed as its last line (-1 when none).
    double computeRun(const QString& code)
    {
        settle(300);
        m_sink.reset();
        CUseScriptForConsole::startConsole(code, QString());
        // The run prints one line, at its end; a busy machine may not have
        // started it yet when this is first asked.
        if (!waitFor([&] { return m_sink.shown.endsWith(QLatin1Char('\n')) && !isInShowText(); }, 60000))
            return -1;
        return lastNumber(m_sink.shown);
    }

    // Trimming first removes the final newline, which would otherwise make the last section empty:
    // "1\n12.5\n" gives 12.5. Empty text or a last line that is no number gives -1. Used for the
    // console's output and python3's alike.
    static double lastNumber(const QString& text)
    {
        bool ok = false;
        const double v = text.trimmed().section(QLatin1Char('\n'), -1).toDouble(&ok);
        return ok ? v : -1;
    }

    bool numpyRun()
    {
        settle(300);
        m_sink.reset();
        CUseScriptForConsole::startConsole(QStringLiteral("import numpy\nprint(int(numpy.ones(4).sum()))"), QString());
        const bool ended = waitFor([] { return !isInShowText(); }, 20000);
        // The last batch may still wait for its coalesced show.
        waitFor([&] { return !m_sink.shown.isEmpty(); }, 2000);
        // The whole output must match, so a warning or traceback beside the 4 fails the run.
        if (ended && m_sink.shown == QStringLiteral("4\n"))
            return true;
        std::printf("  numpy run showed: %s\n", qPrintable(m_sink.shown.left(400)));
        return false;
    }

private:
    Sink& m_sink;
};

// What /usr/bin/python3 prints for the code, without PYTHON* variables.
QString pythonOutput(const QString& code)
{
    QProcess py;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // keys() returns a list of its own, so removing from the environment inside the loop is fine.
    for (const QString& key : env.keys()) {
        if (key.startsWith(QLatin1String("PYTHON")))
            env.remove(key);
    }
    py.setProcessEnvironment(env);
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), code});
    // If python3 does not start, the output is empty and lastNumber() turns it into -1.
    py.waitForFinished(60000);
    return QString::fromUtf8(py.readAllStandardOutput());
}

// Pure Python work: calls, dictionaries, strings; it prints its own time.
const char* const kComputeCode =
    "import time\n"
    "def fib(n): return n if n < 2 else fib(n - 1) + fib(n - 2)\n"
    "t = time.perf_counter()\n"
    "fib(25)\n"
    "d = {}\n"
    "for i in range(300000): d[str(i)] = i * 2\n"
    "s = sum(v for k, v in d.items() if k.endswith('7'))\n"
    "words = ' '.join(str(i) for i in range(200000)).split()\n"
    "print('%.3f' % ((time.perf_counter() - t) * 1000))\n";

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    // Set before the console code is first used, so that paths taken from the home lead into the
    // temporary folder.
    platform::PlatformPaths::setHome(home.path());
    Sink sink;
    // The first start of the clock, which reset() relies on.
    sink.clock.start();
    CUseScriptForConsole::setConsoleScreen(&sink);
    CUseScriptForConsole::getUseScriptForConsole();
    Bench bench(sink);

    const QByteArray loadAtStart = loadAverage();
    const int rounds = 15;
    std::vector<double> warm, cold, py;
    // One value per round goes into each list, so equal indexes belong to the same round when the
    // ratios are formed.
    for (int i = 0; i < rounds; ++i) {
        warm.push_back(bench.runLatency(true));
        cold.push_back(bench.runLatency(false));
        py.push_back(pythonWallMs({"-c", "print(1)"}));
    }
    std::printf("Interpreter benchmarks (median / worst of the rounds, taking turns with python3 =\n"
                "/usr/bin/python3 in the same run, without PYTHON* variables; load average at start %s)\n\n",
                loadAtStart.constData());
    std::printf("run latency, print(1), start request -> first output on the main thread (%d rounds), ms\n", rounds);
    std::printf("  warm spare host     %s\n", medianWorst(warm, 2).constData());
    std::printf("  no spare (cold)     %s\n", medianWorst(cold, 2).constData());
    std::printf("  python3 -c print(1) %s\n", medianWorst(py, 2).constData());
    std::printf("  ratio warm/python3, round by round %s; cold/python3 %s\n\n",
                medianWorst(ratios(warm, py), 3).constData(), medianWorst(ratios(cold, py), 3).constData());

    std::printf("stop latency, stop request -> host ended (5 rounds), ms\n");
    // Three ways to be hard to stop: busy in bytecode, swallowing an exception raised to interrupt
    // it, and blocked inside a call.
    const std::pair<const char*, QString> stops[] = {
        {"empty endless loop", QStringLiteral("while True: pass")},
        {"loop catching every exception",
         QStringLiteral("while True:\n    try:\n        while True: pass\n    except BaseException:\n        pass")},
        {"ten-second sleep", QStringLiteral("import time\ntime.sleep(10)")},
    };
    for (const auto& [name, body] : stops) {
        std::vector<double> v;
        for (int i = 0; i < 5; ++i)
            v.push_back(bench.stopLatency(body));
        std::printf("  %-30s %s\n", name, medianWorst(v, 2).constData());
    }

    {
        std::vector<double> v;
        for (int i = 0; i < 5; ++i)
            v.push_back(bench.treeStopLatency());
        std::printf("  %-30s %s\n", "process tree, to its last end", medianWorst(v, 2).constData());
    }

    // Built once, outside the timed part: 5,888,890 digits and 1,000,000 newlines, 6,888,890
    // characters in all.
    QString expected;
    for (int i = 0; i < 1000000; ++i)
        expected += QString::number(i) + QLatin1Char('\n');
    std::vector<double> flood, floodPy, stall;
    bool complete = true;
    qint64 passedOver = 0;
    for (int i = 0; i < 5; ++i) {
        const auto f = bench.flood(expected);
        passedOver += f.passedOver;
        flood.push_back(f.totalMs);
        stall.push_back(f.maxStallMs);
        complete = complete && f.complete;
        floodPy.push_back(pythonWallMs({"-c", "for i in range(10**6): print(i)"}));
    }
    std::printf("\noutput flood, for i in range(10**6): print(i) (5 rounds), ms\n");
    std::printf("  console, every line in order or told as passed over: %s (%lld lines passed over in all)\n",
                complete ? "yes" : "NO", passedOver);
    std::printf("  console             %s\n", medianWorst(flood, 2).constData());
    std::printf("  python3 > /dev/null %s\n", medianWorst(floodPy, 2).constData());
    std::printf("  ratio, round by round %s\n", medianWorst(ratios(flood, floodPy), 3).constData());
    std::printf("  longest main-thread stall %s\n", medianWorst(stall, 2).constData());

    // Alternating rounds, so that a change of the machine's load meets both.
    std::vector<double> compute, computePy, computeRatio;
    for (int i = 0; i < 7; ++i) {
        // The code times itself, so starting the interpreter is in neither figure.
        compute.push_back(bench.computeRun(QString::fromLatin1(kComputeCode)));
        computePy.push_back(Bench::lastNumber(pythonOutput(QString::fromLatin1(kComputeCode))));
        computeRatio.push_back(compute.back() / computePy.back());
    }
    std::printf("\npure Python work (calls, dictionaries, strings), time the code measures itself (7 rounds), ms\n");
    std::printf("  console             %s\n", medianWorst(compute, 2).constData());
    std::printf("  python3             %s\n", medianWorst(computePy, 2).constData());
    std::printf("  ratio, round by round %s\n", medianWorst(computeRatio, 3).constData());

    int numpyOk = 0;
    QElapsedTimer nt;
    nt.start();
    for (int i = 0; i < 5; ++i)
        numpyOk += bench.numpyRun() ? 1 : 0;
    std::printf("\nimport numpy, 5 runs in a row: %d of 5 succeeded\n", numpyOk);
    std::vector<double> npy;
    for (int i = 0; i < 5; ++i)
        npy.push_back(pythonWallMs({"-c", "import numpy"}));
    std::printf("  python3 -c 'import numpy' %s ms (for scale)\n", medianWorst(npy, 2).constData());
    std::printf("\nload average at the end %s\n", loadAverage().constData());

    CUseScriptForConsole::closeUseScriptForConsole();
    // The sink is a local of main, so it is unregistered before it goes out of scope, after the
    // last run has been told to stop.
    CUseScriptForConsole::setConsoleScreen(nullptr);
    CPyHostProcess::dropSpare();
    // Only the flood's completeness and the NumPy runs decide the status; a slow or timed-out
    // latency shows in the figures alone.
    return numpyOk == 5 && complete ? 0 : 1;
}
