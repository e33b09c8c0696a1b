// Audio files' tags and durations, read from files ffmpeg makes; a file
// that is no audio has no tags and no length, and its name stands for its
// title.
#include "media/engine/MDAudioFile.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A tone of the given length with the given tags ("key=value").
void makeTone(const QString& path, double seconds, const QStringList& tags)
{
    QStringList args{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-f"),
                     QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds)};
    for (const QString& tag : tags)
        args << QStringLiteral("-metadata") << tag;
    args << path;
    const testsupport::ProcessResult r = testsupport::run(QStringLiteral("ffmpeg"), args);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
}

TEST(MDAudioFileTest, ReadsTagsAndDurationsOfTaggedAndBareFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tagged = dir.filePath(QStringLiteral("tagged.mp3"));
    makeTone(tagged, 2.5,
             {QStringLiteral("title=  Morgen  "), QString::fromUtf8("artist=歌手"), QStringLiteral("album=Live")});
    const MDAudioFile track(tagged);
    EXPECT_EQ(track.filePath(), tagged);
    EXPECT_EQ(track.title(), QStringLiteral("Morgen"));
    EXPECT_EQ(track.artist(), QString::fromUtf8("歌手"));
    EXPECT_EQ(track.album(), QStringLiteral("Live"));
    EXPECT_NEAR(track.duration(), 2.5, 0.2);
    EXPECT_EQ(track.durationInMinutes(), QStringLiteral("0:02"));

    // No tags: the file name (percent-decoded) is the title, the rest is
    // absent; a WAV file has its duration too.
    const QString bare = dir.filePath(QStringLiteral("a%20song.wav"));
    makeTone(bare, 61.2, {});
    const MDAudioFile untagged(bare);
    EXPECT_EQ(untagged.title(), QStringLiteral("a song.wav"));
    EXPECT_FALSE(untagged.fileInfoDict().contains(QStringLiteral("title")));
    EXPECT_TRUE(untagged.artist().isEmpty());
    EXPECT_EQ(untagged.durationInMinutes(), QStringLiteral("1:01"));
}

TEST(MDAudioFileTest, AFileThatIsNoAudioHasNoTagsAndNoLength)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fake = dir.filePath(QStringLiteral("fake.mp3"));
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    for (const QString& path : {fake, dir.filePath(QStringLiteral("missing.mp3"))}) {
        const MDAudioFile track(path);
        SCOPED_TRACE(path.toStdString());
        for (const char* key : {"title", "artist", "album"})
            EXPECT_FALSE(track.fileInfoDict().contains(QString::fromLatin1(key))) << key;
        EXPECT_EQ(track.title(), QFileInfo(path).fileName());
        EXPECT_EQ(track.duration(), 0.0);
        EXPECT_EQ(track.durationInMinutes(), QStringLiteral("0:00"));
    }
}

} // namespace
