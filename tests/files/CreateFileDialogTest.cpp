// The new-file dialog over a real home: the folders it lists, choosing one,
// the name rules, and what its delegate is told.
#include "appearance/CEffectManager.h"
#include "appearance/CNotifyController.h"
#include "files/screens/GIAccordionViewControllerForCreateFile.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowInput.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/SearchBar.h"
#include "platform/widgets/TableView.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

namespace {

using Idiom = platform::Device::Idiom;
using Dialog = GIAccordionViewControllerForCreateFile;

// Takes the delegate's place and keeps each path in the order reported, so a test can check the
// path and also how many times the dialog reported one.
class CreatedPathRecorder : public QObject, public GIAccordionViewControllerForCreateFileDelegate {
public:
    QStringList paths;
    void createFileWithFullPath(const QString& fullPath) override { paths << fullPath; }
};

// Each test runs once per idiom, and the parameter picks the window. SetUp lays out the folders,
// open() presents the dialog, rowTexts() and rowOf() read its table, tapRow() and typeIntoWindow()
// act on it as a user would, and closed() waits until it is gone.
class CreateFileDialogTest : public ::testing::TestWithParam<Idiom> {
protected:
    void SetUp() override
    {
        // The home and the global state are reset first, and the script path is asked for after
        // that, so no test starts from the folders or settings of the one before.
        testsupport::resetHome();
        CGlobals::resetForTesting();
        CFunction::clearFullPathName();
        script = CFunction::getSaveGroupPath(QStringLiteral("script"));
        // A failed ASSERT here ends SetUp, and gtest then skips the test body, so no test runs on
        // a half-made tree.
        ASSERT_TRUE(QDir().mkpath(script + "/lessons/week1"));
        ASSERT_TRUE(QDir().mkpath(script + "/lessons/week2"));
        ASSERT_TRUE(QDir().mkpath(script + "/tools"));
        ASSERT_TRUE(QDir().mkpath(script + "/old.svn")); // hidden by suffix
        // A plain file beside the folders. The expected row lists leave it out, which shows that
        // the dialog lists folders and not files.
        ASSERT_TRUE(testsupport::writeFile(script + "/lessons/a.py", "a"));
        window = std::make_unique<testsupport::ScreenWindow>(GetParam());
    }
    // The window goes while the recorder still exists, because a dialog left open was given a
    // pointer to it.
    void TearDown() override { window.reset(); }

