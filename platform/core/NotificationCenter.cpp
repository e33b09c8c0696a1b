#include "platform/core/NotificationCenter.h"

#include "platform/core/MainThread.h"

#include <QMutex>
#include <QThread>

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
    if (!context)
        return;
    QMutexLocker lock(&g_observersLock);
    const quint64 id = m_nextId++;
    // Runs on the thread that destroys the context, before its memory goes:
    // a poster holding the lock either reaches the context first (and its
    // queued notice is dropped with it) or no longer finds the observer.
    QMetaObject::Connection destroyed =
        QObject::connect(context, &QObject::destroyed, [this, id] { forget(id); });
    m_entries.append({context, name, std::move(handler), id, destroyed});
}

void NotificationCenter::removeObserver(QObject* context, const QString& name)
{
    QMutexLocker lock(&g_observersLock);
    m_entries.removeIf([&](const Entry& e) {
        if (e.context != context || (!name.isEmpty() && e.name != name))
            return false;
        QObject::disconnect(e.destroyed);
        return true;
    });
}

void NotificationCenter::forget(quint64 id)
{
    QMutexLocker lock(&g_observersLock);
    m_entries.removeIf([id](const Entry& e) { return e.id == id; });
}

NotificationCenter::Handler NotificationCenter::handlerOf(quint64 id) const
{
    QMutexLocker lock(&g_observersLock);
    for (const Entry& e : m_entries) {
        if (e.id == id)
            return e.context ? e.handler : Handler();
    }
    return {};
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo)
{
    QList<quint64> here;
    {
        QMutexLocker lock(&g_observersLock);
        QThread* current = QThread::currentThread();
        for (const Entry& e : m_entries) {
            if (e.name != name)
                continue;
            // Read once: the context's thread may be destroying it right now
            // (it then waits in forget() for this lock, its memory intact).
            QObject* context = e.context.data();
            if (!context)
                continue;
            if (context->thread() == current) {
                here.append(e.id);
                continue;
            }
            const quint64 id = e.id;
            QMetaObject::invokeMethod(
                context,
                [this, id, userInfo] {
                    if (const Handler handler = handlerOf(id))
                        handler(userInfo);
                },
                Qt::QueuedConnection);
        }
    }
    // Handlers on this thread run without the lock: they may add and remove
    // observers, and one removed by an earlier handler is skipped.
    for (quint64 id : here) {
        if (const Handler handler = handlerOf(id))
            handler(userInfo);
    }
}

void NotificationCenter::postOnMain(const QString& name, const QVariantMap& userInfo)
{
    MainThread::post([this, name, userInfo] { post(name, userInfo); });
}

} // namespace platform
