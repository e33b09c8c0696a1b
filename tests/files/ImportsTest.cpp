/*
 * Exercises the file manager's import and sending paths on real files: documents, pictures, videos
 * and songs go into a test folder, and chosen files go out to mail or to a registered page. Some
 * tests call the CImportFiles functions directly or run its jobs through a JobRecorder. Others
 * show the screen in a window, preload a recording picker with answers, trigger a menu action and
 * compare the rows with the folder. These share the fixture's folder, picker and window; show()
 * has to come before anything that touches the screen, and an import run as a job must be waited
 * for before its result is read.
 */
#include "appearance/CMBProgressHUD.h"
#include "appearance/CNotifyController.h"
#include "files/screens/CImportFiles.h"
#include "files/screens/GIAccordionViewController.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "platform/widgets/Label.h"
#include "platform/core/MailComposer.h"
#include "platform/core/PartialFile.h"
#include "platform/media/MediaPicker.h"
#include "platform/widgets/ShareSheet.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/Finger.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/ShellPages.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>

namespace {

using testsupport::text;
using PickKind = platform::MediaPicker::Kind;

// Collects what a worker job reports and can stop it at a progress text.
class JobRecorder : public CThreadForDoThingsDelegate {
public:
    // Normal end of the job: setting done releases the wait in run(). stopped stays false, which
    // is how a test tells this end from a cancelled one.
    void finishDoThings(const DoThingsResult& result) override
    {
        data = result.data;
        done = true;
    }
    // Logs the reports in the order they arrive. The stop request is made from inside a report, so
    // the job is interrupted at a known item and not at a moment that depends on timing.
    void threadInDoFlushTheData(const DoThingsResult& result) override
    {
        progress << result.data.toString();
        // The test for an empty stopAt is needed because a string always starts with the empty
        // string; without it the first report would stop a job that is meant to run through.
        if (!stopAt.isEmpty() && result.data.toString().startsWith(stopAt))
            result.obj->stopThread();
    }
    // A cancelled job delivers data too: the report of what it had finished before the stop. done
    // is set here as well, or run() would go on waiting for a finish that does not come.
    void cancelDoThings(const DoThingsResult& result) override
    {
        data = result.data;
        done = stopped = true;
    }
    // Starts the worker with this object as its delegate and waits until one of the two end
    // callbacks has set done. The result is that of the wait, so false means neither arrived. done
    // is not cleared here, so a second job needs a new recorder.
    bool run(const char* key, const QVariant& parameters, CThreadForDoThings::WorkerFunction worker)
    {
        CThreadForDoThingsManager::createNewThreadForDoThings(parameters, QString::fromLatin1(key), this, worker);
        return testsupport::waitFor([this] { return done; });
    }

