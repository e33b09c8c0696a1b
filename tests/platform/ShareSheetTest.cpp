// The share sheet: its three routes end to end against a recording desktop
// (real files written and copied), closing, and where the pad shows it.
#include "platform/core/PartialFile.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ShareSheet.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using platform::ShareSheet;
using Route = ShareSheet::Route;

// The two file names carry no extension; the saved files are expected as note.txt and picture.png,
// so the suffix is added while writing.
ShareSheet::Texts texts()
{
    ShareSheet::Texts t;
    t.title = "Share";
    t.copy = "Copy";
    t.openWith = "Open with";
    t.saveTo = "Save to";
    t.cancel = "Cancel";
    t.chooseFolder = "Pick";
    t.textFileName = "note";
    t.imageFileName = "picture";
    t.textKind = "Text";
    t.imageKind = "Image";
    return t;
}

// One flat colour lets a single pixel stand for the whole image, and PNG is lossless, so the red
// can be compared exactly after a round trip through a file.
QImage redSquare()
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

class ShareSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
        // The tests set answers and read records through it while the fake is installed.
        auto fake = std::make_unique<platform::RecordingShareDesktop>();
        desktop = fake.get();
        platform::ShareDesktop::install(std::move(fake));
        desktop->folderAnswer = folder.path();
    }
    void TearDown() override { platform::ShareDesktop::install(nullptr); }

    // Shows a sheet, taps a route and waits for the sheet to go.
    void share(const ShareSheet::Content& content, Route route, QWidget* source = nullptr)
    {
        // The callback appends to done, so results stand there in the order of the share() calls.
        ShareSheet* sheet = ShareSheet::show(screen.root, content, texts(), source,
                                             [this](Route r, bool ok, const QStringList& paths) {
                                                 done << Result{r, ok, paths};
                                             });
        ASSERT_TRUE(testsupport::waitFor([&] { return ShareSheet::visibleSheet() == sheet; }));
        // The row is found by its object name, which ends in the route's integer value; renaming
        // the rows breaks this lookup.
        auto* row = sheet->view()->findChild<QAbstractButton*>(QStringLiteral("ShareSheetRoute%1").arg(int(route)));
        ASSERT_TRUE(row);
        QTest::mouseClick(row, Qt::LeftButton);
        // Waiting for the sheet to go keeps successive calls apart: the next one starts with no
        // sheet visible.
        ASSERT_TRUE(testsupport::waitFor([] { return !ShareSheet::visibleSheet(); }));
    }

    struct Result {
        Route route;
        bool ok;
        QStringList paths;
    };
    testsupport::ScreenWindow screen{platform::Device::Idiom::Phone};
    // Not owned: the fake itself is handed to ShareDesktop::install in SetUp.
    platform::RecordingShareDesktop* desktop = nullptr;
    QTemporaryDir folder;
    QList<Result> done;
};

TEST_F(ShareSheetTest, AFileIsCopiedOpenedAndSavedWithoutReplacingAnother)
{
    const QString file = testsupport::home() + "/Documents/report.py";
    ASSERT_TRUE(testsupport::writeFile(file, "print(1)\n"));
    // A file of the same name already waits in the target folder, so saving has to pick "report
    // 2.py" and leave this one untouched.
    ASSERT_TRUE(testsupport::writeFile(folder.filePath("report.py"), "keep me\n"));

    share({{}, {}, file}, Route::Copy);
    ASSERT_EQ(desktop->clips.size(), 1);
    EXPECT_EQ(desktop->clips[0].urls, QList<QUrl>{QUrl::fromLocalFile(file)});

    share({{}, {}, file}, Route::OpenWith);
    EXPECT_EQ(desktop->opened, QList<QUrl>{QUrl::fromLocalFile(file)});

    share({{}, {}, file}, Route::SaveTo);
    EXPECT_EQ(desktop->folderTitles, QStringList{"Pick"});
    EXPECT_EQ(testsupport::readFile(folder.filePath("report.py")), "keep me\n");
    EXPECT_EQ(testsupport::readFile(folder.filePath("report 2.py")), "print(1)\n");

    ASSERT_EQ(done.size(), 3);
    EXPECT_TRUE(done[0].ok && done[1].ok && done[2].ok);
    EXPECT_EQ(done[2].paths, QStringList{folder.filePath("report 2.py")});
}

