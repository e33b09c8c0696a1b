/*
 * Tests the file manager's pages from the outside: folder lists and chooser, path bar, renaming,
 * information page, settings and the two suffix lists. A test lays out files in a temporary home,
 * presents a page through the fixture's one window, taps or types, then compares widgets, delegate
 * calls and what is on disk. Language, globals and suffix lists live outside the fixture, so SetUp
 * puts them back before each test. Some saved plist files are read back through Python's plistlib,
 * so those checks do not lean on the program's own reader.
 */
#include "appearance/CBackView.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CSkinManager.h"
#include "appearance/DTFolderItem.h"
#include "files/screens/CFileInfoController.h"
#include "files/screens/CFileSetController.h"
#include "files/screens/CFiltSuffixController.h"
#include "files/screens/COnePathAllFolderController.h"
#include "files/screens/COpenFile.h"
#include "files/screens/CTextSuffixController.h"
#include "files/screens/DTFolderBar.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CThreadForDoThings.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/UserDefaults.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/ShellPages.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>
#include <memory>

namespace {

// The three roots are worked out on each call and not kept, because SetUp resets the home for each
// test.
QString scriptRoot() { return CFunction::getSaveGroupPath(QStringLiteral("script")); }
QString bookRoot() { return CFunction::getSaveGroupPath(QStringLiteral("book")); }
QString otherRoot() { return CFunction::getSaveOtherFilesPath(); }
using testsupport::text;

class Root : public platform::ViewController {
public:
    void loadView() override { setView(new CBackView); }
};

// A temporary home with the pages shown over a plain root screen, in the
// language and on the device each test asks for.
class FilePages : public ::testing::Test {
protected:
    // The suffix lists are cleared as well as the home and the globals, so a list edited by one
    // test cannot decide the result of the next. Language 2 is English, which the expected texts
    // and shot names then follow.
    void SetUp() override
    {
        platform::UserDefaults::standard().reset();
        testsupport::resetHome();
        CGlobals::resetForTesting();
        COpenFile::clearFileTxtExtension();
        COpenFile::clearFileExtension();
        useLanguage(2);
    }
    void TearDown() override
    {
        // The window goes first, so its pages are gone before the language and suffix lists they
        // work with change.
        m_Window.reset();
        CLanguageManager::setGlobalLanguageType(2);
        CFunction::clearFullPathName();
        COpenFile::clearFileTxtExtension();
        COpenFile::clearFileExtension();
    }
    // Call this before building a window or page. The number is also kept for shoot(), and each
    // language change is paired with clearFullPathName(), here and in TearDown.
    void useLanguage(int type)
    {
        m_Language = type;
        CLanguageManager::setGlobalLanguageType(type);
        CFunction::clearFullPathName();
    }
    // The new window is built before the assignment destroys the old one, so for a moment both
    // exist. A test that shows several windows in turn should reset m_Window first, as the last
    // test does.
    void show(platform::Device::Idiom idiom = platform::Device::Idiom::Phone)
    {
        m_Window = std::make_unique<testsupport::ScreenWindow>(idiom, new Root);
    }
    // Presents the page over the root and waits until it shows.
    template <class Page> Page* present(Page* page)
    {
        // Without an earlier show() the page gets a phone window. A test that wants a pad has to
        // call show() with that idiom before it presents anything.
        if (!m_Window)
            show();
        return m_Window->present(page);
    }
    bool closed(platform::ViewController* page)
    {
        // Only the page directly over the root is looked at, and another page in its place also
        // counts as closed. For a page presented by another page, wait on that presenter instead.
        return testsupport::waitFor([&] { return m_Window->root->presentedViewController() != page; });
    }
    void shoot(const QString& name)
    {
        // The device is asked for at the time of the shot, while the language comes from
        // m_Language: "files-info" in language 2 on a phone becomes "files-info-en-phone".
        const bool pad = platform::Device::isPad();
        m_Window->shot(name + (m_Language == 1 ? "-zh" : "-en")
                       + (pad ? "-pad" : "-phone"));
    }
    static QString hudText()
    {
        // Returns the first visible notice and leaves it showing. A test that expects a second
        // notice must hide the earlier ones first, or it may read the old text again. With no
        // notice the result is a null string.
        for (QWidget* w : QApplication::allWidgets())
            if (auto* hud = qobject_cast<CMBProgressHUD*>(w); hud && hud->isVisible())
                return hud->labelText();
        return {};
    }

