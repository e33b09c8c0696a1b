#pragma once
// The console screen of the console benchmarks: run once (console type 2),
// in a window of 900x700, animations off, settled.
#include "bench/BenchSupport.h"
#include "console/screens/CConsoleController.h"
#include "foundation/engine/CGlobals.h"
#include "platform/widgets/Animation.h"
#include "platform/core/Device.h"
#include "platform/widgets/Window.h"

struct ConsoleBenchScreen {
    ConsoleBenchScreen()
    {
        platform::Animation::setEnabled(false);
        CGlobals::getGlobals()->setConsoleType(2);
        window.resize(900, 700);
        platform::Device::setMainWindow(&window);
        console = CConsoleController::createConsoleControllerForRunOnceCode();
        window.setRootViewController(console);
        window.show();
        benchsupport::settle(500);
    }

    platform::Window window;
    CConsoleController* console = nullptr;
};
