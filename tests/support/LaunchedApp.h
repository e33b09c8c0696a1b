#pragma once
// Ends an app a test launched and drops its screens, those the process
// keeps too, so the next test launches a fresh one.
#include "editor/CIDEViewController.h"
#include "editor/CReadBookMarkData.h"
#include "foundation/CControllerManager.h"
#include "foundation/TarnvelAppDelegate.h"

#include <QApplication>
#include <QPointer>
#include <memory>

namespace testsupport {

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
