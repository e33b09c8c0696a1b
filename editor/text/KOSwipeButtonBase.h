#pragma once
#include "editor/text/KOSwipeButtonBaseDelegate.h"

#include <QPointF>
#include <QWidget>

// A key of the code-key row. The mouse stands for the finger: a press is a
// touch that begins, a drag moves it, a release ends it. Keys never take the
// focus, so the text view keeps the keyboard while they are used.
class KOSwipeButtonBase : public QWidget {
    Q_OBJECT
public:
    explicit KOSwipeButtonBase(QWidget* parent = nullptr);

    KOSwipeButtonBaseDelegate* delegate() const { return m_Delegate; }
    void setDelegate(KOSwipeButtonBaseDelegate* delegate) { m_Delegate = delegate; }
    QPointF touchBeginPoint() const { return m_TouchBeginPoint; }

    // The touch, in the key's own coordinates.
    virtual void touchesBegan(const QPointF& point);
    virtual void touchesMoved(const QPointF& point);
    virtual void touchesEnded(const QPointF& point);
    virtual void touchesCancelled();
    // Re-applies the skin's colours.
    virtual void changeTextOrBackColor();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    KOSwipeButtonBaseDelegate* m_Delegate = nullptr;
    QPointF m_TouchBeginPoint;
    bool m_Touching = false;

private:
    void doInit();
};
