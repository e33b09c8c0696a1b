// Screen recording while a console-like view scrolls lines without pause:
// frames filmed and dropped, and the main thread's time per frame; against
// ffmpeg's x11grab filming the same window of the same X screen in the same
// run. Needs an X display (bench/run starts one).
#include "bench/BenchSupport.h"
#include "media/screens/THCapture.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Filming time for each side in each round, so one round films for about twice this long.
constexpr int kSeconds = 10;

// Keeps the view busy: a batch of lines every event-loop turn.
struct ScrollingLines {
    QPlainTextEdit view;
    QTimer feed;
    int lines = 0;
    ScrollingLines()
    {
        view.setReadOnly(true);
        // With 20 lines a batch, the limit is reached after 100 batches. From then on old lines
        // are dropped, so the text does not keep growing over the rounds.
        view.setMaximumBlockCount(2000);
        view.resize(390, 844);
        // The feed only runs while the event loop does, so any blocking call on the main thread
        // also stops the scrolling.
        QObject::connect(&feed, &QTimer::timeout, &view, [this] {
            for (int i = 0; i < 20; ++i)
                view.appendPlainText(QStringLiteral("line %1: the quick brown fox").arg(++lines));
        });
    }
};

// Has ffprobe decode the first video stream and count the frames it really reads, instead of
// relying on a count in the file's header. A missing file, a failed start or unreadable output
// gives 0. The wait blocks the main thread, so it belongs outside the filming.
int probeFrames(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                        "stream=nb_read_frames", "-of", "csv=p=0", path});
    p.waitForFinished(120000);
    return p.readAllStandardOutput().trimmed().toInt();
}

} // namespace

