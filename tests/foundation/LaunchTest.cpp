// Launch into the main tab bar on a phone and a pad, the tab order, the
// language switch, the template script, and open-in through a second start.
#include "editor/text/CCodeDocument.h"
#include "editor/screens/CEditFileController.h"
#include "editor/screens/CIDEViewController.h"
#include "editor/screens/CProgramTab.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "files/screens/COpenFile.h"
#include "files/screens/GIAccordion.h"
#include "files/screens/GIAccordionViewController.h"
#include "appearance/CMBProgressHUD.h"
#include "app/CAppInstance.h"
#include "foundation/shell/CBaseMainController.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CLanguageChooseController.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CMainController.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CStartController.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Animation.h"
#include "platform/core/Bundle.h"
#include "platform/core/MainThread.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/core/FileWriteQueue.h"
#include "platform/core/ModuleLoader.h"
#include "platform/core/NamedThread.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/PartialFile.h"
#include "platform/widgets/PickerView.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/TabBar.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QSet>
#include <QDateTime>
#include <QFile>
#include <QPointer>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScrollBar>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <csignal>
#include <thread>

#include <sys/stat.h>

namespace {

QString documents()
{
    return platform::PlatformPaths::documents();
}

QStringList tabTitles(CMainController* main)
{
    QStringList out;
    for (platform::TabBarItem* item : main->tabBar()->items())
        out << item->title();
    return out;
}

// A device, English, and nothing of an earlier test in the same process:
// its settings, its tab order, its screens and its language.
void startClean(platform::Device::Idiom idiom)
{
    platform::Device::setIdiom(idiom);
    platform::Device::setPreferredLanguages({QStringLiteral("en-GB")});
    QFile::remove(documents() + "/global.plist");
    QFile::remove(documents() + "/globaltabbars.plist");
    CGlobals::resetForTesting();
    CControllerManager::clearForTesting();
    CLanguageManager::setGlobalLanguageType(CGlobals::getGlobals()->languageType());
}

// The app started, and its main tab bar on screen (null if it did not come).
CMainController* launchApp(TarnvelAppDelegate& app)
{
    app.didFinishLaunching({});
    CMainController* main = nullptr;
    const bool shown = testsupport::waitFor([&] {
        main = CControllerManager::getMainController();
        return main && main->isOnScreen();
    });
    return shown ? main : nullptr;
}

class LaunchTest : public ::testing::TestWithParam<platform::Device::Idiom> {
protected:
    void SetUp() override
    {
        platform::Animation::setEnabled(false);
        startClean(GetParam());
    }
    void TearDown() override { platform::Animation::setEnabled(true); }

    CMainController* launch(TarnvelAppDelegate& app) { return launchApp(app); }
};

TEST_P(LaunchTest, StartScreenPresentsTheTabBarInTheDefaultOrder)
{
    TarnvelAppDelegate app;
    CMainController* main = launch(app);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(app.m_Window()->size(), platform::Device::defaultScreenSize(GetParam()));
    EXPECT_EQ(app.m_StartController()->presentedViewController(), main);
    EXPECT_EQ(tabTitles(main), QStringList({"Python", "Web", "Nearby", "Settings"}));
    EXPECT_EQ(main->selectedIndex(), 0);
    EXPECT_EQ(main->tabBar()->height(), GetParam() == platform::Device::Idiom::Pad ? 50 : 49);
    EXPECT_EQ(main->view()->size(), app.m_Window()->size());
    // A language switch retitles the tabs without rebuilding them.
    const QList<platform::ViewController*> before = main->viewControllers();
    CGlobals::getGlobals()->setLanguageType(1, true);
    CUserOpToFlush::flushLanguage();
    EXPECT_EQ(tabTitles(main), QStringList({"Python", "网络", "身边的朋友", "设置"}));
    EXPECT_EQ(main->viewControllers(), before);
}

TEST_P(LaunchTest, StoredTabOrderShowsExactlyThoseTabs)
{
    // An installation at the current data version, whose tab order the
    // launch keeps.
    const auto r = testsupport::python("import plistlib,sys;plistlib.dump(['web','setImage'],open(sys.argv[1],'wb'));"
                                       "plistlib.dump({'newVersionUpdate':8},open(sys.argv[2],'wb'))",
                                       {documents() + "/globaltabbars.plist", documents() + "/global.plist"});
    ASSERT_EQ(r.exitCode, 0);
    CGlobals::resetForTesting();
    TarnvelAppDelegate app;
    CMainController* main = launch(app);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(tabTitles(main), QStringList({"Web", "Settings"}));
}

// The screens may outlive the window that showed them (an app object ended
// without its screens): the editor's autosave ends with its view.
TEST_P(LaunchTest, TheEditorsAutosaveEndsWithItsWindow)
{
    // A fresh editor screen, not one an earlier launch left.
    CIDEViewController::resetForTesting();
    QPointer<CTextEditController> editor;
    {
        TarnvelAppDelegate app;
        ASSERT_NE(launch(app), nullptr);
        editor = CControllerManager::getTextEditController();
        ASSERT_TRUE(editor);
        ASSERT_TRUE(testsupport::waitFor([&] { return editor->m_Timer() != nullptr; }));
    }
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->m_Timer(), nullptr);
    EXPECT_FALSE(editor->doAutoSave());
    CIDEViewController::resetForTesting();
    EXPECT_FALSE(editor);
}

