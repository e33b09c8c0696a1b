#include "files/screens/CFileSort.h"

#include "files/screens/GITreeNodeBase.h"
#include "foundation/engine/CPropertyFile.h"
#include "platform/core/MemoryPages.h"
#include "platform/core/WorkQueue.h"

#include <QVariantMap>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace {
const QString kFile = QStringLiteral("fileSystemData.plist");

} // namespace

QList<CFileSort::Descriptor> CFileSort::descriptors(const States& s)
{
    QList<Descriptor> list;
    const std::pair<Key, int> all[] = {{Key::Type, s.type}, {Key::Name, s.name}, {Key::Date, s.date}, {Key::Size, s.size}};
    for (const auto& [key, state] : all)
        if (state == 1 || state == 2)
            list.append({key, state == 1});
    return list;
}

int CFileSort::nextState(int state)
{
    return state == 0 ? 1 : state == 1 ? 2 : 0;
}

namespace {

// The lower-cased extension of a name, as COpenFile::fileExtension gives it;
// a view into the name unless lower-casing changes it (then held in store).
QStringView extensionOf(QStringView name, QString& store)
{
    const char16_t* units = name.utf16();
    bool lower = true;
    for (qsizetype i = name.size() - 1; i > 0; --i) {
        const char16_t c = units[i];
        if (c == u'.') {
            const QStringView ext = name.mid(i + 1);
            if (lower)
                return ext;
            store = ext.toString().toLower();
            return store;
        }
        if (c >= 0x80 || (c >= u'A' && c <= u'Z'))
            lower = false;
    }
    return {};
}

constexpr qsizetype kKeyUnits = 4;

// kKeyUnits code units from `from` on as one number, the first highest,
// padded with zeros (no name holds a zero): two keys compare as those
// units do, and a key holding a zero unit is the text's last.
quint64 prefixKey(QStringView s, qsizetype from)
{
    quint64 key = 0;
    const char16_t* units = s.utf16();
    for (qsizetype i = from; i < from + kKeyUnits; ++i)
        key = (key << 16) | (i < s.size() ? quint64(units[i]) : 0);
    return key;
}

bool holdsZeroUnit(quint64 key)
{
    for (int k = 0; k < kKeyUnits; ++k)
        if (((key >> (16 * k)) & 0xffff) == 0)
            return true;
    return false;
}

struct Slot {
    quint64 key;
    quint32 at;
};

} // namespace

// What an order by date or size reads of an entry.
struct CFileSort::Attributes {
    qint64 date = 0;
    quint64 size = 0;
};

bool CFileSort::needsAttributes(const QList<Descriptor>& by)
{
    return std::any_of(by.begin(), by.end(), [](const Descriptor& d) { return d.key == Key::Date || d.key == Key::Size; });
}

// Sorts by one key of each entry at a time, most significant first: the
// criteria in order, a text by kKeyUnits code units at a time (as
// QStringView::compare, case-sensitive). Only the runs that tie go on to
// the next key, so each text is read a few times in all instead of at each
// of the n log n comparisons of a plain sort, whose reads of texts spread
// over the heap missed the cache; a run is sorted by radix, not compared.
// It holds 32 bytes an entry besides the names (fresh pages are dear).
// Runs share no entries: when asked, the large runs of the first key are
// sorted on the shared work queue too.
class CFileSort::KeySorter {
public:
    KeySorter(const std::vector<QStringView>& names, const std::vector<Attributes>* attributes,
              const QList<Descriptor>& by, bool spread = false)
        : m_Names(names), m_Attributes(attributes), m_By(by), m_Spread(spread)
    {
    }

