/*
 * Shows the cursor key and turns a drag on it into caret moves for the delegate. A touch first
 * decides whether it selects, by the time since the previous press, then announces its start and
 * reports moves as offsets from where it began. The mark's colour and the key's fill follow from
 * m_Highlighted and m_Selecting, so showImage has to run after they change.
 */
#include "editor/text/KOSwipeButtonForCursor.h"

#include "editor/engine/CCodeSkin.h"
#include "editor/text/KOSwipeButtonForImages.h"
#include "platform/core/ColorContrast.h"
#include "platform/core/ImageRendering.h"

#include <QDateTime>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QResizeEvent>
#include <cmath>

KOSwipeButtonForCursor* KOSwipeButtonForCursor::createKOSwipeButtonForCursor(const QRect& frame,
                                                                             KOSwipeButtonBaseDelegate* delegate)
{
    auto* key = new KOSwipeButtonForCursor;
    key->setGeometry(frame);
    key->setDelegate(delegate);
    return key;
}

KOSwipeButtonForCursor::KOSwipeButtonForCursor(QWidget* parent)
    : KOSwipeButtonBase(parent), m_Clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
    m_ForegroundView = new QLabel(this);
    m_ForegroundView->setObjectName(QStringLiteral("foregroundView"));
    m_ForegroundView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_ForegroundView->setAlignment(Qt::AlignCenter);
    m_ForegroundView->resize(19, 19);
    // One shape, drawn in the theme's colours.
    m_ForegroundImage = KOSwipeButtonForImages::loadKeyImage(QStringLiteral("ko_hal-black.png"));
    // Puts the previous press 1000 ms back, beyond the 400 ms limit, so that the first touch
    // cannot count as a second tap.
    m_FirstTapDate = m_Clock() - 1000;
    m_Selecting = false;
    showImage();
}

void KOSwipeButtonForCursor::setClock(Clock clock)
{
    m_Clock = std::move(clock);
    // The stored time came from the former clock and cannot be compared with the new one.
    m_FirstTapDate = m_Clock() - 1000;
}

QColor KOSwipeButtonForCursor::glyphColor() const
{
    // At rest the key's text colour; while it drags the caret the active
    // colour; while it selects, the mark on the active colour's fill.
    const CCodeSkin skin = CCodeSkin::current();
    using platform::ColorContrast;
    if (m_Highlighted && m_Selecting) {
        // Contrast is measured against the colour the fill makes over the key's background, which
        // matters when the fill is translucent.
        const QColor fill = ColorContrast::over(skin.clickTextColor, skin.specialBackColor2);
        const QColor white(Qt::white), dark(0x20, 0x20, 0x20);
        return ColorContrast::ratio(white, fill) >= ColorContrast::ratio(dark, fill) ? white : dark;
    }
    return ColorContrast::readable(m_Highlighted ? skin.clickTextColor : skin.textColor, {skin.specialBackColor2});
}

void KOSwipeButtonForCursor::showImage()
{
    if (m_ForegroundImage.isNull()) {
        m_ForegroundView->setPixmap(QPixmap());
        return;
    }
    const qreal dpr = devicePixelRatioF();
    // Scales in device pixels and sets the ratio afterwards: at a ratio of 2 the mark fits 38
    // pixels and still shows within 19 points.
    QImage scaled = m_ForegroundImage.scaled(QSize(19, 19) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage tinted = platform::ImageRendering::tinted(scaled, glyphColor());
    tinted.setDevicePixelRatio(dpr);
    m_ForegroundView->setPixmap(QPixmap::fromImage(tinted));
    update();
}

void KOSwipeButtonForCursor::paintEvent(QPaintEvent* event)
{
    KOSwipeButtonBase::paintEvent(event);
    if (!(m_Highlighted && m_Selecting))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    p.fillPath(path, CCodeSkin::current().clickTextColor);
}

void KOSwipeButtonForCursor::resizeEvent(QResizeEvent* event)
{
    KOSwipeButtonBase::resizeEvent(event);
    m_ForegroundView->move((width() - 19) / 2, (height() - 19) / 2);
}

void KOSwipeButtonForCursor::touchesBegan(const QPointF& point)
{
    KOSwipeButtonBase::touchesBegan(point);
    const qint64 now = m_Clock();
    // Time runs from press to press: presses at 1000 and 1300 are 300 ms apart, so the second
    // selects, and a third at 1600 does too, since each press becomes the reference for the next.
    m_Selecting = std::llabs(now - m_FirstTapDate) < 400;
    m_Highlighted = true;
    showImage();
    m_FirstTapDate = now;
    if (m_Delegate)
        m_Delegate->trackPointStarted();
}

void KOSwipeButtonForCursor::touchesMoved(const QPointF& point)
{
    if (!m_Delegate)
        return;
    const QPointF d = m_TouchBeginPoint - point;
    m_Delegate->trackPointMovedX(int(d.x()), int(d.y()), m_Selecting);
}

void KOSwipeButtonForCursor::touchesEnded(const QPointF& point)
{
    KOSwipeButtonBase::touchesEnded(point);
    // m_Selecting keeps its value; clearing m_Highlighted is enough to end the selecting look.
    m_Highlighted = false;
    showImage();
}

void KOSwipeButtonForCursor::touchesCancelled()
{
    KOSwipeButtonBase::touchesCancelled();
    m_Highlighted = false;
    showImage();
}

void KOSwipeButtonForCursor::changeTextOrBackColor()
{
    KOSwipeButtonBase::changeTextOrBackColor();
    showImage();
}
