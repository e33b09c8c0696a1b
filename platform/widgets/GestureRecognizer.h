#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

class QMouseEvent;

namespace platform {

// A gesture on a view, recognised from mouse drags (and sideways wheel
// scrolling for pans). Every recognizer of the view under the pointer and of
// its ancestors sees the drag; the first to recognise wins and the others
// fail. Once a pan has begun, the widget under the pointer gets no click.
class GestureRecognizer : public QObject {
    Q_OBJECT
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    using Action = std::function<void(GestureRecognizer*)>;

    explicit GestureRecognizer(Action action = {}, QObject* parent = nullptr);
    ~GestureRecognizer() override;

    // Attaches to a view (taking it away from the view it had).
    void addToView(QWidget* view);
    void removeFromView();
    QWidget* view() const { return m_View; }
    // The recognizers attached to a view.
    static QList<GestureRecognizer*> recognizers(const QWidget* view);

    State state() const { return m_State; }
    bool isEnabled() const { return m_Enabled; }
    void setEnabled(bool on) { m_Enabled = on; }
    void setAction(Action action) { m_Action = std::move(action); }
    // Optional veto: false when the gesture must not start here.
    std::function<bool(GestureRecognizer*, QWidget* target)> shouldReceiveTouch;
    std::function<bool(GestureRecognizer*)> shouldBegin;

    // The pointer's location in a view's coordinates (null view: global).
    QPointF locationInView(const QWidget* view) const;

    // Dispatcher entry points.
    virtual void touchBegan(const QPointF& global, QWidget* target);
    virtual void touchMoved(const QPointF& global);
    virtual void touchEnded(const QPointF& global);
    virtual void touchCancelled();
    void reset();

    // Test hook: a drag from `from` to `to` (in the widget's coordinates)
    // in `steps` moves, through the same path as real mouse events.
    static void simulateDrag(QWidget* widget, const QPoint& from, const QPoint& to, int steps = 8,
                             bool release = true);
    // The release the widget under the pointer gets when a recognizer took
    // its press: the touch is cancelled, not ended.
    static bool isCancelledTouch(const QMouseEvent* event);

protected:
    void setState(State s);
    QPointF m_Start;
    QPointF m_Current;
    QElapsedTimer m_Clock;

private:
    QPointer<QWidget> m_View;
    Action m_Action;
    State m_State = State::Possible;
    bool m_Enabled = true;
};

class PanGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    // The pan begins only when the pointer's first movement runs mostly
    // along one of these axes (both by default), and only when nothing
    // under the pointer takes a drag along it.
    void setAxes(Qt::Orientations axes) { m_Axes = axes; }
    Qt::Orientations axes() const { return m_Axes; }
    // Whether a view between the widget and the recognizer's view takes a
    // drag along the axis itself: text and sliders any drag, a list any
    // vertical one, a scroll area dragged by the mouse one along an axis it
    // can scroll.
    static bool takesDrag(const QWidget* target, const QWidget* view, Qt::Orientation axis);
    QPointF translationInView(const QWidget* view = nullptr) const;
    void setTranslation(const QPointF& t, const QWidget* view = nullptr);
    QPointF velocityInView(const QWidget* view = nullptr) const;
    // Points the pointer must move before the pan begins.
    static constexpr qreal kSlop = 10;

    void touchBegan(const QPointF& global, QWidget* target) override;
    void touchMoved(const QPointF& global) override;
    void touchEnded(const QPointF& global) override;
    void touchCancelled() override;

private:
    Qt::Orientations m_Axes = Qt::Horizontal | Qt::Vertical;
    QPointer<QWidget> m_Target;
    QPointF m_Origin;
    QPointF m_LastPos;
    qint64 m_LastTime = 0;
    QPointF m_Velocity;
};

class SwipeGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    enum Direction { Right = 1, Left = 2, Up = 4, Down = 8 };
    using GestureRecognizer::GestureRecognizer;
    int direction() const { return m_Direction; }
    void setDirection(int d) { m_Direction = d; }
    // The direction of the swipe that was recognised.
    int recognizedDirection() const { return m_Recognized; }

    void touchMoved(const QPointF& global) override;
    void touchEnded(const QPointF& global) override;

private:
    int m_Direction = Right;
    int m_Recognized = 0;
};

class TapGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    void touchBegan(const QPointF& global, QWidget* target) override;
    void touchMoved(const QPointF& global) override;
    void touchEnded(const QPointF& global) override;
};

} // namespace platform
