#pragma once
#include "platform/widgets/Label.h"

#include <QPointF>

class QTimer;

// A label that takes touches: a press held still for half a second is a
// long press (as is a right click), a shorter one a tap. Both do nothing
// here.
class CMyLabelBase : public platform::Label {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 500;

    explicit CMyLabelBase(QWidget* parent = nullptr);
    virtual void handleLongPress() {}
    virtual void handleTap() {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QTimer* m_Hold = nullptr;
    QPointF m_PressAt;
    bool m_Held = false;
};
