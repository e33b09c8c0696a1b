#pragma once
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where the controls of a window are, so that what floats over the screens
// (a notice, the floating button) can be put where it covers none.
class CControlPlaces {
public:
    // Marks a widget that takes touches as a control although it is none of
    // the standard kinds (a row of painted keys).
    static void markAsControl(QWidget* widget);
    static bool isMarkedControl(const QWidget* widget);
    static bool isControl(const QWidget* widget);

    // How a list counts: as a whole, or only by the columns that hold its
    // rows' pictures and accessories (chevrons, check marks, buttons), from
    // its top to its bottom, since any row may scroll there.
    enum class Lists { Whole, RowControls };
    // The visible controls inside `within`, in its coordinates, each cut by
    // the frames around it. `skip` and what it holds are left out.
    static QList<QRect> controlRects(const QWidget* within, Lists lists, const QWidget* skip = nullptr);
    // The marked controls of the window that lie over `view` without being
    // inside it (a row of keys docked at the window's bottom), in its
    // coordinates.
    static QList<QRect> markedControlsOver(const QWidget* view);

    // The place of a box in an area that touches no obstacle (kept `gap`
    // away) nearest to `preferred` (the box's top left), tried on a grid of
    // `step` points; where every place touches one, the place that covers
    // least, nearest first.
    static QRect freePlace(const QSize& area, const QSize& box, const QList<QRect>& obstacles,
                           const QPoint& preferred, int gap = 4, int step = 8);
    // The area of the box covered by the obstacles (overlaps counted once each).
    static qint64 coveredArea(const QRect& box, const QList<QRect>& obstacles);
};
