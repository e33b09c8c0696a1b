#pragma once
#include <QWidget>

// A view drawn as a gradient from white at the top to a grey of 0.85 at the bottom.
class MGGradientView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};
