#pragma once
#include <QString>

#include <functional>

class CBaseViewController;
class QScrollArea;
class QWidget;
namespace platform {
class BarButtonItem;
}

// What the image editing pages share: the bar title and confirm item, and
// the transparent button row at the bottom that scrolls sideways by
// dragging when it is narrower than its buttons.
class CImageEditBar {
public:
    // The title "eidtImage" and the bordered "confirm-button.png" item on
    // the right, calling the action.
    static platform::BarButtonItem* setUpBar(CBaseViewController* page, const std::function<void()>& confirm);

    // The row's height: the bottom safe-area inset plus 52, whole points.
    static int rowHeight();
    // A row for the page's content; its buttons go on rowStrip(row).
    static QScrollArea* createRow(QScrollArea* row, QWidget* content);
    static QWidget* rowStrip(QScrollArea* row);
    // Puts the row at y across the content's width; its buttons need at
    // least minWidth.
    static void layoutRow(QScrollArea* row, int y, int height, int minWidth);

    static QString text(const char* key);
};
