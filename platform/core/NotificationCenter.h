#pragma once
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

namespace platform {

// Named notifications for the observers registered for the name. Each
// observer is tied to a context object and runs on that object's thread: at
// once when the poster is on that thread, else queued to it (so a server or
// worker thread never runs a screen's handler). An observer removed, or whose
// context is destroyed, before a queued notice arrives does not get it.
// Every method may be called from any thread.
class NotificationCenter {
public:
    using Handler = std::function<void(const QVariantMap& userInfo)>;

    static NotificationCenter& defaultCenter();

    void addObserver(QObject* context, const QString& name, Handler handler);
    void removeObserver(QObject* context, const QString& name = {});
    void post(const QString& name, const QVariantMap& userInfo = {});
    // Posts on the main thread (from any thread).
    void postOnMain(const QString& name, const QVariantMap& userInfo = {});

private:
    struct Entry {
        QPointer<QObject> context;
        QString name;
        Handler handler;
        quint64 id;
        QMetaObject::Connection destroyed;
    };
    void forget(quint64 id);
    // The handler of a registered observer, or none.
    Handler handlerOf(quint64 id) const;

    QList<Entry> m_entries;
    quint64 m_nextId = 1;
};

} // namespace platform
