#pragma once
// A window with one skinned screen for the widget tests: phone or pad size,
// animations off, the screen's view a CBackView.
#include "appearance/CBackView.h"
#include "tests/support/ScreenWindow.h"

class SkinnedScreen : public platform::ViewController {
public:
    void loadView() override { setView(new CBackView); }
};

// The shared screen window with a skinned root screen.
class WidgetScreen : public testsupport::ScreenWindow {
public:
    explicit WidgetScreen(platform::Device::Idiom idiom = platform::Device::Idiom::Phone)
        : testsupport::ScreenWindow(idiom, new SkinnedScreen)
    {
    }
};
