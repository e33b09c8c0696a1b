// The mixer and the record-and-play unit, each run on a private PulseAudio
// server.
#include "foundation/ui/CFunction.h"
#include "media/screens/CAudioUnitBase.h"
#include "media/screens/CAudioUnitMixerBase.h"
#include "tests/media/PulseAudioServer.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Two ways of driving the same mixer: read() is called directly first, so that exact sample values
// can be checked, and only then is the unit started, where nothing but the growing render count is
// looked at.
TEST(AudioUnit, MixerSumsEnabledBusesWithTheirGains)
{
    // Declared before the mixer, so it is destroyed after it and the mixer never outlives its
    // server.
    testsupport::PulseAudioServer pulse;
    ASSERT_TRUE(pulse.ok());
    CUseAudioUnitMixer mixer;
    mixer.initInputAudioStreamBasicDescription();
    mixer.initOutputAudioStreamBasicDescription();
    EXPECT_EQ(mixer.m_InputAudioStreamBasicDescription.bitsPerChannel, 32u);
    EXPECT_EQ(mixer.m_OutputAudioStreamBasicDescription.sampleRate, 8000.0);
    ASSERT_TRUE(mixer.initAudioUnitStart());
    ASSERT_TRUE(mixer.initAudioUnitEnd());
    // Each bus gives a constant (in 16-bit units, scaled to 32 bits).
    qint32 level[CAudioUnitMixerBase::kBusCount] = {100, 50, 1000, 0, 0};
    QList<int> rendered;
    for (int bus = 0; bus < CAudioUnitMixerBase::kBusCount; ++bus)
        mixer.setRenderCallback(bus, [&](int b, qint32* samples, qint64 frames) {
            // Noting the bus number shows which callbacks ran, which the sum alone cannot: a
            // disabled bus must not be asked for samples at all.
            rendered << b;
            std::fill(samples, samples + frames, level[b] * 65536);
        });
    const struct {
        const char* name;
        float gain1;
        bool enable2;
        float output;
        // The level in 16-bit units, as read() returns it. With 100, 50 and 1000 on the first
        // three buses: 100 + 50 + 1000 = 1150; with bus 1 halved and bus 2 off, 100 + 25 = 125;
        // output gain 2 makes that 250; and 1150 * 100 is held at the 16-bit maximum of 32767.
        qint16 expected;
    } cases[] = {
        {"all at unit gain", 1, true, 1, 1150},
        {"a bus at half gain and one off", 0.5f, false, 1, 125},
        {"output gain", 0.5f, false, 2, 250},
        {"clipped", 1, true, 100, 32767},
    };
    for (const auto& c : cases) {
        // Settings stay in the mixer between cases, so each case sets all three and does not
        // depend on the one before.
        mixer.setInputGain(1, c.gain1);
        mixer.setInputEnabled(2, c.enable2);
        mixer.setOutputGain(c.output);
        rendered.clear();
        // The size is in bytes: 64 bytes are 32 samples of 16 bits, hence s[0] and s[31] below as
        // the first and the last.
        const QByteArray out = mixer.read(64);
        ASSERT_EQ(out.size(), 64) << c.name;
        const qint16* s = reinterpret_cast<const qint16*>(out.constData());
        EXPECT_EQ(s[0], c.expected) << c.name;
        EXPECT_EQ(s[31], c.expected) << c.name;
        EXPECT_EQ(rendered.contains(2), c.enable2) << c.name;
    }
    // The output pulls from the mixer once it runs.
    mixer.setOutputGain(1);
    // Taken after the direct reads, so that only renders made from here on can satisfy the wait.
    const qint64 before = mixer.renderCount();
    ASSERT_TRUE(mixer.startAudioUnit());
    EXPECT_TRUE(testsupport::waitFor([&] { return mixer.renderCount() > before + 2; }));
    EXPECT_TRUE(mixer.isRunning());
    // The callbacks hold references to level and rendered, which go out of scope before the mixer
    // does, so the unit is stopped here first.
    mixer.stopAndClear();
    EXPECT_FALSE(mixer.isRunning());
}

TEST(AudioUnit, RecordAndPlayLoopsTheFileAndWritesTheRecording)
{
    testsupport::PulseAudioServer pulse;
    ASSERT_TRUE(pulse.ok());
    const QString stereo = testsupport::home() + QStringLiteral("/loop.wav");
    const QString mono = testsupport::home() + QStringLiteral("/mono.wav");
    for (const auto& [path, channels] : {std::pair{stereo, "2"}, std::pair{mono, "1"}}) {
        // The sine lasts 0.1 s at 44100 Hz, which is 4410 frames; the two files differ only in
        // their channel count.
        const auto r = testsupport::run(QStringLiteral("ffmpeg"),
                                        {"-v", "error", "-y", "-f", "lavfi", "-i",
                                         "sine=frequency=300:sample_rate=44100:duration=0.1", "-ac",
                                         QString::fromLatin1(channels), path});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    CAudioUnitUse unit;
    // The same unit is used again on the next line, so a refused file must leave it able to open
    // another.
    EXPECT_FALSE(unit.open(mono)) << "the player wants 16-bit stereo";
    ASSERT_TRUE(unit.open(stereo));
    // One packet is one frame here, whatever the number of channels.
    EXPECT_EQ(unit.m_PacketCount, 4410);
    ASSERT_TRUE(unit.intialiseAudio());
    EXPECT_EQ(unit.m_PlayerAudioStreamBasicDescription.sampleRate, 44100.0);
    EXPECT_EQ(unit.m_RecordAudioStreamBasicDescription.sampleRate, 8000.0);
    unit.start();
    // The short file plays again from its start while the input records.
    ASSERT_TRUE(testsupport::waitFor([&] { return unit.m_Rewinds >= 2 && unit.m_RecordData.size() >= 1600; }));
    unit.stop();
    const QString written = CFunction::getSaveSoundPath(QStringLiteral("test.wav"));
    const auto r = testsupport::python(QStringLiteral("import sys, wave\n"
                                                      "w = wave.open(sys.argv[1])\n"
                                                      "print(w.getnchannels(), w.getframerate(), w.getnframes())"),
                                       {written});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The recording is 16-bit mono, so its bytes divided by 2 are the frames the header must
    // state. 1600 bytes, the least waited for above, would be 800 frames or 0.1 s at 8000 Hz.
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("1 8000 %1").arg(unit.m_RecordData.size() / 2).toUtf8());
    unit.cleanUp();
    EXPECT_FALSE(unit.isRunning());
}

// The private server is ready once its socket takes connections: its file
// appears a moment earlier, and a client that connects then is refused and
// finds no device.
TEST(AudioUnit, ThePrivateServerIsReadyOnceItsSocketListens)
{
    const QString path = testsupport::home() + QStringLiteral("/native");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // Strictly less, so that at least one byte of the zeroed sun_path stays after the copied name
    // and ends it.
    ASSERT_LT(name.size(), qsizetype(sizeof(address.sun_path)));
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // Binding creates the socket file, but connections are refused until listen() is called, which
    // is the very gap this test holds open.
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(testsupport::PulseAudioServer::listening(path));
    // The kernel completes a connection into the backlog, so the probe below succeeds although
    // nothing here calls accept().
    ASSERT_EQ(::listen(fd, 1), 0);
    EXPECT_TRUE(testsupport::PulseAudioServer::listening(path));
    ::close(fd);
}

} // namespace
