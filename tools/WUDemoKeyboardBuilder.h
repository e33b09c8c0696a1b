#pragma once
#include "tools/WUEmoticonsKeyboard.h"

class WUEmoticonsKeyboardKeyPopupView;

// Builds the shared emoji keyboard: emoticons, text emoticons, map symbols,
// transport and pictographs, with a balloon over the pressed key.
class WUDemoKeyboardBuilder {
public:
    static WUEmoticonsKeyboardKeyItemGroup
    createEmoticonsKeyBoardKeyItemGroup(const QStringList& items,
                                        const std::optional<WUEmoticonsKeyboardKeysPageFlowLayout>& textLayout,
                                        const std::optional<WUEmoticonsKeyboardKeyCell::Kind>& keyItemCellClass,
                                        const QImage& image);
    // The process-wide keyboard, built once (first calls from two threads
    // build one keyboard). Docked in a window, it goes with that window;
    // the next call builds it again.
    static WUEmoticonsKeyboard* sharedEmoticonsKeyboard();
    // The text keys' grid for a screen width: phone F div (F div 80) wide,
    // pad 85, 142/3 high, no spacing.
    static WUEmoticonsKeyboardKeysPageFlowLayout textKeysLayout(int fullScreenWidth, bool pad);
    // The pattern behind the text keys: "keyboard_grid_bg" (F < 321) or
    // "keyboard_grid_bg_ipad" on a pad or when F <= 320; else none.
    static QString textKeysGridImageName(int fullScreenWidth, bool pad);
    // The keyboard's pressed-key callback: moves the balloon over the new
    // cell, or hides it.
    static void sharedEmotionsKeyboardKeyItemGroup(const WUEmoticonsKeyboardKeyItemGroup* group,
                                                   WUEmoticonsKeyboardKeyCell* pressedKeyCellChangedFromCell,
                                                   WUEmoticonsKeyboardKeyCell* toCell);
    // The balloon (null until a key was pressed).
    static WUEmoticonsKeyboardKeyPopupView* pressedKeyPopup();
};
