/*
 * Builds the entry tree link by link and flattens it by recursion into a list of borrowed
 * pointers.
 */
#include "readers/engine/CHMLinkItem.h"

CHMLinkItem* CHMLinkItem::childAtIndex(int index) const
{
    return index >= 0 && index < m_Children.size() ? m_Children[index].get() : nullptr;
}

CHMLinkItem* CHMLinkItem::appendChild(std::shared_ptr<CHMLinkItem> child)
{
    // The back pointer is plain, so parent and child form no ownership cycle.
    child->m_Parent = this;
    m_Children.append(std::move(child));
    return m_Children.last().get();
}

void CHMLinkItem::collectDescendants(QList<CHMLinkItem*>& out) const
{
    for (const std::shared_ptr<CHMLinkItem>& child : m_Children) {
        out.append(child.get());
        child->collectDescendants(out);
    }
}
