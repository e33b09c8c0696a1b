/*
 * Builds the tab screens, labels their tabs and decides which of them the tab bar shows.
 * createMainController registers the controller, and viewDidLoad creates the screens; the later
 * steps look those screens up through CControllerManager instead of keeping them in fields here.
 * changeLanguage and changeControllers can therefore be run again on their own. After the view has
 * appeared, a delayed call passes the selected screen to the app delegate's URL check.
 */
#include "foundation/CMainController.h"

#include "appearance/CImageManager.h"
#include "console/CConsoleController.h"
#include "editor/CIDEViewController.h"
#include "editor/CTextEditController.h"
#include "foundation/CControllerManager.h"
#include "foundation/CNavigationController.h"
#include "foundation/CGlobals.h"
#include "foundation/CLanguageManager.h"
#include "foundation/CSetController.h"
#include "foundation/TarnvelAppDelegate.h"
#include "platform/MainThread.h"
#include "platform/TabBar.h"
#include "readers/CWebViewController.h"
#include "tools/CLearnController.h"
#include "transfer/CBluetoothFriend.h"

CMainController::CMainController(const QString& nibName, QObject* parent) : CBaseTheMainController(nibName, parent) {}

CMainController* CMainController::createMainController()
{
    auto* c = new CMainController;
    c->changeBackImage();
    CControllerManager::setMainController(c);
    return c;
}

void CMainController::loadView()
{
    CBaseTheMainController::loadView();
    view()->setGeometry(CGlobals::getGlobals()->getScreenFrame());
}

void CMainController::viewDidLoad()
{
    CBaseTheMainController::viewDidLoad();
    tabBar()->setTranslucent(false);
    platform::ViewController* learn = CLearnController::createLearnController();
    CTextEditController* editor = CTextEditController::createTextEditController();
    CConsoleController* console = CConsoleController::createConsoleControllerForRunOnceCode();
    CIDEViewController* ide = CIDEViewController::getIDEController();
    // The learn, console and editor screens share one tab: the IDE controller holds them as left
    // panel, right panel and root, so the tab image is set on it and not on the editor.
    ide->setLeftPanel(learn);
    ide->setRightPanel(console);
    ide->setRootViewController(editor);
    ide->tabBarItem()->setImage(CImageManager::getOrCreateImage(QStringLiteral("tabbar/1.png"), true));
    CSetController* set = CSetController::createSetController();
    set->tabBarItem()->setImage(CImageManager::getOrCreateImage(QStringLiteral("tabbar/2.png"), true));
    CWebViewController* web = CWebViewController::createWebViewController();
    web->tabBarItem()->setImage(CImageManager::getOrCreateImage(QStringLiteral("tabbar/3.png"), true));
    CBluetoothFriend* near = CBluetoothFriend::createBluetoothFriendController();
    near->tabBarItem()->setImage(CImageManager::getOrCreateImage(QStringLiteral("tabbar/4.png"), true));
    // These calls come after the screens are created, because both skip a screen whose lookup
    // returns null.
    changeLanguage();
    changeControllers();
    changeTheBarTextColor();
}

void CMainController::changeLanguage()
{
    // The editor has no tab of its own, so its presence decides whether the IDE controller's tab
    // gets a title.
    if (CControllerManager::getTextEditController())
        CIDEViewController::getIDEController()->tabBarItem()->setTitle(
            CLanguageManager::getGlobalValueByKey(QStringLiteral("python")));
    if (CWebViewController* web = CControllerManager::getWebViewController())
        web->tabBarItem()->setTitle(CLanguageManager::getGlobalValueByKey(QStringLiteral("netWork")));
    if (CSetController* set = CControllerManager::getSetController())
        set->tabBarItem()->setTitle(CLanguageManager::getGlobalValueByKey(QStringLiteral("setTitle")));
    if (CBluetoothFriend* near = CControllerManager::getBluetoothFriend())
        near->tabBarItem()->setTitle(CLanguageManager::getGlobalValueByKey(QStringLiteral("shenbinyou")));
}

// Maps a configured tab name to its screen. The result is null for an unknown name and also for a
// known one whose screen is not registered, so callers must check it.
platform::ViewController* CMainController::screenForTabName(const QString& name)
{
    if (name == QLatin1String("pythonImage"))
        return CControllerManager::getTextEditController() ? CIDEViewController::getIDEController() : nullptr;
    if (name == QLatin1String("setImage"))
        return CControllerManager::getSetController();
    if (name == QLatin1String("web"))
        return CControllerManager::getWebViewController();
    if (name == QLatin1String("nearFriendImage"))
        return CControllerManager::getBluetoothFriend();
    return nullptr;
}

void CMainController::changeControllers()
{
    QList<platform::ViewController*> list;
    // Tabs follow the order of the configured names. Null screens and repeats are dropped: "web",
    // "setImage", "web" gives two tabs, web first.
    for (const QString& name : CGlobals::getGlobals()->getAllUseTabbar()) {
        platform::ViewController* vc = screenForTabName(name);
        if (vc && !list.contains(vc))
            list << vc;
    }
    setViewControllers(list);
    changeTheBarTextColor();
}

void CMainController::viewWillAppear(bool animated)
{
    CBaseTheMainController::viewWillAppear(animated);
}

void CMainController::viewDidAppear(bool animated)
{
    CBaseTheMainController::viewDidAppear(animated);
    // The selected screen is read when the delayed call runs, so a tab change made during the wait
    // is taken into account.
    platform::MainThread::after(this, 200, [this] { showOpenUrl(); }, QStringLiteral("showOpenUrl"));
}

void CMainController::showOpenUrl()
{
    if (TarnvelAppDelegate* app = TarnvelAppDelegate::shared())
        app->checkAndOpenurl(selectedViewController());
}
