#pragma once
#include <QImage>

namespace platform {
class NavigationBar;
}

// The skin's additions to navigation bars: the background picture shows
// through them, or they take the skin's bar colour.
class MyNavigationBar {
public:
    // Empties the two cached bar pictures (the skin calls it when its
    // picture changes).
    static void clearSaveNavigationBarImage();
    // The skin's picture cut to the bar's width and 64 points, per orientation.
    static QImage getBackImage(platform::NavigationBar* bar);
    static void didChangeBackImageForIOS7(platform::NavigationBar* bar);
    static void didChangeBackImageForNavigationController(platform::NavigationBar* bar);
};
