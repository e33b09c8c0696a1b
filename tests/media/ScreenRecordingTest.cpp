// The screen recorder: frame sizes, a real recording of a changing window
// read back with ffprobe, frame times that follow the capture clock, and the
// life of a recording (twice started, stopped, told or not, failed).
#include "appearance/CNotifyController.h"
#include "media/screens/THCapture.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A window whose every drawing differs from the one before.
class RecordedScreenWidget : public QWidget {
public:
    RecordedScreenWidget() { resize(375, 667); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        ++paints;
        p.fillRect(rect(), QColor::fromHsv((paints * 7) % 360, 200, 220));
        p.fillRect((paints * 5) % width(), 100, 40, 40, Qt::black);
    }
};

struct ScreenRecordingListener : THCaptureDelegate {
    QStringList finished;
    QStringList failed;
    void recordingFinished(const QString& path) override { finished << path; }
    void recordingFaild(const QString& path) override { failed << path; }
};

QJsonObject probeMovie(const QString& path)
{
    const auto r = testsupport::run("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                                                "format=format_name,duration:stream=codec_name,width,height,"
                                                "nb_read_frames:frame=pts_time",
                                                "-of", "json", path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out).object();
}

class ScreenRecording : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetHome();
        capture = THCapture::createOnlyCapture(&listener);
        capture->setCaptureLayer(&window);
    }
    void TearDown() override
    {
        THCapture::clearCapture();
        CNotifyController::hideNotifyAlways();
    }
    QString moviePath(const QString& name) const { return QDir(testsupport::home()).filePath(name); }
    bool waitDone(int count)
    {
        return testsupport::waitFor([&] { return listener.finished.size() + listener.failed.size() >= count; });
    }
    // Names left in the app's temporary folder.
    static QStringList leftovers() { return QDir(platform::PlatformPaths::tmp()).entryList(QDir::Files | QDir::Hidden); }

    RecordedScreenWidget window;
    ScreenRecordingListener listener;
    THCapture* capture = nullptr;
};

