/*
 * Keeps a reading position for each title and the list of files to reopen, in one instance that is
 * loaded on first use and shared by the static methods. A change to either writes the whole state
 * again. m_BookMarkDataKeys runs from the oldest title to the newest and decides which position is
 * dropped, so it has to change together with m_BookMarkDatas.
 */
#include "editor/text/CReadBookMarkData.h"

#include "foundation/engine/CPropertyFile.h"
#include "platform/core/FileWriteQueue.h"

#include <QVariantMap>

namespace {
const char* const kBookmarkFile = "bookmarkdata.plist";
CReadBookMarkData* g_instance = nullptr;
} // namespace

CReadBookMarkData* CReadBookMarkData::getReadBookMarkData()
{
    if (!g_instance) {
        g_instance = new CReadBookMarkData;
        g_instance->load();
    }
    return g_instance;
}

void CReadBookMarkData::resetForTesting()
{
    // Writes still waiting must land first, or the next load could read an older file.
    waitForSaves();
    delete g_instance;
    g_instance = nullptr;
}

void CReadBookMarkData::addOneBookMarkData(const QString& title, const platform::TextRange& range)
{
    if (title.isEmpty())
        return;
    CReadBookMarkData* d = getReadBookMarkData();
    d->m_BookMarkDatas.insert(title, range.toString());
    // Removing and appending moves a known title to the newest end without a duplicate. A 16th
    // title makes the size 16, above the limit of 15, so the oldest is taken from the front and
    // its position goes too.
    d->m_BookMarkDataKeys.removeAll(title);
    d->m_BookMarkDataKeys.append(title);
    if (d->m_BookMarkDataKeys.size() > kMaxTitles)
        d->m_BookMarkDatas.remove(d->m_BookMarkDataKeys.takeFirst());
    d->save();
}

platform::TextRange CReadBookMarkData::getOneFileRange(const QString& title)
{
    if (title.isEmpty())
        return {};
    // value() adds no entry for an unknown title; fromString then gets an empty string.
    return platform::TextRange::fromString(getReadBookMarkData()->m_BookMarkDatas.value(title));
}

void CReadBookMarkData::setNeedAutoOpenPath(const QStringList& paths)
{
    // An empty list is ignored, so the files stored before stay in place.
    if (paths.isEmpty())
        return;
    CReadBookMarkData* d = getReadBookMarkData();
    d->m_NeedAutoOpenFiles = paths;
    d->save();
}

QStringList CReadBookMarkData::getNeedAutoOpenPath()
{
    return getReadBookMarkData()->m_NeedAutoOpenFiles;
}

void CReadBookMarkData::save()
{
    // The write happens later, so it works on this copy and does not see changes made to the
    // members meanwhile.
    QVariantMap datas;
    for (auto it = m_BookMarkDatas.cbegin(); it != m_BookMarkDatas.cend(); ++it)
        datas.insert(it.key(), it.value());
    const QVariantMap root{
        {QStringLiteral("datas"), datas},
        {QStringLiteral("keys"), QVariant(m_BookMarkDataKeys)},
        {QStringLiteral("openfiles"), QVariant(m_NeedAutoOpenFiles)},
    };
    // Written off this thread (a write flushed to a busy disk held the main
    // thread for most of a second), in the order asked.
    CPropertyFile::writeSettingsToFile(root, QString::fromLatin1(kBookmarkFile));
}

void CReadBookMarkData::waitForSaves()
{
    platform::FileWriteQueue::waitForWrites();
}

void CReadBookMarkData::load()
{
    const QVariant v = CPropertyFile::readSettingsFromFile(QString::fromLatin1(kBookmarkFile), QMetaType::QVariantMap);
    // Without a valid, filled map the members stay as they are.
    if (!v.isValid() || v.toMap().isEmpty())
        return;
    const QVariantMap root = v.toMap();
    m_BookMarkDataKeys.clear();
    // The list order is the age order that eviction relies on, so it is kept as read; entries that
    // are not strings are skipped.
    for (const QVariant& k : root.value(QStringLiteral("keys")).toList())
        if (k.typeId() == QMetaType::QString)
            m_BookMarkDataKeys.append(k.toString());
    const QVariantMap datas = root.value(QStringLiteral("datas")).toMap();
    for (auto it = datas.cbegin(); it != datas.cend(); ++it)
        m_BookMarkDatas.insert(it.key(), it.value().toString());
    // A missing entry leaves the list alone, while one that is present but empty clears it.
    if (root.contains(QStringLiteral("openfiles"))) {
        m_NeedAutoOpenFiles.clear();
        for (const QVariant& p : root.value(QStringLiteral("openfiles")).toList())
            m_NeedAutoOpenFiles.append(p.toString());
    }
}
