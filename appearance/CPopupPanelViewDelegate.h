#pragma once

namespace platform {
class Button;
}

// The screen that opens a popup panel: it decides what each button does and
// removes the panel.
class CPopupPanelViewDelegate {
public:
    virtual ~CPopupPanelViewDelegate() = default;
    // Button `index` (its tag) was pressed.
    virtual void buttonClickIndex(int index, platform::Button* button) {}
    // A touch fell outside the buttons' box.
    virtual void closePopupPanelView() {}
};
