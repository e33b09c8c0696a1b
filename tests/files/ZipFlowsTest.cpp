// The file manager's zip and unzip flows on a real folder: the zip menus of
// the bars and of a long press, the password prompts, archives tapped open.
#include "appearance/CMBProgressHUD.h"
#include "appearance/FPPopoverController.h"
#include "files/screens/CUseZip.h"
#include "files/screens/GIAccordionViewController.h"
#include "tests/files/FileScreenSupport.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/SearchBar.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollArea>

#include <gtest/gtest.h>

namespace {

using testsupport::text;

// Each test works on a real script folder the way a user would: show() puts the file screen over
// it, a bar button, long press or tap starts a job, and waitFor turns the event loop until the
// result's row is there and the HUD is gone. Archives the app made are then read back with
// Python's zipfile, so a mistake shared by the app's packing and unpacking cannot hide itself. The
// clock that names new archives is pinned in SetUp and given back in TearDown.
class ZipFlowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        filescreens::resetForScreens();
        root = CFunction::getSaveGroupPath(QStringLiteral("script"));
        ASSERT_TRUE(testsupport::writeFile(root + "/alpha.py", "print(1)\n"));
        ASSERT_TRUE(testsupport::writeFile(root + "/lib/util.py", "x = 1\n"));
        // The archive's name carries the time to the millisecond; with the clock pinned it can be
        // written down beforehand as kArchive. The hook is static and outlives the test, which is
        // why TearDown puts the real clock back.
        CUseZip::now = [] { return QDateTime(QDate(2026, 12, 13), QTime(19, 56, 6, 123)); };
    }
    void TearDown() override
    {
        window.reset();
        CScreenRegistry::clearForTesting();
        CUseZip::now = [] { return QDateTime::currentDateTime(); };
    }
    // A failed ASSERT in here ends show() only, not the test that called it.
    void show(const QString& folder, platform::Device::Idiom idiom = platform::Device::Idiom::Pad)
    {
        screen = GIAccordionViewController::createAccordionViewController(folder, true, true);
        // The new window is built before the assignment drops an old one, so a test that shows a
        // second folder calls window.reset() first and never has two screens up.
        window = std::make_unique<testsupport::ScreenWindow>(idiom, screen);
        ASSERT_TRUE(testsupport::waitFor([this] { return screen->isViewLoaded() && screen->shownMenuView(); }));
    }
    // Titles come from the cells the screen makes for each row index, so rows scrolled out of view
    // are listed too.
    QStringList rows()
    {
        QStringList out;
        for (int i = 0; i < screen->m_TableView()->numberOfRowsInSection(0); ++i)
            out << screen->makeCell({0, i}).title;
        return out;
    }
    // Gives -1 for a name that is not listed; wait for the row, or refresh the table, before
    // tapping what this returns.
    int rowOf(const QString& name) { return int(rows().indexOf(name)); }
    // Looks among the bar's direct children only, and gives null when no bar is shown or it has no
    // such button.
    QWidget* barButton(const QString& name)
    {
        QScrollArea* bar = screen->shownMenuView();
        return bar ? bar->widget()->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly) : nullptr;
    }
    // Searches all widgets of the application, so the popover is found wherever it hangs in the
    // widget tree.
    static bool menuShown()
    {
        for (QWidget* w : QApplication::allWidgets())
            if (qobject_cast<FPPopoverView*>(w) && w->isVisible())
                return true;
        return false;
    }
    // Empty while no alert is up, so a wait for a certain title simply goes on until that alert
    // comes.
    static QString alertTitle()
    {
        platform::AlertController* alert = platform::AlertController::topAlert();
        return alert ? alert->alertTitle() : QString();
    }
    static void answerAlert(const QString& typed, bool sure = true) { filescreens::answerAlert(typed, sure); }
    static QString takeNotice() { return filescreens::takeNotice(); }
    // Also true before a HUD has come up at all, so the waits pair it with a sign of the result,
    // such as a new row.
    bool hudGone() { return !screen->progressHud(); }
    // Gives name=content for each entry, sorted and joined with '|'. An empty password becomes
    // None for Python. Errors are appended to the output, so a broken archive or a wrong password
    // shows up in the failed comparison. Only the very last newline is trimmed; those inside stay.
    static QString listing(const QString& archive, const QString& password = {})
    {
        const auto r = testsupport::python("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\n"
                                           "print('|'.join(n+'='+z.read(n,pwd=sys.argv[2].encode() or None).decode()"
                                           " for n in sorted(z.namelist())))",
                                           {archive, password});
        return QString::fromUtf8(r.out + r.err).trimmed();
    }

    QString root;
    // A plain pointer set by show(); treat it as valid only while window stands.
    GIAccordionViewController* screen = nullptr;
    std::unique_ptr<testsupport::ScreenWindow> window;
};

