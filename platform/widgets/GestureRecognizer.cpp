/*
 * Turns the application's mouse and sideways wheel events into pans, swipes and taps. One
 * dispatcher filters them: a left press collects the recognizers of the pressed widget and its
 * ancestors, and moves and the release are fed to these. The first found to have recognized claims
 * the press, the undecided ones fail, and the widget is sent a release that cancels its click.
 * Each recognizer is a small state machine that starts at Possible, runs its action from setState
 * and is reset after the release. The dispatcher holds a single press, so one touch is followed at
 * a time.
 */
#include "platform/widgets/GestureRecognizer.h"

#include "platform/widgets/KeepsTouches.h"
#include "platform/widgets/TableView.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QHash>
#include <QSet>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScroller>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>

namespace platform {

namespace {

// Where the release goes that cancels a claimed press.
const QPointF kCancelledAt(-100000, -100000);

// Routes the application's mouse events to the recognizers of the widget
// under the pointer and of its ancestors.
class GestureDispatcher : public QObject {
public:
    static GestureDispatcher& instance()
    {
        // Made on first use, which must come after the application object exists because the
        // filter is installed on it.
        static GestureDispatcher* d = [] {
            auto* g = new GestureDispatcher;
            qApp->installEventFilter(g);
            return g;
        }();
        return *d;
    }

    void attach(GestureRecognizer* r, QWidget* view)
    {
        auto& list = m_ByView[view];
        list.removeAll(QPointer<GestureRecognizer>());
        if (!list.contains(QPointer<GestureRecognizer>(r)))
            list << QPointer<GestureRecognizer>(r);
        if (!m_Watched.contains(view)) {
            m_Watched.insert(view);
            // Connected once per view, however many recognizers it has. The maps are keyed by
            // address, so without this cleanup a new widget at the same address would inherit the
            // old one's recognizers.
            connect(view, &QObject::destroyed, this, [this, view] {
                m_ByView.remove(view);
                m_Watched.remove(view);
            });
        }
    }

    void detach(GestureRecognizer* r, QWidget* view)
    {
        auto it = m_ByView.find(view);
        if (it == m_ByView.end())
            return;
        it->removeAll(QPointer<GestureRecognizer>(r));
        it->removeAll(QPointer<GestureRecognizer>());
        // Taken out of the running press as well, so later events of that touch no longer reach
        // it.
        m_Active.removeAll(QPointer<GestureRecognizer>(r));
    }

    // Lists disabled recognizers too, unlike collect.
    QList<GestureRecognizer*> on(const QWidget* view) const
    {
        QList<GestureRecognizer*> out;
        for (const auto& r : m_ByView.value(view)) {
            if (r)
                out << r.data();
        }
        return out;
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The cancelling release sent by claimIfRecognized must pass straight to its widget;
        // handled here, it would end the press that is still running.
        if (m_Synthetic)
            return false;
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (o->isWidgetType())
                return mouse(static_cast<QWidget*>(o), static_cast<QMouseEvent*>(e));
            return false;
        case QEvent::Wheel:
            if (o->isWidgetType())
                return wheel(static_cast<QWidget*>(o), static_cast<QWheelEvent*>(e));
            return false;
        default:
            return false;
        }
    }

private:
    // Returns the innermost view's recognizers first, an order that claimIfRecognized relies on.
    // The keepsTouches test comes after a view's own recognizers are added, so these still work
    // and just those of its ancestors are left out.
    QList<QPointer<GestureRecognizer>> collect(QWidget* w) const
    {
        QList<QPointer<GestureRecognizer>> out;
        for (QWidget* v = w; v; v = v->parentWidget()) {
            for (const auto& r : m_ByView.value(v)) {
                if (r && r->isEnabled() && v->isVisible() && v->isEnabled())
                    out << r;
            }
            // Nothing around a view that keeps its drags sees them.
            if (keepsTouches(v))
                break;
        }
        return out;
    }