// The language page, opened from the settings tab: one OK button (beside
// Cancel), no desktop scroll bars, and OK switches the language.
TEST_P(LaunchTest, LanguagePageHasOneOkAndNoScrollBars)
{
    TarnvelAppDelegate app;
    CMainController* main = launch(app);
    ASSERT_NE(main, nullptr);
    const int settings = int(main->viewControllers().size()) - 1;
    main->setSelectedIndex(settings);
    CUseOpForPubFuncs::showLanguangController(main->viewControllers().at(settings));
    CLanguageChooseController* page = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        page = qobject_cast<CLanguageChooseController*>(CFunction::getNeedUseViewController());
        return page && page->isOnScreen() && !app.m_Window()->isInTransition();
    }));
    auto visibleTitled = [&](const QString& title) {
        int n = 0;
        for (QAbstractButton* b : app.m_Window()->findChildren<QAbstractButton*>()) {
            const auto* button = qobject_cast<platform::Button*>(b);
            if (b->isVisible() && button && button->title() == title)
                ++n;
        }
        return n;
    };
    EXPECT_EQ(visibleTitled("OK"), 1);
    EXPECT_EQ(visibleTitled("Cancel"), 1);
    for (QScrollBar* bar : page->view()->findChildren<QScrollBar*>())
        EXPECT_FALSE(bar->isVisible());
    // Even on a screen too short for the page.
    app.m_Window()->resize(app.m_Window()->width(), 300);
    QCoreApplication::processEvents();
    for (QScrollBar* bar : page->view()->findChildren<QScrollBar*>())
        EXPECT_FALSE(bar->isVisible());

    page->m_PickView()->selectRow(0);
    page->m_SureButton()->click();
    EXPECT_TRUE(testsupport::waitFor([&] { return CFunction::getNeedUseViewController() != page; }));
    EXPECT_EQ(CGlobals::getGlobals()->languageType(), 1);
    EXPECT_EQ(tabTitles(main).last(), "设置");
}

// The environment the app of these tests starts in: no home of the
// caller's, no screen.
QProcessEnvironment appEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("TARNVEL_HOME");
    return env;
}

// Starts the app on a phone for a home folder.
void startApp(QProcess& app, const QProcessEnvironment& env, const QString& home)
{
    app.setProcessEnvironment(env);
    app.start(testsupport::appPath(), {"--home", home, "--device", "phone"});
    ASSERT_TRUE(app.waitForStarted(testsupport::kHangGuardMs));
}

// Whether a shared library whose file name starts with `name` is loaded.
static bool isMapped(const QString& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(("/" + name).toUtf8());
}

// The web engine stays out of the start: the browser tab shows its frame at
// once and loads the engine behind it.
TEST_P(LaunchTest, TheBrowserTabShowsItsFrameAtOnceAndLoadsTheEngineBehindIt)
{
    TarnvelAppDelegate app;
    CMainController* main = launch(app);
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(isMapped("libQt6WebEngineCore"));
    const int web = tabTitles(main).indexOf("Web");
    ASSERT_GE(web, 0);
    main->tapTab(web);
    auto* frame = dynamic_cast<CBaseMainController*>(main->selectedViewController());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isOnScreen());
    EXPECT_EQ(frame->m_NavigationItem()->title(), "Web");
    // The browser comes after the frame has been shown, with a sign that it
    // is coming.
    EXPECT_EQ(CControllerManager::getScreen(CControllerManager::Slot::WebViewController), nullptr);
    QPointer<CMBProgressHUD> busy = frame->view()->findChild<CMBProgressHUD*>();
    ASSERT_TRUE(busy);
    EXPECT_TRUE(busy->isVisible());
    platform::ViewController* browser = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        browser = CControllerManager::getScreen(CControllerManager::Slot::WebViewController);
        return browser && browser->isOnScreen();
    }, 30000));
    EXPECT_TRUE(testsupport::waitFor([&] { return !busy || !busy->isVisible(); }));
    EXPECT_TRUE(frame->view()->isAncestorOf(browser->view()));
    EXPECT_EQ(browser->view()->geometry(), frame->view()->rect());
    EXPECT_TRUE(isMapped("libQt6WebEngineCore"));
}

// The readers' module is large: the first PDF opened loads it on a worker
// behind a busy sign, and its page comes once it is loaded.
TEST_P(LaunchTest, TheFirstPdfLoadsTheReadersBehindABusySign)
{
    TarnvelAppDelegate app;
    CMainController* main = launch(app);
    ASSERT_NE(main, nullptr);
    const QString pdf = documents() + "/first.pdf";
    {
        QPdfWriter writer(pdf);
        QPainter painter(&writer);
        painter.drawText(QPointF(100, 100), "first");
    }
    EXPECT_FALSE(isMapped("libpoppler"));
    CUseOpForPubFuncs::showPdfController(main, pdf);
    // Nothing is made while the main thread is in the call.
    EXPECT_EQ(main->presentedViewController(), nullptr);
    QPointer<CMBProgressHUD> busy;
    for (CMBProgressHUD* hud : app.m_Window()->findChildren<CMBProgressHUD*>())
        if (hud->isVisible())
            busy = hud;
    ASSERT_TRUE(busy);
    platform::ViewController* reader = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        reader = main->presentedViewController();
        return reader && reader->isOnScreen();
    }, 30000));
    EXPECT_STREQ(reader->metaObject()->className(), "ReaderViewController");
    EXPECT_TRUE(testsupport::waitFor([&] { return !busy || !busy->isVisible(); }));
    EXPECT_TRUE(isMapped("libpoppler"));
}

// Every first way into the readers' module loads it on a worker, a busy
// sign over the screen meanwhile, and makes its page once it is loaded.
struct FirstWay {
    const char* name;
    std::function<void(CMainController*)> open;
    // The page it opens, once made.
    std::function<platform::ViewController*(CMainController*)> page;
    const char* pageClass;
};

