/*
 * Exercises a tab list that keeps tabs in strip order, remembers one selected tab and reorders the
 * strip during a drag. Each test fills a fixture with small path-carrying objects, calls the list
 * and compares the resulting order, selection or lookup. Selection and membership are checked as
 * separate states: a tab may be selected before it joins and again after it leaves. An index
 * returned by a removal is meant to be passed on to find the tab to show next.
 */
#include "editor/engine/CEditorTabList.h"

#include <QObject>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace {

class Tab : public QObject {
public:
    explicit Tab(QString path) : m_Path(std::move(path)) {}
    const QString& fullPath() const { return m_Path; }

private:
    QString m_Path;
};

struct Fixture {
    // Declared before the list, so the list is destroyed first and its tabs are still alive at
    // that point. Growth of the vector moves the owning pointers, not the tabs, so pointers handed
    // out earlier stay valid.
    std::vector<std::unique_ptr<Tab>> owned;
    CEditorTabList<Tab> list;

    Tab* add(const QString& path)
    {
        owned.push_back(std::make_unique<Tab>(path));
        list.append(owned.back().get());
        return owned.back().get();
    }
    QStringList order() const { return list.paths(); }
};

TEST(CEditorTabListTest, RemovingPicksTheTabNowAtTheIndexElseTheLastAndForgetsTheSelection)
{
    struct Case {
        int removed;
        QString next;
    };
    // Removing index 1 from a, b, c leaves c at index 1, so c comes next. Removing index 2 leaves
    // nothing there, so the last tab, b, is taken.
    for (const Case& c : {Case{0, "b"}, Case{1, "c"}, Case{2, "b"}}) {
        Fixture f;
        Tab* tabs[] = {f.add("a"), f.add("b"), f.add("c")};
        f.list.setSelected(tabs[c.removed]);
        const qsizetype i = f.list.remove(tabs[c.removed]);
        EXPECT_EQ(i, c.removed);
        EXPECT_EQ(f.list.selected(), nullptr);
        ASSERT_NE(f.list.successorOfRemoved(i), nullptr);
        EXPECT_EQ(f.list.successorOfRemoved(i)->fullPath(), c.next) << c.removed;
        // A tab that has already left gives -1 instead of an index.
        EXPECT_EQ(f.list.remove(tabs[c.removed]), -1);
    }
    Fixture f;
    Tab* only = f.add("a");
    Tab* other = f.add("b");
    f.list.setSelected(other);
    EXPECT_EQ(f.list.successorOfRemoved(f.list.remove(only)), other);
    EXPECT_EQ(f.list.selected(), other) << "taking out another tab keeps the selection";
    // The list is empty after this removal, so index 0 has no successor and the result is null.
    EXPECT_EQ(f.list.successorOfRemoved(f.list.remove(other)), nullptr);
}

TEST(CEditorTabListTest, SelectionMayPrecedeJoiningAndEndsWithTheTab)
{
    Fixture f;
    f.add("a");
    auto fresh = std::make_unique<Tab>("new");
    f.list.setSelected(fresh.get());
    EXPECT_EQ(f.list.selected(), fresh.get());
    EXPECT_EQ(f.list.selectedInList(), nullptr);
    f.list.append(fresh.get());
    EXPECT_EQ(f.list.selectedInList(), fresh.get());
    f.list.remove(fresh.get());
    // Selected again while outside the list, so the null expected below must come from the tab's
    // destruction and not from its removal.
    f.list.setSelected(fresh.get());
    fresh.reset();
    EXPECT_EQ(f.list.selected(), nullptr);
}

TEST(CEditorTabListTest, PathLookupIsExactAndFirstInStripOrder)
{
    Fixture f;
    Tab* first = f.add("/d/x.py");
    f.add("/d/x.py");
    f.add("/d/X.py");
    EXPECT_EQ(f.list.tabForPath("/d/x.py"), first);
    EXPECT_EQ(f.list.tabForPath("/d/x.py/"), nullptr);
    EXPECT_EQ(f.list.tabForPath("x.py"), nullptr);
    EXPECT_EQ(f.order(), QStringList({"/d/x.py", "/d/x.py", "/d/X.py"}));
}

// Tabs 100 wide in slots from 0; the dragged tab's centre is given, the
// others sit in their slots.
TEST(CEditorTabListTest, DraggingPassesTheTabsWhoseCentresItCrossed)
{
    struct Case {
        const char* dragged;
        int centre;
        QStringList order;
        QStringList passed;
    };
    const QList<Case> cases = {
        {"c", 140, {"a", "c", "b", "d"}, {"b"}},           // left over one centre
        {"c", 10, {"c", "a", "b", "d"}, {"b", "a"}},       // left over two
        {"c", 240, {"a", "b", "c", "d"}, {}},              // left of the middle, no centre crossed
        {"a", 20, {"a", "b", "c", "d"}, {}},               // the first cannot go left
        {"b", 260, {"a", "c", "b", "d"}, {"c"}},           // right over one
        {"a", 390, {"b", "c", "d", "a"}, {"b", "c", "d"}}, // right past all
        {"d", 390, {"a", "b", "c", "d"}, {}},              // the last cannot go right
    };
    for (const Case& c : cases) {
        Fixture f;
        std::map<const Tab*, int> centre;
        for (const char* name : {"a", "b", "c", "d"}) {
            Tab* t = f.add(name);
            // Centres are fixed as the tabs join, at 50, 150, 250 and 350, and do not follow the
            // reordering.
            centre[t] = int(f.list.indexOf(t)) * 100 + 50;
        }
        Tab* dragged = f.list.tabForPath(c.dragged);
        const int slotMiddle = centre[dragged];
        // The passed tabs come back nearest first. Dragging c from 250 to 10 crosses b at 150 and
        // then a at 50, while stopping at 140 crosses b alone.
        const QList<Tab*> passed =
            f.list.drag(dragged, c.centre, slotMiddle, [&](const Tab* t) { return centre.at(t); });
        QStringList passedNames;
        for (const Tab* t : passed)
            passedNames << t->fullPath();
        EXPECT_EQ(f.order(), c.order) << c.dragged << " to " << c.centre;
        EXPECT_EQ(passedNames, c.passed) << c.dragged << " to " << c.centre;
    }
}

} // namespace
