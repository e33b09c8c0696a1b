#pragma once
// The app launched on a pad until its main screen and its code editor show,
// with the first tab loaded.
#include "editor/screens/CProgramTab.h"
#include "editor/screens/CTextEditController.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/shell/CMainController.h"
#include "tests/support/LaunchedApp.h"
#include "tests/support/TestSupport.h"

#include <memory>

namespace themetest {

// Null when the editor did not come within the hang guard.
inline CTextEditController* launchToEditor(std::unique_ptr<TarnvelAppDelegate>& app)
{
    testsupport::prepareLaunch(platform::Device::Idiom::Pad);
    app = std::make_unique<TarnvelAppDelegate>();
    app->didFinishLaunching({});
    CTextEditController* editor = nullptr;
    const bool shown = testsupport::waitFor([&] {
        editor = CControllerManager::getTextEditController();
        CMainController* main = CControllerManager::getMainController();
        return main && main->isOnScreen() && editor && editor->isOnScreen() && !editor->tabs().isEmpty()
               && editor->tabs().first()->isLoaded();
    });
    return shown ? editor : nullptr;
}

} // namespace themetest
