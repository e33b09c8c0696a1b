#pragma once
#include <QWidget>
#include <functional>

// A clear view over a whole screen, under a popover's bubble: a touch on it
// (outside the bubble) runs its block.
class FPTouchView : public QWidget {
    Q_OBJECT
public:
    explicit FPTouchView(QWidget* parent = nullptr);

    void setTouchedOutsideBlock(std::function<void()> block) { m_Block = std::move(block); }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_Block;
};