TEST_F(ShareSheetTest, TextAndImageGoToTheClipboardAndIntoFiles)
{
    // The content's members are text, image and file path, in that order; here the first two are
    // set and the path is empty.
    const ShareSheet::Content both{"print('hi')\n", redSquare(), {}};
    share(both, Route::Copy);
    ASSERT_EQ(desktop->clips.size(), 1);
    EXPECT_EQ(desktop->clips[0].text, "print('hi')\n");
    EXPECT_EQ(desktop->clips[0].image.pixelColor(0, 0), QColor(Qt::red));

    // Another application gets one file: the image.
    share(both, Route::OpenWith);
    ASSERT_EQ(desktop->opened.size(), 1);
    const QString handedOff = desktop->opened[0].toLocalFile();
    EXPECT_EQ(QFileInfo(handedOff).absolutePath(), QFileInfo(ShareSheet::handOffFolder()).absoluteFilePath());
    EXPECT_EQ(QImage(handedOff).pixelColor(0, 0), QColor(Qt::red));
    // A text alone opens as a text file.
    share({"just text", {}, {}}, Route::OpenWith);
    ASSERT_EQ(desktop->opened.size(), 2);
    EXPECT_EQ(testsupport::readFile(desktop->opened[1].toLocalFile()), "just text");

    // Unlike opening, which hands over one file, saving writes both parts, each under its own
    // name.
    share(both, Route::SaveTo);
    EXPECT_EQ(testsupport::readFile(folder.filePath("note.txt")), "print('hi')\n");
    EXPECT_EQ(QImage(folder.filePath("picture.png")).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(done.last().ok);
}

TEST_F(ShareSheetTest, FailuresAreReportedAndACancelledFolderKeepsTheSheet)
{
    // A file that is gone can be neither opened nor saved.
    const QString gone = folder.filePath("gone.txt");
    // A failing route still closes the sheet, as share() waits for that; the failure shows only as
    // ok being false.
    share({{}, {}, gone}, Route::OpenWith);
    EXPECT_TRUE(desktop->opened.isEmpty());
    share({{}, {}, gone}, Route::SaveTo);
    ASSERT_EQ(done.size(), 2);
    EXPECT_FALSE(done[0].ok);
    EXPECT_FALSE(done[1].ok);
    // The desktop refusing to open a file is a failure too.
    desktop->openAnswer = false;
    // This text can be written, so the false result comes from the desktop's answer alone.
    share({"x", {}, {}}, Route::OpenWith);
    EXPECT_FALSE(done.last().ok);

    // An empty answer stands for a cancelled folder choice. The sheet is driven directly here,
    // since share() would wait for it to close.
    desktop->folderAnswer.clear();
    ShareSheet* sheet = ShareSheet::show(screen.root, {"x", {}, {}}, texts(), nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return ShareSheet::visibleSheet() == sheet; }));
    sheet->perform(Route::SaveTo);
    EXPECT_EQ(ShareSheet::visibleSheet(), sheet);
    // The folder is still empty, so neither the failed save nor the cancelled one left a file
    // behind.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList());
    // Escape closes it.
    QTest::keyClick(sheet->view(), Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitFor([] { return !ShareSheet::visibleSheet(); }));
}