platform::ViewController* presentedOver(CMainController* main)
{
    return main->presentedViewController();
}

QString firstFile(const QString& name, const QByteArray& bytes)
{
    const QString path = documents() + "/" + name;
    testsupport::writeFile(path, bytes);
    return path;
}

const FirstWay kFirstWays[] = {
    {"PdfFile",
     [](CMainController* main) {
         const QString pdf = documents() + "/first.pdf";
         {
             QPdfWriter writer(pdf);
             QPainter painter(&writer);
             painter.drawText(QPointF(100, 100), "first");
         }
         COpenFile::openFile(pdf, main);
     },
     presentedOver, "ReaderViewController"},
    {"ChmFile",
     [](CMainController* main) { COpenFile::openFile(firstFile("first.chm", "ITSF not a help file"), main); },
     presentedOver, "CHMBrowserController"},
    {"HtmlFile",
     [](CMainController* main) { COpenFile::openFile(firstFile("first.html", "<p>first</p>"), main); },
     presentedOver, "CWebViewControllerPopForRRRSSS"},
    {"WebAddress",
     [](CMainController* main) {
         CUseOpForPubFuncs::showWebViewPopController(
             main, QUrl::fromLocalFile(firstFile("address.html", "<p>first</p>")).toString());
     },
     presentedOver, "CWebViewControllerPopForRRRSSS"},
    {"HtmlText",
     [](CMainController* main) { CUseOpForPubFuncs::showWebViewPopController(main, "<p>first</p>", documents()); },
     presentedOver, "CWebViewControllerPopForRRRSSS"},
    {"BrowserTab",
     [](CMainController* main) { main->tapTab(tabTitles(main).indexOf("Web")); },
     [](CMainController*) { return CControllerManager::getScreen(CControllerManager::Slot::WebViewController); },
     "CWebViewController"},
};

class ReadersFirstWay : public ::testing::TestWithParam<FirstWay> {
protected:
    void SetUp() override
    {
        platform::Animation::setEnabled(false);
        startClean(platform::Device::Idiom::Pad);
        // The module's load is held on its thread until the test lets it go.
        platform::ModuleLoader::setLoadWatch([this](const QString& name) {
            if (name != QLatin1String("readers"))
                return;
            m_OnMain = QThread::currentThread() == qApp->thread();
            m_Loading = true;
            // The main thread is never held: that is the fault looked for.
            if (!m_OnMain)
                m_Release.acquire();
        });
    }
    void TearDown() override
    {
        m_Release.release(1000);
        platform::ModuleLoader::setLoadWatch({});
        platform::Animation::setEnabled(true);
    }

    std::atomic<bool> m_Loading{false};
    std::atomic<bool> m_OnMain{false};
    QSemaphore m_Release;
};

TEST_P(ReadersFirstWay, LoadsTheModuleOnAWorkerBehindABusySign)
{
    const FirstWay& way = GetParam();
    TarnvelAppDelegate app;
    CMainController* main = launchApp(app);
    ASSERT_NE(main, nullptr);
    ASSERT_FALSE(platform::ModuleLoader::isLoaded("readers"));
    way.open(main);
    ASSERT_TRUE(testsupport::waitFor([&] { return m_Loading.load(); }));
    EXPECT_FALSE(m_OnMain.load());
    // While it loads: no page yet, and a busy sign on screen.
    QCoreApplication::processEvents();
    EXPECT_EQ(way.page(main), nullptr);
    bool busy = false;
    for (CMBProgressHUD* hud : app.m_Window()->findChildren<CMBProgressHUD*>())
        busy = busy || hud->isVisible();
    EXPECT_TRUE(busy);
    m_Release.release();
    platform::ViewController* page = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        page = way.page(main);
        return page && page->isOnScreen();
    }, 30000));
    EXPECT_STREQ(page->metaObject()->className(), way.pageClass);
    EXPECT_TRUE(platform::ModuleLoader::isLoaded("readers"));
    EXPECT_TRUE(testsupport::waitFor([&] {
        for (CMBProgressHUD* hud : app.m_Window()->findChildren<CMBProgressHUD*>())
            if (hud->isVisible())
                return false;
        return true;
    }));
}

INSTANTIATE_TEST_SUITE_P(FirstWays, ReadersFirstWay, ::testing::ValuesIn(kFirstWays),
                         [](const auto& info) { return std::string(info.param.name); });

// FFmpeg, poppler, Qt Multimedia (with PulseAudio) and the code libraries
// come with the first page that uses them (the codecs', PDF, multimedia,
// audio and barcodes' modules), not with the start.
TEST_P(LaunchTest, TheStartLoadsNoneOfTheModulesLibraries)
{
    TarnvelAppDelegate app;
    ASSERT_NE(launch(app), nullptr);
    for (const char* library : {"libavcodec", "libavformat", "libswscale", "libpoppler", "libQt6Multimedia",
                                "libpulse", "libsndfile", "libZXing", "libqrencode"})
        EXPECT_FALSE(isMapped(library)) << library;
}