const QString kArchive = QString::fromUtf8("script2026.12.13\u300019:56:06:123.zip");

TEST_F(ZipFlowsTest, ZipButtonPacksTheFolderWithAPasswordAndAddsItsRowLast)
{
    show(root);
    ASSERT_TRUE(barButton("zip_select_all.png"));
    screen->zipAllFiles(barButton("zip_select_all.png"));
    EXPECT_TRUE(menuShown());
    screen->chooseOneMenuName(text("zipEncode"));
    EXPECT_EQ(alertTitle(), text("pleaseEnterPassWord"));
    // Python encodes the same text as UTF-8 when it reads the archive, so a non-ASCII password
    // also pins the bytes the app derives from it.
    answerAlert(QString::fromUtf8("密码"));
    ASSERT_TRUE(testsupport::waitFor([&] { return rows().contains(kArchive) && hudGone(); }));
    EXPECT_EQ(rows().last(), kArchive);
    // Names are relative to the zipped folder, and lib has no entry of its own, or "lib/=" would
    // be listed too.
    EXPECT_EQ(listing(root + "/" + kArchive, QString::fromUtf8("密码")), "alpha.py=print(1)\n|lib/util.py=x = 1");
    EXPECT_EQ(takeNotice(), QString());

    // An empty folder has nothing to zip.
    ASSERT_TRUE(QDir().mkpath(root + "/void"));
    window.reset();
    show(root + "/void");
    screen->zipAllFiles(barButton("zip_select_all.png"));
    // Checked without a wait: the refusal comes within the call, in place of the menu.
    EXPECT_EQ(takeNotice(), text("noFile"));
    EXPECT_FALSE(menuShown());
}

TEST_F(ZipFlowsTest, LongPressSelectionAndSearchResultsZipOnlyThoseEntries)
{
    show(root);
    screen->longPiece(rowOf("alpha.py"));
    screen->chooseOneMenuName(text("zipNOEncode"));
    ASSERT_TRUE(testsupport::waitFor([&] { return rows().contains(kArchive) && hudGone(); }));
    EXPECT_EQ(listing(root + "/" + kArchive), "alpha.py=print(1)");
    // With the clock pinned the next archive gets the same name. Left in place, the old one would
    // satisfy the later wait at once.
    ASSERT_TRUE(QFile::remove(root + "/" + kArchive));
    screen->doRefleshTable();

    // The edit bar wants a selection first.
    screen->startOperation();
    screen->zipAllSelectFiles(barButton("zip_select_all.png"));
    EXPECT_EQ(takeNotice(), text("pleaseChooseFiles"));
    screen->startOperation();

    // Search results of a deeper folder go into the shown folder by their own names.
    platform::SearchBar* bar = screen->m_SearchBar();
    bar->textDidBeginEditing();
    bar->setText("util");
    ASSERT_TRUE(testsupport::waitFor([&] { return rows() == QStringList{"util.py"}; }));
    screen->zipAllSearchFiles(barButton("zip_select_all.png"));
    screen->chooseOneMenuName(text("zipNOEncode"));
    // Looks for the file instead of a row, because the table still lists what matches "util",
    // which the archive's name does not.
    ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(root + "/" + kArchive) && hudGone(); }));
    EXPECT_EQ(listing(root + "/" + kArchive), "util.py=x = 1");
}

