#pragma once

class CSysScanControllerDelegate;
namespace platform {
class ViewController;
}

// Opens the code scanner.
class CUseOpForScanCode {
public:
    // Presents the scanner over `controller` with `delegate` taking the
    // result. With the camera refused: the open-settings notice instead.
    // Without a camera the scanner reads photos only.
    static void scanCodeIos7(platform::ViewController* controller, CSysScanControllerDelegate* delegate);
    // The screen takes the result itself when it is a scanner delegate,
    // else the standard result page shows it.
    static void scanCodeIos7(platform::ViewController* controller);
};
