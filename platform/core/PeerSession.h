#pragma once
#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class QUdpSocket;
class QTimer;

namespace platform {

// A device in a peer session. Two ids are the same peer when their uids
// match; the address is where a browser found it (unset otherwise).
struct PeerID {
    QString uid;
    QString displayName;
    QHostAddress host;
    quint16 port = 0;

    bool isValid() const { return !uid.isEmpty(); }
    bool operator==(const PeerID& other) const { return uid == other.uid; }
};
inline size_t qHash(const PeerID& peer, size_t seed = 0) { return qHash(peer.uid, seed); }

// Where peers look for each other. Loopback-only: discovery broadcasts stay
// on 127.255.255.255, sessions listen on 127.0.0.1, and datagrams from other
// addresses are ignored. Peers see each other only within one domain (empty
// in normal use; tests and side-by-side instances pick their own).
struct PeerNetwork {
    bool loopbackOnly = false;
    quint16 discoveryPort = 45872;
    QString domain;
    // Where avahi-daemon is asked for DNS-SD besides the broadcasts:
    // "system" (the system bus), another D-Bus address, or empty for no
    // DNS-SD.
    QString dnsSdBus;
    // TARNVEL_PEER_LOOPBACK=<domain> selects the loopback mode in that
    // domain, without DNS-SD; otherwise DNS-SD goes through the system bus.
    static PeerNetwork fromEnvironment();
};

// The progress of one resource: bytes done of the whole.
class PeerProgress : public QObject {
    Q_OBJECT
public:
    explicit PeerProgress(qint64 total, QObject* parent = nullptr) : QObject(parent), m_Total(total) {}
    qint64 totalUnitCount() const { return m_Total; }
    qint64 completedUnitCount() const { return m_Completed; }
    double fractionCompleted() const { return m_Total > 0 ? double(m_Completed) / double(m_Total) : 1.0; }
    void setCompletedUnitCount(qint64 done);
    // "42% completed" and "1.2 MB of 3 MB".
    QString localizedDescription() const;
    QString localizedAdditionalDescription() const;

private:
    qint64 m_Total = 0;
    qint64 m_Completed = 0;
};

class ConnectionGate;
class PeerLink;
class TcpListener;

// One peer-to-peer session over TCP. Advertising opens a listener and
// announces it; a browser finds advertisers and `invitePeer` asks one to
// join. The advertising side answers through the invitation handler;
// nothing but the invitation is read before it accepts. A joined link
// carries data messages and named resources in one framed stream.
// Lives on the thread that made it; every signal is emitted there.
class PeerSession : public QObject {
    Q_OBJECT
public:
    enum class State { NotConnected, Connecting, Connected };
    static constexpr qint64 kMaxMessageBytes = 1 << 20;
    // Links that came in and are not joined yet, and joined ones, at once
    // (see ConnectionGate): a newcomer beyond the first bound takes the
    // place of the oldest unjoined link of the most crowded address (an
    // IPv6 peer counts by its /64), those that have not sent their
    // invitation first; when none is more crowded than the newcomer's
    // would be, the newcomer is closed at once. A link that has sent no
    // invitation within kGreetingHoldMs is closed. An invitation accepted
    // beyond the second bound is declined. A link may open a few
    // descriptors beyond its socket (files it sends or receives).
    static constexpr int kStrangersMax = 32;
    static constexpr int kLinksMax = 32;
    static constexpr int kLinkDescriptors = 4;
    static constexpr int kGreetingHoldMs = 10 * 1000;

    explicit PeerSession(const QString& displayName, const PeerNetwork& network = PeerNetwork::fromEnvironment(),
                         QObject* parent = nullptr);
    ~PeerSession() override;

    const PeerID& myPeerID() const { return m_Me; }
    const PeerNetwork& network() const { return m_Network; }
    QList<PeerID> connectedPeers() const;

    // Advertising under a service type: listens and announces itself.
    bool startAdvertisingPeer(const QString& serviceType);
    void stopAdvertisingPeer();
    bool isAdvertising() const;
    quint16 listeningPort() const;
    // How long a link that comes in may take to send its invitation; for
    // the links that come after the call.
    void setGreetingHold(int ms) { m_GreetingHoldMs = ms; }

