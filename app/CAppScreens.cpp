#include "app/CAppScreens.h"

#include "appearance/CEffectManager.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/HSCButton.h"
#include "console/screens/CConsoleController.h"
#include "console/screens/CUseTextPopView.h"
#include "editor/screens/CEditFileController.h"
#include "editor/screens/CEditFileRtController.h"
#include "editor/screens/CIDEViewController.h"
#include "editor/screens/CKOKeyEditController.h"
#include "editor/screens/CSearchSetController.h"
#include "editor/screens/CTextEditController.h"
#include "editor/screens/CWordColorController.h"
#include "files/screens/CQLPreviewController.h"
#include "files/screens/GIAccordionViewController.h"
#include "files/screens/GIAccordionViewControllerForFileTran.h"
#include "foundation/shell/CChooseColorController.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "app/CLazyTabScreen.h"
#include "platform/widgets/Window.h"
#include "foundation/shell/CNavigationController.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUseOpForBaseAll.h"
#include "foundation/shell/CSetController.h"
#include "app/TarnvelAppDelegate.h"
#include "media/screens/CDrawPages.h"
#include "media/screens/CImageEditPages.h"
#include "media/screens/CImageSelectController.h"
#include "media/screens/CAudioPages.h"
#include "media/screens/CQrCodeTestViewController.h"
#include "media/screens/CUseOpForScanCode.h"
#include "platform/core/FileReadAhead.h"
#include "platform/core/ModuleLoader.h"
#include "platform/core/WorkQueue.h"
#include "platform/widgets/OpenGLProbe.h"
#include "themes/screens/CChooseEffectIconController.h"
#include "themes/screens/CEffectEditController.h"
#include "themes/screens/CInterfaceSetController.h"
#include "themes/screens/CThemeController.h"
#include "themes/screens/CThemePageSupport.h"
#include "tools/CAboutController.h"
#include "tools/CClockController.h"
#include "tools/CLearnController.h"
#include "tools/CNameController.h"
#include "tools/CNewFunctionInVersionController.h"
#include "tools/CalculatorViewController.h"
#include "tools/MLGViewController.h"
#include "tools/LightViewController.h"
#include "tools/CShareController.h"
#include "transfer/screens/CBluetoothFriend.h"
#include "transfer/screens/CPeerFileStateController.h"
#include "transfer/screens/CProtocolDistribution.h"
#include "transfer/screens/CSelectNearFriend.h"
#include "transfer/screens/CFtpStartController.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QTimer>

#include <link.h>
#include <utility>

