#pragma once

namespace platform {
class ViewController;
}

// Pushes a changed setting to every long-lived screen of the registry; a
// screen that does not exist is skipped.
class CUserOpToFlush {
public:
    static void flushBackView();
    static void flushTextColor();
    static void flushLanguage();
    static void flushAnimation();
    static void clearChangeInterfaceGestures(platform::ViewController* controller);
    static void flushChangeInterfaceAnimation(bool isTypeOnly, platform::ViewController* con);
};
