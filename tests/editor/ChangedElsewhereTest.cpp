// A file open in a tab and changed outside the editor (another program, an
// upload through the app's own FTP or web server): a tab without edits
// takes the new file; a tab with edits writes nothing, by its autosave or
// by Ctrl+S, until the user has chosen what to keep.
#include "editor/screens/CDocumentStore.h"
#include "editor/text/CCodeDocument.h"
#include "platform/widgets/AlertController.h"
#include "tests/editor/EditorScreenFixture.h"
#include "tests/support/Texts.h"
#include "tests/support/WindowInput.h"
#include "transfer/engine/CUseFtpServer.h"
#include "transfer/screens/CUseHttpServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace {

// The ways a file is changed behind the editor's back, and the two ways a save is set off. The
// first test pairs each with each, which makes its six cases.
enum class Outside { Program, Ftp, Http };
enum class Save { AutoSave, CtrlS };

class ChangedElsewhere : public EditorScreenFixture {
protected:
    void SetUp() override
    {
        EditorScreenFixture::SetUp();
        // Port 0 lets the system pick a free port, so a test run does not clash with a server
        // already on the machine. The port really taken is asked for later through listeningPort.
        CUseFtpServer::setListenForTesting(QStringLiteral("127.0.0.1"), 0);
        CUseHttpServer::setListenForTesting(QStringLiteral("127.0.0.1"), 0);
    }
    void TearDown() override
    {
        // The listen settings are static and outlast the fixture: without putting the usual ports
        // back, later tests in this process would go on with the loopback address and a random
        // port.
        CUseFtpServer::stopFtpServer();
        CUseHttpServer::stopHttpServer();
        CUseFtpServer::setListenForTesting({}, CUseFtpServer::kFtpPort);
        CUseHttpServer::setListenForTesting({}, CUseHttpServer::kHttpPort);
        EditorScreenFixture::TearDown();
    }

    // Changes the file from outside the editor; true once it holds bytes.
    bool change(Outside how, const QString& path, const QByteArray& bytes)
    {
        // Both uploads pass on only the file's name, so `path` has to lie directly in the folder
        // the servers were started with.
        const QString name = QFileInfo(path).fileName();
        switch (how) {
        case Outside::Program: {
            // Written in place, as many programs do.
            const testsupport::ProcessResult r = testsupport::python(
                QStringLiteral("import sys\nopen(sys.argv[1], 'wb').write(sys.argv[2].encode())\n"),
                {path, QString::fromUtf8(bytes)});
            EXPECT_EQ(r.exitCode, 0) << r.err.constData();
            break;
        }
        case Outside::Ftp: {
            // storbinary returns the server's last reply, so a printed 226 means that the upload
            // was finished before the file is compared.
            const testsupport::ProcessResult r = testsupport::python(
                QStringLiteral("import ftplib, io, sys\n"
                               "f = ftplib.FTP()\n"
                               "f.connect('127.0.0.1', int(sys.argv[1]), timeout=30)\n"
                               "f.login('a', 'b')\n"
                               "print(f.storbinary('STOR ' + sys.argv[2], io.BytesIO(sys.argv[3].encode())))\n"
                               "f.quit()\n"),
                {QString::number(CUseFtpServer::listeningPort()), name, QString::fromUtf8(bytes)});
            EXPECT_EQ(r.out, QByteArray("226 Transfer complete.\n")) << r.err.constData();
            break;
        }
        case Outside::Http: {
            // curl sends the name of the local file along, so the bytes are first put in a file of
            // the same name in a separate folder.
            const QString local = m_Outside.filePath(name);
            EXPECT_TRUE(testsupport::writeFile(local, bytes));
            CUseHttpServer* http = CUseHttpServer::instance(CUseHttpServer::Kind::Transfer);
            // The -w option prints the status code after the page, which is why the output is
            // checked by its end. The limit of 30 seconds keeps a stuck transfer from hanging the
            // test.
            const testsupport::ProcessResult r = testsupport::run(
                QStringLiteral("curl"),
                {QStringLiteral("-s"), QStringLiteral("-m"), QStringLiteral("30"), QStringLiteral("-w"),
                 QStringLiteral("\n%{http_code}"), QStringLiteral("-F"), QStringLiteral("file=@") + local,
                 QStringLiteral("http://127.0.0.1:%1/").arg(http->listeningPort())});
            EXPECT_TRUE(r.out.endsWith("\n200")) << r.out.constData() << r.err.constData();
            break;
        }
        }
        return testsupport::readFile(path) == bytes;
    }

