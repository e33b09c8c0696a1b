/*
 * Moves calls between threads through Qt's event queues and keeps delayed calls as timers. A
 * delayed call is a single-shot QTimer that is a direct child of its context and carries its key
 * as a dynamic property; cancelling and listing find calls by searching those children, with no
 * separate table. The waiting calls need a running event loop on the receiving thread.
 */
#include "platform/core/MainThread.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>
#include <QVariant>

namespace platform {

namespace {
const char* const kDelayedKey = "tarnvelDelayedKey";
const QString kDelayedDone = QStringLiteral("\x01done");

QObject* mainReceiver()
{
    return QCoreApplication::instance();
}
} // namespace

bool MainThread::isCurrent()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void MainThread::post(std::function<void()> fn, QObject* context)
{
    // With neither a context nor an application object there is no thread to post to, and the call
    // is dropped.
    QObject* target = context ? context : mainReceiver();
    if (!target)
        return;
    if (context && context->thread() != mainReceiver()->thread()) {
        // Keep the call on the main thread, guarded by the context's life.
        QPointer<QObject> guard(context);
        // The guard is tested on the main thread just before the call, since the queued call
        // belongs to the application object and would not be dropped with the context.
        QMetaObject::invokeMethod(mainReceiver(), [guard, fn = std::move(fn)] {
            if (guard)
                fn();
        }, Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(target, std::move(fn), Qt::QueuedConnection);
}

void MainThread::postAndWait(const std::function<void()>& fn)
{
    // A blocking queued call to one's own thread would deadlock, so it runs directly. Without an
    // application object it runs on the caller's thread.
    if (isCurrent() || !mainReceiver()) {
        fn();
        return;
    }
    QMetaObject::invokeMethod(mainReceiver(), fn, Qt::BlockingQueuedConnection);
}

void MainThread::after(QObject* context, int ms, std::function<void()> fn, const QString& key)
{
    if (!context)
        return;
    if (QThread::currentThread() != context->thread()) {
        // The timer becomes a child of the context: only the context's own
        // thread may make it (a queued call is dropped with the context).
        QMetaObject::invokeMethod(
            context, [context, ms, fn = std::move(fn), key]() mutable { after(context, ms, std::move(fn), key); },
            Qt::QueuedConnection);
        return;
    }
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    // Even an empty key makes a valid property, which tells these timers from others the context
    // may own.
    timer->setProperty(kDelayedKey, key);
    QObject::connect(timer, &QTimer::timeout, context, [timer, fn = std::move(fn)] {
        // Everything done to the timer comes before fn, because fn may destroy the context and the
        // timer with it.
        timer->deleteLater();
        // While fn runs the timer still exists, so the marker keeps it out of pendingDelayed and
        // out of a cancel by key.
        timer->setProperty(kDelayedKey, kDelayedDone);
        fn();
    });
    timer->start(ms);
}

void MainThread::cancelDelayed(QObject* context, const QString& key)
{
    if (!context)
        return;
    if (QThread::currentThread() != context->thread()) {
        // After the delayed calls this thread has asked for before.
        QMetaObject::invokeMethod(context, [context, key] { cancelDelayed(context, key); }, Qt::QueuedConnection);
        return;
    }
    const auto timers = context->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    for (QTimer* t : timers) {
        const QVariant k = t->property(kDelayedKey);
        if (!k.isValid())
            continue;
        if (key.isEmpty() || k.toString() == key) {
            t->stop();
            // The deletion waits for the event loop; clearing the property makes the call vanish
            // from both searches at once.
            t->setProperty(kDelayedKey, QVariant());
            t->deleteLater();
        }
    }
}

QList<QTimer*> MainThread::pendingDelayed(QObject* context, const QString& key)
{
    QList<QTimer*> pending;
    if (!context)
        return pending;
    const auto timers = context->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    for (QTimer* t : timers) {
        const QVariant k = t->property(kDelayedKey);
        if (!k.isValid() || k.toString() == kDelayedDone)
            continue;
        if (key.isEmpty() || k.toString() == key)
            pending.append(t);
    }
    return pending;
}

QObject* ThreadInvoker::current()
{
    if (MainThread::isCurrent())
        return mainReceiver();
    // The thread storage owns each receiver and deletes it when its thread ends, so the pointer
    // must not outlive that thread.
    static QThreadStorage<QObject*> receivers;
    if (!receivers.hasLocalData())
        receivers.setLocalData(new QObject);
    return receivers.localData();
}

void ThreadInvoker::invokeAndWait(QObject* receiver, const std::function<void()>& fn)
{
    if (!receiver || receiver->thread() == QThread::currentThread()) {
        fn();
        return;
    }
    // Blocks until fn has returned, so the receiver's thread must not be waiting for this one.
    QMetaObject::invokeMethod(receiver, fn, Qt::BlockingQueuedConnection);
}

} // namespace platform
