#pragma once
#include <QList>
#include <QString>

#include <memory>

// One entry of a CHM file's contents or index: a name, a path inside the
// file (possibly empty) and children. A tree owns its entries; an entry
// knows its parent for as long as the tree lives.
class CHMLinkItem {
public:
    CHMLinkItem(const QString& name, const QString& path) : m_Name(name), m_Path(path) {}
    CHMLinkItem(const CHMLinkItem&) = delete;
    CHMLinkItem& operator=(const CHMLinkItem&) = delete;

    const QString& name() const { return m_Name; }
    const QString& path() const { return m_Path; }
    CHMLinkItem* parent() const { return m_Parent; }
    const QList<std::shared_ptr<CHMLinkItem>>& children() const { return m_Children; }
    int numberOfChildren() const { return int(m_Children.size()); }
    CHMLinkItem* childAtIndex(int index) const;

    CHMLinkItem* appendChild(std::shared_ptr<CHMLinkItem> child);
    // The entries under this one in document order (depth first), without
    // this one.
    void collectDescendants(QList<CHMLinkItem*>& out) const;

private:
    QString m_Name;
    QString m_Path;
    CHMLinkItem* m_Parent = nullptr;
    QList<std::shared_ptr<CHMLinkItem>> m_Children;
};
