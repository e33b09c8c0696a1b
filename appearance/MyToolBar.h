#pragma once
#include <QImage>

class QWidget;

// The skin's additions to a toolbar (any bar widget): the background picture
// cut to the bar's frame, or the skin's background colour; always opaque.
class MyToolBar {
public:
    static QImage getBackImage(const QWidget* toolbar);
    static void didChangeBackImageForIOS7(QWidget* toolbar);
};
