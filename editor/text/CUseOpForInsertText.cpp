/*
 * Turns a direction number and a step count into one caret move, tried on a copy of the cursor and
 * given to the view only when every step succeeded.
 */
#include "editor/text/CUseOpForInsertText.h"

#include <QPlainTextEdit>
#include <QTextCursor>

void CUseOpForInsertText::moveCursor(QPlainTextEdit* input, int inDirection, int offset)
{
    if (!input || offset < 0)
        return;
    QTextCursor::MoveOperation op;
    switch (inDirection) {
    case Right:
        op = QTextCursor::Right;
        break;
    case Left:
        op = QTextCursor::Left;
        break;
    case Up:
        op = QTextCursor::Up;
        break;
    case Down:
        op = QTextCursor::Down;
        break;
    default:
        return;
    }
    QTextCursor c = input->textCursor();
    c.setPosition(c.selectionStart());
    // Offset 0 just collapses the selection to its start.
    if (offset > 0 && !c.movePosition(op, QTextCursor::MoveAnchor, offset))
        return;
    input->setTextCursor(c);
}
