#pragma once
#include "editor/engine/CParserUnit.h"

#include <QList>
#include <vector>

// The parser units of one text in ascending order of location, kept in
// chunks that each carry a pending shift, so that moving every unit after an
// edit costs one addition per chunk and inserting or removing units touches
// one or two chunks. Also keeps the line starts that a multi-line token or a
// line continuation runs across (the scanner is not at rest there), which
// bound the lines an edit can affect.
class CParserUnitList {
public:
    qsizetype count() const { return m_count; }
    bool isEmpty() const { return m_count == 0; }
    void clear();

    // Appends a unit located at or after the last one.
    void append(const CParserUnit& unit);
    void append(CParserUnit&& unit);
    CParserUnit at(qsizetype index) const;
    CParserUnit last() const;
    QList<CParserUnit> toList() const;

    // Index of the first unit whose location is at or after the position.
    qsizetype indexAtOrAfter(qint64 position) const;
    // Adds the amount to the location of every unit at or after the position.
    void moveLocations(qint64 amount, qint64 position);
    // Removes the units located in [from, to) (to included when asked).
    void removeRange(qint64 from, qint64 to, bool includeTo = false);
    // Inserts units (in order) before the first unit located at or after
    // their first location; they must fit there in order.
    void insertUnits(std::vector<CParserUnit>&& units);

    // Calls f(unit, shift) for the units located in [from, to), in order;
    // a unit's location in the text is unit.location() + shift.
    template <class F> void forEachIn(qint64 from, qint64 to, F&& f) const;
    // Calls f(unit, shift) for the units located before the position,
    // nearest first, while f answers true.
    template <class F> void forEachBackwardBefore(qint64 position, F&& f) const;
    // The unit that covers the position: starts at or before it and ends after it.
    bool unitCovering(qint64 position, CParserUnit* out) const;
    // Makes the unit that covers the position longer by the amount (shorter
    // when negative); false when none covers it.
    bool growUnitCovering(qint64 position, qint64 amount);

    // Line starts the scanner crosses inside a token or a line continuation.
    bool isContinuedLineStart(qint64 position) const;
    const std::vector<qint64>& continuedLineStarts() const { return m_Continued; }
    void removeContinued(qint64 from, qint64 to);
    void moveContinued(qint64 amount, qint64 position);
    void insertContinued(const std::vector<qint64>& positions);
    void appendContinued(qint64 position) { m_Continued.push_back(position); }

    // Token starts where the scanner was as at the start of a text, kept
    // every so many units: a long run of text without units (a line of
    // plain names) still has places near an edit to scan from and stop at.
    bool isRestPoint(qint64 position) const;
    // The last rest point at or before the position, or -1.
    qint64 restPointAtOrBefore(qint64 position) const;
    const std::vector<qint64>& restPoints() const { return m_Rests; }
    void removeRestPoints(qint64 from, qint64 to);
    void moveRestPoints(qint64 amount, qint64 position);
    void insertRestPoints(const std::vector<qint64>& positions);

private:
    struct Chunk {
        qint64 delta = 0;
        std::vector<CParserUnit> items;
        qint64 first() const { return items.front().location() + delta; }
        qint64 lastLocation() const { return items.back().location() + delta; }
    };
    struct Pos {
        size_t chunk;
        size_t offset;
    };
    static constexpr size_t kChunk = 256;

    // First unit located at or after (or, strictly, after) the position.
    Pos locate(qint64 position, bool strictlyAfter) const;
    static void materialize(Chunk& c);
    void splitIfLarge(size_t chunk);

    std::vector<Chunk> m_chunks;
    qsizetype m_count = 0;
    std::vector<qint64> m_Continued;
    std::vector<qint64> m_Rests;
};

template <class F> void CParserUnitList::forEachIn(qint64 from, qint64 to, F&& f) const
{
    Pos p = locate(from, false);
    for (size_t c = p.chunk; c < m_chunks.size(); ++c) {
        const Chunk& ch = m_chunks[c];
        for (size_t i = (c == p.chunk ? p.offset : 0); i < ch.items.size(); ++i) {
            const CParserUnit& u = ch.items[i];
            if (u.location() + ch.delta >= to)
                return;
            f(u, ch.delta);
        }
    }
}

template <class F> void CParserUnitList::forEachBackwardBefore(qint64 position, F&& f) const
{
    Pos p = locate(position, false);
    size_t c = p.chunk;
    size_t i = p.offset;
    while (true) {
        if (i == 0) {
            if (c == 0)
                return;
            --c;
            i = m_chunks[c].items.size();
        }
        --i;
        if (!f(m_chunks[c].items[i], m_chunks[c].delta))
            return;
    }
}
