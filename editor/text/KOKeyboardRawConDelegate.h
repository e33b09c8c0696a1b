#pragma once
#include <optional>

// What a code-key row asks of the screen that owns it. Every question is
// optional: the defaults answer that the screen does not take it.
class KOKeyboardRawConDelegate {
public:
    virtual ~KOKeyboardRawConDelegate() = default;
    // History recall; answer whether the screen took the key.
    virtual bool changeToKOKeyboardLastValue() { return false; }
    virtual bool changeToKOKeyboardNextValue() { return false; }
    // 1 asks for the console's command key.
    virtual std::optional<int> koKeyBoardType() const { return std::nullopt; }
    // false forbids inserting characters (for example before a prompt).
    virtual std::optional<bool> isInseartChar() const { return std::nullopt; }
    // The row changed the text.
    virtual void doChangeText() {}
};
