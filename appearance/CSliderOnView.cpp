/*
 * Stops touches and sideways swipes from reaching what lies underneath: accepted mouse events are
 * not passed on to the parent widget, and a recognizer for left and right swipes has an empty
 * handler.
 */
#include "appearance/CSliderOnView.h"

#include "platform/widgets/GestureRecognizer.h"

#include <QMouseEvent>

CSliderOnView::CSliderOnView(QWidget* parent) : QWidget(parent)
{
    auto* swipe = new platform::SwipeGestureRecognizer([](platform::GestureRecognizer*) {}, this);
    swipe->setDirection(platform::SwipeGestureRecognizer::Left | platform::SwipeGestureRecognizer::Right);
    swipe->addToView(this);
}

void CSliderOnView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void CSliderOnView::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}

void CSliderOnView::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}
