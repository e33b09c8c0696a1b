/*
 * Makes the tab screens once from the registry, then arranges them in the order kept in the
 * globals. viewDidLoad fills the map from tab name to screen that the language and order changes
 * read, so either of them called earlier finds no screens. The map also keeps screens the order
 * leaves out, so a new order can show them without making them again.
 */
#include "foundation/shell/CMainController.h"

#include "appearance/CImageManager.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/UncaughtExceptionHandler.h"
#include "platform/core/MainThread.h"
#include "platform/widgets/TabBar.h"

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
    for (const CScreenRegistry::Tab& tab : CScreenRegistry::tabs()) {
        // A tab with no factory, or whose factory gives null, is left out of the map and so gets
        // no title and no place in the bar.
        platform::ViewController* screen = tab.make ? tab.make() : nullptr;
        if (!screen)
            continue;
        screen->tabBarItem()->setImage(CImageManager::getOrCreateImage(tab.image, true));
        m_TabScreens.insert(tab.name, screen);
    }
    // Must follow the loop, as this call and the next look the screens up in the map.
    changeLanguage();
    changeControllers();
    changeTheBarTextColor();
}

void CMainController::changeLanguage()
{
    for (const CScreenRegistry::Tab& tab : CScreenRegistry::tabs()) {
        if (platform::ViewController* screen = screenForTabName(tab.name))
            screen->tabBarItem()->setTitle(CLanguageManager::getGlobalValueByKey(tab.titleKey));
    }
}

platform::ViewController* CMainController::screenForTabName(const QString& name) const
{
    // Gives null for an unknown name and also for a screen since deleted, because the map holds
    // QPointers.
    return m_TabScreens.value(name);
}

void CMainController::changeControllers()
{
    QList<platform::ViewController*> list;
    for (const QString& name : CGlobals::getGlobals()->getAllUseTabbar()) {
        platform::ViewController* vc = screenForTabName(name);
        // A name stored twice still gives one tab: the order A, B, A shows A, B.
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
    UncaughtExceptionHandler::showSavedReport();
    // Scheduled at each appearance, not just the first; the delay lets this method finish before a
    // document opens.
    platform::MainThread::after(this, 200, [this] { showOpenUrl(); }, QStringLiteral("showOpenUrl"));
}

void CMainController::showOpenUrl()
{
    if (const auto& open = CScreenRegistry::pages().openPendingDocument)
        open(selectedViewController());
}
