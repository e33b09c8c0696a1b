/*
 * Talks to avahi-daemon without waiting for replies: requests go through call(), which runs the
 * next step only on a successful reply, so a failed step quietly ends its chain. Advertising goes
 * through EntryGroupNew, AddService and Commit; browsing subscribes to signals, creates a browser
 * and resolves its items into PeerIDs for found(). The object paths the daemon returns are kept
 * for the destructor to free, and the browser's path also filters the signals. Items that come
 * before that path is known wait in m_Early.
 */
#include "platform/core/PeerDnsSd.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHostAddress>

namespace platform {

namespace {

const QString kAvahiService = QStringLiteral("org.freedesktop.Avahi");
const QString kAvahiServer = QStringLiteral("org.freedesktop.Avahi.Server");
const QString kAvahiGroup = QStringLiteral("org.freedesktop.Avahi.EntryGroup");
const QString kAvahiBrowser = QStringLiteral("org.freedesktop.Avahi.ServiceBrowser");
// -1 leaves the network interface open; protocol 0 is IPv4, the only address family resolve()
// accepts.
constexpr int kAvahiIfUnspec = -1;
constexpr int kAvahiProtoInet = 0;

// The record may arrive already converted or as a raw QDBusArgument, which has to be walked by
// hand. Anything else gives an empty list, so the uid check in resolve() then drops the peer.
QByteArrayList dnsSdTxtOf(const QVariant& value)
{
    if (value.canConvert<QByteArrayList>() && value.metaType() == QMetaType::fromType<QByteArrayList>())
        return value.value<QByteArrayList>();
    QByteArrayList out;
    if (value.metaType() != QMetaType::fromType<QDBusArgument>())
        return out;
    const QDBusArgument arg = value.value<QDBusArgument>();
    if (arg.currentType() != QDBusArgument::ArrayType)
        return out;
    arg.beginArray();
    while (!arg.atEnd()) {
        QByteArray entry;
        arg >> entry;
        out << entry;
    }
    arg.endArray();
    return out;
}

// The first entry that begins with the key and "=" wins, and the rest is kept whole: "name=a=b"
// gives "a=b". A missing key and an empty value both come back as an empty string.
QString dnsSdTxtValue(const QByteArrayList& txt, const QByteArray& key)
{
    for (const QByteArray& entry : txt)
        if (entry.startsWith(key + '='))
            return QString::fromUtf8(entry.mid(key.size() + 1));
    return {};
}

} // namespace

PeerDnsSd::PeerDnsSd(const QString& serviceType, const QString& busAddress, QObject* parent)
    : QObject(parent), m_Type(dnsSdType(serviceType))
{
    QDBusConnection bus = busAddress == QLatin1String("system")
        ? QDBusConnection::systemBus()
        : QDBusConnection::connectToBus(busAddress, QStringLiteral("tarnvel-dnssd-") + busAddress);
    // Only the name is kept; a QDBusConnection made from it later refers to the same connection.
    m_ConnectionName = bus.name();
    m_Connected = bus.isConnected();
}

PeerDnsSd::~PeerDnsSd()
{
    QDBusConnection bus(m_ConnectionName);
    if (!m_Connected)
        return;
    // Fire and forget: the daemon drops the service and the browser.
    if (!m_GroupPath.isEmpty())
        bus.asyncCall(QDBusMessage::createMethodCall(kAvahiService, m_GroupPath, kAvahiGroup, QStringLiteral("Free")));
    if (!m_BrowserPath.isEmpty())
        bus.asyncCall(QDBusMessage::createMethodCall(kAvahiService, m_BrowserPath, kAvahiBrowser, QStringLiteral("Free")));
}

QString PeerDnsSd::dnsSdType(const QString& serviceType)
{
    return QLatin1Char('_') + serviceType.toLower() + QStringLiteral("._tcp");
}

// The watcher is a child of this object and `this` is the connection's context, so no continuation
// runs after destruction and the ones that capture `this` can use it. An empty `then` is allowed
// where the reply does not matter.
void PeerDnsSd::call(const QString& path, const QString& interface, const QString& method,
                     const QList<QVariant>& args, std::function<void(const QList<QVariant>&)> then)
{
    if (!m_Connected)
        return;
    QDBusMessage message = QDBusMessage::createMethodCall(kAvahiService, path, interface, method);
    message.setArguments(args);
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection(m_ConnectionName).asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && then)
            then(reply.arguments());
    });
}

