/*
 * Drives the file manager screen the way a user would, over a small folder tree written to disk,
 * and compares what it shows with what the disk then holds. The fixture writes the tree, show()
 * puts a GIAccordionViewController in a window, and the helpers read rows, bar buttons, footer and
 * notices back from it. Actions go in as clicks through the window or as direct calls of the
 * screen's commands. Listing, searching and copying may finish later, so such steps are followed
 * by a wait before the result is compared. Pages that the screen would open elsewhere are replaced
 * by recorders in CScreenRegistry, whose captured locals live no longer than their test.
 */
#include "appearance/CMBProgressHUD.h"
#include "appearance/CRefreshTableHeadView.h"
#include "files/screens/CFileInfoController.h"
#include "files/engine/CFileKinds.h"
#include "files/engine/CFileOperation.h"
#include "files/screens/CFileOperationNotice.h"
#include "files/screens/CFileSetController.h"
#include "files/screens/COnePathAllFolderController.h"
#include "files/screens/COpenFile.h"
#include "files/screens/DTFolderBar.h"
#include "files/screens/GIAccordionViewController.h"
#include "files/screens/GITree.h"
#include "files/screens/GIAccordionViewCell.h"
#include "tests/files/FileScreenSupport.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CPropertyFile.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "platform/core/ColorContrast.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ScrollIndicators.h"
#include "platform/widgets/SearchBar.h"
#include "platform/core/PlatformPaths.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/WorkQueue.h"
#include "tests/files/FileScreenHome.h"
#include "tests/support/Finger.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"
#include "tests/support/WindowInput.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QRegularExpression>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QWheelEvent>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <utime.h>

