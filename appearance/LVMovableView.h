#pragma once
#include <QWidget>

class LVMovableView;

// Told how far a LVMovableView was dragged; the delegate moves the view.
class LVMovableViewProtocol {
public:
    virtual ~LVMovableViewProtocol() = default;
    virtual void movableViewBeginMove(LVMovableView* view) {}
    virtual void movableView(LVMovableView* view, float deltaX, float deltaY) {}
};

// A view that reports drags to its delegate, limited so that the view stays
// 2 points inside its container (its parent's parent). It never moves on
// its own.
class LVMovableView : public QWidget {
    Q_OBJECT
public:
    explicit LVMovableView(QWidget* parent = nullptr);
    float oldX() const { return m_OldX; }
    float oldY() const { return m_OldY; }
    LVMovableViewProtocol* delegate() const { return m_Delegate; }
    void setDelegate(LVMovableViewProtocol* delegate) { m_Delegate = delegate; }

    // The move (dx, dy) for the touch at local in the view and at inContainer
    // in a container of the given size, for a view of viewSize.
    static QPointF limitedDelta(const QPointF& local, const QPointF& inContainer, const QSizeF& container,
                                const QSizeF& viewSize, const QPointF& old);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    float m_OldX = 0;
    float m_OldY = 0;
    LVMovableViewProtocol* m_Delegate = nullptr;
};