void PeerDnsSd::advertise(const PeerID& me, const QString& domain, quint16 port)
{
    if (!m_GroupPath.isEmpty())
        return;
    QDBusArgument txt;
    txt.beginArray(QMetaType::fromType<QByteArray>());
    // A TXT entry holds at most 255 bytes. With name and domain cut at 200 bytes, the longest of
    // the two is "domain=" plus 200, that is 207.
    txt << QByteArray("uid=" + me.uid.toUtf8()) << QByteArray("name=" + me.displayName.toUtf8().left(200))
        << QByteArray("domain=" + domain.toUtf8().left(200));
    txt.endArray();
    // The C++ types decide the D-Bus types, which must fit AddService's signature: 0u goes out as
    // 32 bits unsigned, the port as 16 bits unsigned.
    const QList<QVariant> service = {kAvahiIfUnspec, kAvahiProtoInet, 0u, me.uid, m_Type, QString(), QString(),
                                     QVariant::fromValue(port), QVariant::fromValue(txt)};
    // The steps are nested because each needs the one before: the reply names the group to fill,
    // and the service is published only by Commit.
    call(QStringLiteral("/"), kAvahiServer, QStringLiteral("EntryGroupNew"), {}, [this, service](const QList<QVariant>& reply) {
        if (reply.isEmpty())
            return;
        m_GroupPath = reply.first().value<QDBusObjectPath>().path();
        if (m_GroupPath.isEmpty())
            return;
        call(m_GroupPath, kAvahiGroup, QStringLiteral("AddService"), service, [this](const QList<QVariant>&) {
            call(m_GroupPath, kAvahiGroup, QStringLiteral("Commit"), {}, {});
        });
    });
}

void PeerDnsSd::browse()
{
    if (m_Browsing || !m_Connected)
        return;
    m_Browsing = true;
    // Subscribed before the browser exists: its first items may come before
    // the reply that names it.
    QDBusConnection bus(m_ConnectionName);
    // The empty path matches signals of whichever browser object sends them, since this one's path
    // is not known yet; browserSignal() compares paths itself.
    for (const char* member : {"ItemNew", "ItemRemove"})
        bus.connect(kAvahiService, QString(), kAvahiBrowser, QLatin1String(member), this,
                    SLOT(browserSignal(QDBusMessage)));
    call(QStringLiteral("/"), kAvahiServer, QStringLiteral("ServiceBrowserNew"),
         {kAvahiIfUnspec, kAvahiProtoInet, m_Type, QString(), 0u}, [this](const QList<QVariant>& reply) {
             if (reply.isEmpty())
                 return;
             m_BrowserPath = reply.first().value<QDBusObjectPath>().path();
             // Each waiting item is the sender's path followed by the signal's own arguments, so
             // mid(1) gives resolve() the usual layout.
             const QList<QList<QVariant>> early = std::exchange(m_Early, {});
             for (const QList<QVariant>& item : early)
                 if (item.value(0).toString() == m_BrowserPath)
                     resolve(item.mid(1));
         });
}

// ItemNew / ItemRemove: interface, protocol, name, type, domain, flags.
void PeerDnsSd::browserSignal(const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() < 5 || args.value(3).toString() != m_Type)
        return;
    if (message.member() == QLatin1String("ItemRemove")) {
        // While the path is unknown a removal is passed on unfiltered; PeerBrowser ignores a uid
        // it did not get from DNS-SD.
        if (m_BrowserPath.isEmpty() || message.path() == m_BrowserPath)
            emit lost(args.value(2).toString());
        return;
    }
    if (m_BrowserPath.isEmpty()) {
        // The cap bounds the memory used if the reply naming the browser is slow or never comes;
        // further items are dropped.
        if (m_Early.size() < 256)
            m_Early.append(QList<QVariant>{message.path()} + args);
        return;
    }
    if (message.path() == m_BrowserPath)
        resolve(args);
}

void PeerDnsSd::resolve(const QList<QVariant>& item)
{
    const QList<QVariant> request = {item.value(0).toInt(), item.value(1).toInt(), item.value(2).toString(),
                                     item.value(3).toString(), item.value(4).toString(), kAvahiProtoInet, 0u};
    call(QStringLiteral("/"), kAvahiServer, QStringLiteral("ResolveService"), request, [this](const QList<QVariant>& r) {
        // interface, protocol, name, type, domain, host, aprotocol, address, port, txt, flags
        if (r.size() < 10)
            return;
        const QByteArrayList txt = dnsSdTxtOf(r.at(9));
        PeerID peer;
        peer.uid = dnsSdTxtValue(txt, "uid");
        peer.displayName = dnsSdTxtValue(txt, "name");
        peer.host = QHostAddress(r.at(7).toString());
        const uint port = r.at(8).toUInt();
        // The uid must equal the instance name, because ItemRemove carries only that name and
        // lost() passes it on as the uid. The port is checked before it is narrowed: 65616 would
        // otherwise become 80.
        if (peer.uid.isEmpty() || peer.uid.size() > 64 || peer.uid != r.at(2).toString() || peer.host.isNull()
            || peer.host.protocol() != QAbstractSocket::IPv4Protocol || port == 0 || port > 65535)
            return;
        peer.port = quint16(port);
        emit found(peer, dnsSdTxtValue(txt, "domain"));
    });
}

} // namespace platform
