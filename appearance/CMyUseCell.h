#pragma once
#include "appearance/CMyBaseUseCell.h"

// The row of the settings and list screens: clear, with the skin's arrow.
class CMyUseCell : public CMyBaseUseCell {
public:
    CMyUseCell();
    // Clear background, the disclosure indicator.
    void doInit();
    // The skin's text style, then the accessory rule.
    void flushMyCellDo();
    // The list marker at the start of the row, in the given colour.
    void setMarker(const QColor& tint);
    // A row with a switch in place of the arrow: no accessory, no selection.
    void setSwitchRow();
};
