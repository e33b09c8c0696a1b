/*
 * Narrows the base class's drag to x: its touch handling calls these two overrides, and y is
 * passed through unchanged.
 */
#include "appearance/MoveButtonJustX.h"

#include <QWidget>

void MoveButtonJustX::checkPoint(QWidget* view)
{
    if (!view || !view->parentWidget())
        return;
    const int limit = limitOf(view->parentWidget()).width();
    int x = view->x();
    if (x + view->width() > limit)
        x = limit - view->width();
    // The floor at 0 comes last, so a view wider than its container rests at its left end.
    view->move(qMax(0, x), view->y());
}

void MoveButtonJustX::changeCenter(const QPointF& delta)
{
    QWidget* v = m_ChangePointView();
    if (!v)
        return;
    v->move(v->x() + qRound(delta.x()), v->y());
    // Also while the finger is past the container's ends.
    checkPoint(v);
}
