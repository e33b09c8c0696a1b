#pragma once
#include <QWidget>

class LVBubblePointerView;

class LVBubblePointerViewProtocol {
public:
    virtual ~LVBubblePointerViewProtocol() = default;
    virtual void bubblePointerViewDidMoved(LVBubblePointerView* view) {}
};

// The draggable handle (50 x 50) at the tip of a bubble's tail. It keeps
// the finger where it took the handle, and stops a step toward an edge of
// its area while the finger is within 7 points of that edge.
class LVBubblePointerView : public QWidget {
    Q_OBJECT
public:
    explicit LVBubblePointerView(QWidget* parent = nullptr);

    float oldX = 0;
    float oldY = 0;
    LVBubblePointerViewProtocol* delegate = nullptr;
    // The area the handle moves in (the bubble's rectangle in the parent's
    // coordinates); the parent's bounds when empty.
    QRect area;

    // The move of the handle for a finger at finger (in the area's
    // coordinates, a rectangle of size) that wants to move by step.
    static QPointF limitedStep(const QPointF& step, const QPointF& finger, const QSizeF& size);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
