/*
 * Stores parser units in chunks, where a unit's place in the text is its stored location plus the
 * delta of its chunk. Lookups, removals, insertions and moves start from one binary search, which
 * relies on ascending locations and on no chunk being empty. Units leave through copies with the
 * delta added, and units coming in have it taken off or meet a chunk whose delta was first worked
 * into its items. The continued line starts and rest points are separate sorted vectors: changing
 * the units does not touch them, so a caller has to remove, move and insert their positions as
 * well.
 */
#include "editor/engine/CParserUnitList.h"

#include <algorithm>

void CParserUnitList::clear()
{
    m_chunks.clear();
    m_count = 0;
    m_Continued.clear();
    m_Rests.clear();
}

void CParserUnitList::materialize(Chunk& c)
{
    if (c.delta == 0)
        return;
    for (auto& u : c.items)
        u.addRangeLocation(c.delta);
    c.delta = 0;
}

void CParserUnitList::append(const CParserUnit& unit)
{
    append(CParserUnit(unit));
}

void CParserUnitList::append(CParserUnit&& unit)
{
    if (m_chunks.empty() || m_chunks.back().items.size() >= kChunk) {
        m_chunks.push_back({});
        m_chunks.back().items.reserve(kChunk);
    }
    Chunk& c = m_chunks.back();
    // Takes the chunk's delta off so that adding it on reading gives the place back: with a delta
    // of 5, a unit at 100 is stored as 95.
    unit.addRangeLocation(-c.delta);
    c.items.push_back(std::move(unit));
    ++m_count;
}

CParserUnit CParserUnitList::at(qsizetype index) const
{
    // Walks the chunks, taking each size off the index until it falls inside one. An index past
    // the end gives a default unit; a negative one must not be passed.
    for (const Chunk& c : m_chunks) {
        if (index < qsizetype(c.items.size())) {
            CParserUnit u = c.items[size_t(index)];
            u.addRangeLocation(c.delta);
            return u;
        }
        index -= qsizetype(c.items.size());
    }
    return {};
}

CParserUnit CParserUnitList::last() const
{
    if (m_chunks.empty())
        return {};
    CParserUnit u = m_chunks.back().items.back();
    u.addRangeLocation(m_chunks.back().delta);
    return u;
}

QList<CParserUnit> CParserUnitList::toList() const
{
    QList<CParserUnit> out;
    out.reserve(m_count);
    for (const Chunk& c : m_chunks)
        for (CParserUnit u : c.items) {
            u.addRangeLocation(c.delta);
            out.append(std::move(u));
        }
    return out;
}

CParserUnitList::Pos CParserUnitList::locate(qint64 position, bool strictlyAfter) const
{
    // First chunk whose last unit is at/after (after) the position.
    auto it = std::partition_point(m_chunks.begin(), m_chunks.end(), [&](const Chunk& c) {
        // The search skips chunks that end too early, so the chunk it stops at is sure to hold the
        // wanted unit. When there is none, the answer is the chunk count with offset 0, which
        // callers must check before using it.
        return strictlyAfter ? c.lastLocation() <= position : c.lastLocation() < position;
    });
    if (it == m_chunks.end())
        return {m_chunks.size(), 0};
    // Shifting the position once saves adding the delta to each unit compared: position 120 in a
    // chunk with delta 20 is looked up as 100.
    const qint64 local = position - it->delta;
    auto u = std::partition_point(it->items.begin(), it->items.end(), [&](const CParserUnit& x) {
        return strictlyAfter ? x.location() <= local : x.location() < local;
    });
    return {size_t(it - m_chunks.begin()), size_t(u - it->items.begin())};
}

qsizetype CParserUnitList::indexAtOrAfter(qint64 position) const
{
    const Pos p = locate(position, false);
    qsizetype index = 0;
    // A position after the last unit sums every chunk and so gives the count of units.
    for (size_t c = 0; c < p.chunk; ++c)
        index += qsizetype(m_chunks[c].items.size());
    return index + qsizetype(p.offset);
}

// A chunk that moves as a whole only changes its delta; one cut by the position has its later
// units moved singly. A negative amount must not carry units past those that stay, or the order
// the searches need is lost.
void CParserUnitList::moveLocations(qint64 amount, qint64 position)
{
    if (amount == 0)
        return;
    const Pos p = locate(position, false);
    if (p.chunk >= m_chunks.size())
        return;
    Chunk& first = m_chunks[p.chunk];
    if (p.offset == 0) {
        first.delta += amount;
    } else {
        for (size_t i = p.offset; i < first.items.size(); ++i)
            first.items[i].addRangeLocation(amount);
    }
    for (size_t c = p.chunk + 1; c < m_chunks.size(); ++c)
        m_chunks[c].delta += amount;
}