    QStringList progress;
    // Start of the progress text at which the job is to be stopped; empty lets it run to the end.
    QString stopAt;
    // Final value of the worker, from either kind of end; the tests decode it with
    // CImportFiles::reportFromResult().
    QVariant data;
    bool done = false;
    bool stopped = false;
};

// Names in a folder, hidden ones too.
QStringList listing(const QString& folder)
{
    // QDir::Hidden matters because temporary files here have names that begin with a dot: without
    // it a leftover would go unseen. Subfolders are left out, and the order by name lets two
    // listings be compared directly.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// The date-time text of a picture or video name: "yyyy.MM.dd　HH:mm:ss:SSS".
const QRegularExpression kDatedName(QStringLiteral(u"^\\d{4}\\.\\d\\d\\.\\d\\d\u3000\\d\\d:\\d\\d:\\d\\d:\\d{3}( \\(\\d+\\))?\\.(png|mp4)$"));

// Fixture for the tests that need a folder, a picker or the screen. SetUp() resets settings, home,
// globals and registered pages and installs a new picker, so a test does not depend on what the
// one before it left.
class ImportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standard().reset();
        testsupport::resetHome();
        CGlobals::resetForTesting();
        CLanguageManager::setGlobalLanguageType(2);
        CScreenRegistry::clearForTesting();
        // Read after the home and the globals have been reset, so that the path comes from this
        // test's state.
        folder = CFunction::getSaveGroupPath(QStringLiteral("script"));
        // install() takes over the ownership, so the raw pointer has to be fetched before the
        // move. Through it the tests set the answers and read what was asked.
        auto fake = std::make_unique<platform::RecordingMediaPicker>();
        picker = fake.get();
        platform::MediaPicker::install(std::move(fake));
        // If the directory could not be made, the source files would have nowhere to go. A fatal
        // failure in SetUp() keeps the test body from running.
        ASSERT_TRUE(outside.isValid());
    }
    void TearDown() override
    {
        // The window goes first, while the picker and the pages its screen may refer to still
        // exist. Installing null then drops this test's picker, after which the raw pointer must
        // not be used.
        window.reset();
        platform::MediaPicker::install(nullptr);
        CScreenRegistry::clearForTesting();
    }
    // Puts the file manager for folder into a pad window. Files written to the folder before this
    // call show up as rows; the tests that need fixed rows write them first.
    GIAccordionViewController* show()
    {
        screen = GIAccordionViewController::createAccordionViewController(folder, true, true);
        window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Pad, screen);
        // Waits for the menu as well as the view, as the tests trigger menu actions right away.
        // ASSERT_TRUE cannot be used here because it needs a function that returns void.
        EXPECT_TRUE(testsupport::waitFor([this] { return screen->isViewLoaded() && screen->shownMenuView(); }));
        return screen;
    }
    // Asks the screen for its cells instead of reading the folder, so a file that was stored but
    // not added to the table is noticed. The position in the list equals the row number.
    QStringList rows()
    {
        QStringList out;
        for (int i = 0; i < screen->currentRowCount(); ++i)
            out << screen->makeCell({0, i}).title;
        return out;
    }
    // The notice on screen (the short one of the HUD or the page notice).
    static QString takeNotice() { return testsupport::takeNoticeOrToast(); }
    // Writes a source file in a directory apart from folder and returns its full path. An import
    // therefore has to bring the content over; it cannot find the file already in place.
    QString outsideFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = outside.filePath(name);
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        return path;
    }
    // QImage::save() chooses the format by the suffix of name, so a.jpg is written as JPEG and
    // b.png as PNG.
    QString outsideImage(const QString& name, QSize size, QColor color)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(color);
        const QString path = outside.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Waits for the job cover of the screen to go.
    void waitForJob()
    {
        // The cover must be up when this is called. A job that did not start also leaves no cover,
        // so without this check it would pass for one that has ended.
        ASSERT_TRUE(screen->progressHud());
        ASSERT_TRUE(testsupport::waitFor([this] { return !screen->progressHud(); }));
    }

    QString folder;
    QTemporaryDir outside;
    // Not owned: points into the picker held by platform::MediaPicker and is valid until another
    // one is installed.
    platform::RecordingMediaPicker* picker = nullptr;
    GIAccordionViewController* screen = nullptr;
    std::unique_ptr<testsupport::ScreenWindow> window;
};

} // namespace