    // Null until show() or the first present().
    std::unique_ptr<testsupport::ScreenWindow> m_Window;
    int m_Language = 2;
};

// Turns each entry into one comparable string, so folder b two levels down becomes "2:b:b". Name
// and path component go into a single arg() call, so a percent sign in the name is not taken for a
// placeholder. A path ending in a slash would give an empty last part.
QStringList rows(const QList<CFolderData>& list)
{
    QStringList out;
    for (const CFolderData& d : list)
        out << QStringLiteral("%1:%2:%3").arg(d.depth).arg(d.name, QFileInfo(d.fullPath).fileName());
    return out;
}

// script/a/b, script/c with a link back to script, a file and a link to a
// folder outside; the other roots hold one folder each.
void makeTree()
{
    // mkpath() also creates missing parents, so the roots themselves come into being here.
    QDir().mkpath(scriptRoot() + "/a/b");
    QDir().mkpath(scriptRoot() + "/c");
    QDir().mkpath(bookRoot() + "/ch1");
    QDir().mkpath(otherRoot() + "/in");
    testsupport::writeFile(scriptRoot() + "/a/main.py", "print(1)\n");
    // This target is the link's own ancestor, so a walk that followed it would come back to script
    // again and again. The link to the temporary folder would instead lead out of the roots.
    QFile::link(scriptRoot(), scriptRoot() + "/c/loop");
    QFile::link(QDir::tempPath(), scriptRoot() + "/outside");
}

} // namespace

TEST_F(FilePages, ChooserListsRootsAndTheStartFoldersTree)
{
    makeTree();
    const QString myCode = text("myCode"), learn = text("copyLearn"), other = text("other");
    struct Case {
        const char* what;
        QString start;
        QStringList expected; // depth:name:last path component
    };
    // The start folder decides the shape of the list. None gives three rows; a root moves to the
    // end and is followed by its tree; a sub-folder leaves the roots as they are and starts again
    // at depth 0. The last start path ends in a slash, yet the expected row still has "a" as its
    // path component.
    const Case cases[] = {
        {"no start folder: the roots only", QString(),
         {"0:" + myCode + ":script", "0:" + learn + ":book", "0:" + other + ":otherfiles"}},
        {"a root: listed once, after the others, with its tree", scriptRoot(),
         {"0:" + learn + ":book", "0:" + other + ":otherfiles", "0:" + myCode + ":script", "1:a:a", "2:b:b", "1:c:c"}},
        {"a sub-folder: every root, then the folder by its name", scriptRoot() + "/a/",
         {"0:" + myCode + ":script", "0:" + learn + ":book", "0:" + other + ":otherfiles", "0:a:a", "1:b:b"}},
    };
    for (const Case& c : cases) {
        // If c is listed before a, the script case reads learn, other, script, c, a, b. Taking
        // indexes 0, 1, 2, 4, 5, 3 puts c last, as expected, while b stays right behind its parent
        // a.
        QStringList got = rows(COnePathAllFolderController::listAroundFolder(c.start, nullptr));
        // Entries of one folder come in the file system's order.
        if (c.start == scriptRoot() && got.size() == 6 && got.at(3) == "1:c:c")
            got = QStringList{got.at(0), got.at(1), got.at(2), got.at(4), got.at(5), got.at(3)};
        EXPECT_EQ(got, c.expected) << c.what;
    }
    const QStringList all = rows(COnePathAllFolderController::listAllFolders(nullptr));
    // Eight rows: three roots, then a, b and c under script, ch1 under book and "in" under the
    // other files. The exact count also rules out rows for main.py and for the two links.
    EXPECT_EQ(all.size(), 3 + 3 + 1 + 1) << all.join(", ").toStdString();
    // Holds whichever of a and c the file system gives first, since a child directly follows its
    // parent.
    EXPECT_EQ(all.indexOf("2:b:b"), all.indexOf("1:a:a") + 1) << "pre-order";
    EXPECT_FALSE(all.contains("1:loop:loop")) << "links are never followed";
    EXPECT_FALSE(all.contains("1:outside:outside"));
    // With no such path in the test home, the list must not carry a row for it either.
    EXPECT_TRUE(CFunction::getIcloundPath().isEmpty());
    EXPECT_FALSE(all.join(",").contains(text("iCloudFile")));
}