    void save(CTextEditController* editor, Save how)
    {
        if (how == Save::CtrlS) {
            // The shortcut is sent to the window, so the text view needs the focus first to be
            // where the key arrives.
            editor->selectedTab()->lineNumTextView()->getTextView()->setFocus();
            testsupport::keyWithNoTurn(m_App->m_Window()->windowHandle(), Qt::Key_S, QStringLiteral("s"),
                                       Qt::ControlModifier);
        } else {
            // Firing the timer's signal by name saves waiting for its interval; QTimer keeps that
            // signal private, so it cannot be emitted directly from here.
            QMetaObject::invokeMethod(editor->m_Timer(), "timeout");
        }
    }

    static platform::AlertController* question(const QString& name)
    {
        platform::AlertController* alert = nullptr;
        // The question may come some turns of the event loop after the save, and another alert may
        // be on top until then, so the wait is for the exact message.
        testsupport::waitFor([&] {
            alert = platform::AlertController::topAlert();
            return alert && alert->message() == testsupport::text("fileChangedElsewhere").arg(name);
        });
        return alert;
    }

    // Launches to the scratch tab, types "mine" at its start, changes its
    // file elsewhere and saves: the question that follows (null when
    // something on the way failed). `mine` gets the tab's text as typed.
    platform::AlertController* askAboutEditedScratch(CProgramTab*& scratch, QByteArray* mine = nullptr)
    {
        CTextEditController* editor = launch();
        scratch = editor ? editor->selectedTab() : nullptr;
        // The later steps need the scratch tab selected and its file loaded; an edit before that
        // would not be an edit of the file's text.
        if (!scratch || scratch->fullPath() != CTextEditController::getAutoSaveScriptFullPath() || !loaded(scratch))
            return nullptr;
        CUITextViewHighlighting* tv = scratch->lineNumTextView()->getTextView();
        tv->setFocus();
        // The text goes in as a user's edit, which is what makes the tab one with edits; a tab
        // without them would take the file and never ask.
        if (!tv->userChange(0, 0, QStringLiteral("mine\n")))
            return nullptr;
        // Read before the file changes and the question is answered, since two of the three
        // answers replace the tab's text.
        if (mine)
            *mine = scratch->lineNumTextView()->text().toUtf8();
        if (!change(Outside::Program, scratch->fullPath(), "outside\n"))
            return nullptr;
        // The tab now differs from its file on both sides, so this save has to ask rather than
        // write.
        save(editor, Save::CtrlS);
        return question(scratch->title());
    }

    // Holds the source files of web uploads, kept out of the served folder so that they do not
    // appear among the user's scripts.
    QTemporaryDir m_Outside;
};

