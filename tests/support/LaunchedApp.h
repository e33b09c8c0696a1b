#pragma once
// Prepares a fresh home for an app a test launches, and ends the app again,
// dropping its screens (those the process keeps too), so the next test
// launches a fresh one.
#include "editor/screens/CIDEViewController.h"
#include "editor/text/CReadBookMarkData.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CMainController.h"
#include "foundation/shell/CSetController.h"
#include "app/TarnvelAppDelegate.h"
#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/widgets/Window.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QPointer>
#include <memory>

namespace testsupport {

// No animations, the device, English as the desktop's language, an empty
// home and fresh settings and screen registries.
inline void prepareLaunch(platform::Device::Idiom idiom)
{
    platform::Animation::setEnabled(false);
    platform::Device::setIdiom(idiom);
    platform::Device::setPreferredLanguages({QStringLiteral("en-GB")});
    resetHome();
    CGlobals::resetForTesting();
    CControllerManager::clearForTesting();
}

inline void quitLaunchedApp(std::unique_ptr<TarnvelAppDelegate>& app)
{
    if (!app)
        return;
    app->willTerminate();
    QPointer<platform::ViewController> main = CControllerManager::getMainController();
    QPointer<platform::ViewController> ideScreen = CIDEViewController::getIDEController();
    app.reset();
    delete main.data();
    delete ideScreen.data();
    CIDEViewController::resetForTesting();
    CControllerManager::clearForTesting();
    CReadBookMarkData::resetForTesting();
    QApplication::processEvents();
}

// Launches the app and opens its settings tab; null when either does not
// come on screen.
inline CSetController* launchToSettings(std::unique_ptr<TarnvelAppDelegate>& app, platform::Device::Idiom idiom)
{
    platform::Device::setIdiom(idiom);
    app = std::make_unique<TarnvelAppDelegate>();
    app->didFinishLaunching({});
    CMainController* main = nullptr;
    if (!waitFor([&] {
            main = CControllerManager::getMainController();
            return main && main->isOnScreen();
        }))
        return nullptr;
    CSetController* settings = CControllerManager::getSetController();
    main->setSelectedIndex(int(main->viewControllers().indexOf(settings)));
    if (!waitFor([&] { return settings->isOnScreen() && !app->m_Window()->isInTransition(); }))
        return nullptr;
    return settings;
}

// The page of that class at the top of the launched app once its transition
// is over, or null.
template <class Page> Page* shownPage(TarnvelAppDelegate* app)
{
    Page* page = nullptr;
    waitFor([&] {
        page = dynamic_cast<Page*>(CFunction::getNeedUseViewController());
        return page && page->isOnScreen() && !app->m_Window()->isInTransition();
    });
    return page;
}

} // namespace testsupport
