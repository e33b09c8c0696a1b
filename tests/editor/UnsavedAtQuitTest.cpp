// A quit never drops a text it could not save, and never says a text is
// kept before it was written: the recovery copies are written first (in the
// home, else in the runtime or temporary folder), then the question says
// where they are, or that no place took them (Cancel is the default then).
// An end asked from outside (SIGTERM) goes on when every text is kept, and
// else waits on that question until a second one; the next start offers the
// copies from every place.
#include "app/CQuitGuard.h"
#include "editor/text/CTextRecovery.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Application.h"
#include "tests/editor/EditorScreenFixture.h"
#include "tests/support/ControlledApp.h"
#include "tests/support/Texts.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTextCursor>

#include <cerrno>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(0);
}

// The recovery copies below a folder (and only those: a test's files elsewhere do not count).
QStringList copiesIn(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (CTextRecovery::isCopyName(it.fileName()))
            out << it.filePath();
    }
    return out;
}

// The app's fallback folders in a place (the runtime or temporary folder).
QStringList fallbacksIn(const QString& place)
{
    QStringList out;
    for (const QString& name : QDir(place).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (CTextRecovery::isFallbackFolderName(name))
            out << place + QLatin1Char('/') + name;
    return out;
}

// The question for one text kept in the home, in a folder elsewhere, or nowhere (empty).
QString questionFor(const QString& name, const QString& where)
{
    const QString names = QStringLiteral("\"%1\"").arg(name);
    QString first;
    if (where == QLatin1String("home"))
        first = testsupport::text("unsavedKept").arg(names);
    else if (where.isEmpty())
        first = testsupport::text("unsavedNotKept").arg(names);
    else
        first = testsupport::text("unsavedKeptElsewhere").arg(names, where);
    return first + QLatin1Char(' ') + testsupport::text("quitAnywayQuestion");
}

// An environment variable set for a test and put back after it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QByteArray& value)
        : m_Name(name), m_Was(qgetenv(name)), m_WasSet(qEnvironmentVariableIsSet(name))
    {
        set(value);
    }
    ~ScopedEnvironment()
    {
        if (m_WasSet)
            qputenv(m_Name, m_Was);
        else
            qunsetenv(m_Name);
    }
    void set(const QByteArray& value)
    {
        if (value.isNull())
            qunsetenv(m_Name);
        else
            qputenv(m_Name, value);
    }

private:
    const char* m_Name;
    QByteArray m_Was;
    bool m_WasSet;
};

// The runtime and temporary folders point into a folder of the test's
// until after the app's end (TearDown), so that no copy lands outside it.
class UnsavedAtQuit : public EditorScreenFixture {
protected:
    QTemporaryDir m_Places;
    const QString m_Runtime = m_Places.path() + QStringLiteral("/runtime");
    const QString m_Temp = m_Places.path() + QStringLiteral("/temp");
    ScopedEnvironment m_RuntimeVar{"XDG_RUNTIME_DIR", QFile::encodeName(m_Runtime)};
    ScopedEnvironment m_TempVar{"TMPDIR", QFile::encodeName(m_Temp)};

    // Starts the app with "kept.py" open and changed to "x = 1\ny = 2\n",
    // the cursor at its end, and its folder deleted: a save of it fails.
    CProgramTab* launchWithAChangeThatCannotBeSaved()
    {
        const QString folder = scriptFolder() + QStringLiteral("/gone");
        const QString path = folder + QStringLiteral("/kept.py");
        CTextEditController* editor = testsupport::writeFile(path, "x = 1\n") ? launch() : nullptr;
        if (!editor) {
            ADD_FAILURE() << "the app did not start with " << path.toStdString();
            return nullptr;
        }
        editor->chooseOneFullPath(path, true);
        CProgramTab* tab = editor->selectedTab();
        if (!loaded(tab) || !QDir(folder).removeRecursively()) {
            ADD_FAILURE() << "the text did not load, or its folder stayed";
            return nullptr;
        }
        CUITextViewHighlighting* tv = tab->lineNumTextView()->getTextView();
        tv->setFocus();
        tv->userChange(tv->document()->characterCount() - 1, 0, QStringLiteral("y = 2\n"));
        tv->moveCursor(QTextCursor::End);
        return tab;
    }
};

