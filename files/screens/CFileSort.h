#pragma once
#include "files/engine/CFileBrowserState.h"

#include <QList>
#include <QStringView>

#include <memory>
#include <vector>

class GITreeNodeBase;

// The file manager's order: four criteria (type, name, modification date,
// size), each off (0), ascending (1) or descending (2), kept in
// "fileSystemData.plist" as {"type", "name", "date", "size"}.
class CFileSort {
public:
    enum class Key { Type, Name, Date, Size };
    struct Descriptor {
        Key key;
        bool ascending;
        bool operator==(const Descriptor&) const = default;
    };
    using States = CFileBrowserState::SortStates;

    // The descriptors of the states, always in the order type, name, date,
    // size; a state other than 1 or 2 adds nothing.
    static QList<Descriptor> descriptors(const States& states);
    // 0 -> 1 -> 2 -> 0; any other value -> 0.
    static int nextState(int state);

    // A stable sort of nodes (keeps listing order among equals).
    template<class T>
    static void sort(std::vector<std::shared_ptr<T>>& nodes, const QList<Descriptor>& by)
    {
        if (by.isEmpty() || nodes.size() < 2)
            return;
        std::vector<GITreeNodeBase*> raw;
        raw.reserve(nodes.size());
        for (const auto& n : nodes)
            raw.push_back(n.get());
        const std::vector<size_t> order = sortedOrder(raw, by);
        std::vector<std::shared_ptr<T>> sorted;
        sorted.reserve(nodes.size());
        for (size_t i : order)
            sorted.push_back(std::move(nodes[i]));
        nodes = std::move(sorted);
    }
    // The positions of the nodes in sorted order; each key is read once
    // per node.
    static std::vector<size_t> sortedOrder(const std::vector<GITreeNodeBase*>& nodes, const QList<Descriptor>& by);
    // The same for bare names, when the order reads no attributes. spread:
    // a large sort also runs on the shared work queue's threads (never on
    // the main thread, which waits for no worker).
    static std::vector<quint32> sortedOrderOfNames(const std::vector<QStringView>& names, const QList<Descriptor>& by,
                                                   bool spread = false);
    // The order reads the modification date or the size.
    static bool needsAttributes(const QList<Descriptor>& by);

    // The states saved in the document folder; defaults for missing keys.
    static States load();
    static bool save(const States& states);

private:
    struct Attributes;
    class KeySorter;
};
