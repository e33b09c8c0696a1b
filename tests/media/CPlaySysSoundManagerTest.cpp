// The tip sound: decoding WAV and AIFF, the shipped sound as a real peer
// (ffprobe) reads it, and the sound setting.
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "media/screens/CPlaySysSound.h"
#include "media/screens/CPlaySysSoundManager.h"
#include "media/screens/CWaveFileWriter.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// WAV stores its numbers with the low byte first, whatever the byte order of the machine, so 1
// becomes the bytes 01 00.
QByteArray le16(int v)
{
    QByteArray b(2, 0);
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}
QByteArray le32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// Builds a whole WAV file in memory: a 16 byte fmt chunk, then the data chunk. The format tag 1
// means plain PCM. The RIFF size counts what follows it, so 4 data bytes give 40 and a file of 48
// bytes.
QByteArray wav(int channels, int rate, int bits, const QByteArray& data, int format = 1)
{
    // Two channels of 16 bits at 44100 give 176400 bytes a second and 4 bytes a frame.
    const QByteArray fmt = le16(format) + le16(channels) + le32(rate) + le32(rate * channels * bits / 8)
                           + le16(channels * bits / 8) + le16(bits);
    // One operand of the first sum has to be a QByteArray, since two string literals can't be
    // added.
    const QByteArray body = "WAVE" + QByteArray("fmt ") + le32(fmt.size()) + fmt + "data" + le32(data.size()) + data;
    return "RIFF" + le32(body.size()) + body;
}

TEST(TipSound, DecodesPcmInWavAndAiffAndRefusesTheRest)
{
    // Four bytes make one stereo frame of 16 bits, or four mono samples of 8 bits, so the same
    // data serves both good files.
    const QByteArray pcm("\x01\x02\x03\x04", 4);
    auto s16 = CPlaySysSound::decodeSound(wav(2, 44100, 16, pcm));
    ASSERT_TRUE(s16);
    EXPECT_EQ(s16->format.sampleRate(), 44100);
    EXPECT_EQ(s16->format.channelCount(), 2);
    EXPECT_EQ(s16->format.sampleFormat(), QAudioFormat::Int16);
    EXPECT_EQ(s16->pcm, pcm);
    auto u8 = CPlaySysSound::decodeSound(wav(1, 8000, 8, pcm));
    ASSERT_TRUE(u8);
    EXPECT_EQ(u8->format.sampleFormat(), QAudioFormat::UInt8);
    // Refused in turn: the float format tag 3, 24 bit samples, a rate of 10, an empty data chunk,
    // a file that ends right after the fmt name, and plain text. The cut file gives its length of
    // 16 because the zero bytes would otherwise end the string early.
    for (const QByteArray& bad : {wav(1, 8000, 16, pcm, 3), wav(1, 8000, 24, pcm), wav(1, 10, 16, pcm),
                                  wav(1, 8000, 16, QByteArray()), QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16),
                                  QByteArray("not a sound at all")})
        EXPECT_FALSE(CPlaySysSound::decodeSound(bad)) << bad.left(24).toHex().toStdString();
}

TEST(TipSound, TheShippedSoundDecodesAsFfprobeReadsIt)
{
    testsupport::resetHome();
    // After the home is reset the name in the settings is the default one, which has to lead to
    // the shipped tips.aif.
    const QString path = CFunction::getSoundFullPath(CGlobals::getGlobals()->getUseVoiceName());
    ASSERT_TRUE(path.endsWith("/tips.aif")) << path.toStdString();
    const auto sound = CPlaySysSound::decodeSound(testsupport::readFile(path));
    ASSERT_TRUE(sound);
    const auto probe = testsupport::run("ffprobe", {"-v", "error", "-show_entries",
                                                    "stream=codec_name,sample_rate,channels,duration_ts", "-of",
                                                    "default=noprint_wrappers=1", path});
    ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString();
    const QString out = QString::fromUtf8(probe.out);
    // The file holds its samples with the high byte first, so decoding has to deal with that order
    // and not just with WAV's.
    EXPECT_TRUE(out.contains("codec_name=pcm_s16be"));
    EXPECT_TRUE(out.contains(QStringLiteral("sample_rate=%1").arg(sound->format.sampleRate())));
    EXPECT_TRUE(out.contains(QStringLiteral("channels=%1").arg(sound->format.channelCount())));
    // For PCM the duration counts frames. Dividing the bytes by two gives frames for one 16 bit
    // channel, so this line holds for a mono sound.
    EXPECT_TRUE(out.contains(QStringLiteral("duration_ts=%1").arg(sound->pcm.size() / 2))) << out.toStdString();
}

TEST(TipSound, PlaysOnlyWhileSoundsAreOn)
{
    testsupport::resetHome();
    CGlobals::resetForTesting();
    CPlaySysSoundManager* m = CPlaySysSoundManager::getManager();
    // Counts are compared with this starting value, so plays from earlier tests don't matter.
    const int before = m->playCount();
    CGlobals::getGlobals()->setIsPlayVoice(false, true);
    CPlaySysSoundManager::playSysSound(CGlobals::getGlobals()->getUseVoiceName());
    EXPECT_EQ(m->playCount(), before);
    CGlobals::getGlobals()->setIsPlayVoice(true, true);
    CPlaySysSoundManager::playSysSound(CGlobals::getGlobals()->getUseVoiceName());
    EXPECT_EQ(m->playCount(), before + 1);
    EXPECT_EQ(m->lastPlayedName(), "tips.aif");
    // A missing sound plays nothing and is not an error.
    CPlaySysSoundManager::playSysSound("missing.aif");
    EXPECT_EQ(m->playCount(), before + 1);
}

} // namespace

