#pragma once
#include <QColor>
#include <QImage>
#include <QWidget>

namespace platform {

// A colour wheel: hue around the circle, saturation from the centre out, at
// one brightness (0..1) for the whole wheel. Pressing or dragging on it
// picks the colour under the finger (a drag outside the wheel keeps to its
// rim). The selection colour is the picked hue and saturation at the
// wheel's brightness.
class ColorWheel : public QWidget {
    Q_OBJECT
public:
    explicit ColorWheel(QWidget* parent = nullptr);

    QColor selectionColor() const;
    // Moves the marker to the colour's hue and saturation and takes its
    // brightness; tells nobody.
    void setSelectionColor(const QColor& color);
    qreal brightness() const { return m_Brightness; }
    // Redraws the wheel at the brightness; the selection keeps its hue and
    // saturation and is told as a change.
    void setBrightness(qreal brightness);
    qreal hue() const { return m_Hue; }
    qreal saturation() const { return m_Saturation; }
    QColor backgroundColor() const { return m_Background; }
    void setBackgroundColor(const QColor& color);

    // The wheel's centre and radius in the view.
    QPointF wheelCenter() const;
    qreal wheelRadius() const;
    // Where a colour of that hue and saturation lies.
    QPointF pointFor(qreal hue, qreal saturation) const;

    QSize sizeHint() const override { return {240, 240}; }

Q_SIGNALS:
    // Continuously while the selection moves.
    void colorPickerDidChangeSelection();
    // When the touch that moved it ends.
    void colorPickerTouchEndChangeSelection();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void pickAt(const QPointF& point);
    const QImage& wheelImage();

    qreal m_Hue = 0;
    qreal m_Saturation = 0;
    qreal m_Brightness = 1;
    QColor m_Background = Qt::transparent;
    QImage m_Wheel;
    qreal m_WheelBrightness = -1;
    bool m_Tracking = false;
};

} // namespace platform