// Checks the naming rules alone, with no folder or screen. The time is passed in, so the expected
// names can be spelled out in full.
TEST(ImportNames, PickedDocumentsGetTheDateBeforeTheExtensionAndNumbersWhenTaken)
{
    const QDateTime now(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    // Date and time are separated by U+3000, the ideographic space, and the milliseconds are
    // padded to three digits: 89 becomes 089.
    const QString date = QString::fromUtf8("2026-03-04\u300005:06:07:089");
    struct Case {
        QString picked;
        QString stored;
    };
    // The date goes before the last extension, so report.final.pdf keeps "report.final" together.
    // README has no extension: it gets .py and no date. The comparison is by prefix, which leaves
    // open what follows "untitled" for an empty name.
    for (const Case& c : {Case{"report.final.pdf", "report.final" + date + ".pdf"}, Case{"README", "README.py"},
                          Case{QString::fromUtf8("数据 表.csv"), QString::fromUtf8("数据 表") + date + ".csv"},
                          Case{"", text("untitled")}})
        EXPECT_TRUE(CImportFiles::documentName(c.picked, now).startsWith(c.stored)) << c.picked.toStdString();
    // The number goes before the last extension: a.tar.gz becomes "a.tar (1).gz". Without an
    // extension it goes to the end. The leading dot of .profile does not begin an extension, or
    // the result would be " (1).profile".
    EXPECT_EQ(CImportFiles::numberedName("README.py", 2), "README (2).py");
    EXPECT_EQ(CImportFiles::numberedName("a.tar.gz", 1), "a.tar (1).gz");
    EXPECT_EQ(CImportFiles::numberedName("Makefile", 1), "Makefile (1)");
    EXPECT_EQ(CImportFiles::numberedName(".profile", 1), ".profile (1)");
}

TEST_F(ImportsTest, PickedDocumentsAreCopiedBesideExistingFilesNeverOverThem)
{
    // Both names the picker's documents get are taken already.
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(testsupport::writeFile(folder + "/README.py", "old"));
    // Built with the same now that the imports below receive, so the collision is certain. With a
    // time of its own the import would arrive at another dated name and need no number.
    const QString dated = CImportFiles::documentName("report.pdf", now);
    ASSERT_TRUE(testsupport::writeFile(folder + "/" + dated, "old pdf"));
    const QString readme = outsideFile("README", "print('new')\n");
    const QString report = outsideFile("report.pdf", "%PDF-1.4 new");

    // README turns into README.py, which is taken, so the first free number is used: 1 here, and 2
    // at the repeated import below because "README (1).py" exists by then. The dated PDF gets its
    // (1) by the same rule.
    EXPECT_EQ(CImportFiles::importDocument(readme, folder, now), "README (1).py");
    EXPECT_EQ(CImportFiles::importDocument(report, folder, now), CImportFiles::numberedName(dated, 1));
    EXPECT_EQ(CImportFiles::importDocument(readme, folder, now), "README (2).py");
    EXPECT_EQ(testsupport::readFile(folder + "/README.py"), "old");
    EXPECT_EQ(testsupport::readFile(folder + "/" + dated), "old pdf");
    EXPECT_EQ(testsupport::readFile(folder + "/README (2).py"), "print('new')\n");
    EXPECT_EQ(testsupport::readFile(folder + "/" + CImportFiles::numberedName(dated, 1)), "%PDF-1.4 new");

    // An unreadable document leaves nothing behind, not even a temporary file.
    const QStringList before = listing(folder);
    QString error;
    // gone.txt was not created, so the source cannot be read. An empty name is the sign of
    // failure, and the reason is in error.
    EXPECT_TRUE(CImportFiles::importDocument(outside.filePath("gone.txt"), folder, now, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(listing(folder), before);

    // A partial file's name is never given: the next start would remove it.
    const QString partial = outsideFile(".tarnvel-import-ABCDEFGHIJKL.part", "mine");
    // Here the reserved name is passed as the target itself. error still holds the text of the
    // failure above, so it is compared with the exact message; a check for non-empty would pass
    // even if it had not been set anew.
    EXPECT_TRUE(CImportFiles::copyNew(partial, folder, ".tarnvel-import-ABCDEFGHIJKL.part", true, &error).isEmpty());
    EXPECT_EQ(error, text("fileNameReserved"));
    EXPECT_EQ(listing(folder), before);
    // A picked document of that name is stored under its dated name, which is none.
    const QString stored = CImportFiles::importDocument(partial, folder, now);
    // The date is put in before .part, so the stored name no longer has the form of a partial file
    // and will survive the next start.
    EXPECT_FALSE(platform::PartialFile::isReservedName(stored)) << stored.toStdString();
    EXPECT_EQ(testsupport::readFile(folder + "/" + stored), "mine");
}

// Imported files, recordings and pictures get the mode of any file the app
// makes (0666 less the umask), not the owner-only mode of a temporary file.
TEST_F(ImportsTest, ImportedFilesGetTheUsualMode)
{
    // The umask belongs to the whole process, so it is put back as soon as the files exist and
    // before any assertion can leave the function. With 027 the expected mode is 0666 & ~027 =
    // 0640, which differs from both 0600 and 0644.
    const mode_t mask = ::umask(027);
    const QString readme = outsideFile("README.txt", "hi");
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // One file from each way of making one: a copy, an encoded picture and a file for a recording.
    // The first two calls return a bare name, newRecordingFile() a full path, hence the different
    // joining.
    const QStringList made = {folder + "/" + CImportFiles::importDocument(readme, folder, QDateTime::currentDateTime()),
                              folder + "/" + CImportFiles::saveImage(picture, folder, QDateTime::currentDateTime()),
                              CImportFiles::newRecordingFile(folder)};
    ::umask(mask);
    for (const QString& path : made) {
        SCOPED_TRACE(path.toStdString());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        // The mask 07777 keeps the permission, set-id and sticky bits and drops the file type,
        // which stat() reports in the same field.
        EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
    }
    QFile::remove(made.last());
}

TEST_F(ImportsTest, TheDocumentPickerAddsRowsSelectsTheLastAndNamesFailures)
{
    show();
    // The missing document lies between two good ones, so the import has to go on past a failure.
    // notes has no extension and arrives as notes.py; data.csv gets a date that is not known here,
    // so its row is looked up by its beginning and end.
    picker->answers[PickKind::Documents] = {outsideFile("notes", "x = 1\n"), outside.filePath("vanished.txt"),
                                        outsideFile("data.csv", "1,2\n")};
    screen->showTheiCloudForGet();
    EXPECT_EQ(picker->asked, QList<PickKind>{PickKind::Documents});
    const QStringList names = rows();
    ASSERT_TRUE(names.contains("notes.py"));
    const auto csv = std::find_if(names.begin(), names.end(), [](const QString& n) {
        return n.startsWith("data") && n.endsWith(".csv");
    });
    ASSERT_NE(csv, names.end());
    // data.csv was the last document picked. The distance from the start of the list is its row
    // number, since rows() follows the table.
    EXPECT_EQ(screen->m_TableView()->indexPathForSelectedRow().row, int(csv - names.begin()));
    EXPECT_EQ(takeNotice(), text("importFailed") + ": vanished.txt");

    // A cancelled picker changes nothing.
    picker->answers.clear();
    // With no answer stored for Documents the picker has nothing to give back, which stands for a
    // cancelled choice.
    screen->showTheiCloudForGet();
    EXPECT_EQ(rows(), names);
}

TEST_F(ImportsTest, PhotosBecomePngFilesOneByOneAndStopBetweenThem)
{
    // c.heic holds plain text, so it fails to decode whichever picture formats the Qt plugins
    // support.
    const QStringList photos = {outsideImage("a.jpg", {40, 30}, Qt::red), outsideImage("b.png", {20, 20}, Qt::green),
                                outsideFile("c.heic", "not a picture")};
    JobRecorder job;
    // The job takes its parameters by position: the list of source paths, then the target folder.
    ASSERT_TRUE(job.run(CThreadForDoThingsManager::kSaveManyImageNew, QVariantList{photos, folder},
                        &CImportFiles::saveManyImageNewJob));
    // One report for each photo, counting those already dealt with: (0/3), (1/3), (2/3). The
    // unreadable third one is reported as well.
    ASSERT_EQ(job.progress.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(job.progress[i].startsWith(QStringLiteral("(%1/3) ").arg(i))) << job.progress[i].toStdString();
    const CImportFiles::Report report = CImportFiles::reportFromResult(job.data);
    ASSERT_EQ(report.names.size(), 2);
    EXPECT_EQ(report.failed, QStringList{"c.heic"});
    // report.names follows the order of the photos and listing() the alphabet, so a sorted copy is
    // compared. Equality also rules out a leftover of the failed picture.
    QStringList written = report.names;
    written.sort();
    EXPECT_EQ(listing(folder), written);
    for (const QString& name : report.names)
        EXPECT_TRUE(kDatedName.match(name).hasMatch()) << name.toStdString();
    // The first source was a JPEG, so this shows that the picture was encoded anew, with its size
    // kept.
    EXPECT_EQ(QImageReader(folder + "/" + report.names[0]).format(), "png");
    EXPECT_EQ(QImage(folder + "/" + report.names[0]).size(), QSize(40, 30));

    // Stopped while the second picture is announced: only the first stays.
    QDir(folder).removeRecursively();
    // removeRecursively() removes the folder itself too, so it has to be made again before the
    // second run.
    QDir().mkpath(folder);
    JobRecorder stopped;
    // "(1/3)" belongs to the second picture. One file exists by then, and the job must notice the
    // stop before writing another; the cancelled result then names that one file.
    stopped.stopAt = "(1/3)";
    ASSERT_TRUE(stopped.run(CThreadForDoThingsManager::kSaveManyImageNew, QVariantList{photos, folder},
                            &CImportFiles::saveManyImageNewJob));
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(CImportFiles::reportFromResult(stopped.data).names, listing(folder));
    EXPECT_EQ(listing(folder).size(), 1);
}

TEST_F(ImportsTest, LibraryPhotosAndVideosBecomeRowsThroughTheirJobs)
{
    show();
    picker->answers[PickKind::Images] = {outsideImage("a.png", {8, 8}, Qt::blue), outsideImage("b.png", {8, 8}, Qt::red)};
    screen->photoFromLibrary();
    waitForJob();
    // The suffix is in capitals, but the stored name has to end in .mp4 for kDatedName to accept
    // it. The content is no film, so the equal bytes checked below also show that a video is taken
    // over without being decoded.
    picker->answers[PickKind::Movies] = {outsideFile("clip.MP4", QByteArray(300000, 'v'))};
    screen->getVedioFromLibrary();
    waitForJob();
    EXPECT_EQ(picker->asked, (QList<PickKind>{PickKind::Images, PickKind::Movies}));
    QStringList added;
    // Counts just the rows that carry a dated name. kDatedName admits .png and .mp4, so three rows
    // with one .mp4 among them mean two pictures.
    for (const QString& name : rows())
        if (kDatedName.match(name).hasMatch())
            added << name;
    ASSERT_EQ(added.size(), 3) << rows().join(", ").toStdString();
    EXPECT_EQ(std::count_if(added.begin(), added.end(), [](const QString& n) { return n.endsWith(".mp4"); }), 1);
    for (const QString& name : added) {
        if (name.endsWith(".mp4")) {
            EXPECT_EQ(testsupport::readFile(folder + "/" + name), QByteArray(300000, 'v'));
        }
    }
    EXPECT_TRUE(takeNotice().isEmpty());
}

TEST_F(ImportsTest, WithoutACameraTheCameraItemsSaySo)
{
    show();
    picker->camera = false;
    // A member cannot be captured by name in a lambda, so the pointer is copied into a local
    // first.
    GIAccordionViewController* fm = screen;
    const QList<std::pair<std::function<void()>, QString>> cases = {
        {[fm] { fm->photoFromCamera(); }, text("cannotPhoto")},
        {[fm] { fm->videoStart(); }, text("cannotVedio")}};
    for (const auto& [action, notice] : cases) {
        action();
        // The notice is taken after each action, so the text of the first case is not read as that
        // of the second.
        EXPECT_EQ(takeNotice(), notice);
    }
    EXPECT_TRUE(listing(folder).isEmpty());
}

TEST_F(ImportsTest, CameraPhotosAndRecordingsBecomeRowsAndTheRecordingIsRenamedNotCopied)
{
    show();
    picker->camera = true;
    picker->photo = QImage(12, 9, QImage::Format_RGB32);
    picker->photo.fill(Qt::yellow);
    screen->photoFromCamera();
    waitForJob();
    // The recording already lies in the target folder under a hidden name. listing() includes
    // hidden files, so the count of two below (photo and movie) shows that this name is gone: it
    // was renamed, and no copy was left.
    const QString recording = folder + "/.tarnvel-camera-1.mp4";
    ASSERT_TRUE(testsupport::writeFile(recording, "movie"));
    picker->video = recording;
    screen->videoStart();
    waitForJob();
    const QStringList files = listing(folder);
    ASSERT_EQ(files.size(), 2) << files.join(", ").toStdString();
    for (const QString& name : files) {
        EXPECT_TRUE(kDatedName.match(name).hasMatch()) << name.toStdString();
        EXPECT_TRUE(rows().contains(name));
    }
    // value(0) gives an empty string when nothing matches, so a missing file fails the comparison
    // below instead of reading past the end of the list.
    const QString png = files.filter(".png").value(0);
    EXPECT_EQ(QImage(folder + "/" + png).size(), QSize(12, 9));
    EXPECT_EQ(testsupport::readFile(folder + "/" + files.filter(".mp4").value(0)), "movie");
    EXPECT_TRUE(takeNotice().isEmpty());
}

TEST_F(ImportsTest, SongsBecomeAacM4aFilesThatFfprobeReadsAndNeverReplaceOne)
{
    // Sources made by the ffmpeg program: an mp3 in stereo and a mono wav.
    const QString mp3 = outside.filePath("song.mp3");
    // The two good sources differ in channels and length, so the probe below can tell whether each
    // output kept the properties of its own source.
    const QString wav = outside.filePath("voice.wav");
    ASSERT_EQ(testsupport::run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=1.5",
                                          "-ac", "2", mp3}).exitCode, 0);
    ASSERT_EQ(testsupport::run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=300:duration=1",
                                          "-ar", "22050", wav}).exitCode, 0);
    const QString broken = outsideFile("broken.mp3", "no audio here");
    // Its target, kept.m4a, is written beforehand with other bytes. The content is not audio, so
    // an attempt to convert it would put it among the failures.
    const QString kept = outsideFile("kept.ogg", "ignored");
    ASSERT_TRUE(testsupport::writeFile(folder + "/kept.m4a", "already here"));

    JobRecorder job;
    ASSERT_TRUE(job.run(CThreadForDoThingsManager::kSaveManyMusic, QVariantList{QStringList{mp3, kept, broken, wav}, folder},
                        &CImportFiles::saveManyMusicJob));
    // Progress gives the target name of each source, including the one whose target is taken and
    // the one that cannot be read.
    EXPECT_EQ(job.progress, (QStringList{"(0/4) song.m4a", "(1/4) kept.m4a", "(2/4) broken.m4a", "(3/4) voice.m4a"}));
    const CImportFiles::Report report = CImportFiles::reportFromResult(job.data);
    // kept.m4a is in neither list: a taken name is skipped and not counted as a failure. Failures
    // go by the source name, broken.mp3, unlike the progress texts.
    EXPECT_EQ(report.names, (QStringList{"song.m4a", "voice.m4a"}));
    EXPECT_EQ(report.failed, QStringList{"broken.mp3"});
    EXPECT_EQ(testsupport::readFile(folder + "/kept.m4a"), "already here");
    EXPECT_EQ(listing(folder), (QStringList{"kept.m4a", "song.m4a", "voice.m4a"}));

    struct Expect {
        QString name;
        QString channels;
        double seconds;
    };
    for (const Expect& e : {Expect{"song.m4a", "2", 1.5}, Expect{"voice.m4a", "1", 1.0}}) {
        // ffprobe judges the files independently of the code that wrote them. a:0 picks the first
        // audio stream, and nw=1 leaves out the section lines, so the output is plain key=value
        // lines.
        const testsupport::ProcessResult probe = testsupport::run(
            "ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                        "stream=codec_name,channels:format=format_name,duration", "-of", "default=nw=1",
                        folder + "/" + e.name});
        ASSERT_EQ(probe.exitCode, 0) << probe.err.toStdString();
        const QString out = QString::fromUtf8(probe.out);
        EXPECT_TRUE(out.contains("codec_name=aac")) << out.toStdString();
        EXPECT_TRUE(out.contains("channels=" + e.channels)) << out.toStdString();
        EXPECT_TRUE(out.contains("format_name=mov,mp4,m4a")) << out.toStdString();
        const QRegularExpressionMatch d = QRegularExpression("duration=([0-9.]+)").match(out);
        ASSERT_TRUE(d.hasMatch()) << out.toStdString();
        // AAC is stored in whole frames of 1024 samples, so the length can differ a little from
        // that of the source.
        EXPECT_NEAR(d.captured(1).toDouble(), e.seconds, 0.1) << e.name.toStdString();
    }

    // A stopped export leaves nothing.
    QString error;
    // The callback tells the export whether to go on; false stops it. The unchanged listing shows
    // that neither stopped.m4a nor a hidden temporary file remains.
    EXPECT_FALSE(CImportFiles::convertToMp3(mp3, folder + "/stopped.m4a", [] { return false; }, &error));
    EXPECT_EQ(listing(folder), (QStringList{"kept.m4a", "song.m4a", "voice.m4a"}));
}

