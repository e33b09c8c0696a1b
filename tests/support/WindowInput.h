#pragma once
// Input as a user gives it: through the top-level window at a place on the
// screen. The window finds the widget at that place, so a widget lying
// over another takes the input and a test of the one below fails.
#include <QCoreApplication>
#include <QPointF>
#include <QPointingDevice>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace testsupport {

// The place of a point of a widget in its top-level window.
inline QPoint windowPoint(const QWidget* widget, const QPoint& local)
{
    return widget->mapTo(widget->window(), local);
}

inline QWindow* windowOf(const QWidget* widget)
{
    return widget->window()->windowHandle();
}

// The widget the window would hand input at that point of the widget to.
inline QWidget* widgetAt(const QWidget* widget, const QPoint& local)
{
    QWidget* top = widget->window();
    return top->childAt(windowPoint(widget, local));
}

inline void tapAt(const QWidget* widget, const QPoint& local)
{
    QTest::mouseClick(windowOf(widget), Qt::LeftButton, Qt::NoModifier, windowPoint(widget, local));
}

inline void tapAt(const QWidget* widget)
{
    tapAt(widget, widget->rect().center());
}

inline void doubleTapAt(const QWidget* widget, const QPoint& local)
{
    QTest::mouseDClick(windowOf(widget), Qt::LeftButton, Qt::NoModifier, windowPoint(widget, local));
}

// A drag with the left button from one point of the widget to another, in
// steps; the pointer stays on the screen while the widget moves under it.
inline void dragAt(const QWidget* widget, const QPoint& from, const QPoint& to, int steps = 8)
{
    QWindow* window = windowOf(widget);
    const QPoint start = windowPoint(widget, from);
    const QPoint end = windowPoint(widget, to);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, start + (end - start) * i / steps);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, end);
}

// A wheel turn (angle in eighths of a degree, 120 a notch, up and left
// positive) at a point of the widget. As the window system's wheel does,
// it goes to the widget under the point and on to the widgets around it
// until one takes it (Qt passes on only wheels that come from the system).
inline void wheelAt(const QWidget* widget, const QPoint& local, const QPoint& angle,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* top = widget->window();
    const QPoint at = windowPoint(widget, local);
    const QPointF global(top->mapToGlobal(at));
    for (QWidget* w = top->childAt(at) ? top->childAt(at) : top; w; w = w->parentWidget()) {
        QWheelEvent wheel(QPointF(w->mapFrom(top, at)), global, QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w, &wheel);
        if (wheel.isAccepted() || w == top)
            break;
    }
}

inline void wheelAt(const QWidget* widget, const QPoint& local, int notches,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    wheelAt(widget, local, QPoint(0, 120 * notches), modifiers);
}

// The left button pressed or released at a window's point, handled before
// this returns, with no turn of the event loop after (QTest's own presses
// run one, in which a timer due meanwhile may fire).
inline void sendButtonWithNoTurnAfter(QWindow* window, const QPointF& at, bool down)
{
    QTestPrivate::qtestMouseButtons.setFlag(Qt::LeftButton, down);
    QTest::lastMouseTimestamp += 1;
    qt_handleMouseEvent(window, at, window->mapToGlobal(at), QTestPrivate::qtestMouseButtons, Qt::LeftButton,
                        down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, Qt::NoModifier,
                        QTest::lastMouseTimestamp);
    if (!down)
        QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
}

// A tap through the window with no turn of the event loop in it or after.
inline void tapWithNoTurn(const QWidget* widget, const QPoint& local)
{
    const QPointF at = windowPoint(widget, local);
    sendButtonWithNoTurnAfter(windowOf(widget), at, true);
    sendButtonWithNoTurnAfter(windowOf(widget), at, false);
}

// A key pressed and released through the window, handled before this
// returns, with no turn of the event loop in it or after (QTest's keys run
// one after each event).
inline void keyWithNoTurn(QWindow* window, Qt::Key key, const QString& text,
                          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text);
    qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text);
}

// A finger on the screen through the window: put down at a point of a
// widget, moved over the screen (it stays put while the widget moves under
// it), lifted.
class WindowFinger {
public:
    WindowFinger(const QWidget* widget, const QPoint& local)
        : m_Window(windowOf(widget)), m_At(windowPoint(widget, local))
    {
        QTest::mousePress(m_Window, Qt::LeftButton, Qt::NoModifier, m_At.toPoint());
    }
    void moveBy(qreal dx, qreal dy, int steps = 4)
    {
        const QPointF step(dx / steps, dy / steps);
        for (int i = 0; i < steps; ++i) {
            m_At += step;
            QTest::mouseMove(m_Window, m_At.toPoint());
        }
    }
    void lift() { QTest::mouseRelease(m_Window, Qt::LeftButton, Qt::NoModifier, m_At.toPoint()); }
    // Lifted and handled with no turn of the event loop after: a timer the
    // lift started has not run when this returns, however slow the machine.
    void liftWithNoTurnAfter() { sendButtonWithNoTurnAfter(m_Window, m_At, false); }

private:
    QWindow* m_Window;
    QPointF m_At;
};

// Fingers on a touch screen through the window: put down together at
// points of a widget and lifted.
inline void touchTapAt(const QWidget* widget, const QList<QPoint>& points)
{
    static QPointingDevice* touchScreen = QTest::createTouchDevice();
    QWindow* window = windowOf(widget);
    {
        QTest::QTouchEventSequence down = QTest::touchEvent(window, touchScreen);
        for (int i = 0; i < points.size(); ++i)
            down.press(i, windowPoint(widget, points[i]), window);
    }
    QTest::QTouchEventSequence up = QTest::touchEvent(window, touchScreen);
    for (int i = 0; i < points.size(); ++i)
        up.release(i, windowPoint(widget, points[i]), window);
}

} // namespace testsupport
