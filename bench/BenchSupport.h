#pragma once
// Helpers of the benchmarks: waiting with the event loop running, medians
// and the machine's load.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/core/PlatformPaths.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <unistd.h>

namespace benchsupport {

// The folder a server run by a benchmark script serves (its one argument),
// with a home of its own; empty, after a usage line, without one.
inline QString serverFolder(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return {};
    }
    platform::PlatformPaths::setHome(QDir::tempPath() + QStringLiteral("/tarnvel-bench-home"));
    return QString::fromLocal8Bit(argv[1]);
}

// The address a benchmark's server listens on: 127.0.0.1, or every
// interface (IPv6 too) when TARNVEL_BENCH_LISTEN_ANY is set.
inline QString listenAddress()
{
    return qEnvironmentVariableIsSet("TARNVEL_BENCH_LISTEN_ANY") ? QString() : QStringLiteral("127.0.0.1");
}

// For a server run by a benchmark script: prints the port it listens on,
// then runs the event loop until the script closes the server's input.
inline int serveUntilInputCloses(QCoreApplication& app, quint16 port)
{
    std::printf("%u\n", unsigned(port));
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}

// Runs the event loop until the condition holds; false after the timeout.
inline bool waitFor(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // Outside an event loop objects let go of are deleted only when
        // asked, as in the app's loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs the event loop as the app's own runs, asleep until an event comes,
// until the condition holds (checked after each event); false after the
// timeout. For measured waits: a loop that polls keeps a core busy that the
// work measured (a run, its host, the threads it posts from) would use.
inline bool sleepUntil(const std::function<bool()>& pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Wakes the wait at the timeout when nothing else comes.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.start(timeoutMs);
    while (!pred()) {
        if (t.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// Runs the event loop for the time.
inline void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

struct TimedRun {
    double ms = 0;
    double worstGapMs = 0;
    bool ok = false;
};

// Starts the work and runs the event loop until it is done (false after the
// timeout), with a 5 ms timer on the main thread noting the longest gap
// between its ticks; onTick, when given, runs at every tick.
inline TimedRun runWatchingMainThread(const std::function<void()>& start, const std::function<bool()>& done,
                                      int timeoutMs, const std::function<void()>& onTick = {})
{
    TimedRun run;
    QElapsedTimer sinceTick;
    double worst = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        worst = std::max(worst, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
        if (onTick)
            onTick();
    });
    QElapsedTimer t;
    t.start();
    sinceTick.start();
    ticker.start();
    start();
    run.ok = waitFor(done, timeoutMs);
    run.ms = double(t.nsecsElapsed()) / 1e6;
    // A stall that ends the work is a gap too, though no tick follows it.
    worst = std::max(worst, double(sinceTick.nsecsElapsed()) / 1e6);
    ticker.stop();
    run.worstGapMs = worst;
    return run;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double worst(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// "median / worst" of the values, with the decimals.
inline QByteArray medianWorst(const std::vector<double>& v, int decimals = 1)
{
    return QByteArray::number(median(v), 'f', decimals) + " / " + QByteArray::number(worst(v), 'f', decimals);
}

// Round by round, a[i] / b[i]: the ratios whose median and worst are reported.
inline std::vector<double> ratios(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> r;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        r.push_back(b[i] > 0 ? a[i] / b[i] : 0);
    return r;
}

// Runs a peer program once; its milliseconds, or -1 when it fails (its error
// output is printed).
inline double timePeerRun(const QString& program, const QStringList& args)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return -1;
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// The one-minute load average, as the kernel writes it.
inline QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0) : QByteArray("?");
}

// A fresh home folder and the pad's screens without animations, for the
// benchmarks that drive screens (make it after the application object).
struct PadScreens {
    PadScreens()
    {
        platform::PlatformPaths::setHome(home.path());
        platform::Animation::setEnabled(false);
        platform::Device::setIdiom(platform::Device::Idiom::Pad);
    }
    QTemporaryDir home;
};

} // namespace benchsupport
