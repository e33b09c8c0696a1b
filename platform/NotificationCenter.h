#pragma once
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

namespace platform {

// Named notifications delivered synchronously on the posting thread to the
// observers registered for the name. An observer is tied to a context object
// and is dropped when that object is destroyed.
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
    };
    QList<Entry> m_entries;
    quint64 m_nextId = 1;
};

} // namespace platform