    std::vector<quint32> sorted()
    {
        const size_t n = m_Names.size();
        platform::MemoryPages::reserve(m_Slots, n);
        for (size_t i = 0; i < n; ++i)
            m_Slots.push_back({0, quint32(i)});
        if (n >= kInsertionBelow) {
            // Each run sorts through its own part of the spare slots.
            platform::MemoryPages::reserve(m_Spare, n);
            m_Spare.resize(n);
        }
        if (!m_By.isEmpty() && n > 1)
            sortRun(0, n, 0, 0, m_Spread && n >= kSpreadFrom);
        std::vector<quint32> positions;
        platform::MemoryPages::reserve(positions, n);
        for (const Slot& slot : m_Slots)
            positions.push_back(slot.at);
        return positions;
    }

private:
    // The word-th key of criterion d of each slot, reversed for a
    // descending one. The names lie all over the heap: each is asked for a
    // few slots ahead of its use.
    void fillKeys(Slot* part, size_t n, qsizetype d, qsizetype word) const
    {
        const Descriptor& by = m_By[d];
        const quint64 flip = by.ascending ? 0 : ~quint64(0);
        const qsizetype from = word * kKeyUnits;
        const QStringView* names = m_Names.data();
        const auto ahead = [&](size_t i) {
            if (i + kViewAhead < n)
                __builtin_prefetch(&names[part[i + kViewAhead].at]);
            if (i + kTextAhead < n) {
                const QStringView next = names[part[i + kTextAhead].at];
                const qsizetype last = next.size() - 1;
                if (last >= 0)
                    __builtin_prefetch(next.utf16() + (by.key == Key::Type ? last : qMin(from, last)));
            }
        };
        switch (by.key) {
        case Key::Type:
            for (size_t i = 0; i < n; ++i) {
                ahead(i);
                QString store;
                part[i].key = prefixKey(extensionOf(names[part[i].at], store), from) ^ flip;
            }
            break;
        case Key::Name:
            for (size_t i = 0; i < n; ++i) {
                ahead(i);
                part[i].key = prefixKey(names[part[i].at], from) ^ flip;
            }
            break;
        case Key::Date:
            for (size_t i = 0; i < n; ++i)
                part[i].key =
                    (m_Attributes ? quint64((*m_Attributes)[part[i].at].date) ^ (quint64(1) << 63) : 0) ^ flip;
            break;
        case Key::Size:
            for (size_t i = 0; i < n; ++i)
                part[i].key = (m_Attributes ? (*m_Attributes)[part[i].at].size : 0) ^ flip;
            break;
        }
    }

    // Entries that share this key share the whole criterion.
    bool endsCriterion(quint64 key, qsizetype d) const
    {
        const Descriptor& by = m_By[d];
        if (by.key == Key::Date || by.key == Key::Size)
            return true;
        return holdsZeroUnit(by.ascending ? key : ~key);
    }

    // Slots [begin, end) tie on every key before (d, word); among equal keys
    // they are in listing order, and stay so (each sort is stable). spread:
    // the runs that tie on this key may go to other threads.
    void sortRun(size_t begin, size_t end, qsizetype d, qsizetype word, bool spread = false)
    {
        Slot* part = m_Slots.data() + begin;
        const size_t n = end - begin;
        fillKeys(part, n, d, word);
        if (n < kInsertionBelow)
            insertionSort(part, n);
        else
            radixSort(part, n);
        std::vector<Run> runs;
        for (size_t run = 0; run < n;) {
            size_t next = run + 1;
            while (next < n && part[next].key == part[run].key)
                ++next;
            if (next - run > 1) {
                Run r{begin + run, begin + next, d, word + 1};
                if (endsCriterion(part[run].key, d))
                    r = {begin + run, begin + next, d + 1, 0};
                if (r.d < m_By.size()) {
                    if (spread)
                        runs.push_back(r);
                    else
                        sortRun(r.begin, r.end, r.d, r.word);
                }
            }
            run = next;
        }
        if (runs.size() == 1 && runs[0].end - runs[0].begin >= kSpreadFrom)
            sortRun(runs[0].begin, runs[0].end, runs[0].d, runs[0].word, true); // one run: spread it
        else if (!runs.empty())
            sortSpread(std::move(runs));
    }

    struct Run {
        size_t begin;
        size_t end;
        qsizetype d;
        qsizetype word;
    };

    // Sorts the runs here and on as many threads of the shared queue as
    // are free: a helper takes the largest run left; this thread takes
    // runs too, so it never waits for a helper that has not started.
    void sortSpread(std::vector<Run> runs)
    {
        std::stable_sort(runs.begin(), runs.end(),
                         [](const Run& a, const Run& b) { return a.end - a.begin > b.end - b.begin; });
        struct Shared {
            std::vector<Run> runs;
            std::atomic<size_t> next{0};
            std::mutex lock;
            std::condition_variable idle;
            int busy = 0; // helpers sorting a run
            KeySorter* sorter = nullptr;
        };
        auto shared = std::make_shared<Shared>();
        shared->runs = std::move(runs);
        shared->sorter = this;
        const auto work = [](Shared& sh, bool helper) {
            for (;;) {
                if (helper) {
                    std::lock_guard<std::mutex> hold(sh.lock);
                    if (!sh.sorter || sh.next.load() >= sh.runs.size())
                        return;
                    ++sh.busy;
                }
                const size_t i = sh.next.fetch_add(1);
                if (i < sh.runs.size()) {
                    const Run& r = sh.runs[i];
                    sh.sorter->sortRun(r.begin, r.end, r.d, r.word);
                }
                if (helper) {
                    std::lock_guard<std::mutex> hold(sh.lock);
                    --sh.busy;
                    sh.idle.notify_all();
                }
                if (i >= sh.runs.size())
                    return;
            }
        };
        const size_t helpers =
            std::min<size_t>(shared->runs.size() - 1, std::max(1u, std::thread::hardware_concurrency()) - 1);
        for (size_t h = 0; h < helpers; ++h)
            if (shared->runs[h].end - shared->runs[h].begin >= kSpreadFrom / 4)
                platform::WorkQueue::shared().start([shared, work] { work(*shared, true); });
        work(*shared, false);
        // Every run is taken: wait for the helpers still sorting one; a
        // helper that starts later finds nothing to do.
        std::unique_lock<std::mutex> hold(shared->lock);
        shared->idle.wait(hold, [&] { return shared->busy == 0; });
        shared->sorter = nullptr;
    }