// The start screen's opening transition runs with its motion; keys typed
// while it runs belong to the editor coming in, at its caret.
TEST_P(LaunchTest, KeysTypedDuringTheOpeningTransitionGoToTheEditor)
{
    // A fresh editor screen, as a start makes it.
    CIDEViewController::resetForTesting();
    platform::Animation::setEnabled(true);
    TarnvelAppDelegate app;
    app.didFinishLaunching({});
    platform::Window* win = app.m_Window();
    ASSERT_TRUE(win->isInTransition());
    testsupport::keyWithNoTurn(win->windowHandle(), Qt::Key_Z, QStringLiteral("z"));
    testsupport::keyWithNoTurn(win->windowHandle(), Qt::Key_Q, QStringLiteral("q"));
    EXPECT_TRUE(win->isInTransition());
    ASSERT_TRUE(testsupport::waitFor([&] {
        CMainController* main = CControllerManager::getMainController();
        return main && main->isOnScreen() && !win->isInTransition();
    }));
    CTextEditController* editor = CControllerManager::getTextEditController();
    ASSERT_TRUE(editor && editor->selectedTab());
    CUITextViewHighlighting* text = editor->selectedTab()->lineNumTextView()->getTextView();
    EXPECT_EQ(win->focusWidget(), text);
    QTextCursor before = text->textCursor();
    before.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, 2);
    EXPECT_EQ(before.selectedText(), QStringLiteral("zq"));
}

INSTANTIATE_TEST_SUITE_P(Idioms, LaunchTest,
                         ::testing::Values(platform::Device::Idiom::Phone, platform::Device::Idiom::Pad),
                         [](const auto& info) {
                             return info.param == platform::Device::Idiom::Pad ? std::string("Pad")
                                                                               : std::string("Phone");
                         });

TEST_P(LaunchTest, AFileHandedInOpensInTheFileManagerAndThenInItsPage)
{
    QTemporaryDir outside;
    testsupport::writeFile(outside.path() + "/handed.py", "print('in')\r\n");
    const QString other = CFunction::getSaveOtherFilesPath();
    QDir(other).removeRecursively(); // an earlier run's copy would change the name
    TarnvelAppDelegate app;
    app.openUrl(outside.path() + "/handed.py");
    CMainController* main = launch(app);
    ASSERT_NE(main, nullptr);
    // Once the tab bar is up: the file manager on the copy's folder with the
    // copy selected, and over it the copy in its page.
    CEditFileController* page = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        page = dynamic_cast<CEditFileController*>(CFunction::getNeedUseViewController());
        return page && page->isOnScreen();
    }));
    EXPECT_EQ(page->m_FullPath(), other + "/handed.py");
    // Loaded before the window goes with the test.
    EXPECT_TRUE(testsupport::waitFor([&] { return page->document() && page->document()->isLoaded(); }));
    auto* files = dynamic_cast<GIAccordionViewController*>(CFunction::getPresentingViewController(page));
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->m_FullPath(), other);
    const platform::IndexPath selected = files->m_TableView()->indexPathForSelectedRow();
    ASSERT_TRUE(selected.isValid());
    EXPECT_EQ(files->getTheNode(selected)->filename(), "handed.py");
    EXPECT_TRUE(app.m_OpenUrl().isEmpty());

    // A key typed and saved: the copy keeps its CR LF, the file handed in
    // is left as it was.
    CUITextViewHighlighting* view = page->m_EnterTextView()->getTextView();
    ASSERT_FALSE(view->isReadOnly());
    view->setFocus();
    view->setSelectedRange(0, 0);
    QTest::keyClick(app.m_Window()->windowHandle(), '#');
    QTest::keyClick(app.m_Window()->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::waitFor([&] { return testsupport::readFile(other + "/handed.py") == "#print('in')\r\n"; }))
        << testsupport::readFile(other + "/handed.py").toStdString();
    EXPECT_EQ(testsupport::readFile(outside.path() + "/handed.py"), "print('in')\r\n");
}

TEST_P(LaunchTest, ManyFilesHandedInOpenAsOneFileListWithAllSelected)
{
    QTemporaryDir outside;
    const QStringList names = {"one.py", "two.txt", "three.png"};
    QStringList paths;
    for (const QString& name : names) {
        testsupport::writeFile(outside.path() + "/" + name, "x\n");
        paths << outside.path() + "/" + name;
    }
    // A name of the app's partial files, a file gone by now and a folder
    // among them: one notice names each with why it was not opened.
    const QString reserved = ".tarnvel-upload-AbCdEfGhIjKl.part";
    testsupport::writeFile(outside.path() + "/" + reserved, "x\n");
    const QString gone = outside.path() + "/gone.py";
    const QString folder = outside.path() + "/folder.py";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString other = CFunction::getSaveOtherFilesPath();
    QDir(other).removeRecursively();
    TarnvelAppDelegate app;
    CMainController* main = launch(app);
    ASSERT_NE(main, nullptr);
    // While the app runs, as a later start hands them over.
    app.openUrls(QStringList(paths) << outside.path() + "/" + reserved << gone << folder);
    const QStringList expectedLines = {
        reserved + ": " + CLanguageManager::getGlobalValueByKey("fileNameReserved"),
        CLanguageManager::getGlobalValueByKey("fileMissing").arg(gone),
        CLanguageManager::getGlobalValueByKey("fileNotCopied").arg(folder),
    };
    EXPECT_TRUE(testsupport::waitFor([&] {
        for (QWidget* w : QApplication::allWidgets())
            if (auto* hud = qobject_cast<CMBProgressHUD*>(w); hud && hud->isVisible()
                && hud->labelText() == expectedLines.join('\n'))
                return true;
        return false;
    }));
    EXPECT_FALSE(QFileInfo::exists(other + "/folder.py"));
    EXPECT_FALSE(QFileInfo::exists(other + "/" + reserved));
    GIAccordionViewController* files = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        files = dynamic_cast<GIAccordionViewController*>(CFunction::getNeedUseViewController());
        return files && files->isOnScreen() && files->isEditing();
    }));
    // Every copy is in, one page shows them all selected, and no page of
    // any one file comes over it.
    for (const QString& name : names)
        EXPECT_TRUE(QFile::exists(other + "/" + name)) << name.toStdString();
    EXPECT_EQ(files->m_FullPath(), other);
    QStringList selected;
    for (const auto& node : files->m_Accordion()->selectedNodes())
        selected << node->filename();
    selected.sort();
    QStringList expected = names;
    expected.sort();
    EXPECT_EQ(selected, expected);
    EXPECT_EQ(dynamic_cast<GIAccordionViewController*>(CFunction::getPresentingViewController(files)), nullptr);
    EXPECT_EQ(CFunction::getNeedUseViewController(), files);
}

