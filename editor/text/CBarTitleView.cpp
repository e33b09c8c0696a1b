/*
 * Follows the parent bar's width through an event filter; the resize this causes on the view
 * itself then hands the new width to the stored layout callback.
 */
#include "editor/text/CBarTitleView.h"

#include <QResizeEvent>

CBarTitleView::CBarTitleView(QWidget* bar) : QWidget(bar)
{
    bar->installEventFilter(this);
}

void CBarTitleView::setLayoutFunction(std::function<void(int width)> layout)
{
    m_Layout = std::move(layout);
    if (m_Layout)
        m_Layout(width());
}

bool CBarTitleView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        resize(static_cast<QResizeEvent*>(event)->size().width(), height());
    // The bar still handles its own resize afterwards.
    return false;
}

void CBarTitleView::resizeEvent(QResizeEvent*)
{
    if (m_Layout)
        m_Layout(width());
}
