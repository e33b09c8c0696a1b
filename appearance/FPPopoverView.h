#pragma once
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

namespace platform {
class Button;
}

// The bubble of a popover: a rounded box in the skin's colours with an
// arrow on one side pointing at `relativeOrigin`, an optional title button
// and the list inside.
class FPPopoverView : public QWidget {
    Q_OBJECT
public:
    // Arrow directions: 1 up (bubble below the sender), 2 down (above it),
    // 4 left (to its right), 8 right (to its left).
    enum ArrowDirection { ArrowNone = 0, ArrowUp = 1, ArrowDown = 2, ArrowLeft = 4, ArrowRight = 8, ArrowVertical = 3,
                          ArrowAny = 15 };

    explicit FPPopoverView(const QRect& frame, QWidget* parent = nullptr);

    int arrowDirection() const { return m_ArrowDirection; }
    void setArrowDirection(int arrowDirection);
    // Replaces the list view and lays out.
    void addContentView(QWidget* contentView);
    QWidget* contentView() const { return m_ContentView; }
    platform::Button* titleButton() const { return m_TitleButton; }
    int tint() const { return m_Tint; }
    void setTint(int tint) { m_Tint = tint; update(); }
    QString title() const { return m_Title; }
    void setTitle(const QString& title);
    QPointF relativeOrigin() const { return m_RelativeOrigin; }
    void setRelativeOrigin(const QPointF& origin);

    // The bubble's outline with border b for an arrow direction.
    QPainterPath createContentPathWithBorderWidth(double borderWidth, int arrowDirection) const;
    // The lists's frame and the title button's frame for the drawn arrow.
    void setupViews();
    // The title button's touch-up-inside action.
    void addButtonTouchEvn(std::function<void()> action);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_ArrowDirection = ArrowNone;
    QPointer<QWidget> m_ContentView;
    platform::Button* m_TitleButton = nullptr;
    int m_Tint = 1;
    QString m_Title;
    QPointF m_RelativeOrigin;
};
