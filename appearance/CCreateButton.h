#pragma once
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>

class QWidget;
namespace platform {
class Button;
}

// Skinned buttons for the tool rows of the screens: bordered, with a title
// or a template picture tinted in the skin's click colour, calling the
// action on a click and glowing while touched.
class CCreateButton {
public:
    using Action = std::function<void()>;

    static platform::Button* createOneMenuButton(const QRect& frame, const QString& andText, Action andSelect,
                                                 QWidget* parent);
    static platform::Button* createOneMenuButton(const QRect& frame, const QImage& andTempImage, Action andSelect,
                                                 QWidget* parent);
    // A picture in its own colours, with or without the border.
    static platform::Button* createOneMenuButton(const QRect& frame, const QImage& andImage, Action andSelect,
                                                 QWidget* parent, bool isBorder);
    // A template picture in the click colour, without the border.
    static platform::Button* createOneMenuButtonNoBorder(const QRect& frame, const QImage& andTempImage,
                                                         Action andSelect, QWidget* parent);
    // The same, resizing with the row: flexible width and side and bottom
    // margins.
    static platform::Button* createOneMenuButtonAutoresizing(const QRect& frame, const QString& andText,
                                                             Action andSelect, QWidget* parent);
    static platform::Button* createOneMenuButtonAutoresizing(const QRect& frame, const QImage& andTempImage,
                                                             Action andSelect, QWidget* parent);
};
