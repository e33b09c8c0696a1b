#include "app/TarnvelAppDelegate.h"

#include "app/CQuitGuard.h"
#include "app/CRecoveryOffer.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CTextRecovery.h"
#include "foundation/engine/CAppPaths.h"

#include "appearance/CEReversibleAnimationController.h"
#include "appearance/CEffectManagerNew.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CSkinManager.h"
#include "editor/engine/CCodeSkin.h"
#include "editor/screens/CTextEditController.h"
#include "files/screens/CImportFiles.h"
#include "files/screens/COpenFile.h"
#include "files/screens/GIAccordionViewController.h"
#include "app/CAppInstance.h"
#include "app/CAppScreens.h"
#include "console/engine/CInterpreterNames.h"
#include "console/engine/PythonBridge.h"
#include "editor/engine/CKeyWorkManager.h"
#include "foundation/shell/CBaseMainController.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CLocalNotification.h"
#include "foundation/shell/CLockUseOp.h"
#include "foundation/shell/CMainController.h"
#include "foundation/ui/CNotify.h"
#include "foundation/shell/CNotifyObjForNoteMakeScore.h"
#include "foundation/shell/CStartController.h"
#include "app/CUpdateNewVersionDo.h"
#include "app/CUseOpForCheckControlDatas.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/shell/UncaughtExceptionHandler.h"
#include "media/screens/THCapture.h"
#include "transfer/engine/CUseFtpServer.h"
#include "transfer/screens/CUseHttpServer.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Device.h"
#include "platform/core/FileWriteQueue.h"
#include "platform/core/MainThread.h"
#include "platform/core/NamedThread.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PlatformPaths.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/FocusRing.h"
#include "platform/widgets/UserNotificationCenter.h"
#include "platform/widgets/Window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <utility>

namespace {
TarnvelAppDelegate* g_delegate = nullptr;

// The code views take their colours and fonts from the skin.
void installCodeSkin()
{
    CCodeSkin::setProvider([] {
        CSkinManager* s = CSkinManager::getSkinManager();
        CCodeSkin skin;
        skin.textColor = s->textColor();
        skin.clickTextColor = s->clickTextColor();
        skin.clickDownTextColor = s->clickDownTextColor();
        skin.borderColor = s->borderColor();
        skin.navigationBarcolor = s->navigationBarcolor();
        skin.textHardToSeeColor = s->textHardToSeeColor();
        skin.specialBackColor2 = s->specialBackColor2();
        skin.font = s->font();
        skin.lineSpace = s->getLineSpace();
        return skin;
    });
}
// The keyboard focus shows in the theme's edge colour, which stands out
// from the background and the bars.
void installFocusRing()
{
    platform::FocusRing::setColorProvider([] { return CSkinManager::getSkinManager()->textEdgeColor(); });
    platform::FocusRing::install();
}

// Completion offers the modules of the interpreter that runs the scripts.
void installInterpreterNames()
{
    CKeyWorkManager::setInterpreterNamesLister([] { return CInterpreterNames::listForApp(); });
}

// Alerts and sheets wear the theme: its background, texts and edge colour.
void installAlertLook()
{
    platform::AlertController::setLookProvider([] {
        CSkinManager* s = CSkinManager::getSkinManager();
        platform::AlertController::Look look;
        look.card = s->backColor();
        look.title = s->textColor();
        look.sheetTitle = s->textNoImportColor();
        look.message = s->textNormalColor();
        look.tint = s->clickTextColor();
        look.line = s->borderColor();
        look.edge = CSkinManager::fieldEdgeColor();
        look.field = s->backColor();
        look.fieldText = s->textColor();
        look.fieldEdge = CSkinManager::fieldEdgeColor();
        return look;
    });
}

// Runs `then` a while after `window` has drawn its first frame (two seconds
// after the call at the latest), so that work that can wait (and loads
// libraries, which the window's own loading would wait for) does not delay
// it, the start transition, or the first keys typed into the editor that
// appears after it.
constexpr int kAfterFrameMs = 1500;
constexpr int kLatestMs = 2000;

void afterFirstFrame(QWidget* window, std::function<void()> then)
{
    class Watch : public QObject {
    public:
        Watch(QWidget* window, std::function<void()> then)
            : QObject(window)
            , m_then(std::move(then))
        {
            // The shown window's frame is drawn when the system exposes it.
            if (QWindow* handle = window->windowHandle())
                handle->installEventFilter(this);
            QTimer::singleShot(kLatestMs, this, [this] { fire(); });
        }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
                fire();
            return false;
        }

    private:
        void fire()
        {
            if (!m_then)
                return;
            QTimer::singleShot(kAfterFrameMs, QCoreApplication::instance(), std::exchange(m_then, nullptr));
            deleteLater();
        }
        std::function<void()> m_then;
    };
    new Watch(window, std::move(then));
}
} // namespace

