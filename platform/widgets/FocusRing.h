#pragma once
#include <QColor>
#include <QRectF>

#include <functional>

class QPainter;
class QWidget;

namespace platform {

// Where the keyboard focus is, as desktop applications show it: a ring in
// the focus colour on the control (button, switch, list row) that the
// keyboard moved the focus to. A click hides it until the keyboard moves
// the focus again. Fields show their focus by their frame at all times.
class FocusRing {
public:
    static constexpr qreal kWidth = 2;

    // The ring's colour (the skin gives it); without a provider a blue.
    static void setColorProvider(std::function<QColor()> provider);
    static QColor color();
    // Whether `widget` shows the ring now.
    static bool shows(const QWidget* widget);
    // Whether the focus last moved by keyboard.
    static bool byKeyboard();
    // The ring just inside `area`.
    static void paint(QPainter& painter, const QRectF& area, qreal radius);
    // Follows the application's focus and input (once; needs the application).
    static void install();
};

} // namespace platform
