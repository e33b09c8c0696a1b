#pragma once
#include <QColor>

// What the colour chooser tells the screen that opened it.
class CChooseColorControllerDelegate {
public:
    virtual ~CChooseColorControllerDelegate() = default;
    virtual void sureChooseColor(const QColor& color) = 0;
};
