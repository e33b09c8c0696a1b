#pragma once
#include "appearance/LVMovableView.h"

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <array>

class CUITextView;
class LVTextBubbleView;

class LVTextBubbleViewProtocol {
public:
    virtual ~LVTextBubbleViewProtocol() = default;
    virtual void textBubbleViewDidmoved(LVTextBubbleView* view) {}
    virtual void textBubbleViewDidChanged(LVTextBubbleView* view) {}
};

// The text part of a bubble: an editable text that grows with what is
// typed (up to maxWidth wide, then in height), drawn over the inside of the
// bubble's body so that body and tail read as one shape. A click starts or
// ends editing; a drag ends it and moves the part.
class LVTextBubbleView : public QWidget, public LVMovableViewProtocol {
    Q_OBJECT
public:
    // One entry of an outline in its 75 x 50 design box.
    using Entry = std::array<double, 6>;
    enum Type : quint64 { Ellipse = 0, Thought = 1, Shout = 2 };

    explicit LVTextBubbleView(QWidget* parent = nullptr);

    // The cloud: curves (start, control, end), each starting where the
    // previous one ended, the last repeating the first.
    static const QList<Entry>& thought_data();
    // The burst: lines (start, midpoint, end), the same way.
    static const QList<Entry>& shout_data();
    // The body's outline of a type in the rectangle frame (the drawing
    // rules of the body; frame spans the 75 x 50 box).
    static QPainterPath bodyPath(quint64 type, const QRectF& frame);

    quint64 bubbleType = Ellipse;
    double maxWidth = 100;
    LVTextBubbleViewProtocol* delegate = nullptr;
    QColor backColor = Qt::white;

    CUITextView* textView() const { return m_TextView; }
    LVMovableView* foregroundView() const { return m_Foreground; }
    double x_scale() const { return width() / 75.0; }
    double y_scale() const { return height() / 50.0; }
    static constexpr double rectPadding = 2;
    double padding_x_scale() const { return (width() - 2 * rectPadding) / 75.0; }
    double padding_y_scale() const { return (height() - 2 * rectPadding) / 50.0; }

    bool isEditing() const;
    void beginEditing();
    void endEditing();

    // The text view's fitted size for the width limit.
    QSizeF fittingSize() const;
    // Follows a changed text: grows or shrinks by the change of the fitted
    // size and reports it.
    void textDidChange();

    void movableViewBeginMove(LVMovableView* view) override;
    void movableView(LVMovableView* view, float deltaX, float deltaY) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CUITextView* m_TextView = nullptr;
    LVMovableView* m_Foreground = nullptr;
    QPointF m_PressAt;
    bool m_Moved = false;
};
