/*
 * Draws an icon on a filled circle above the middle of the widget and places two labels below it.
 * The labels are child widgets positioned in resizeEvent, while circle and icon are painted in
 * paintEvent with colours read from the skin at that moment. A skin change therefore needs
 * changeTextColor, which restyles the labels and asks for a repaint.
 */
#include "foundation/CPlaceholderView.h"

#include "appearance/CSkinManager.h"
#include "platform/ImageRendering.h"
#include "platform/Label.h"

#include <QPainter>

CPlaceholderView::CPlaceholderView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CPlaceholderView"));
    m_Title = new platform::Label(this);
    m_Title->setAlignment(Qt::AlignCenter);
    m_Title->setObjectName(QStringLiteral("PlaceholderTitle"));
    m_Note = new platform::Label(this);
    m_Note->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_Note->setNumberOfLines(0);
    m_Note->setObjectName(QStringLiteral("PlaceholderNote"));
    changeTextColor();
}

void CPlaceholderView::setIcon(const QImage& image)
{
    m_Icon = image;
    update();
}

void CPlaceholderView::setTexts(const QString& title, const QString& note)
{
    m_Title->setText(title);
    m_Note->setText(note);
}

void CPlaceholderView::changeTextColor()
{
    CSkinManager::changeLabelTextColor(m_Title, 3);
    // Copies the font after the skin call and changes only the bold flag, so the family and size
    // in force at that point are kept.
    QFont f = m_Title->font();
    f.setBold(true);
    m_Title->setFont(f);
    CSkinManager::changeLabelTextNoImportColor(m_Note, 1);
    m_Note->setAdjustsFontSizeToFitWidth(false);
    update();
}

void CPlaceholderView::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int midY = height() / 2;
    m_Title->setGeometry(20, midY + 10, w - 40, 34);
    // The note keeps 30 at each side until it reaches 420, then stays centred: a width of 400
    // gives 340 at x 30, a width of 600 gives 420 at x 90.
    const int noteW = qMin(w - 60, 420);
    m_Note->setGeometry((w - noteW) / 2, midY + 50, noteW, 80);
}

void CPlaceholderView::paintEvent(QPaintEvent*)
{
    // Without an icon the circle is left out too.
    if (m_Icon.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    CSkinManager* skin = CSkinManager::getSkinManager();
    const qreal side = 72;
    // The circle ends 16 above the middle (-120 + 104) and the title starts 10 below it, so the
    // two do not touch.
    const QRectF circle(width() / 2.0 - 52, height() / 2.0 - 120, 104, 104);
    p.setPen(Qt::NoPen);
    p.setBrush(skin->borderColor());
    p.drawEllipse(circle);
    const QRectF icon(circle.center().x() - side / 2, circle.center().y() - side / 2, side, side);
    p.drawImage(icon, platform::ImageRendering::tinted(m_Icon, skin->clickTextColor()));
}
