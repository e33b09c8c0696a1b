#pragma once
#include <QWidget>

// A 4-point shade under a toolbar: white 0.24 fading from opaque at the top
// to clear at the bottom. It takes no touches.
class UIXToolbarShadow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 4;
    explicit UIXToolbarShadow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