namespace {

TEST(TipSound, KeepsOneSoundPerNameInsideTheSoundFolder)
{
    testsupport::resetHome();
    CGlobals::resetForTesting();
    CGlobals::getGlobals()->setIsPlayVoice(true, true);
    CPlaySysSoundManager* m = CPlaySysSoundManager::getPlaySysSoundManager();
    QAudioFormat mono;
    mono.setSampleRate(8000);
    mono.setChannelCount(1);
    mono.setSampleFormat(QAudioFormat::Int16);
    // 800 bytes are 400 mono samples of 16 bits, or 50 milliseconds at 8000 a second. The size
    // given to the header has to match the bytes appended.
    const QByteArray wave = CWaveFileWriter::header(mono, 800) + QByteArray(800, '\x10');
    ASSERT_TRUE(testsupport::writeFile(CFunction::getSaveSoundPath(QStringLiteral("mine.wav")), wave));
    // This file really exists one level above the sound folder. The refusals further down
    // therefore come from the name and not from a missing file.
    ASSERT_TRUE(testsupport::writeFile(CFunction::getSaveSoundPath() + QStringLiteral("/../evil.wav"), wave));

    // A running total: each ++plays below expects exactly one more play, while a plain plays
    // expects none.
    int plays = m->playCount();
    CPlaySysSoundManager::playSysSound(QStringLiteral("mine.wav"));
    EXPECT_EQ(m->playCount(), ++plays);
    CPlaySysSound* mine = m->getPlaySysSound(QStringLiteral("mine.wav"));
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->isLoaded());
    // Re-recorded under the same name: the sound made first still plays.
    ASSERT_TRUE(QFile::remove(CFunction::getSaveSoundPath(QStringLiteral("mine.wav"))));
    // The file is gone by now, so this play can only come from the sound kept under the name, and
    // the lookup must return the same object.
    CPlaySysSoundManager::playSysSound(QStringLiteral("mine.wav"));
    EXPECT_EQ(m->playCount(), ++plays);
    EXPECT_EQ(m->getPlaySysSound(QStringLiteral("mine.wav")), mine);
    // Another tip makes one more sound; the first stays.
    CPlaySysSoundManager::playSysSound(QStringLiteral("tips.aif"));
    EXPECT_EQ(m->playCount(), ++plays);
    CPlaySysSound* tips = m->getPlaySysSound(QStringLiteral("tips.aif"));
    ASSERT_NE(tips, nullptr);
    EXPECT_NE(tips, mine);
    EXPECT_EQ(m->getPlaySysSound(QStringLiteral("mine.wav")), mine);
    // Taken out again so that the lookup at the end, with sounds off, can show that no new one was
    // made.
    m->removePlaySysSound(QStringLiteral("tips.aif"));
    // A missing file gives a sound that plays nothing, kept all the same.
    CPlaySysSoundManager::playSysSound(QStringLiteral("gone.wav"));
    EXPECT_EQ(m->playCount(), plays);
    ASSERT_NE(m->getPlaySysSound(QStringLiteral("gone.wav")), nullptr);
    EXPECT_FALSE(m->getPlaySysSound(QStringLiteral("gone.wav"))->play());

    // The names climb out directly, behind a leading ./ and with a backslash; the last is a hidden
    // file. A merely missing name such as gone.wav still leaves an object behind, so the null
    // lookup is what tells a refused name from a missing file.
    for (const char* name : {"../evil.wav", "./../evil.wav", "..\\evil.wav", ".hidden.wav"}) {
        CPlaySysSoundManager::playSysSound(QString::fromLatin1(name));
        EXPECT_EQ(m->playCount(), plays) << name;
        EXPECT_EQ(m->getPlaySysSound(QString::fromLatin1(name)), nullptr) << name;
    }

    // One call has to raise both counts by one; with sounds off, the same call must leave both
    // alone.
    const int alarms = m->alarmCount();
    CPlaySysSoundManager::playSysSoundAndAlarm(QStringLiteral("mine.wav"));
    EXPECT_EQ(m->playCount(), ++plays);
    EXPECT_EQ(m->alarmCount(), alarms + 1);

    // Switched off: nothing is made or played.
    CGlobals::getGlobals()->setIsPlayVoice(false, true);
    CPlaySysSoundManager::playSysSoundAndAlarm(QStringLiteral("tips.aif"));
    EXPECT_EQ(m->getPlaySysSound(QStringLiteral("tips.aif")), nullptr);
    EXPECT_EQ(m->playCount(), plays);
    EXPECT_EQ(m->alarmCount(), alarms + 1);
    // Removing a sound drops it from the lookup, and asking for it afterwards gives null without
    // loading it anew.
    m->removePlaySysSound(QStringLiteral("mine.wav"));
    EXPECT_EQ(m->getPlaySysSound(QStringLiteral("mine.wav")), nullptr);
}

} // namespace
