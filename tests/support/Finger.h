#pragma once
// A finger for the offscreen tests: pressed on a widget, moved over the
// screen (its place on the screen stays put while the widget moves under
// it), lifted. Mouse events stand in for touches.
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

namespace testsupport {

class Finger {
public:
    Finger(QWidget* widget, const QPoint& local) : m_Widget(widget), m_Global(widget->mapToGlobal(QPointF(local)))
    {
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    }
    void moveBy(qreal dx, qreal dy, int steps = 4)
    {
        const QPointF step(dx / steps, dy / steps);
        for (int i = 0; i < steps; ++i) {
            m_Global += step;
            send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
        }
    }
    void lift() { send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton); }

private:
    void send(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        if (!m_Widget)
            return;
        const QPointF local = m_Widget->mapFromGlobal(m_Global);
        QMouseEvent e(type, local, local, m_Global, button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(m_Widget, &e);
    }
    QPointer<QWidget> m_Widget;
    QPointF m_Global;
};

} // namespace testsupport