namespace {

using testsupport::text;

// With the default order, by type and then by name, the tree below gives four rows: 0 is lib (no
// suffix), 1 the .csv file, 2 alpha.py and 3 notes.txt. Many tests address rows by these numbers,
// so another entry at the top level, or another default order, shifts them.
class FileManagerScreenTest : public ::testing::Test {
protected:
    // Virtual so that a derived fixture can run the same steps on another device; show() asks for
    // it each time it makes a window.
    virtual platform::Device::Idiom idiom() const { return platform::Device::Idiom::Pad; }
    void SetUp() override
    {
        testsupport::freshFileScreenHome();
        root = CFunction::getSaveGroupPath(QStringLiteral("script"));
        // A small tree: folders first (no extension), then by extension.
        file("alpha.py", "print(1)\n", 1000);
        // The times rise from alpha.py over notes.txt to the .csv file, which differs from the
        // order by type, so a sort by date can be told from the default one.
        file("notes.txt", "n", 2000);
        // The name holds Chinese letters, a blank and a character outside the 16-bit range, which
        // takes two QChar units, so names are carried through listing, sorting and copying in full
        // Unicode.
        file(QString::fromUtf8("数据 😀.csv"), "1,2", 3000);
        QDir().mkpath(root + "/lib/deep");
        file("lib/util.py", "x = 1\n", 4000);
        file("lib/deep/a.txt", "a", 5000);
        // A hidden folder that gets no row but exists on disk: rows() leaves it out and listing()
        // includes it, which the tests of copying and deleting everything build on.
        QDir().mkpath(root + "/.svn");
    }
    void TearDown() override
    {
        // The window goes first, while the page openers that its screen might call are still
        // registered.
        window.reset();
        // The openers set by the tests capture locals by reference, and those are gone once the
        // test body has ended, so none may stay for the next test.
        CScreenRegistry::clearForTesting();
    }
    // Writes a file below root and then sets its access and change time, in seconds since 1970.
    // The time has to come second, since writing sets it to now. Creating an entry also changes
    // the time of the folder around it, which is not set back here. A failed ASSERT leaves this
    // helper only; the calling test goes on.
    void file(const QString& rel, const QByteArray& bytes, qint64 mtime)
    {
        ASSERT_TRUE(testsupport::writeFile(root + "/" + rel, bytes));
        utimbuf t{time_t(mtime), time_t(mtime)};
        ::utime(QFile::encodeName(root + "/" + rel).constData(), &t);
    }
    // Puts a new screen on `folder` into a window and returns once its view and its button bar
    // exist. With isEdit false the screen offers fewer commands, as the long press menu shows.
    GIAccordionViewController* show(const QString& folder, bool isEdit = true)
    {
        // `screen` is overwritten before the old window is replaced, so a test that shows a second
        // screen without a reset has both alive for a moment.
        screen = GIAccordionViewController::createAccordionViewController(folder, isEdit, true);
        window = std::make_unique<testsupport::ScreenWindow>(idiom(), screen);
        // An EXPECT, because an ASSERT returns without a value and so cannot stand in a function
        // that returns one.
        EXPECT_TRUE(testsupport::waitFor([this] { return screen->isViewLoaded() && screen->shownMenuView(); }));
        return screen;
    }
    // Reads the rows as text, with one blank in front for each level below the first. Level 1
    // gives "lib", level 2 " deep" and level 3 "  a.txt", so one list comparison checks names,
    // order and nesting together. The cells come from makeCell(), so rows out of sight are read
    // too.
    QStringList rows()
    {
        QStringList out;
        platform::TableView* table = screen->m_TableView();
        for (int i = 0; i < table->numberOfRowsInSection(0); ++i) {
            const GIAccordionViewCell cell = screen->makeCell({0, i});
            out << QString(cell.indentationLevel - 1, ' ') + cell.title;
        }
        return out;
    }
    // Waits for the rows to read `wanted`. Rows are made for the comparison
    // only once their count is right: a cell for each of thousands of rows
    // at every look would slow what it waits for.
    bool showsRows(const QStringList& wanted)
    {
        return testsupport::waitFor([&] {
            return screen->m_TableView()->numberOfRowsInSection(0) == wanted.size() && rows() == wanted;
        });
    }
    // Names the bar's buttons in the order in which they were added. Only direct children count,
    // so widgets inside a button do not appear; without a bar the list is empty.
    QStringList barButtons()
    {
        QStringList names;
        if (QScrollArea* bar = screen->shownMenuView())
            for (QWidget* w : bar->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                names << w->objectName();
        return names;
    }
    // The footer made by this call belongs to the caller, so it is deleted here after its text is
    // copied. Without a path label the result is a null string.
    QString footerText()
    {
        std::unique_ptr<QWidget> footer(screen->viewForFooterInSection(screen->m_TableView(), 0));
        auto* label = footer->findChild<platform::Label*>("pathLabel");
        return label ? label->text() : QString();
    }
    // Clicks a row at a point given relative to the row's top left.
    void click(int row, QPoint at)
    {
        platform::TableView* table = screen->m_TableView();
        const QRect r = table->rectForRowAtIndexPath({0, row});
        testsupport::Finger finger(table->viewport(), r.topLeft() + at);
        finger.lift();
    }

    void answerAlert(const QString& typed, bool sure = true) { filescreens::answerAlert(typed, sure); }
    static QString takeNotice() { return filescreens::takeNotice(); }
    // All entries on disk sorted by name, hidden ones included, so that two listings of a folder
    // can be compared as a whole. It does not look into sub-folders, and a folder that does not
    // exist gives an empty list.
    static QStringList listing(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Starts a move or copy through the folder chooser and waits for its end.
    void chooseTarget(const QString& target)
    {
        // The chooser must already be up, presented by the window's root; a command such as
        // moveToFolder() has to come before.
        auto* chooser = qobject_cast<COnePathAllFolderController*>(window->root->presentedViewController());
        ASSERT_TRUE(chooser);
        // The screen's answer starts the job: its progress cover shows.
        ASSERT_TRUE(chooser->m_Delegate());
        // The target goes straight to the chooser's delegate, as if the user had picked it, so no
        // folder rows need to be clicked.
        chooser->m_Delegate()->chooseOnePath(target);
        chooser->gotoBack();
        // The cover has to be seen before the wait for its end: if it were not up yet, that wait
        // would be over at once and the test would look at the disk too early.
        ASSERT_TRUE(screen->progressHud());
        ASSERT_TRUE(testsupport::waitFor([this] { return !screen->progressHud(); }));
    }

    // The folder behind the display name text("myCode"); files given to file() are relative to it.
    QString root;
    // Nothing in the fixture deletes it. After window.reset() it must not be used until show()
    // sets it again.
    GIAccordionViewController* screen = nullptr;
    std::unique_ptr<testsupport::ScreenWindow> window;
};

// TEST_P cases run once for each device; those written with TEST_F stay on the pad idiom of the
// base fixture.
class FileManagerScreenOnDevices : public FileManagerScreenTest,
                                   public ::testing::WithParamInterface<platform::Device::Idiom> {
protected:
    platform::Device::Idiom idiom() const override { return GetParam(); }
};

} // namespace

TEST_P(FileManagerScreenOnDevices, TreeExpandsInPlaceWithIconsDetailsAndBar)
{
    // Type 2 is the one whose pictures are named "en", type 1 "zh". Expected words are fetched
    // with text() after the switch, so the same checks hold for both.
    for (int language : {2, 1}) {
        CLanguageManager::setGlobalLanguageType(language);
        show(root);
        EXPECT_EQ(rows(), (QStringList{"lib", QString::fromUtf8("数据 😀.csv"), "alpha.py", "notes.txt"}));
        EXPECT_EQ(screen->titleText(), text("file") + "(4)");
        EXPECT_EQ(footerText(), text("path") + " /" + text("myCode"));

        // The detail line: short date, five blanks, the size.
        const GIAccordionViewCell alpha = screen->makeCell({0, 2});
        // "print(1)" and its line end are 9 bytes, hence "9 B".
        EXPECT_TRUE(alpha.detail.endsWith("     9 B")) << alpha.detail.toStdString();
        EXPECT_FALSE(alpha.expandButtonShown());
        EXPECT_FALSE(alpha.image.isNull());

        // A click on the plus sign opens the folder in place; on the row's
        // text it would open it instead.
        const GIAccordionViewCell lib = screen->makeCell({0, 0});
        ASSERT_TRUE(lib.expandButtonShown());
        // Only the left end of the row belongs to the plus sign. 18 points in lies on it, and 32
        // is half of the 64 points that the layout checks below use as row height.
        click(0, QPoint(18, 32));
        EXPECT_EQ(rows(), (QStringList{"lib", " deep", " util.py", QString::fromUtf8("数据 😀.csv"), "alpha.py",
                                        "notes.txt"}));
        EXPECT_TRUE(screen->makeCell({0, 0}).isExpanded());
        // Opening lib moved its children in below it, so deep is row 1 now.
        EXPECT_TRUE(screen->tapExpandButton(1));
        EXPECT_EQ(rows().mid(0, 4), (QStringList{"lib", " deep", "  a.txt", " util.py"}));
        // Depth 3: the icon sits 50 points further right.
        const GIAccordionViewCell deepFile = screen->makeCell({0, 2});
        // An icon at the top level sits at 37; a.txt lies two levels deeper, so 37 + 50 = 87.
        EXPECT_EQ(deepFile.layoutSubviews(QSizeF(400, 64)).icon.x(), 87);
        // The title counts the rows shown: 4 at first, 2 more from lib and 1 from deep make 7.
        EXPECT_EQ(screen->titleText(), text("file") + "(7)");
        window->shot(QStringLiteral("filemanager-tree-%1-%2")
                         .arg(idiom() == platform::Device::Idiom::Pad ? "pad" : "phone", language == 1 ? "zh" : "en"));

        // A file row has no button: a click on its left edge opens nothing
        // in place.
        EXPECT_FALSE(screen->tapExpandButton(3));
        // Closing lib takes the rows of its open sub-folder along as well, from 7 back to 4.
        screen->tapExpandButton(0);
        EXPECT_EQ(rows().size(), 4);

        // Below a root folder a path bar heads the rows.
        EXPECT_EQ(screen->heightForHeaderInSection(screen->m_TableView(), 0), 0);
        // Moves this screen into lib by display names; root itself had a header of height 0.
        screen->clickToPathArray({text("myCode"), "lib"});
        // As with the footer, the widget is made for the caller, who has to delete it.
        std::unique_ptr<QWidget> header(screen->viewForHeaderInSection(screen->m_TableView(), 0));
        ASSERT_TRUE(header && header->findChild<DTFolderBar*>());
        window->shot(QStringLiteral("filemanager-folderbar-%1-%2")
                         .arg(idiom() == platform::Device::Idiom::Pad ? "pad" : "phone", language == 1 ? "zh" : "en"));
        // The pass ends with its window gone, so the next language starts with a single screen.
        window.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Idioms, FileManagerScreenOnDevices,
                         ::testing::Values(platform::Device::Idiom::Phone, platform::Device::Idiom::Pad),
                         [](const auto& info) {
                             // gtest appends this to the test's name, which is why it has to be
                             // unique and made of plain letters.
                             return info.param == platform::Device::Idiom::Pad ? std::string("Pad")
                                                                               : std::string("Phone");
                         });

// Rows are made at every paint: a folder of thousands of entries reads each
// list icon once, and a picture put in the document folder in place of one
// (as a theme may) is read once and shown from then on.
TEST_F(FileManagerScreenTest, ManyRowsReadEachListIconOnce)
{
    const QString many = root + "/many";
    const char* const suffixes[] = {".py", ".txt", ".pdf", ".zip", ".csv"};
    // The suffix follows i % 5, so each of the five gets 600 files; with the 20 folders below that
    // makes 3020 rows.
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(testsupport::writeFile(many + QStringLiteral("/f%1").arg(i) + suffixes[i % 5], "x"));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(QDir().mkpath(many + QStringLiteral("/d%1").arg(i)));
    // Guards `reads`, so the hook may be called from whichever thread reads an icon.
    QMutex lock;
    QHash<QString, int> reads;
    // Counts reads by file name without the folder, so a picture from the document folder and a
    // built-in one of the same name fall under the same key.
    CFileKinds::setIconReadHookForTesting([&](const QString& path) {
        QMutexLocker locker(&lock);
        ++reads[QFileInfo(path).fileName()];
    });
    show(many);
    ASSERT_TRUE(testsupport::waitFor([this] { return screen->m_TableView()->numberOfRowsInSection(0) == 3020; }));
    // Two passes over all the rows: the first may read icons, the second shows that a later cell
    // is served without another read.
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_EQ(rows().size(), 3020);
    // Five suffixes end up with four icons, so two of them share one; the folder's picture makes
    // the fifth entry.
    const QHash<QString, int> once{{"folder.png", 1}, {"text.png", 1}, {"pdf.png", 1}, {"zip.png", 1},
                                   {"iconUnknown.png", 1}};
    {
        QMutexLocker locker(&lock);
        // Comparing the whole hash also fails for an icon that nobody expected to be read.
        EXPECT_EQ(reads, once);
        reads.clear();
    }

    // One plain colour, so a single pixel is enough to tell whose picture a row shows.
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString own = platform::PlatformPaths::documents() + "/PathResources/images/file/text.png";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(own).path()));
    ASSERT_TRUE(red.save(own));
    // The index is negative if there is no such row, so it is checked before makeCell() uses it.
    const int txt = screen->m_Accordion()->getOneFileNameIndex("f1.txt");
    ASSERT_GE(txt, 0);
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_EQ(rows().size(), 3020);
    EXPECT_EQ(screen->makeCell({0, txt}).image.pixelColor(4, 4), QColor(Qt::red));
    // The hook refers to locals of this test and has to be taken off before they go. With it off,
    // `reads` can also be compared without the lock.
    CFileKinds::setIconReadHookForTesting(nullptr);
    // Only the picture that was put in place is read, once in two passes over 3020 rows; the other
    // four icons need no second read.
    EXPECT_EQ(reads, (QHash<QString, int>{{"text.png", 1}}));
}

TEST_F(FileManagerScreenTest, RowTapsOpenByKindOrDropVanishedEntries)
{
    QStringList edited;
    QStringList managers;
    // Records the call instead of opening an editor, and spells the flag out as " rw" or " ro", so
    // one string comparison covers path and mode.
    CScreenRegistry::pages().editFile = [&](platform::ViewController*, const QString& path, bool editable) {
        edited << path + (editable ? " rw" : " ro");
    };
    // The opener for another file manager. Its flags become the words " ops" and " text", as the
    // expectation for lib shows.
    CScreenRegistry::pages().fileSystem = [&](const QString& path, bool isEdit, bool isEditText,
                                              platform::ViewController*, const QString&,
                                              const std::function<void()>&) {
        managers << path + (isEdit ? " ops" : "") + (isEditText ? " text" : "");
    };
    show(root);
    platform::TableView* table = screen->m_TableView();

    table->tapRow({0, 2}); // alpha.py
    EXPECT_EQ(edited, QStringList{root + "/alpha.py rw"});

    // Opening a folder: a new screen, or this one moves there.
    table->tapRow({0, 0});
    EXPECT_EQ(managers, QStringList{root + "/lib ops text"});
    CGlobals::getGlobals()->setOpenFoldRefresh(true);
    table->tapRow({0, 0});
    // The same tap as before, but with the setting on, the screen changes its own folder, and rows
    // 0 and 1 are now entries of lib.
    EXPECT_EQ(screen->m_FullPath(), root + "/lib");
    EXPECT_EQ(rows(), (QStringList{"deep", "util.py"}));

    // A song goes to the live player.
    QStringList played;
    CScreenRegistry::pages().audioPlayer = [&](const QString& path, platform::ViewController*, bool live) {
        played << path + (live ? " live" : " page");
    };
    // The song is written behind the screen's back; the next appearance lists the folder again, so
    // the row is there for the tap.
    file("lib/song.mp3", "x", 1000);
    screen->viewWillAppear(false);
    table->tapRow({0, int(rows().indexOf("song.mp3"))});
    CScreenRegistry::pages().audioPlayer = {};
    EXPECT_EQ(played, QStringList{root + "/lib/song.mp3 live"});

    // Removed behind the screen's back: the tap drops the row, opens nothing.
    ASSERT_TRUE(QFile::remove(root + "/lib/util.py"));
    // The row is looked up by name because song.mp3 came in between: deep is 0, song.mp3 is 1 and
    // util.py has moved from 1 to 2.
    table->tapRow({0, int(rows().indexOf("util.py"))});
    EXPECT_EQ(rows(), (QStringList{"deep", "song.mp3"}));
    // Still the one entry from the tap on alpha.py, so the vanished file never reached the editor.
    EXPECT_EQ(edited.size(), 1);
    // So does the detail button of a vanished folder.
    ASSERT_TRUE(QDir(root + "/lib/deep").removeRecursively());
    screen->accessoryButtonTappedForRowWithIndexPath(table, {0, 0});
    EXPECT_EQ(rows(), QStringList{"song.mp3"});
}

// Below a root folder the path bar heads the rows; the footer repeats it
// only while the rows run past the list's end, where the header's bar is out
// of sight.
TEST_F(FileManagerScreenTest, OnePathBarInSightAtATime)
{
    // Counts the path bars that a user can see. Qt regards a bar scrolled out of the list as
    // visible too, so its rectangle is also compared with the list's, both in the window's
    // coordinates.
    auto shownBars = [this] {
        platform::TableView* table = screen->m_TableView();
        const QRect list(table->viewport()->mapTo(window->window.get(), QPoint(0, 0)), table->viewport()->size());
        int count = 0;
        for (DTFolderBar* bar : window->window->findChildren<DTFolderBar*>()) {
            // isVisibleTo() asks whether the bar would show with the window, so the count does not
            // depend on the window itself being on a screen.
            if (bar->isVisibleTo(window->window.get())
                && list.intersects(QRect(bar->mapTo(window->window.get(), QPoint(0, 0)), bar->size())))
                ++count;
        }
        return count;
    };
    show(root + "/lib");
    ASSERT_TRUE(showsRows({"deep", "util.py"}));
    // Layout work may still be queued as posted events; the bars have their final places once
    // those are delivered.
    EXPECT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(shownBars(), 1);

    // Names f00.py to f39.py, two digits filled with zeros; with deep and util.py that makes 42
    // rows.
    for (int i = 0; i < 40; ++i)
        file(QStringLiteral("lib/f%1.py").arg(i, 2, 10, QLatin1Char('0')), "x", 1000);
    screen->viewWillAppear(false);
    ASSERT_TRUE(testsupport::waitFor([&] { return rows().size() == 42; }));
    EXPECT_TRUE(testsupport::drainPosted());
    platform::TableView* table = screen->m_TableView();
    // At the end of the list the header's bar is scrolled away, so the one bar still counted has
    // to be the footer's.
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    EXPECT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(shownBars(), 1);
}

TEST_F(FileManagerScreenTest, FirstAppearanceKeepsRowsLaterOnesResync)
{
    show(root);
    file("late.txt", "l", 6000);
    // The rows come from the tree that the screen holds, not from the disk at each look, so the
    // new file is not there yet.
    EXPECT_EQ(rows().size(), 4);
    screen->viewWillAppear(false); // coming back from a page
    // A change re-sorts the rows: the new file takes its sorted place.
    EXPECT_EQ(rows().size(), 5);
    // By type and name the order is lib, the .csv file, alpha.py, late.txt, notes.txt, which makes
    // late.txt number 3.
    EXPECT_EQ(screen->m_Accordion()->getOneFileNameIndex("late.txt"), 3);

    // A name handed in after a save is selected at the next appearance.
    file("saved.py", "s", 7000);
    screen->setAfterOpenWillScrollToFileName("saved.py");
    screen->viewWillAppear(false);
    // The expected row is looked up after the appearance, since saved.py sorts in before the text
    // files and shifts them.
    EXPECT_EQ(screen->m_TableView()->indexPathForSelectedRow().row, screen->m_Accordion()->getOneFileNameIndex("saved.py"));
}

TEST_F(FileManagerScreenTest, PullToRefreshRebuildsTheRows)
{
    show(root);
    // The type order goes from 1 (ascending) to 2 (descending) to 0 (off), hence two calls; the
    // name order stays on and decides alone.
    screen->sortedByTypeAscend(); // descending, then off: name order
    screen->sortedByTypeAscend();
    ASSERT_EQ(rows(), (QStringList{"alpha.py", "lib", "notes.txt", QString::fromUtf8("数据 😀.csv")}));
    file("beta.txt", "b", 8000);
    // The pull only marks the list as loading and leaves the rebuild to a delayed call, so the
    // rows stay at 4 until that call runs.
    screen->egoRefreshTableHeaderDidTriggerRefresh(screen->m_RefreshHeadView());
    EXPECT_TRUE(screen->egoRefreshTableHeaderDataSourceIsLoading(nullptr));
    EXPECT_EQ(rows().size(), 4);
    // Runs the waiting call at once instead of letting the test sit out the delay; the 1 says that
    // exactly one was pending.
    EXPECT_EQ(testsupport::runDelayedNow(screen, "doneLoadingTableViewData"), 1);
    EXPECT_FALSE(screen->egoRefreshTableHeaderDataSourceIsLoading(nullptr));
    EXPECT_EQ(screen->m_RefreshHeadView()->state(), 1); // back to normal
    // The rebuilt rows keep the chosen order: beta.txt stands between alpha.py and lib, where a
    // sort by type would put it behind the folder.
    EXPECT_EQ(rows(), (QStringList{"alpha.py", "beta.txt", "lib", "notes.txt", QString::fromUtf8("数据 😀.csv")}));
}

TEST_F(FileManagerScreenTest, SortBarStepsStatesSavesThemAndReorders)
{
    show(root);
    screen->sortedFolderAndFiles();
    EXPECT_EQ(barButtons(), (QStringList{"finishSortedBack.png", "LowHighSelected.png", "SortAZSelected.png",
                                         "OldNewSelected.png", "SizeSmallToBig.png"}));
    // Reads the saved states with Python's plistlib, so the file has to be a real property list
    // and not just something the program itself can read back. The four numbers are type, name,
    // date and size.
    const auto stored = [] {
        const auto py = testsupport::python("import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb'));"
                                            "print(d['type'],d['name'],d['date'],d['size'])",
                                            {CPropertyFile::documentsFile("fileSystemData.plist")});
        return QString::fromUtf8(py.out.trimmed());
    };
    // Type and name off: the date alone decides, oldest first, then newest.
    screen->sortedByTypeAscend();
    screen->sortedByTypeAscend();
    screen->sortedByNameAscend();
    screen->sortedByNameAscend();
    // Type and name both start at 1, and two steps each take them over 2 to 0.
    EXPECT_EQ(stored(), "0 0 0 0");
    screen->sortedByDateAscend();
    EXPECT_EQ(stored(), "0 0 1 0");
    // lib's time was never set and would be the time of this run; 9000 makes it a fixed value, the
    // newest of the four.
    utimbuf t{9000, 9000};
    ::utime(QFile::encodeName(root + "/lib").constData(), &t);
    // The time was changed behind the tree, so its nodes have to be checked again before the order
    // can follow.
    screen->m_Accordion()->checkAllShowNodes(true);
    // By time: alpha.py 1000, notes.txt 2000, the .csv file 3000, lib 9000.
    EXPECT_EQ(rows(), (QStringList{"alpha.py", "notes.txt", QString::fromUtf8("数据 😀.csv"), "lib"}));
    screen->sortedByDateAscend();
    EXPECT_EQ(stored(), "0 0 2 0");
    EXPECT_EQ(rows(), (QStringList{"lib", QString::fromUtf8("数据 😀.csv"), "notes.txt", "alpha.py"}));
    // The third step turns the date off again: 0, 1, 2 and back to 0.
    screen->sortedByDateAscend();
    EXPECT_EQ(stored(), "0 0 0 0");

    // The next screen starts with the saved states.
    screen->sortedBySizeAscend();
    window.reset();
    show(root);
    // The new screen was given no states, so these can only come from the saved file. Only the
    // size, the last of the four, is on.
    EXPECT_EQ(screen->sortStates(), (CFileSort::States{0, 0, 0, 1}));
    EXPECT_EQ(rows().first(), "notes.txt"); // the smallest
    screen->finishSortedButtonDo();
    EXPECT_TRUE(barButtons().contains("foler_sorted.png"));
}

TEST_F(FileManagerScreenTest, MultiSelectCountsTogglesAndEmptiesOnLeaving)
{
    show(root);
    // Opening lib makes six rows: lib, deep, util.py, the .csv file, alpha.py and notes.txt, so
    // row 2 is util.py and row 4 alpha.py.
    screen->tapExpandButton(0);
    // Turns choosing on here and off again when called a second time at the end; the bar changes
    // with it.
    screen->startOperation();
    EXPECT_EQ(barButtons(), (QStringList{"move_to_folder.png", "phonetophone.png", "zip_select_all.png", "delete_select.png",
                                         "file_share_mail.png", "selectall.png", "othersel.png", "fileshare.png"}));
    platform::TableView* table = screen->m_TableView();
    // A click on a row, or on its check mark, ticks it alone.
    const auto click = [&](int row, int x) {
        // Hides the fixture's click() inside this test. It takes x from the left edge and the
        // middle of the row's height, so a click can aim at the check mark or at the text.
        const QRect r = table->rectForRowAtIndexPath({0, row});
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
    };
    click(2, 200);
    EXPECT_EQ(screen->titleText(), text("file") + "(1/6)");
    click(4, 12);
    // The title reads ticked rows over all rows. A click on the mark at x = 12 adds to the first
    // row's tick and does not replace it.
    EXPECT_EQ(screen->titleText(), text("file") + "(2/6)");
    EXPECT_TRUE(screen->makeCell({0, 2}).isTicked());
    table->tapRow({0, 2});
    EXPECT_EQ(screen->titleText(), text("file") + "(1/6)");
    // Only alpha.py is ticked at this point, the tap having taken util.py's tick away; inverted,
    // the other five are, 6 - 1 = 5.
    screen->invertSelect();
    EXPECT_EQ(screen->titleText(), text("file") + "(5/6)");
    EXPECT_FALSE(screen->makeCell({0, 4}).isTicked());
    screen->doSelectAll();
    EXPECT_EQ(screen->titleText(), text("file") + "(6/6)");
    // Choose boxes push the row's content 26 points right.
    EXPECT_EQ(screen->makeCell({0, 0}).layoutSubviews(QSizeF(400, 64)).icon.x(), 26 + 37);
    window->shot("filemanager-multiselect");
    // Leaving the mode empties the selection, so a later command cannot act on rows whose ticks no
    // longer show.
    screen->startOperation();
    EXPECT_TRUE(screen->m_Accordion()->selectedNodes().empty());
    EXPECT_EQ(screen->titleText(), text("file") + "(6)");
    EXPECT_TRUE(barButtons().contains("foldernew.png"));
}

// A row too narrow for its detail line (a phone, choose boxes) cuts the
// date and keeps the size whole.
TEST_F(FileManagerScreenTest, ANarrowRowKeepsTheSizeAndCutsTheDate)
{
    show(root);
    platform::TableView* table = screen->m_TableView();
    int row = -1;
    // The row is found by its title, so this check does not rest on the sort order.
    for (int i = 0; i < table->numberOfRowsInSection(0); ++i)
        if (screen->makeCell({0, i}).title == QLatin1String("alpha.py"))
            row = i;
    ASSERT_GE(row, 0);
    // The same metrics are given to shownDetail() and used to measure its result, so the
    // comparison does not depend on which font the machine has.
    QFont font = table->font();
    font.setPixelSize(12);
    const QFontMetricsF fm(font);
    const QString size = COpenFile::getFileSize(9);
    for (const bool choosing : {false, true}) {
        // The boxes push the content 26 points to the right, so the same width leaves less room
        // for the text than without them.
        screen->setEditing(choosing, false);
        const GIAccordionViewCell cell = screen->makeCell({0, row});
        ASSERT_TRUE(cell.detail.endsWith(size)) << cell.detail.toStdString();
        for (const int width : {600, 300, 240, 200}) {
            SCOPED_TRACE(std::to_string(width) + (choosing ? " choosing" : ""));
            // One value serves as the limit for the cut and for the check after it; a change in
            // how much is kept free has to reach both.
            const qreal room = cell.layoutSubviews(QSizeF(width, 64)).detail.width() - 44;
            const QString shown = cell.shownDetail(fm, room);
            EXPECT_LE(fm.horizontalAdvance(shown), room);
            EXPECT_TRUE(shown.endsWith(size)) << shown.toStdString();
            // Text that fits must come back unchanged. Otherwise it holds an ellipsis (U+2026),
            // or, in the tightest case, nothing but the size is left.
            if (fm.horizontalAdvance(cell.detail) <= room)
                EXPECT_EQ(shown, cell.detail);
            else
                EXPECT_TRUE(shown.contains(QChar(0x2026)) || shown == size) << shown.toStdString();
        }
    }
    screen->setEditing(false, false);
}

// Choosing rows in a pane as narrow as a pad's left one: the names keep
// most of their letters, and a click at a row's right end ticks it.
TEST_F(FileManagerScreenTest, ChoosingInANarrowPaneKeepsMostOfANameAndTicksAtTheRightEnd)
{
    // 22 characters and no suffix, too long for the pane below once the boxes take their part of
    // the row.
    const QString name = QStringLiteral("readme_and_notes_saved");
    file(name, "x", 6000);
    screen = GIAccordionViewController::createAccordionViewController(root, true, true);
    // Made by hand because show() has no way to give the window a size.
    window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Pad, screen, QSize(278, 700));
    ASSERT_TRUE(testsupport::waitFor([this] { return screen->isViewLoaded() && screen->shownMenuView(); }));
    screen->startOperation();
    ASSERT_TRUE(screen->isEditing());
    platform::TableView* table = screen->m_TableView();
    const int row = screen->m_Accordion()->getOneFileNameIndex(name);
    ASSERT_GE(row, 0);
    table->scrollToRowAtIndexPath({0, row});
    QApplication::processEvents();
    const QRect r = table->rectForRowAtIndexPath({0, row});
    const GIAccordionViewCell cell = screen->makeCell({0, row});
    QFont used;
    // shownTitle() also hands back the font it settled on, which may be smaller than the table's.
    const QString shown = cell.shownTitle(table->font(), cell.layoutSubviews(r.size()).title.width(), &used);
    // One character is taken off for the ellipsis of a cut name, so at least 16 of the 22 have to
    // be readable.
    EXPECT_GE(shown.size() - 1, 16) << shown.toStdString();
    // A lower bound on the letters, so that the name is not made to fit by shrinking it until it
    // is hard to read.
    EXPECT_GE(used.pixelSize(), 14);
    testsupport::tapAt(table->viewport(), QPoint(r.right() - 12, r.center().y()));
    EXPECT_TRUE(screen->makeCell({0, row}).isTicked());
    // Outside of choosing, a row's detail button opens the information page; here the tap at that
    // end must tick the row and present nothing.
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    window->shot("filemanager-multiselect-narrow");
}