// Each case runs two rounds on the same open tab: one without edits, where the new file is taken
// silently, and one with edits, where a question must come and gets one of three answers. Every
// case has to end with a tab without edits and no alert on screen, since the next one starts from
// there.
TEST_F(ChangedElsewhere, ATabWithoutEditsTakesTheFileAndOneWithEditsAsks)
{
    const QString folder = scriptFolder();
    const QString path = folder + QStringLiteral("/changed.py");
    ASSERT_TRUE(testsupport::writeFile(path, "v1\n"));
    CTextEditController* editor = launch();
    ASSERT_NE(editor, nullptr);
    // Both servers serve the script folder, so an upload named changed.py overwrites the very file
    // that is open in the tab.
    ASSERT_TRUE(CUseFtpServer::startFtpServer(folder));
    ASSERT_TRUE(CUseHttpServer::startHttpServer(nullptr, folder));
    editor->chooseOneFullPath(path, true);
    CProgramTab* tab = editor->selectedTab();
    ASSERT_EQ(tab->fullPath(), path);
    ASSERT_TRUE(loaded(tab));
    CLineNumTextView* view = tab->lineNumTextView();
    auto typeAtEnd = [&](const QString& text) {
        CUITextViewHighlighting* tv = view->getTextView();
        tv->setFocus();
        // The character count includes the document's final paragraph end, so one less is the last
        // position where text can go in.
        tv->userChange(tv->document()->characterCount() - 1, 0, text);
    };
    auto settled = [&](const QByteArray& file) {
        // Three things have to hold at once: the load is over, the text is the file's, and the tab
        // no longer counts as edited. The text alone could match while the tab is still marked as
        // changed.
        return testsupport::waitFor([&] {
            return tab->isLoaded() && view->text() == QString::fromUtf8(file) && !view->getIsChangeText();
        });
    };

    struct Case {
        Outside outside;
        Save save;
        const char* name;
    };
    const Case cases[] = {
        {Outside::Program, Save::AutoSave, "another program, autosave"},
        {Outside::Program, Save::CtrlS, "another program, Ctrl+S"},
        {Outside::Ftp, Save::AutoSave, "FTP upload, autosave"},
        {Outside::Ftp, Save::CtrlS, "FTP upload, Ctrl+S"},
        {Outside::Http, Save::AutoSave, "web upload, autosave"},
        {Outside::Http, Save::CtrlS, "web upload, Ctrl+S"},
    };
    const char* answers[] = {"takeFileVersion", "keepMyVersion", "saveMineAsCopy"};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without edits: the tab takes the file, unasked.
        QByteArray file = "outside " + QByteArray::number(++round) + "\n";
        // The counter makes each content new, such as `outside 1` and then `outside 2`, so a
        // change missed by the editor cannot pass for one it took.
        ASSERT_TRUE(change(c.outside, path, file));
        EXPECT_TRUE(settled(file));
        // A save right after the file was taken must neither ask nor write back older text.
        save(editor, c.save);
        EXPECT_TRUE(settled(file));
        EXPECT_EQ(platform::AlertController::topAlert(), nullptr);

        // With edits: nothing is written until the user answers.
        typeAtEnd(QStringLiteral("mine\n"));
        const QString mine = QString::fromUtf8(file) + QStringLiteral("mine\n");
        file = "outside " + QByteArray::number(++round) + "\n";
        ASSERT_TRUE(change(c.outside, path, file));
        save(editor, c.save);
        // The second save comes while the question is open and must not bring up another one.
        save(editor, c.save);
        platform::AlertController* alert = question(QStringLiteral("changed.py"));
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(platform::AlertController::visibleAlerts().size(), 1);
        // While the question waits, both versions are still there: the file has the outside text
        // and the tab has the user's.
        EXPECT_EQ(testsupport::readFile(path), file);
        EXPECT_EQ(view->text(), mine);
        // The counter is even here, from 2 to 12, so half of it modulo 3 runs 1, 2, 0, 1, 2, 0.
        // The first case keeps the user's version, the second saves a copy, the third takes the
        // file, and the last three repeat this: each answer is tried twice.
        const QString answer = QString::fromLatin1(answers[round / 2 % 3]);
        SCOPED_TRACE(answer.toStdString());
        alert->pressAction(alert->indexOfAction(testsupport::text(answer.toLatin1().constData())));
        if (answer == "keepMyVersion") {
            // Keeping the user's version is the one answer that writes over the file. The tab must
            // also stop counting as edited, or the next case would start with a question.
            EXPECT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(path) == mine.toUtf8(); }));
            EXPECT_TRUE(settled(mine.toUtf8()));
        } else {
            EXPECT_TRUE(settled(file));
            EXPECT_EQ(testsupport::readFile(path), file);
        }
        if (answer == "saveMineAsCopy") {
            const QString copy = folder + QStringLiteral("/changed copy.py");
            // The copy lies beside the original under the name with " copy" added, and holds the
            // text the tab had before it took the file.
            EXPECT_EQ(testsupport::readFile(copy), mine.toUtf8());
            platform::AlertController* told = platform::AlertController::topAlert();
            ASSERT_NE(told, nullptr);
            EXPECT_EQ(told->message(), testsupport::text("savedAsCopy").arg("changed copy.py"));
            told->pressAction(0);
            // Two of the cases make a copy; the second would get a numbered name if the first were
            // still there.
            ASSERT_TRUE(QFile::remove(copy));
        }
        // An alert still on its way out would make the next round's check for no alert fail.
        ASSERT_TRUE(testsupport::waitFor([] { return platform::AlertController::topAlert() == nullptr; }));
    }
}