    bool mouse(QWidget* w, QMouseEvent* me)
    {
        const QPointF global = me->globalPosition();
        const QEvent::Type type = me->type();
        if (type == QEvent::MouseButtonPress) {
            if (me->button() != Qt::LeftButton)
                return false;
            if (m_Pressed && m_Target && (w == m_Target || w->isAncestorOf(m_Target)))
                return false; // the same press propagating to a parent
            m_Pressed = true;
            m_Claimed = false;
            m_Target = w;
            m_LastGlobal = global;
            m_Active = collect(w);
            for (auto& r : m_Active) {
                if (r) {
                    // The reset comes first because touchBegan may fail the recognizer at once,
                    // and that must last for the whole press.
                    r->reset();
                    r->touchBegan(global, w);
                }
            }
            // The press still reaches the widget, as it may turn out to be a plain click.
            return false;
        }
        if (!m_Pressed)
            return false;
        if (!(w == m_Target || (m_Target && w->isAncestorOf(m_Target))))
            return false;
        if (type == QEvent::MouseMove) {
            // An ignored move comes round again for each parent with the same position. It is fed
            // to the recognizers once, but a claimed one is swallowed each time. m_SeenMove lets
            // the first move through even if it lies exactly where the press was.
            if (global == m_LastGlobal && m_SeenMove)
                return m_Claimed;
            m_SeenMove = true;
            m_LastGlobal = global;
            // A copy is walked because an action may detach a recognizer and so change m_Active;
            // the guarded pointers turn null for those deleted meanwhile.
            const auto active = m_Active;
            for (auto& r : active) {
                if (r && r->state() != GestureRecognizer::State::Failed)
                    r->touchMoved(global);
            }
            claimIfRecognized();
            return m_Claimed;
        }
        // release
        m_Pressed = false;
        // m_Pressed is already false here, so the same release propagating to a parent is not
        // handled a second time.
        m_SeenMove = false;
        const auto active = m_Active;
        for (auto& r : active) {
            if (r && r->state() != GestureRecognizer::State::Failed)
                r->touchEnded(global);
        }
        // A tap is recognized only by the release, so the claim is checked once more. The widget
        // then gets the cancelling release and the real one is swallowed.
        claimIfRecognized();
        const bool eat = m_Claimed;
        for (auto& r : active) {
            if (r)
                r->reset();
        }
        m_Active.clear();
        m_Claimed = false;
        return eat;
    }

    void claimIfRecognized()
    {
        if (m_Claimed)
            return;
        GestureRecognizer* winner = nullptr;
        for (auto& r : m_Active) {
            if (r && (r->state() == GestureRecognizer::State::Began || r->state() == GestureRecognizer::State::Ended
                      || r->state() == GestureRecognizer::State::Changed)) {
                winner = r;
                break;
            }
        }
        if (!winner)
            return;
        m_Claimed = true;
        // Cancelling from Possible leads to Failed without running an action, and failed
        // recognizers are skipped for the rest of the press.
        for (auto& r : m_Active) {
            if (r && r != winner && r->state() == GestureRecognizer::State::Possible)
                r->touchCancelled();
        }
        // The widget under the pointer must not take this press as a click.
        if (m_Target) {
            // A button does not click on a release outside its bounds. Widgets with their own
            // press handling can recognize this one with isCancelledTouch.
            QMouseEvent cancel(QEvent::MouseButtonRelease, kCancelledAt, kCancelledAt, Qt::LeftButton, Qt::NoButton,
                               Qt::NoModifier);
            m_Synthetic = true;
            QCoreApplication::sendEvent(m_Target, &cancel);
            m_Synthetic = false;
        }
    }

