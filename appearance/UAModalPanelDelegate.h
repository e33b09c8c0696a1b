#pragma once
#include <optional>

class UAModalPanel;

// What a modal panel asks and tells its owner. Every method is optional: the
// defaults do nothing, and shouldCloseModalPanel answers "no answer".
class UAModalPanelDelegate {
public:
    virtual ~UAModalPanelDelegate() = default;
    // Declared for owners; the panel never sends these two.
    virtual void willShowModalPanel(UAModalPanel* modalPanel) {}
    virtual void didShowModalPanel(UAModalPanel* modalPanel) {}
    // Asked when the close button is pressed; nullopt (the default) means the
    // delegate does not answer, and the panel's close block decides.
    virtual std::optional<bool> shouldCloseModalPanel(UAModalPanel* modalPanel) { return std::nullopt; }
    // Sent around the removal of the panel.
    virtual void willCloseModalPanel(UAModalPanel* modalPanel) {}
    virtual void didCloseModalPanel(UAModalPanel* modalPanel) {}
    // The share button was pressed.
    virtual void shareTheText(UAModalPanel* modalPanel) {}
};
