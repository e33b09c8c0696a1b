// Recording WAVE files from a real (null) PulseAudio source: the file's
// header as players read it, pause and resume in the HUD, cancel, and the
// repair of a recording the app did not stop.
#include "appearance/CMBProgressHUD.h"
#include "foundation/ui/CFunction.h"
#include "media/screens/CAvAudioManager.h"
#include "media/screens/CWaveFileWriter.h"
#include "platform/widgets/Button.h"
#include "platform/core/UserDefaults.h"
#include "tests/media/PulseAudioServer.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QWidget>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Byte counts below derive from these two: one second is 44100 * 4 = 176400 bytes, two seconds
// 352800.
constexpr int kFrameBytes = 4; // 2 channels of 16 bits
constexpr int kRate = 44100;

// Keeps the paths in the order they arrive. Tests compare the whole list, so a second call for the
// same recording fails them just as a missing one does.
struct RecordedFiles : CAvAudioManagerDelegate {
    QStringList paths;
    void finishRecorder(const QString& fullPath) override { paths << fullPath; }
};

struct WaveFacts {
    int channels = 0, rate = 0, width = 0;
    // Starts at -1 so that a file that could not be read differs from a valid recording with no
    // frames, which gives 0.
    qint64 frames = -1;
};

// What Python's wave module reads of the file.
WaveFacts pythonWave(const QString& path)
{
    const auto r = testsupport::python(QStringLiteral("import sys, wave\n"
                                                      "w = wave.open(sys.argv[1])\n"
                                                      "print(w.getnchannels(), w.getframerate(), w.getsampwidth(), "
                                                      "w.getnframes(), len(w.readframes(w.getnframes())))"),
                                       {path});
    // The function returns a value, so gtest's ASSERT macros cannot be used here. After a failure
    // it runs on, and the field count below guards the indexing: empty output splits into one
    // empty item, not five.
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QList<QByteArray> f = r.out.trimmed().split(' ');
    if (f.size() != 5)
        return {};
    // Every frame the header counts can also be read.
    EXPECT_EQ(f[4].toLongLong(), f[3].toLongLong() * f[0].toInt() * f[2].toInt());
    return {f[0].toInt(), f[1].toInt(), f[2].toInt(), f[3].toLongLong()};
}

