/*
 * Draws a skin-coloured cover with a clear window in it, places the buttons around that window and
 * marks points on top. layoutParts derives the window from the widget's size, and the buttons, the
 * cached cover image and the sweep line all follow from it, so it runs again on each resize.
 * Button presses go to the delegate, while the points and the light icon are set by calls from
 * outside.
 */
#include "media/screens/OverlayView.h"

#include "appearance/CImageManager.h"
#include "appearance/CSkinManager.h"
#include "foundation/engine/CLanguageManager.h"
#include "media/screens/CLightOperation.h"
#include "media/screens/CScanSweepLine.h"
#include "media/screens/CSysScanController.h"
#include "platform/widgets/Button.h"

#include <QPainter>

namespace {

QString overlayText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

} // namespace

OverlayView::OverlayView(const QRect& frame, bool cancelEnabled, bool oneDMode, QWidget* parent)
    : QWidget(parent), m_OneDMode(oneDMode)
{
    setGeometry(frame);
    m_DisplayedMessage = overlayText("scanMessage");
    m_DrawColor = CSkinManager::getSkinManager()->textColor();
    m_Line = new CScanSweepLine(m_DrawColor, this);
    m_PhotoButton = new platform::Button(this);
    m_PhotoButton->setObjectName(QStringLiteral("photoButton"));
    CSkinManager::changeButtonToNormalBorderAndText(m_PhotoButton, overlayText("photo"));
    connect(m_PhotoButton, &QAbstractButton::clicked, this, [this] {
        // The delegate is looked up at the press, so it can be set after construction; without one
        // the press does nothing.
        if (m_Delegate)
            m_Delegate->scanImageOpen();
    });
    if (cancelEnabled) {
        m_CancelButton = new platform::Button(this);
        m_CancelButton->setObjectName(QStringLiteral("cancelButton"));
        CSkinManager::changeButtonToNormalBorderAndText(m_CancelButton, overlayText("cancel"));
        connect(m_CancelButton, &QAbstractButton::clicked, this, [this] {
            if (m_Delegate)
                m_Delegate->cancelled();
        });
    }
    if (CLightOperation::checkHaveLight()) {
        m_FlushButton = new platform::Button(this);
        m_FlushButton->setObjectName(QStringLiteral("flushButton"));
        connect(m_FlushButton, &QAbstractButton::clicked, this, [this] {
            if (m_Delegate)
                m_Delegate->changeLightState();
        });
        // The light may already be on, so the first icon follows its real state. A press only
        // tells the delegate; the icon changes when changeLightButtonIcon is called.
        changeLightButtonIcon(CLightOperation::isLightOn());
    }
    // Must come after the line and the buttons are created: layoutParts uses m_Line unchecked and
    // places only the buttons that exist.
    layoutParts();
}

void OverlayView::layoutParts()
{
    const int w = width();
    const int h = height();
    if (m_OneDMode)
        m_CropRect = QRect(10, 10, w - 20, h - 20);
    else
        m_CropRect = QRect(10, (h - (w - 20)) / 2 - 20, w - 20, w - 20);
    const int below = m_CropRect.bottom() + 1 + 5;
    m_PhotoButton->setGeometry(w / 2 - 140, below, 100, 50);
    if (m_CancelButton) {
        if (m_OneDMode)
            m_CancelButton->setGeometry(w - 60, (h - 100) / 2, 50, 100);
        else
            m_CancelButton->setGeometry((w - 100) / 2 + 30, below, 100, 50);
    }
    if (m_FlushButton)
        m_FlushButton->setGeometry(w / 2 + 100, below, 50, 50);
    // Painted after m_CropRect is set, because the hole is cut from it; paintEvent then only
    // copies the result.
    m_BackImage = paintBackImage();
    m_Line->setArea(m_CropRect);
}

QImage OverlayView::paintBackImage() const
{
    if (width() <= 0 || height() <= 0)
        return QImage();
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    CSkinManager* skin = CSkinManager::getSkinManager();
    const QImage back = skin->backFullImage();
    if (!back.isNull())
        painter.drawImage(rect(), back.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    else
        painter.fillRect(rect(), skin->backColor());
    // Clear mode erases the cover down to transparent, so what lies beneath shows through.
    // SourceOver must be restored, or the frame drawn next would erase too.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(m_CropRect, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const int side = qMin(m_CropRect.width(), m_CropRect.height());
    if (side > 0 && m_CropRect.width() == m_CropRect.height()) {
        painter.drawImage(m_CropRect, CSysScanController::generalBackImage(side));
    } else {
        painter.setPen(QPen(m_DrawColor, 1));
        // The half-pixel inset keeps the one-pixel pen wholly inside the window's edge.
        painter.drawRect(QRectF(m_CropRect).adjusted(0.5, 0.5, -0.5, -0.5));
    }
    if (m_OneDMode) {
        painter.setPen(QPen(m_DrawColor, 1));
        const int x = m_CropRect.center().x();
        painter.drawLine(x, m_CropRect.top(), x, m_CropRect.bottom());
    }
    return image;
}

void OverlayView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void OverlayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, m_BackImage);
    if (!m_Points.isEmpty()) {
        // The pale veil, about a quarter opaque, appears only while there are points, so setting
        // an empty list removes it together with the dots.
        painter.fillRect(rect(), QColor(255, 255, 255, 64));
        painter.setBrush(m_DrawColor);
        painter.setPen(Qt::NoPen);
        for (const QPointF& p : m_Points)
            painter.drawEllipse(p, 5, 5);
    }
}

void OverlayView::setPoints(const QList<QPointF>& points)
{
    // Keeps the last four points: of six, mid(2) drops the first two; with fewer than four, qMax
    // holds the start at 0.
    m_Points = points.mid(qMax(0, int(points.size()) - 4));
    update();
}

void OverlayView::setPoint(const QPointF& point)
{
    m_Points.append(point);
    while (m_Points.size() > 4)
        m_Points.removeFirst();
    update();
}

void OverlayView::moveLine()
{
    m_Line->sweep(m_CropRect);
}

void OverlayView::stopMoveLine()
{
    m_Line->stop();
}

bool OverlayView::isMovingLine() const
{
    return m_Line->isSweeping();
}

void OverlayView::changeLightButtonIcon(bool isOn)
{
    // There is no such button on a device without a light, so callers need not check first.
    if (!m_FlushButton)
        return;
    m_FlushButton->setImage(CImageManager::getOrCreatePubImage(
        isOn ? QStringLiteral("lightimage/BtnOn.png") : QStringLiteral("lightimage/BtnOff.png"), true));
}
