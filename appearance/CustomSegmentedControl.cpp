/*
 * Lays out equal-sized buttons side by side and keeps the touched one selected. The button signals
 * all go through dimAllButtonsExcept, which updates m_Selected before the delegate is told the
 * index and the tag. A segment is therefore already selected on touch-down, and a completed click
 * reports it a second time.
 */
#include "appearance/CustomSegmentedControl.h"

#include "appearance/CSkinManager.h"
#include "platform/widgets/Button.h"

CustomSegmentedControl::CustomSegmentedControl(int segmentCount, const QSize& segmentsize, const QVariantList& values,
                                               CustomSegmentedControlDelegate* delegate, long tag, QWidget* parent)
    : QWidget(parent), m_Delegate(delegate), m_Tag(tag)
{
    resize(segmentCount * segmentsize.width(), segmentsize.height());
    for (int i = 0; i < segmentCount; ++i) {
        auto* b = new platform::Button(this);
        b->setGeometry(i * segmentsize.width(), 0, segmentsize.width(), segmentsize.height());
        // A list shorter than segmentCount yields an invalid variant here, which leaves that
        // segment with an empty title.
        const QVariant v = values.value(i);
        // Pictures are marks drawn in the theme's colour, as on the bars.
        if (v.canConvert<QImage>() && v.typeId() == QMetaType::QImage) {
            CSkinManager::changeButtonToNoBorderAndImage_andTempImage(b, v.value<QImage>());
        } else {
            CSkinManager::changeButtonText(b, 0, 0);
            b->setTitle(v.toString());
        }
        b->setBackgroundColor(Qt::transparent);
        b->setTitleColor(CSkinManager::getSkinManager()->clickTextColor(), platform::Button::Selected);
        b->setShowsTouchWhenHighlighted(true);
        connect(b, &QAbstractButton::pressed, this, [this, b] { touchDownAction(b); });
        connect(b, &QAbstractButton::clicked, this, [this, b] { touchUpInsideAction(b); });
        // released can also come when the pointer has left the button and no click follows; only
        // that case is handled here, and the delegate is not told.
        connect(b, &QAbstractButton::released, this, [this, b] {
            if (!b->underMouse())
                otherTouchesAction(b);
        });
        m_Buttons << b;
    }
    if (!m_Buttons.isEmpty())
        dimAllButtonsExcept(m_Buttons.first());
}

void CustomSegmentedControl::dimAllButtonsExcept(platform::Button* selected)
{
    for (int i = 0; i < m_Buttons.size(); ++i) {
        platform::Button* b = m_Buttons[i];
        b->setSelected(b == selected);
        b->setHighlighted(false);
        // A button that is not in the row deselects all the others and leaves the old index in
        // place.
        if (b == selected)
            m_Selected = i;
    }
}

void CustomSegmentedControl::touchDownAction(platform::Button* button)
{
    dimAllButtonsExcept(button);
    if (m_Delegate)
        m_Delegate->touchDownAtSegmentIndex(m_Selected, m_Tag);
}

void CustomSegmentedControl::touchUpInsideAction(platform::Button* button)
{
    dimAllButtonsExcept(button);
    if (m_Delegate)
        m_Delegate->touchUpInsideSegmentIndex(m_Selected, m_Tag);
}

void CustomSegmentedControl::otherTouchesAction(platform::Button* button)
{
    dimAllButtonsExcept(button);
}
