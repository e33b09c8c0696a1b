/*
 * Repaints the whole widget on each paint event, the gradient ending at the current height.
 */
#include "appearance/MGGradientView.h"

#include <QLinearGradient>
#include <QPainter>

void MGGradientView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor::fromRgbF(0.85, 0.85, 0.85));
    p.fillRect(rect(), g);
}