    // Presents the dialog and returns once it is on screen. The QPointer turns null if the dialog
    // is destroyed during the wait, so callers assert the result before using it. The check is an
    // EXPECT because a fatal assertion can't be used in a function that returns a value.
    Dialog* open(const QString& folder)
    {
        QPointer<Dialog> d = Dialog::createAccordionViewControllerForCreateFile(folder, &recorder);
        CEffectManager::presentViewControllerEffect(d, window->root);
        EXPECT_TRUE(testsupport::waitFor([&] { return d && d->isOnScreen(); }));
        return d;
    }
    // Writes each row as two spaces per indentation level, the text, and a tick if it is checked.
    // A chosen "lessons" at level 2 becomes four spaces followed by "lessons ✓", so one list
    // comparison covers order, depth and choice.
    static QStringList rowTexts(Dialog* d)
    {
        QStringList out;
        for (int i = 0; i < d->currentRowCount(); ++i) {
            const platform::TableViewCell cell = d->m_TableView()->cellForRowAtIndexPath({0, i});
            out << QString(cell.indentationLevel * 2, ' ') + cell.text
                    + (cell.accessory == platform::TableViewCell::Accessory::Checkmark ? " ✓" : "");
        }
        return out;
    }
    // True once the dialog object is deleted and the root presents nothing. It takes a QPointer
    // because a raw pointer would not show the deletion.
    bool closed(const QPointer<Dialog>& d)
    {
        return testsupport::waitFor([&] {
            // Deferred deletions are delivered by hand, so that a dialog released with deleteLater
            // can go while the test is still inside this wait.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !d && !window->root->presentedViewController();
        });
    }
    // The row showing a text, or -1.
    static int rowOf(Dialog* d, const QString& text)
    {
        // Compares the bare text without indentation and returns the first match. The index holds
        // only until rows open, close or reload, so tests look it up again before each tap.
        for (int i = 0; i < d->currentRowCount(); ++i)
            if (d->m_TableView()->cellForRowAtIndexPath({0, i}).text == text)
                return i;
        return -1;
    }
    // A tap through the window on a row, or on its expand button.
    static void tapRow(Dialog* d, int row, bool onExpandButton = false)
    {
        // The row must exist, since a -1 from rowOf() is not caught here.
        platform::TableView* table = d->m_TableView();
        const QRect r = table->rectForRowAtIndexPath({0, row});
        const GIAccordionViewCell cell = d->makeCell({0, row});
        // The button's centre is measured inside the cell, so the row's top left is added to get a
        // viewport point: a centre at (20, 22) in a row starting at (0, 100) is tapped at (20,
        // 122). A plain tap lands 80 pixels in from the right edge, at mid height.
        const QPoint at = onExpandButton ? cell.layoutSubviews(r.size()).expandButton.center().toPoint() + r.topLeft()
                                         : QPoint(r.right() - 80, r.center().y());
        testsupport::tapAt(table->viewport(), at);
    }
    // Keys go to the window and not to a widget, so they reach whichever field has the focus; wait
    // for the focus before calling this. toLatin1 limits it to Latin-1 text, and other names are
    // put in with setText.
    void typeIntoWindow(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(window->window->windowHandle(), c.toLatin1());
    }
    void shoot(const QString& name)
    {
        // The suffix keeps the phone and pad runs from writing the same picture name.
        window->shot(name + (GetParam() == Idiom::Pad ? "-pad" : "-phone"));
    }