TEST_F(FileManagerScreenTest, LongPressSelectsTheRowAloneAndOffersItsMenu)
{
    QStringList edited;
    CScreenRegistry::pages().editFile = [&](platform::ViewController*, const QString& path, bool) { edited << path; };
    // The first pass has the file commands, the second a screen made with isEdit false.
    for (bool ops : {true, false}) {
        show(root, ops);
        screen->startOperation();
        platform::TableView* table = screen->m_TableView();
        // Two other rows are ticked first. If the long press merely added a tick there would be
        // three, so a count of one proves that it replaced them.
        table->tapRow({0, 1});
        table->tapRow({0, 3});
        // A held finger on alpha.py: it becomes the only selection; the
        // release opens nothing.
        const QRect r = table->rectForRowAtIndexPath({0, 2});
        testsupport::Finger finger(table->viewport(), r.center());
        // The finger stays down during the wait, since the selection has to change while it is
        // held and not at the release.
        ASSERT_TRUE(testsupport::waitFor([&] { return screen->m_Accordion()->selectedNodes().size() == 1; }));
        finger.lift();
        EXPECT_EQ(screen->m_Accordion()->selectedNodes().front()->filename(), "alpha.py");
        EXPECT_TRUE(edited.isEmpty());
        // Without the commands that change files, the five entries from "move" to "delete" drop
        // out and the other four keep their order.
        const QStringList expected = ops ? QStringList{"move", "filetrans", "zipNOEncode", "zipEncode", "delete", "mail",
                                                       "shareToAuthor", "preview", "open"}
                                         : QStringList{"mail", "shareToAuthor", "preview", "open"};
        EXPECT_EQ(screen->longPressMenuKeys(), expected);
        // The menu is answered by the text shown, not by the key, so the word is fetched in the
        // current language.
        screen->chooseOneMenuName(text("open"));
        EXPECT_EQ(edited, QStringList{root + "/alpha.py"});
        edited.clear();
        window.reset();
    }
}

