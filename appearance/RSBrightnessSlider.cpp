/*
 * Paints a horizontal slider and turns left-button drags into values from 0 to 1. Presses and
 * moves both go through setValue(), which clamps, repaints, passes the brightness to the bound
 * wheel and then emits valueChanged(), so a listener finds the wheel already updated. The wheel's
 * own brightness is read just once, when setColorPicker() binds it.
 */
#include "appearance/RSBrightnessSlider.h"

#include "appearance/CImageManager.h"
#include "platform/widgets/ColorWheel.h"
#include "platform/widgets/KeepsTouches.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

RSBrightnessSlider::RSBrightnessSlider(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // A drag along it moves the thumb, never a swipe or pan around it.
    platform::setKeepsTouches(this);
}

// Takes the wheel's brightness without emitting valueChanged() or writing it back; null unbinds
// the wheel and keeps the last value.
void RSBrightnessSlider::setColorPicker(platform::ColorWheel* wheel)
{
    m_Wheel = wheel;
    if (wheel) {
        m_Value = wheel->brightness();
        update();
    }
}

void RSBrightnessSlider::setUseCustomSlider(bool on)
{
    m_Custom = on;
    update();
}

void RSBrightnessSlider::setValue(qreal value)
{
    m_Value = qBound<qreal>(0, value, 1);
    update();
    if (m_Wheel)
        m_Wheel->setBrightness(m_Value);
    emit valueChanged(m_Value);
}

QImage RSBrightnessSlider::trackImage(const QSize& size)
{
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Dividing by w starts the ramp at 0 and stops it just short of 255: with w = 240, x =
            // 120 gives 127 and x = 239 gives 253.
            const int grey = qBound(0, int(255.0 * x / w), 255);
            line[x] = qRgb(grey, grey, grey);
        }
    }
    return image;
}

QImage RSBrightnessSlider::thumbImage() const
{
    const QImage shared = CImageManager::loadImageFile(CImageManager::imageFilePath(QStringLiteral("node/slidernode.png"), true));
    if (!shared.isNull())
        return shared;
    // Without the shared picture: a white knob with a soft edge.
    const qreal dpr = devicePixelRatioF();
    QImage knob(QSize(28, 28) * dpr, QImage::Format_ARGB32_Premultiplied);
    knob.setDevicePixelRatio(dpr);
    knob.fill(Qt::transparent);
    QPainter p(&knob);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0, 70), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(1.5, 1.5, 25, 25));
    return knob;
}

void RSBrightnessSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal trackH = m_Custom ? 8 : 4;
    const QRectF track(0, (height() - trackH) / 2, width(), trackH);
    QPainterPath path;
    path.addRoundedRect(track, trackH / 2, trackH / 2);
    if (m_Custom) {
        p.setClipPath(path);
        p.drawImage(track, trackImage(QSize(width(), int(trackH))));
        // The clip is lifted before the outline, which would otherwise lose the outer half of its
        // stroke.
        p.setClipping(false);
        p.setPen(QPen(QColor(128, 128, 128, 120), 1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    } else {
        p.fillPath(path, QColor(200, 200, 200));
    }
    const QImage thumb = thumbImage();
    const QSizeF ts = thumb.deviceIndependentSize();
    // Keeps the whole thumb inside the widget: a 28-point thumb at value 0 is drawn centred at x =
    // 14, though thumbCenterX() is 0.
    const qreal x = qBound(ts.width() / 2, thumbCenterX(), width() - ts.width() / 2);
    p.drawImage(QPointF(x - ts.width() / 2, (height() - ts.height()) / 2), thumb);
}

void RSBrightnessSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || width() <= 0)
        return;
    const qreal x = event->position().x();
    // Distance is measured from thumbCenterX(), not from the drawn thumb. A near press keeps its
    // offset so the thumb doesn't jump: at width 240 and value 0.5, a press at 130 stores 10, and
    // a move to 142 gives 132 / 240 = 0.55.
    if (qAbs(x - thumbCenterX()) > kJumpDistance) {
        setValue(x / width());
        m_GrabOffset = 0;
    } else {
        m_GrabOffset = x - thumbCenterX();
    }
    m_Dragging = true;
}

void RSBrightnessSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_Dragging && width() > 0)
        setValue((event->position().x() - m_GrabOffset) / width());
}

void RSBrightnessSlider::mouseReleaseEvent(QMouseEvent*)
{
    m_Dragging = false;
}
