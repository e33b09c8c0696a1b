/*
 * Holds the rows of a search that may have very many hits, and makes a node only for a row that is
 * asked for. Hits lie in batches in the order found and are numbered across them; sorting and
 * removing change only m_Order, the list of hit numbers by row. Made nodes are kept by hit number,
 * so they stay valid when rows move. nodes() turns everything into a plain node list, after which
 * the other methods work on that list until takeAll() empties the object.
 */
#include "files/screens/GISearchRows.h"

#include "files/screens/GITreeNodeBase.h"
#include "platform/core/MemoryPages.h"

#include <algorithm>
#include <atomic>
#include <numeric>

// Every new object takes the next number, starting at 1; the atomic keeps numbers distinct across
// threads.
GISearchRows::GISearchRows()
{
    static std::atomic<quint64> last{0};
    m_Id = ++last;
}

// Needs an index below m_Hits. With batch starts 0, 100 and 250, index 120 finds 250 as the first
// larger start, so it is entry 20 of the second batch.
std::pair<const CFileSearchHits*, size_t> GISearchRows::hit(quint32 index) const
{
    const auto after = std::upper_bound(m_BatchStart.begin(), m_BatchStart.end(), size_t(index));
    const size_t batch = size_t(after - m_BatchStart.begin()) - 1;
    return {&m_Batches[batch], index - m_BatchStart[batch]};
}

GISearchRows::Node GISearchRows::at(size_t row)
{
    if (row >= size())
        return nullptr;
    if (m_AllMade)
        return m_Nodes[row];
    const quint32 index = hitOfRow(row);
    // Creates an empty slot on first use, which is filled below and reused later.
    Node& node = m_Made[index];
    if (!node) {
        const auto [hits, i] = hit(index);
        node = GITreeNodeBase::createWithName(hits->nameAt(i).toString(), hits->folderAt(i));
    }
    return node;
}

// Builds the path from the hit when no node exists, so listing paths makes no nodes.
QString GISearchRows::pathAt(size_t row) const
{
    if (row >= size())
        return {};
    if (m_AllMade)
        return m_Nodes[row]->absolutePath();
    if (const auto made = m_Made.find(hitOfRow(row)); made != m_Made.end())
        return made->second->absolutePath();
    const auto [hits, i] = hit(hitOfRow(row));
    QString path = hits->folderAt(i);
    path.append(QLatin1Char('/')).append(hits->nameAt(i));
    return path;
}

QStringList GISearchRows::paths() const
{
    QStringList out;
    out.reserve(qsizetype(size()));
    for (size_t r = 0; r < size(); ++r)
        out.append(pathAt(r));
    return out;
}

void GISearchRows::append(CFileSearchHits&& hits)
{
    if (hits.empty())
        return;
    if (m_AllMade) {
        m_Nodes.reserve(m_Nodes.size() + hits.size());
        for (size_t i = 0; i < hits.size(); ++i)
            m_Nodes.push_back(GITreeNodeBase::createWithName(hits.nameAt(i).toString(), hits.folderAt(i)));
        return;
    }
    // Once there is an order, new hits go to its end: with 100 hits so far, three more add 100,
    // 101 and 102. This and the batch start need m_Hits before it grows.
    if (m_Reordered)
        for (size_t i = 0; i < hits.size(); ++i)
            m_Order.push_back(quint32(m_Hits + i));
    m_BatchStart.push_back(m_Hits);
    m_Hits += hits.size();
    m_Batches.push_back(std::move(hits));
    hits = {};
}

bool GISearchRows::applyFoundOrder(std::vector<quint32>&& order)
{
    // An order worked out for an earlier number of hits no longer fits and is refused.
    if (!inFoundOrder() || order.size() != m_Hits)
        return false;
    m_Order = std::move(order);
    m_Reordered = true;
    return true;
}

void GISearchRows::sort(const QList<CFileSort::Descriptor>& by)
{
    if (by.isEmpty() || size() < 2)
        return;
    // Sorting by more than names needs the nodes' attributes, so all nodes are made.
    if (m_AllMade || CFileSort::needsAttributes(by)) {
        CFileSort::sort(nodes(), by);
        return;
    }
    const size_t n = size();
    std::vector<QStringView> names;
    platform::MemoryPages::reserve(names, n);
    for (size_t r = 0; r < n; ++r) {
        const auto made = m_Made.find(hitOfRow(r));
        if (made != m_Made.end()) {
            names.push_back(made->second->filename());
        } else {
            const auto [hits, i] = hit(hitOfRow(r));
            names.push_back(hits->nameAt(i));
        }
    }
    std::vector<quint32> order = CFileSort::sortedOrderOfNames(names, by);
    // The sort returns row numbers, which become hit numbers: rows holding hits 5, 2, 9 and a
    // result 2, 0, 1 give 9, 5, 2. m_Order is replaced only afterwards, as hitOfRow still needs
    // the old one.
    for (quint32& r : order)
        r = hitOfRow(r);
    m_Order = std::move(order);
    m_Reordered = true;
}

GISearchRows::NodeList& GISearchRows::nodes()
{
    if (!m_AllMade) {
        NodeList all;
        platform::MemoryPages::reserve(all, size());
        for (size_t r = 0; r < size(); ++r)
            all.push_back(at(r));
        m_Nodes = std::move(all);
        m_Made.clear();
        // Set last, because at() in the loop must still read the hits.
        m_AllMade = true;
    }
    return m_Nodes;
}

// Moves the contents out, so the caller decides when they are freed. The reset also gives this
// object a new number.
std::shared_ptr<GISearchRows::Held> GISearchRows::takeAll()
{
    auto held = std::make_shared<Held>();
    held->batches = std::move(m_Batches);
    held->order = std::move(m_Order);
    held->made = std::move(m_Made);
    held->nodes = std::move(m_Nodes);
    *this = GISearchRows();
    return held;
}

bool GISearchRows::refreshMade()
{
    if (m_AllMade) {
        const auto before = m_Nodes.size();
        std::erase_if(m_Nodes, [](const Node& node) { return !node->refreshProperties(); });
        return m_Nodes.size() != before;
    }
    std::vector<quint32> gone;
    for (const auto& [index, node] : m_Made)
        if (!node->refreshProperties())
            gone.push_back(index);
    // removeHits searches this list by halving, so it must be sorted.
    std::sort(gone.begin(), gone.end());
    return removeHits(gone);
}

bool GISearchRows::removeHits(const std::vector<quint32>& gone)
{
    if (gone.empty() || m_AllMade)
        return false;
    if (!m_Reordered) {
        // Without an order yet, the found order is written out first: of 4 hits with hit 1 gone,
        // 0, 2, 3 remain. The batches stay whole, so hit numbers do not shift.
        m_Order.resize(m_Hits);
        std::iota(m_Order.begin(), m_Order.end(), quint32(0));
        m_Reordered = true;
    }
    const auto before = m_Order.size();
    std::erase_if(m_Order, [&](quint32 hit) { return std::binary_search(gone.begin(), gone.end(), hit); });
    for (const quint32 hit : gone)
        m_Made.erase(hit);
    return m_Order.size() != before;
}