TEST_F(FileManagerScreenTest, BarButtonsSayWhatTheyDoAndRightClickOpensTheRowMenu)
{
    show(root);
    auto tips = [this] {
        QStringList out;
        if (QScrollArea* bar = screen->shownMenuView())
            for (QWidget* w : bar->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                out << w->toolTip();
        return out;
    };
    // Every button of every bar has a tooltip of its own.
    const std::function<void()> bars[] = {
        [] {},
        [this] { screen->sortedFolderAndFiles(); },
        [this] { screen->finishSortedButtonDo(); screen->startOperation(); },
        [this] { screen->startOperation(); screen->m_SearchBar()->textDidBeginEditing(); screen->m_SearchBar()->setText("a"); },
    };
    // Each step starts from the state that the one before it left: normal, sorting, choosing, then
    // searching. The order of the array is therefore part of the test.
    for (const auto& select : bars) {
        select();
        const QStringList shown = tips();
        SCOPED_TRACE(barButtons().join(' ').toStdString());
        ASSERT_FALSE(shown.isEmpty());
        // A null QString equals an empty one, so this finds a button without a tooltip as well.
        EXPECT_FALSE(shown.contains(QString()));
        // A set drops duplicates, so equal sizes mean that no two buttons of the bar share a text.
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
    }
    // Back to the normal bar, so the tips before and after the language change are those of the
    // same buttons.
    screen->searchBarCancelButtonClicked();
    const QString english = tips().join('|');
    CGlobals::getGlobals()->setLanguageType(1, true);
    screen->changeLanguage(); // as the app's language broadcast does
    EXPECT_NE(tips().join('|'), english);
    EXPECT_TRUE(tips().contains(QString::fromUtf8("排序")));
    // The language is kept in the globals, so it is set back before the rest of the test fetches
    // words.
    CGlobals::getGlobals()->setLanguageType(2, true);

    // A right click on a row is the long press: the row alone selected and
    // its menu up.
    screen->startOperation();
    platform::TableView* table = screen->m_TableView();
    // With choosing on, this tap ticks row 1, so the right click on row 2 has to clear that tick
    // as well as set its own.
    table->tapRow({0, 1});
    const QPoint at = table->rectForRowAtIndexPath({0, 2}).center();
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, at);
    ASSERT_EQ(screen->m_Accordion()->selectedNodes().size(), 1u);
    EXPECT_EQ(screen->m_Accordion()->selectedNodes().front()->filename(), "alpha.py");
    // The popover is not reached through the screen, so it is looked for among all widgets by its
    // class name; it may come up a moment later, hence the wait.
    EXPECT_TRUE(testsupport::waitFor([] {
        for (QWidget* w : QApplication::allWidgets())
            if (w->inherits("FPPopoverView") && w->isVisible())
                return true;
        return false;
    }));
}

// The bar's buttons take a tap through the window at their place on the
// screen, the far end of a pad's bar too; the bar's scroller holds the
// press back and hands it on to the widget under that place.
TEST_F(FileManagerScreenTest, BarButtonsAnswerATapThroughTheWindow)
{
    show(root);
    // Looks the button up at each tap, because another mode shows another bar with other buttons.
    const auto tapButton = [this](const QString& name) {
        QWidget* button = screen->shownMenuView()->widget()->findChild<QWidget*>(name);
        ASSERT_TRUE(button) << name.toStdString();
        testsupport::tapAt(button);
    };
    // The bar has to lie in the lower part of the window, so the taps below land at its real
    // place.
    ASSERT_GT(screen->shownMenuView()->mapTo(screen->shownMenuView()->window(), QPoint(0, 0)).y(), 600);
    tapButton("foler_sorted.png");
    // The scroller passes the press on after a delay, so the bar has not changed yet when tapAt()
    // returns.
    ASSERT_TRUE(testsupport::waitFor([this] { return barButtons().contains("finishSortedBack.png"); }));
    tapButton("SortAZSelected.png");
    // One tap on the name button takes it from 1 to 2; the type stays at 1, and date and size stay
    // off.
    EXPECT_TRUE(testsupport::waitFor([this] { return screen->sortStates() == CFileSort::States{1, 2, 0, 0}; }));
    tapButton("finishSortedBack.png");
    EXPECT_TRUE(testsupport::waitFor([this] { return barButtons().contains("foler_sorted.png"); }));
}

// On a phone the normal bar is wider than the window: a thin bar shows that
// more buttons follow, and the wheel brings them in.
TEST_F(FileManagerScreenTest, AWideBarScrollsWithTheWheel)
{
    // Built by hand, since the fixture's idiom is the pad, while this needs the narrower window of
    // a phone.
    screen = GIAccordionViewController::createAccordionViewController(root, true, true);
    window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Phone, screen);
    ASSERT_TRUE(testsupport::waitFor([this] { return screen->isViewLoaded() && screen->shownMenuView(); }));
    QScrollArea* bar = screen->shownMenuView();
    ASSERT_GT(bar->widget()->width(), bar->width());
    ASSERT_TRUE(testsupport::waitFor([&] { return bar->horizontalScrollBar()->isVisible(); }));
    EXPECT_EQ(bar->horizontalScrollBar()->value(), 0);
    // One notch of an ordinary wheel, 120 units towards the user with no sideways part. The bar
    // has to turn the vertical movement into a horizontal one.
    QWheelEvent wheel(QPointF(20, 20), bar->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar->viewport(), &wheel);
    EXPECT_GT(bar->horizontalScrollBar()->value(), 0);
}

