#pragma once
#include "platform/core/PeerSession.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QDBusMessage;

namespace platform {

// DNS-SD through avahi-daemon's D-Bus API: advertises a session as a
// service of type "_<type>._tcp" (the instance name is the peer's uid; the
// TXT record holds uid, name and domain) and browses for others, resolving
// each to an IPv4 address and port. Without a daemon (or a bus) nothing
// happens and nothing is reported. Every call is asynchronous.
class PeerDnsSd : public QObject {
    Q_OBJECT
public:
    // `busAddress`: "system" for the system bus, else a D-Bus address.
    PeerDnsSd(const QString& serviceType, const QString& busAddress, QObject* parent = nullptr);
    ~PeerDnsSd() override;

    // "TarnvelServer" -> "_tarnvelserver._tcp".
    static QString dnsSdType(const QString& serviceType);

    void advertise(const PeerID& me, const QString& domain, quint16 port);
    void browse();

signals:
    // A resolved advertiser (host and port set) of that domain.
    void found(const platform::PeerID& peer, const QString& domain);
    // The advertiser of that uid went away.
    void lost(const QString& uid);

private slots:
    void browserSignal(const QDBusMessage& message);

private:
    void call(const QString& path, const QString& interface, const QString& method, const QList<QVariant>& args,
              std::function<void(const QList<QVariant>& reply)> then);
    void resolve(const QList<QVariant>& item);

    QString m_Type;
    QString m_ConnectionName;
    bool m_Connected = false;
    QString m_GroupPath;
    QString m_BrowserPath;
    bool m_Browsing = false;
    QList<QList<QVariant>> m_Early; // browser signals that came before its path
};

} // namespace platform