TEST_P(LaunchTest, FilesHandedInWhileOthersWaitForTheTabBarOpenWithThem)
{
    QTemporaryDir outside;
    for (const QString name : {"first.py", "second.txt"})
        testsupport::writeFile(outside.path() + "/" + name, "x\n");
    const QString other = CFunction::getSaveOtherFilesPath();
    QDir(other).removeRecursively();
    TarnvelAppDelegate app;
    // Two starts hand a file each before the tab bar is up.
    app.openUrl(outside.path() + "/first.py");
    app.openUrls({outside.path() + "/second.txt"});
    CMainController* main = launch(app);
    ASSERT_NE(main, nullptr);
    GIAccordionViewController* files = nullptr;
    ASSERT_TRUE(testsupport::waitFor([&] {
        files = dynamic_cast<GIAccordionViewController*>(CFunction::getNeedUseViewController());
        return files && files->isOnScreen() && files->isEditing() && files->m_Accordion()->selectedNodes().size() == 2;
    }));
    QStringList selected;
    for (const auto& node : files->m_Accordion()->selectedNodes())
        selected << node->filename();
    selected.sort();
    EXPECT_EQ(selected, QStringList({"first.py", "second.txt"}));
    EXPECT_EQ(files->m_FullPath(), other);
    EXPECT_TRUE(app.m_OpenUrl().isEmpty());
}

TEST(OpenIn, TheFilesOfOneStartArriveTogether)
{
    CAppInstance instance;
    ASSERT_EQ(instance.lockHome(), CAppInstance::Lock::Taken);
    QList<QStringList> received;
    ASSERT_TRUE(instance.listen([&](const QStringList& files) { received << files; }));
    const QStringList files = {"/tmp/a.png", "/tmp/b.pdf", "/tmp/c.py", "/tmp/two\nlines.txt"};
    std::atomic<int> sent{-1};
    std::thread start([&] {
        sent = CAppInstance::sendToRunning(files, testsupport::kHangGuardMs) == CAppInstance::Handover::Handed ? 1 : 0;
    });
    const bool arrived = testsupport::waitFor([&] { return sent.load() >= 0; });
    start.join();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(sent.load(), 1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first(), files);
}

TEST(FirstLaunch, WritesTheTemplateScriptOnce)
{
    platform::Device::setPreferredLanguages({QStringLiteral("en-US")});
    CGlobals::resetForTesting();
    ASSERT_TRUE(CGlobals::getGlobals()->getIsFirstOpen());
    TarnvelAppDelegate app;
    app.checkAndDoFirstOpen();
    const QString path = documents() + "/PathResources/pythonout/copyScript.txt";
    const QByteArray expected = ("#" + CLanguageManager::getGlobalValueByKey(QStringLiteral("templateHelp"))
                                 + "\naaa = input(\"bbb:\");\nprint(aaa);")
                                    .toUtf8();
    EXPECT_EQ(testsupport::readFile(path), expected);
    EXPECT_FALSE(CGlobals::getGlobals()->getIsFirstOpen());
    // Saved: a later start does not write it again.
    testsupport::writeFile(path, "mine");
    CGlobals::resetForTesting();
    app.checkAndDoFirstOpen();
    EXPECT_EQ(testsupport::readFile(path), QByteArray("mine"));
    // Settings set aside make the next start a first one again: the
    // user's script stays.
    CGlobals::resetForTesting();
    CGlobals::getGlobals()->setIsFirstOpen(true);
    app.checkAndDoFirstOpen();
    EXPECT_EQ(testsupport::readFile(path), QByteArray("mine"));
    EXPECT_FALSE(CGlobals::getGlobals()->getIsFirstOpen());
}

