#pragma once
#include <QColor>

namespace platform {

// The colours of the controls that have none of their own: the tint of
// buttons, images drawn as templates and a list's accessories, and the
// track of a switch that is on. The application's theme sets them; a change
// repaints the windows.
class Tint {
public:
    static QColor tint();
    static void setTint(const QColor& color);
    static QColor switchOn();
    static void setSwitchOn(const QColor& color);
};

} // namespace platform
