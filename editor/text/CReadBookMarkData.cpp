#include "editor/text/CReadBookMarkData.h"

#include "foundation/engine/CPropertyFile.h"
#include "platform/core/WorkQueue.h"

#include <QCoreApplication>
#include <QMutex>
#include <QVariantMap>

#include <atomic>
#include <utility>

namespace {
const char* const kBookmarkFile = "bookmarkdata.plist";
CReadBookMarkData* g_instance = nullptr;

// Set once the app quits: later saves write at once.
std::atomic<bool> g_BookmarkQuitting{false};

QMutex g_BookmarkHookLock;
std::function<void()> g_BookmarkBeforeWrite;

// Saves run one after another, in the order asked, off the thread that asks
// (a write flushed to a busy disk held the main thread for most of a
// second); the app waits for them before it quits.
platform::WorkQueue& bookmarkWriter()
{
    static platform::WorkQueue* queue = [] {
        auto* q = new platform::WorkQueue(1);
        if (QCoreApplication* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [q] {
                g_BookmarkQuitting = true;
                q->waitForDone();
            });
        return q;
    }();
    return *queue;
}

void writeBookmarks(const QVariantMap& root, const QString& path)
{
    std::function<void()> hook;
    {
        QMutexLocker locker(&g_BookmarkHookLock);
        hook = g_BookmarkBeforeWrite;
    }
    if (hook)
        hook();
    CPropertyFile::writePropertyToFile_andFullPath(root, path);
}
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
    return platform::TextRange::fromString(getReadBookMarkData()->m_BookMarkDatas.value(title));
}

void CReadBookMarkData::setNeedAutoOpenPath(const QStringList& paths)
{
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
    QVariantMap datas;
    for (auto it = m_BookMarkDatas.cbegin(); it != m_BookMarkDatas.cend(); ++it)
        datas.insert(it.key(), it.value());
    const QVariantMap root{
        {QStringLiteral("datas"), datas},
        {QStringLiteral("keys"), QVariant(m_BookMarkDataKeys)},
        {QStringLiteral("openfiles"), QVariant(m_NeedAutoOpenFiles)},
    };
    // The path now: a test may move the home before the write runs.
    const QString path = CPropertyFile::documentsFile(QString::fromLatin1(kBookmarkFile));
    if (!QCoreApplication::instance() || QCoreApplication::closingDown() || g_BookmarkQuitting) {
        // After any still on its way, so that this one lands last.
        bookmarkWriter().waitForDone();
        writeBookmarks(root, path);
        return;
    }
    bookmarkWriter().start([root, path] { writeBookmarks(root, path); });
}

void CReadBookMarkData::waitForSaves()
{
    bookmarkWriter().waitForDone();
}

void CReadBookMarkData::setBeforeWriteForTesting(std::function<void()> hook)
{
    QMutexLocker locker(&g_BookmarkHookLock);
    g_BookmarkBeforeWrite = std::move(hook);
}

void CReadBookMarkData::load()
{
    const QVariant v = CPropertyFile::readSettingsFromFile(QString::fromLatin1(kBookmarkFile), QMetaType::QVariantMap);
    if (!v.isValid() || v.toMap().isEmpty())
        return;
    const QVariantMap root = v.toMap();
    m_BookMarkDataKeys.clear();
    for (const QVariant& k : root.value(QStringLiteral("keys")).toList())
        if (k.typeId() == QMetaType::QString)
            m_BookMarkDataKeys.append(k.toString());
    const QVariantMap datas = root.value(QStringLiteral("datas")).toMap();
    for (auto it = datas.cbegin(); it != datas.cend(); ++it)
        m_BookMarkDatas.insert(it.key(), it.value().toString());
    if (root.contains(QStringLiteral("openfiles"))) {
        m_NeedAutoOpenFiles.clear();
        for (const QVariant& p : root.value(QStringLiteral("openfiles")).toList())
            m_NeedAutoOpenFiles.append(p.toString());
    }
}