// Keeps one window scrolling through all rounds and films it first with THCapture, then with
// ffmpeg, so both face the same kind of load but never at the same time. Each movie is probed
// after its recording has ended.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    platform::PlatformPaths::setHome(home.path());

    ScrollingLines screen;
    screen.view.show();
    benchsupport::waitFor([&] { return screen.view.isVisible(); }, 10000);
    // An interval of zero fires whenever the event loop has handled its pending events.
    screen.feed.start(0);

    struct Round {
        double oursFrames = 0, oursDropPct = 0, drawMs = 0, theirFrames = 0, theirDropPct = 0;
        int oursLines = 0, grabLines = 0, skipped = 0;
    };
    constexpr int kRounds = 5;
    std::vector<Round> rounds;
    // Read once, after the window is visible, and used for every grab. The window has to stay
    // where it is, or ffmpeg would film another part of the screen.
    const QPoint at = screen.view.mapToGlobal(QPoint(0, 0));
    for (int round = 0; round < kRounds; ++round) {
        Round r;
        // Ours.
        THCapture* capture = THCapture::createOnlyCapture(nullptr);
        capture->setCaptureLayer(&screen.view);
        const QString ours = home.filePath(QStringLiteral("ours-%1.mov").arg(round));
        const int linesBefore = screen.lines;
        QElapsedTimer clock;
        clock.start();
        capture->startRecording(ours);
        // Waits through the event loop rather than sleeping, as the feed needs it to keep adding
        // lines.
        benchsupport::waitFor([&] { return clock.elapsed() >= kSeconds * 1000; }, kSeconds * 1000 + 5000);
        capture->stopRecording();
        // The real duration, including the stop call, sets how many frames are expected.
        const double oursSeconds = clock.elapsed() / 1000.0;
        r.oursLines = screen.lines - linesBefore;
        // The movie must be complete before its frames are counted, and the counters below are
        // read once recording is over.
        capture->waitForFinished();
        const int taken = capture->framesTaken();
        r.skipped = capture->framesSkipped();
        // Nanoseconds to milliseconds, shared over the frames: 2,000,000,000 ns over 400 frames is
        // 5 ms. The lower bound of 1 avoids dividing by zero when no frame was taken.
        r.drawMs = capture->drawNanoseconds() / 1e6 / qMax(1, taken);
        r.oursFrames = probeFrames(ours);
        // At 40 frames a second, 10.5 seconds expect 420 frames, and a movie with 399 has dropped
        // 21 / 420 = 5%. Surplus frames count as no drop, not as a negative one.
        const int expected = int(oursSeconds * THCapture::kFrameRate);
        r.oursDropPct = 100.0 * qMax(0.0, expected - r.oursFrames) / qMax(1, expected);

        // ffmpeg filming the same window of the same screen.
        const QString theirs = home.filePath(QStringLiteral("theirs-%1.mov").arg(round));
        QProcess grab;
        grab.setProcessChannelMode(QProcess::MergedChannels);
        // The window's 390 x 844 size is even both ways, which x264 needs for yuv420p.
        grab.start(QStringLiteral("ffmpeg"),
                   {"-hide_banner", "-y", "-f", "x11grab", "-framerate", "40", "-video_size",
                    QStringLiteral("%1x%2").arg(screen.view.width()).arg(screen.view.height()), "-i",
                    QStringLiteral("%1+%2,%3").arg(qEnvironmentVariable("DISPLAY")).arg(at.x()).arg(at.y()), "-t",
                    QString::number(kSeconds), "-c:v", "libx264", "-preset", "veryfast", "-tune", "zerolatency",
                    "-pix_fmt", "yuv420p", theirs});
        const int linesBeforeGrab = screen.lines;
        // Waiting here through the event loop keeps the view scrolling while ffmpeg films. If
        // ffmpeg cannot start, the wait ends early and the probe finds 0 frames.
        benchsupport::waitFor([&] { return grab.state() == QProcess::NotRunning; }, kSeconds * 1000 + 60000);
        r.grabLines = screen.lines - linesBeforeGrab;
        r.theirFrames = probeFrames(theirs);
        // ffmpeg is told its duration, so the expected count is fixed at 10 * 40 = 400.
        r.theirDropPct = 100.0 * qMax(0.0, kSeconds * 40 - r.theirFrames) / (kSeconds * 40);
        rounds.push_back(r);
        QFile::remove(ours);
        QFile::remove(theirs);
    }
    screen.feed.stop();

    // Takes a pointer to a member of Round, so one helper can pull any of its double fields out of
    // all rounds.
    const auto column = [&](double Round::*field) {
        std::vector<double> v;
        for (const Round& r : rounds)
            v.push_back(r.*field);
        return v;
    };
    // Worst means the lowest value for frame counts and the highest for drops and times. Counts of
    // 398, 400 and 390 give "398.0 / 390.0".
    const auto medianWorst = [](const std::vector<double>& v, bool highIsWorse) {
        const double worst = highIsWorse ? benchsupport::worst(v) : *std::min_element(v.begin(), v.end());
        return QStringLiteral("%1 / %2").arg(benchsupport::median(v), 0, 'f', 1).arg(worst, 0, 'f', 1);
    };
    std::printf("# Screen recording\n\n");
    std::printf("A %dx%d window scrolling lines without pause, filmed for %d s at 40 frames a second, %d rounds "
                "taking turns with ffmpeg, on a machine with load %s. Median / worst.\n\n",
                screen.view.width(), screen.view.height(), kSeconds, kRounds, benchsupport::loadAverage().constData());
    std::printf("| | frames in the movie | dropped (%%) |\n|---|---|---|\n");
    std::printf("| ours (THCapture) | %s | %s |\n", qPrintable(medianWorst(column(&Round::oursFrames), false)),
                qPrintable(medianWorst(column(&Round::oursDropPct), true)));
    std::printf("| ffmpeg -f x11grab | %s | %s |\n\n", qPrintable(medianWorst(column(&Round::theirFrames), false)),
                qPrintable(medianWorst(column(&Round::theirDropPct), true)));
    std::printf("Main-thread time per frame (drawing the window): %s ms of the 25 ms between frames.\n",
                qPrintable(medianWorst(column(&Round::drawMs), true)));
    // Divides within each round, so both numbers come from neighbouring moments. The floor of 1
    // keeps a grab without frames from dividing by zero, and the worst ratio is the lowest.
    std::vector<double> ratios;
    for (const Round& r : rounds)
        ratios.push_back(r.oursFrames / qMax(1.0, r.theirFrames));
    std::printf("\nframes ours / x11grab: %.2f / %.2f (median / worst)\n", benchsupport::median(ratios),
                *std::min_element(ratios.begin(), ratios.end()));
    return 0;
}
