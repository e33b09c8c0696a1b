#include "files/screens/CFileSort.h"

#include "files/screens/GITreeNodeBase.h"
#include "foundation/engine/CPropertyFile.h"
#include "platform/core/MemoryPages.h"

#include <QVariantMap>

#include <algorithm>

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
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return {};
    const QStringView ext = name.mid(dot + 1);
    for (const QChar c : ext)
        if (c.unicode() >= 0x80 || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            store = ext.toString().toLower();
            return store;
        }
    return ext;
}

} // namespace

// What the sort reads of one entry.
struct CFileSort::Entry {
    QStringView extension;
    QStringView name;
    qint64 date = 0;
    quint64 size = 0;
};

bool CFileSort::needsAttributes(const QList<Descriptor>& by)
{
    return std::any_of(by.begin(), by.end(), [](const Descriptor& d) { return d.key == Key::Date || d.key == Key::Size; });
}

std::vector<size_t> CFileSort::sortedOrder(const std::vector<GITreeNodeBase*>& nodes, const QList<Descriptor>& by)
{
    const bool needAttributes = needsAttributes(by);
    std::vector<Entry> entries;
    platform::MemoryPages::reserve(entries, nodes.size());
    entries.resize(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        Entry& e = entries[i];
        e.name = nodes[i]->filename();
        if (needAttributes) {
            const QDateTime date = nodes[i]->modificationDate();
            e.date = date.isValid() ? date.toMSecsSinceEpoch() : 0;
            e.size = nodes[i]->fileSize();
        }
    }
    return order(entries, by);
}

std::vector<size_t> CFileSort::sortedOrderOfNames(const std::vector<QStringView>& names, const QList<Descriptor>& by)
{
    std::vector<Entry> entries;
    platform::MemoryPages::reserve(entries, names.size());
    entries.resize(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        entries[i].name = names[i];
    return order(entries, by);
}

namespace {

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

// Sorts by one key of each entry at a time, most significant first: the
// criteria in order, a text by kKeyUnits code units at a time (as
// QStringView::compare, case-sensitive). Only the runs that tie go on to
// the next key, so each text is read a few times in all instead of at each
// of the n log n comparisons of a plain sort, whose reads of texts spread
// over the heap missed the cache.
class CFileSort::KeySorter {
public:
    KeySorter(const std::vector<Entry>& entries, const QList<Descriptor>& by) : m_Entries(entries), m_By(by) {}

    std::vector<size_t> sorted()
    {
        platform::MemoryPages::reserve(m_Slots, m_Entries.size());
        for (size_t i = 0; i < m_Entries.size(); ++i)
            m_Slots.push_back({0, quint32(i)});
        if (!m_By.isEmpty())
            sortRun(0, m_Slots.size(), 0, 0);
        std::vector<size_t> positions;
        platform::MemoryPages::reserve(positions, m_Slots.size());
        for (const Slot& slot : m_Slots)
            positions.push_back(slot.at);
        return positions;
    }

private:
    // The word-th key of criterion d, reversed for a descending one.
    quint64 keyOf(const Entry& e, qsizetype d, qsizetype word) const
    {
        const Descriptor& by = m_By[d];
        quint64 key = 0;
        switch (by.key) {
        case Key::Type:
            key = prefixKey(e.extension, word * kKeyUnits);
            break;
        case Key::Name:
            key = prefixKey(e.name, word * kKeyUnits);
            break;
        case Key::Date:
            key = quint64(e.date) ^ (quint64(1) << 63);
            break;
        case Key::Size:
            key = e.size;
            break;
        }
        return by.ascending ? key : ~key;
    }

    // Entries that share this key share the whole criterion.
    bool endsCriterion(quint64 key, qsizetype d) const
    {
        const Descriptor& by = m_By[d];
        if (by.key == Key::Date || by.key == Key::Size)
            return true;
        return holdsZeroUnit(by.ascending ? key : ~key);
    }

    // Slots [begin, end) tie on every key before (d, word).
    void sortRun(size_t begin, size_t end, qsizetype d, qsizetype word)
    {
        for (size_t i = begin; i < end; ++i)
            m_Slots[i].key = keyOf(m_Entries[m_Slots[i].at], d, word);
        // Equal keys keep their listing order: the position decides last.
        std::sort(m_Slots.begin() + qsizetype(begin), m_Slots.begin() + qsizetype(end),
                  [](const Slot& a, const Slot& b) { return a.key != b.key ? a.key < b.key : a.at < b.at; });
        for (size_t run = begin; run < end;) {
            size_t next = run + 1;
            while (next < end && m_Slots[next].key == m_Slots[run].key)
                ++next;
            if (next - run > 1) {
                if (!endsCriterion(m_Slots[run].key, d))
                    sortRun(run, next, d, word + 1);
                else if (d + 1 < m_By.size())
                    sortRun(run, next, d + 1, 0);
            }
            run = next;
        }
    }

    const std::vector<Entry>& m_Entries;
    const QList<Descriptor>& m_By;
    std::vector<Slot> m_Slots;
};

std::vector<size_t> CFileSort::order(std::vector<Entry>& entries, const QList<Descriptor>& by)
{
    const bool needExtension = std::any_of(by.begin(), by.end(), [](const Descriptor& d) { return d.key == Key::Type; });
    // The extensions that lower-casing changes (few); the views point into
    // their texts, which stay where they are when the list grows.
    std::vector<QString> lowered;
    if (needExtension)
        for (Entry& e : entries) {
            QString store;
            e.extension = extensionOf(e.name, store);
            if (!store.isNull()) {
                lowered.push_back(std::move(store));
                e.extension = lowered.back();
            }
        }
    return KeySorter(entries, by).sorted();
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