TEST_F(FilePages, ChooserRowsHandThePickedFolderToItsDelegate)
{
    makeTree();
    struct Delegate : COnePathAllFolderControllerDelegate {
        QStringList picked;
        void chooseOnePath(const QString& path) override { picked << path; }
    } delegate;
    auto* page = present(COnePathAllFolderController::createOnePathAllFolderController(scriptRoot(), &delegate));
    platform::TableView* table = page->m_TableView();
    // The rows may arrive after the page shows, so wait for all six: three roots plus a, b and c.
    // Nothing below may read the table earlier.
    ASSERT_TRUE(testsupport::waitFor([&] { return table->numberOfRowsInSection(0) == 6; }));
    EXPECT_EQ(page->m_NavigationItem()->title(), text("chooseFolder"));
    // The row of b depends on the file system's order, so it is looked up by value. indexOf()
    // gives -1 when it is absent, which the next check stops before the number is used as a row.
    const int b = int(page->m_AllFolderNodes().indexOf(CFolderData::createFolderData("b", 2, scriptRoot() + "/a/b")));
    ASSERT_GE(b, 0);
    const platform::TableViewCell cell = table->cellForRowAtIndexPath({0, b});
    EXPECT_EQ(cell.text, "b");
    // The level is the folder's depth: script is 0, a is 1, b is 2.
    EXPECT_EQ(cell.indentationLevel, 2);
    EXPECT_EQ(cell.indentationWidth, 16);
    EXPECT_EQ(cell.accessory, platform::TableViewCell::Accessory::None);
    EXPECT_FALSE(cell.image.isNull());
    // Six rows have indexes 0 to 5, so 6 is the first one past the end and must give null.
    EXPECT_EQ(page->getOneFolderNode({0, 6}), nullptr);

    // A report of a stopped job leaves the rows alone.
    struct Quiet : CThreadForDoThingsDelegate {
        void finishDoThings(const DoThingsResult&) override {}
    } quiet;
    auto stale = CThreadForDoThings::createThreadForDoThing(
        &quiet, QVariant(), "getAllFolder",
        [](CThreadForDoThings&, const QVariant&, const QString&) { return QVariant(); }, nullptr);
    // The job is stopped before its report is handed over. That report carries an empty list, so a
    // page that accepted it would drop from six rows to none.
    stale->stopThread();
    page->finishDoThings({QVariant::fromValue(QList<CFolderData>()), "getAllFolder", stale});
    EXPECT_EQ(table->numberOfRowsInSection(0), 6);

    shoot("files-folder-chooser");
    // One tap does both things: it gives the delegate the full path, exactly once, and closes the
    // page.
    table->tapRow({0, b});
    EXPECT_EQ(delegate.picked, QStringList{scriptRoot() + "/a/b"});
    EXPECT_TRUE(closed(page));
}