    bool wheel(QWidget* w, QWheelEvent* we)
    {
        QPoint delta = we->pixelDelta();
        // Without pixel deltas the angle is used, in eighths of a degree: a usual notch of 120
        // becomes 30 points.
        if (delta.isNull())
            delta = we->angleDelta() / 4;
        // Only a mainly sideways movement can become a pan; (10, 10) goes on to the widget as
        // ordinary scrolling, as does any wheel during a press.
        if (delta.x() == 0 || std::abs(delta.x()) <= std::abs(delta.y()) || m_Pressed)
            return false;
        if (!m_WheelPan) {
            for (auto& r : collect(w)) {
                auto* pan = qobject_cast<PanGestureRecognizer*>(r.data());
                if (pan && !(pan->axes() & Qt::Horizontal))
                    continue;
                // A strip that scrolls sideways keeps the sideways wheel.
                if (pan && PanGestureRecognizer::takesDrag(w, pan->view(), Qt::Horizontal))
                    return false;
                if (pan) {
                    m_WheelPan = pan;
                    // The wheel drives an imagined pointer that starts at the real one and is
                    // moved on by each delta, so the pan sees an ordinary drag.
                    m_WheelPos = we->globalPosition();
                    pan->reset();
                    pan->touchBegan(m_WheelPos, w);
                    break;
                }
            }
            if (!m_WheelPan)
                return false;
            if (!m_WheelTimer) {
                m_WheelTimer = new QTimer(this);
                m_WheelTimer->setSingleShot(true);
                connect(m_WheelTimer, &QTimer::timeout, this, [this] {
                    if (m_WheelPan) {
                        m_WheelPan->touchEnded(m_WheelPos);
                        m_WheelPan->reset();
                    }
                    m_WheelPan = nullptr;
                });
            }
        }
        m_WheelPos += QPointF(delta.x(), 0);
        m_WheelPan->touchMoved(m_WheelPos);
        // A wheel has no release, so 160 ms without another event ends the pan. Each event
        // restarts the wait, and the next one after the end chooses a pan anew.
        m_WheelTimer->start(160);
        return true;
    }

    QHash<const QWidget*, QList<QPointer<GestureRecognizer>>> m_ByView;
    QSet<const QWidget*> m_Watched;
    // The recognizers following the current press, innermost first.
    QList<QPointer<GestureRecognizer>> m_Active;
    QPointer<QWidget> m_Target;
    QPointF m_LastGlobal;
    bool m_Pressed = false;
    bool m_SeenMove = false;
    bool m_Claimed = false;
    bool m_Synthetic = false;
    QPointer<PanGestureRecognizer> m_WheelPan;
    QPointF m_WheelPos;
    QTimer* m_WheelTimer = nullptr;

    friend class platform::GestureRecognizer;
};

bool isTextOrSlider(QWidget* target, QWidget* stop)
{
    // The stop widget itself is not tested, so a recognizer on a slider or field is not blocked by
    // its own view. Scroll bars count, being sliders.
    for (QWidget* w = target; w && w != stop; w = w->parentWidget()) {
        if (qobject_cast<QAbstractSlider*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w)
            || qobject_cast<QPlainTextEdit*>(w))
            return true;
    }
    return false;
}

} // namespace

GestureRecognizer::GestureRecognizer(Action action, QObject* parent) : QObject(parent), m_Action(std::move(action)) {}

GestureRecognizer::~GestureRecognizer()
{
    removeFromView();
}

void GestureRecognizer::addToView(QWidget* view)
{
    if (m_View == view)
        return;
    // A recognizer serves one view at a time, so it leaves the old one first.
    removeFromView();
    m_View = view;
    if (view)
        GestureDispatcher::instance().attach(this, view);
}

void GestureRecognizer::removeFromView()
{
    if (m_View)
        GestureDispatcher::instance().detach(this, m_View);
    m_View = nullptr;
}

QList<GestureRecognizer*> GestureRecognizer::recognizers(const QWidget* view)
{
    return GestureDispatcher::instance().on(view);
}

QPointF GestureRecognizer::locationInView(const QWidget* view) const
{
    // Without a view the position is in screen coordinates.
    if (!view)
        return m_Current;
    return view->mapFromGlobal(m_Current);
}

void GestureRecognizer::setState(State s)
{
    // Stored before the action runs, so the action can read the new state from its argument.
    // Possible and Failed are entered silently.
    m_State = s;
    if (s == State::Began || s == State::Changed || s == State::Ended || s == State::Cancelled) {
        QPointer<GestureRecognizer> self(this);
        if (m_Action)
            m_Action(this);
    }
}

void GestureRecognizer::reset()
{
    m_State = State::Possible;
}

void GestureRecognizer::touchBegan(const QPointF& global, QWidget* target)
{
    m_Start = m_Current = global;
    m_Clock.start();
    // A refused touch fails without telling the action, and the dispatcher then sends it no moves.
    if (shouldReceiveTouch && !shouldReceiveTouch(this, target))
        m_State = State::Failed;
}

void GestureRecognizer::touchMoved(const QPointF& global)
{
    m_Current = global;
}

void GestureRecognizer::touchEnded(const QPointF& global)
{
    m_Current = global;
}