TarnvelAppDelegate::TarnvelAppDelegate()
{
    g_delegate = this;
}

TarnvelAppDelegate::~TarnvelAppDelegate()
{
    if (m_Sweep)
        m_Sweep->cancel();
    if (g_delegate == this)
        g_delegate = nullptr;
}

CStartController* TarnvelAppDelegate::m_StartController() const
{
    return m_Start;
}

TarnvelAppDelegate* TarnvelAppDelegate::shared()
{
    return g_delegate;
}

QString TarnvelAppDelegate::getAutoSaveScriptFileName()
{
    return QStringLiteral("copyScript.txt");
}

QString TarnvelAppDelegate::templateScriptText()
{
    return QStringLiteral("#") + CLanguageManager::getGlobalValueByKey(QStringLiteral("templateHelp"))
        + QStringLiteral("\naaa = input(\"bbb:\");\nprint(aaa);");
}

bool TarnvelAppDelegate::didFinishLaunching(const QStringList&)
{
    m_IsAppInFont = false;
    UncaughtExceptionHandler::startSignalHandle();
    // A report of the last run is offered once the main screen is shown.
    UncaughtExceptionHandler::checkSavedReport();
    // The settings record is made, loaded and migrated here, before anything reads it.
    CUpdateNewVersionDo::checkUpdateNewVersionDo();
    m_Sweep = sweepPartialFiles();
    CAppScreens::registerAll();
    installCodeSkin();
    installAlertLook();
    installInterpreterNames();
    installFocusRing();
    CLocalNotification::notifyOnDay19h();
    CEffectManagerNew::checkAndCreateEffectManagerNew();
    checkAndDoFirstOpen();
    m_Start = CStartController::createStartController();
    m_WindowOwner = std::make_unique<platform::Window>();
    m_WindowPtr = m_WindowOwner.get();
    m_WindowPtr->setWindowTitle(QStringLiteral("Tarnvel"));
    m_WindowPtr->resize(platform::Device::defaultScreenSize(platform::Device::idiom()));
    platform::Device::setMainWindow(m_WindowPtr);
    m_WindowPtr->setRootViewController(m_Start);
    m_QuitGuard = new CQuitGuard(m_WindowPtr, [] {
        if (CTextEditController* editor = CControllerManager::getTextEditController())
            editor->doAutoSave();
    });
    m_WindowPtr->show();
    m_WindowPtr->activateWindow();
    if (CLockUseOp::isshowEnterLockControllerForOpen()) {
        m_IsShowOnce = true;
        CLockUseOp::showEnterLockControllerForOpen(false, m_Start);
    }
    // The fetch loads the network stack: after the first frame.
    afterFirstFrame(m_WindowPtr, [] { CUseOpForCheckControlDatas::checkAndGetTheControlDatas(); });
    if (CEffectManagerNew::getEffectManagerNew())
        afterFirstFrame(m_WindowPtr, [w = QPointer<QWidget>(m_WindowPtr)] { CEReversibleAnimationController::warmSnapshots(w); });
    return true;
}

void TarnvelAppDelegate::checkAndDoFirstOpen()
{
    CGlobals* g = CGlobals::getGlobals();
    if (!g->getIsFirstOpen())
        return;
    // Written whole under its name, and never over a script that is there
    // (settings set aside make a later start a first one again). Its flush
    // held the first start for most of a second on a busy disk: it is
    // written on the writing thread, and a read of it waits for it (the
    // scratch tab's load takes its stamp after it).
    platform::FileWriteQueue::write(CFunction::getSaveTextOutPath(getAutoSaveScriptFileName()),
                                    [bytes = templateScriptText().toUtf8()](const QString& path) {
                                        return platform::AtomicFile::writeNew(path, bytes)
                                            != platform::AtomicFile::NewResult::Failed;
                                    });
    g->setIsFirstOpen(false);
}