TEST_F(ShareSheetTest, ThePadShowsTheCardNextToItsSourceView)
{
    // The fixture starts as a phone, so both the idiom and the window size are switched before a
    // sheet is shown.
    platform::Device::setIdiom(platform::Device::Idiom::Pad);
    screen.window->resize(platform::Device::defaultScreenSize(platform::Device::Idiom::Pad));
    struct Case {
        const char* name;
        QPoint at;
        bool below;
    };
    const QSize size = screen.window->size();
    // The first button has the whole screen below it. The second starts 40 pixels above the bottom
    // edge and is 30 high, which leaves 10 pixels, so its card has to go above.
    for (const Case& c : {Case{"top left", QPoint(10, 10), true},
                          Case{"bottom right", QPoint(size.width() - 50, size.height() - 40), false}}) {
        SCOPED_TRACE(c.name);
        auto* anchor = new platform::Button(screen.view());
        anchor->setGeometry(QRect(c.at, QSize(40, 30)));
        anchor->show();
        ShareSheet* sheet = ShareSheet::show(screen.root, {"x", {}, {}}, texts(), anchor);
        ASSERT_TRUE(testsupport::waitFor([&] { return ShareSheet::visibleSheet() == sheet; }));
        sheet->view()->resize(size);
        // The layout is brought up to date after the resize, so that cardGeometry() is read for
        // the new size.
        sheet->layoutIfNeeded();
        const QRect card = sheet->cardGeometry();
        EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(card));
        // QRect::bottom() is top + height - 1: the first button ends at 10 + 30 - 1 = 39, so a
        // card starting at 40 passes without overlapping.
        if (c.below)
            EXPECT_GT(card.top(), anchor->geometry().bottom());
        else
            EXPECT_LT(card.bottom(), anchor->geometry().top());
        // The sheet was given the anchor as its source, so it is closed and gone before the anchor
        // is deleted.
        sheet->cancel();
        ASSERT_TRUE(testsupport::waitFor([] { return !ShareSheet::visibleSheet(); }));
        delete anchor;
    }
}

} // namespace

// Saving a copy that dies half-way through its write (here by passing the
// file size limit, which ends the process like a kill) leaves nothing under a
// final name, at most a partial file that the start-up sweep removes.
TEST(ShareSheetCopies, AWriteKilledHalfWayLeavesNothingUnderAFinalName)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("big.bin");
    // 1 << 20 is 1048576 bytes, sixteen times the 65536 byte limit set below. The buffer may start
    // uninitialized because 262144 four-byte numbers fill it completely, and the fixed seed
    // repeats the same bytes in each run.
    QByteArray bytes(qsizetype(1) << 20, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    ASSERT_TRUE(testsupport::writeFile(source, bytes));
    // Noise: its PNG is far larger than the limit.
    QImage noise(512, 512, QImage::Format_ARGB32);
    QRandomGenerator(8).fillRange(reinterpret_cast<quint32*>(noise.bits()), noise.sizeInBytes() / 4);

    const struct {
        const char* name;
        ShareSheet::Content content;
    } cases[] = {
        {"file", {{}, {}, source}},
        {"image", {{}, noise, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, so the leftovers of one are not counted in the
        // other.
        const QString folder = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The limit is set in the child only: the parent has already written the large source file
        // and goes on to inspect the folder.
        const pid_t pid = ::fork();
        if (pid == 0) {
            const rlimit small{64 * 1024, 64 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &small);
            // If this call returned, _exit would end the child normally and the signal check in
            // the parent would fail. _exit also skips exit handlers and destructors, so the child
            // does not remove the shared temporary folder.
            ShareSheet::writeCopies(c.content, texts(), folder);
            ::_exit(0);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // SIGXFSZ proves that the write itself hit the limit, rather than the child ending for
        // some other reason.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
        // Hidden and system entries are listed too, so a leftover with a leading dot is not
        // missed. An empty list is fine: the loop is skipped and the sweep has to remove 0.
        const QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& name : left) {
            EXPECT_TRUE(platform::PartialFile::isPartialName(QFile::encodeName(name))) << name.toStdString();
            ASSERT_TRUE(testsupport::waitUntilSweepablePast(QDir(folder).filePath(name)));
        }
        // now() is taken after the waits above, so every leftover should be old enough for the
        // sweep, and the counts must match.
        EXPECT_EQ(platform::PartialFile::sweep(folder, platform::PartialFile::now()).removed, left.size());
    }
}
