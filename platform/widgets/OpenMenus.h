#pragma once
#include <QObject>
#include <functional>

namespace platform {

// The menus and popovers on screen. At most one stays open: opening one
// closes the others, a context menu coming up closes them all, and Escape
// closes the one opened last.
class OpenMenus {
public:
    // The menu is on screen; `close` takes it away (ending in closed() or in
    // the menu's destruction). Opening it again keeps it and closes the rest.
    static void opened(QObject* menu, std::function<void()> close);
    // The menu has gone by itself.
    static void closed(QObject* menu);
    static bool isOpen(const QObject* menu);
    static int count();
    // Closes the last menu opened; false when none was open.
    static bool closeLast();
    static void closeAll();
};

} // namespace platform
