/*
 * Builds what the editing pages have in common: a title with a confirm button, and a transparent
 * strip of buttons that is dragged sideways. A page passes a scroll area of its own to createRow,
 * puts its buttons on rowStrip and places the row with layoutRow. The last two need the strip that
 * createRow sets as the row's widget.
 */
#include "media/screens/CImageEditBar.h"

#include "appearance/CImageManager.h"
#include "appearance/CReInterface.h"
#include "foundation/shell/CBaseViewController.h"
#include "foundation/engine/CHardWare.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/NavigationBar.h"

#include <QPalette>
#include <QScrollArea>
#include <QScroller>
#include <QScrollerProperties>
#include <QWidget>

platform::BarButtonItem* CImageEditBar::setUpBar(CBaseViewController* page, const std::function<void()>& confirm)
{
    CReInterface::changeNavigationBarTitleNormal(text("eidtImage"), page->m_NavigationItem());
    auto* item = new platform::BarButtonItem(page);
    CReInterface::changeBarBorderButtonItemWithImage(
        item, CImageManager::getOrCreateColorImage(QStringLiteral("confirm-button.png"), false), confirm);
    // The check mark says what it does.
    if (QWidget* check = item->customView()) {
        check->setToolTip(text("done"));
        check->setAccessibleName(text("done"));
    }
    page->m_NavigationItem()->setRightBarButtonItem(item);
    return item;
}

int CImageEditBar::rowHeight()
{
    // The fraction is cut off: an inset of 20.5 gives 72.
    return int(CHardWare::safeAreaBottom() + 52);
}

QScrollArea* CImageEditBar::createRow(QScrollArea* row, QWidget* content)
{
    row->setParent(content);
    row->setFrameShape(QFrame::NoFrame);
    row->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette clear = row->palette();
    // Both roles are cleared, and the filling is turned off on the row, its viewport and the
    // strip, so that what lies behind shows through between the buttons.
    clear.setColor(QPalette::Window, Qt::transparent);
    clear.setColor(QPalette::Base, Qt::transparent);
    row->setPalette(clear);
    row->setAutoFillBackground(false);
    row->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("rowStrip"));
    strip->setAutoFillBackground(false);
    // From here the scroll area owns the strip and deletes it with itself.
    row->setWidget(strip);
    // Dragged sideways, as on a touch screen.
    QScroller::grabGesture(row->viewport(), QScroller::LeftMouseButtonGesture);
    // A click on a button or thumbnail goes through at once, not after a
    // wait for a possible drag.
    QScrollerProperties props = QScroller::scroller(row->viewport())->scrollerProperties();
    // The properties are a copy, so they must be set back on the scroller to count.
    props.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0);
    QScroller::scroller(row->viewport())->setScrollerProperties(props);
    row->show();
    return row;
}

QWidget* CImageEditBar::rowStrip(QScrollArea* row)
{
    return row->widget();
}

void CImageEditBar::layoutRow(QScrollArea* row, int y, int height, int minWidth)
{
    // A row without a parent keeps its own width.
    const int width = row->parentWidget() ? row->parentWidget()->width() : row->width();
    row->setGeometry(0, y, width, height);
    // The strip fills the row at least: 400 wide with a minimum of 600 gives a strip of 600 that
    // scrolls, while a row of 800 gives 800 and nothing to scroll.
    row->widget()->resize(qMax(width, minWidth), height);
}

QString CImageEditBar::text(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}