namespace {

// The IDE: the tutorials on the left, the code editor in the middle and the
// run-once console on the right.
platform::ViewController* makeIde()
{
    platform::ViewController* learn = CLearnController::createLearnController();
    CTextEditController* editor = CTextEditController::createTextEditController();
    CConsoleController* console = CConsoleController::createConsoleControllerForRunOnceCode();
    CIDEViewController* ide = CIDEViewController::getIDEController();
    ide->setLeftPanel(learn);
    ide->setRightPanel(console);
    editor->setIDEController(ide);
    ide->setRootViewController(editor);
    QObject::connect(ide, &CIDEViewController::rightPaneOverRoot, console, [console, ide](bool over) {
        if (over)
            console->setGoBack([ide] { ide->hideSideViewController(true); });
        else
            console->setGoBack(nullptr);
    });
    return ide;
}

// The readers (web engine, PDF, CHM) live in a module loaded when one of
// their pages is first opened; these are the pages it gave.
struct ReadersModule {
    CScreenRegistry::Pages pages;
    std::function<platform::ViewController*()> webTab;
};

bool s_ReadersLoaded = false;

ReadersModule& readersModule()
{
    static ReadersModule module;
    return module;
}

const QString kReadersModule = QStringLiteral("readers");
constexpr const char* kReadersEntry = "tarnvel_readers_register";

// The web views share their GL context with the app. Set at start, this
// would make that context (and load the GL driver) at once; the engine
// checks it as it loads, and the module makes the context before its first
// web view.
void beforeReadersLoad()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// Takes the module's pages from its entry (null: it could not be loaded).
bool registerReaders(void* entry)
{
    if (s_ReadersLoaded)
        return true;
    if (!entry)
        return false;
    using Register = void (*)(CScreenRegistry::Pages*, std::function<platform::ViewController*()>*);
    ReadersModule& module = readersModule();
    reinterpret_cast<Register>(entry)(&module.pages, &module.webTab);
    s_ReadersLoaded = true;
    return true;
}

// The readers' module, loaded at once on this thread when it is not yet:
// the ways into it get it ready first (prepareReaders), so that only a caller
// of a page's maker itself (a test) waits here.
ReadersModule* readers()
{
    if (!s_ReadersLoaded) {
        beforeReadersLoad();
        if (!registerReaders(platform::ModuleLoader::entry(kReadersModule, kReadersEntry)))
            return nullptr;
    }
    return &readersModule();
}

// The files whose pages the web engine's start and first page touch for the
// first time, largest first: its core library's code, the ICU data the app
// has mapped already, and its resource packs. On a cold file cache each page
// the main thread touched there waited on the disk.
QStringList webEngineFiles()
{
    QStringList files{QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6WebEngineCore.so." +
                      QString::number(QT_VERSION_MAJOR)};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const QString name = QFile::decodeName(info->dlpi_name);
            if (name.contains(QLatin1String("/libicudata.so")))
                static_cast<QStringList*>(out)->append(name);
            return 0;
        },
        &files);
    for (const QLibraryInfo::LibraryPath data : {QLibraryInfo::DataPath, QLibraryInfo::ArchDataPath}) {
        const QString pack = QLibraryInfo::path(data) + "/resources/qtwebengine_resources.pak";
        if (QFileInfo::exists(pack)) {
            files << pack;
            break;
        }
    }
    const QString locales = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtwebengine_locales/";
    for (const QString& locale : {QLocale().bcp47Name(), QStringLiteral("en-US")})
        if (QFileInfo::exists(locales + locale + ".pak")) {
            files << locales + locale + ".pak";
            break;
        }
    return files;
}

// Loads the readers' module on a worker (its libraries are large, and their
// relocations alone hold a thread for a long while), a busy sign over the
// screen given (else the top screen) meanwhile; then registers it and runs
// what waited, on the main thread. Every first way into the readers comes
// here: their pages, the pop-up browsers and the browser tab. A way into a
// web view (`web`) also has a worker ask what draws OpenGL here, which the
// web engine's start needs to know (asking loads the GL driver).
void prepareReadersFor(platform::ViewController* over, std::function<void()> then, bool web)
{
    struct Loading {
        int running = 0;
        bool loadingModule = false;
        bool probed = false;
        void* entry = nullptr;
        QList<std::function<void()>> waiting;
        QPointer<CMBProgressHUD> busy;
    };
    static Loading loading;
    const bool probe = web && !loading.probed;
    if (s_ReadersLoaded && !probe && loading.running == 0) {
        then();
        return;
    }
    loading.waiting.append(std::move(then));
    if (loading.running == 0) {
        if (!over || !over->isViewLoaded() || !over->view()->isVisible()) {
            platform::Window* window = platform::Window::keyWindow();
            over = window && window->isVisible() ? window->topViewController() : nullptr;
        }
        if (over)
            loading.busy = CMBProgressHUD::showHUDAddedTo(over->view(), false);
    }
    static const auto oneDone = [] {
        if (--loading.running > 0)
            return;
        if (loading.busy)
            loading.busy->hide(false);
        if (!s_ReadersLoaded)
            registerReaders(std::exchange(loading.entry, nullptr));
        const QList<std::function<void()>> waiting = std::exchange(loading.waiting, {});
        for (const std::function<void()>& next : waiting)
            next();
    };
    if (!s_ReadersLoaded && !loading.loadingModule) {
        loading.loadingModule = true;
        ++loading.running;
        beforeReadersLoad();
        platform::WorkQueue::shared().run(
            QCoreApplication::instance(), [] { return platform::ModuleLoader::entry(kReadersModule, kReadersEntry); },
            [](void* entry) {
                loading.loadingModule = false;
                loading.entry = entry;
                oneDone();
            });
    }
    if (probe) {
        loading.probed = true;
        // Read beside the module's load, not waited for.
        platform::FileReadAhead::start(webEngineFiles());
        ++loading.running;
        platform::WorkQueue::shared().run(QCoreApplication::instance(), [] { platform::OpenGLProbe::ofApp(); },
                                          [] { oneDone(); });
    }
}

