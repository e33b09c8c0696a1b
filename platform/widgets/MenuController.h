#pragma once
#include <QList>
#include <QString>

class QMenu;
class QWidget;

namespace platform {

// One extra item of the shared edit menu: a title and the name of the
// action the screen under the text view performs.
struct MenuItem {
    QString title;
    QString action;
};

// The edit menu that text views share. Screens set the extra items when they
// appear; a text view shows an item only when the screen it sits in can
// perform the item's action right now (ViewController::canPerformAction).
class MenuController {
public:
    static MenuController* sharedMenuController();

    QList<MenuItem> menuItems() const { return m_Items; }
    void setMenuItems(const QList<MenuItem>& items) { m_Items = items; }

    // Appends the items the screen of the view can perform to a menu
    // (after a separator); answers how many were added.
    int addItemsTo(QMenu* menu, QWidget* view) const;

private:
    QList<MenuItem> m_Items;
};

} // namespace platform