TEST_F(ZipFlowsTest, TappedArchivesUnpackBesideThemselvesAskingForPasswords)
{
    ASSERT_TRUE(testsupport::writeFile(root + "/in/p.txt", "plain"));
    ASSERT_TRUE(testsupport::writeFile(root + "/sec/s.txt", "secret"));
    // The m option moves the files into the archive and removes the emptied folders, so "in" and
    // "sec" can only come back by unpacking. All this happens before show(), so the first listing
    // has both archives.
    ASSERT_EQ(testsupport::run("sh", {"-c", "cd '" + root + "' && zip -qrm plain.zip in && zip -qrm -P good locked.zip sec"})
                  .exitCode,
              0);
    show(root);
    screen->m_TableView()->tapRow({0, rowOf("plain.zip")});
    ASSERT_TRUE(testsupport::waitFor([&] { return rows().contains("in") && hudGone(); }));
    EXPECT_EQ(testsupport::readFile(root + "/in/p.txt"), "plain");
    EXPECT_EQ(takeNotice(), QString());

    screen->m_TableView()->tapRow({0, rowOf("locked.zip")});
    ASSERT_TRUE(testsupport::waitFor([&] { return alertTitle() == text("pleaseEnterPassWord"); }));
    answerAlert("bad");
    ASSERT_TRUE(testsupport::waitFor([&] { return alertTitle() == text("passwordError"); }));
    // A refused password must leave no folder behind. The second alert is answered directly,
    // without another tap on the archive.
    EXPECT_FALSE(QFileInfo::exists(root + "/sec"));
    answerAlert("good");
    ASSERT_TRUE(testsupport::waitFor([&] { return rows().contains("sec") && hudGone(); }));
    EXPECT_EQ(testsupport::readFile(root + "/sec/s.txt"), "secret");

    // What an archive skips is told with the entry's name.
    ASSERT_EQ(testsupport::python("import zipfile,sys\n"
                                  "with zipfile.ZipFile(sys.argv[1],'w') as z: z.writestr('../up.txt','x'); z.writestr('ok.txt','y')",
                                  {root + "/slip.zip"})
                  .exitCode,
              0);
    // The archive was written behind the screen's back; without a refresh rowOf would give -1.
    screen->doRefleshTable();
    screen->m_TableView()->tapRow({0, rowOf("slip.zip")});
    // ok.txt comes after the bad entry in the archive, so its row shows that skipping one entry
    // does not stop the rest.
    ASSERT_TRUE(testsupport::waitFor([&] { return rows().contains("ok.txt") && hudGone(); }));
    EXPECT_EQ(takeNotice(), text("zipEntryOutside") + ": ../up.txt");
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(root).path() + "/up.txt"));
}

TEST_F(ZipFlowsTest, CancelLeavesAWholeArchiveOrNone)
{
    // 8 MiB of varied bytes give the packing enough work to be stopped in the middle. Byte 1, for
    // example, is 2654435761 >> 13 = 324027, cut to its low 8 bits: 187.
    QByteArray noise(8 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 2654435761u) >> 13);
    ASSERT_TRUE(testsupport::writeFile(root + "/big.bin", noise));
    show(root);
    screen->zipAllFiles(barButton("zip_select_all.png"));
    screen->chooseOneMenuName(text("zipNOEncode"));
    auto* jobs = CThreadForDoThingsManager::getThreadForDoThingsManager();
    ASSERT_TRUE(testsupport::waitFor([&] { return jobs->jobForKey("zipfiles") != nullptr; }));
    // A weak pointer watches the job without keeping it alive. If the job ended between the wait
    // and this line, the pointer is empty and counts as expired at once.
    std::weak_ptr<CThreadForDoThings> job = jobs->jobForKey("zipfiles");
    screen->cancelThreadDoThings();
    // The job's thread lets go of it when its body has returned.
    ASSERT_TRUE(testsupport::waitFor([&] { return job.expired(); }));
    EXPECT_TRUE(hudGone());
    // Whether the stop came in time or not, no half archive and no temporary file.
    const QStringList names = QDir(root).entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names)
        EXPECT_TRUE(name == "alpha.py" || name == "big.bin" || name == kArchive) << name.toStdString();
    if (names.contains(kArchive)) {
        EXPECT_TRUE(listing(root + "/" + kArchive).startsWith("alpha.py="));
    }
}

TEST_F(ZipFlowsTest, ProgressReadsZipOrUnzipWithTheEntryOnEachDeviceAndLanguage)
{
    for (auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad})
        for (int language : {1, 2}) {
            // Set before show(), so the screen is built in the language being pictured.
            CLanguageManager::setGlobalLanguageType(language);
            show(root, idiom);
            const QString tag = QStringLiteral("%1-%2").arg(idiom == platform::Device::Idiom::Pad ? "pad" : "phone",
                                                            language == 1 ? "zh" : "en");
            screen->zipAllFiles(barButton("zip_select_all.png"));
            screen->chooseOneMenuName(text("zipEncode"));
            EXPECT_EQ(alertTitle(), text("pleaseEnterPassWord"));
            window->shot("zip-password-" + tag);
            // Answered with sure = false: the prompt is cancelled and no zip job runs beside the
            // made-up progress below.
            answerAlert({}, false);
            screen->showJobHud(true);
            DoThingsResult progress;
            // The progress is handed in directly, without a job. The key picks the word and data
            // is shown as it is, which gives the unzip text followed by ":(3/7) lib/util.py".
            progress.key = QLatin1String(CThreadForDoThingsManager::kUnzipFiles);
            progress.data = QStringLiteral("(3/7) lib/util.py");
            screen->threadInDoFlushTheData(progress);
            ASSERT_TRUE(screen->progressHud());
            EXPECT_EQ(screen->progressHud()->labelText(), text("unzip") + ":(3/7) lib/util.py");
            window->shot("zip-progress-" + tag);
            screen->cancelThreadDoThings();
            window.reset();
        }
}

} // namespace
