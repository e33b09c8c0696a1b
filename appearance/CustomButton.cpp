/*
 * Draws a glossy key by hand in paintEvent and runs its action from the mouse handlers. The text
 * given at construction decides the face (a label or a picture) and, through m_Pause, whether the
 * action fires on press or on release. setToggled and setSelectednext store a flag and ask for a
 * repaint, which reads the flags again. A key without an action leaves its mouse handling to the
 * base button.
 */
#include "appearance/CustomButton.h"

#include "appearance/CImageManager.h"
#include "platform/widgets/GestureRecognizer.h"
#include "platform/widgets/Label.h"

#include <QGraphicsDropShadowEffect>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
QPainterPath rounded(const QRectF& r, qreal radius)
{
    QPainterPath p;
    p.addRoundedRect(r, radius, radius);
    return p;
}

QColor white(qreal alpha)
{
    QColor c(Qt::white);
    c.setAlphaF(alpha);
    return c;
}
} // namespace

CustomButton::CustomButton(QWidget* parent) : platform::Button(parent)
{
}

CustomButton::CustomButton(const QString& text, Invocation action, double hue, double saturation, double brightness,
                           QWidget* parent)
    : platform::Button(parent), m_Invocation(std::move(action)), m_Hue(hue), m_Saturation(saturation),
      m_Brightness(brightness)
{
    setUpText(text);
}

CustomButton::CustomButton(const QString& text, Invocation action, QWidget* parent)
    : CustomButton(text, std::move(action), 0, 0, 0, parent)
{
}

void CustomButton::setUpText(const QString& text)
{
    // Backspace and Tab show a picture, or their sign where there is none.
    const bool backspace = text == QLatin1String("X");
    const bool tab = text == QLatin1String("Tab");
    // Only Tab waits for the release; Backspace acts on press like the character keys.
    m_Pause = tab;
    if (!backspace && !tab) {
        setLabelWithText(text, 24, 0);
        return;
    }
    setToolTip(text);
    const QString name = backspace ? QStringLiteral("backspace.png") : QStringLiteral("tab2.png");
    const QImage picture = CImageManager::getOrCreatePubImage(name, false);
    if (!picture.isNull())
        setImage(picture);
    else
        setLabelWithText(backspace ? QStringLiteral("\u232B") : QStringLiteral("\u21E5"), 24, 0);
}

void CustomButton::setLabelWithText(const QString& text, qreal andSize, qreal andVerticalShift)
{
    // A label from an earlier call goes first, or the two texts would lie on top of each other.
    delete m_Label;
    m_Label = new platform::Label(text, this);
    // Mouse events pass through the label, which covers the whole key, and reach the button.
    m_Label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_Label->setAlignment(Qt::AlignCenter);
    m_Label->setTextColor(Qt::white);
    QFont f = m_Label->font();
    f.setBold(true);
    f.setPointSizeF(andSize);
    m_Label->setFont(f);
    auto* shadow = new QGraphicsDropShadowEffect(m_Label);
    shadow->setOffset(0, -1);
    shadow->setBlurRadius(1);
    shadow->setColor(QColor(0, 0, 0, int(0.7 * 255)));
    m_Label->setGraphicsEffect(shadow);
    // The key may not have its final size yet; paintEvent refits the label and keeps only the
    // vertical shift set here.
    m_Label->setGeometry(rect().translated(0, qRound(andVerticalShift)));
    m_Label->show();
}

void CustomButton::setToggled(bool on)
{
    if (on == m_Toggled)
        return;
    m_Toggled = on;
    update();
}

void CustomButton::setSelectednext(bool on)
{
    if (on == m_SelectedNext)
        return;
    m_SelectedNext = on;
    update();
}

QColor CustomButton::keyColor() const
{
    // A selectednext key is 0.1 darker, so brightness 1.0 gives 0.9. The bound keeps a key of
    // brightness 0 at 0 instead of -0.1, which is outside the range fromHsvF takes.
    const double b = qBound(0.0, m_Brightness - (m_SelectedNext ? 0.1 : 0), 1.0);
    return QColor::fromHsvF(float(m_Hue), float(m_Saturation), float(b));
}