// A start in an empty home writes its settings files on the writing thread:
// every property list it leaves was written there, none on the main thread
// (whose flushes held it for most of a second on a busy disk).
TEST(FirstLaunch, SettingsFilesAreWrittenOffTheMainThread)
{
    platform::Animation::setEnabled(false);
    QMutex lock;
    QSet<QString> written;
    QSet<QString> writtenOnMain;
    QThread* const mainThread = QThread::currentThread();
    platform::FileWriteQueue::setBeforeWriteForTesting([&](const QString& path) {
        const QString name = QDir(documents()).relativeFilePath(path);
        QMutexLocker locker(&lock);
        written.insert(name);
        if (QThread::currentThread() == mainThread)
            writtenOnMain.insert(name);
    });
    startClean(platform::Device::Idiom::Phone);
    platform::FileWriteQueue::waitForWrites();
    ASSERT_TRUE(QDir(documents()).removeRecursively());
    CGlobals::resetForTesting();
    {
        TarnvelAppDelegate app;
        ASSERT_NE(launchApp(app), nullptr);
        platform::FileWriteQueue::waitForWrites();
    }
    platform::FileWriteQueue::setBeforeWriteForTesting(nullptr);
    platform::Animation::setEnabled(true);

    QSet<QString> onDisk;
    QDirIterator it(documents(), {"*.plist"}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        onDisk.insert(QDir(documents()).relativeFilePath(it.next()));
    for (const char* name : {"global.plist", "globaltabbars.plist", "skin.plist", "color/wordcolor.plist"})
        EXPECT_TRUE(onDisk.contains(QString::fromLatin1(name))) << name;
    auto names = [](const QSet<QString>& set) {
        QStringList list(set.cbegin(), set.cend());
        list.sort();
        return list.join(QLatin1Char(' ')).toStdString();
    };
    // So is the template script a first start leaves for the scratch tab.
    const QString script = QStringLiteral("PathResources/pythonout/copyScript.txt");
    EXPECT_TRUE(QFileInfo(documents() + "/" + script).isFile());
    onDisk.insert(script);
    QMutexLocker locker(&lock);
    EXPECT_EQ(names(onDisk - written), "") << "written on the calling thread";
    EXPECT_EQ(names(writtenOnMain), "");
}

// The rating prompt comes after the seventh activation of a version in a
// fresh home; rating from it stores the count that keeps it away for the
// rest of the version (what a home started many times by a benchmark is
// given), and later activations bring no prompt.
TEST(RatingPrompt, ComesOnTheSeventhActivationAndRatingStoresTheAnswer)
{
    platform::Animation::setEnabled(false);
    startClean(platform::Device::Idiom::Phone);
    TarnvelAppDelegate app;
    ASSERT_TRUE(launchApp(app));
    const QString prompt = CLanguageManager::getGlobalValueByKey(QStringLiteral("noteForScore"));
    const auto promptShown = [&] {
        platform::AlertController* alert = platform::AlertController::topAlert();
        return alert && alert->isOnScreen() && alert->message() == prompt;
    };
    const auto promptPending = [&] {
        return !platform::MainThread::pendingDelayed(app.m_Window(), QStringLiteral("doNoteForScore")).isEmpty();
    };
    for (int n = 1; n <= 6; ++n) {
        app.didBecomeActive();
        EXPECT_FALSE(promptPending()) << n;
    }
    app.didBecomeActive();
    EXPECT_TRUE(promptPending());
    ASSERT_TRUE(testsupport::waitFor(promptShown, 15000));

    // The review page is asked for, without loading the readers for it.
    QStringList popped;
    const auto savedPop = CScreenRegistry::pages().webViewPop;
    const auto savedPrepare = CScreenRegistry::pages().prepareReaders;
    const auto savedPrepareWeb = CScreenRegistry::pages().prepareWebReaders;
    CScreenRegistry::pages().prepareReaders = {};
    CScreenRegistry::pages().prepareWebReaders = {};
    CScreenRegistry::pages().webViewPop = [&popped](const QString& url) -> platform::ViewController* {
        popped << url;
        return nullptr;
    };
    platform::Button* rate = nullptr;
    for (platform::Button* b : platform::AlertController::topAlert()->view()->findChildren<platform::Button*>())
        if (b->title() == CLanguageManager::getGlobalValueByKey(QStringLiteral("makeScore")))
            rate = b;
    ASSERT_TRUE(rate);
    testsupport::tapAt(rate);
    CScreenRegistry::pages().webViewPop = savedPop;
    CScreenRegistry::pages().prepareReaders = savedPrepare;
    CScreenRegistry::pages().prepareWebReaders = savedPrepareWeb;
    EXPECT_EQ(popped.size(), 1);
    EXPECT_TRUE(testsupport::waitFor([] { return !platform::AlertController::topAlert(); }));

    const int s = int(std::trunc(platform::Bundle::version().toDouble() * 100 + 1e-9));
    const auto r = testsupport::python(
        "import plistlib,sys;d=plistlib.load(open(sys.argv[1],'rb'));print(d['openNum'],d['isThisVersionNeed'])",
        {documents() + "/global.plist"});
    EXPECT_EQ(r.out.trimmed(), QStringLiteral("%1 False").arg(s - 6).toUtf8()) << r.err.constData();
    for (int n = 0; n < 20; ++n) {
        app.didBecomeActive();
        EXPECT_FALSE(promptPending()) << n;
    }
    platform::Animation::setEnabled(true);
}

TEST(StartSweep, LeftoversOfEarlierRunsGoAndTheUsersFilesStay)
{
    testsupport::resetHome();
    const QString leftover = documents() + "/KeepData/deep/" + platform::PartialFile::name(platform::PartialFile::Kind::Unzip);
    const QString cache = platform::PlatformPaths::library() + "/" + platform::PartialFile::name(platform::PartialFile::Kind::Save);
    // The user's files and folders with names close to a partial file's.
    const QStringList users{documents() + "/KeepData/deep/.notes.part1", documents() + "/.notes.particularities",
                            documents() + "/KeepData/.db.part202612161530",
                            documents() + "/.tarnvel-backup-2026dec.part/inside.txt"};
    const QStringList all = QStringList(users) << leftover << cache;
    for (const QString& path : all)
        ASSERT_TRUE(testsupport::writeFile(path, "x"));
    ASSERT_TRUE(testsupport::waitFor([&] {
        const struct timespec now = platform::PartialFile::now();
        const QFileInfo made(cache);
        return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 > made.metadataChangeTime().toMSecsSinceEpoch();
    }));
    // Without the home's lock another app may be writing them: no sweep.
    EXPECT_EQ(TarnvelAppDelegate::sweepPartialFiles(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(leftover));
    CAppInstance holder;
    ASSERT_EQ(holder.lockHome(), CAppInstance::Lock::Taken);
    CAppInstance other;
    EXPECT_EQ(other.lockHome(), CAppInstance::Lock::Held);
    const std::shared_ptr<platform::NamedThread> sweep = TarnvelAppDelegate::sweepPartialFiles();
    ASSERT_NE(sweep, nullptr);
    ASSERT_TRUE(testsupport::waitFor([&] { return sweep->isFinished(); }));
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_FALSE(QFileInfo::exists(cache));
    for (const QString& path : users)
        EXPECT_EQ(testsupport::readFile(path), "x") << path.toStdString();
}

TEST(OpenIn, AStartThatGaveUpIsNotActedOnAndNeverTakesTheHome)
{
    testsupport::resetHome();
    CAppInstance first;
    ASSERT_EQ(first.lockHome(), CAppInstance::Lock::Taken);
    QList<QStringList> received;
    ASSERT_TRUE(first.listen([&](const QStringList& files) { received << files; }));
    struct stat socketBefore {};
    ASSERT_EQ(::stat(QFile::encodeName(CAppInstance::socketPath()).constData(), &socketBefore), 0);
    // This thread waits in the second start, so the first cannot answer, as
    // an app busy for longer than a start waits.
    CAppInstance second;
    EXPECT_EQ(second.begin({"/tmp/gave-up.txt"}, 300), CAppInstance::Start::NoAnswer);
    EXPECT_FALSE(second.listen([](const QStringList&) {}));
    struct stat socketAfter {};
    ASSERT_EQ(::stat(QFile::encodeName(CAppInstance::socketPath()).constData(), &socketAfter), 0);
    EXPECT_EQ(socketAfter.st_ino, socketBefore.st_ino);
    // The first app, answering again, drops the files of the start that
    // gave up and takes those of the next one.
    std::atomic<int> sent{-1};
    std::thread third([&] {
        sent = CAppInstance::sendToRunning({"/tmp/next.txt"}, testsupport::kHangGuardMs) == CAppInstance::Handover::Handed;
    });
    const bool answered = testsupport::waitFor([&] { return sent.load() >= 0; });
    third.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(sent.load(), 1);
    EXPECT_EQ(received, QList<QStringList>{QStringList{"/tmp/next.txt"}});
}

TEST(OpenIn, CopiesTakeAFreeNameAndPartialFileNamesAreRefused)
{
    QTemporaryDir outside;
    const QString reserved = ".tarnvel-save-AbCdEfGhIjKl.part";
    for (const QString& name : {QString("a.py"), QString("README"), reserved})
        ASSERT_TRUE(testsupport::writeFile(outside.path() + "/" + name, "new"));
    const QString other = CFunction::getSaveOtherFilesPath();
    QDir(other).removeRecursively();
    QDir().mkpath(other);
    testsupport::writeFile(other + "/a.py", "old");
    testsupport::writeFile(other + "/a (1).py", "old1");
    testsupport::writeFile(other + "/README", "old");
    TarnvelAppDelegate app;
    app.openUrls({outside.path() + "/a.py", outside.path() + "/README", outside.path() + "/" + reserved});
    EXPECT_EQ(testsupport::readFile(other + "/a (2).py"), "new");
    EXPECT_EQ(testsupport::readFile(other + "/README (1)"), "new");
    EXPECT_EQ(testsupport::readFile(other + "/a.py"), "old");
    EXPECT_EQ(testsupport::readFile(other + "/a (1).py"), "old1");
    EXPECT_EQ(testsupport::readFile(other + "/README"), "old");
    EXPECT_FALSE(QFileInfo::exists(other + "/" + reserved));
    EXPECT_EQ(QDir(other).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

TEST(OpenIn, ASecondStartWhileTheAppIsStoppedNeitherSweepsNorTakesItsSocket)
{
    QTemporaryDir home;
    QTemporaryDir outside;
    testsupport::writeFile(outside.path() + "/late.txt", "handed late");
    const QProcessEnvironment env = appEnvironment();
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startApp(app, env, home.path()));
    const QString socket = home.path() + "/tmp/instance.sock";
    ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(socket); }));
    // A file the running app is making, as a paused upload's.
    const QString partial = home.path() + "/Documents/" + platform::PartialFile::name(platform::PartialFile::Kind::Upload);
    ASSERT_TRUE(testsupport::writeFile(partial, "half"));
    struct stat socketBefore {};
    ASSERT_EQ(::stat(QFile::encodeName(socket).constData(), &socketBefore), 0);
    const pid_t first = static_cast<pid_t>(app.processId());
    ASSERT_EQ(::kill(first, SIGSTOP), 0);
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(testsupport::appPath(), {"--home", home.path(), outside.path() + "/late.txt"});
    // The first app stays stopped for 3 s, as one busy that long: the
    // second start waits for it, and neither ends nor sweeps meanwhile.
    const bool early = testsupport::waitFor(
        [&] { return second.state() == QProcess::NotRunning || !QFile::exists(partial); }, 3000);
    ASSERT_EQ(::kill(first, SIGCONT), 0);
    EXPECT_FALSE(early);
    ASSERT_TRUE(second.waitForFinished(testsupport::kHangGuardMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // The running app took the file, and its own file and socket are as they were.
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return QFile::exists(home.path() + "/Documents/KeepData/otherfiles/late.txt"); }));
    EXPECT_EQ(testsupport::readFile(partial), "half");
    struct stat socketAfter {};
    ASSERT_EQ(::stat(QFile::encodeName(socket).constData(), &socketAfter), 0);
    EXPECT_EQ(socketAfter.st_ino, socketBefore.st_ino);
    EXPECT_EQ(app.state(), QProcess::Running);
    ::kill(first, SIGTERM);
    ASSERT_TRUE(app.waitForFinished(testsupport::kHangGuardMs));
    EXPECT_EQ(app.exitCode(), 0);
}