TEST_F(ImportsTest, SendsHandOverEachFileOnceUnderTheSendingFolder)
{
    for (const char* rel : {"top.txt", "a/one.txt", "a/deep/two.txt", "b/three.txt"})
        ASSERT_TRUE(testsupport::writeFile(folder + "/" + rel, rel));
    QDir().mkpath(folder + "/empty");
    // Reduces the items to sorted names, so the checks do not depend on the order in which the
    // folders are walked.
    const auto names = [](const QList<GIAccordionViewController::SendItem>& items) {
        QStringList out;
        for (const auto& item : items)
            out << item.name;
        out.sort();
        return out;
    };
    // With type 1 the whole tree under folder is sent although the list of paths is empty. The
    // path below folder is kept behind the given name, so a/deep/two.txt becomes S/a/deep/two.txt;
    // the empty folder adds nothing.
    EXPECT_EQ(names(GIAccordionViewController::filesToSend(1, folder, {}, "S")),
              (QStringList{"S/a/deep/two.txt", "S/a/one.txt", "S/b/three.txt", "S/top.txt"}));
    // Search results: a folder, a file inside it, a vanished path.
    EXPECT_EQ(names(GIAccordionViewController::filesToSend(3, folder,
                                                          {folder + "/a", folder + "/a/one.txt", folder + "/gone"}, "S")),
              (QStringList{"S/a/deep/two.txt", "S/a/one.txt"}));
    // Type 4 yields nothing even for an existing file. Type 3, just above, expands the folder a,
    // takes one.txt once though it is reached twice, and passes over the vanished path.
    EXPECT_TRUE(GIAccordionViewController::filesToSend(4, folder, {folder + "/top.txt"}, "S").isEmpty());
    EXPECT_TRUE(GIAccordionViewController::sendingFolderName().startsWith(text("send")));

    // The selection of a folder and a file inside it sends that file once.
    show();
    screen->tapExpandButton(0); // a
    const QStringList shown = rows();
    // The rows tapped below are given by number, so their order is made certain first: a at 0,
    // deep at 1, one.txt at 2.
    ASSERT_EQ(shown.mid(0, 3), (QStringList{"a", "deep", "one.txt"}));
    screen->startOperation();
    // The file is chosen first and then the folder around it, so one.txt is covered twice. two.txt
    // comes in through a alone, since deep is neither expanded nor tapped.
    screen->m_TableView()->tapRow({0, 2});
    screen->m_TableView()->tapRow({0, 0});
    EXPECT_EQ(names(screen->filesToSend(2, "S")), (QStringList{"S/a/deep/two.txt", "S/a/one.txt"}));

    QStringList handed;
    // Stands in for the real page and records what it is given. It refers to locals of this test,
    // so it must not be called after the test ends; TearDown() clears the registry.
    CScreenRegistry::pages().sendToNearFriends = [&](const QStringList& files, const QString& basePath,
                                                     const QString& newFolderName, platform::ViewController* over) {
        handed = files;
        handed.sort();
        EXPECT_EQ(basePath, folder);
        EXPECT_TRUE(newFolderName.startsWith(text("send")));
        EXPECT_EQ(over, screen);
    };
    screen->phoneToPhoneSendFiles();
    // The action sets the type itself, the same 2 that was passed by hand above. The page gets
    // full paths plus basePath, from which the part below the folder can be worked out.
    EXPECT_EQ(screen->m_PhoneToPhoneSendFileType(), 2);
    EXPECT_EQ(handed, (QStringList{folder + "/a/deep/two.txt", folder + "/a/one.txt"}));
    auto recorder = std::make_unique<platform::RecordingComposeDesktop>();
    platform::RecordingComposeDesktop* mail = recorder.get();
    mail->installed = {"xdg-email"};
    platform::ComposeDesktop::install(std::move(recorder));
    screen->sendMail();
    screen->shareToAuthor();
    ASSERT_EQ(mail->started.size(), 2);
    for (const auto& run : mail->started) {
        QStringList attached;
        // The bound i + 1 keeps an option in last place from being read together with a value
        // beyond the end.
        for (int i = 0; i + 1 < run.arguments.size(); ++i)
            if (run.arguments[i] == "--attach")
                attached << QFileInfo(run.arguments[i + 1]).fileName();
        attached.sort();
        EXPECT_EQ(attached, (QStringList{"one.txt", "two.txt"}));
        EXPECT_EQ(run.arguments.mid(run.arguments.indexOf("--subject"), 2), (QStringList{"--subject", text("share")}));
    }
    // The two mails differ in their ending: the first closes with an --attach pair, so no
    // recipient follows, while the second has the recipient as its last argument.
    const QStringList& first = mail->started[0].arguments;
    EXPECT_EQ(first.value(first.size() - 2), "--attach") << "no recipient after the files";
    EXPECT_EQ(mail->started[1].arguments.last(), "support@tarnvel.org") << "to the author";
    // This drops the recorder, so mail and first must not be used from here on.
    platform::ComposeDesktop::install(nullptr);
    EXPECT_EQ(takeNotice(), text("mailOpened"));

    // Mail with only empty folders chosen asks for files.
    screen->m_Accordion()->selectedNodes().clear();
    // Looked up again because expanding a has moved the rows below it.
    const int empty = int(rows().indexOf("empty"));
    ASSERT_GE(empty, 0);
    screen->m_TableView()->tapRow({0, empty});
    screen->shareToAuthor();
    EXPECT_EQ(takeNotice(), text("pleaseChooseFiles"));
}