TEST_F(FileManagerScreenTest, SearchModeShowsResultsWithoutExpandButtons)
{
    show(root);
    platform::SearchBar* bar = screen->m_SearchBar();
    bar->textDidBeginEditing();
    bar->setText("a");
    EXPECT_EQ(barButtons(), (QStringList{"foler_sorted.png", "move_to_folder.png", "zip_select_all.png", "phonetophone.png",
                                         "delete_select.png"}));
    // Typing has emptied the list at once; hits arrive later, so no tree rows stand there as if
    // they were results.
    EXPECT_TRUE(rows().isEmpty());
    // Hands in two results directly, so the rows are known without waiting for a walk through the
    // folders.
    screen->addSearchResults({GITreeNodeBase::createWithName("lib", root), GITreeNodeBase::createWithName("a.txt", root + "/lib/deep")});
    const GIAccordionViewCell folder = screen->makeCell({0, 0});
    EXPECT_FALSE(folder.expandButtonShown());
    // Results form a flat list, so even a folder stays on the first level and has no plus sign.
    EXPECT_EQ(folder.indentationLevel, 1);
    EXPECT_EQ(screen->titleText(), text("file") + "(2)");
    // A result removed behind the screen's back goes at the next appearance.
    ASSERT_TRUE(QFile::remove(root + "/lib/deep/a.txt"));
    screen->viewWillAppear(false);
    screen->viewWillAppear(false);
    EXPECT_EQ(rows(), QStringList{"lib"});
    screen->searchBarCancelButtonClicked();
    // Cancelling brings back the tree's own rows, the four at the top level, and not the results.
    EXPECT_EQ(rows().size(), 4);
    EXPECT_TRUE(barButtons().contains("foldernew.png"));
}

TEST_F(FileManagerScreenTest, ReadOnlyFolderSaysSoAndOffersNoWritingButtons)
{
    QString folder = root + "/lib";
    // Mode 0555 takes the right to write from everyone, the owner too. The last line gives it
    // back, since entries of a folder cannot be removed without it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    if (::geteuid() == 0)
        folder = QStringLiteral("/proc/self/fdinfo"); // root writes anywhere else
    show(folder);
    EXPECT_FALSE(screen->m_IsCanWriteInThisDir());
    EXPECT_TRUE(footerText().endsWith("(" + text("permissionErrorNote") + ")")) << footerText().toStdString();
    EXPECT_EQ(barButtons(), (QStringList{"delete_select.png", "foler_sorted.png", "file_see_setting.png"}));
    ::chmod(QFile::encodeName(root + "/lib").constData(), 0755);
}

TEST_F(FileManagerScreenTest, FolderPathBarAnswersMapDisplayNamesToFolders)
{
    show(root);
    struct Case {
        QStringList components;
        QString path;
    };
    // The first component is a display name that stands for a known folder; the ones after it are
    // plain folder names. A first component beginning with "/" is taken as it is, and an empty
    // list gives an empty path.
    const Case cases[] = {
        {{text("myCode")}, CFunction::getSaveGroupPath("script")},
        {{text("myCode"), "lib", "deep"}, CFunction::getSaveGroupPath("script") + "/lib/deep"},
        {{text("copyLearn")}, CFunction::getSaveGroupPath("book")},
        {{text("other")}, CFunction::getSaveOtherFilesPath()},
        {{text("inbox")}, CFunction::getDocumentsSaveInBox()},
        {{"/tmp", "x"}, "/tmp/x"},
        {{}, QString()},
    };
    // Only strings are put together here, so a path such as /tmp/x need not exist.
    for (const Case& c : cases)
        EXPECT_EQ(screen->getFullPathFromSubPathArray(c.components), c.path) << c.components.join('|').toStdString();
    screen->clickToPathArray({text("myCode"), "lib"});
    EXPECT_EQ(screen->m_FullPath(), root + "/lib");
    EXPECT_EQ(rows(), (QStringList{"deep", "util.py"}));
}

TEST_F(FileManagerScreenTest, NameAlertsCreateFoldersAndFilesAsRows)
{
    show(root);
    screen->createNewFolder();
    ASSERT_TRUE(platform::AlertController::topAlert());
    EXPECT_EQ(platform::AlertController::topAlert()->alertTitle(), text("pleaseJustEnterTile"));
    answerAlert("pkg/sub", false); // cancelled: nothing made
    EXPECT_FALSE(QFile::exists(root + "/pkg"));

    // A "/" would make nested folders: refused with the reason, nothing made.
    const QStringList before = rows();
    screen->createNewFolder();
    answerAlert("pkg/sub");
    // takeNotice() hands over the notice raised by the refused name; the later checks for an empty
    // notice rely on its having been taken.
    EXPECT_EQ(takeNotice(), text("nameHasSlash"));
    EXPECT_FALSE(QFile::exists(root + "/pkg"));
    EXPECT_EQ(rows(), before);

    screen->createNewFolder();
    answerAlert("pkg");
    EXPECT_TRUE(QFileInfo(root + "/pkg").isDir());
    EXPECT_EQ(rows().last(), "pkg"); // added at the bottom, not re-sorted

    screen->createNewFile();
    EXPECT_EQ(platform::AlertController::topAlert()->alertTitle(), text("pleaseEnterTile").arg(".py"));
    // Typed without a suffix; the command adds ".py" itself.
    answerAlert(QString::fromUtf8("主程序"));
    EXPECT_TRUE(QFileInfo(root + QString::fromUtf8("/主程序.py")).isFile());
    screen->createNewFileRt();
    // The suffix is added even though the name already has one, so notes.txt.fwrt does not collide
    // with the existing notes.txt.
    answerAlert("notes.txt");
    EXPECT_TRUE(QFileInfo(root + "/notes.txt.fwrt").isFile());
    // The first four rows are the old ones in their order, and the new ones follow in the order in
    // which they were made.
    EXPECT_EQ(rows().mid(4), (QStringList{"pkg", QString::fromUtf8("主程序.py"), "notes.txt.fwrt"}));
    EXPECT_EQ(screen->titleText(), text("file") + "(7)");
    EXPECT_TRUE(takeNotice().isEmpty());

    // A project from its bar button: a ".proj" folder of three folders.
    auto* project = screen->shownMenuView()->widget()->findChild<platform::Button*>("newproject.png");
    ASSERT_TRUE(project);
    project->click();
    ASSERT_TRUE(platform::AlertController::topAlert());
    EXPECT_EQ(platform::AlertController::topAlert()->alertTitle(), text("pleaseEnterProject"));
    answerAlert("demo");
    EXPECT_EQ(QDir(root + "/demo.proj").entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"build", "libs", "src"}));
    EXPECT_EQ(rows().last(), "demo.proj");
    EXPECT_TRUE(takeNotice().isEmpty());
    // Taken with the project's row in it, so that the refused second attempt can be compared with
    // exactly this state.
    const QStringList rowsWithProject = rows();
    // The name taken: refused, the project as it was.
    ASSERT_TRUE(testsupport::writeFile(root + "/demo.proj/src/main.py", "x"));
    project->click();
    answerAlert("demo");
    EXPECT_EQ(takeNotice(), text("fileExits"));
    // The file inside proves that the project was left alone and not made anew over the old one.
    EXPECT_EQ(testsupport::readFile(root + "/demo.proj/src/main.py"), "x");
    EXPECT_EQ(rows(), rowsWithProject);
}

TEST_F(FileManagerScreenTest, RefusalsShowANoticeAndTouchNothing)
{
    show(root);
    // Lies one level above root, where a name such as "../outside.txt" would lead if it were
    // joined to the folder unchecked.
    ASSERT_TRUE(testsupport::writeFile(root + "/../outside.txt", "keep"));
    struct Case {
        const char* what;
        // A pointer to the command, so each row of the table can name the one it is about.
        void (GIAccordionViewController::*command)();
        QString typed;
        QString notice;
    };
    // "alpha" is taken because ".py" is added to it. The NUL matters since the system's file calls
    // end a name there: "a", NUL, "b" would otherwise become a file named "a".
    const Case cases[] = {
        {"a taken file name", &GIAccordionViewController::createNewFile, "alpha", text("fileExits")},
        {"a file where the folder would go", &GIAccordionViewController::createNewFolder, "notes.txt",
         text("operationFail")},
        // A name that cannot be one says so.
        {"a dot", &GIAccordionViewController::createNewFolder, ".", text("fileNameError")},
        {"two dots", &GIAccordionViewController::createNewFolder, "..", text("fileNameError")},
        {"a way out of the folder", &GIAccordionViewController::createNewFile, "../outside.txt", text("nameHasSlash")},
        {"a way out through a sub-folder", &GIAccordionViewController::createNewFolder, "lib/../../out",
         text("nameHasSlash")},
        {"a NUL", &GIAccordionViewController::createNewFileRt, QString("a") + QChar(0) + "b", text("fileNameError")},
    };
    const QStringList before = listing(root);
    const QStringList rowsBefore = rows();
    // Each case must leave disk and rows as they were, so one listing taken before the loop serves
    // for all of them.
    for (const Case& c : cases) {
        (screen->*c.command)();
        answerAlert(c.typed);
        EXPECT_EQ(takeNotice(), c.notice) << c.what;
        EXPECT_EQ(listing(root), before) << c.what;
        EXPECT_EQ(rows(), rowsBefore) << c.what;
    }
    EXPECT_EQ(testsupport::readFile(root + "/../outside.txt"), "keep");

    // Moves that would replace or go into themselves.
    ASSERT_TRUE(testsupport::writeFile(root + "/lib/alpha.py", "other"));
    screen->startOperation();
    screen->m_TableView()->tapRow({0, 0}); // lib
    screen->moveToFolder();
    chooseTarget(root + "/lib/deep");
    // The notice gives the reason and then the entry it concerns, so the user knows which of the
    // chosen ones stayed.
    EXPECT_EQ(takeNotice(), text("moveIntoItself") + ": lib");
    // The refused job has emptied the selection: were lib still ticked, the next notice could not
    // be about alpha.py alone.
    screen->m_TableView()->tapRow({0, 2}); // alpha.py
    screen->moveToFolder();
    chooseTarget(root + "/lib");
    EXPECT_EQ(takeNotice(), text("fileExits") + ": alpha.py");
    EXPECT_EQ(testsupport::readFile(root + "/alpha.py"), "print(1)\n");
    EXPECT_EQ(testsupport::readFile(root + "/lib/alpha.py"), "other");
    // `before` was taken ahead of writing lib/alpha.py, but a listing covers the top level only,
    // so the two still have to be equal.
    EXPECT_EQ(listing(root), before);

    // Moving needs a selection.
    screen->moveToFolder();
    EXPECT_EQ(takeNotice(), text("pleaseChooseFiles"));
    // Without a selection the command ends with the notice, before it puts up a chooser.
    EXPECT_FALSE(window->root->presentedViewController());
}

