/*
 * Paints a disc of hues and saturations with a marker on it, and turns left-button presses and
 * drags into a selection. The selection is three numbers, hue, saturation and brightness, which
 * the setters and pickAt write and the painting reads. The disc is rendered into an image and
 * reused until its pixel size or the brightness changes; the marker is drawn afresh on each paint.
 * Setting a colour from code emits nothing, while picking or setting the brightness does.
 */
#include "platform/widgets/ColorWheel.h"

#include "platform/widgets/KeepsTouches.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

namespace platform {

ColorWheel::ColorWheel(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Drags on the wheel pick colours; the page's go-back gestures stay out.
    setKeepsTouches(this);
}

QColor ColorWheel::selectionColor() const
{
    return QColor::fromHsvF(float(m_Hue), float(m_Saturation), float(m_Brightness));
}

void ColorWheel::setSelectionColor(const QColor& color)
{
    const QColor hsv = color.toHsv();
    float h = 0, s = 0, v = 0;
    hsv.getHsvF(&h, &s, &v);
    // Grey has no hue: keep the marker's.
    if (h >= 0)
        m_Hue = h;
    // Black has saturation 0 as well as no hue, so it moves the marker to the centre and turns the
    // whole disc black.
    m_Saturation = s;
    m_Brightness = v;
    update();
}

void ColorWheel::setBrightness(qreal brightness)
{
    m_Brightness = qBound<qreal>(0, brightness, 1);
    update();
    // Told even when the clamped value equals the old one, so a slot that sets the brightness
    // again would recurse.
    emit colorPickerDidChangeSelection();
}

void ColorWheel::setBackgroundColor(const QColor& color)
{
    m_Background = color;
    update();
}

QPointF ColorWheel::wheelCenter() const
{
    return QPointF(width() / 2.0, height() / 2.0);
}

qreal ColorWheel::wheelRadius() const
{
    // Room for half the marker at the rim.
    return qMax<qreal>(1, qMin(width(), height()) / 2.0 - 8);
}

QPointF ColorWheel::pointFor(qreal hue, qreal saturation) const
{
    const qreal angle = hue * 2 * M_PI;
    const qreal r = saturation * wheelRadius();
    // Widget y grows downwards, hence the minus: hue 0.25 is 90 degrees and lies straight above
    // the centre. pickAt negates y in the same way.
    return wheelCenter() + QPointF(r * qCos(angle), -r * qSin(angle));
}

const QImage& ColorWheel::wheelImage()
{
    const qreal dpr = devicePixelRatioF();
    // The side is in device pixels: a 240 by 240 widget has radius 112, which at a ratio of 2
    // gives 448.
    const int side = qMax(1, int(std::ceil(2 * wheelRadius() * dpr)));
    // qFuzzyCompare is relative and unreliable near 0, so both sides are shifted by 1.
    if (m_Wheel.width() == side && qFuzzyCompare(m_WheelBrightness + 1, m_Brightness + 1))
        return m_Wheel;
    m_Wheel = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    m_Wheel.fill(Qt::transparent);
    const qreal c = side / 2.0;
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(m_Wheel.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const qreal dx = x + 0.5 - c;
            const qreal dy = c - (y + 0.5);
            const qreal d = std::hypot(dx, dy) / c;
            if (d > 1.0 + 1.0 / c)
                continue;
            qreal hue = std::atan2(dy, dx) / (2 * M_PI);
            // atan2 is negative in the lower half: straight down gives -0.25, which becomes hue
            // 0.75.
            if (hue < 0)
                hue += 1;
            const QColor color = QColor::fromHsvF(float(hue), float(qMin<qreal>(d, 1)), float(m_Brightness));
            // A soft rim: the last pixel fades out.
            const qreal alpha = qBound<qreal>(0, (1.0 - d) * c + 1, 1);
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), int(alpha * 255)));
        }
    }
    m_Wheel.setDevicePixelRatio(dpr);
    m_WheelBrightness = m_Brightness;
    return m_Wheel;
}

void ColorWheel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_Background.alpha() > 0)
        p.fillRect(rect(), m_Background);
    const qreal r = wheelRadius();
    const QPointF c = wheelCenter();
    p.drawImage(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), wheelImage());
    // The marker: a ring in the selection colour with a dark and a light edge.
    const QPointF at = pointFor(m_Hue, m_Saturation);
    p.setBrush(selectionColor());
    p.setPen(QPen(QColor(0, 0, 0, 160), 1.5));
    p.drawEllipse(at, 8, 8);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 220), 1.5));
    p.drawEllipse(at, 6.5, 6.5);
}

void ColorWheel::pickAt(const QPointF& point)
{
    const QPointF d = point - wheelCenter();
    qreal hue = std::atan2(-d.y(), d.x()) / (2 * M_PI);
    if (hue < 0)
        hue += 1;
    m_Hue = hue;
    m_Saturation = qMin<qreal>(1, std::hypot(d.x(), d.y()) / wheelRadius());
    update();
    emit colorPickerDidChangeSelection();
}

void ColorWheel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPointF d = event->position() - wheelCenter();
    // A press outside the wheel is not for it.
    if (std::hypot(d.x(), d.y()) > wheelRadius() + 8) {
        // Ignoring the press lets it go on to the parent widget; m_Tracking stays false, so moves
        // after it pick nothing.
        event->ignore();
        return;
    }
    m_Tracking = true;
    pickAt(event->position());
}

void ColorWheel::mouseMoveEvent(QMouseEvent* event)
{
    if (m_Tracking)
        pickAt(event->position());
}

void ColorWheel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_Tracking || event->button() != Qt::LeftButton)
        return;
    m_Tracking = false;
    // The release position is picked too, so listeners get a last change before the end signal.
    pickAt(event->position());
    emit colorPickerTouchEndChangeSelection();
}

void ColorWheel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    update();
}

} // namespace platform
