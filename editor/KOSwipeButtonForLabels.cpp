/*
 * Shows up to five keys as text labels on one swipe button, tracks which label is selected and
 * hands out its text. The constructor makes the labels once; afterwards setKeys changes only their
 * texts, and applySelectIndex moves highlight and selection together. A button may hold a copy of
 * itself built from the same key group, and refreshKeys renews both.
 */
#include "editor/KOSwipeButtonForLabels.h"

#include "editor/CCodeSkin.h"

#include <QLabel>
#include <QResizeEvent>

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

QLabel* KOSwipeButtonForLabels::createAndAddOneLabel(int index)
{
    auto* label = new QLabel(this);
    label->setObjectName(QStringLiteral("item%1").arg(index));
    label->setAlignment(Qt::AlignCenter);
    // Keys are code characters, so text such as <b> must appear literally instead of being taken
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAutoFillBackground(false);
    applyLabelColor(label, false);
    return label;
}

void KOSwipeButtonForLabels::applyLabelColor(QLabel* label, bool highlighted) const
{
    const CCodeSkin skin = CCodeSkin::current();
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, highlighted ? skin.clickTextColor : skin.textColor);
    label->setPalette(pal);
}

int KOSwipeButtonForLabels::countFontSize(const QSize& itemSize)
{
    // Two pixels less than the shorter side, but at least 5: a 40 by 30 item gives 28, a 6 by 20
    // item gives 5.
    return qMax(5, qMin(itemSize.width(), itemSize.height()) - 2);
}

void KOSwipeButtonForLabels::resizeEvent(QResizeEvent* event)
{
    KOSwipeButtonForHaveFiveItem::resizeEvent(event);
    for (QWidget* item : m_FiveItems) {
        QFont f = item->font();
        f.setPixelSize(countFontSize(item->size()));
        item->setFont(f);
    }
}

void KOSwipeButtonForLabels::setKeys(const Group& keys)
{
    m_Group = keys;
    // The labels show this snapshot, while the kept group lets refreshKeys read the words again. A
    // null group blanks every label, and value(i) is empty past the end, so two keys leave three
    // labels blank.
    m_SaveKeys = keys ? *keys : QStringList();
    for (int i = 0; i < m_FiveItems.size(); ++i)
        static_cast<QLabel*>(m_FiveItems[i])->setText(m_SaveKeys.value(i));
}

void KOSwipeButtonForLabels::refreshKeys()
{
    setKeys(m_Group);
    if (auto* copy = static_cast<KOSwipeButtonForLabels*>(copySelf()))
        copy->refreshKeys();
}

void KOSwipeButtonForLabels::createKoSwipeButtonForHaveFiveItem()
{
    // The false flag stops the copy from making a copy of its own, which would recurse without
    // end.
    auto* copy = createKOSwipeButtonForLabels(geometry(), m_Group, nullptr, false);
    setCopySelf(copy);
}

int KOSwipeButtonForLabels::selectedIndex() const
{
    return m_SelectedLabel ? int(m_FiveItems.indexOf(m_SelectedLabel.data())) : -1;
}

void KOSwipeButtonForLabels::applySelectIndex(int index)
{
    // Cleared first, so an index that matches no label, such as -1, leaves nothing selected.
    m_SelectedLabel = nullptr;
    for (int i = 0; i < m_FiveItems.size(); ++i) {
        auto* label = static_cast<QLabel*>(m_FiveItems[i]);
        applyLabelColor(label, i == index);
        if (i == index)
            m_SelectedLabel = label;
    }
}

QString KOSwipeButtonForLabels::textToSend() const
{
    return m_SelectedLabel ? m_SelectedLabel->text() : QString();
}

void KOSwipeButtonForLabels::changeTextOrBackColor()
{
    KOSwipeButtonForHaveFiveItem::changeTextOrBackColor();
    for (QWidget* item : m_FiveItems)
        applyLabelColor(static_cast<QLabel*>(item), item == m_SelectedLabel.data());
}