TEST_F(FilePages, PathBarItemsOverlapAndLeadBack)
{
    show();
    struct Delegate : DTFolderBarDelegate {
        QString path;
        QList<QStringList> taps;
        // Filled in after the bar is made, because the bar needs the delegate first. It must be
        // set before any tap, since clickToPathArray() uses it.
        DTFolderBar* bar = nullptr;
        QString getFolderSubPath() override { return path; }
        void clickToPathArray(const QStringList& components) override
        {
            taps << components;
            // The screen shows the tapped folder at once: the bar rebuilds
            // while the tapped item is still handling its tap.
            path = components.join('/');
            bar->addTheItems();
        }
    } delegate;
    // Five components are meant to be wider than the 200 pixel frame, so that the bar has
    // something to scroll.
    delegate.path = "My Code/games/snake/levels/extra";
    DTFolderBar* bar = DTFolderBar::folderBarWithFrame(QRect(0, 100, 200, 44), &delegate, m_Window->view());
    delegate.bar = bar;
    bar->show();
    QList<DTFolderItem*> items = bar->folderItems();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items.at(2)->title(), "snake");
    // Each item starts kOverlap pixels before the one on its left ends, so the content is narrower
    // than the sum of the item widths. Its width is the right edge of the last item.
    EXPECT_EQ(items.at(1)->x(), items.at(0)->width() - DTFolderBar::kOverlap);
    const int end = items.last()->x() + items.last()->width();
    EXPECT_EQ(bar->contentView()->width(), end);
    ASSERT_GT(end, 200);
    // The largest useful scroll offset is the content width less the visible width, which puts the
    // last item's right edge at the edge of the viewport.
    EXPECT_EQ(bar->scrollView()->horizontalScrollBar()->value(), end - bar->scrollView()->viewport()->width())
        << "scrolled to show the shown folder";
    m_Window->shot("files-path-bar");

    items.last()->tapItem();
    EXPECT_TRUE(delegate.taps.isEmpty()) << "the shown folder does nothing";
    // Item 1 stands for the path up to and including itself, so the delegate gets "My Code" and
    // "games" without the three deeper names.
    items.at(1)->tapItem();
    ASSERT_EQ(delegate.taps.size(), 1);
    EXPECT_EQ(delegate.taps.first(), (QStringList{"My Code", "games"}));
    QApplication::processEvents();
    // The tap rebuilt the bar, so the items are fetched again; pointers from the earlier list must
    // not be used after this.
    items = bar->folderItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(bar->theSubPathCompose(), (QStringList{"My Code", "games"}));

    // With a single component the first item is also the shown folder, so tapping it must leave
    // the count at the one earlier tap.
    delegate.path = "My Code";
    bar->addTheItems();
    ASSERT_EQ(bar->folderItems().size(), 1);
    bar->folderItems().first()->tapItem();
    EXPECT_EQ(delegate.taps.size(), 1);
}

