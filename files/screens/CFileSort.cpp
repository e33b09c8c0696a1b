#include "files/screens/CFileSort.h"

#include "files/screens/GITreeNodeBase.h"
#include "foundation/engine/CPropertyFile.h"

#include <QVariantMap>

#include <algorithm>

namespace {
const QString kFile = QStringLiteral("fileSystemData.plist");

int directed(bool ascending, int cmp)
{
    return ascending ? cmp : -cmp;
}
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

// Keys side by side with their position, so the sort walks one array.
struct CFileSort::Entry {
    QStringView extension;
    QStringView name;
    // The first units of each, in order as numbers (see prefixKey): four
    // of the extension, eight of the name (names often share four).
    quint64 extensionKey = 0;
    quint64 nameKey[2] = {0, 0};
    qint64 date = 0;
    quint64 size = 0;
    size_t at = 0;
};

bool CFileSort::needsAttributes(const QList<Descriptor>& by)
{
    return std::any_of(by.begin(), by.end(), [](const Descriptor& d) { return d.key == Key::Date || d.key == Key::Size; });
}

std::vector<size_t> CFileSort::sortedOrder(const std::vector<GITreeNodeBase*>& nodes, const QList<Descriptor>& by)
{
    const bool needAttributes = needsAttributes(by);
    std::vector<Entry> entries(nodes.size());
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
    std::vector<Entry> entries(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        entries[i].name = names[i];
    return order(entries, by);
}

namespace {

constexpr qsizetype kKeyUnits = 4;

// kKeyUnits code units from `from` on as one number, the first highest,
// padded with zeros (no name holds a zero): two keys compare as those
// units do.
quint64 prefixKey(QStringView s, qsizetype from = 0)
{
    quint64 key = 0;
    for (qsizetype i = from; i < from + kKeyUnits; ++i)
        key = (key << 16) | (i < s.size() ? quint64(s.utf16()[i]) : 0);
    return key;
}

// QStringView::compare with Qt::CaseSensitive (UTF-16 code units in order):
// the keys of the first keys * kKeyUnits units decide most pairs, the units
// after them the rest.
int compareUnits(QStringView a, const quint64* aKeys, QStringView b, const quint64* bKeys, qsizetype keys)
{
    for (qsizetype k = 0; k < keys; ++k)
        if (aKeys[k] != bKeys[k])
            return aKeys[k] < bKeys[k] ? -1 : 1;
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    for (qsizetype i = keys * kKeyUnits; i < n; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

} // namespace

std::vector<size_t> CFileSort::order(std::vector<Entry>& entries, const QList<Descriptor>& by)
{
    const bool needExtension = std::any_of(by.begin(), by.end(), [](const Descriptor& d) { return d.key == Key::Type; });
    std::vector<QString> lowered(needExtension ? entries.size() : 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        Entry& e = entries[i];
        e.at = i;
        e.nameKey[0] = prefixKey(e.name);
        e.nameKey[1] = prefixKey(e.name, kKeyUnits);
        if (needExtension) {
            e.extension = extensionOf(e.name, lowered[i]);
            e.extensionKey = prefixKey(e.extension);
        }
    }
    // Equal keys keep their listing order: the position decides last, which
    // makes the plain sort stable.
    std::sort(entries.begin(), entries.end(), [&by](const Entry& a, const Entry& b) {
        for (const Descriptor& d : by) {
            int cmp = 0;
            switch (d.key) {
            case Key::Type:
                cmp = compareUnits(a.extension, &a.extensionKey, b.extension, &b.extensionKey, 1);
                break;
            case Key::Name:
                cmp = compareUnits(a.name, a.nameKey, b.name, b.nameKey, 2);
                break;
            case Key::Date:
                cmp = a.date < b.date ? -1 : a.date > b.date ? 1 : 0;
                break;
            case Key::Size:
                cmp = a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
                break;
            }
            if (cmp != 0)
                return directed(d.ascending, cmp) < 0;
        }
        return a.at < b.at;
    });
    std::vector<size_t> positions(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        positions[i] = entries[i].at;
    return positions;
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