TEST(OpenIn, ASecondStartHandsItsFileToTheRunningApp)
{
    QTemporaryDir home;
    QTemporaryDir outside;
    testsupport::writeFile(outside.path() + "/note.txt", "from outside");
    const QProcessEnvironment env = appEnvironment();
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startApp(app, env, home.path()));
    const QString other = home.path() + "/Documents/KeepData/otherfiles";
    auto second = [&] {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(testsupport::appPath(), {"--home", home.path(), outside.path() + "/note.txt"});
        p.waitForFinished(testsupport::kHangGuardMs);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    // Wait until the running app listens, then hand the file over twice.
    ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(home.path() + "/tmp/instance.sock"); }));
    EXPECT_EQ(second(), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(other + "/note.txt"); }));
    // The same name again gets a free name and never replaces the first copy.
    EXPECT_EQ(second(), 0);
    ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(other + "/note (1).txt"); }));
    EXPECT_EQ(testsupport::readFile(other + "/note.txt"), QByteArray("from outside"));
    EXPECT_EQ(testsupport::readFile(other + "/note (1).txt"), QByteArray("from outside"));
    EXPECT_EQ(app.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(testsupport::kHangGuardMs));
    EXPECT_EQ(app.exitCode(), 0);
}

TEST(OpenIn, TwoStartsInQuickSuccessionBothHandTheirFilesOver)
{
    QTemporaryDir home;
    QTemporaryDir outside;
    testsupport::writeFile(outside.path() + "/one.txt", "one");
    testsupport::writeFile(outside.path() + "/two.txt", "two");
    const QProcessEnvironment env = appEnvironment();
    QProcess app;
    ASSERT_NO_FATAL_FAILURE(startApp(app, env, home.path()));
    ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(home.path() + "/tmp/instance.sock"); }));
    // Both start at once, while the app is still bringing up its tab bar.
    QProcess starts[2];
    const QString names[2] = {"one.txt", "two.txt"};
    for (int i = 0; i < 2; ++i) {
        starts[i].setProcessEnvironment(env);
        starts[i].start(testsupport::appPath(), {"--home", home.path(), outside.path() + "/" + names[i]});
    }
    for (QProcess& start : starts) {
        ASSERT_TRUE(start.waitForFinished(testsupport::kHangGuardMs));
        EXPECT_EQ(start.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(start.exitCode(), 0) << start.readAllStandardError().toStdString();
    }
    // Both were told their files were taken: both files are in.
    const QString other = home.path() + "/Documents/KeepData/otherfiles";
    EXPECT_TRUE(testsupport::waitFor([&] {
        return testsupport::readFile(other + "/one.txt") == "one" && testsupport::readFile(other + "/two.txt") == "two";
    }));
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(testsupport::kHangGuardMs));
    EXPECT_EQ(app.exitCode(), 0);
}

