/*
 * Finds where the controls of a view lie and picks the place for a box that covers least of them.
 * controlRects and markedControlsOver turn widgets into rectangles in one view's coordinates, cut
 * to the part that shows. Such a list can serve as the obstacles of freePlace, which rates
 * candidate places with coveredArea. Widgets of other classes count as controls once markAsControl
 * has set a property on them. Nothing is cached, so the rectangles hold only for the layout at the
 * time of the call.
 */
#include "appearance/CControlPlaces.h"

#include "platform/widgets/TableView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {
constexpr char kControlProperty[] = "tarnvelControl";
// How far a row's accessory reaches in from the right, taps included.
constexpr int kAccessoryReach = 64;

// The frame of a widget as it shows in `within`: cut by every frame around it.
QRect shownRect(const QWidget* w, const QWidget* within)
{
    // A button 40 wide at x 90 in a frame 100 wide comes out 10 wide; one scrolled wholly out of
    // its frame comes out empty.
    QRect r(w->mapTo(within, QPoint(0, 0)), w->size());
    for (const QWidget* a = w->parentWidget(); a && a != within; a = a->parentWidget())
        r &= QRect(a->mapTo(within, QPoint(0, 0)), a->size());
    return r & within->rect();
}

// The columns of a list where its visible rows hold controls, over the
// list's whole height.
QList<QRect> rowControlColumns(const platform::TableView* table, const QRect& shown, const QWidget* within)
{
    QList<QRect> out;
    const QWidget* viewport = table->viewport();
    const QPoint origin = viewport->mapTo(within, QPoint(0, 0));
    int left = -1;
    bool accessory = false;
    bool grip = false;
    // From the first visible row (a long list is not walked from its top).
    platform::IndexPath first{-1, -1};
    // A point may hit no row, so this probes every 20 pixels from y 1 to 181 at most. If no probe
    // finds a row, the walk starts at the first row of the first section.
    for (int y = 1; y < viewport->height() && !first.isValid() && y < 200; y += 20)
        first = table->indexPathForRowAtPoint(QPoint(1, y));
    if (!first.isValid())
        first = {0, 0};
    for (int s = first.section; s < table->numberOfSections(); ++s) {
        for (int row = s == first.section ? first.row : 0; row < table->numberOfRowsInSection(s); ++row) {
            const QRect r = table->rectForRowAtIndexPath({s, row});
            if (r.bottom() < 0)
                continue;
            // Ends this section only; the loop still enters the later ones.
            if (r.top() > viewport->height())
                break;
            const QRect image = table->imageRectForRowAtIndexPath({s, row});
            // The widest image decides the column, with 4 pixels to spare: an image whose right
            // edge is 43 gives a column 48 wide, from 0 to 47.
            if (!image.isEmpty())
                left = std::max(left, image.right() + 4);
            const platform::TableViewCell cell = table->cellForRowAtIndexPath({s, row});
            if (cell.accessory != platform::TableViewCell::Accessory::None || !cell.accessoryImage.isNull())
                accessory = true;
            grip = grip || !table->moveHandleRectForRowAtIndexPath({s, row}).isEmpty();
        }
    }
    if (left >= 0)
        out << (QRect(origin.x(), shown.top(), left + 1, shown.height()) & shown);
    // A move grip at the right end comes after the accessory.
    const int reach = (accessory ? kAccessoryReach : 0) + (grip ? platform::TableView::kMoveHandleWidth : 0);
    // In a viewport 320 wide, accessories without a grip block the strip from x 256 to the right
    // end.
    if (reach > 0)
        out << (QRect(origin.x() + viewport->width() - reach, shown.top(), reach, shown.height()) & shown);
    return out;
}
} // namespace

void CControlPlaces::markAsControl(QWidget* widget)
{
    if (widget)
        widget->setProperty(kControlProperty, true);
}

bool CControlPlaces::isMarkedControl(const QWidget* w)
{
    return w && w->property(kControlProperty).toBool();
}

QList<QRect> CControlPlaces::markedControlsOver(const QWidget* view)
{
    QList<QRect> out;
    const QWidget* window = view ? view->window() : nullptr;
    // For a view that is itself the window, every widget found would be its own descendant, and
    // those are left out below.
    if (!window || window == view)
        return out;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!isMarkedControl(w) || view->isAncestorOf(w) || !w->isVisibleTo(window))
            continue;
        const QRect inWindow = shownRect(w, window);
        const QRect r(view->mapFrom(window, inWindow.topLeft()), inWindow.size());
        if (!(r & view->rect()).isEmpty())
            out << (r & view->rect());
    }
    return out;
}

bool CControlPlaces::isControl(const QWidget* w)
{
    // w must not be null, since inherits is called on it when all casts fail. The platform classes
    // are matched by name at run time, so renaming one would drop it from this test without a
    // compile error.
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
        || qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QTabBar*>(w)
        || qobject_cast<const QAbstractItemView*>(w) || w->inherits("platform::TabBar")
        || w->inherits("platform::PickerView") || w->inherits("platform::NavigationBar")
        || w->property(kControlProperty).toBool();
}

