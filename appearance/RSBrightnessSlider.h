#pragma once
#include "platform/widgets/ColorWheel.h"

#include <QPointer>
#include <QWidget>

// The brightness slider under a colour wheel: a value in 0..1 that sets the
// wheel's brightness on every change. Its custom look is a black-to-white
// track with the shared round thumb. A press more than 15 points from the
// thumb moves the thumb there at once; a press near it drags it.
class RSBrightnessSlider : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kJumpDistance = 15;

    explicit RSBrightnessSlider(QWidget* parent = nullptr);

    // Binds the wheel and takes its brightness as the value.
    void setColorPicker(platform::ColorWheel* wheel);
    platform::ColorWheel* colorPicker() const { return m_Wheel; }
    void setUseCustomSlider(bool on);
    bool useCustomSlider() const { return m_Custom; }

    qreal value() const { return m_Value; }
    // Sets the value (clamped) and applies it to the wheel.
    void setValue(qreal value);
    // The thumb's centre x for the current value.
    qreal thumbCenterX() const { return m_Value * width(); }
    // The grey ramp of the custom track, `size` big.
    static QImage trackImage(const QSize& size);

    QSize sizeHint() const override { return {240, 34}; }

Q_SIGNALS:
    void valueChanged(qreal value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QImage thumbImage() const;

    QPointer<platform::ColorWheel> m_Wheel;
    qreal m_Value = 1;
    bool m_Custom = false;
    bool m_Dragging = false;
    qreal m_GrabOffset = 0;
};
