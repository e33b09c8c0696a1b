#include "files/CFileSort.h"

#include "files/GITreeNodeBase.h"
#include "foundation/CPropertyFile.h"

#include <QVariantMap>

namespace {
const QString kFile = QStringLiteral("fileSystemData.plist");

int order(bool ascending, int cmp)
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

void CFileSort::touchProperties(GITreeNodeBase& node)
{
    node.properties();
}

int CFileSort::compare(GITreeNodeBase& a, GITreeNodeBase& b, const QList<Descriptor>& by)
{
    for (const Descriptor& d : by) {
        int cmp = 0;
        switch (d.key) {
        case Key::Type:
            cmp = a.fileExtension().compare(b.fileExtension(), Qt::CaseSensitive);
            break;
        case Key::Name:
            cmp = a.filename().compare(b.filename(), Qt::CaseSensitive);
            break;
        case Key::Date: {
            const qint64 x = a.modificationDate().isValid() ? a.modificationDate().toMSecsSinceEpoch() : 0;
            const qint64 y = b.modificationDate().isValid() ? b.modificationDate().toMSecsSinceEpoch() : 0;
            cmp = x < y ? -1 : x > y ? 1 : 0;
            break;
        }
        case Key::Size: {
            const quint64 x = a.fileSize(), y = b.fileSize();
            cmp = x < y ? -1 : x > y ? 1 : 0;
            break;
        }
        }
        if (cmp != 0)
            return order(d.ascending, cmp);
    }
    return 0;
}

CFileSort::States CFileSort::load()
{
    States s;
    const QVariantMap map = CPropertyFile::readPropertyFromFile(kFile).toMap();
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