void GestureRecognizer::touchCancelled()
{
    // Only a gesture that has begun reports Cancelled; one still undecided just fails, so an
    // action never hears of a gesture that did not start.
    if (m_State == State::Began || m_State == State::Changed)
        setState(State::Cancelled);
    else
        m_State = State::Failed;
}

bool GestureRecognizer::isCancelledTouch(const QMouseEvent* event)
{
    return event->type() == QEvent::MouseButtonRelease && event->position() == kCancelledAt;
}

void GestureRecognizer::simulateDrag(QWidget* widget, const QPoint& from, const QPoint& to, int steps, bool release)
{
    if (!widget)
        return;
    // Pointer positions are fixed on the screen, also when the widget moves
    // under the pointer during the drag.
    const QPointF globalFrom = widget->mapToGlobal(QPointF(from));
    const QPointF globalTo = widget->mapToGlobal(QPointF(to));
    QPointer<QWidget> w(widget);
    // The events go through the application's filter like real ones, so an action may delete the
    // widget midway; the guarded pointer then stops the rest.
    auto send = [w](QEvent::Type type, const QPointF& global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        if (!w)
            return;
        const QPointF local = w->mapFromGlobal(global);
        QMouseEvent ev(type, local, local, global, button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &ev);
    };
    send(QEvent::MouseButtonPress, globalFrom, Qt::LeftButton, Qt::LeftButton);
    steps = qMax(1, steps);
    // With 4 steps from x 0 to 100 the moves arrive at 25, 50, 75 and 100.
    for (int i = 1; i <= steps; ++i)
        send(QEvent::MouseMove, globalFrom + (globalTo - globalFrom) * i / steps, Qt::NoButton, Qt::LeftButton);
    // Without the release the press stays open in the dispatcher and the gesture can be examined
    // midway.
    if (release)
        send(QEvent::MouseButtonRelease, globalTo, Qt::LeftButton, Qt::NoButton);
}

// ---- pan ---------------------------------------------------------------------

bool PanGestureRecognizer::takesDrag(const QWidget* target, const QWidget* view, Qt::Orientation axis)
{
    for (const QWidget* w = target; w && w != view; w = w->parentWidget()) {
        // With its parent as the stop, this tests w alone.
        if (isTextOrSlider(const_cast<QWidget*>(w), w->parentWidget()))
            return true;
        auto* area = qobject_cast<const QAbstractScrollArea*>(w);
        if (!area)
            continue;
        // A list scrolls and pulls past its ends under a vertical drag.
        if (axis == Qt::Vertical && qobject_cast<const TableView*>(area))
            return true;
        // An area with no scroller does not follow drags, so its scroll bars alone do not take the
        // drag from the pan.
        if (!QScroller::hasScroller(area->viewport()) && !QScroller::hasScroller(const_cast<QAbstractScrollArea*>(area)))
            continue;
        const QScrollBar* bar = axis == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
        // An area whose content fits has an empty range and leaves the drag to the pan.
        if (bar && bar->maximum() > bar->minimum())
            return true;
    }
    return false;
}

void PanGestureRecognizer::touchBegan(const QPointF& global, QWidget* target)
{
    GestureRecognizer::touchBegan(global, target);
    m_Target = target;
    m_Origin = global;
    m_LastPos = global;
    m_LastTime = 0;
    m_Velocity = QPointF();
    if (state() == State::Possible && isTextOrSlider(target, view()))
        touchCancelled();
}

void PanGestureRecognizer::touchMoved(const QPointF& global)
{
    GestureRecognizer::touchMoved(global);
    const qint64 now = m_Clock.elapsed();
    const qint64 dt = now - m_LastTime;
    // Two events within the same millisecond keep the previous velocity, which avoids dividing by
    // zero. 12 points in 16 ms give 750 points per second.
    if (dt > 0)
        m_Velocity = (global - m_LastPos) * (1000.0 / dt);
    m_LastPos = global;
    m_LastTime = now;
    if (state() == State::Possible) {
        const QPointF d = global - m_Start;
        if (std::hypot(d.x(), d.y()) < kSlop)
            return;
        // The axis is settled once, when the slop is passed: (12, 9) is horizontal and a tie is
        // vertical. A pan refused here stays failed until the next press.
        const Qt::Orientation axis = std::abs(d.x()) > std::abs(d.y()) ? Qt::Horizontal : Qt::Vertical;
        if (!(m_Axes & axis) || takesDrag(m_Target, view(), axis)) {
            touchCancelled();
            return;
        }
        if (shouldBegin && !shouldBegin(this)) {
            touchCancelled();
            return;
        }
        // m_Origin is still the press position, so the first translation already includes the
        // slop.
        setState(State::Began);
        return;
    }
    if (state() == State::Began || state() == State::Changed)
        setState(State::Changed);
}