// The scratch tab's file has a name of the app's own: the question names
// the tab as the user knows it.
TEST_F(ChangedElsewhere, TheQuestionNamesTheScratchTabByItsTitle)
{
    CProgramTab* scratch = nullptr;
    platform::AlertController* alert = askAboutEditedScratch(scratch);
    ASSERT_NE(alert, nullptr);
    // The expected name is the tab's title from the app's texts, not the name of the file on disk.
    EXPECT_EQ(alert->message(), testsupport::text("fileChangedElsewhere").arg(testsupport::text("codeModel")));
    EXPECT_EQ(testsupport::readFile(scratch->fullPath()), "outside\n");
    alert->pressAction(alert->indexOfAction(testsupport::text("takeFileVersion")));
    EXPECT_TRUE(testsupport::waitFor([&] { return scratch->lineNumTextView()->text() == QStringLiteral("outside\n"); }));
}

// The scratch file sits in a folder of the app's own: the user's copy goes
// among the user's scripts under the tab's title, beside nothing it
// replaces, and the notice says where.
TEST_F(ChangedElsewhere, TheScratchTabsCopyGoesAmongTheUsersScriptsAndTheNoticeSaysWhere)
{
    // The first name the copy would take is already used by another file, so the copy has to go to
    // "copy 2" and leave that file as it is.
    const QString taken = scriptFolder() + QLatin1Char('/') + testsupport::text("codeModel") + QStringLiteral(" copy.py");
    ASSERT_TRUE(testsupport::writeFile(taken, "someone's\n"));
    CProgramTab* scratch = nullptr;
    QByteArray mine;
    platform::AlertController* alert = askAboutEditedScratch(scratch, &mine);
    ASSERT_NE(alert, nullptr);
    // The buttons carry their action's index in their object name, so the tap can go through the
    // real button instead of calling the action.
    auto* copyButton = alert->view()->findChild<QAbstractButton*>(
        QStringLiteral("AlertButton%1").arg(alert->indexOfAction(testsupport::text("saveMineAsCopy"))));
    ASSERT_NE(copyButton, nullptr);
    testsupport::tapAt(copyButton);

    const QString copy = scriptFolder() + QLatin1Char('/') + testsupport::text("codeModel") + QStringLiteral(" copy 2.py");
    platform::AlertController* told = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        // The question itself may still be on top just after the tap; only a different alert can
        // be the notice.
        told = platform::AlertController::topAlert();
        return told && told != alert;
    }));
    EXPECT_EQ(told->message(),
              testsupport::text("savedAsCopyIn").arg(QFileInfo(copy).fileName(), testsupport::text("myCode")));
    EXPECT_EQ(testsupport::readFile(copy), mine);
    EXPECT_EQ(testsupport::readFile(taken), "someone's\n");
    // The app's own folder must still hold the scratch file and nothing else, which shows that no
    // copy was left there.
    EXPECT_EQ(QDir(QFileInfo(scratch->fullPath()).absolutePath()).entryList(QDir::Files),
              QStringList{QFileInfo(scratch->fullPath()).fileName()});
    // Once the user's text is safe in the copy, the tab goes on with the file's version.
    EXPECT_TRUE(testsupport::waitFor([&] { return scratch->lineNumTextView()->text() == QStringLiteral("outside\n"); }));
    told->pressAction(0);
}

