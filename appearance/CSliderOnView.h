#pragma once
#include <QWidget>

// A clear view that takes the swipes and touches starting on it, so that
// nothing below it reacts.
class CSliderOnView : public QWidget {
    Q_OBJECT
public:
    explicit CSliderOnView(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
