#pragma once

class QPlainTextEdit;

// Caret moves for the code-key row.
class CUseOpForInsertText {
public:
    // The layout directions of a text input.
    enum Direction { Right = 2, Left = 3, Up = 4, Down = 5 };
    // Moves the caret from the start of the selection by `offset` steps in
    // the direction and collapses the selection there; nothing changes when
    // no position lies that far in that direction.
    static void moveCursor(QPlainTextEdit* input, int inDirection, int offset);
};
