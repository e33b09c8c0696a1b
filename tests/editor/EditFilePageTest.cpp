// The single-file page on real files: loading, autosave, the question on
// leaving and the previous and next files of the folder.
#include "editor/CCodeDocument.h"
#include "editor/CEditFileController.h"
#include "editor/CLineNumTextView.h"
#include "editor/CUITextViewHighlighting.h"
#include "foundation/CAppScreens.h"
#include "foundation/CGlobals.h"
#include "foundation/CUseOpForPubFuncs.h"
#include "foundation/CUserOpToFlush.h"
#include "platform/AlertController.h"
#include "platform/Button.h"
#include "platform/UserDefaults.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <memory>

namespace {

class EditFilePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standard().reset();
        testsupport::resetHome();
        CGlobals::resetForTesting();
        CAppScreens::registerAll();
        const bool phone = qEnvironmentVariable("TARNVEL_DEVICE") == QLatin1String("phone");
        window = std::make_unique<testsupport::ScreenWindow>(phone ? platform::Device::Idiom::Phone
                                                                   : platform::Device::Idiom::Pad);
        folder = dir.path() + QStringLiteral("/code");
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    void TearDown() override { window.reset(); }

    QString file(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder + QLatin1Char('/') + name;
        EXPECT_TRUE(testsupport::writeFile(path, bytes));
        return path;
    }
    // Opens the page the way the file manager does; waits for its text.
    CEditFileController* open(const QString& path, bool editable)
    {
        CUseOpForPubFuncs::showEditFileController(editable, path, window->root);
        CEditFileController* page = nullptr;
        const bool shown = testsupport::waitFor([&] {
            page = dynamic_cast<CEditFileController*>(window->root->presentedViewController());
            return page && page->isViewLoaded() && page->document() && page->document()->isLoaded();
        });
        EXPECT_TRUE(shown) << "the page with the file's text did not come up";
        return shown ? page : nullptr;
    }
    static void type(CEditFileController* page, const QString& more)
    {
        CUITextViewHighlighting* tv = page->m_EnterTextView()->getTextView();
        QTextCursor cursor = tv->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(more);
    }
    static platform::AlertController* question()
    {
        platform::AlertController* alert = nullptr;
        testsupport::waitFor([&] { return (alert = platform::AlertController::topAlert()) != nullptr; });
        return alert;
    }
    bool gone() const
    {
        return testsupport::waitFor([&] { return window->root->presentedViewController() == nullptr; });
    }

    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<testsupport::ScreenWindow> window;
};

TEST_F(EditFilePage, AutosaveWritesAChangedTextOnceAndRetriesAFailedWrite)
{
    const QString path = file(QStringLiteral("a.py"), "print(1)\n");
    CEditFileController* page = open(path, true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_EnterTextView()->text(), "print(1)\n");
    window->shot(QStringLiteral("editFilePage"));
    EXPECT_FALSE(page->m_EnterTextView()->getTextView()->isReadOnly());
    ASSERT_NE(page->m_Timer(), nullptr);
    EXPECT_EQ(page->m_Timer()->interval(), 30000);
    EXPECT_EQ(CEditFileController::getEditFileController(), page);

    EXPECT_FALSE(page->doAutoSave()) << "an unchanged text is not written";
    type(page, QStringLiteral("# 中文 😀\n"));
    EXPECT_TRUE(page->doAutoSave());
    EXPECT_EQ(testsupport::readFile(path), QStringLiteral("print(1)\n# 中文 😀\n").toUtf8());
    EXPECT_FALSE(page->doAutoSave()) << "a second tick without a change writes nothing";

    // The folder goes: the write fails, the text stays changed for the next tick.
    type(page, QStringLiteral("x = 2\n"));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_FALSE(page->doAutoSave());
    EXPECT_TRUE(page->document()->canSave());
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(page->doAutoSave());
    EXPECT_EQ(testsupport::readFile(path), QStringLiteral("print(1)\n# 中文 😀\nx = 2\n").toUtf8());
}

TEST_F(EditFilePage, ReadOnlyPageNeitherEditsNorSaves)
{
    const QString path = file(QStringLiteral("lesson.txt"), "read me\n");
    CEditFileController* page = open(path, false);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_Timer(), nullptr);
    EXPECT_TRUE(page->m_EnterTextView()->getTextView()->isReadOnly());
    type(page, QStringLiteral("changed"));
    EXPECT_FALSE(page->doSave());
    page->gotoBack();
    EXPECT_TRUE(gone()) << "a read-only page leaves without a question";
    EXPECT_EQ(testsupport::readFile(path), "read me\n");
}