// The question comes on its own while the user types in the tab with edits:
// every key typed on, Return among them, goes into the code; Return gives
// no answer, not even once the question has the keyboard (each answer
// writes or replaces the text); nothing is written until a tap answers.
TEST_F(ChangedElsewhere, AQuestionThatComesWhileTheUserTypesTakesNoKeys)
{
    const QString path = scriptFolder() + QStringLiteral("/typed.py");
    ASSERT_TRUE(testsupport::writeFile(path, "v1\n"));
    CTextEditController* editor = launch(true);
    ASSERT_NE(editor, nullptr);
    editor->chooseOneFullPath(path, true);
    CProgramTab* tab = editor->selectedTab();
    ASSERT_EQ(tab->fullPath(), path);
    ASSERT_TRUE(loaded(tab));
    QWindow* window = m_App->m_Window()->windowHandle();
    CUITextViewHighlighting* tv = tab->lineNumTextView()->getTextView();
    // A tap in the text brings up the keyboard, whose state is checked again once the question is
    // there.
    testsupport::tapAt(tv->viewport(), QPoint(tv->viewport()->width() / 2, tv->viewport()->height() - 10));
    ASSERT_TRUE(testsupport::waitFor([&] { return editor->IsShowKeyBoard(); }));
    // The tap leaves the caret wherever it fell; Ctrl+End moves it behind `v1\n`, so the typed
    // text has a known place.
    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
    // Keys go to the window, not to the text view, so the focus decides who gets them. Sent
    // straight to the view, they would arrive even if the question had taken the keyboard.
    auto type = [&](const char* keys) {
        for (const char* k = keys; *k; ++k) {
            if (*k == '\n')
                QTest::keyClick(window, Qt::Key_Return);
            else
                QTest::keyClick(window, *k);
        }
    };
    type("ab");
    ASSERT_EQ(tab->lineNumTextView()->text(), QStringLiteral("v1\nab"));
    // Taken before the question comes, to show later that no copy was made.
    const QStringList files = QDir(scriptFolder()).entryList(QDir::Files);

    ASSERT_TRUE(change(Outside::Program, path, "outside\n"));
    // The autosave brings the question up with no key or tap from the user, which is the situation
    // under test.
    save(editor, Save::AutoSave);
    // An answer may destroy the alert, so a guarded pointer is used: it turns null instead of
    // dangling.
    QPointer<platform::AlertController> alert = question(QStringLiteral("typed.py"));
    ASSERT_TRUE(alert);
    // Typing starts only when the question is fully shown, so the keys meet it in its final state
    // and not halfway in.
    ASSERT_TRUE(testsupport::waitFor([&] { return alert->isOnScreen() && !m_App->m_Window()->isInTransition(); }));
    EXPECT_TRUE(alert->isShownUnasked());
    // With no default action, Return has no button to press.
    EXPECT_EQ(alert->defaultAction(), -1);
    // One Return falls between letters and one at the end, so `v1\nab` must grow to
    // `v1\nabcd\nef\n` with each key in its place.
    type("cd\nef\n");
    EXPECT_EQ(tab->lineNumTextView()->text(), QStringLiteral("v1\nabcd\nef\n")) << "typed keys were lost";
    EXPECT_TRUE(editor->IsShowKeyBoard());
    // An answer could still sit in the event queue; once that is empty, the question on top proves
    // that none was given.
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(platform::AlertController::topAlert(), alert.data()) << "Return answered the question";

    // A tap on the card gives it the keyboard; Return still answers nothing.
    auto* message = alert->view()->findChild<QWidget*>(QStringLiteral("AlertMessage"));
    ASSERT_TRUE(message);
    // The message is part of the card but not a button, so the tap moves the keyboard without
    // choosing anything.
    testsupport::tapAt(message);
    ASSERT_TRUE(testsupport::waitFor([&] {
        QWidget* focus = QApplication::focusWidget();
        // The focus may be on the card itself or on something inside it; either way the next
        // Return goes to the question and not to the code.
        return alert && focus && (focus == alert->view() || alert->view()->isAncestorOf(focus));
    }));
    QTest::keyClick(window, Qt::Key_Return);
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(platform::AlertController::topAlert(), alert.data());
    EXPECT_EQ(testsupport::readFile(path), "outside\n");
    EXPECT_EQ(QDir(scriptFolder()).entryList(QDir::Files), files) << "a copy was written";
    EXPECT_EQ(tab->lineNumTextView()->text(), QStringLiteral("v1\nabcd\nef\n"));

    // The user's choice, by a tap.
    testsupport::tapAt(alert->view()->findChild<QAbstractButton*>(
        QStringLiteral("AlertButton%1").arg(alert->indexOfAction(testsupport::text("keepMyVersion")))));
    // The file gets the whole text, including what was typed while the question was open.
    EXPECT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(path) == "v1\nabcd\nef\n"; }));
}

} // namespace
