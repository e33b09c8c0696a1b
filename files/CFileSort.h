#pragma once
#include <QList>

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
    struct States {
        int type = 1;
        int name = 1;
        int date = 0;
        int size = 0;
        bool operator==(const States&) const = default;
    };

    // The descriptors of the states, always in the order type, name, date,
    // size; a state other than 1 or 2 adds nothing.
    static QList<Descriptor> descriptors(const States& states);
    // 0 -> 1 -> 2 -> 0; any other value -> 0.
    static int nextState(int state);

    // Compares by the first descriptor, ties by the next: <0, 0 or >0.
    static int compare(GITreeNodeBase& a, GITreeNodeBase& b, const QList<Descriptor>& by);
    // A stable sort of nodes (keeps listing order among equals).
    template<class T>
    static void sort(std::vector<std::shared_ptr<T>>& nodes, const QList<Descriptor>& by)
    {
        if (by.isEmpty() || nodes.size() < 2)
            return;
        prefetch(nodes, by);
        std::stable_sort(nodes.begin(), nodes.end(), [&by](const std::shared_ptr<T>& a, const std::shared_ptr<T>& b) {
            return compare(*a, *b, by) < 0;
        });
    }

    // The states saved in the document folder; defaults for missing keys.
    static States load();
    static bool save(const States& states);

private:
    template<class T>
    static void prefetch(std::vector<std::shared_ptr<T>>& nodes, const QList<Descriptor>& by)
    {
        // Attributes are read once per node before the comparisons.
        for (const Descriptor& d : by)
            if (d.key == Key::Date || d.key == Key::Size) {
                for (const auto& n : nodes)
                    touchProperties(*n);
                return;
            }
    }
    static void touchProperties(GITreeNodeBase& node);
};
