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

// Stacks a sheet's cards at the bottom of an area, centred and `width`
// wide: the cancel card (if any) lowest, the card above it, 8 apart.
inline void stackCardsAtBottom(QWidget* area, int width, QWidget* card, QWidget* cancelCard)
{
    int bottom = area->height() - 8;
    if (cancelCard) {
        cancelCard->setFixedWidth(width);
        const int ch = cancelCard->sizeHint().height();
        cancelCard->setGeometry((area->width() - width) / 2, bottom - ch, width, ch);
        bottom -= ch + 8;
    }
    const int h = card->sizeHint().height();
    card->setGeometry((area->width() - width) / 2, bottom - h, width, h);
}

} // namespace platform
