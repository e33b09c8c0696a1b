// The codecs', the PDF and the multimedia modules: out of a program until their first use,
// then loaded; a program that links a module's library gives its entry
// instead of loading a second copy.
#include "platform/media/AudioExport.h"
#include "platform/core/ModuleLoader.h"
#include "platform/media/MovieWriter.h"
#include "platform/media/Multimedia.h"
#include "platform/core/PdfPages.h"
#include "platform/pdf/PopplerPdfPages.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using platform::ModuleLoader;

// Whether a shared library whose file name starts with `name` is mapped.
bool isMapped(const QString& name)
{
    // Linux lists each mapped file here with its full path; the slash put before the name makes it
    // match only at the start of a path component.
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(("/" + name).toUtf8());
}

// A second of a tone as 8 kHz mono WAV.
bool writeTone(const QString& wav)
{
    // 8000 samples at 8000 a second make exactly one second, the length the player test relies on.
    // The sine moves on by a fifth of a radian per sample, a tone of about 255 Hz.
    const auto made = testsupport::python(
        "import math,struct,sys,wave\n"
        "w=wave.open(sys.argv[1],'wb');w.setnchannels(1);w.setsampwidth(2);w.setframerate(8000)\n"
        "w.writeframes(b''.join(struct.pack('<h',int(8000*math.sin(i/5))) for i in range(8000)));w.close()",
        {wav});
    EXPECT_EQ(made.exitCode, 0) << made.err.toStdString();
    return made.exitCode == 0;
}

QString probe(const QString& path)
{
    // With -count_frames ffprobe decodes the whole stream and reports the frames it really got,
    // not a number from the header. The compact format prints one line per stream, which is what
    // the callers compare.
    const auto r = testsupport::run("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                                                "stream=codec_name,nb_read_frames", "-of", "compact", path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    return QString::fromUtf8(r.out).trimmed();
}

TEST(Modules, TheCodecsLoadOnTheFirstExportAndServeTheMovieWriterToo)
{
    // These checks need a process in which nothing has used the codecs yet, so they come before
    // the first export; a test run earlier in the same process that loads them would make this one
    // fail.
    EXPECT_FALSE(ModuleLoader::isLoaded("codecs"));
    EXPECT_FALSE(isMapped("libavcodec"));
    QTemporaryDir dir;
    const QString wav = dir.path() + "/tone.wav";
    ASSERT_TRUE(writeTone(wav));

    QString error;
    ASSERT_TRUE(platform::AudioExport::toM4a(wav, dir.path() + "/tone.m4a", [] { return true; }, &error))
        << error.toStdString();
    EXPECT_TRUE(ModuleLoader::isLoaded("codecs"));
    EXPECT_TRUE(isMapped("libavcodec"));
    // Only the start is compared, as the line goes on with a frame count that depends on the
    // encoder.
    EXPECT_TRUE(probe(dir.path() + "/tone.m4a").startsWith("stream|codec_name=aac"));

    platform::MovieWriter writer;
    ASSERT_TRUE(writer.open(dir.path() + "/film.mov", QSize(64, 48), 200000)) << writer.errorString().toStdString();
    for (int i = 0; i < 3; ++i) {
        QImage frame(64, 48, QImage::Format_RGB32);
        frame.fill(QColor::fromHsv(i * 100, 200, 200));
        // The frames are stamped 0, 40 and 80, rising each time, and the probe below must count
        // all three.
        ASSERT_TRUE(writer.addFrame(frame, i * 40));
    }
    // The movie is probed only after finish, since a MOV file cannot be read without the index
    // written at its end.
    ASSERT_TRUE(writer.finish()) << writer.errorString().toStdString();
    EXPECT_EQ(probe(dir.path() + "/film.mov"), "stream|codec_name=h264|nb_read_frames=3");
}

// This program links the PDF library: its entry, not the module's.
platform::PdfPages* openLinked(const QString& path, QString* error)
{
    return platform::PopplerPdfPages::load(path, error);
}

TEST(Modules, AProgramThatLinksThePdfLibraryGivesItsEntryInsteadOfLoadingIt)
{
    // The entry has to be given before the first PDF is opened, or the module would be loaded. The
    // cast drops the function's type, so the compiler no longer checks that openLinked has the
    // signature its caller expects.
    ModuleLoader::provide("pdf", "tarnvel_pdf_open", reinterpret_cast<void*>(&openLinked));
    QTemporaryDir dir;
    const QString path = dir.path() + "/two.pdf";
    {
        // The inner scope matters: the painter is destroyed first and ends the drawing, then the
        // writer completes the file, all before it is opened for reading.
        QPdfWriter pdf(path);
        QPainter p(&pdf);
        p.fillRect(QRect(0, 0, pdf.width(), pdf.height()), Qt::darkBlue);
        pdf.newPage();
        p.fillRect(QRect(0, 0, pdf.width(), pdf.height()), Qt::darkRed);
    }
    QString error;
    const std::unique_ptr<platform::PdfPages> pages = platform::PdfPages::open(path, &error);
    ASSERT_NE(pages, nullptr) << error.toStdString();
    EXPECT_EQ(pages->pageCount(), 2);
    EXPECT_GT(pages->pageSize(1).width(), 0);
    // Pages count from zero: 1 is the second page, filled dark red, and 2 is one past the last,
    // for which a null image comes back.
    const QImage second = pages->render(1, 18);
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(second.pixelColor(second.width() / 2, second.height() / 2), QColor(Qt::darkRed));
    EXPECT_TRUE(pages->render(2, 18).isNull());
    EXPECT_FALSE(ModuleLoader::isLoaded("pdf"));

    // What is no PDF says so.
    ASSERT_TRUE(testsupport::writeFile(dir.path() + "/cut.pdf", "%PDF-1.4 cut"));
    // A file with a PDF's header but no body gives no pages, and the message is put in `error`.
    EXPECT_EQ(platform::PdfPages::open(dir.path() + "/cut.pdf", &error), nullptr);
    EXPECT_EQ(error, "not a readable PDF");
}

// Qt Multimedia comes with the first player (or camera): a player of a
// real sound that reports its length through the module's callback.
TEST(Modules, QtMultimediaLoadsWithTheFirstPlayerAndItsReportsArrive)
{
    // As with the codecs, this holds only while nothing earlier in the process has made a player
    // or camera.
    EXPECT_FALSE(ModuleLoader::isLoaded("multimedia"));
    EXPECT_FALSE(isMapped("libQt6Multimedia"));
    QTemporaryDir dir;
    const QString wav = dir.path() + "/tone.wav";
    ASSERT_TRUE(writeTone(wav));

    QObject owner;
    qint64 duration = 0;
    QObject* player = platform::Multimedia::player(wav, &owner, nullptr,
                                                   [&](platform::Multimedia::PlayerChange change, qint64 value) {
                                                       if (change == platform::Multimedia::PlayerChange::Duration)
                                                           duration = value;
                                                   });
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(ModuleLoader::isLoaded("multimedia"));
    EXPECT_TRUE(isMapped("libQt6Multimedia"));
    EXPECT_EQ(player->parent(), &owner);
    // The player is handed out as a plain QObject, so its real class is checked by name, without
    // this test needing the Qt Multimedia headers.
    EXPECT_STREQ(player->metaObject()->className(), "QMediaPlayer");
    // The length is reported by callback some time after the player is made, so the test waits for
    // it. The second of tone should give about 1000 ms, with 50 either way allowed.
    ASSERT_TRUE(testsupport::waitFor([&] { return duration > 0; }));
    EXPECT_NEAR(double(duration), 1000.0, 50.0);
}

} // namespace