    // The folder that the dialog shows as "My Code"; the test folders are made under it.
    QString script;
    // Declared before the window, so it is also destroyed after it.
    CreatedPathRecorder recorder;
    std::unique_ptr<testsupport::ScreenWindow> window;
};

TEST_P(CreateFileDialogTest, ListsTheFoldersOpenedDownToTheChosenFolder)
{
    Dialog* d = open(script + "/lessons");
    ASSERT_TRUE(d);
    // "My Code" and "lessons" start open, so week1 and week2 show. old.svn and a.py have no rows.
    const QStringList start = {"  Learning Material", "  Other Files", "  My Code", "    lessons ✓", "      week1",
                               "      week2", "    tools"};
    EXPECT_EQ(rowTexts(d), start);
    // The name field is the title, with the placeholder, and has the keyboard.
    QLineEdit* field = d->m_TextField();
    ASSERT_TRUE(field);
    EXPECT_EQ(d->m_NavigationItem()->titleView(), field);
    EXPECT_EQ(field->placeholderText(), "Enter a file name (.py)");
    EXPECT_TRUE(testsupport::waitFor([&] { return field->hasFocus(); }));
    EXPECT_TRUE(field->isVisible());
    EXPECT_GT(field->width(), 100);
    EXPECT_EQ(d->m_TableView()->cellForRowAtIndexPath({0, rowOf(d, "lessons")}).detailText, "My Code/lessons");
    EXPECT_FALSE(d->view()->findChild<QWidget*>("m_DownMenuView")) << "no bar of commands";
    EXPECT_FALSE(d->view()->findChild<QWidget*>("pathLabel")) << "no path line of the holding folder";
    shoot("create-file-dialog");

    // A tap chooses a folder without opening it; its expand button opens it.
    tapRow(d, rowOf(d, "Learning Material"));
    // The tap moves the choice and its tick to another group, while the rows open before it stay
    // open.
    EXPECT_EQ(d->m_ChoosePath(), CFunction::getSaveGroupPath("book"));
    EXPECT_EQ(rowTexts(d), QStringList({"  Learning Material ✓", "  Other Files", "  My Code", "    lessons",
                                        "      week1", "      week2", "    tools"}));
    // "lessons" is open from the start, so this tap closes it and its two week folders leave the
    // list. The tick stays on "Learning Material".
    tapRow(d, rowOf(d, "lessons"), true);
    EXPECT_EQ(rowTexts(d),
              QStringList({"  Learning Material ✓", "  Other Files", "  My Code", "    lessons", "    tools"}));
    // Opens "lessons" again, since week2 needs a row before it can be tapped.
    tapRow(d, rowOf(d, "lessons"), true);
    tapRow(d, rowOf(d, "week2"));
    EXPECT_EQ(d->m_ChoosePath(), script + "/lessons/week2");
    // A folder removed meanwhile is not chosen; the list drops it.
    ASSERT_TRUE(QDir(script + "/tools").removeRecursively());
    tapRow(d, rowOf(d, "tools"));
    EXPECT_EQ(d->m_ChoosePath(), script + "/lessons/week2");
    EXPECT_EQ(rowOf(d, "tools"), -1);

    // The language changes while the old dialog is up; that dialog is closed and a new one opened
    // to read the Chinese texts.
    CGlobals::getGlobals()->setLanguageType(1, true);
    // d is a raw pointer and can't tell when the dialog is deleted, so a QPointer is taken before
    // going back.
    QPointer<Dialog> zh = d;
    d->gotoBack();
    ASSERT_TRUE(closed(zh));
    Dialog* chinese = open(script);
    ASSERT_TRUE(chinese);
    EXPECT_EQ(chinese->m_TextField()->placeholderText(), "请输入文件名（.py）");
    EXPECT_TRUE(rowTexts(chinese).contains("  " + CLanguageManager::getGlobalValueByKey("myCode") + " ✓"));
    shoot("create-file-dialog-zh");
    CGlobals::getGlobals()->setLanguageType(2, true);
    // Choosing folders and going back report no path to the delegate.
    EXPECT_TRUE(recorder.paths.isEmpty());
}

// Through the window: the typed name outlives taps on folders and their
// expand buttons, the search lists folders only, and Create makes the
// typed name in the chosen folder.
TEST_P(CreateFileDialogTest, TypedNameOutlivesTapsAndTheSearchFindsFoldersOnly)
{
    ASSERT_TRUE(QDir().mkpath(script + "/weeks old"));
    // Its name matches "week" too, so its absence from the results shows that files are left out.
    ASSERT_TRUE(testsupport::writeFile(script + "/lessons/week1/weekly.py", "w"));
    QPointer<Dialog> d = open(script + "/lessons");
    ASSERT_TRUE(d);
    ASSERT_TRUE(testsupport::waitFor([&] { return d->m_TextField()->hasFocus(); }));
    typeIntoWindow("viaplus");
    ASSERT_EQ(d->m_TextField()->text(), "viaplus");
    tapRow(d, rowOf(d, "tools"));
    tapRow(d, rowOf(d, "lessons"), true);
    EXPECT_EQ(d->m_TextField()->text(), "viaplus");
    EXPECT_TRUE(d->m_TextField()->hasFocus()) << "the name field keeps the keyboard";
    // The expand button of "lessons" was tapped after "tools" was chosen, and the choice has not
    // moved.
    EXPECT_EQ(d->m_ChoosePath(), script + "/tools");

    // The search: folders only, each a row that can be chosen.
    QLineEdit* search = d->m_SearchBar()->textField();
    testsupport::tapAt(search);
    ASSERT_TRUE(testsupport::waitFor([&] { return search->hasFocus(); }));
    typeIntoWindow("week");
    // Both flags are needed: the list is read when the search is on and its rows are finished.
    ASSERT_TRUE(testsupport::waitFor([&] { return d->isInSearch() && !d->isMakingSearchRows(); }));
    QStringList found;
    for (int i = 0; i < d->currentRowCount(); ++i)
        found << d->getTheNode({0, i})->filename();
    // Sorted so that the check does not depend on the order in which the search finds the folders.
    found.sort();
    EXPECT_EQ(found, QStringList({"week1", "week2", "weeks old"}));
    tapRow(d, rowOf(d, "week2"));
    EXPECT_EQ(d->m_ChoosePath(), script + "/lessons/week2");
    EXPECT_EQ(d->m_TextField()->text(), "viaplus");
    shoot("create-file-dialog-search");

    QWidget* create = d->m_NavigationItem()->rightBarButtonItem()->widget();
    ASSERT_TRUE(create && create->isVisible());
    testsupport::tapAt(create);
    ASSERT_TRUE(closed(d));
    // The folder chosen among the search results is the one used, and "viaplus" gains the .py
    // ending.
    EXPECT_EQ(recorder.paths, QStringList{script + "/lessons/week2/viaplus.py"});
}

// The chosen folder's row is highlighted, and the highlight stays on it
// when rows open, close or are searched above it.
TEST_P(CreateFileDialogTest, TheChosenRowIsHighlightedThroughEveryReload)
{
    QPointer<Dialog> d = open(script + "/lessons");
    ASSERT_TRUE(d);
    platform::TableView* table = d->m_TableView();
    // Gives the text of the selected row if exactly one is selected. An empty string therefore
    // means either none or several.
    auto highlighted = [&] {
        const QList<platform::IndexPath> rows = table->indexPathsForSelectedRows();
        return rows.size() == 1 ? d->m_TableView()->cellForRowAtIndexPath(rows.first()).text : QString();
    };
    // The row's own pixels, left of its text: the highlight, or the plain ground.
    auto rowGround = [&](const QString& text) {
        // The row is looked up by its text on each call, and a new picture is taken, so the colour
        // is that of the row's present place.
        const QRect r = table->rectForRowAtIndexPath({0, rowOf(d, text)});
        const QImage shot = window->shot("create-file-row");
        return shot.pixelColor(testsupport::windowPoint(table->viewport(), QPoint(r.left() + 4, r.top() + 4)));
    };
    EXPECT_EQ(highlighted(), "lessons") << "the start folder";
    // Taken while "tools" is not chosen, so it can serve as the unlit colour for the later
    // comparisons.
    const QColor plain = rowGround("tools");
    EXPECT_NE(rowGround("lessons"), plain);

    tapRow(d, rowOf(d, "tools"));
    EXPECT_EQ(highlighted(), "tools");
    EXPECT_NE(rowGround("tools"), plain);
    EXPECT_EQ(rowGround("lessons"), plain);
    // Rows opened and closed above it move it down and up: it stays lit.
    tapRow(d, rowOf(d, "lessons"), true);
    EXPECT_EQ(highlighted(), "tools");
    // Closing "lessons" removed two rows and moved "tools" from index 6 to 4; opening it moves
    // "tools" back to 6. A highlight tied to the index would end up on another row.
    tapRow(d, rowOf(d, "lessons"), true);
    EXPECT_EQ(highlighted(), "tools");
    EXPECT_NE(rowGround("tools"), plain);
    // Out of sight in the search's rows: nothing lit.
    QLineEdit* search = d->m_SearchBar()->textField();
    testsupport::tapAt(search);
    typeIntoWindow("week");
    ASSERT_TRUE(testsupport::waitFor([&] { return d->isInSearch() && !d->isMakingSearchRows(); }));
    // "tools" does not match "week", so the chosen folder has no row here to highlight.
    EXPECT_EQ(highlighted(), QString());
    tapRow(d, rowOf(d, "week1"));
    EXPECT_EQ(highlighted(), "week1");
    shoot("create-file-dialog-chosen");
}

TEST_P(CreateFileDialogTest, CreateClosesTheDialogAndNamesTheFile)
{
    struct Case {
        QString typed;
        QString name; // empty: the default name
    };
    // A name without an ending gains .py, a name with one keeps it, and spaces and characters
    // outside Latin-1 are kept as typed.
    const Case cases[] = {{"notes", "notes.py"}, {"a.txt", "a.txt"}, {"数据 🐍", "数据 🐍.py"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The cases share one recorder, so it is emptied to make the count below belong to this
        // case alone.
        recorder.paths.clear();
        QPointer<Dialog> d = open(script + "/lessons");
        ASSERT_TRUE(d);
        d->m_TextField()->setText(c.typed);
        QTest::keyClick(d->m_TextField(), Qt::Key_Return);
        ASSERT_TRUE(closed(d));
        // A fatal check, because first() must not be called on an empty list.
        ASSERT_EQ(recorder.paths.size(), 1);
        const QString path = recorder.paths.first();
        EXPECT_EQ(QFileInfo(path).path(), script + "/lessons");
        // The default name carries a number that the test does not fix, so it is matched by
        // pattern, as in Untitled12.py.
        if (!c.name.isEmpty())
            EXPECT_EQ(QFileInfo(path).fileName(), c.name);
        else
            EXPECT_TRUE(QFileInfo(path).fileName().contains(QRegularExpression("^Untitled\\d+\\.py$")))
                << path.toStdString();
        // The dialog writes nothing itself.
        EXPECT_FALSE(QFileInfo::exists(path));
    }

    // A path for a name is refused; the dialog stays for another try.
    const std::pair<QString, QString> refused[] = {
        {QStringLiteral("../up.py"), QStringLiteral("nameHasSlash")},
        {QStringLiteral("sub/x.py"), QStringLiteral("nameHasSlash")},
        {QStringLiteral(".."), QStringLiteral("fileNameError")},
    };
    // ".." holds no slash and so gets a different notice from the two names that do.
    for (const auto& [typed, notice] : refused) {
        SCOPED_TRACE(typed.toStdString());
        recorder.paths.clear();
        QPointer<Dialog> d = open(script);
        ASSERT_TRUE(d);
        d->m_TextField()->setText(typed);
        d->startOperation();
        EXPECT_EQ(CNotifyController::getNotifyController()->m_NotifyLabel()->text(),
                  CLanguageManager::getGlobalValueByKey(notice));
        EXPECT_TRUE(recorder.paths.isEmpty());
        EXPECT_TRUE(d->isOnScreen());
        // Closed before the next round, which presents a new dialog on the same root.
        d->gotoBack();
        ASSERT_TRUE(closed(d));
    }
    EXPECT_TRUE(recorder.paths.isEmpty());

    // The chosen folder gone before Create: the dialog and the name stay,
    // and the notice names the folder.
    ASSERT_TRUE(QDir().mkpath(script + "/goes"));
    QPointer<Dialog> d = open(script + "/goes");
    ASSERT_TRUE(d);
    d->m_TextField()->setText(QStringLiteral("kept"));
    // Removed after the dialog has opened on it, so the folder is still the chosen one when Return
    // is pressed.
    ASSERT_TRUE(QDir(script + "/goes").removeRecursively());
    QTest::keyClick(d->m_TextField(), Qt::Key_Return);
    EXPECT_EQ(CNotifyController::getNotifyController()->m_NotifyLabel()->text(),
              CLanguageManager::getGlobalValueByKey("fileMissing").arg("goes"));
    EXPECT_TRUE(recorder.paths.isEmpty());
    EXPECT_TRUE(d->isOnScreen());
    EXPECT_EQ(d->m_TextField()->text(), QStringLiteral("kept"));
    d->gotoBack();
    ASSERT_TRUE(closed(d));
}

// The lambda gives the two runs readable endings, Phone and Pad, in place of the index gtest would
// use.
INSTANTIATE_TEST_SUITE_P(Idioms, CreateFileDialogTest, ::testing::Values(Idiom::Phone, Idiom::Pad),
                         [](const auto& info) { return info.param == Idiom::Pad ? "Pad" : "Phone"; });

} // namespace