QList<QRect> CControlPlaces::controlRects(const QWidget* within, Lists lists, const QWidget* skip)
{
    QList<QRect> out;
    if (!within)
        return out;
    const QList<QWidget*> all = within->findChildren<QWidget*>();
    for (const QWidget* w : all) {
        // isVisibleTo asks whether the widget would show once `within` does, so this also works
        // before the view is on screen.
        if (!isControl(w) || !w->isVisibleTo(within) || w->testAttribute(Qt::WA_TransparentForMouseEvents))
            continue;
        // Leaves out `skip` with everything inside it, so that a box being placed need not count
        // as its own obstacle.
        if (skip && (w == skip || skip->isAncestorOf(w)))
            continue;
        const QRect r = shownRect(w, within);
        if (r.isEmpty())
            continue;
        if (lists == Lists::RowControls) {
            if (const auto* table = qobject_cast<const platform::TableView*>(w)) {
                out << rowControlColumns(table, r, within);
                continue;
            }
            // A list of other kinds counts whole. A control that scrolls
            // with a list's rows (a row's switch) may come to any height
            // of a list that scrolls.
            for (const QWidget* a = w->parentWidget(); a && a != within; a = a->parentWidget()) {
                if (const auto* table = qobject_cast<const platform::TableView*>(a)) {
                    if (table->contentHeight() <= table->visibleHeight())
                        break;
                    const QRect list = shownRect(table, within);
                    // A switch 50 wide at x 260, in a scrolling list 400 high at y 100, blocks x
                    // 260 to 309 over y 100 to 499.
                    out << QRect(r.left(), list.top(), r.width(), list.height());
                    break;
                }
            }
        }
        out << r;
    }
    return out;
}

qint64 CControlPlaces::coveredArea(const QRect& box, const QList<QRect>& obstacles)
{
    qint64 area = 0;
    for (const QRect& r : obstacles) {
        const QRect both = box & r;
        // Each obstacle counts by itself: a 10 by 10 patch of the box under two obstacles adds
        // 200. Without overlap the intersection is empty and adds 0.
        area += qint64(both.width()) * both.height();
    }
    return area;
}

QRect CControlPlaces::freePlace(const QSize& area, const QSize& box, const QList<QRect>& obstacles,
                                const QPoint& preferred, int gap, int step)
{
    // Obstacles and result are in coordinates where the area starts at 0,0. A box larger than the
    // area gets 0 as its only position on that axis.
    const int maxX = std::max(0, area.width() - box.width());
    const int maxY = std::max(0, area.height() - box.height());
    const QPoint want(std::clamp(preferred.x(), 0, maxX), std::clamp(preferred.y(), 0, maxY));
    QList<QRect> grown;
    // Growing the obstacles makes a place nearer than `gap` count as covering them.
    for (const QRect& r : obstacles)
        grown << r.adjusted(-gap, -gap, gap, gap);
    // The places worth trying: the grid through the preferred place, the
    // edges, and the places just clear of each obstacle.
    QList<int> xs{want.x(), 0, maxX};
    QList<int> ys{want.y(), 0, maxY};
    // The step must be above zero. Starting at the remainder puts the preferred place on the grid:
    // 130 with step 50 tries 30, 80, 130 and so on.
    for (int x = want.x() % step; x <= maxX; x += step)
        xs << x;
    for (int y = want.y() % step; y <= maxY; y += step)
        ys << y;
    for (const QRect& r : std::as_const(grown)) {
        // For a box 40 wide and a grown obstacle from x 100 to 149, this tries 60, where the box
        // ends at 99, and 150.
        xs << r.left() - box.width() << r.right() + 1;
        ys << r.top() - box.height() << r.bottom() + 1;
    }
    auto keep = [](QList<int>& v, int hi) {
        v.erase(std::remove_if(v.begin(), v.end(), [hi](int p) { return p < 0 || p > hi; }), v.end());
        // unique removes only neighbouring duplicates, so the sort has to come first.
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    keep(xs, maxX);
    keep(ys, maxY);
    QRect best(want, box);
    qint64 bestCover = -1;
    qint64 bestDistance = 0;
    for (int y : std::as_const(ys)) {
        for (int x : std::as_const(xs)) {
            const QRect place(QPoint(x, y), box);
            const qint64 cover = coveredArea(place, grown);
            const qint64 dx = x - want.x(), dy = y - want.y();
            const qint64 distance = dx * dx + dy * dy;
            // Least cover wins, then the shorter distance to the preferred place; on a full tie
            // the earlier one stays, which is the higher, then the one further left. A place is
            // returned even when none is free.
            if (bestCover < 0 || cover < bestCover || (cover == bestCover && distance < bestDistance)) {
                bestCover = cover;
                bestDistance = distance;
                best = place;
            }
        }
    }
    return best;
}