TEST_F(FileManagerScreenTest, DeletingAsksFirstThenRemovesFromDiskAndRows)
{
    show(root);
    screen->startOperation();
    platform::TableView* table = screen->m_TableView();
    table->tapRow({0, 0}); // lib
    table->tapRow({0, 2}); // alpha.py
    screen->deleteSelectFiles();
    EXPECT_EQ(platform::AlertController::topAlert()->message(),
              CFileOperationNotice::deleteConfirmText(CFileOperation::DeleteKind::Selection));
    // Cancelled. The ticks stay, which is why the second call below works without choosing the
    // rows again.
    answerAlert({}, false);
    EXPECT_TRUE(QFile::exists(root + "/alpha.py"));
    screen->deleteSelectFiles();
    answerAlert({});
    EXPECT_FALSE(QFile::exists(root + "/alpha.py"));
    EXPECT_FALSE(QFile::exists(root + "/lib"));
    EXPECT_EQ(rows(), (QStringList{QString::fromUtf8("数据 😀.csv"), "notes.txt"}));
    // Choosing is still on after the deletion, so the title shows both numbers: none ticked, two
    // rows left.
    EXPECT_EQ(screen->titleText(), text("file") + "(0/2)");
    screen->startOperation();

    // Everything, hidden entries too; the folder itself stays. The question
    // says so, with the count.
    screen->deleteAllFiles();
    ASSERT_TRUE(platform::AlertController::topAlert());
    // Three although only two rows show: the .csv file, notes.txt and the hidden .svn folder.
    EXPECT_EQ(platform::AlertController::topAlert()->message(),
              text("doYouWantTo") + text("deleteAllFileCount").arg(3));
    answerAlert({});
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_TRUE(listing(root).isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    // In an empty folder there is nothing to ask about, so a notice comes up instead of the
    // question.
    screen->deleteAllFiles();
    EXPECT_EQ(takeNotice(), text("noFile"));
    EXPECT_FALSE(platform::AlertController::topAlert());
}

TEST_F(FileManagerScreenTest, CopyAllAndMoveGoThroughTheFolderChooser)
{
    const QString dest = CFunction::getSaveOtherFilesPath();
    show(root);
    screen->doCopyAllToFolder();
    chooseTarget(dest);
    // Copying everything makes one folder in the target, named after the source folder, and does
    // not strew the entries among those already there.
    const QString copies = dest + "/" + QFileInfo(root).fileName();
    // The rows are copied; hidden entries are no rows.
    EXPECT_EQ(listing(copies), (QStringList{"alpha.py", "lib", "notes.txt", QString::fromUtf8("数据 😀.csv")}));
    EXPECT_EQ(testsupport::readFile(copies + "/lib/deep/a.txt"), "a");
    EXPECT_TRUE(screen->m_Accordion()->selectedNodes().empty());
    EXPECT_EQ(rows().size(), 4);

    screen->startOperation();
    screen->m_TableView()->tapRow({0, 3}); // notes.txt
    screen->moveToFolder();
    chooseTarget(root + "/lib");
    // A move has two halves, so the old place is checked as well as the new one.
    EXPECT_FALSE(QFile::exists(root + "/notes.txt"));
    EXPECT_EQ(testsupport::readFile(root + "/lib/notes.txt"), "n");
    EXPECT_EQ(rows(), (QStringList{"lib", QString::fromUtf8("数据 😀.csv"), "alpha.py"}));
    EXPECT_TRUE(takeNotice().isEmpty());
}

TEST_F(FileManagerScreenTest, InformationPageRenamesTheRowAndSettingsOpen)
{
    show(root);
    screen->accessoryButtonTappedForRowWithIndexPath(screen->m_TableView(), {0, 2}); // alpha.py
    auto* page = qobject_cast<CFileInfoController*>(window->root->presentedViewController());
    ASSERT_TRUE(page);
    // The page may still be on its way in; the key press below needs it on the screen.
    ASSERT_TRUE(testsupport::waitFor([&] { return page->isOnScreen(); }));
    QLineEdit* field = page->m_NameTextField();
    ASSERT_TRUE(field && field->isEnabled());
    // Only the stem is typed; the file becomes beta.py, so the suffix is kept.
    field->setText("beta");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(QFile::exists(root + "/beta.py"));
    EXPECT_FALSE(QFile::exists(root + "/alpha.py"));
    EXPECT_EQ(rows(), (QStringList{"lib", QString::fromUtf8("数据 😀.csv"), "beta.py", "notes.txt"}));
    // The page closes itself after the rename. The next command presents another page from the
    // same root, so this one has to be gone first.
    ASSERT_TRUE(testsupport::waitFor([&] { return !window->root->presentedViewController(); }));

    screen->fileSetDo();
    EXPECT_TRUE(qobject_cast<CFileSetController*>(window->root->presentedViewController()));
}

TEST_F(FileManagerScreenTest, SearchAsYouTypeListsSortedLiteralMatches)
{
    // A second name with an "a" in another folder, so the results come from more than one level of
    // the tree.
    ASSERT_TRUE(testsupport::writeFile(root + "/lib/ab.txt", "x"));
    show(root);
    platform::SearchBar* bar = screen->m_SearchBar();
    bar->textDidBeginEditing();
    // Case ignored; results sorted by the tree's order (type, then name).
    bar->setText("A");
    // alpha.py comes first by its type, then a.txt and ab.txt by name. notes.txt, lib, deep and
    // util.py have no "a".
    EXPECT_TRUE(testsupport::waitFor([this] { return rows() == QStringList{"alpha.py", "a.txt", "ab.txt"}; }))
        << rows().join('|').toStdString();
    // The characters have no pattern meaning; each keystroke starts anew.
    bar->setText("a.t");
    // The dot counts as a character of the name: a.txt holds "a.t", while in ab.txt a "b" stands
    // between.
    EXPECT_TRUE(testsupport::waitFor([this] { return rows() == QStringList{"a.txt"}; })) << rows().join('|').toStdString();
    EXPECT_EQ(screen->titleText(), text("file") + "(1)");
    // Deletes what the search lists, here a.txt two folders down; the top-level rows are
    // untouched, as the four after cancelling show.
    screen->deleteAllSearchFiles();
    answerAlert({});
    EXPECT_FALSE(QFile::exists(root + "/lib/deep/a.txt"));
    EXPECT_TRUE(rows().isEmpty()) << rows().join('|').toStdString();
    screen->searchBarCancelButtonClicked();
    EXPECT_EQ(rows().size(), 4);
}

// Many hits show once each, in sorted order, and a new text drops what the
// last search had still to show.
TEST_F(FileManagerScreenTest, ManyHitsShowSortedAndANewTextDropsTheOld)
{
    const QString folder = root + "/many";
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList names;
    // The numbers run down from 8999 to 0, so the files are created in the opposite of the
    // expected order, and creation order cannot pass for sorting.
    for (int i = 0; i < 9000; ++i)
        names << QStringLiteral("f%1.txt").arg(8999 - i, 4, 10, QLatin1Char('0'));
    for (const QString& name : names)
        ASSERT_TRUE(testsupport::writeFile(folder + "/" + name, "x"));
    names.sort();
    show(folder);
    platform::SearchBar* bar = screen->m_SearchBar();
    bar->textDidBeginEditing();
    bar->setText("f");
    EXPECT_TRUE(showsRows(names)) << rows().size();

    // Each name has a dot, so this starts another search with 9000 hits, which the next text then
    // has to stop.
    bar->setText(".");
    // Rows of this walk may still be coming when the text changes again.
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->m_TableView()->numberOfRowsInSection(0) > 0; }));
    bar->setText("f00");
    // "f00" leaves f0000.txt to f0099.txt, 100 names.
    const QStringList few = names.filter(QRegularExpression("^f00"));
    EXPECT_TRUE(showsRows(few)) << rows().size();
    // Delivers whatever the dropped search may still have queued; if any of it were taken in, the
    // second comparison would find extra rows.
    EXPECT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(rows(), few);
}

// A key typed or the field cleared while many rows show: the new rows are
// right and whole (a cleared field lists every entry once, sorted), and the
// old rows, selected ones too, are all freed.
TEST_F(FileManagerScreenTest, OldSearchRowsAreFreed)
{
    const QString folder = root + "/many";
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList names;
    for (int i = 0; i < 6000; ++i)
        names << QStringLiteral("f%1.txt").arg(i, 4, 10, QLatin1Char('0'));
    for (const QString& name : names)
        ASSERT_TRUE(testsupport::writeFile(folder + "/" + name, "x"));
    show(folder);
    platform::SearchBar* bar = screen->m_SearchBar();
    bar->textDidBeginEditing();
    // Weak pointers watch the nodes without keeping them alive; shared ones would stop the very
    // release that is tested.
    const auto shownRows = [&] {
        std::vector<std::weak_ptr<GITreeNodeBase>> rows;
        for (int i = 0; i < screen->currentRowCount(); ++i)
            rows.push_back(screen->getTheNode({0, i}));
        return rows;
    };
    const auto allFreed = [](const std::vector<std::weak_ptr<GITreeNodeBase>>& rows) {
        return std::all_of(rows.begin(), rows.end(), [](const auto& r) { return r.expired(); });
    };
    // Two ways in which old rows go: a longer text that matches fewer names, and a cleared field
    // that lists the whole folder.
    for (const QString& next : {QStringLiteral("f00"), QString()}) {
        bar->setText("f");
        ASSERT_TRUE(showsRows(names)) << rows().size();
        const auto old = shownRows();
        ASSERT_EQ(old.size(), size_t(names.size()));
        // The same row is the same node each time it is asked for.
        EXPECT_EQ(old[17].lock(), screen->getTheNode({0, 17}));
        // The selection may hold the nodes too, so it has to let go of them as well before they
        // count as freed.
        screen->doSelectAll();
        bar->setText(next);
        const QStringList wanted = next.isEmpty() ? names : names.filter(QRegularExpression("^f00"));
        EXPECT_TRUE(showsRows(wanted)) << rows().size();
        EXPECT_TRUE(testsupport::waitFor([&] { return allFreed(old); }));
        // Old rows are freed in the background of the screen's work, so the number still waiting
        // is watched until it reaches 0.
        EXPECT_TRUE(testsupport::waitFor([&] { return screen->rowsToFreeForTesting() == 0; }));
        // Compared once more after the freeing, to show that it took nothing away from the new
        // rows.
        EXPECT_EQ(rows(), wanted);
    }
}

