/*
 * Fills the exposed area with the skin's colour, draws the skin's picture over it when one is in
 * use and not null, and reports clicks to a delegate.
 */
#include "appearance/CBaseView.h"

#include "appearance/CSkinManager.h"

#include <QMouseEvent>
#include <QPainter>

CBaseView::CBaseView(QWidget* parent) : QWidget(parent)
{
    // Qt no longer erases the background first, so paintEvent has to fill all of the exposed area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CBaseView::~CBaseView() = default;

void CBaseView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    CSkinManager* skin = CSkinManager::getSkinManager();
    if (skin->getBackGroundUseImage()) {
        const QImage img = skin->backImage();
        if (!img.isNull()) {
            p.fillRect(event->rect(), skin->backColor());
            p.drawImage(QPointF(0, 0), img);
            return;
        }
    }
    p.fillRect(event->rect(), skin->backColor());
}

void CBaseView::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    // A press that is dragged off and released outside the view does not count as a click.
    if (m_Delegate && rect().contains(event->position().toPoint()))
        m_Delegate->clickOnTheView();
}
