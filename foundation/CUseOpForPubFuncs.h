#pragma once

namespace platform {
class ViewController;
}

// Opens the app's pages over a given screen with the chosen transition.
class CUseOpForPubFuncs {
public:
    static void showLanguangController(platform::ViewController* controller);
};
