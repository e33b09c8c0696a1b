#include "editor/text/KOSwipeButtonForLabels.h"

#include "editor/engine/CCodeSkin.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace {
// One item of a character key: its text centred in one colour. Painted
// directly: a highlight during a touch only repaints it.
class KeyItemLabel : public QWidget {
public:
    explicit KeyItemLabel(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    QString text;
    QColor color;

protected:
    // How far to move the span [from, to] to bring it inside [0, size]; a
    // span wider than that is centred.
    static qreal inward(qreal from, qreal to, qreal size)
    {
        if (to - from > size)
            return (size - (to - from)) / 2 - from;
        if (from < 0)
            return -from;
        if (to > size)
            return size - to;
        return 0;
    }

    void paintEvent(QPaintEvent*) override
    {
        if (text.isEmpty())
            return;
        // Centred on its line; a symbol whose ink falls outside the cell
        // (full-width punctuation sits low in a wide box, "_" under the
        // line) is moved in rather than cut.
        const QFontMetricsF fm(font());
        const QRectF box(rect());
        QPointF base((box.width() - fm.horizontalAdvance(text)) / 2, (box.height() - fm.height()) / 2 + fm.ascent());
        const QRectF ink = fm.tightBoundingRect(text).translated(base);
        base.rx() += inward(ink.left(), ink.right(), box.width());
        base.ry() += inward(ink.top(), ink.bottom(), box.height());
        base = QPointF(std::floor(base.x() + 0.5), std::floor(base.y() + 0.5));
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(color);
        p.setFont(font());
        p.drawText(base, text);
    }
};

KeyItemLabel* item(QWidget* w)
{
    return static_cast<KeyItemLabel*>(w);
}
} // namespace

KOSwipeButtonForLabels* KOSwipeButtonForLabels::createKOSwipeButtonForLabels(const QRect& frame, const Group& keys,
                                                                             KOSwipeButtonBaseDelegate* delegate,
                                                                             bool IsHaveCopySwipeButton)
{
    auto* key = new KOSwipeButtonForLabels;
    key->setGeometry(frame);
    key->setDelegate(delegate);
    key->setKeys(keys);
    if (IsHaveCopySwipeButton)
        key->createKoSwipeButtonForHaveFiveItem();
    return key;
}

KOSwipeButtonForLabels::KOSwipeButtonForLabels(QWidget* parent) : KOSwipeButtonForHaveFiveItem(parent)
{
    for (int i = 0; i < 5; ++i)
        m_FiveItems.append(createAndAddOneLabel(i));
    layoutItems();
}

QWidget* KOSwipeButtonForLabels::createAndAddOneLabel(int index)
{
    auto* label = new KeyItemLabel(this);
    label->setObjectName(QStringLiteral("item%1").arg(index));
    applyLabelColor(label, false);
    return label;
}

void KOSwipeButtonForLabels::applyLabelColor(QWidget* label, bool highlighted) const
{
    const CCodeSkin skin = CCodeSkin::current();
    item(label)->color = highlighted ? skin.clickTextColor : skin.textColor;
    label->update();
}

QString KOSwipeButtonForLabels::itemText(int index) const
{
    return index >= 0 && index < m_FiveItems.size() ? item(m_FiveItems[index])->text : QString();
}

int KOSwipeButtonForLabels::countFontSize(const QSize& itemSize)
{
    // One symbol a cell: it is narrower than high, so the cell's height
    // sets the size unless the cell is very narrow.
    return qMax(5, qMin(itemSize.height() - 2, itemSize.width() * 3 / 2));
}

void KOSwipeButtonForLabels::resizeEvent(QResizeEvent* event)
{
    KOSwipeButtonForHaveFiveItem::resizeEvent(event);
    for (QWidget* label : m_FiveItems) {
        const int size = countFontSize(label->size());
        if (label->font().pixelSize() == size)
            continue;
        QFont f = label->font();
        f.setPixelSize(size);
        label->setFont(f);
    }
}

void KOSwipeButtonForLabels::setKeys(const Group& keys)
{
    m_Group = keys;
    m_SaveKeys = keys ? *keys : QStringList();
    for (int i = 0; i < m_FiveItems.size(); ++i) {
        item(m_FiveItems[i])->text = m_SaveKeys.value(i);
        m_FiveItems[i]->update();
    }
}

void KOSwipeButtonForLabels::refreshKeys()
{
    setKeys(m_Group);
    if (auto* copy = static_cast<KOSwipeButtonForLabels*>(copySelf()))
        copy->refreshKeys();
}

void KOSwipeButtonForLabels::createKoSwipeButtonForHaveFiveItem()
{
    auto* copy = createKOSwipeButtonForLabels(geometry(), m_Group, nullptr, false);
    setCopySelf(copy);
}

int KOSwipeButtonForLabels::selectedIndex() const
{
    return m_SelectedLabel ? int(m_FiveItems.indexOf(m_SelectedLabel.data())) : -1;
}

void KOSwipeButtonForLabels::applySelectIndex(int index)
{
    // Only the labels whose highlight changes are re-coloured.
    QWidget* selected = index >= 0 && index < m_FiveItems.size() ? m_FiveItems[index] : nullptr;
    if (selected == m_SelectedLabel.data())
        return;
    if (m_SelectedLabel)
        applyLabelColor(m_SelectedLabel, false);
    m_SelectedLabel = selected;
    if (selected)
        applyLabelColor(selected, true);
}

QString KOSwipeButtonForLabels::textToSend() const
{
    return m_SelectedLabel ? item(m_SelectedLabel)->text : QString();
}

void KOSwipeButtonForLabels::changeTextOrBackColor()
{
    KOSwipeButtonForHaveFiveItem::changeTextOrBackColor();
    for (QWidget* label : m_FiveItems)
        applyLabelColor(label, label == m_SelectedLabel.data());
}