TEST(ScreenRecordingSize, WidthsOfTheTableAndBitRate)
{
    const struct {
        QSizeF layer;
        QSize movie;
    } cases[] = {
        {{375, 667}, {384, 667}}, {{414, 736}, {416, 736}}, {{568, 320}, {576, 320}}, {{667, 375}, {672, 375}},
        {{390, 844}, {390, 844}}, {{320, 568}, {320, 568}}, {{375.9, 667.7}, {384, 667}}, {{801, 601}, {801, 601}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(THCapture::movieSize(c.layer), c.movie) << c.layer.width() << "x" << c.layer.height();
    EXPECT_EQ(THCapture::movieBitRate({384, 667}), 256128);
}

TEST_F(ScreenRecording, ThreeSecondsOfAChangingWindowMakeAnH264Movie)
{
    const QString path = moviePath("three.mov");
    QElapsedTimer clock;
    clock.start();
    const int paintsAtStart = window.paints;
    // Starting opens the encoder (its module loads on the first movie): the
    // three seconds are counted from the start's end.
    ASSERT_TRUE(capture->startRecording(path));
    QElapsedTimer recording;
    recording.start();
    ASSERT_TRUE(testsupport::waitFor([&] { return recording.elapsed() >= 3000; }, 3000 + testsupport::kHangGuardMs));
    capture->stopRecording();
    const double seconds = clock.elapsed() / 1000.0;
    ASSERT_TRUE(waitDone(1));
    ASSERT_EQ(listener.finished, QStringList{path});
    // Every frame drew the window anew, so each one differs.
    EXPECT_EQ(window.paints - paintsAtStart, capture->framesTaken());

    const QJsonObject probe = probeMovie(path);
    const QJsonObject stream = probe["streams"].toArray().at(0).toObject();
    EXPECT_EQ(stream["codec_name"].toString(), "h264");
    EXPECT_TRUE(probe["format"].toObject()["format_name"].toString().contains("mov"));
    EXPECT_EQ(stream["width"].toInt(), 384);
    EXPECT_EQ(stream["height"].toInt(), 667);
    // Every frame taken is in the movie, and the movie is no longer than
    // the recording (plus the last frame's own time). How many frames a
    // second a busy machine manages is for the benchmark.
    const double duration = probe["format"].toObject()["duration"].toString().toDouble();
    EXPECT_GT(duration, 0.5);
    EXPECT_LE(duration, seconds + 0.026);
    EXPECT_EQ(stream["nb_read_frames"].toString().toInt(), capture->framesTaken());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
}

TEST_F(ScreenRecording, FramesCarryTheirCaptureTimeSoSkippedTicksLeaveGaps)
{
    qint64 now = 5000;
    capture->setClock([&] { return now; });
    const QString path = moviePath("gaps.mov");
    ASSERT_TRUE(capture->startRecording(path)); // the frame at 0
    for (qint64 at : {25, 50, 400, 425, 1000}) {
        now = 5000 + at;
        const int taken = capture->framesTaken();
        // Ticks while the previous frame is written are skipped.
        ASSERT_TRUE(testsupport::waitFor([&] {
            capture->drawFrame();
            return capture->framesTaken() > taken;
        }));
    }
    // Late ticks in the millisecond of the last frame take none, also once
    // the writer has room for one.
    const int taken = capture->framesTaken();
    const int skipped = capture->framesSkipped();
    testsupport::waitFor([&] {
        capture->drawFrame();
        return capture->framesTaken() > taken || capture->framesSkipped() >= skipped + 200;
    });
    EXPECT_EQ(capture->framesTaken(), taken);
    capture->stopRecording();
    ASSERT_TRUE(waitDone(1));
    ASSERT_EQ(listener.finished.size(), 1);
    QStringList times;
    for (const QJsonValue& f : probeMovie(path)["frames"].toArray())
        times << QString::number(f.toObject()["pts_time"].toString().toDouble(), 'f', 3);
    EXPECT_EQ(times.join(' ').toStdString(), "0.000 0.025 0.050 0.400 0.425 1.000");
}

TEST_F(ScreenRecording, StartsOnceStopsQuietlyAndCanFinishWithoutTellingAnyone)
{
    // Stopping with nothing recorded does nothing and tells nothing.
    THCapture::checkAndDoStopRecording();
    capture->stopRecording();
    EXPECT_TRUE(testsupport::drainPosted());
    EXPECT_TRUE(listener.finished.isEmpty());

    const QString first = moviePath("first.mov");
    ASSERT_TRUE(capture->startRecording(first));
    EXPECT_FALSE(capture->startRecording(moviePath("second.mov")));
    EXPECT_TRUE(capture->isInRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return capture->framesTaken() >= 3; }));
    bool done = false;
    QObject::connect(capture, &THCapture::recordingDone, [&](const QString& p, bool ok) { done = ok && p == first; });
    THCapture::checkAndDoStopRecordingClearDelegate();
    EXPECT_FALSE(capture->isInRecording());
    ASSERT_TRUE(testsupport::waitFor([&] { return done; }));
    EXPECT_TRUE(listener.finished.isEmpty());
    EXPECT_EQ(probeMovie(first)["streams"].toArray().at(0).toObject()["codec_name"].toString(), "h264");
    EXPECT_FALSE(QFile::exists(moviePath("second.mov")));

    // A new recording may start while none is being written; the old file
    // at its path is replaced.
    capture->setDelegate(&listener);
    testsupport::writeFile(first, "old");
    ASSERT_TRUE(capture->startRecording(first));
    ASSERT_TRUE(testsupport::waitFor([&] { return capture->framesTaken() >= 2; }));
    capture->stopRecording();
    capture->waitForFinished(); // as on quitting: complete at once
    EXPECT_EQ(listener.finished, QStringList{first});
    EXPECT_EQ(probeMovie(first)["streams"].toArray().at(0).toObject()["width"].toInt(), 384);
}

TEST_F(ScreenRecording, AMovieThatCannotBeCompletedLeavesNoFileAndSaysSo)
{
    // What an earlier run left unfinished goes too.
    ASSERT_TRUE(testsupport::writeFile(platform::PlatformPaths::tmp() + "/.recording-1-1.mov", "cut short"));
    // The folder of the movie vanishes while it records.
    const QString folder = moviePath("gone");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + "/lost.mov";
    ASSERT_TRUE(capture->startRecording(path));
    ASSERT_TRUE(testsupport::waitFor([&] { return capture->framesTaken() >= 2; }));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    capture->stopRecording();
    ASSERT_TRUE(waitDone(1));
    EXPECT_EQ(listener.failed, QStringList{path});
    EXPECT_TRUE(listener.finished.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

}

} // namespace