// Closing the window: each place in turn cannot take the copy; the
// question names where it went, Return answers Cancel (which lets the copy
// go again), and Quit closes the window with the copy left.
TEST_F(UnsavedAtQuit, ClosingTheWindowKeepsTheTextFirstThenSaysWhere)
{
    // A path under a plain file: no folder can be made there.
    const QString blocker = m_Places.path() + QStringLiteral("/plain-file");
    ASSERT_TRUE(testsupport::writeFile(blocker, "not a folder\n"));
    const QString& runtime = m_Runtime;
    const QString& temp = m_Temp;
    ASSERT_TRUE(QDir().mkpath(runtime) && QDir().mkpath(temp));
    ScopedEnvironment& runtimeVar = m_RuntimeVar;
    ScopedEnvironment& tempVar = m_TempVar;

    CProgramTab* tab = launchWithAChangeThatCannotBeSaved();
    ASSERT_NE(tab, nullptr);
    platform::Window* window = m_App->m_Window();

    const QString home = CTextRecovery::folder();
    auto blockHome = [&](bool blocked) {
        QDir(home).removeRecursively();
        QFile::remove(home);
        if (blocked) {
            ASSERT_TRUE(testsupport::writeFile(home, "not a folder\n"));
        }
    };
    auto askedOnClose = [&](const QString& message) -> platform::AlertController* {
        window->close();
        platform::AlertController* alert = nullptr;
        testsupport::waitFor([&] {
            alert = platform::AlertController::topAlert();
            return alert && alert->isOnScreen() && alert->message() == message;
        });
        EXPECT_EQ(alert ? alert->message() : QString(), message);
        return alert && alert->message() == message ? alert : nullptr;
    };

    const struct {
        const char* what;
        bool homeBlocked;
        QByteArray runtime; // null: unset
        QByteArray temp;
        QString keptIn;     // "home", the place whose fallback folder holds it, or empty
    } cases[] = {
        {"the home takes it", false, QFile::encodeName(runtime), QFile::encodeName(temp), QStringLiteral("home")},
        {"the runtime folder takes it", true, QFile::encodeName(runtime), QFile::encodeName(temp), runtime},
        {"no runtime folder: the temporary folder takes it", true, QByteArray(), QFile::encodeName(temp), temp},
        {"the runtime folder refuses: the temporary folder takes it", true, QFile::encodeName(blocker + "/run"),
         QFile::encodeName(temp), temp},
        {"no place takes it", true, QFile::encodeName(blocker + "/run"), QFile::encodeName(blocker + "/tmp"), QString()},
    };
    QString typed = QStringLiteral("x = 1\ny = 2\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        blockHome(c.homeBlocked);
        runtimeVar.set(c.runtime);
        tempVar.set(c.temp);
        QString where = c.keptIn;
        if (!where.isEmpty() && where != QLatin1String("home"))
            where = c.keptIn + QLatin1Char('/') + QFileInfo(CTextRecovery::fallbackFolders().last()).fileName();
        platform::AlertController* alert = askedOnClose(questionFor(QStringLiteral("kept.py"), where));
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(window->isVisible());
        // The copy is there while the question says so, owner-only, in an
        // owner-only folder of the app's own outside the home.
        const QStringList copies = copiesIn(home) + copiesIn(runtime) + copiesIn(temp);
        if (c.keptIn.isEmpty()) {
            EXPECT_EQ(copies, QStringList());
        } else {
            ASSERT_EQ(copies.size(), 1) << copies.join(' ').toStdString();
            const QString expectedFolder = where == QLatin1String("home") ? home : where;
            EXPECT_EQ(QFileInfo(copies.first()).absolutePath(), expectedFolder);
            EXPECT_EQ(modeOf(copies.first()), mode_t(0600));
            if (where != QLatin1String("home")) {
                EXPECT_EQ(modeOf(where), mode_t(0700));
            }
            EXPECT_TRUE(testsupport::readFile(copies.first()).contains(QByteArray("x = 1\ny = 2\n").toBase64()));
            EXPECT_EQ(CTextRecovery::entries().size(), 0) << "a copy of a text open here is not offered here";
        }
        // Return never quits. The question came on its own, so while the
        // code has the keyboard Return goes on there; on the question it
        // answers Cancel: back to the text, whose copy goes again.
        EXPECT_EQ(alert->defaultAction(), alert->indexOfAction(testsupport::text("cancel")));
        QPointer<platform::AlertController> asked(alert);
        ASSERT_TRUE(testsupport::waitFor([&] { return alert->isOnScreen() && !window->isInTransition(); }));
        if (&c == &cases[0]) {
            QTest::keyClick(window->windowHandle(), Qt::Key_Return);
            ASSERT_TRUE(testsupport::drainPosted());
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(platform::AlertController::topAlert(), alert);
            typed += QLatin1Char('\n');
            EXPECT_EQ(tab->lineNumTextView()->text(), typed);
            EXPECT_FALSE(platform::Application::shared().isTerminating());
        }
        testsupport::tapAt(alert->view()->findChild<QWidget*>(QStringLiteral("AlertMessage")));
        ASSERT_TRUE(testsupport::waitFor([&] { return alert->view()->hasFocus(); }));
        QTest::keyClick(window->windowHandle(), Qt::Key_Return);
        EXPECT_TRUE(testsupport::waitFor([&] { return !asked || !asked->isOnScreen(); }));
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(platform::Application::shared().isTerminating());
        EXPECT_EQ(tab->lineNumTextView()->text(), typed);
        EXPECT_EQ(copiesIn(home) + copiesIn(runtime) + copiesIn(temp), QStringList());
        EXPECT_EQ(fallbacksIn(runtime) + fallbacksIn(temp), QStringList()) << "an emptied folder of the app's goes";
    }

    // Quit with the home taking the copy: the window closes, the copy stays.
    blockHome(false);
    runtimeVar.set(QFile::encodeName(runtime));
    tempVar.set(QFile::encodeName(temp));
    platform::AlertController* alert = askedOnClose(questionFor(QStringLiteral("kept.py"), QStringLiteral("home")));
    ASSERT_NE(alert, nullptr);
    alert->pressAction(alert->indexOfAction(testsupport::text("quitAnyway")));
    EXPECT_TRUE(testsupport::waitFor([&] { return !window->isVisible(); }));
    EXPECT_EQ(copiesIn(home).size(), 1);
}

