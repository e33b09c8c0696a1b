#pragma once
#include "files/screens/CFileSearch.h"

#include <QStringList>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class GITreeNodeBase;

// The rows of a search: its hits kept as the walk handed them over, shown in
// the order found or in an order of them, and a row's node made the first
// time it is asked for (a list of a million hits draws a screenful). The few
// commands that change every row take them all as nodes (nodes()); from then
// on that list is the rows.
class GISearchRows {
public:
    using Node = std::shared_ptr<GITreeNodeBase>;
    using NodeList = std::vector<Node>;

    GISearchRows();
    GISearchRows(GISearchRows&&) noexcept = default;
    GISearchRows& operator=(GISearchRows&&) noexcept = default;

    size_t size() const { return m_AllMade ? m_Nodes.size() : m_Reordered ? m_Order.size() : m_Hits; }
    bool empty() const { return size() == 0; }
    // The node of a row (the same one at every call); null past the end.
    Node at(size_t row);
    // The path of a row, its node made or not.
    QString pathAt(size_t row) const;
    QStringList paths() const;

    // The hits become rows at the end.
    void append(CFileSearchHits&& hits);
    // The rows are still every hit in the order found: an order of the walk
    // applies to them.
    bool inFoundOrder() const { return !m_AllMade && !m_Reordered; }
    // Shows the rows in this order: positions of the rows as found, each
    // once. False (nothing changed) when the rows are no longer as found or
    // the order is not of them all.
    bool applyFoundOrder(std::vector<quint32>&& order);
    // Sorts the rows, stable; by names alone without making nodes when the
    // order reads no attributes.
    void sort(const QList<CFileSort::Descriptor>& by);

    // Every row as a node, each made now; edits of this list are edits of
    // the rows.
    NodeList& nodes();

    // Names these rows apart from the rows of every other search.
    quint64 id() const { return m_Id; }
    // Whether every row is a node now (see nodes()).
    bool allMade() const { return m_AllMade; }
    // Refreshes the rows whose nodes are made; those gone from the disk
    // are removed. Answers whether any row was removed.
    bool refreshMade();
    // The hits so far, shared, for a look at the disk on another thread
    // (their indices stay: hits are only added).
    std::vector<CFileSearchHits> hitBatches() const { return m_Batches; }
    // Removes the rows of these hits (sorted indices of hits); answers
    // whether any row went. Not for rows that are all made.
    bool removeHits(const std::vector<quint32>& gone);

    // Everything the rows held, in an object that may be destroyed on any
    // thread; the rows are left empty.
    struct Held;
    std::shared_ptr<Held> takeAll();

private:
    // The block holding a hit and its place there.
    std::pair<const CFileSearchHits*, size_t> hit(quint32 index) const;
    quint32 hitOfRow(size_t row) const { return m_Reordered ? m_Order[row] : quint32(row); }

    // The hits in the batches they came in, and the index of each batch's first.
    quint64 m_Id = 0;
    std::vector<CFileSearchHits> m_Batches;
    std::vector<size_t> m_BatchStart;
    size_t m_Hits = 0;
    // Row -> hit, once the rows are no longer every hit in the order found
    // (m_Reordered).
    std::vector<quint32> m_Order;
    bool m_Reordered = false;
    std::unordered_map<quint32, Node> m_Made;
    bool m_AllMade = false;
    NodeList m_Nodes;
};

struct GISearchRows::Held {
    std::vector<CFileSearchHits> batches;
    std::vector<quint32> order;
    std::unordered_map<quint32, Node> made;
    NodeList nodes;
};
