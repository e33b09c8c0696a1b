/*
 * Adds the shared extra items to a text view's menu, asking the view's screen about each one as
 * the menu is filled and routing a triggered item back to that screen.
 */
#include "platform/widgets/MenuController.h"

#include "platform/widgets/ViewController.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

namespace platform {

MenuController* MenuController::sharedMenuController()
{
    static MenuController* shared = new MenuController;
    return shared;
}

int MenuController::addItemsTo(QMenu* menu, QWidget* view) const
{
    ViewController* screen = ViewController::fromView(view);
    if (!screen || !menu)
        return 0;
    int added = 0;
    for (const MenuItem& item : m_Items) {
        if (!screen->canPerformAction(item.action, view))
            continue;
        // The separator waits for the first accepted item, so a menu that gains nothing gets no
        // stray line.
        if (added == 0)
            menu->addSeparator();
        QAction* a = menu->addAction(item.title);
        a->setObjectName(item.action);
        QPointer<ViewController> target = screen;
        QPointer<QWidget> sender = view;
        const QString action = item.action;
        // The menu may outlive the screen or the view, so both are held weakly; a vanished view is
        // passed on as null.
        QObject::connect(a, &QAction::triggered, screen, [target, sender, action] {
            if (target)
                target->performAction(action, sender);
        });
        ++added;
    }
    return added;
}

} // namespace platform
