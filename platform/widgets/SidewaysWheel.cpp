#include "platform/widgets/SidewaysWheel.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace platform {

void SidewaysWheel::install(QAbstractScrollArea* area)
{
    if (!area || area->viewport()->findChild<SidewaysWheel*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    // The viewport, and the area for what lies over its edges (the signs
    // that there is more).
    auto* wheel = new SidewaysWheel(area);
    area->viewport()->installEventFilter(wheel);
    area->installEventFilter(wheel);
}

SidewaysWheel::SidewaysWheel(QAbstractScrollArea* area) : QObject(area->viewport()), m_Area(area) {}

bool SidewaysWheel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    const auto* wheel = static_cast<QWheelEvent*>(event);
    // A notch (120) moves half a tab of the editor: far enough to reach
    // the end of a long row in a few turns, near enough to stop on a tab.
    const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() / 2 : wheel->pixelDelta();
    const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    QScrollBar* across = m_Area->horizontalScrollBar();
    across->setValue(across->value() - step);
    return true;
}

} // namespace platform
