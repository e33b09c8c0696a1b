#pragma once
#include "appearance/CSuspendedGestures.h"
#include "platform/widgets/Button.h"

#include <QPointF>
#include <QPointer>

class CMoveButtonDelegate;
namespace platform {
class GestureRecognizer;
}

// A button that drags another view (its point view) while it is held, kept
// inside that view's container. The gestures of the gesture view are off
// during the drag. A touch that moves less than 5 points is a tap.
class MoveButton : public platform::Button {
    Q_OBJECT
public:
    static constexpr float kWobble = 5;

    explicit MoveButton(QWidget* parent = nullptr);
    explicit MoveButton(const QRect& frame, QWidget* parent = nullptr);

    void showNormalInChosen();
    void showbiggerInChosen();
    qreal scale() const { return m_Scale; }
    void setGestView(QWidget* gestView, QWidget* pointView, CMoveButtonDelegate* delegate);
    void copyAndRemoveSuperViewGesture();
    void clearAndAddSuperViewGesture();
    // Keeps the view inside its container.
    virtual void checkPoint(QWidget* view);
    // Moves the point view by the difference.
    virtual void changeCenter(const QPointF& delta);
    void doInit();

    QPointF beginPoint() const { return m_BeginPoint; }
    bool isMove() const { return m_IsMove; }
    QList<platform::GestureRecognizer*> m_CopyViewGestures() const { return m_Gestures.list(); }
    QWidget* m_ClearOrAddGestView() const { return m_GestView; }
    QWidget* m_ChangePointView() const { return m_PointView; }
    CMoveButtonDelegate* m_Delegate() const { return m_MoveDelegate; }

protected:
    // The size the point view must stay within: the container's content
    // size for a scroll area, else its bounds.
    static QSize limitOf(QWidget* container);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void doTouchesEndedOrCancel(QMouseEvent* event, bool cancelled);

private:
    QPointF m_BeginPoint;
    bool m_IsMove = false;
    bool m_Pressed = false;
    qreal m_Scale = 1;
    CSuspendedGestures m_Gestures;
    QPointer<QWidget> m_GestView;
    QPointer<QWidget> m_PointView;
    CMoveButtonDelegate* m_MoveDelegate = nullptr;
};
