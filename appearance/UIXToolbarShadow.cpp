/*
 * Fills the widget with grey 61 (0.24 * 255, rounded), its alpha falling from 255 to 0 over the
 * widget's actual height, so the fade ends clear at whatever height it is given.
 */
#include "appearance/UIXToolbarShadow.h"

#include <QLinearGradient>
#include <QPainter>

UIXToolbarShadow::UIXToolbarShadow(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void UIXToolbarShadow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    const int grey = qRound(0.24 * 255);
    g.setColorAt(0, QColor(grey, grey, grey, 255));
    g.setColorAt(1, QColor(grey, grey, grey, 0));
    p.fillRect(rect(), g);
}
