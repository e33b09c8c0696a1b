/*
 * Runs an endless animation whose value becomes the border's opacity and repaints on each change;
 * the base button paints first and the border goes on top.
 */
#include "appearance/CRotationImageButton.h"

#include "appearance/CSkinManager.h"

#include <QPainter>
#include <QVariantAnimation>

CRotationImageButton::CRotationImageButton(QWidget* parent) : platform::Button(parent)
{
    doInit();
}

CRotationImageButton::CRotationImageButton(const QRect& frame, QWidget* parent) : platform::Button(parent)
{
    setGeometry(frame);
    doInit();
}

void CRotationImageButton::doInit()
{
    // Callable again: a second call must not start a second fade on the same opacity.
    if (m_Fade)
        return;
    m_Fade = new QVariantAnimation(this);
    m_Fade->setObjectName(QStringLiteral("alphaAnimation"));
    m_Fade->setStartValue(1.0);
    m_Fade->setEndValue(0.0);
    m_Fade->setDuration(3000);
    m_Fade->setLoopCount(-1);
    connect(m_Fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_Opacity = v.toReal();
        update();
    });
    m_Fade->start();
}

void CRotationImageButton::paintEvent(QPaintEvent* event)
{
    platform::Button::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_Opacity);
    p.setPen(QPen(CSkinManager::getSkinManager()->borderColor(), 1));
    p.setBrush(Qt::NoBrush);
    // Half a pixel in, so the 1 wide line lies wholly inside: at width 100 its right side covers
    // 99 to 100.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}
