/*
 * Keeps the observers in one list under a lock and calls those registered for a posted name.
 * Handlers run on copied entries with the lock released, so they can add or remove observers or
 * post again.
 */
#include "platform/NotificationCenter.h"

#include "platform/MainThread.h"

#include <QMutex>

namespace platform {

namespace {
QRecursiveMutex g_observersLock;
}

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject* context, const QString& name, Handler handler)
{
    QMutexLocker lock(&g_observersLock);
    // Registering the same context and name twice makes two entries, and both are called.
    m_entries.append({context, name, std::move(handler), m_nextId++});
}

void NotificationCenter::removeObserver(QObject* context, const QString& name)
{
    QMutexLocker lock(&g_observersLock);
    m_entries.removeIf([&](const Entry& e) {
        return e.context == context && (name.isEmpty() || e.name == name);
    });
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo)
{
    QList<Entry> targets;
    {
        QMutexLocker lock(&g_observersLock);
        m_entries.removeIf([](const Entry& e) { return e.context.isNull(); });
        for (const Entry& e : m_entries)
            if (e.name == name)
                targets.append(e);
    }
    // An earlier handler may have removed a later observer or destroyed its context, so each entry
    // is looked up again by its id just before its call.
    for (const Entry& e : targets) {
        bool still = false;
        {
            QMutexLocker lock(&g_observersLock);
            for (const Entry& cur : m_entries)
                if (cur.id == e.id) { still = !cur.context.isNull(); break; }
        }
        if (still)
            e.handler(userInfo);
    }
}

void NotificationCenter::postOnMain(const QString& name, const QVariantMap& userInfo)
{
    MainThread::post([this, name, userInfo] { post(name, userInfo); });
}

} // namespace platform