// Units are chosen by where they start: one that starts before the range and reaches into it
// stays. Chunks left without units are erased, since other methods read the front or back of a
// chunk unchecked.
void CParserUnitList::removeRange(qint64 from, qint64 to, bool includeTo)
{
    if (m_chunks.empty() || to < from)
        return;
    const Pos a = locate(from, false);
    const Pos b = locate(to, includeTo);
    if (a.chunk >= m_chunks.size() || (a.chunk == b.chunk && a.offset >= b.offset))
        return;
    if (a.chunk == b.chunk) {
        auto& items = m_chunks[a.chunk].items;
        items.erase(items.begin() + qptrdiff(a.offset), items.begin() + qptrdiff(b.offset));
        m_count -= qsizetype(b.offset - a.offset);
        if (items.empty())
            m_chunks.erase(m_chunks.begin() + qptrdiff(a.chunk));
        return;
    }
    // Tail of the first chunk, whole chunks between, head of the last.
    auto& head = m_chunks[a.chunk].items;
    // The count is lowered before the erase, while the size of the chunk still includes the units
    // that go.
    m_count -= qsizetype(head.size() - a.offset);
    head.erase(head.begin() + qptrdiff(a.offset), head.end());
    for (size_t c = a.chunk + 1; c < b.chunk; ++c)
        m_count -= qsizetype(m_chunks[c].items.size());
    if (b.chunk < m_chunks.size()) {
        auto& tail = m_chunks[b.chunk].items;
        m_count -= qsizetype(b.offset);
        tail.erase(tail.begin(), tail.begin() + qptrdiff(b.offset));
    }
    // The first chunk stays if it still has units before the cut; otherwise it goes with the
    // chunks between.
    const size_t eraseFrom = head.empty() ? a.chunk : a.chunk + 1;
    size_t eraseTo = std::min(b.chunk, m_chunks.size());
    if (eraseTo < m_chunks.size() && m_chunks[eraseTo].items.empty())
        ++eraseTo;
    m_chunks.erase(m_chunks.begin() + qptrdiff(eraseFrom), m_chunks.begin() + qptrdiff(eraseTo));
}

void CParserUnitList::splitIfLarge(size_t chunk)
{
    // Cut in one pass: a large insertion (a long output appended at once)
    // would otherwise move its tail once per piece.
    Chunk& c = m_chunks[chunk];
    const size_t n = c.items.size();
    if (n <= 2 * kChunk)
        return;
    std::vector<Chunk> pieces;
    pieces.reserve((n - 1) / kChunk);
    // With 1000 units the chunk keeps 256 and the pieces take 256 and 488, as the last 488 are
    // fewer than 512. With 700, a single piece takes the remaining 444.
    for (size_t from = kChunk; from < n; from += kChunk) {
        // The last piece takes a short remainder rather than standing alone.
        const size_t to = n - from < 2 * kChunk ? n : from + kChunk;
        Chunk piece;
        // The units move with their stored locations, so each piece needs the same delta to leave
        // them in place.
        piece.delta = c.delta;
        piece.items.assign(std::make_move_iterator(c.items.begin() + qptrdiff(from)),
                           std::make_move_iterator(c.items.begin() + qptrdiff(to)));
        pieces.push_back(std::move(piece));
        if (to == n)
            break;
    }
    // Must come before the insertion below, which can reallocate the chunks and leave the
    // reference c dangling.
    c.items.erase(c.items.begin() + qptrdiff(kChunk), c.items.end());
    m_chunks.insert(m_chunks.begin() + qptrdiff(chunk) + 1, std::make_move_iterator(pieces.begin()),
                    std::make_move_iterator(pieces.end()));
}

