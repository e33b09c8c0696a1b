#pragma once

class MoveButton;

// Told while a MoveButton drags its view and when the drag is over.
class CMoveButtonDelegate {
public:
    virtual ~CMoveButtonDelegate() = default;
    virtual void moveButtonMoved(MoveButton* button) {}
    virtual void moveButtonMoveEnd(MoveButton* button) {}
};
