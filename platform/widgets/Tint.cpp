/*
 * Keeps two application-wide colours in function-local statics, which are built on first use, and
 * lets both setters go through change().
 */
#include "platform/widgets/Tint.h"

#include <QApplication>
#include <QWidget>

namespace platform {

namespace {

QColor& tintColor()
{
    static QColor color(0, 122, 255);
    return color;
}

QColor& switchOnColor()
{
    static QColor color(52, 199, 89);
    return color;
}

void change(QColor& kept, const QColor& color)
{
    // An invalid colour leaves the old one in place, and an equal one costs no repaint.
    if (!color.isValid() || kept == color)
        return;
    kept = color;
    for (QWidget* w : QApplication::topLevelWidgets())
        w->update();
}

} // namespace

QColor Tint::tint()
{
    return tintColor();
}

void Tint::setTint(const QColor& color)
{
    change(tintColor(), color);
}

QColor Tint::switchOn()
{
    return switchOnColor();
}

void Tint::setSwitchOn(const QColor& color)
{
    change(switchOnColor(), color);
}

} // namespace platform
