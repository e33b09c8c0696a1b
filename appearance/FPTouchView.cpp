/*
 * Accepts mouse presses, so they stop here, and runs the stored block if one is set.
 */
#include "appearance/FPTouchView.h"

#include <QMouseEvent>

FPTouchView::FPTouchView(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
}

void FPTouchView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (m_Block) {
        // The copy stays alive even if the block replaces itself or destroys this view.
        auto block = m_Block;
        block();
    }
}