TEST_F(FilePages, RenameKeepsExtensionsAndNeverReplaces)
{
    const QString dir = otherRoot();
    testsupport::writeFile(dir + "/a.py", "a");
    testsupport::writeFile(dir + "/taken.py", "taken");
    testsupport::writeFile(dir + "/report.txt", "r");
    QDir().mkpath(dir + "/x.y");
    QDir().mkpath(dir + "/empty");
    QDir().mkpath(dir + "/full/inner");
    testsupport::writeFile(dir + "/target.txt", "target");
    QFile::link(dir + "/target.txt", dir + "/link.txt");

    // The cases run in order on one folder and build on each other: x.y becomes z, which the next
    // case renames, and a.py becomes b.py, which is later tried against taken.py. Moving or
    // removing a case can break those after it. A refused case expects "changeNameFailed" unless
    // it names another notice.
    struct Case {
        const char* what;
        const char* entry;
        QString typed;
        const char* renamedTo; // null: refused, nothing touched
        const char* notice = "changeNameFailed";
    };
    const Case cases[] = {
        {"extension kept", "a.py", "b", "b.py"},
        {"a new extension wins", "report.txt", "notes.md", "notes.md"},
        {"folders get no extension", "x.y", "z", "z"},
        {"any script", "z", QString::fromUtf8("数据 🐍 é"), "数据 🐍 é"},
        {"a link is renamed, not its target", "link.txt", "alias", "alias.txt"},
        {"unchanged", "taken.py", "taken.py", "taken.py"},
        {"onto a file", "b.py", "taken", nullptr, "changeNameTaken"},
        {"a folder onto an empty folder", "full", "empty", nullptr, "changeNameTaken"},
        {"empty", "taken.py", "", nullptr},
        {"dot", "taken.py", ".", nullptr},
        {"dot dot", "full", "..", nullptr},
        {"out of the folder", "taken.py", "../up.py", nullptr, "changeNameBadCharacter"},
        {"nested", "taken.py", "sub/x.py", nullptr, "changeNameBadCharacter"},
        {"NUL", "taken.py", QString("a") + QChar(0) + "b", nullptr, "changeNameBadCharacter"},
        {"vanished", "gone.py", "back", nullptr},
        {"a partial file's name", "taken.py", ".tarnvel-copy-ABCDEFGHIJKL.part", nullptr, "fileNameReserved"},
    };
    for (const Case& c : cases) {
        const QString from = dir + "/" + c.entry;
        // A snapshot of the folder, compared again after a refusal to show that no entry came,
        // went or changed its name. The System flag makes broken links count too.
        const QStringList before = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        const auto result = CFileInfoController::changeFileName(from, c.typed);
        if (!c.renamedTo) {
            EXPECT_EQ(result.outcome, CFileInfoController::RenameResult::Refused) << c.what;
            EXPECT_EQ(result.noticeKey, c.notice) << c.what;
            EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before) << c.what;
            continue;
        }
        const QString to = dir + "/" + QString::fromUtf8(c.renamedTo);
        EXPECT_EQ(result.newFullPath, to) << c.what;
        // exists() follows a link to its target while isSymLink() looks at the entry itself, so a
        // link passes even if its target is gone.
        EXPECT_TRUE(QFileInfo(to).exists() || QFileInfo(to).isSymLink()) << c.what;
        // In the unchanged case old and new path are the same, so the old one is rightly still
        // there.
        if (from != to) {
            EXPECT_FALSE(QFileInfo(from).exists() || QFileInfo(from).isSymLink()) << c.what;
        }
    }
    // Names alone would not show a file that had been overwritten, so the contents are compared:
    // taken.py survived every attempt on its name, and b.py still holds what a.py had.
    EXPECT_EQ(testsupport::readFile(dir + "/taken.py"), "taken");
    EXPECT_EQ(testsupport::readFile(dir + "/b.py"), "a");
    EXPECT_TRUE(QFileInfo(dir + "/alias.txt").isSymLink());
    // Typing "alias" for link.txt gave alias.txt, still a link, and the file it points to kept its
    // name and content.
    EXPECT_EQ(testsupport::readFile(dir + "/target.txt"), "target");
    EXPECT_TRUE(QDir(dir + "/full/inner").exists());
    // "report" is 6 characters, and a name without a dot counts in full. Both entries were renamed
    // by the cases above, so neither path exists at this point.
    EXPECT_EQ(CFileInfoController::nameLengthWithoutExtension(QFileInfo(dir + "/report.txt"), "report.txt"), 6);
    EXPECT_EQ(CFileInfoController::nameLengthWithoutExtension(QFileInfo(dir + "/z"), "z"), 1);
}

