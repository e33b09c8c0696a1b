// Screen recording while a console-like view scrolls lines without pause:
// frames filmed and dropped, and the main thread's time per frame; against
// ffmpeg's x11grab filming the same window of the same X screen in the same
// run. Needs an X display (bench/run starts one).
#include "bench/BenchSupport.h"
#include "media/screens/THCapture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kSeconds = 10;

// Keeps the view busy: a batch of lines every event-loop turn.
struct ScrollingLines {
    QPlainTextEdit view;
    QTimer feed;
    int lines = 0;
    ScrollingLines()
    {
        view.setReadOnly(true);
        view.setMaximumBlockCount(2000);
        view.resize(390, 844);
        QObject::connect(&feed, &QTimer::timeout, &view, [this] {
            for (int i = 0; i < 20; ++i)
                view.appendPlainText(QStringLiteral("line %1: the quick brown fox").arg(++lines));
        });
    }
};

int probeFrames(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                                        "stream=nb_read_frames", "-of", "csv=p=0", path});
    p.waitForFinished(120000);
    return p.readAllStandardOutput().trimmed().toInt();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    platform::PlatformPaths::setHome(home.path());

    ScrollingLines screen;
    screen.view.show();
    benchsupport::waitFor([&] { return screen.view.isVisible(); }, 10000);
    screen.feed.start(0);

    // Ours.
    THCapture* capture = THCapture::createOnlyCapture(nullptr);
    capture->setCaptureLayer(&screen.view);
    const QString ours = home.filePath(QStringLiteral("ours.mov"));
    const int linesBefore = screen.lines;
    QElapsedTimer clock;
    clock.start();
    capture->startRecording(ours);
    benchsupport::waitFor([&] { return clock.elapsed() >= kSeconds * 1000; }, kSeconds * 1000 + 5000);
    capture->stopRecording();
    const double oursSeconds = clock.elapsed() / 1000.0;
    const int oursLines = screen.lines - linesBefore;
    capture->waitForFinished();
    const int taken = capture->framesTaken();
    const int skipped = capture->framesSkipped();
    const double drawMs = capture->drawNanoseconds() / 1e6 / qMax(1, taken);
    const int oursFrames = probeFrames(ours);

    // ffmpeg filming the same window of the same screen.
    const QPoint at = screen.view.mapToGlobal(QPoint(0, 0));
    const QString theirs = home.filePath(QStringLiteral("theirs.mov"));
    QProcess grab;
    grab.setProcessChannelMode(QProcess::MergedChannels);
    grab.start(QStringLiteral("ffmpeg"),
               {"-hide_banner", "-y", "-f", "x11grab", "-framerate", "40", "-video_size",
                QStringLiteral("%1x%2").arg(screen.view.width()).arg(screen.view.height()), "-i",
                QStringLiteral("%1+%2,%3").arg(qEnvironmentVariable("DISPLAY")).arg(at.x()).arg(at.y()), "-t",
                QString::number(kSeconds), "-c:v", "libx264", "-preset", "veryfast", "-tune", "zerolatency",
                "-pix_fmt", "yuv420p", theirs});
    const int linesBeforeGrab = screen.lines;
    benchsupport::waitFor([&] { return grab.state() == QProcess::NotRunning; }, kSeconds * 1000 + 60000);
    const int grabLines = screen.lines - linesBeforeGrab;
    const QString log = QString::fromLocal8Bit(grab.readAll());
    const auto drops = QRegularExpression(QStringLiteral("drop=\\s*(\\d+)")).globalMatch(log);
    int grabDropped = 0;
    for (auto it = drops; it.hasNext();)
        grabDropped = it.next().captured(1).toInt();
    const int theirFrames = probeFrames(theirs);
    screen.feed.stop();

    const int expected = int(oursSeconds * THCapture::kFrameRate);
    std::printf("# Screen recording\n\n");
    std::printf("A %dx%d window scrolling lines without pause, filmed for %d s at 40 frames a second, "
                "on a machine with load %s.\n\n",
                screen.view.width(), screen.view.height(), kSeconds, benchsupport::loadAverage().constData());
    std::printf("| | frames in the movie | expected | dropped | lines shown meanwhile |\n|---|---|---|---|---|\n");
    std::printf("| ours (THCapture) | %d | %d | %d (%.1f%%, %d ticks skipped) | %d |\n", oursFrames, expected,
                qMax(0, expected - oursFrames), 100.0 * qMax(0, expected - oursFrames) / qMax(1, expected), skipped,
                oursLines);
    std::printf("| ffmpeg -f x11grab | %d | %d | %d (ffmpeg's count: %d) | %d |\n\n", theirFrames,
                kSeconds * 40, qMax(0, kSeconds * 40 - theirFrames), grabDropped, grabLines);
    std::printf("Main-thread time per frame (drawing the window): %.2f ms of the 25 ms between frames.\n", drawMs);
    std::printf("\nframes ours / x11grab: %.2f\n", double(oursFrames) / qMax(1, theirFrames));
    return 0;
}
