/*
 * Shows one dot for each page and lets a tap step to a neighbouring page. The dots are child image
 * views: layoutDots() places them and updateDots() gives them their pictures, so a change of the
 * page count needs both, while a change of page or picture needs only the second.
 */
#include "appearance/CMyPageControl.h"

#include "platform/widgets/ImageView.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kDot = 7;
constexpr int kSpacing = 9;
} // namespace

QImage CMyPageControl::plainDot(const QColor& colour)
{
    QImage image(kDot * 2, kDot * 2, QImage::Format_ARGB32_Premultiplied);
    // The image has 14 x 14 pixels but is painted in units of 7 x 7; the ratio must be set before
    // the painter opens.
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(QRectF(0, 0, kDot, kDot));
    return image;
}

CMyPageControl::CMyPageControl(QWidget* parent) : QWidget(parent)
{
}

void CMyPageControl::setNumberOfPages(int pages)
{
    pages = qMax(0, pages);
    while (m_Dots.size() > pages)
        delete m_Dots.takeLast();
    while (m_Dots.size() < pages) {
        auto* dot = new platform::ImageView(this);
        dot->setContentMode(platform::ImageView::ContentMode::Center);
        dot->show();
        m_Dots << dot;
    }
    m_Pages = pages;
    // Shrinking from 5 pages to 3 while on page 4 moves to page 2; with no pages the index rests
    // at 0.
    m_Current = qBound(0, m_Current, qMax(0, pages - 1));
    layoutDots();
    updateDots();
}

void CMyPageControl::setCurrentPage(int page)
{
    m_Current = qBound(0, page, qMax(0, m_Pages - 1));
    updateDots();
}

void CMyPageControl::setImagePageStateNormal(const QImage& image)
{
    m_Normal = image;
    updateDots();
}

void CMyPageControl::setImagePageStateHightlighted(const QImage& image)
{
    m_Highlighted = image;
    updateDots();
}

void CMyPageControl::updateDots()
{
    const bool pictures = !m_Normal.isNull() || !m_Highlighted.isNull();
    const QImage normal = pictures ? m_Normal : plainDot(QColor(255, 255, 255, 90));
    const QImage current = pictures ? m_Highlighted : plainDot(Qt::white);
    for (int i = 0; i < m_Dots.size(); ++i)
        m_Dots[i]->setImage(i == m_Current ? current : normal);
}

void CMyPageControl::layoutDots()
{
    // The last dot has no gap after it: 3 dots take 3 * 16 - 9 = 39, so in a width of 100 the
    // first starts at 30.
    const int total = int(m_Dots.size()) * (kDot + kSpacing) - kSpacing;
    int x = (width() - total) / 2;
    for (platform::ImageView* dot : m_Dots) {
        // Each view is 16 wide and begins 4 before its dot, so neighbours touch without
        // overlapping.
        dot->setGeometry(x - kSpacing / 2, 0, kDot + kSpacing, height());
        x += kDot + kSpacing;
    }
}

void CMyPageControl::resizeEvent(QResizeEvent*)
{
    layoutDots();
}

void CMyPageControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (rect().contains(event->position().toPoint()))
        endTrackingWithTouch(event->position());
}

void CMyPageControl::endTrackingWithTouch(const QPointF& at)
{
    if (m_Dots.isEmpty())
        return;
    const int centre = m_Dots[m_Current]->geometry().center().x();
    // Only the side of the current dot matters, not which dot was hit; a tap right on its centre
    // goes forward.
    const int page = at.x() < centre ? m_Current - 1 : m_Current + 1;
    if (page < 0 || page >= m_Pages)
        return;
    setCurrentPage(page);
    // Sent after the page has changed, and just for taps: setCurrentPage() alone emits nothing,
    // nor does a tap past either end.
    Q_EMIT valueChanged(page);
}