std::shared_ptr<platform::NamedThread> TarnvelAppDelegate::sweepPartialFiles()
{
    // Only the holder of the home's lock sweeps: no other app of the home
    // runs then, so every partial entry older than this start is a leftover
    // of a run that ended before it was done.
    if (!CAppInstance::holdsHomeLock())
        return nullptr;
    const struct timespec start = platform::PartialFile::now();
    const QStringList folders{platform::PlatformPaths::documents(), platform::PlatformPaths::library(),
                              platform::PlatformPaths::tmp()};
    return platform::NamedThread::start(QStringLiteral("partial-sweep"), 0, [start, folders](platform::NamedThread& self) {
        for (const QString& folder : folders)
            platform::PartialFile::sweep(folder, start, platform::PartialFile::Limits(), [&self] { return self.isCancelled(); });
    });
}

bool TarnvelAppDelegate::openUrl(const QString& path)
{
    openUrls({path});
    return true;
}

void TarnvelAppDelegate::openUrls(const QStringList& paths)
{
    // Each file is offered in place: the app works on a copy of its own, under
    // the file's name or the first free numbered one, that never replaces a
    // file already there. A name of the app's partial files is refused, or
    // the next start would remove the copy.
    const QString folder = CFunction::getSaveOtherFilesPath();
    QStringList copies;
    for (const QString& path : paths) {
        const QFileInfo source(path);
        auto notOpened = [&](const char* key) {
            m_NotOpened << CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key)).arg(path);
        };
        if (!source.exists()) {
            notOpened("fileMissing");
            continue;
        }
        if (platform::PartialFile::isReservedName(source.fileName())) {
            m_NotOpened << source.fileName() + QStringLiteral(": ")
                    + CLanguageManager::getGlobalValueByKey(QStringLiteral("fileNameReserved"));
            continue;
        }
        const QString name = source.isFile()
            ? CImportFiles::copyNew(source.absoluteFilePath(), folder, source.fileName(), true)
            : QString();
        if (name.isEmpty()) {
            notOpened("fileNotCopied");
            continue;
        }
        copies << folder + QLatin1Char('/') + name;
    }
    if (copies.isEmpty() && m_NotOpened.isEmpty())
        return;
    // Files handed in while others still wait for the tab bar join them: a
    // start that was told its files were taken never loses them.
    m_OpenUrlPaths << copies;
    m_CanWrite = !m_OpenUrlPaths.isEmpty();
    CMainController* main = CControllerManager::getMainController();
    if (main && main->isViewLoaded())
        checkAndOpenurl(CFunction::getNeedUseViewController());
}

namespace {
// A notice over the top screen naming the files handed in and not opened.
void showNotOpened(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    const QString notice = lines.join(QLatin1Char('\n'));
    CMBProgressHUD::showHudAutoHideWithText(notice, CMBProgressHUD::readingSeconds(notice));
}
} // namespace

void TarnvelAppDelegate::checkAndOpenurl(platform::ViewController* controller)
{
    const QStringList refused = std::exchange(m_NotOpened, {});
    if (m_OpenUrlPaths.isEmpty()) {
        showNotOpened(refused);
        return;
    }
    const QStringList paths = m_OpenUrlPaths;
    const bool canWrite = m_CanWrite;
    m_OpenUrlPaths.clear();
    m_CanWrite = false;
    if (m_WindowPtr) {
        m_WindowPtr->raise();
        m_WindowPtr->activateWindow();
    }
    const QFileInfo info(paths.last());
    platform::ViewController* over = CFunction::getNeedUseViewController();
    if (!over)
        over = controller;
    if (paths.size() > 1 || !refused.isEmpty()) {
        // One page for many files: the copies' folder with all of them
        // selected, and over it the notice of those refused.
        QStringList names;
        for (const QString& p : paths)
            names << QFileInfo(p).fileName();
        CUseOpForPubFuncs::showFileSystem(info.absolutePath(), true, canWrite, over, QString(), [names, refused] {
            if (auto* files = dynamic_cast<GIAccordionViewController*>(CFunction::getNeedUseViewController()))
                files->selectFileNames(names);
            showNotOpened(refused);
        });
        return;
    }
    // The file manager on the copy's folder with the copy selected, then
    // the copy in the page of its kind, both over the top-most screen (a
    // tab's own screen is not always one that can present).
    const QString path = paths.last();
    CUseOpForPubFuncs::showFileSystem(info.absolutePath(), true, canWrite, over, info.fileName(),
                                      [path, canWrite] {
                                          COpenFile::openFile(path, CFunction::getNeedUseViewController(), true,
                                                              canWrite);
                                      });
}