    // The advertiser's answer to an invitation: run `answer` once with the
    // choice. Without a handler every invitation is declined.
    using InvitationHandler = std::function<void(const PeerID& from, const std::function<void(bool accept)>& answer)>;
    void setInvitationHandler(InvitationHandler handler) { m_InvitationHandler = std::move(handler); }
    // Connects to a peer a browser found and invites it.
    bool invitePeer(const PeerID& peer);

    // False when no peer of the list is connected or the message is over
    // the limit.
    bool sendData(const QByteArray& data, const QList<PeerID>& peers);

    // Sends a file as a named resource. The completion runs once: an empty
    // error when the peer stored it whole, else why it failed. Returns the
    // progress (owned by the session), or null when the peer is not
    // connected or the file cannot be read (the completion then runs at once).
    using SendCompletion = std::function<void(const QString& error)>;
    PeerProgress* sendResourceAtURL(const QString& path, const QString& name, const PeerID& peer,
                                    SendCompletion completion);

    // The receiving side chooses where a resource lands, or refuses it with
    // a reason that the sender is told. The file is written next to that
    // place under a temporary name and renamed when it is whole; an existing
    // file is never replaced (the name gets " (1)", " (2)"...).
    using ResourceTarget = std::function<QString(const QString& name, qint64 size, const PeerID& from, QString* error)>;
    void setResourceTarget(ResourceTarget target) { m_ResourceTarget = std::move(target); }

    // Leaves every link.
    void disconnect();

signals:
    void peerChangedState(const platform::PeerID& peer, platform::PeerSession::State state);
    void didReceiveData(const QByteArray& data, const platform::PeerID& peer);
    void didStartReceivingResource(const QString& name, const platform::PeerID& peer, platform::PeerProgress* progress);
    // `localPath` is the stored file; empty with an error when nothing was stored.
    void didFinishReceivingResource(const QString& name, const platform::PeerID& peer, const QString& localPath,
                                    const QString& error);

private:
    friend class PeerLink;
    void adoptLink(PeerLink* link);
    void linkJoined(PeerLink* link);
    void linkClosed(PeerLink* link);
    PeerLink* linkFor(const PeerID& peer) const;

    PeerID m_Me;
    PeerNetwork m_Network;
    QString m_ServiceType;
    TcpListener* m_Server = nullptr;
    std::unique_ptr<ConnectionGate> m_Gate;
    int m_GreetingHoldMs = kGreetingHoldMs;
    class PeerAnnouncer* m_Announcer = nullptr;
    class PeerDnsSd* m_DnsSd = nullptr;
    QList<QPointer<PeerLink>> m_Links;
    InvitationHandler m_InvitationHandler;
    ResourceTarget m_ResourceTarget;
};

// Finds advertisers of a service type in the session's network.
class PeerBrowser : public QObject {
    Q_OBJECT
public:
    PeerBrowser(const PeerID& me, const QString& serviceType, const PeerNetwork& network, QObject* parent = nullptr);
    ~PeerBrowser() override;
    bool startBrowsingForPeers();
    void stopBrowsingForPeers();
    QList<PeerID> foundPeers() const { return m_Found; }

signals:
    void foundPeer(const platform::PeerID& peer);
    void lostPeer(const platform::PeerID& peer);

private:
    void datagram(const QByteArray& bytes, const QHostAddress& from);
    void expire();
    void dnsSdFound(const PeerID& peer, const QString& domain);
    void dnsSdLost(const QString& uid);

    PeerID m_Me;
    QString m_ServiceType;
    PeerNetwork m_Network;
    QUdpSocket* m_Socket = nullptr;
    QTimer* m_Expiry = nullptr;
    class PeerDnsSd* m_DnsSd = nullptr;
    QList<PeerID> m_Found;
    QHash<QString, qint64> m_LastSeen;
    QSet<QString> m_FromDnsSd; // found there: kept until the daemon drops them
};

} // namespace platform
