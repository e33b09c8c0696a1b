#pragma once
#include "appearance/MoveButton.h"

// A MoveButton that drags its view sideways only, never past the ends of
// its container (the handle of a tab).
class MoveButtonJustX : public MoveButton {
    Q_OBJECT
public:
    using MoveButton::MoveButton;
    void checkPoint(QWidget* view) override;
    void changeCenter(const QPointF& delta) override;
};