void TarnvelAppDelegate::offerRecoveredText()
{
    if (m_RecoveryOffered || !m_WindowPtr)
        return;
    m_RecoveryOffered = true;
    auto* offer = new CRecoveryOffer(CAppPaths::getSaveOtherFilesPath(), [this](const QString& path) {
        m_OpenUrlPaths = {path};
        m_CanWrite = true;
        checkAndOpenurl(CFunction::getNeedUseViewController());
    }, m_WindowPtr);
    offer->start();
}

void TarnvelAppDelegate::willResignActive()
{
    m_IsAppInFont = false;
}

void TarnvelAppDelegate::didEnterBackground()
{
    // A recording stops; under the lock of the return nobody is told.
    if (CLockUseOp::isShowEnterLockControllerForEnter())
        THCapture::checkAndDoStopRecordingClearDelegate();
    else
        THCapture::checkAndDoStopRecording();
    // Under the lock of the return nothing that must not outlive it stays:
    // alerts go, and the screens close what they keep open.
    if (CLockUseOp::isShowEnterLockControllerForEnter()) {
        if (auto* top = dynamic_cast<CBaseMainController*>(CFunction::getNeedUseViewController()))
            top->closeForEnterBackGround();
        CNotify::clearNotify();
        CMainController* main = CControllerManager::getMainController();
        if (auto* tab = dynamic_cast<CBaseMainController*>(main ? main->selectedViewController() : nullptr))
            tab->closeForEnterBackGround();
    }
    rememberEditorTabs();
}

void TarnvelAppDelegate::willTerminate()
{
    // A running script and every process it started end with the app.
    endInterpreters();
    // A running recording becomes a complete movie before the app ends.
    THCapture::checkAndDoStopRecording();
    if (THCapture* capture = THCapture::getCapture())
        capture->waitForFinished();
    rememberEditorTabs();
    // What could not be saved waits for the next start, where a place
    // could take it.
    for (const CTextRecovery::Kept& kept : CTextRecovery::keepUnsavedDocuments())
        if (kept.copy.isEmpty())
            std::fprintf(stderr, "tarnvel: the changes to %s could not be saved or kept anywhere\n",
                         qPrintable(kept.path));
    // The transfer servers end their sessions: an upload's kept-aside
    // original goes now, not at the next start's sweep.
    CUseFtpServer::stopFtpServer();
    CUseHttpServer::stopHttpServer();
    CUseHttpServer::stopHttpServerForDis();
}

bool TarnvelAppDelegate::mayTerminate()
{
    return !m_QuitGuard || m_QuitGuard->mayEnd();
}

void TarnvelAppDelegate::rememberEditorTabs()
{
    if (CTextEditController* editor = CControllerManager::getTextEditController()) {
        editor->doAutoSave();
        editor->saveTheTagPaths();
    }
}

void TarnvelAppDelegate::willEnterForeground()
{
    if (!CLockUseOp::isShowEnterLockControllerForEnter() || m_IsShowOnce)
        return;
    m_IsEnterFromBackGround = true;
    m_IsShowOnce = true;
    CLockUseOp::showEnterLockControllerForEnter(false, CFunction::getNeedUseViewController());
}

void TarnvelAppDelegate::didBecomeActive()
{
    m_IsAppInFont = true;
    platform::UserNotificationCenter::current()->setApplicationBadgeNumber(0);
    if (CGlobals::getGlobals()->addOpenNum(true) && m_WindowPtr)
        platform::MainThread::after(m_WindowPtr, 2000, [this] { doNoteForScore(); }, QStringLiteral("doNoteForScore"));
}

void TarnvelAppDelegate::doNoteForScore()
{
    CNotify::notifyWithScoreOrCancel(CLanguageManager::getGlobalValueByKey(QStringLiteral("noteForScore")),
                                     CNotifyObjForNoteMakeScore::createNotifyObjIns());
}
