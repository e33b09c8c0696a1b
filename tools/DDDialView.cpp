/*
 * Paints the clock face in fixed pixel sizes around centreCircle, so a larger widget does not
 * enlarge the dial. Tick and numeral positions come from DDNeedleView::pointAt, the same geometry
 * the hands use.
 */
#include "tools/DDDialView.h"

#include "tools/DDNeedleView.h"

#include <QPainter>

#include <algorithm>

DDDialView::DDDialView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QPointF DDDialView::centreCircle() const
{
    const qreal k = std::min(width(), height()) / 2.0;
    return QPointF(k, k);
}

void DDDialView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = centreCircle();
    p.setBrush(QColor::fromRgbF(17 / 255.0, 25 / 255.0, 68 / 255.0, 0.8));
    p.setPen(QPen(QColor::fromRgbF(0.8, 0.8, 0.8), 1));
    p.drawEllipse(c, 98, 98);
    p.setPen(QPen(Qt::white, 2));
    QFont font(QStringLiteral("Helvetica"));
    font.setPixelSize(20);
    p.setFont(font);
    for (int i = 0; i < 12; ++i) {
        const qreal phi = i * 30;
        p.drawLine(DDNeedleView::pointAt(c, phi, 96), DDNeedleView::pointAt(c, phi, 81));
        const QString numeral = QString::number(i == 0 ? 12 : i);
        // The text box starts 5 pixels left per digit, which roughly centres the numeral: "12"
        // moves 10 pixels and "3" moves 5.
        const QPointF at = DDNeedleView::pointAt(c, phi, 67) - QPointF(5.0 * numeral.size(), 20.0 / 3.0);
        p.drawText(QRectF(at, QSizeF(40, 24)), Qt::AlignLeft | Qt::AlignTop, numeral);
    }
    // Every fifth minute tick falls inside a longer hour tick, so no position needs skipping.
    for (int i = 0; i < 60; ++i)
        p.drawLine(DDNeedleView::pointAt(c, i * 6, 96), DDNeedleView::pointAt(c, i * 6, 89));
}
