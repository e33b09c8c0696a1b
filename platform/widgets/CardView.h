#pragma once
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

namespace platform {

// A rounded, nearly white card with a faint edge (alerts and sheets).
class CardView : public QWidget {
public:
    explicit CardView(QWidget* parent = nullptr, qreal radius = 13, const QColor& fill = QColor(248, 248, 248, 250),
                      const QColor& edge = QColor(0, 0, 0, 25))
        : QWidget(parent), m_Radius(radius), m_Fill(fill), m_Edge(edge)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_Radius, m_Radius);
        p.fillPath(path, m_Fill);
        p.setPen(m_Edge);
        p.drawPath(path);
    }

private:
    qreal m_Radius;
    QColor m_Fill;
    QColor m_Edge;
};

// A card's height at a width: wrapped texts are measured at that width,
// not at a guessed one.
inline int cardHeight(QWidget* card, int width)
{
    return card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height();
}

// Stacks a sheet's cards at the bottom of an area, centred and `width`
// wide: the cancel card (if any) lowest, the card above it, 8 apart.
inline void stackCardsAtBottom(QWidget* area, int width, QWidget* card, QWidget* cancelCard)
{
    int bottom = area->height() - 8;
    if (cancelCard) {
        cancelCard->setFixedWidth(width);
        const int ch = cardHeight(cancelCard, width);
        cancelCard->setGeometry((area->width() - width) / 2, bottom - ch, width, ch);
        bottom -= ch + 8;
    }
    const int h = cardHeight(card, width);
    card->setGeometry((area->width() - width) / 2, bottom - h, width, h);
}

// Places a sheet's cards beside an anchor (a pad's popover-like sheet):
// below it when there is room, else above it, else in the middle of the
// area; the cancel card (if any) 8 under the card. False when the anchor
// is not on screen in the area's window (the caller stacks them instead).
inline bool placeCardsBeside(QWidget* area, QWidget* anchorView, const QRect& anchorRect, int width, QWidget* card,
                             QWidget* cancelCard)
{
    if (!anchorView || !anchorView->isVisible() || anchorView->window() != area->window())
        return false;
    const QRect r = anchorRect.isValid() ? anchorRect : anchorView->rect();
    const QRect a(area->mapFrom(area->window(), anchorView->mapTo(area->window(), r.topLeft())), r.size());
    const int h = cardHeight(card, width);
    int ch = 0;
    if (cancelCard) {
        cancelCard->setFixedWidth(width);
        ch = cardHeight(cancelCard, width);
    }
    const int total = h + (cancelCard ? ch + 8 : 0);
    const int x = qBound(8, a.center().x() - width / 2, qMax(8, area->width() - width - 8));
    int y = (area->height() - total) / 2;
    if (a.bottom() + 8 + total <= area->height() - 8)
        y = a.bottom() + 8;
    else if (a.top() - 8 - total >= 8)
        y = a.top() - 8 - total;
    card->setGeometry(x, y, width, h);
    if (cancelCard)
        cancelCard->setGeometry(x, y + h + 8, width, ch);
    return true;
}

} // namespace platform
