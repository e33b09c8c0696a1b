#include "editor/text/KOSwipeButtonForCursor.h"

#include "editor/text/KOSwipeButtonForImages.h"

#include <QDateTime>
#include <QLabel>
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
    m_ForegroundImage = KOSwipeButtonForImages::loadKeyImage(QStringLiteral("ko_hal-black.png"));
    m_BlueFgImage = KOSwipeButtonForImages::loadKeyImage(QStringLiteral("ko_hal-blue.png"));
    m_PressedFgImage = KOSwipeButtonForImages::loadKeyImage(QStringLiteral("ko_hal-white.png"));
    m_FirstTapDate = m_Clock() - 1000;
    m_Selecting = false;
    showImage();
}

void KOSwipeButtonForCursor::setClock(Clock clock)
{
    m_Clock = std::move(clock);
    m_FirstTapDate = m_Clock() - 1000;
}

void KOSwipeButtonForCursor::showImage()
{
    const QImage& image = !m_Highlighted ? m_ForegroundImage : m_Selecting ? m_PressedFgImage : m_BlueFgImage;
    if (image.isNull()) {
        m_ForegroundView->setPixmap(QPixmap());
        return;
    }
    const qreal dpr = devicePixelRatioF();
    QImage scaled = image.scaled(QSize(19, 19) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    m_ForegroundView->setPixmap(QPixmap::fromImage(scaled));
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
