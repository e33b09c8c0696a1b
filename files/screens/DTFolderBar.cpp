/*
 * Shows a path as a row of overlapping items in a scroll area with hidden scroll bars. The factory
 * sets the delegate before the first rebuild, because a rebuild without one does nothing. A
 * rebuild makes one item per path component in the same order, so an item's index also finds its
 * component when it is tapped. Rebuilding, showing and resizing all end by scrolling to the last
 * item.
 */
#include "files/screens/DTFolderBar.h"

#include "appearance/DTFolderItem.h"
#include "platform/widgets/ImageView.h"

#include <QScrollArea>
#include <QScrollBar>

DTFolderBar* DTFolderBar::folderBarWithFrame(const QRect& frame, DTFolderBarDelegate* delegate, QWidget* parent)
{
    auto* bar = new DTFolderBar(frame, parent);
    bar->setTheDelegate(delegate);
    bar->addTheItems();
    return bar;
}

DTFolderBar::DTFolderBar(const QRect& frame, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    if (frame.isValid())
        setGeometry(frame);
    m_Background = new platform::ImageView(this);
    m_Background->setContentMode(platform::ImageView::ContentMode::ScaleToFill);
    m_Background->setBackgroundColor(Qt::transparent);
    m_Scroll = new QScrollArea(this);
    m_Scroll->setFrameShape(QFrame::NoFrame);
    m_Scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_Scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_Scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    m_Scroll->viewport()->setAutoFillBackground(false);
    m_Content = new QWidget;
    m_Content->setAttribute(Qt::WA_TranslucentBackground);
    m_Content->resize(0, height());
    m_Scroll->setWidget(m_Content);
    m_Scroll->setWidgetResizable(false);
    // The handler ignores its event, so it can be called with null to lay out the children once
    // they all exist.
    resizeEvent(nullptr);
}

QList<DTFolderItem*> DTFolderBar::folderItems() const
{
    QList<DTFolderItem*> items;
    for (const auto& item : m_Items) {
        if (item)
            items.append(item);
    }
    return items;
}

void DTFolderBar::addTheItems()
{
    if (!m_Delegate)
        return;
    // Later: the tapped item may be the one asking for the rebuild.
    for (const auto& item : std::as_const(m_Items)) {
        // The pointers are guarded, so an item deleted elsewhere reads as null here. The others
        // vanish at once, but live until the event loop runs again.
        if (item) {
            item->hide();
            item->setParent(nullptr);
            item->deleteLater();
        }
    }
    m_Items.clear();
    m_Components = m_Delegate->getFolderSubPath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    qreal offset = 0;
    DTFolderItem* previous = nullptr;
    for (const QString& component : std::as_const(m_Components)) {
        DTFolderItem* item = DTFolderItem::itemWithFolderName(component, [this](DTFolderItem* tapped) { itemActionDo(tapped); });
        item->setParent(m_Content);
        item->move(int(offset), item->y());
        // Each item lies under the one before it.
        if (previous)
            item->stackUnder(previous);
        item->show();
        m_Items.append(item);
        previous = item;
        offset += item->width() - kOverlap;
    }
    // The last step took off an overlap that no item uses, so it is added back. Two items 100 wide
    // sit at 0 and 78, the offset ends at 156 and the width is 178. Without items the width is 0,
    // not 22.
    const int width = offset > 0.1 ? int(offset) + kOverlap : 0;
    m_Content->resize(width, height());
    scrollToEnd();
}

void DTFolderBar::scrollToEnd()
{
    // The scroll area learns a new content width only when the content's
    // resize event comes, which waits while the bar is hidden.
    const int visible = m_Scroll->viewport()->width();
    QScrollBar* bar = m_Scroll->horizontalScrollBar();
    // The range has to be set before the value, which is clamped to it. Content 500 wide in a view
    // of 300 gives a range and a value of 200.
    bar->setRange(0, qMax(0, m_Content->width() - visible));
    bar->setPageStep(visible);
    if (m_Content->width() > visible)
        bar->setValue(m_Content->width() - visible);
}

void DTFolderBar::showEvent(QShowEvent*)
{
    scrollToEnd();
}

void DTFolderBar::itemActionDo(DTFolderItem* item)
{
    // An unknown item gives -1 and is ignored, as is the last one. With three items, tapping the
    // second (index 1) passes on the first two components.
    const int index = int(m_Items.indexOf(item));
    if (index < 0 || index >= m_Items.size() - 1 || !m_Delegate)
        return;
    m_Delegate->clickToPathArray(m_Components.mid(0, index + 1));
}

void DTFolderBar::resizeEvent(QResizeEvent*)
{
    m_Background->setGeometry(rect());
    m_Scroll->setGeometry(rect());
    m_Content->resize(m_Content->width(), height());
    scrollToEnd();
}
