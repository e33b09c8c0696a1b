/*
 * Paints a row of tabs and turns clicks into itemTapped. An item's setters emit changed, which the
 * bar connects to its own repaint, so edits to a shown item appear without further calls. A tap
 * does not move the highlight: the receiver of itemTapped has to call setSelectedIndex.
 */
#include "platform/widgets/TabBar.h"

#include "platform/core/Device.h"
#include "platform/core/ImageRendering.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform {

void TabBarItem::setTitle(const QString& t)
{
    m_Title = t;
    Q_EMIT changed();
}

void TabBarItem::setImage(const QImage& image)
{
    m_Image = image;
    Q_EMIT changed();
}

void TabBarItem::setSelectedImage(const QImage& image)
{
    m_SelectedImage = image;
    Q_EMIT changed();
}

void TabBarItem::setBadgeValue(const QString& b)
{
    m_Badge = b;
    Q_EMIT changed();
}

void TabBarItem::setSelectedTitleColor(const QColor& c)
{
    m_SelectedTitleColor = c;
    Q_EMIT changed();
}

TabBar::TabBar(QWidget* parent) : QWidget(parent)
{
    resize(320, barHeight());
}

int TabBar::barHeight()
{
    return Device::isPad() ? 50 : 49;
}

void TabBar::setItems(const QList<TabBarItem*>& items)
{
    // Done before the list is replaced: an item that stays would otherwise be connected twice, and
    // one that leaves would go on repainting this bar. Items deleted meanwhile read as null and
    // are passed over.
    for (auto& i : m_Items) {
        if (i)
            disconnect(i, nullptr, this, nullptr);
    }
    m_Items.clear();
    for (TabBarItem* i : items) {
        m_Items << QPointer<TabBarItem>(i);
        connect(i, &TabBarItem::changed, this, qOverload<>(&QWidget::update));
    }
    // An index past the new end falls back to the first tab: with tab 4 selected and three new
    // items it becomes 0. An empty list gives -1, and a -1 from before stays when items arrive.
    if (m_Selected >= m_Items.size())
        m_Selected = m_Items.isEmpty() ? -1 : 0;
    update();
}

QList<TabBarItem*> TabBar::items() const
{
    QList<TabBarItem*> out;
    // Deleted items come out as null instead of being left out, so positions still match the tab
    // indexes.
    for (const auto& i : m_Items)
        out << i.data();
    return out;
}

void TabBar::setSelectedIndex(int index)
{
    m_Selected = index;
    update();
}

void TabBar::setTintColor(const QColor& c)
{
    m_Tint = c;
    update();
}

void TabBar::setUnselectedItemTintColor(const QColor& c)
{
    m_Unselected = c;
    update();
}

void TabBar::setBarTintColor(const QColor& c)
{
    m_BarTint = c;
    update();
}

void TabBar::setBackgroundImage(const QImage& image)
{
    m_BackgroundImage = image;
    update();
}

QRect TabBar::itemRect(int index) const
{
    const int n = m_Items.size();
    if (n == 0 || index < 0 || index >= n)
        return {};
    // Items share the width; on a wide bar they keep a comfortable size and
    // stand centred.
    const int maxItem = Device::isPad() ? 150 : 200;
    // Five items on a phone bar 320 wide get 64 each and start at 0. Four on a pad bar 1024 wide
    // are held to 150 each and start at 212.
    const int itemW = qMin(width() / n, maxItem);
    const int x0 = (width() - itemW * n) / 2;
    return QRect(x0 + index * itemW, 0, itemW, barHeight());
}

int TabBar::indexAt(const QPoint& pos) const
{
    for (int i = 0; i < m_Items.size(); ++i) {
        if (itemRect(i).contains(pos))
            return i;
    }
    return -1;
}

void TabBar::mousePressEvent(QMouseEvent* event)
{
    m_Pressed = indexAt(event->position().toPoint());
    event->accept();
}

void TabBar::mouseReleaseEvent(QMouseEvent* event)
{
    const int i = indexAt(event->position().toPoint());
    // Press and release must fall on the same tab, so sliding off before letting go cancels the
    // tap.
    const bool hit = i >= 0 && i == m_Pressed;
    m_Pressed = -1;
    if (hit && m_Interaction)
        Q_EMIT itemTapped(i);
    event->accept();
}

void TabBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!m_BackgroundImage.isNull()) {
        p.drawImage(QPointF(0, 0), m_BackgroundImage);
    } else {
        QColor bg = m_BarTint.isValid() ? m_BarTint : QColor(248, 248, 248);
        p.fillRect(rect(), bg);
    }
    p.setPen(QColor(0, 0, 0, 40));
    p.drawLine(0, 0, width(), 0);

    QFont f = font();
    f.setPixelSize(Device::isPad() ? 11 : 10);
    f.setWeight(QFont::Medium);
    p.setFont(f);
    for (int i = 0; i < m_Items.size(); ++i) {
        // A deleted item leaves its slot blank; the others keep their places, so painting and
        // indexAt still agree.
        TabBarItem* item = m_Items[i];
        if (!item)
            continue;
        const QRect r = itemRect(i);
        const bool selected = i == m_Selected;
        const QColor tint = selected ? m_Tint : m_Unselected;
        QImage img = selected && !item->selectedImage().isNull() ? item->selectedImage() : item->image();
        const int iconSide = 26;
        const QRectF ir(r.center().x() - iconSide / 2.0, 5, iconSide, iconSide);
        if (!img.isNull()) {
            // Tab icons are drawn as shapes in the state's colour.
            p.drawImage(ir, ImageRendering::tinted(img, tint));
        }
        QColor tc = tint;
        if (selected && item->selectedTitleColor().isValid())
            tc = item->selectedTitleColor();
        p.setPen(tc);
        // The icon ends at 31, so the title starts just under it; on a bar 49 high it has 14
        // points of height.
        p.drawText(QRect(r.x() + 2, 33, r.width() - 4, r.height() - 35), Qt::AlignHCenter | Qt::AlignTop,
                   item->title());
        if (!item->badgeValue().isEmpty()) {
            // One character needs 17 and gets the minimum of 18, which with radius 9 is a circle;
            // three characters make a pill 31 wide.
            const QRectF br(ir.right() - 6, 2, qMax(18.0, 10.0 + 7 * item->badgeValue().size()), 18);
            p.setBrush(QColor(255, 59, 48));
            p.setPen(Qt::NoPen);
            p.drawRoundedRect(br, 9, 9);
            p.setPen(Qt::white);
            p.drawText(br, Qt::AlignCenter, item->badgeValue());
        }
    }
}

} // namespace platform