    static constexpr size_t kInsertionBelow = 48;
    // How many slots ahead a name's view, and its text, are asked for.
    static constexpr size_t kViewAhead = 16;
    static constexpr size_t kTextAhead = 8;
    // Entries from which a sort spreads over threads.
    static constexpr size_t kSpreadFrom = 32768;

    static void insertionSort(Slot* part, size_t n)
    {
        for (size_t i = 1; i < n; ++i) {
            const Slot s = part[i];
            size_t j = i;
            for (; j > 0 && (part[j - 1].key > s.key || (part[j - 1].key == s.key && part[j - 1].at > s.at)); --j)
                part[j] = part[j - 1];
            part[j] = s;
        }
    }

    // By key, a byte at a time from the lowest (stable), skipping the bytes
    // all keys share: a few linear passes instead of n log n comparisons.
    void radixSort(Slot* part, size_t n)
    {
        std::array<std::array<quint32, 256>, 8> counts{};
        for (size_t i = 0; i < n; ++i) {
            const quint64 k = part[i].key;
            for (int b = 0; b < 8; ++b)
                ++counts[size_t(b)][(k >> (8 * b)) & 0xff];
        }
        Slot* from = part;
        Slot* to = m_Spare.data() + (part - m_Slots.data());
        for (int b = 0; b < 8; ++b) {
            std::array<quint32, 256>& count = counts[size_t(b)];
            if (count[(from[0].key >> (8 * b)) & 0xff] == n)
                continue;
            quint32 at = 0;
            for (quint32& c : count)
                at += std::exchange(c, at);
            for (size_t i = 0; i < n; ++i)
                to[count[(from[i].key >> (8 * b)) & 0xff]++] = from[i];
            std::swap(from, to);
        }
        if (from != part)
            std::copy(from, from + n, part);
    }

    const std::vector<QStringView>& m_Names;
    const std::vector<Attributes>* m_Attributes;
    const QList<Descriptor>& m_By;
    const bool m_Spread;
    std::vector<Slot> m_Slots;
    std::vector<Slot> m_Spare;
};

std::vector<size_t> CFileSort::sortedOrder(const std::vector<GITreeNodeBase*>& nodes, const QList<Descriptor>& by)
{
    std::vector<QStringView> names;
    names.reserve(nodes.size());
    for (GITreeNodeBase* node : nodes)
        names.push_back(node->filename());
    std::vector<Attributes> attributes;
    if (needsAttributes(by)) {
        attributes.resize(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            const QDateTime date = nodes[i]->modificationDate();
            attributes[i].date = date.isValid() ? date.toMSecsSinceEpoch() : 0;
            attributes[i].size = nodes[i]->fileSize();
        }
    }
    const std::vector<quint32> sorted = KeySorter(names, attributes.empty() ? nullptr : &attributes, by).sorted();
    return {sorted.begin(), sorted.end()};
}

std::vector<quint32> CFileSort::sortedOrderOfNames(const std::vector<QStringView>& names, const QList<Descriptor>& by,
                                                   bool spread)
{
    return KeySorter(names, nullptr, by, spread).sorted();
}

CFileSort::States CFileSort::load()
{
    States s;
    const QVariantMap map = CPropertyFile::readSettingsFromFile(kFile, QMetaType::QVariantMap).toMap();
    const auto take = [&map](const char* key, int& field) {
        const QVariant v = map.value(QLatin1String(key));
        bool ok = false;
        const int n = v.toInt(&ok);
        if (v.isValid() && ok)
            field = n;
    };
    take("type", s.type);
    take("name", s.name);
    take("date", s.date);
    take("size", s.size);
    return s;
}

bool CFileSort::save(const States& s)
{
    QVariantMap map;
    map.insert(QStringLiteral("type"), s.type);
    map.insert(QStringLiteral("name"), s.name);
    map.insert(QStringLiteral("date"), s.date);
    map.insert(QStringLiteral("size"), s.size);
    return CPropertyFile::writePropertyToFile_andPath(map, kFile);
}