TEST_F(EditFilePage, LeavingWithChangesAsks)
{
    struct Case {
        const char* name;
        const char* button;
        bool folderWritable;
        QByteArray fileAfter;
        bool leaves;
    };
    const Case cases[] = {
        {"cancel drops the changes", "cancel", true, "old\n", true},
        {"sure saves them", "sure", true, "old\nnew\n", true},
        {"a failed save keeps the page", "sure", false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = file(QStringLiteral("b.py"), "old\n");
        CEditFileController* page = open(path, true);
        ASSERT_NE(page, nullptr);
        type(page, QStringLiteral("new\n"));
        if (!c.folderWritable)
            ASSERT_TRUE(QDir(folder).removeRecursively());
        page->gotoBack();
        platform::AlertController* alert = question();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), testsupport::text("isSave"));
        alert->pressAction(alert->indexOfAction(testsupport::text(c.button)));
        if (c.leaves) {
            EXPECT_TRUE(gone());
            EXPECT_EQ(testsupport::readFile(path), c.fileAfter);
            EXPECT_EQ(CEditFileController::getEditFileController(), nullptr);
            continue;
        }
        // The failure is told; the text stays and leaving asks again.
        EXPECT_TRUE(testsupport::waitFor([] {
            platform::AlertController* top = platform::AlertController::topAlert();
            return top && top->message().startsWith(testsupport::text("saveFailed"));
        }));
        EXPECT_EQ(window->root->presentedViewController(), page);
        EXPECT_TRUE(page->document()->canSave());
        for (platform::AlertController* a : platform::AlertController::visibleAlerts())
            a->pressAction(0);
        ASSERT_TRUE(QDir().mkpath(folder));
        page->gotoBack();
        alert = question();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->message(), testsupport::text("isSave"));
        alert->pressAction(alert->indexOfAction(testsupport::text("sure")));
        EXPECT_TRUE(gone());
        EXPECT_EQ(testsupport::readFile(path), "old\nnew\n");
    }
}

TEST_F(EditFilePage, WordListAndColourBroadcastsReachTheCurrentPage)
{
    CEditFileController* page = open(file(QStringLiteral("c.py"), "x = 1\n"), true);
    ASSERT_NE(page, nullptr);
    CUserOpToFlush::flushHadChangeParserUnitLists();
    CUserOpToFlush::flushHadChangeColorOrFont();
    EXPECT_TRUE(page->isChangeTextParserUnitList());
    EXPECT_TRUE(page->isChangeLineTextColorOrFont());
    // Shown again: both applied and cleared.
    page->viewDidAppear(false);
    EXPECT_FALSE(page->isChangeTextParserUnitList());
    EXPECT_FALSE(page->isChangeLineTextColorOrFont());
    page->gotoBack();
    ASSERT_TRUE(gone());
    EXPECT_EQ(CEditFileController::getEditFileController(), nullptr);
}

TEST_F(EditFilePage, PreviousAndNextWalkTheFolderTextFiles)
{
    file(QStringLiteral("a.py"), "a\n");
    file(QStringLiteral("b.txt"), "b\n");
    file(QStringLiteral("c.py"), "c\n");
    file(QStringLiteral("picture.png"), "not text");
    CEditFileController* page = open(folder + QStringLiteral("/b.txt"), true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->theFileNames(), QStringList({"a.py", "b.txt", "c.py"}));

    struct Step {
        bool next;
        const char* shown;
        bool latestEnabled;
        bool nextEnabled;
    };
    const Step steps[] = {
        {false, "a\n", false, true}, // to the first file
        {false, "a\n", false, true}, // nothing before it
        {true, "b\n", true, true},   {true, "c\n", true, false}, // to the last file
        {true, "c\n", true, false},  // nothing after it
    };
    for (const Step& s : steps) {
        if (s.next)
            page->gotoNext();
        else
            page->gotoLastest();
        ASSERT_TRUE(testsupport::waitFor([&] { return page->document()->isLoaded(); }));
        EXPECT_EQ(page->m_EnterTextView()->text(), QString::fromLatin1(s.shown));
        EXPECT_EQ(page->m_LatestButton()->isEnabled(), s.latestEnabled) << s.shown;
        EXPECT_EQ(page->m_NextButton()->isEnabled(), s.nextEnabled) << s.shown;
    }

    // A changed text is saved before another file shows.
    type(page, QStringLiteral("more\n"));
    page->gotoLastest();
    ASSERT_TRUE(testsupport::waitFor([&] { return page->document()->isLoaded(); }));
    EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/c.py")), "c\nmore\n");
    EXPECT_EQ(page->m_EnterTextView()->text(), "b\n");
}

} // namespace