void PanGestureRecognizer::touchEnded(const QPointF& global)
{
    // The velocity is left as the last move set it, and the action at the end reads that value.
    GestureRecognizer::touchEnded(global);
    if (state() == State::Began || state() == State::Changed)
        setState(State::Ended);
    else
        touchCancelled();
}

void PanGestureRecognizer::touchCancelled()
{
    GestureRecognizer::touchCancelled();
}

QPointF PanGestureRecognizer::translationInView(const QWidget*) const
{
    return m_Current - m_Origin;
}

void PanGestureRecognizer::setTranslation(const QPointF& t, const QWidget*)
{
    // Moves the origin so that the translation now reads t. After setting zero at x 130, a move to
    // 135 reads 5, which lets an action work in increments.
    m_Origin = m_Current - t;
}

QPointF PanGestureRecognizer::velocityInView(const QWidget*) const
{
    return m_Velocity;
}

// ---- swipe -------------------------------------------------------------------

namespace {
int swipeDirection(const QPointF& d)
{
    // A swipe needs 50 points along one axis and more than twice the movement across it: (60, 20)
    // is Right, (60, 40) is none.
    const qreal ax = std::abs(d.x()), ay = std::abs(d.y());
    if (ax >= 50 && ax > 2 * ay)
        return d.x() > 0 ? SwipeGestureRecognizer::Right : SwipeGestureRecognizer::Left;
    if (ay >= 50 && ay > 2 * ax)
        return d.y() > 0 ? SwipeGestureRecognizer::Down : SwipeGestureRecognizer::Up;
    return 0;
}
} // namespace

void SwipeGestureRecognizer::touchMoved(const QPointF& global)
{
    GestureRecognizer::touchMoved(global);
    if (state() != State::Possible)
        return;
    if (m_Clock.elapsed() > 1000) {
        touchCancelled();
        return;
    }
    const int dir = swipeDirection(global - m_Start);
    if (dir && (dir & m_Direction)) {
        // Set before setState, because the action runs inside that call and may ask for the
        // direction. The swipe fires here, during the move, without waiting for the release.
        m_Recognized = dir;
        setState(State::Ended);
    }
}

void SwipeGestureRecognizer::touchEnded(const QPointF& global)
{
    GestureRecognizer::touchEnded(global);
    if (state() != State::Possible)
        return;
    // A quick flick may reach its distance only with the release, so the same test runs once more.
    const int dir = swipeDirection(global - m_Start);
    if (dir && (dir & m_Direction) && m_Clock.elapsed() <= 1000) {
        m_Recognized = dir;
        setState(State::Ended);
    } else {
        touchCancelled();
    }
}

// ---- tap -----------------------------------------------------------------------

void TapGestureRecognizer::touchBegan(const QPointF& global, QWidget* target)
{
    GestureRecognizer::touchBegan(global, target);
    // Buttons keep their own taps.
    for (QWidget* w = target; w && w != view(); w = w->parentWidget()) {
        // The walk stops below the recognizer's view, so a tap recognizer put on a button itself
        // still works.
        if (qobject_cast<QAbstractButton*>(w)) {
            touchCancelled();
            return;
        }
    }
}

void TapGestureRecognizer::touchMoved(const QPointF& global)
{
    GestureRecognizer::touchMoved(global);
    const QPointF d = global - m_Start;
    // Up to 10 points of jitter are allowed; beyond that the tap has failed, even if the pointer
    // comes back.
    if (state() == State::Possible && std::hypot(d.x(), d.y()) > 10)
        touchCancelled();
}

void TapGestureRecognizer::touchEnded(const QPointF& global)
{
    GestureRecognizer::touchEnded(global);
    // There is no time limit: a press held for long is still a tap if it stayed in place.
    if (state() == State::Possible)
        setState(State::Ended);
}

} // namespace platform