void prepareReaders(platform::ViewController* over, std::function<void()> then)
{
    prepareReadersFor(over, std::move(then), false);
}

// The readers for a web view. The web engine's start holds the main thread
// for a tenth of a second: it gets a turn of its own, apart from the making
// of the page.
void prepareWebReaders(platform::ViewController* over, std::function<void()> then)
{
    static bool started = false;
    if (started) {
        prepareReaders(over, std::move(then));
        return;
    }
    prepareReadersFor(
        over,
        [then = std::move(then)]() mutable {
            QTimer::singleShot(0, QCoreApplication::instance(), [then = std::move(then)] {
                if (!started && s_ReadersLoaded && readersModule().pages.startWebEngine) {
                    started = true;
                    readersModule().pages.startWebEngine();
                }
                QTimer::singleShot(0, QCoreApplication::instance(), then);
            });
        },
        true);
}

// The browser tab's screen, from the readers' module.
platform::ViewController* makeWebTab()
{
    ReadersModule* module = readers();
    return module && module->webTab ? module->webTab() : nullptr;
}

} // namespace

void CAppScreens::registerAll()
{
    // In the order the tab bar makes them.
    CScreenRegistry::addTab({QStringLiteral("pythonImage"), QStringLiteral("python"), QStringLiteral("tabbar/1.png"),
                             makeIde});
    CScreenRegistry::addTab({QStringLiteral("setImage"), QStringLiteral("setTitle"), QStringLiteral("tabbar/2.png"),
                             [] { return CSetController::createSetController(); }});
    CScreenRegistry::addTab({QStringLiteral("web"), QStringLiteral("netWork"), QStringLiteral("tabbar/3.png"),
                             [] { return new CLazyTabScreen(QStringLiteral("netWork"), makeWebTab, prepareWebReaders); }});
    CScreenRegistry::addTab({QStringLiteral("nearFriendImage"), QStringLiteral("shenbinyou"),
                             QStringLiteral("tabbar/4.png"),
                             [] { return CBluetoothFriend::createBluetoothFriendController(); }});

    // A tap on the floating button opens the quick-action tiles around it.
    HSCButton::setTapHandler([](QWidget* view, const QPointF& point, platform::ViewController* controller) {
        CUseOpForBaseAll::doOpenMLGViewController(view, point.toPoint(), controller);
    });

    CScreenRegistry::Pages& pages = CScreenRegistry::pages();
    pages.editFile = [](platform::ViewController* over, const QString& fullPath, bool editable) {
        CEffectManager::presentViewControllerEffect(CEditFileController::createEditFileController(editable, fullPath),
                                                    over ? over : CFunction::getNeedUseViewController());
    };
    pages.editFileInTab = [](const QString& fullPath, bool editable) {
        if (CTextEditController* editor = CControllerManager::getTextEditController())
            editor->changeOneFullPath(fullPath, editable);
    };
    pages.editFileRt = [](platform::ViewController* over, const QString& fullPath, bool editable) {
        CEffectManager::presentViewControllerEffect(
            CEditFileRtController::createEditFileRtController(editable, fullPath),
            over ? over : CFunction::getNeedUseViewController());
    };
    pages.searchSettings = [] { return CSearchSetController::createSearchSetController(); };
    pages.beginTheme = [] { CThemePageSupport::applyBeginTheme(); };
    pages.themePage = [] { return CThemeController::createThemeController(); };
    pages.stopConsoleRun = [] {
        if (CConsoleController* console = CControllerManager::getConsoleController())
            console->stopConsoleScriptRun();
    };
    pages.runCodeOnce = [](const QString& code, CAnimationViewController* over, const QString& localPath,
                           bool isInDebuger) { CUseTextPopView::showTextTo(code, localPath, over, isInDebuger); };
    // The sounds, the recorder and the player: from the audio module.
    CAudioPages::registerInto(pages);
    pages.isEnterFromBackGroundOnce = [] {
        TarnvelAppDelegate* app = TarnvelAppDelegate::shared();
        return app && app->isEnterFromBackGroundOnce();
    };
    pages.clearShowOnce = [] {
        if (TarnvelAppDelegate* app = TarnvelAppDelegate::shared())
            app->clearShowOnce();
    };
    pages.fileSystem = [](const QString& fullPath, bool isEdit, bool isEditText, platform::ViewController* over,
                          const QString& scrollToFileName, const std::function<void()>& completion) {
        platform::ViewController* screen =
            GIAccordionViewController::createAccordionViewController(fullPath, isEdit, isEditText, scrollToFileName);
        // With a completion the screen comes at once, without the effect.
        if (completion && over)
            over->presentViewController(screen, false, completion);
        else
            CEffectManager::presentViewControllerEffect(screen, over);
    };
    pages.md5Page = [] { return CNameController::createNameController(); };
    pages.scanCode = [](platform::ViewController* over) { CUseOpForScanCode::scanCodeIos7(over); };
    pages.qrCodePage = [](const QString& text) -> platform::ViewController* {
        return CQrCodeTestViewController::createQRCodeTestViewController(text);
    };
    pages.lightPage = [] { return LightViewController::createLightViewController(); };
    pages.counterPage = [] { return CalculatorViewController::createCalculatorViewController(); };
    pages.clockPage = [] { return CClockController::createClockController(); };
    pages.sharePage = [](const QString& text, const QImage& image) {
        return CShareController::createShareController(text, image);
    };
    pages.newFuncsPage = [] { return CNewFunctionInVersionController::createNewFunctionInVersionController(); };
    pages.aboutPage = [] { return CAboutController::createAboutController(); };
    pages.tileMenu = [](QWidget* view, const QPoint& point, platform::ViewController* over) {
        MLGViewController::showMLGViewController(view, point, over);
    };
    pages.fileSystemForFileTran = [](const QString& fullPath, bool isEdit, bool isEditText,
                                     platform::ViewController* over, const QString& scrollToFileName) {
        CEffectManager::presentViewControllerEffect(GIAccordionViewControllerForFileTran::createAccordionViewController(
                                                        fullPath, isEdit, isEditText, scrollToFileName),
                                                    over);
    };
    pages.prepareReaders = prepareReaders;
    pages.prepareWebReaders = prepareWebReaders;
    pages.pdfReader = [](const QString& fullPath) -> platform::ViewController* {
        ReadersModule* module = readers();
        return module && module->pages.pdfReader ? module->pages.pdfReader(fullPath) : nullptr;
    };
    pages.quickPreview = [](const QString& fullPath, platform::ViewController* over) {
        CEffectManager::presentViewControllerEffect(CQLPreviewController::createPreviewController(fullPath), over);
    };
    pages.ftpHttp = [](bool isShowFileSystem, const QString& path, platform::ViewController* over) {
        CEffectManager::presentViewControllerEffect(CFtpStartController::createFtpStateController(isShowFileSystem, path),
                                                    over);
    };
    pages.pubHttp = [](bool isShowFileSystem, const QString& path, platform::ViewController* over) {
        CEffectManager::presentViewControllerEffect(
            CPubHttpStartController::createPubHttpStateController(isShowFileSystem, path), over);
    };
    pages.protocolDistribution = [](const QVariant& peer) { CProtocolDistribution::ns2cProtocolDistribution(peer); };
    pages.peerFileState = [](platform::ViewController* over, bool showRecv) {
        CEffectManager::presentViewControllerEffect(showRecv ? CPeerFileStateController::createPeerFileStateControllerShowRecv()
                                                             : CPeerFileStateController::createPeerFileStateController(),
                                                    over ? over : CFunction::getNeedUseViewController());
    };
    pages.sendToNearFriends = [](const QStringList& files, const QString& basePath, const QString& newFolderName,
                                 platform::ViewController* over) {
        CEffectManager::presentViewControllerEffect(
            CSelectNearFriend::createSelectNearFriendForFiles(files, basePath, newFolderName), over);
    };
    pages.webViewPop = [](const QString& url) -> platform::ViewController* {
        ReadersModule* module = readers();
        return module && module->pages.webViewPop ? module->pages.webViewPop(url) : nullptr;
    };
    pages.webViewPopHtml = [](const QString& htmlText, const QString& localPath) -> platform::ViewController* {
        ReadersModule* module = readers();
        return module && module->pages.webViewPopHtml ? module->pages.webViewPopHtml(htmlText, localPath) : nullptr;
    };
    pages.openPendingDocument = [](platform::ViewController* over) {
        if (TarnvelAppDelegate* app = TarnvelAppDelegate::shared()) {
            app->checkAndOpenurl(over);
            app->offerRecoveredText();
        }
    };
    pages.editImage = [](const QImage& image, platform::ViewController* over, const QString& fullPath) {
        CEffectManager::presentViewControllerEffect(CImageSelectController::createImageSelectController(image, fullPath),
                                                    over ? over : CFunction::getNeedUseViewController());
    };
    pages.cropImage = [](const QImage& image, platform::ViewController* over,
                         const std::function<void(const QImage&)>& done) {
        CImageEditPages::openCropPage(image, over, done);
    };
    pages.filterImage = [](const QImage& image, platform::ViewController* over,
                           const std::function<void(const QImage&)>& done) {
        CImageEditPages::openFilterPage(image, over, done);
    };
    pages.blurImage = [](const QImage& image, platform::ViewController* over,
                         const std::function<void(const QImage&)>& done) {
        CImageEditPages::openBlurPage(image, over, done);
    };
    pages.drawImage = [](const QImage& image, platform::ViewController* over,
                         const std::function<void(const QImage&)>& done) { openDrawPage(image, over, done); };
    pages.bubbleImage = [](const QImage& image, platform::ViewController* over,
                           const std::function<void(const QImage&)>& done) { openBubblePage(image, over, done); };
    pages.wordColorPage = [] { return CWordColorController::createWordColorController(); };
    pages.koKeyEditPage = [] { return CKOKeyEditController::createKOKeyEditController(); };
    pages.chooseColor = [](CChooseColorControllerDelegate* delegate,
                           const QColor& start) -> platform::ViewController* {
        return CChooseColorController::createChooseColorController(delegate, start);
    };
    pages.interfaceSetPage = [] { return CInterfaceSetController::createInterfaceSetController(); };
    pages.effectIconPage = [] { return CChooseEffectIconController::createChooseEffectIconController(); };
    pages.effectEditPage = [] { return CEffectEditController::createEffectEditController(); };
    pages.chmReader = [](const QString& fullPath) -> platform::ViewController* {
        ReadersModule* module = readers();
        return module && module->pages.chmReader ? module->pages.chmReader(fullPath) : nullptr;
    };
}
