#pragma once
// Drawing on the pattern lock screen with the mouse, and finding it, for tests.
#include "foundation/shell/DrawPatternLockView.h"
#include "foundation/shell/DrawPatternLockViewController.h"
#include "platform/widgets/ViewController.h"
#include "platform/widgets/Window.h"
#include "tests/support/Finger.h"

#include <QList>
#include <QPoint>
#include <QString>

namespace testsupport {

// Draws through the dots (by number) with the mouse; 0 stands for a point
// left of the area beside the dot before, -1 for the area between dots 1,
// 2, 4 and 5. Answers the key the screen read before the finger lifted.
inline QString drawDots(DrawPatternLockViewController* lock, const QList<int>& dots)
{
    DrawPatternLockView* area = lock->m_DrawPatternLockView();
    QPoint here;
    auto at = [area, &here](int n) {
        if (n == 0)
            return QPoint(-30, here.y());
        if (n < 0)
            return QPoint(area->width() / 3, area->height() / 3);
        return area->dotWithTag(n)->geometry().center();
    };
    here = at(dots.value(0));
    Finger finger(area, here);
    for (int i = 1; i < dots.size(); ++i) {
        const QPoint next = at(dots[i]);
        finger.moveBy(next.x() - here.x(), next.y() - here.y(), 6);
        here = next;
    }
    const QString key = lock->getKey();
    finger.lift();
    return key;
}

// The lock screen on top of the window, if that is what is on top.
inline DrawPatternLockViewController* topLock(platform::Window* window)
{
    const QList<platform::ViewController*> chain = platform::ViewController::presentationChain(window);
    return chain.isEmpty() ? nullptr : qobject_cast<DrawPatternLockViewController*>(chain.last());
}

} // namespace testsupport
