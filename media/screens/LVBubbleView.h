#pragma once
#include "media/screens/LVBubblePointerView.h"
#include "media/screens/LVTextBubbleView.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

class LVBubbleView;

class LVBubbleViewDelegate {
public:
    virtual ~LVBubbleViewDelegate() = default;
    virtual void selectBubbleView(LVBubbleView* view) {}
};

// A comic bubble over a picture: a bordered body (ellipse, thought cloud or
// shout burst) round a text part, and a tail toward a handle the user
// drags. The bubble itself takes no clicks, so clicks on its empty area
// reach what lies below; its text part and handle are views of their own
// beside it in the same parent, kept just above it, and go with it.
class LVBubbleView : public QWidget, public LVBubblePointerViewProtocol, public LVTextBubbleViewProtocol {
    Q_OBJECT
public:
    // A transparent bubble filling bounds of parent, an ellipse body, a
    // text width limit of 100.
    static LVBubbleView* createBubbleView(LVBubbleViewDelegate* delegate, const QRect& bounds, QWidget* parent);
    explicit LVBubbleView(QWidget* parent = nullptr);
    ~LVBubbleView() override;

    LVTextBubbleView* textBubbleView() const { return m_Text; }
    LVBubblePointerView* bubblePointerView() const { return m_Pointer; }
    quint64 bubbleType = LVTextBubbleView::Ellipse;
    LVBubbleViewDelegate* bubbleDelegate = nullptr;
    QColor borderColor = Qt::black;
    QColor backColor = Qt::white;
    // In the parent's coordinates.
    QPointF targetPoint;
    QPointF textBubbleViewCenterPoint;

    // Redraws after a change of shape or colours, and reports the bubble as
    // the one touched last.
    void redraw();
    // Puts the bubble with its text part and handle in front of the others.
    void raiseAll();

    // The tail of the ellipse and the shout: the target, then the two base
    // points beside the text centre.
    static QList<QPointF> tailTriangle(const QPointF& centre, const QPointF& target);
    // The thought trail from the target toward the text centre.
    struct Circle {
        QPointF centre;
        double radius;
    };
    static QList<Circle> thoughtTrail(const QPointF& centre, const QPointF& target);

    void bubblePointerViewDidMoved(LVBubblePointerView* view) override;
    void textBubbleViewDidmoved(LVTextBubbleView* view) override;
    void textBubbleViewDidChanged(LVTextBubbleView* view) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    QPointer<LVTextBubbleView> m_Text;
    QPointer<LVBubblePointerView> m_Pointer;
};
