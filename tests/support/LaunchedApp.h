#pragma once
// Prepares a fresh home for an app a test launches, and ends the app again,
// dropping its screens (those the process keeps too), so the next test
// launches a fresh one.
#include "editor/CIDEViewController.h"
#include "editor/CReadBookMarkData.h"
#include "foundation/CControllerManager.h"
#include "foundation/CGlobals.h"
#include "foundation/TarnvelAppDelegate.h"
#include "platform/Animation.h"
#include "platform/Device.h"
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

} // namespace testsupport