TEST_F(FilePages, InformationPageRenamesThroughItsDelegate)
{
    const QString file = otherRoot() + "/report.txt";
    testsupport::writeFile(file, QByteArray(1500, 'x'));
    testsupport::writeFile(otherRoot() + "/taken.txt", "t");
    struct Delegate : CFileInfoControllerDelegate {
        QStringList calls;
        void afterChangeFileNameDo(const QString& newPath, const QString& title, const QString& oldPath) override
        {
            calls << newPath << title << oldPath;
        }
    } delegate;
    // The last argument allows renaming. The field is then enabled; with false, as in the next
    // test, it is not.
    auto* page = present(CFileInfoController::createFileInfoController(file, &delegate, true));
    platform::TableView* table = page->m_TableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 5);
    // 1500 bytes read as 1.50 KB, so a KB here is 1000 bytes; with 1024 it would be about 1.46.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1}).detailText, "1.50 KB");
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 4}).detailText, file);
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 3}).detailText.endsWith("+0000"));
    QLineEdit* field = page->m_NameTextField();
    ASSERT_TRUE(field && field->isEnabled());
    EXPECT_EQ(field->text(), "report.txt");
    // The selection is made in a delayed step, which is run now instead of waited for. Only
    // "report" is selected, so typing over it leaves ".txt" in place.
    testsupport::runDelayedNow(page);
    EXPECT_EQ(field->selectedText(), "report");
    shoot("files-info");

    // A taken name: the notice says so, the page stays, nothing told.
    field->setText("taken");
    // Despite its name, this confirms the name in the field. "taken" gets the old extension and so
    // meets the existing taken.txt.
    page->sureChangeLanguage();
    EXPECT_EQ(hudText(), text("changeNameTaken"));
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_EQ(m_Window->root->presentedViewController(), page);
    // A "/": the notice names the character.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* hud = qobject_cast<CMBProgressHUD*>(w))
            hud->hide(false);
    field->setText("sub/summary");
    page->sureChangeLanguage();
    EXPECT_EQ(hudText(), text("changeNameBadCharacter"));
    EXPECT_TRUE(delegate.calls.isEmpty());
    // A partial file's name: the notice says why.
    for (QWidget* w : QApplication::allWidgets())
        if (auto* hud = qobject_cast<CMBProgressHUD*>(w))
            hud->hide(false);
    field->setText(".tarnvel-copy-ABCDEFGHIJKL.part");
    page->sureChangeLanguage();
    EXPECT_EQ(hudText(), text("fileNameReserved"));
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_EQ(m_Window->root->presentedViewController(), page);

    field->setText("summary");
    // The Return key confirms as well. The delegate hears of it once, with the new path, the new
    // name and then the old path, and the kept extension turns "summary" into summary.txt.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(delegate.calls, (QStringList{otherRoot() + "/summary.txt", "summary.txt", file}));
    EXPECT_TRUE(QFile::exists(otherRoot() + "/summary.txt"));
    EXPECT_TRUE(closed(page));
}

TEST_F(FilePages, InformationPageWithoutRenamingOnlyCloses)
{
    const QString folder = otherRoot() + "/x.y";
    QDir().mkpath(folder);
    struct Delegate : CFileInfoControllerDelegate {
        int calls = 0;
        void afterChangeFileNameDo(const QString&, const QString&, const QString&) override { ++calls; }
    } delegate;
    auto* page = present(CFileInfoController::createFileInfoController(folder, &delegate, false));
    EXPECT_FALSE(page->m_NameTextField()->isEnabled());
    EXPECT_FALSE(page->m_NameTextField()->hasFocus());
    // With renaming off, confirming just closes the page: the delegate is not called and the
    // folder stays.
    page->sureChangeLanguage();
    EXPECT_TRUE(closed(page));
    EXPECT_EQ(delegate.calls, 0);
    EXPECT_TRUE(QDir(folder).exists());
}

TEST_F(FilePages, SettingsSwitchShowsAndSavesTheSetting)
{
    // Set before the page is made, so the switch has to show a stored value when it first appears.
    CGlobals::getGlobals()->setOpenFoldRefresh(true);
    auto* page = present(CFileSetController::createFileSetController());
    platform::TableView* table = page->m_TableView();
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(table->cellForRowAtIndexPath({1, 0}).text, text("filtSuffix"));
    QAbstractButton* sw = page->m_OpenFoldSwitch();
    EXPECT_TRUE(sw->isChecked());
    EXPECT_TRUE(sw->isVisible());
    // The switch is a widget of its own rather than part of a cell, so its place is checked
    // against the rectangle of the row it belongs to.
    EXPECT_TRUE(table->rectForRowAtIndexPath({2, 0}).contains(sw->geometry().center()));
    shoot("files-settings");
    sw->click();
    EXPECT_FALSE(CGlobals::getGlobals()->getOpenFoldRefresh());
    // Reading the file shows that the click was saved to disk at once and did not only change the
    // value in memory.
    const auto read = testsupport::python(
        "import plistlib,sys; print(plistlib.load(open(sys.argv[1],'rb'))['openFoldRefresh'])",
        {CFunction::getDocumentsFullPath("global.plist")});
    EXPECT_EQ(read.out.trimmed(), "False") << read.err.constData();

    table->tapRow({0, 0});
    ASSERT_TRUE(testsupport::waitFor([&] {
        return qobject_cast<CTextSuffixController*>(page->presentedViewController()) != nullptr;
    }));
}

