#pragma once
#include <QPointF>
#include <QWidget>

// The face of the analogue clock: a dark disc of radius 98, the twelve
// hour ticks with their numerals (12 at the top) and the sixty minute ticks.
class DDDialView : public QWidget {
    Q_OBJECT
public:
    explicit DDDialView(QWidget* parent = nullptr);
    QPointF centreCircle() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