// A save that failed leaves its notice; closing the window then asks the
// quit question, which tells the same and more: the notice goes, so the
// question is the one card on screen.
TEST_F(UnsavedAtQuit, TheQuitQuestionTakesThePlaceOfTheSaveFailureNotice)
{
    CProgramTab* tab = launchWithAChangeThatCannotBeSaved();
    ASSERT_NE(tab, nullptr);
    platform::Window* window = m_App->m_Window();

    QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    QPointer<platform::AlertController> notice;
    ASSERT_TRUE(testsupport::waitFor([&] {
        notice = platform::AlertController::topAlert();
        return notice && notice->isOnScreen() && !window->isInTransition();
    }));
    ASSERT_EQ(notice->message(), testsupport::text("saveFailed") + "\nkept.py");

    window->close();
    const QString question = questionFor(QStringLiteral("kept.py"), QStringLiteral("home"));
    platform::AlertController* asked = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        asked = platform::AlertController::topAlert();
        return asked && asked->message() == question && asked->isOnScreen() && !window->isInTransition();
    }));
    EXPECT_TRUE(!notice || !notice->isOnScreen()) << "the notice is still shown under the question";
    // The question answers for itself: Cancel goes back to the text, with no notice left.
    asked->pressAction(asked->indexOfAction(testsupport::text("cancel")));
    EXPECT_TRUE(testsupport::waitFor([&] { return platform::AlertController::topAlert() == nullptr; }));
    EXPECT_EQ(tab->lineNumTextView()->text(), QStringLiteral("x = 1\ny = 2\n"));
}

