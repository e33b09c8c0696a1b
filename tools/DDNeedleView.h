#pragma once
#include <QColor>
#include <QPointF>
#include <QPolygonF>
#include <QWidget>

// A hand of the analogue clock: a kite from the tip (0.8 r out) over two
// side points (half width w) to the tail (0.2 r back), turned by the angle
// (degrees clockwise from 12 o'clock) about the view's centre.
class DDNeedleView : public QWidget {
    Q_OBJECT
public:
    DDNeedleView(qreal radius, qreal halfWidth, const QColor& fill, const QColor& outline, QWidget* parent = nullptr);

    float angle() const { return m_Angle; }
    void setAngle(float angle);
    QPointF centerCircle() const { return QPointF(width() / 2.0, height() / 2.0); }
    qreal radius() const { return m_Radius; }
    // The outline: tip, side, tail, side.
    QPolygonF outline() const;
    // The point at angle phi (degrees) and distance d from the centre (y
    // grows downwards).
    static QPointF pointAt(const QPointF& center, qreal phi, qreal d);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float m_Angle = 0;
    qreal m_Radius;
    qreal m_HalfWidth;
    QColor m_Fill;
    QColor m_Outline;
};

class DDNeedleHourView : public DDNeedleView {
    Q_OBJECT
public:
    explicit DDNeedleHourView(QWidget* parent = nullptr)
        : DDNeedleView(45, 8.5, Qt::black, QColor::fromRgbF(0.5, 0.5, 0.5), parent) {}
};

class DDNeedleMinuteView : public DDNeedleView {
    Q_OBJECT
public:
    explicit DDNeedleMinuteView(QWidget* parent = nullptr)
        : DDNeedleView(70, 6, Qt::black, QColor::fromRgbF(0.8, 0.8, 0.8), parent) {}
};

class DDNeedleSecondView : public DDNeedleView {
    Q_OBJECT
public:
    explicit DDNeedleSecondView(QWidget* parent = nullptr)
        : DDNeedleView(90, 3, Qt::red, QColor::fromRgbF(0.8, 0.8, 0.8), parent) {}
};