// A result whose file went behind the list's back goes when the list shows
// again, also one whose row was never drawn (looked for on a worker).
TEST_F(FileManagerScreenTest, SearchRowsOfFilesGoneGoWhenTheListShowsAgain)
{
    const QString folder = root + "/many";
    ASSERT_TRUE(QDir().mkpath(folder));
    const int count = 3000;
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/g%1.txt").arg(i, 4, 10, QLatin1Char('0')), "x"));
    show(folder);
    platform::SearchBar* bar = screen->m_SearchBar();
    bar->textDidBeginEditing();
    bar->setText("g");
    // Rows arrive in parts, so both have to hold: the full count, and no more rows in the making.
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->currentRowCount() == count && !screen->isMakingSearchRows(); }));
    // The first row is drawn, the last one is far below.
    EXPECT_EQ(screen->makeCell({0, 0}).title, "g0000.txt");
    ASSERT_TRUE(QFile::remove(folder + "/g0000.txt"));
    ASSERT_TRUE(QFile::remove(folder + "/g2999.txt"));
    screen->viewWillAppear(false);
    screen->viewWillAppear(false);
    // The entries are looked for on a worker, so the two rows may go a moment after the
    // appearance: 3000 - 2 = 2998.
    ASSERT_TRUE(testsupport::waitFor([&] { return screen->currentRowCount() == count - 2; }));
    const QStringList shown = rows();
    EXPECT_EQ(shown.first(), "g0001.txt");
    EXPECT_EQ(shown.last(), "g2998.txt");
    EXPECT_EQ(screen->titleText(), text("file") + QStringLiteral("(%1)").arg(count - 2));
}

