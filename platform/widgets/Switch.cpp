/*
 * Keeps its on/off state in the base class's checked flag; the setters change that flag or the
 * tint, and painting derives the track colour, knob position and ring from them.
 */
#include "platform/widgets/Switch.h"

#include "platform/widgets/FocusRing.h"

#include <QPainter>
#include <QSignalBlocker>

namespace platform {

Switch::Switch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    resize(sizeHint());
}

void Switch::setOnTintColor(const QColor& color)
{
    m_OnTint = color;
    update();
}

void Switch::setOn(bool on)
{
    // The blocker silences toggled only within this scope; the repaint still comes, since
    // setChecked asks for it without a signal.
    const QSignalBlocker block(this);
    setChecked(on);
}

void Switch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // With the keyboard's focus, a ring around the track.
    const bool ring = FocusRing::shows(this);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1).adjusted(ring ? 2 : 0, ring ? 2 : 0, ring ? -2 : 0,
                                                                        ring ? -2 : 0);
    const qreal r = track.height() / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? onTintColor() : QColor(120, 120, 128, 60));
    p.drawRoundedRect(track, r, r);
    const qreal d = track.height() - 4;
    // At 51 by 31 with no ring the track runs from 1 to 50 and d is 25, so the knob starts at 3
    // when off and at 23 when on.
    const qreal x = isChecked() ? track.right() - 2 - d : track.left() + 2;
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
    if (ring)
        FocusRing::paint(p, QRectF(rect()), height() / 2.0);
}

} // namespace platform
