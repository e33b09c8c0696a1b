#pragma once
#include "appearance/CMyUseCell.h"

// A row whose picture and text move right by the indentation level times
// the indentation width (the folder chooser's tree).
class CMyUseCellForIndentation : public CMyUseCell {
public:
    CMyUseCellForIndentation(int level = 0, qreal width = 10)
    {
        indentationLevel = level;
        indentationWidth = width;
    }
};