TEST_P(FileManagerScreenOnDevices, ScrollButtonsShowForLongListsAndJumpToTheEnds)
{
    show(root);
    ASSERT_TRUE(screen->btUp() && screen->btDown());
    // The flash hints at more buttons, so it comes once if the bar's content is wider than its
    // window and not at all if everything fits.
    EXPECT_EQ(platform::scrollIndicatorFlashes(screen->shownMenuView()),
              screen->shownMenuView()->widget()->width() > screen->shownMenuView()->viewport()->width() ? 1 : 0);
    // Four rows fit into the list, so neither button has anywhere to go.
    screen->checkUpOrDownButtonShow();
    EXPECT_FALSE(screen->btUp()->isVisible());
    EXPECT_FALSE(screen->btDown()->isVisible());

    // f00.txt to f59.txt, enough to run past the end of the list on both devices.
    for (int i = 0; i < 60; ++i)
        file(QStringLiteral("many/f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "x", 1000 + i);
    screen->clickToPathArray({text("myCode"), "many"});
    // Waits for both buttons together, since moving to an end shows one and hides the other.
    auto shown = [this](bool up, bool down) {
        return testsupport::waitFor([&] {
            return screen->btUp()->isVisible() == up && screen->btDown()->isVisible() == down;
        });
    };
    // A disc shows its arrow, and lies over the list, not over the bar below.
    auto discReads = [this](platform::Button* disc) {
        QWidget* top = window->window.get();
        const QImage shot = window->shot("filemanager-scrollbuttons").convertToFormat(QImage::Format_RGB32);
        const QRect r(disc->mapTo(top, QPoint()), disc->size());
        // The disc's own colour, taken near its top edge where the arrow does not reach. On a disc
        // 40 high that is 4 below the top.
        const QColor fill = shot.pixelColor(r.center().x(), r.top() + r.height() / 10);
        int mark = 0;
        // Scans only the middle half in each direction, so the disc's rim and the rows behind it
        // do not count. For a height of 40 the lines run from 10 to 28.
        for (int y = r.top() + r.height() / 4; y < r.bottom() - r.height() / 4; ++y)
            for (int x = r.left() + r.width() / 4; x < r.right() - r.width() / 4; ++x)
                mark += platform::ColorContrast::ratio(shot.pixelColor(x, y), fill) >= 3 ? 1 : 0;
        // A pixel counts as arrow at a contrast of at least 3 to the fill; more than 20 of them
        // are wanted, so a few stray pixels do not pass.
        EXPECT_GT(mark, 20) << disc->objectName().toStdString() << " shows no arrow on " << fill.name().toStdString();
        const QRect list(screen->m_TableView()->mapTo(top, QPoint()), screen->m_TableView()->size());
        EXPECT_TRUE(list.contains(r)) << disc->objectName().toStdString();
        for (QWidget* b : screen->shownMenuView()->widget()->findChildren<platform::Button*>())
            if (b->isVisible()) {
                EXPECT_FALSE(QRect(b->mapTo(top, QPoint()), b->size()).intersects(r))
                    << disc->objectName().toStdString() << " covers " << b->objectName().toStdString();
            }
    };
    EXPECT_TRUE(shown(false, true));
    discReads(screen->btDown());
    screen->onDown();
    EXPECT_TRUE(shown(true, false));
    discReads(screen->btUp());
    const platform::TableView* table = screen->m_TableView();
    // Offset plus visible height is the lowest point in sight; it has to reach the bottom of row
    // 59, the last of the 60.
    EXPECT_GE(table->contentOffset().y() + table->visibleHeight(), table->rectForRowAtIndexPath({0, 59}).bottom());
    screen->btUp()->click();
    EXPECT_TRUE(shown(false, true));
    EXPECT_EQ(table->contentOffset().y(), 0);
}

TEST_F(FileManagerScreenTest, RenamingAnOpenFolderMovesItsShownChildren)
{
    QStringList edited;
    CScreenRegistry::pages().editFile = [&](platform::ViewController*, const QString& path, bool) { edited << path; };
    show(root);
    // Renames through the information page as a user would, and returns only when the page has
    // closed, so the next call finds the root free.
    auto rename = [this](int row, const QString& name) {
        screen->accessoryButtonTappedForRowWithIndexPath(screen->m_TableView(), {0, row});
        auto* page = qobject_cast<CFileInfoController*>(window->root->presentedViewController());
        ASSERT_TRUE(page);
        ASSERT_TRUE(testsupport::waitFor([&] { return page->isOnScreen(); }));
        page->m_NameTextField()->setText(name);
        QTest::keyClick(page->m_NameTextField(), Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitFor([&] { return !window->root->presentedViewController(); }));
    };
    ASSERT_TRUE(screen->tapExpandButton(0)); // lib
    ASSERT_TRUE(screen->tapExpandButton(1)); // lib/deep
    rename(0, "code");
    // Renaming keeps lib open with everything below it: the rows under the new name are the same
    // as before.
    EXPECT_EQ(rows().mid(0, 4), (QStringList{"code", " deep", "  a.txt", " util.py"}));
    screen->m_TableView()->tapRow({0, 3});
    // The rows show names only, so a tap on util.py is what reveals that its path goes through the
    // new folder name.
    EXPECT_EQ(edited, QStringList{root + "/code/util.py"});

    // The same in search results: entries below the renamed folder follow.
    platform::SearchBar* bar = screen->m_SearchBar();
    bar->textDidBeginEditing();
    bar->setText("d");
    // "d" matches the renamed "code" and "deep"; neither has a suffix, so the name decides the
    // order.
    ASSERT_TRUE(testsupport::waitFor([this] { return rows() == QStringList{"code", "deep"}; }));
    rename(0, "src");
    // "src" no longer matches "d", but a rename does not search again, so the row stays in its
    // place.
    EXPECT_EQ(rows(), (QStringList{"src", "deep"}));
    EXPECT_EQ(screen->getTheNode({0, 1})->absolutePath(), root + "/src/deep");
    EXPECT_TRUE(screen->getTheNode({0, 1})->nonCashedProperties());
    screen->searchBarCancelButtonClicked();
    // The tree behind the search has taken the new name as well and kept its open folders.
    EXPECT_EQ(rows().mid(0, 2), (QStringList{"src", " deep"}));
    EXPECT_EQ(screen->getTheNode({0, 1})->absolutePath(), root + "/src/deep");
}

TEST_F(FileManagerScreenTest, TwoQuickClicksOnThePlusOpenAndCloseTheFolderInPlace)
{
    show(root);
    const QStringList before = rows();
    const int lib = int(before.indexOf("lib"));
    ASSERT_GE(lib, 0);
    platform::TableView* table = screen->m_TableView();
    const QRect r = table->rectForRowAtIndexPath({0, lib});
    // The target is taken from the cell's own layout, so the click keeps meeting the plus sign if
    // the layout changes.
    const QPoint plus = r.topLeft() + screen->makeCell({0, lib}).layoutSubviews(r.size()).expandButton.center().toPoint();
    // The second click of a double click is a click on the plus too, not
    // a tap on the row that would open the folder.
    testsupport::doubleTapAt(table->viewport(), plus);
    EXPECT_EQ(rows(), before);
    EXPECT_FALSE(screen->makeCell({0, lib}).isExpanded());
    // Cuts the last part off the path of row 0; what remains has to be root, or the screen would
    // have moved into lib.
    EXPECT_EQ(screen->getTheNode({0, 0})->absolutePath().section('/', 0, -2), root);
}

TEST_F(FileManagerScreenTest, OpeningAFolderAgainShowsWhatChangedInIt)
{
    // lib was last changed long ago, so its listing can be trusted until it
    // changes; each case opens it, closes it, changes something, opens it.
    const auto age = [&] {
        utimbuf t{time_t(1000), time_t(1000)};
        ::utime(QFile::encodeName(root + "/lib").constData(), &t);
    };
    // The blank in front means one level below the top, the way rows() writes an entry of lib.
    // Without such a row the size is -1.
    const auto sizeOf = [&](const QString& name) -> qint64 {
        const int row = int(rows().indexOf(" " + name));
        return row < 0 ? -1 : qint64(screen->getTheNode({0, row})->fileSize());
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> shows;
    };
    // The cases build on each other: the second removes what the first added, the fourth writes to
    // the file that the third renamed, and the last hides it. They cannot be reordered or run
    // singly.
    const std::vector<Case> cases = {
        {"an entry added", [&] { file("lib/added.py", "x", 6000); }, [&] { return rows().contains(" added.py"); }},
        {"an entry removed", [&] { QFile::remove(root + "/lib/added.py"); },
         [&] { return !rows().contains(" added.py"); }},
        {"an entry renamed", [&] { QFile::rename(root + "/lib/util.py", root + "/lib/tool.py"); },
         [&] { return rows().contains(" tool.py") && !rows().contains(" util.py"); }},
        {"a file written in place",
         [&] {
             // Writing into an existing file leaves the folder's own time as it was, so an
             // unchanged folder says nothing about the sizes in it.
             QFile f(root + "/lib/tool.py");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(5000, 'y'));
         },
         [&] { return sizeOf("tool.py") == 5000; }},
        {"a suffix hidden", [&] { CFileKinds::changeFileExtension({".svn", ".py"}); },
         [&] { return !rows().contains(" tool.py"); }},
    };
    show(root);
    const int lib = int(rows().indexOf("lib"));
    ASSERT_GE(lib, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set while lib is closed, so the first opening sees an old time and a change after it can
        // be told from that.
        age();
        ASSERT_TRUE(screen->tapExpandButton(lib));
        // One of the two names is shown at a time. util.py with 6 bytes and no tool.py give 6 - 1
        // = 5; with neither row the sum would be -2.
        ASSERT_GE(sizeOf("tool.py") + sizeOf("util.py"), 0); // the sizes read while shown
        ASSERT_TRUE(screen->tapExpandButton(lib));
        c.change();
        ASSERT_TRUE(screen->tapExpandButton(lib));
        EXPECT_TRUE(c.shows()) << rows().join(" | ").toStdString();
        // Leaves lib closed again, since tapExpandButton() toggles and the next case counts on
        // starting from a closed folder.
        ASSERT_TRUE(screen->tapExpandButton(lib));
    }
    // The hidden suffixes are shared by the whole program, so they are cleared before anything
    // else lists files.
    CFileKinds::clearFileExtension();

    // A pull to refresh lists again even a folder whose time of change was
    // set back after an entry came (as a copy keeping times does).
    age();
    ASSERT_TRUE(screen->tapExpandButton(lib));
    file("lib/late.txt", "l", 9000);
    // Adding late.txt gave lib a new time; setting it back to 1000 makes the folder look
    // unchanged, so its time alone cannot give the new file away.
    age();
    screen->egoRefreshTableHeaderDidTriggerRefresh(screen->m_RefreshHeadView());
    EXPECT_EQ(testsupport::runDelayedNow(screen, "doneLoadingTableViewData"), 1);
    EXPECT_TRUE(rows().contains(" late.txt")) << rows().join(" | ").toStdString();
}

TEST_F(FileManagerScreenTest, ALargeFolderIsListedOffTheScreensThreadThenExpandsInOrder)
{
    // More entries than are listed at once: files of several kinds, a few
    // folders, and names the hidden suffixes drop.
    const int count = GITree::kListAtOnce + 500;
    for (int i = 0; i < count; ++i) {
        // 7919 is prime, so unless count is a multiple of it, each i gives a different number
        // below count. The names are thus unique but not created in order.
        const QString rel = QStringLiteral("lib/big/n%1").arg(i * 7919 % count);
        if (i % 100 == 0)
            QDir().mkpath(root + "/" + rel + "_dir");
        else
            file(rel + (i % 3 == 0 ? ".py" : i % 3 == 1 ? ".TXT" : ".svn"), "x", 1000 + i);
    }
    // The expected rows come from a tree built and expanded right here, with the same saved order
    // as the screen uses. Both ways of listing must agree.
    GITree expected(root + "/lib", GITreeNode::AllEntries);
    expected.sortDescriptors() = CFileSort::descriptors(CFileSort::load());
    const int bigRow = expected.getOneFileNameIndex("big");
    expected.expandNodeAtIndex(bigRow);
    QStringList wanted;
    // The same blanks as in rows(): depth minus one.
    for (const GITreeNode::Ptr& node : expected.nodes())
        wanted << QString(int(node->depth()) - 1, ' ') + node->filename();
    // Makes sure that the folder really is over the limit; below it the listing would be done at
    // once and the waiting part would go untested.
    ASSERT_GT(listing(root + "/lib/big").size(), GITree::kListAtOnce);

    show(root + "/lib");
    const QStringList before = rows();
    ASSERT_EQ(before.indexOf("big"), bigRow);
    ASSERT_TRUE(screen->tapExpandButton(bigRow));
    // The tap returns before the listing; a second tap meanwhile neither
    // collapses nor lists again.
    EXPECT_EQ(rows(), before);
    // Still true, since the tap was taken, though the rows do not change until the listing is in.
    ASSERT_TRUE(screen->tapExpandButton(bigRow));
    ASSERT_TRUE(testsupport::waitFor([&] { return rows().size() > before.size(); }));
    EXPECT_EQ(rows(), wanted);
    EXPECT_TRUE(screen->makeCell({0, bigRow}).isExpanded());
    EXPECT_EQ(screen->getTheNode({0, bigRow + 1})->absolutePath(),
              root + "/lib/big/" + wanted.at(bigRow + 1).trimmed());
    // Collapsing and opening again needs no new listing.
    screen->tapExpandButton(bigRow);
    EXPECT_EQ(rows(), before);
    screen->tapExpandButton(bigRow);
    // No wait this time: the rows have to be back when the tap returns, because the entries are
    // already known.
    EXPECT_EQ(rows(), wanted);

    // A screen closed while its folder is listed drops the listing.
    show(root + "/lib");
    ASSERT_TRUE(screen->tapExpandButton(bigRow));
    // The screen goes while the worker may still be listing for it.
    window.reset();
    // Lets the worker finish, for at most 10 seconds; the posted events after it deliver what it
    // may have sent to a screen that no longer exists, which must do no harm.
    ASSERT_TRUE(platform::WorkQueue::shared().waitForDone(10000));
    QCoreApplication::sendPostedEvents();
}

TEST_F(FileManagerScreenTest, ACopyShowsAnActivityCoverAndGoingBackEndsItCleanly)
{
    // 300 files of 64 << 10 = 65536 bytes, close to 20 million bytes in all, so the copy has a
    // fair chance of still running when it is stopped. Each file is filled with one letter chosen
    // by i % 26.
    for (int i = 0; i < 300; ++i)
        file(QStringLiteral("lib/bulk/f%1.bin").arg(i), QByteArray(64 << 10, char('a' + i % 26)), 1000);
    const QString dest = CFunction::getSaveOtherFilesPath();
    // The window starts without a screen. The manager is presented from its root, so that there is
    // something to go back to.
    window = std::make_unique<testsupport::ScreenWindow>(platform::Device::Idiom::Pad);
    // Turns null when the screen is deleted, which is how the end of this test sees that going
    // back really released it.
    QPointer<GIAccordionViewController> manager =
        GIAccordionViewController::createAccordionViewController(root + "/lib", true, false);
    window->root->presentViewController(manager, false);
    ASSERT_TRUE(testsupport::waitFor([&] { return manager->isOnScreen(); }));
    manager->doCopyAllToFolder();
    auto* chooser = qobject_cast<COnePathAllFolderController*>(manager->presentedViewController());
    ASSERT_TRUE(chooser);
    // Closed without a choice. The answer is given by hand below, so the cover can be looked at
    // before the job has started.
    chooser->gotoBack();
    ASSERT_TRUE(testsupport::waitFor([&] { return !manager->presentedViewController(); }));
    // The chooser's answer: the cover is up at once, the job starts with
    // the calls posted after it.
    manager->chooseOnePath(dest);
    // It runs under an activity indicator: no ring, no cancel button.
    CMBProgressHUD* hud = manager->progressHud();
    ASSERT_TRUE(hud);
    EXPECT_EQ(hud->mode(), CMBProgressHUD::Indeterminate);
    EXPECT_FALSE(hud->findChild<QWidget*>(QStringLiteral("hudCancel")));
    // Going back is the stop: the back button is not under the cover.
    platform::BarButtonItem* back = manager->m_NavigationItem()->leftBarButtonItem();
    ASSERT_TRUE(back && back->widget());
    // Asks which widget lies at the middle of the back button; it has to be the button or
    // something inside it, or the cover would swallow the tap.
    QWidget* under = testsupport::widgetAt(back->widget(), back->widget()->rect().center());
    ASSERT_TRUE(under == back->widget() || back->widget()->isAncestorOf(under));
    // Delivers the queued call that starts the job, so there is a job to look up.
    QCoreApplication::sendPostedEvents();
    // Held until its thread returns (gone already if the copy was over and
    // answered).
    const std::weak_ptr<CThreadForDoThings> job =
        CThreadForDoThingsManager::getThreadForDoThingsManager()->jobForKey(CThreadForDoThingsManager::kCopySelectFiles);
    testsupport::tapAt(back->widget());
    ASSERT_TRUE(testsupport::waitFor([&] {
        // Objects given to deleteLater() go only when this kind of event is handled, so it is sent
        // by hand in each round of the wait.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !manager && job.expired();
    }));
    // The job stopped and took its half-made folder away, or it had
    // finished: never a part copy.
    const QString copy = dest + "/lib";
    // Work in progress carries ".part" in its name; nothing of the kind may remain. If the copy
    // was never begun the listing is empty, which is fine too.
    EXPECT_EQ(listing(copy).filter(QStringLiteral(".part")), QStringList());
    // Whether the copy or the tap wins depends on the machine, so both outcomes are allowed; but a
    // folder under its final name must be whole.
    if (QFileInfo::exists(copy + "/bulk")) {
        EXPECT_EQ(listing(copy + "/bulk").size(), 300);
        // The last file checked by content: 299 % 26 is 13, so it holds 65536 times the letter
        // "n".
        EXPECT_EQ(testsupport::readFile(copy + "/bulk/f299.bin"), QByteArray(64 << 10, char('a' + 299 % 26)));
    }
    // Stopping a copy must not cost the source anything.
    EXPECT_EQ(listing(root + "/lib/bulk").size(), 300);
}