void CParserUnitList::insertUnits(std::vector<CParserUnit>&& units)
{
    if (units.empty())
        return;
    m_count += qsizetype(units.size());
    const Pos p = locate(units.front().location(), false);
    size_t chunk = p.chunk;
    size_t offset = p.offset;
    if (m_chunks.empty()) {
        m_chunks.push_back({});
        chunk = 0;
        offset = 0;
    } else if (chunk >= m_chunks.size()) {
        // Units that belong after all others join the last chunk, which is split afterwards if it
        // grew too large.
        chunk = m_chunks.size() - 1;
        offset = m_chunks[chunk].items.size();
    }
    Chunk& c = m_chunks[chunk];
    // The new units carry places in the text, so the delta has to be zero before they can stand
    // among the stored ones.
    materialize(c);
    c.items.insert(c.items.begin() + qptrdiff(offset), std::make_move_iterator(units.begin()),
                   std::make_move_iterator(units.end()));
    splitIfLarge(chunk);
}

bool CParserUnitList::unitCovering(qint64 position, CParserUnit* out) const
{
    // Finds the first unit that starts after the position and steps back one, into the previous
    // chunk if needed. With units at [0, 5) and [10, 12), position 4 is covered by the first,
    // while position 5 is not, as the end is exclusive.
    const Pos p = locate(position, true);
    size_t c = p.chunk;
    size_t i = p.offset;
    if (i == 0) {
        if (c == 0)
            return false;
        --c;
        i = m_chunks[c].items.size();
    }
    CParserUnit u = m_chunks[c].items[i - 1];
    u.addRangeLocation(m_chunks[c].delta);
    if (u.end() <= position)
        return false;
    if (out)
        *out = u;
    return true;
}

bool CParserUnitList::growUnitCovering(qint64 position, qint64 amount)
{
    const Pos p = locate(position, true);
    size_t c = p.chunk;
    size_t i = p.offset;
    if (i == 0) {
        if (c == 0)
            return false;
        --c;
        i = m_chunks[c].items.size();
    }
    CParserUnit& u = m_chunks[c].items[i - 1];
    if (u.end() + m_chunks[c].delta <= position)
        return false;
    // Only the length changes, so the order holds; the units behind keep their places until
    // moveLocations shifts them.
    u.addLength(amount);
    return true;
}

bool CParserUnitList::isContinuedLineStart(qint64 position) const
{
    return std::binary_search(m_Continued.begin(), m_Continued.end(), position);
}

namespace {
// Positions kept sorted: those in [from, to) go, those from `position` on
// move, and a sorted run goes in at its place.
void removePositions(std::vector<qint64>& sorted, qint64 from, qint64 to)
{
    // The second search starts at the first result, so a range with its end before its start
    // removes nothing.
    auto a = std::lower_bound(sorted.begin(), sorted.end(), from);
    auto b = std::lower_bound(a, sorted.end(), to);
    sorted.erase(a, b);
}

void movePositions(std::vector<qint64>& sorted, qint64 amount, qint64 position)
{
    for (auto it = std::lower_bound(sorted.begin(), sorted.end(), position); it != sorted.end(); ++it)
        *it += amount;
}

void insertPositions(std::vector<qint64>& sorted, const std::vector<qint64>& positions)
{
    if (positions.empty())
        return;
    // The place is found for the first position only and the whole run goes in there, so the run
    // must be sorted and fit before the next kept position.
    auto at = std::lower_bound(sorted.begin(), sorted.end(), positions.front());
    sorted.insert(at, positions.begin(), positions.end());
}
} // namespace

void CParserUnitList::removeContinued(qint64 from, qint64 to)
{
    removePositions(m_Continued, from, to);
}

void CParserUnitList::moveContinued(qint64 amount, qint64 position)
{
    movePositions(m_Continued, amount, position);
}

void CParserUnitList::insertContinued(const std::vector<qint64>& positions)
{
    insertPositions(m_Continued, positions);
}

bool CParserUnitList::isRestPoint(qint64 position) const
{
    return std::binary_search(m_Rests.begin(), m_Rests.end(), position);
}

qint64 CParserUnitList::restPointAtOrBefore(qint64 position) const
{
    // Finds the first rest point after the position and takes the one before it: with 0, 40 and
    // 90, position 89 gives 40 and position 90 gives 90.
    const auto it = std::upper_bound(m_Rests.begin(), m_Rests.end(), position);
    return it == m_Rests.begin() ? -1 : *(it - 1);
}

void CParserUnitList::removeRestPoints(qint64 from, qint64 to)
{
    removePositions(m_Rests, from, to);
}

void CParserUnitList::moveRestPoints(qint64 amount, qint64 position)
{
    movePositions(m_Rests, amount, position);
}

void CParserUnitList::insertRestPoints(const std::vector<qint64>& positions)
{
    insertPositions(m_Rests, positions);
}
