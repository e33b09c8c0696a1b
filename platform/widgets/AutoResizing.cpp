/*
 * Keeps masked child widgets in step with their parent's size. Setting a mask stores it as a
 * dynamic property on the view and hangs event filters on the view and on its parent: the view's
 * filter notices a new parent, the parent's filter remembers the last size it handled. When the
 * parent is resized or shown, the difference is split per axis over margins and size, and the
 * result becomes the child's new geometry.
 */
#include "platform/widgets/AutoResizing.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace platform {

namespace {
const char* const kMaskProperty = "_platform_autoresizing";
const char* const kWatcherName = "_platform_autoresizing_watcher";

// Splits `delta` over the flexible spans in proportion to their sizes (evenly
// when they are all zero). Returns the new (before, size) pair.
void share(int before, int size, int after, bool flexBefore, bool flexSize, bool flexAfter, int delta, int& newBefore,
           int& newSize)
{
    newBefore = before;
    newSize = size;
    if (delta == 0)
        return;
    // A child that reaches past its parent has a negative margin; it counts as zero, so the shares
    // stay between 0 and the whole delta.
    const double spans[3] = {flexBefore ? double(qMax(0, before)) : 0, flexSize ? double(qMax(0, size)) : 0,
                             flexAfter ? double(qMax(0, after)) : 0};
    const bool flex[3] = {flexBefore, flexSize, flexAfter};
    const int count = int(flexBefore) + int(flexSize) + int(flexAfter);
    if (count == 0)
        return;
    const double total = spans[0] + spans[1] + spans[2];
    double part[3];
    // With 10, 80, 10 all flexible and a delta of 50, the parts are 5, 40 and 5: the child moves
    // to 15 and becomes 120 wide. The far margin isn't returned; it takes what is left, rounding
    // included.
    for (int i = 0; i < 3; ++i)
        part[i] = !flex[i] ? 0 : (total > 0 ? delta * spans[i] / total : double(delta) / count);
    newBefore = before + qRound(part[0]);
    newSize = qMax(0, size + qRound(part[1]));
}

// Watches one parent: on each change of its size, moves and sizes the
// children that carry a mask.
class ParentWatcher : public QObject {
public:
    explicit ParentWatcher(QWidget* parent) : QObject(parent), m_Parent(parent), m_Size(parent->size())
    {
        setObjectName(QString::fromLatin1(kWatcherName));
        parent->installEventFilter(this);
    }

    static void ensure(QWidget* parent)
    {
        // The name does the matching: without Q_OBJECT this class shares QObject's meta-object, so
        // the type alone would accept any direct child.
        if (!parent || parent->findChild<ParentWatcher*>(QString::fromLatin1(kWatcherName), Qt::FindDirectChildrenOnly))
            return;
        new ParentWatcher(parent);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_Parent && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            apply();
        return false;
    }

private:
    void apply()
    {
        const QSize now = m_Parent->size();
        const QSize old = m_Size;
        // Stored before any child moves, so that a nested call measures from the size already
        // handled and doesn't apply the same change twice.
        m_Size = now;
        if (now == old || !old.isValid())
            return;
        const int dw = now.width() - old.width();
        const int dh = now.height() - old.height();
        for (QObject* o : m_Parent->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // The geometry of a window is in screen coordinates, not the parent's, so windows are
            // left out.
            if (!w || w->isWindow())
                continue;
            const int m = AutoResizing::mask(w);
            if (m == AutoResizing::None)
                continue;
            const QRect g = w->geometry();
            int x, width, y, height;
            share(g.x(), g.width(), old.width() - g.x() - g.width(), m & AutoResizing::FlexibleLeftMargin,
                  m & AutoResizing::FlexibleWidth, m & AutoResizing::FlexibleRightMargin, dw, x, width);
            share(g.y(), g.height(), old.height() - g.y() - g.height(), m & AutoResizing::FlexibleTopMargin,
                  m & AutoResizing::FlexibleHeight, m & AutoResizing::FlexibleBottomMargin, dh, y, height);
            w->setGeometry(x, y, width, height);
        }
    }

    QPointer<QWidget> m_Parent;
    QSize m_Size;
};

// Follows the view to a new parent.
class ChildWatcher : public QObject {
public:
    explicit ChildWatcher(QWidget* view) : QObject(view) { view->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ParentChange)
            ParentWatcher::ensure(static_cast<QWidget*>(watched)->parentWidget());
        return false;
    }
};
} // namespace

void AutoResizing::setMask(QWidget* view, int mask)
{
    if (!view)
        return;
    // Must be read before the property is written: a view gets its ChildWatcher with its first
    // mask only, also when that mask is None.
    const bool had = view->property(kMaskProperty).isValid();
    view->setProperty(kMaskProperty, mask);
    if (!had)
        new ChildWatcher(view);
    ParentWatcher::ensure(view->parentWidget());
}

int AutoResizing::mask(const QWidget* view)
{
    return view ? view->property(kMaskProperty).toInt() : 0;
}

} // namespace platform