TEST_F(ImportsTest, TappingARowsIconOffersItsOpenInMenu)
{
    ASSERT_TRUE(testsupport::writeFile(folder + "/tool.py", "print(1)\n"));
    show();
    const int row = int(rows().indexOf("tool.py"));
    ASSERT_GE(row, 0);
    platform::TableView* table = screen->m_TableView();
    // layoutSubviews() gives the icon's place within a cell of this size, so the top left corner
    // of the row is added to get a point in the viewport. A row starting at (0, 44) with its icon
    // centred at (20, 22) would be touched at (20, 66).
    const QRect r = table->rectForRowAtIndexPath({0, row});
    const QRectF icon = screen->makeCell({0, row}).layoutSubviews(r.size()).icon;
    testsupport::Finger finger(table->viewport(), r.topLeft() + icon.center().toPoint());
    finger.lift();
    ASSERT_TRUE(testsupport::waitFor([] { return platform::ShareSheet::visibleSheet(); }));
    platform::ShareSheet* sheet = platform::ShareSheet::visibleSheet();
    EXPECT_EQ(sheet->content().filePath, folder + "/tool.py");
    sheet->cancel();
    // The row still opened nothing in the app and stays unselected.
    EXPECT_FALSE(table->indexPathForSelectedRow().isValid());
}