namespace {
using testsupport::chooseMenu;

// Gives the entries joined by commas. An empty saved list gives an empty string, while a missing
// or malformed file gives "<unreadable>", so the two cannot be confused.
QString storedList(const QString& name)
{
    const auto r = testsupport::python("import plistlib,sys; print(','.join(plistlib.load(open(sys.argv[1],'rb'))))",
                                       {CFunction::getDocumentsFullPath(name)});
    return r.exitCode == 0 ? QString::fromUtf8(r.out.trimmed()) : QStringLiteral("<unreadable>");
}
} // namespace

TEST_F(FilePages, TextSuffixPageSavesAtOnceAndFallsBackWhenEmpty)
{
    auto* page = present(CTextSuffixController::createTextSuffixController());
    EXPECT_EQ(page->m_KeyWordsArray(), COpenFile::getFileTxtExtension());
    EXPECT_FALSE(COpenFile::isFileTxt("log"));
    // "log" gains its leading dot, ".cfg" is kept as typed, and the empty entry adds nothing: the
    // list must still end in .log and .cfg.
    for (const char* typed : {"log", ".cfg", ""}) {
        chooseMenu(page, "add");
        platform::AlertController* alert = platform::AlertController::topAlert();
        ASSERT_TRUE(alert && !alert->textFields().isEmpty());
        alert->textFields().first()->setText(typed);
        alert->pressAction(alert->indexOfAction(text("sure")));
    }
    EXPECT_EQ(page->m_KeyWordsArray().mid(page->m_KeyWordsArray().size() - 2), (QStringList{".log", ".cfg"}));
    EXPECT_TRUE(storedList("text_suffix.plist").endsWith(".log,.cfg"));
    EXPECT_TRUE(COpenFile::isFileTxt("log"));
    shoot("files-text-suffixes");

    chooseMenu(page, "edit");
    EXPECT_EQ(page->menuKeys(), QStringList{"finish"});
    // Row 0 is removed each time, because the rows behind it move up. The loop ends only if every
    // call shortens the list.
    while (!page->m_KeyWordsArray().isEmpty())
        page->accessoryButtonTappedForRowWithIndexPath(page->m_TableView(), {0, 0});
    EXPECT_EQ(storedList("text_suffix.plist"), "");
    EXPECT_TRUE(COpenFile::isFileTxt("py")) << "an empty list means the built-in one";
    // Suffix log was not text at the start of the test either, so the fallback brings back the
    // built-in list without the user's additions.
    EXPECT_FALSE(COpenFile::isFileTxt("log"));
    chooseMenu(page, "finish");
    EXPECT_FALSE(page->isEditing());
}

