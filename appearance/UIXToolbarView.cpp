/*
 * Draws a bar from the skin's picture or colour and keeps a separate shade widget attached to its
 * bottom edge. changeTheBackGround() stores either a picture or a colour for paintEvent(), while
 * event() calls placeShadow() when the bar's parent, place, size, visibility or stacking changes.
 */
#include "appearance/UIXToolbarView.h"

#include "appearance/CSkinManager.h"
#include "appearance/UIXToolbarShadow.h"
#include "foundation/ui/CFunction.h"

#include <QEvent>
#include <QPainter>

UIXToolbarView::UIXToolbarView(QWidget* parent) : QWidget(parent)
{
    m_Shadow = new UIXToolbarShadow;
    placeShadow();
    changeTheBackGround();
}

UIXToolbarView::UIXToolbarView(const QRect& frame, QWidget* parent) : UIXToolbarView(parent)
{
    setGeometry(frame);
}

UIXToolbarView::~UIXToolbarView()
{
    // The shade may have no parent to delete it; if a parent already did, the QPointer is null and
    // this does nothing.
    delete m_Shadow.data();
}

void UIXToolbarView::changeTheBackGround()
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    const QImage picture = skin->getBackGroundUseImage() ? skin->backImage() : QImage();
    if (!picture.isNull()) {
        // Cut for the geometry at this moment; after a resize paintEvent() stretches the old cut
        // until this runs again.
        m_Contents = CFunction::getTheFrameImageDirect(picture, QRectF(geometry()), 1.0);
        m_Background = QColor();
    } else {
        m_Contents = QImage();
        m_Background = skin->backColor();
    }
    update();
}

void UIXToolbarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_Contents.isNull())
        p.drawImage(QRectF(rect()), m_Contents);
    else if (m_Background.isValid())
        p.fillRect(rect(), m_Background);
}

bool UIXToolbarView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ZOrderChange:
        placeShadow();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void UIXToolbarView::placeShadow()
{
    if (!m_Shadow)
        return;
    QWidget* parent = parentWidget();
    if (m_Shadow->parentWidget() != parent)
        m_Shadow->setParent(parent);
    m_Shadow->setGeometry(x(), y() + height(), width(), UIXToolbarShadow::kHeight);
    // Comes after setParent(), which hides a widget. Without a parent the shade must stay hidden,
    // or it would open as a window of its own.
    m_Shadow->setVisible(parent && isVisibleTo(parent));
    if (parent)
        m_Shadow->raise();
}