TEST(OpenIn, ALongHomesSocketFolderIsUsedOnlyWhenItIsThisUsersAlone)
{
    struct HomeBack {
        QString path = platform::PlatformPaths::home();
        ~HomeBack() { platform::PlatformPaths::setHome(path); }
    } homeBack;
    QTemporaryDir base;
    // A home whose tmp/instance.sock is too long for a socket path.
    platform::PlatformPaths::setHome(base.path() + "/" + QString(100, 'h'));
    QString error;
    const QString socket = CAppInstance::socketPath(&error);
    ASSERT_FALSE(socket.isEmpty()) << error.toStdString();
    const QString folder = QFileInfo(socket).path();
    EXPECT_EQ(QFileInfo(folder).path(), QDir::tempPath());
    struct stat made {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &made), 0);
    EXPECT_TRUE(S_ISDIR(made.st_mode));
    EXPECT_EQ(made.st_mode & 0777, 0700u);
    EXPECT_EQ(made.st_uid, ::geteuid());
    // Made beforehand, as another local user could: each is refused, and
    // nothing is put in it or changed on it.
    QTemporaryDir target;
    ASSERT_TRUE(QFile::setPermissions(target.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QByteArray name = QFile::encodeName(folder);
    const struct {
        const char* what;
        std::function<bool()> make;
        mode_t mode;
    } cases[] = {
        {"open to all", [&] { return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), 0777) == 0; }, 0777},
        {"open to the group", [&] { return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), 0750) == 0; }, 0750},
        {"a link to a private folder", [&] { return ::symlink(QFile::encodeName(target.path()).constData(), name.constData()) == 0; }, 0},
        {"a file", [&] { return testsupport::writeFile(folder, "x"); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(::unlink(name.constData()) == 0 || ::rmdir(name.constData()) == 0);
        ASSERT_TRUE(c.make());
        error.clear();
        EXPECT_TRUE(CAppInstance::socketPath(&error).isEmpty());
        EXPECT_TRUE(error.contains(folder)) << error.toStdString();
        // The running app does not listen there, and a second start says why
        // at once instead of waiting.
        CAppInstance first;
        ASSERT_EQ(first.lockHome(), CAppInstance::Lock::Taken);
        EXPECT_FALSE(first.listen([](const QStringList&) {}));
        EXPECT_EQ(first.error(), error);
        CAppInstance second;
        EXPECT_EQ(second.begin({"/tmp/x.txt"}, testsupport::kHangGuardMs), CAppInstance::Start::NoSocket);
        EXPECT_EQ(second.error(), error);
        struct stat after {};
        ASSERT_EQ(::lstat(name.constData(), &after), 0);
        if (c.mode) {
            EXPECT_EQ(after.st_mode & 0777, c.mode);
        }
        EXPECT_TRUE(QDir(target.path()).isEmpty());
    }
    ASSERT_TRUE(::unlink(name.constData()) == 0 || ::rmdir(name.constData()) == 0);
}

} // namespace
