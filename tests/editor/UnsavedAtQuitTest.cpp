// A quit never drops a text it could not save: closing the window asks
// first; an end the app cannot question (SIGTERM) keeps the text in the
// home, and the next start offers it back.
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Application.h"
#include "tests/editor/EditorScreenFixture.h"
#include "tests/support/ControlledApp.h"
#include "tests/support/Texts.h"

#include <QDir>
#include <QPointer>
#include <QTest>
#include <QTextCursor>

namespace {

class UnsavedAtQuit : public EditorScreenFixture {};

TEST_F(UnsavedAtQuit, ClosingTheWindowAsksFirst)
{
    const QString folder = scriptFolder() + QStringLiteral("/gone");
    const QString path = folder + QStringLiteral("/kept.py");
    ASSERT_TRUE(testsupport::writeFile(path, "x = 1\n"));
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    platform::Window* window = m_App->m_Window();
    // Saved texts close at once: nothing to ask.
    editor->chooseOneFullPath(path, true);
    CProgramTab* tab = editor->selectedTab();
    ASSERT_TRUE(loaded(tab));
    CUITextViewHighlighting* tv = tab->lineNumTextView()->getTextView();
    tv->setFocus();
    tv->userChange(tv->document()->characterCount() - 1, 0, QStringLiteral("y = 2\n"));
    tv->moveCursor(QTextCursor::End);
    ASSERT_TRUE(QDir(folder).removeRecursively());

    const QString question = testsupport::text("quitWithUnsaved").arg(QStringLiteral("\"kept.py\""));
    auto askedOnClose = [&]() -> platform::AlertController* {
        window->close();
        platform::AlertController* alert = nullptr;
        testsupport::waitFor([&] {
            for (platform::AlertController* a : platform::AlertController::visibleAlerts()) {
                if (a->message() == question)
                    alert = a;
            }
            return alert != nullptr;
        });
        return alert;
    };
    QPointer<platform::AlertController> alert = askedOnClose();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Return never quits: while the code has the keyboard it goes there,
    // and on the question it cancels.
    ASSERT_TRUE(testsupport::waitFor([&] { return alert->isOnScreen() && !window->isInTransition(); }));
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(platform::AlertController::topAlert(), alert.data());
    EXPECT_EQ(tab->lineNumTextView()->text(), QStringLiteral("x = 1\ny = 2\n\n"));
    testsupport::tapAt(alert->view()->findChild<QWidget*>(QStringLiteral("AlertMessage")));
    ASSERT_TRUE(testsupport::waitFor([&] { return alert->view()->hasFocus(); }));
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitFor([&] { return !alert; }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(platform::Application::shared().isTerminating());

    alert = askedOnClose();
    ASSERT_NE(alert, nullptr);
    alert->pressAction(alert->indexOfAction(testsupport::text("quitAnyway")));
    EXPECT_TRUE(testsupport::waitFor([&] { return !window->isVisible(); }));
}

// The real app: a save that failed (the file's folder was deleted), then
// SIGTERM; the next start offers the text, and Open writes it beside the
// file, or among the app's files when the folder is gone, and opens it.
TEST(UnsavedAtQuitApp, TextWhoseSaveFailedIsKeptAtSigtermAndOfferedAtTheNextStart)
{
    QTemporaryDir home;
    QTemporaryDir work;
    const QString folder = work.path() + QStringLiteral("/gone");
    const QString path = folder + QStringLiteral("/kept.py");
    ASSERT_TRUE(testsupport::writeFile(path, "x = 1\n"));
    const QString recovery = home.path() + QStringLiteral("/Library/Recovery");
    {
        ControlledApp app(home.path());
        ASSERT_TRUE(app.start());
        ASSERT_TRUE(testsupport::waitFor([&] { return app.ask(QStringLiteral("tab")).endsWith(" loaded saved"); }));
        ASSERT_EQ(app.ask(QStringLiteral("open ") + path), QStringLiteral("ok"));
        ASSERT_TRUE(testsupport::waitFor([&] { return app.ask(QStringLiteral("tab")) == path + " loaded saved"; }));
        ASSERT_TRUE(testsupport::waitFor([&] { return app.ask(QStringLiteral("moving")) == QStringLiteral("no"); }));
        ASSERT_EQ(app.ask(QStringLiteral("scratch x = 1\\ny = 2\\n")), QStringLiteral("ok"));
        ASSERT_EQ(app.ask(QStringLiteral("tab")), path + " loaded changed");
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(app.quit()) << "SIGTERM ends the app in order";
    }
    EXPECT_EQ(QDir(recovery).entryList(QDir::Files | QDir::Hidden).size(), 1);

    ControlledApp again(home.path());
    ASSERT_TRUE(again.start());
    const QString offer = testsupport::text("recoveredText").arg("kept.py", "kept (recovered).py");
    ASSERT_TRUE(testsupport::waitFor([&] { return again.ask(QStringLiteral("message")) == offer; }))
        << again.ask(QStringLiteral("message")).toStdString();
    ASSERT_EQ(again.ask(QStringLiteral("tap ") + testsupport::text("open")), QStringLiteral("ok"));
    const QString restored = home.path() + QStringLiteral("/Documents/KeepData/otherfiles/kept (recovered).py");
    EXPECT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(restored) == "x = 1\ny = 2\n"; }));
    // The kept copy goes once the restored file is written, a step after it
    // appears: the app is another process.
    EXPECT_TRUE(testsupport::waitFor([&] { return QDir(recovery).entryList(QDir::Files | QDir::Hidden).isEmpty(); }))
        << QDir(recovery).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    EXPECT_TRUE(again.quit());
}

} // namespace