// A fallback folder takes and gives copies only while it is the app's own
// (a folder of this user, owner-only, not a link): else the next place is
// tried, and copies found in it are neither offered nor removed. The copy
// goes into the folder it checked, owner-only.
TEST_F(UnsavedAtQuit, AFallbackFolderServesOnlyWhileItIsTheAppsOwn)
{
    ASSERT_TRUE(QDir().mkpath(m_Runtime) && QDir().mkpath(m_Temp));
    ASSERT_TRUE(testsupport::writeFile(CTextRecovery::folder(), "not a folder\n"));
    const QStringList places = CTextRecovery::fallbackFolders();
    ASSERT_EQ(places.size(), 2);
    const QString inRuntime = places.first();
    const QString inTemp = places.last();
    ASSERT_EQ(QFileInfo(inRuntime).absolutePath(), m_Runtime);
    // Another folder of the user's, owner-only, with a copy of the app's form in it.
    const QString elsewhere = m_Places.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere).constData(), 0700), 0);
    const QString planted = elsewhere + QStringLiteral("/unsaved-aaaaaaaaaaaa.recovery");
    ASSERT_TRUE(testsupport::writeFile(planted, R"({"path":"/tmp/x.py","bytes":"eCA9IDEK"})"));

    const struct {
        const char* what;
        std::function<bool()> make; // the runtime folder's fallback as found
        bool taken;
    } cases[] = {
        {"a link to an owner-only folder", [&] { return QFile::link(elsewhere, inRuntime); }, false},
        {"a folder others may enter",
         [&] { return QDir().mkdir(inRuntime) && ::chmod(QFile::encodeName(inRuntime).constData(), 0755) == 0; }, false},
        {"a plain file", [&] { return testsupport::writeFile(inRuntime, "x"); }, false},
        {"no folder yet", [] { return true; }, true},
        {"an owner-only folder", [&] { return QDir().mkdir(inRuntime) && ::chmod(QFile::encodeName(inRuntime).constData(), 0700) == 0; },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        EXPECT_EQ(CTextRecovery::entries().size(), 0) << "nothing is read through it";
        EXPECT_FALSE(CTextRecovery::discard(CTextRecovery::Entry{inRuntime + QStringLiteral("/unsaved-aaaaaaaaaaaa.recovery"), {}, {}}));
        EXPECT_TRUE(QFileInfo::exists(planted)) << "nothing is removed through it";

        const QString copy = CTextRecovery::keep(QStringLiteral("/tmp/kept.py"), "y = 2\n");
        ASSERT_FALSE(copy.isEmpty());
        EXPECT_EQ(QFileInfo(copy).absolutePath(), c.taken ? inRuntime : inTemp);
        EXPECT_EQ(copiesIn(elsewhere), QStringList{planted});
        EXPECT_EQ(modeOf(copy), mode_t(0600));
        EXPECT_EQ(modeOf(QFileInfo(copy).absolutePath()), mode_t(0700));
        const QList<CTextRecovery::Entry> found = CTextRecovery::entries();
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(found.first().copy, copy);
        EXPECT_EQ(found.first().bytes, "y = 2\n");
        EXPECT_TRUE(CTextRecovery::discard(found.first()));
        EXPECT_FALSE(QFileInfo::exists(inTemp)) << "an emptied folder of the app's goes";

        QFile::remove(inRuntime);
        QDir(inRuntime).removeRecursively();
    }
}