// A second reader, independent of Python's module. Output that is not a number becomes 0, which
// then fails the caller's comparison.
double ffprobeSeconds(const QString& path)
{
    const auto r = testsupport::run(QStringLiteral("ffprobe"),
                                    {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                     QStringLiteral("format=duration"), QStringLiteral("-of"),
                                     QStringLiteral("csv=p=0"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return r.out.trimmed().toDouble();
}

// Dereferences the recorder, so call it only while one exists: after a successful start and before
// stop, finish or cancel.
qint64 recordedBytes() { return CAvAudioManager::getAvAudioManagerInstance()->m_AudioRecorder->dataBytes(); }

TEST(AudioRecorder, TwoSecondsMakeAValidWaveFileAtEveryMoment)
{
    testsupport::PulseAudioServer pulse;
    ASSERT_TRUE(pulse.ok());
    RecordedFiles told;
    CAvAudioManager* manager = CAvAudioManager::getAvAudioManagerInstance(&told);
    const QString path = CFunction::getSaveSoundPath(QStringLiteral("two.wav"));
    manager->startRecorderFullPath(path, nullptr);
    ASSERT_TRUE(manager->hasRecorder());
    ASSERT_TRUE(testsupport::waitFor([&] { return manager->isInRecording(); }));

    // Half-way, the file as the app would leave it if it ended now.
    ASSERT_TRUE(testsupport::waitFor([&] { return recordedBytes() >= kRate * kFrameBytes; }));
    // Recording goes on during these checks, so a copy is examined. In the live file the header
    // and length could change between two reads.
    const QString snapshot = testsupport::home() + QStringLiteral("/cut.wav");
    ASSERT_TRUE(QFile::copy(path, snapshot));
    const WaveFacts cut = pythonWave(snapshot);
    EXPECT_GE(cut.frames, kRate);
    // The header takes 44 bytes and the rest must be whole frames that it already counts: 44100
    // frames mean a file of 176444 bytes.
    EXPECT_EQ(cut.frames * kFrameBytes + 44, QFileInfo(snapshot).size());
    // The setting names the file while it is being recorded. That is how a later launch finds a
    // recording that was never stopped.
    EXPECT_EQ(platform::UserDefaults::standard().value(QStringLiteral("OpenRecordingFile")).toString(), path);

    ASSERT_TRUE(testsupport::waitFor([&] { return recordedBytes() >= 2 * kRate * kFrameBytes; }));
    // Taken before the stop, which may still add data, so the final size is checked as at least
    // this much.
    const qint64 bytes = recordedBytes();
    manager->stopRecorder();
    EXPECT_FALSE(manager->hasRecorder());
    EXPECT_EQ(told.paths, QStringList{path});
    EXPECT_FALSE(platform::UserDefaults::standard().contains(QStringLiteral("OpenRecordingFile")));

    const WaveFacts w = pythonWave(path);
    EXPECT_EQ(w.channels, 2);
    EXPECT_EQ(w.rate, kRate);
    EXPECT_EQ(w.width, 2);
    EXPECT_GE(w.frames, 2 * kRate);
    EXPECT_GE(w.frames * kFrameBytes, bytes);
    // A millisecond is about 44 frames at this rate, so the tolerance absorbs rounding in the
    // printed duration but not a wrong size field.
    EXPECT_NEAR(ffprobeSeconds(path), double(w.frames) / kRate, 0.001);
    // The delegate is a local of this test, so null is passed before it goes out of scope.
    CAvAudioManager::getAvAudioManagerInstance(nullptr);
}

TEST(AudioRecorder, HudPausesResumesFinishesAndCancels)
{
    testsupport::PulseAudioServer pulse;
    ASSERT_TRUE(pulse.ok());
    RecordedFiles told;
    QWidget page;
    page.resize(400, 600);
    // A visible widget gets its resize event within resize() itself. The geometry checks further
    // down read the result at once, without running the event loop.
    page.show();
    CAvAudioManager* manager = CAvAudioManager::getAvAudioManagerInstance(&told);
    const QString path = CFunction::getSaveSoundPath(QStringLiteral("hud.wav"));
    manager->startRecorderFullPath(path, &page);
    POVoiceHUD* hud = manager->m_PoVoiceHud;
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->geometry(), page.rect());
    // Waits for both data and elapsed time, so that the pause below acts on a recording that is
    // really under way.
    ASSERT_TRUE(testsupport::waitFor([&] { return recordedBytes() > 0 && hud->recordTimer > 0; }));

    // One button both pauses and resumes, and its image shows what the next click will do: restart
    // while paused, stop while recording.
    hud->stopButton->click();
    EXPECT_FALSE(manager->isInRecording());
    EXPECT_FALSE(hud->isTimerRunning()) << "elapsed time stands while paused";
    EXPECT_EQ(hud->stopButton->property("imageName").toString(), "voice_record_restart.png");
    hud->stopButton->click();
    EXPECT_TRUE(manager->isInRecording());
    EXPECT_TRUE(hud->isTimerRunning());
    EXPECT_EQ(hud->stopButton->property("imageName").toString(), "voice_record_stop.png");
    // Read after the resume, so the growth waited for has to come from the resumed recording.
    const qint64 before = recordedBytes();
    ASSERT_TRUE(testsupport::waitFor([&] { return recordedBytes() > before; })) << "resumed into the same file";

    // A change of frame swaps cancel and finish.
    const QRect cancelAt = hud->cancelButton->geometry();
    page.resize(600, 400);
    EXPECT_EQ(hud->geometry(), page.rect());
    // The pair of buttons is 270 wide and centred: on a 600 wide page finish sits at (600 - 270) /
    // 2 = 165 and cancel 136 further right, at 301.
    EXPECT_EQ(hud->finishButton->geometry().x(), int((600 - 270) / 2));
    EXPECT_EQ(hud->cancelButton->geometry().x(), int((600 - 270) / 2) + 136);
    EXPECT_NE(hud->cancelButton->geometry(), cancelAt);

    hud->finishButton->click();
    EXPECT_EQ(told.paths, QStringList{path});
    EXPECT_FALSE(manager->hasRecorder());
    // The delegate call and the recorder's end are checked straight after the click, while the HUD
    // may take some turns of the event loop to disappear.
    EXPECT_TRUE(testsupport::waitFor([&] { return manager->m_PoVoiceHud.isNull(); }));
    EXPECT_GT(pythonWave(path).frames, 0);

    // Cancel deletes the file and still tells the delegate.
    const QString gone = CFunction::getSaveSoundPath(QStringLiteral("gone.wav"));
    manager->startRecorderFullPath(gone, &page);
    ASSERT_TRUE(manager->m_PoVoiceHud);
    manager->m_PoVoiceHud->cancelButton->click();
    EXPECT_EQ(told.paths, (QStringList{path, gone}));
    EXPECT_FALSE(QFile::exists(gone));
    CAvAudioManager::getAvAudioManagerInstance(nullptr);
}

// Chunk sizes in a WAVE file are 32-bit little-endian, whatever the byte order of the host.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

TEST(AudioRecorder, RepairSetsSizesFromTheFileLength)
{
    QAudioFormat stereo;
    stereo.setSampleRate(kRate);
    stereo.setChannelCount(2);
    stereo.setSampleFormat(QAudioFormat::Int16);
    const QByteArray frames(1000 * kFrameBytes, '\x11');
    // A header that counts no data. Its first 36 bytes are the RIFF and format parts, the last 8
    // the data chunk's id and size. Splitting at 36 inserts a 12-byte chunk, which moves the data
    // size from offset 40 to 52, so a repair has to walk the chunks.
    const QByteArray head = CWaveFileWriter::header(stereo, 0);
    // A "LIST" chunk ahead of the data, as other writers put it.
    QByteArray withList = head.left(36) + "LIST" + le32(4) + "INFO" + head.mid(36) + frames;
    const struct {
        const char* name;
        QByteArray bytes;
        bool repaired;
        // Compared only for repaired files. With half a frame at the end, 4002 data bytes still
        // give 4002 / 4 = 1000 frames; the -1 of refused files is never looked at.
        qint64 frames;
    } cases[] = {
        {"sizes still zero", head + frames, true, 1000},
        {"half a frame at the end", head + frames + "\x01\x02", true, 1000},
        {"sizes too large", CWaveFileWriter::header(stereo, 1u << 30) + frames, true, 1000},
        {"a chunk before the data", withList, true, 1000},
        {"no data yet", head, true, 0},
        {"not a wave file", QByteArray("ID3") + frames, false, -1},
        {"cut inside the header", head.left(30), false, -1},
    };
    for (const auto& c : cases) {
        const QString path = testsupport::home() + QStringLiteral("/repair.wav");
        // Every case uses the same path, so the previous result is removed first.
        QFile::remove(path);
        ASSERT_TRUE(testsupport::writeFile(path, c.bytes));
        EXPECT_EQ(CWaveFileWriter::repair(path), c.repaired) << c.name;
        if (c.repaired)
            EXPECT_EQ(pythonWave(path).frames, c.frames) << c.name;
        else
            EXPECT_EQ(testsupport::readFile(path), c.bytes) << c.name << ": left as it was";
    }

    // At launch the recording the app did not stop is repaired once.
    const QString left = CFunction::getSaveSoundPath(QStringLiteral("left.wav"));
    ASSERT_TRUE(testsupport::writeFile(left, head + frames + "\x05"));
    // Sets up what an interrupted run leaves behind: the zero-size header, one stray byte after
    // the last frame, and the setting that a normal stop would have removed.
    platform::UserDefaults::standard().setValue(QStringLiteral("OpenRecordingFile"), left);
    CAvAudioManager::repairLeftRecording();
    EXPECT_EQ(pythonWave(left).frames, 1000);
    EXPECT_NEAR(ffprobeSeconds(left), 1000.0 / kRate, 0.001);
    EXPECT_FALSE(platform::UserDefaults::standard().contains(QStringLiteral("OpenRecordingFile")));
}

TEST(AudioRecorder, WithoutAnyDeviceNothingStartsAndTheUserIsTold)
{
    // Has to come before the manager is asked to record, so that the start finds no server to
    // connect to.
    testsupport::PulseAudioServer::useNoServer(testsupport::home() + QStringLiteral("/no-server"));
    RecordedFiles told;
    QWidget page;
    page.resize(400, 600);
    CAvAudioManager* manager = CAvAudioManager::getAvAudioManagerInstance(&told);
    const QString path = CFunction::getSaveSoundPath(QStringLiteral("none.wav"));
    manager->startRecorderFullPath(path, &page);
    EXPECT_FALSE(manager->hasRecorder());
    EXPECT_TRUE(manager->m_PoVoiceHud.isNull());
    // A failed start leaves no empty file behind, and the delegate hears nothing, so callers must
    // not wait for finishRecorder after it.
    EXPECT_FALSE(QFile::exists(path));
    manager->startPlay(QStringLiteral("tips.aif"));
    EXPECT_FALSE(manager->isPlaying());
    EXPECT_TRUE(told.paths.isEmpty());
    CAvAudioManager::getAvAudioManagerInstance(nullptr);
}

} // namespace
