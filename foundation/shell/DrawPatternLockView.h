#pragma once
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

// The dot area of the pattern lock: nine dot views (tags 1 to 9) and the
// line through the touched dots, on to the pointer while the button is down
// (a repaint meanwhile keeps it). Mouse presses, drags and
// releases go to the lock screen through the three handlers.
class DrawPatternLockView : public QWidget {
    Q_OBJECT
public:
    explicit DrawPatternLockView(QWidget* parent = nullptr);

    // The tag of a dot view, or 0 for none.
    static int tagOf(const QWidget* dot);
    static void setTag(QWidget* dot, int tag);
    // What lies at a point of the area: the tag of the dot there, -1 for the
    // area between dots, 0 outside the area.
    int hitTag(const QPointF& point) const;
    QWidget* dotWithTag(int tag) const;

    void clearDotViews();
    void addDotView(QWidget* dot);
    void drawLineFromLastDotTo(const QPointF& point);
    const QList<QPointer<QWidget>>& dotViews() const { return _dotViews; }
    std::optional<QPointF> trackPoint() const { return _trackPointValue; }

    std::function<void(const QPointF&)> onBegan;
    std::function<void(const QPointF&)> onMoved;
    std::function<void(const QPointF&)> onEnded;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::optional<QPointF> _trackPointValue;
    QList<QPointer<QWidget>> _dotViews;
    bool m_Tracking = false;
};