// A file system of its own, small enough to fill (a tmpfs); empty when
// mounting is refused here.
class SmallDisk {
public:
    SmallDisk()
    {
        if (::mount("tmpfs", QFile::encodeName(m_Dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=64m,mode=0755") == 0)
            m_Mounted = true;
        else
            m_Error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk()
    {
        if (m_Mounted)
            ::umount2(QFile::encodeName(m_Dir.path()).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_Mounted; }
    QString error() const { return m_Error; }
    QString path() const { return m_Dir.path(); }

    // Writes until the disk takes no more, and checks that a new file cannot be written.
    bool fill()
    {
        QFile filler(m_Dir.filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return false;
        for (const qint64 chunk : {qint64(1) << 20, qint64(4096), qint64(1)}) {
            const QByteArray bytes(chunk, 'f');
            while (filler.write(bytes) == chunk) {
            }
        }
        filler.close();
        QFile probe(m_Dir.filePath(QStringLiteral("probe")));
        const bool refused = !probe.open(QIODevice::WriteOnly) || probe.write("x") != 1 || !probe.flush();
        probe.remove();
        return refused;
    }
    void free() { QFile::remove(m_Dir.filePath(QStringLiteral("filler"))); }

private:
    QTemporaryDir m_Dir;
    bool m_Mounted = false;
    QString m_Error;
};

// Opens path in the real app's editor, changes its text and checks that the save fails.
void changeUnsaved(ControlledApp& app, const QString& path)
{
    ASSERT_TRUE(testsupport::waitFor([&] { return app.ask(QStringLiteral("tab")).endsWith(" loaded saved"); }));
    ASSERT_EQ(app.ask(QStringLiteral("open ") + path), QStringLiteral("ok"));
    ASSERT_TRUE(testsupport::waitFor([&] { return app.ask(QStringLiteral("tab")) == path + " loaded saved"; }));
    ASSERT_TRUE(testsupport::waitFor([&] { return app.ask(QStringLiteral("moving")) == QStringLiteral("no"); }));
    ASSERT_EQ(app.ask(QStringLiteral("scratch x = 1\\ny = 2\\n")), QStringLiteral("ok"));
    ASSERT_EQ(app.ask(QStringLiteral("tab")), path + " loaded changed");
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
        changeUnsaved(app, path);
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

// The real app with its home on a full disk, the temporary folder on the
// same disk and the runtime folder elsewhere: closing the window keeps the
// text in the runtime folder and says so; Quit ends the app; once there is
// room again, the next start offers the text, and Open writes it beside its
// file with that file's mode.
TEST(UnsavedAtQuitApp, AFullDiskKeepsTheTextInTheRuntimeFolderAndSaysSo)
{
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a tmpfs is refused here (" << disk.error().toStdString()
                     << "): the full disk is not tried; the refused places are (ANothingWritable...)";
    QTemporaryDir runtime;
    const QString home = disk.path() + QStringLiteral("/home");
    const QString temp = disk.path() + QStringLiteral("/tmp");
    const QString folder = disk.path() + QStringLiteral("/code");
    const QString path = folder + QStringLiteral("/kept.py");
    ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(temp));
    ASSERT_TRUE(testsupport::writeFile(path, "x = 1\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    auto environment = [&](ControlledApp& app) {
        app.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        app.setEnvironment(QStringLiteral("TMPDIR"), temp);
    };
    {
        ControlledApp app(home);
        environment(app);
        ASSERT_TRUE(app.start());
        changeUnsaved(app, path);
        ASSERT_TRUE(disk.fill());
        ASSERT_EQ(app.ask(QStringLiteral("close")), QStringLiteral("ok"));
        QStringList fallbacks;
        ASSERT_TRUE(testsupport::waitFor([&] {
            fallbacks = fallbacksIn(runtime.path());
            return fallbacks.size() == 1 && app.ask(QStringLiteral("message")) == questionFor("kept.py", fallbacks.first());
        })) << app.ask(QStringLiteral("message")).toStdString();
        EXPECT_EQ(modeOf(fallbacks.first()), mode_t(0700));
        const QStringList copies = copiesIn(fallbacks.first());
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(modeOf(copies.first()), mode_t(0600));
        EXPECT_EQ(copiesIn(disk.path()), QStringList()) << "the full disk holds no copy cut short";
        EXPECT_EQ(fallbacksIn(temp), QStringList()) << "a folder made for nothing goes again";
        ASSERT_EQ(app.ask(QStringLiteral("tap ") + testsupport::text("quitAnyway")), QStringLiteral("ok"));
        EXPECT_TRUE(app.ended());
        EXPECT_EQ(copiesIn(fallbacks.first()), copies) << "the end keeps the copy it told of, and no other";
    }
    EXPECT_EQ(testsupport::readFile(path), "x = 1\n");

    disk.free();
    ControlledApp again(home);
    environment(again);
    ASSERT_TRUE(again.start());
    const QString offer = testsupport::text("recoveredText").arg("kept.py", "kept (recovered).py");
    ASSERT_TRUE(testsupport::waitFor([&] { return again.ask(QStringLiteral("message")) == offer; }))
        << again.ask(QStringLiteral("message")).toStdString();
    ASSERT_EQ(again.ask(QStringLiteral("tap ") + testsupport::text("open")), QStringLiteral("ok"));
    const QString restored = folder + QStringLiteral("/kept (recovered).py");
    EXPECT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(restored) == "x = 1\ny = 2\n"; }));
    EXPECT_EQ(modeOf(restored), mode_t(0640)) << "a restored text has its file's mode";
    // The copy goes once the text is written, and the folder with its last copy.
    EXPECT_TRUE(testsupport::waitFor([&] { return fallbacksIn(runtime.path()).isEmpty(); }))
        << fallbacksIn(runtime.path()).join(' ').toStdString();
    EXPECT_TRUE(again.quit());
}

// The real app when no place can take a copy: SIGTERM leaves it running
// with the question shown, which says so; a second SIGTERM ends it. Once
// with the home, temporary and runtime folders on one full disk, once with
// each place refused (a path under a plain file).
TEST(UnsavedAtQuitApp, ANothingWritableSigtermWaitsOnTheQuestionUntilASecondOne)
{
    for (const bool fullDisk : {true, false}) {
        SCOPED_TRACE(fullDisk ? "a full disk" : "refused places");
        SmallDisk disk;
        if (fullDisk && !disk.mounted()) {
            std::printf("mounting a tmpfs is refused here (%s): the full disk is not tried\n", qPrintable(disk.error()));
            continue;
        }
        QTemporaryDir work;
        const QString base = fullDisk ? disk.path() : work.path();
        const QString home = base + QStringLiteral("/home");
        const QString folder = base + QStringLiteral("/code");
        const QString path = folder + QStringLiteral("/kept.py");
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_TRUE(testsupport::writeFile(path, "x = 1\n"));
        const QString blocker = work.path() + QStringLiteral("/plain-file");
        ASSERT_TRUE(testsupport::writeFile(blocker, "not a folder\n"));
        const QString runtime = fullDisk ? base + QStringLiteral("/run") : blocker + QStringLiteral("/run");
        const QString temp = fullDisk ? base + QStringLiteral("/tmp") : blocker + QStringLiteral("/tmp");
        if (fullDisk) {
            ASSERT_TRUE(QDir().mkpath(runtime) && QDir().mkpath(temp));
        }

        ControlledApp app(home);
        app.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        app.setEnvironment(QStringLiteral("TMPDIR"), temp);
        ASSERT_TRUE(app.start());
        changeUnsaved(app, path);
        if (fullDisk) {
            ASSERT_TRUE(disk.fill());
        } else {
            ASSERT_TRUE(QDir(folder).removeRecursively());
            ASSERT_TRUE(QDir(home + QStringLiteral("/Library/Recovery")).removeRecursively());
            ASSERT_TRUE(testsupport::writeFile(home + QStringLiteral("/Library/Recovery"), "not a folder\n"));
        }
        app.terminate();
        const QString question = questionFor(QStringLiteral("kept.py"), QString());
        EXPECT_TRUE(testsupport::waitFor([&] { return app.ask(QStringLiteral("message")) == question; }))
            << app.ask(QStringLiteral("message")).toStdString();
        EXPECT_TRUE(app.running());
        EXPECT_EQ(app.ask(QStringLiteral("tab")), path + " loaded changed");
        app.terminate();
        EXPECT_TRUE(app.ended()) << "a second SIGTERM ends the app";
        EXPECT_EQ(copiesIn(base), QStringList());
        if (fullDisk) {
            EXPECT_EQ(fallbacksIn(runtime) + fallbacksIn(temp), QStringList());
        }
    }
}

} // namespace
