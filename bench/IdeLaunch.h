#pragma once
// Starts the app in this process and waits for the IDE screen with its
// first tab loaded, for the benchmarks that drive the editor.
#include "bench/BenchSupport.h"
#include "editor/screens/CProgramTab.h"
#include "editor/screens/CTextEditController.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/shell/CMainController.h"
#include "app/TarnvelAppDelegate.h"

#include <cstdio>

namespace benchsupport {

// The editor once the IDE screen is up; null (after saying so) when it did
// not come up within 20 s.
inline CTextEditController* launchIde(TarnvelAppDelegate& delegate)
{
    delegate.didFinishLaunching({});
    CTextEditController* editor = nullptr;
    const bool up = waitFor([&] {
        CMainController* main = CControllerManager::getMainController();
        editor = CControllerManager::getTextEditController();
        return main && main->isOnScreen() && editor && editor->isOnScreen() && editor->selectedTab()
            && editor->selectedTab()->isLoaded();
    }, 20000);
    if (!up) {
        std::printf("the IDE screen did not come up\n");
        return nullptr;
    }
    return editor;
}

} // namespace benchsupport