void CustomButton::paintEvent(QPaintEvent*)
{
    if (m_Label)
        m_Label->setGeometry(QRect(QPoint(0, m_Label->y()), size()));
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body = QRectF(rect()).adjusted(2, 2, -2, -2);
    const QPainterPath bodyPath = rounded(body, 6);
    const QColor top = keyColor();
    QColor bottom = top;
    // Greys report a hue of -1, so 0 replaces it, which changes nothing at saturation 0. The lower
    // end has 80% of the top's value, for example 0.8 under 1.0.
    bottom.setHsvF(top.hsvHueF() < 0 ? 0 : top.hsvHueF(), top.hsvSaturationF(), top.valueF() * 0.8f);
    QLinearGradient fill(body.topLeft(), body.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.fillPath(bodyPath, fill);

    p.save();
    // The clip keeps the highlights inside the rounded corners; restore() lifts it before the ring
    // and the outline are drawn.
    p.setClipPath(bodyPath);
    if (m_SelectedNext) {
        const QRectF lower(body.left(), body.center().y(), body.width(), body.height() / 2);
        QLinearGradient g(lower.topLeft(), lower.bottomLeft());
        g.setColorAt(0, white(0.1));
        g.setColorAt(1, white(0.35));
        p.fillRect(lower, g);
    } else {
        // The lit rim over the top third, and the gloss above an arc.
        QLinearGradient rim(body.topLeft(), QPointF(body.left(), body.top() + body.height() / 3));
        rim.setColorAt(0, white(0.5));
        rim.setColorAt(1, white(0));
        p.strokePath(rounded(body.adjusted(1, 1, -1, -1), 5), QPen(QBrush(rim), 1));
        QPainterPath arc;
        // The ellipse's lowest point is the body's centre (180 up, radius 180), so the gloss
        // reaches mid-height in the middle and ends higher toward the sides.
        arc.addEllipse(QPointF(body.center().x(), body.center().y() - 180), 180 + body.width() / 4, 180);
        QLinearGradient gloss(body.topLeft(), QPointF(body.left(), body.center().y()));
        gloss.setColorAt(0, white(0.6));
        gloss.setColorAt(1, white(0.1));
        p.fillPath(arc.intersected(bodyPath), gloss);
    }
    p.restore();

    if (m_Toggled) {
        p.setPen(QPen(QColor(0, 122, 255), 3.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(rounded(QRectF(rect()).adjusted(5, 5, -5, -5), 8));
    } else {
        const QRectF inner = QRectF(rect()).adjusted(6.5, 6.5, -6.5, -6.5);
        QLinearGradient lower(QPointF(0, body.bottom() - body.height() / 3), body.bottomLeft());
        lower.setColorAt(0, white(0));
        lower.setColorAt(1, white(0.5));
        // Taking the inner rectangle (inset 6.5) out of the body (inset 2) leaves a rim 4.5 wide.
        // The gradient is fully transparent above the lowest third, so only the bottom of the rim
        // lights up.
        p.fillPath(bodyPath.subtracted(rounded(inner, 6)), lower);
    }
    p.setPen(QPen(Qt::black, 0.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bodyPath);

    const QImage picture = image();
    if (!picture.isNull()) {
        // The size is in pixels divided by the picture's pixel ratio: 40 pixels at ratio 2 are
        // drawn 20 wide, centred on the key.
        const QSizeF s = picture.deviceIndependentSize();
        p.drawImage(QRectF(QPointF(width() - s.width(), height() - s.height()) / 2, s), picture);
    }
}

void CustomButton::mousePressEvent(QMouseEvent* event)
{
    setSelected(true);
    if (!m_Invocation) {
        platform::Button::mousePressEvent(event);
        return;
    }
    event->accept();
    if (!m_Pause)
        m_Invocation(this);
}

void CustomButton::mouseReleaseEvent(QMouseEvent* event)
{
    setSelected(false);
    if (!m_Invocation) {
        platform::Button::mouseReleaseEvent(event);
        return;
    }
    // A cancelled touch only clears the selection.
    if (m_Pause && !platform::GestureRecognizer::isCancelledTouch(event))
        m_Invocation(this);
}
