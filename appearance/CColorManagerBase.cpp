/*
 * Holds colours in a map by integer key and mirrors that map to a property list file. Edits stay
 * in memory unless the caller asks for a save, and a save writes the whole table, so a run of
 * edits needs only one at the end. With an empty name from getSaveName there is no file: save
 * returns false and load leaves the table alone.
 */
#include "appearance/CColorManagerBase.h"

#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CPropertyFile.h"

#include <QVariantList>
#include <QVariantMap>

void CColorManagerBase::setKey(int key, const QColor& value, bool andIsSave)
{
    m_Table.insert(key, value);
    if (andIsSave)
        save();
}

void CColorManagerBase::removeOneKey(int key, bool andIsSave)
{
    m_Table.remove(key);
    if (andIsSave)
        save();
}

void CColorManagerBase::clearAllColor(bool andIsSave)
{
    m_Table.clear();
    if (andIsSave)
        save();
}

QColor CColorManagerBase::getColor(int key) const
{
    const auto it = m_Table.constFind(key);
    if (it != m_Table.constEnd())
        return *it;
    // The fallback is not put into the table, so hasColor stays false for this key.
    return CSkinManager::getSkinManager()->textOrRandomColor();
}

QString CColorManagerBase::savePath() const
{
    const QString name = getSaveName();
    return name.isEmpty() ? QString() : CFunction::getSaveColorFullPath(name);
}

bool CColorManagerBase::save() const
{
    const QString path = savePath();
    if (path.isEmpty())
        return false;
    QVariantMap out;
    // Keys go out as text: key 7 in pure red becomes "7": [1, 0, 0].
    for (auto it = m_Table.constBegin(); it != m_Table.constEnd(); ++it)
        out.insert(QString::number(it.key()), QVariantList{it->redF(), it->greenF(), it->blueF()});
    return CPropertyFile::writePropertyToFile_andFullPath(out, path);
}

void CColorManagerBase::load()
{
    const QString path = savePath();
    if (path.isEmpty())
        return;
    const QVariantMap in = CPropertyFile::readSettingsFromFullFile(path, QMetaType::QVariantMap).toMap();
    // The file replaces the table and is not merged into it; if the read gives no map, the table
    // ends up empty.
    m_Table.clear();
    for (auto it = in.constBegin(); it != in.constEnd(); ++it) {
        bool ok = false;
        const int key = it.key().toInt(&ok);
        if (!ok)
            continue;
        const QVariantList parts = it.value().toList();
        QColor color = Qt::white;
        if (parts.size() >= 3)
            color = QColor::fromRgbF(float(qBound(0.0, parts[0].toDouble(), 1.0)), float(qBound(0.0, parts[1].toDouble(), 1.0)),
                                     float(qBound(0.0, parts[2].toDouble(), 1.0)));
        m_Table.insert(key, color);
    }
}
