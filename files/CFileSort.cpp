/*
 * Turns four sort states into descriptors and works out the row order they ask for. States read by
 * load pass through descriptors, which drops the criteria that are off, and sortedOrder then
 * compares nodes by what is left, earlier descriptors first. The result is a list of positions, so
 * the caller's nodes stay where they are. save writes the same four keys that load looks up, so
 * the two must change together.
 */
#include "files/CFileSort.h"

#include "files/GITreeNodeBase.h"
#include "foundation/CPropertyFile.h"

#include <QVariantMap>

namespace {
const QString kFile = QStringLiteral("fileSystemData.plist");

int directed(bool ascending, int cmp)
{
    // Only the sign counts, so negating reverses the order and leaves a tie at 0.
    return ascending ? cmp : -cmp;
}
} // namespace

QList<CFileSort::Descriptor> CFileSort::descriptors(const States& s)
{
    QList<Descriptor> list;
    // The array's order is the priority. The default states 1, 1, 0, 0 give Type ascending, then
    // Name ascending, so names decide only within one extension.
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

std::vector<size_t> CFileSort::sortedOrder(const std::vector<GITreeNodeBase*>& nodes, const QList<Descriptor>& by)
{
    // Values gathered once per node, because the comparator visits the same node many times. Names
    // are not kept here and are asked for in each comparison.
    struct Keys {
        QString extension;
        qint64 date = 0;
        quint64 size = 0;
    };
    bool needExtension = false, needAttributes = false;
    for (const Descriptor& d : by) {
        needExtension |= d.key == Key::Type;
        needAttributes |= d.key == Key::Date || d.key == Key::Size;
    }
    std::vector<Keys> keys(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (needExtension)
            keys[i].extension = nodes[i]->fileExtension();
        if (needAttributes) {
            const QDateTime date = nodes[i]->modificationDate();
            // An invalid date counts as 0, the same as the epoch.
            keys[i].date = date.isValid() ? date.toMSecsSinceEpoch() : 0;
            keys[i].size = nodes[i]->fileSize();
        }
    }
    std::vector<size_t> order(nodes.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Positions are sorted, not nodes: a result of {2, 0, 1} puts nodes[2] first. Equal nodes keep
    // their input order, and an empty descriptor list gives 0, 1, 2 and so on.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        for (const Descriptor& d : by) {
            int cmp = 0;
            switch (d.key) {
            case Key::Type:
                cmp = keys[a].extension.compare(keys[b].extension, Qt::CaseSensitive);
                break;
            case Key::Name:
                cmp = nodes[a]->filename().compare(nodes[b]->filename(), Qt::CaseSensitive);
                break;
            case Key::Date:
                cmp = keys[a].date < keys[b].date ? -1 : keys[a].date > keys[b].date ? 1 : 0;
                break;
            case Key::Size:
                cmp = keys[a].size < keys[b].size ? -1 : keys[a].size > keys[b].size ? 1 : 0;
                break;
            }
            // The first key that differs decides. Full ties must answer false, since the sort
            // needs a strict ordering.
            if (cmp != 0)
                return directed(d.ascending, cmp) < 0;
        }
        return false;
    });
    return order;
}

CFileSort::States CFileSort::load()
{
    States s;
    const QVariantMap map = CPropertyFile::readSettingsFromFile(kFile, QMetaType::QVariantMap).toMap();
    // A missing or non-numeric value leaves the field at its default. Any integer is accepted, and
    // descriptors later ignores those other than 1 and 2.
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
