#pragma once
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

// The editor's open tabs in strip order and the selected one. A tab is any
// QObject that answers fullPath(); the list draws nothing and owns no tab.
// The selected tab may be one not yet in the list (a new tab is selected
// before it joins), and is forgotten when it is taken out or destroyed.
template<class Tab>
class CEditorTabList {
public:
    const QList<Tab*>& tabs() const { return m_Tabs; }
    qsizetype count() const { return m_Tabs.size(); }
    bool isEmpty() const { return m_Tabs.isEmpty(); }
    bool contains(const Tab* tab) const { return m_Tabs.contains(tab); }
    qsizetype indexOf(const Tab* tab) const { return m_Tabs.indexOf(tab); }

    Tab* selected() const { return m_Selected.data(); }
    void setSelected(Tab* tab) { m_Selected = tab; }
    // The selected tab when it is in the list.
    Tab* selectedInList() const { return contains(selected()) ? selected() : nullptr; }

    void append(Tab* tab) { m_Tabs.append(tab); }

    // Takes a tab out (and out of the selection); answers the index it had,
    // -1 when it was not in the list.
    qsizetype remove(Tab* tab)
    {
        const qsizetype i = m_Tabs.indexOf(tab);
        if (i < 0)
            return i;
        m_Tabs.removeAt(i);
        if (m_Selected == tab)
            m_Selected = nullptr;
        return i;
    }

    // The tab that follows one removed from index: the tab now there, else
    // the last; null when none is left.
    Tab* successorOfRemoved(qsizetype index) const
    {
        if (m_Tabs.isEmpty() || index < 0)
            return nullptr;
        return m_Tabs.at(qMin(index, m_Tabs.size() - 1));
    }

    // The first tab, in strip order, whose file is exactly path.
    Tab* tabForPath(const QString& path) const
    {
        for (Tab* tab : m_Tabs) {
            if (tab->fullPath() == path)
                return tab;
        }
        return nullptr;
    }

    // The tabs' files in strip order (what the next start reopens).
    QStringList paths() const
    {
        QStringList out;
        for (const Tab* tab : m_Tabs)
            out << tab->fullPath();
        return out;
    }

    // A tab dragged so that its centre is at x. Left of its slot's middle
    // it passes every earlier tab whose centre lies right of x; otherwise
    // every later tab whose centre lies left of x. centreOf gives a tab's
    // centre before the drag. Answers the tabs it passed: each moves one
    // slot right (a drag to the left) or left (a drag to the right).
    template<class CentreOf>
    QList<Tab*> drag(Tab* tab, int x, int slotMiddle, CentreOf centreOf)
    {
        QList<Tab*> passed;
        const qsizetype i = m_Tabs.indexOf(tab);
        if (i < 0)
            return passed;
        if (x < slotMiddle && i > 0) {
            qsizetype k = i;
            for (qsizetype j = i - 1; j >= 0; --j) {
                Tab* other = m_Tabs[j];
                if (x < centreOf(other)) {
                    m_Tabs.swapItemsAt(k, j);
                    passed << other;
                }
                --k;
            }
        } else if (x >= slotMiddle && i < m_Tabs.size() - 1) {
            qsizetype k = i;
            for (qsizetype l = i + 1; l < m_Tabs.size(); ++l) {
                Tab* other = m_Tabs[l];
                if (x > centreOf(other)) {
                    m_Tabs.swapItemsAt(k, l);
                    passed << other;
                }
                k = l;
            }
        }
        return passed;
    }

    // Forgets every tab (their view went away).
    void clear()
    {
        m_Tabs.clear();
        m_Selected = nullptr;
    }

private:
    QList<Tab*> m_Tabs;
    QPointer<Tab> m_Selected;
};