TEST_F(FilePages, HiddenSuffixPageResetsAndReorders)
{
    testsupport::writeFile(CFunction::getDocumentsFullPath("filt_fuffix_key.plist"), QByteArray());
    COpenFile::changeFileExtension({".svn", ".git", ".tmp"});
    auto* page = present(CFiltSuffixController::createFiltSuffixController());
    chooseMenu(page, "edit");
    platform::TableView* table = page->m_TableView();
    // Selects .tmp, the third of three entries, as the row the key commands will move.
    table->tapRow({0, 2});
    // Key commands go to the focused screen of the active window.
    m_Window->window->activateWindow();
    ASSERT_TRUE(testsupport::waitFor([] { return QApplication::activeWindow() != nullptr; }));
    table->setFocus();
    ASSERT_TRUE(testsupport::waitFor([&] { return table->hasFocus(); }));
    // Two steps take .tmp from index 2 to 0. The third press comes at the top and must change
    // nothing, neither wrap round nor lose the selection.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(table, Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(page->m_KeyWordsArray(), (QStringList{".tmp", ".svn", ".git"}));
    const QList<platform::IndexPath> selected = table->indexPathsForSelectedRows();
    // The selection travels with the moved entry, which is what lets repeated presses keep moving
    // the same one.
    EXPECT_TRUE(selected.size() == 1 && selected.first() == (platform::IndexPath{0, 0}));
    EXPECT_EQ(storedList("filt_fuffix_key.plist"), ".tmp,.svn,.git");
    chooseMenu(page, "finish");

    chooseMenu(page, "edit");
    for (int i = 0; i < 3; ++i)
        page->accessoryButtonTappedForRowWithIndexPath(page->m_TableView(), {0, 0});
    // Here an empty list is a real choice and hides nothing, unlike the text suffixes, where empty
    // brings back the built-in list.
    EXPECT_EQ(storedList("filt_fuffix_key.plist"), "");
    EXPECT_TRUE(COpenFile::getFileExtension().isEmpty()) << "nothing is hidden";

    chooseMenu(page, "finish");
    // Resetting asks first. Only after "sure" is the saved file deleted, and page and program then
    // both go back to the one default, .svn.
    chooseMenu(page, "reSet");
    platform::AlertController* alert = platform::AlertController::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), text("judgeReSet"));
    alert->pressAction(alert->indexOfAction(text("sure")));
    EXPECT_FALSE(QFile::exists(CFunction::getDocumentsFullPath("filt_fuffix_key.plist")));
    EXPECT_EQ(page->m_KeyWordsArray(), QStringList{".svn"});
    EXPECT_EQ(COpenFile::getFileExtension(), QStringList{".svn"});
}

// The pages in both languages on both devices, for the eye.
TEST_F(FilePages, ScreensInBothLanguages)
{
    makeTree();
    testsupport::writeFile(scriptRoot() + "/a/main.py", "print(1)\n");
    for (const int language : {2, 1}) {
        for (const auto idiom : {platform::Device::Idiom::Phone, platform::Device::Idiom::Pad}) {
            // Language before window: window and pages are then created with the texts and device
            // of this round.
            useLanguage(language);
            show(idiom);
            // No row is tapped here, so the chooser can do without a delegate.
            auto* chooser = present(COnePathAllFolderController::createOnePathAllFolderController(scriptRoot(), nullptr));
            ASSERT_TRUE(testsupport::waitFor([&] { return chooser->m_AllFolderNodes().size() == 6; }));
            EXPECT_EQ(chooser->m_NavigationItem()->title(), text("chooseFolder"));
            shoot("files-folder-chooser");
            chooser->gotoBack();
            // Each page has to be gone before the next is presented over the same root.
            ASSERT_TRUE(closed(chooser));
            auto* info = present(CFileInfoController::createFileInfoController(scriptRoot() + "/a/main.py", nullptr, true));
            EXPECT_EQ(info->m_NavigationItem()->title(), text("property"));
            shoot("files-info");
            info->gotoBack();
            ASSERT_TRUE(closed(info));
            auto* settings = present(CFileSetController::createFileSetController());
            shoot("files-settings");
            auto* list = CFiltSuffixController::createFiltSuffixController();
            settings->presentViewController(list, false);
            ASSERT_TRUE(testsupport::waitFor([&] { return list->isOnScreen(); }));
            list->startOperation();
            shoot("files-hidden-suffixes");
            list->closePopMenuRightView();
            list->gotoBack();
            // The list was presented by the settings page, so closed(), which asks the root, would
            // not notice it leaving. Settings itself can go back only once nothing lies over it.
            ASSERT_TRUE(testsupport::waitFor([&] { return !settings->presentedViewController(); }));
            settings->gotoBack();
            ASSERT_TRUE(closed(settings));
            // Destroys this round's window before the next show() builds one, so that two windows
            // for different devices or languages never exist together.
            m_Window.reset();
        }
    }
}
