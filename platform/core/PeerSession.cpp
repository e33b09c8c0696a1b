/*
 * Finds peers on the network and exchanges messages and files with them. An advertising session
 * listens on a TCP port and makes it known by UDP datagrams and, when a bus is set, DNS-SD;
 * PeerBrowser merges both sources into one list. invitePeer() and the listener each create a
 * PeerLink, which settles the invitation on its socket and then hands the descriptor to a PeerWire
 * for messages and files. Links report to their session through linkJoined(), linkClosed() and the
 * session's signals, and the link's phase decides which frames it accepts.
 */
#include "platform/core/PeerSession.h"

#include "platform/core/AtomicFile.h"

#include "platform/core/ConnectionGate.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PeerDnsSd.h"
#include "platform/core/PeerWire.h"
#include "platform/core/TcpListener.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QTimer>
#include <QUdpSocket>
#include <QUuid>
#include <QtEndian>

#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// The variable's presence selects loopback mode, and its value becomes the domain, so sessions
// started with different values do not see each other. The system bus is set only outside loopback
// mode.
PeerNetwork PeerNetwork::fromEnvironment()
{
    PeerNetwork network;
    if (qEnvironmentVariableIsSet("TARNVEL_PEER_LOOPBACK")) {
        network.loopbackOnly = true;
        network.domain = qEnvironmentVariable("TARNVEL_PEER_LOOPBACK");
    } else {
        network.dnsSdBus = QStringLiteral("system");
    }
    return network;
}

void PeerProgress::setCompletedUnitCount(qint64 done)
{
    // Keeps the count within 0 and the total, whatever number of bytes the wire reports.
    m_Completed = qBound<qint64>(0, done, m_Total);
}

namespace {

// Units are decimal: 999 gives "999 bytes", 1500 gives "1.5 KB" and 2500000000 gives "2.50 GB".
QString peerSizeText(qint64 bytes)
{
    if (bytes < 1000)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1000 * 1000)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1e3, 0, 'f', 1);
    if (bytes < qint64(1000) * 1000 * 1000)
        return QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 1);
    return QStringLiteral("%1 GB").arg(double(bytes) / 1e9, 0, 'f', 2);
}

} // namespace

QString PeerProgress::localizedDescription() const
{
    // The conversion cuts instead of rounding: a fraction of 0.999 reads "99% completed", so 100%
    // is not shown early.
    return QStringLiteral("%1% completed").arg(int(fractionCompleted() * 100));
}

QString PeerProgress::localizedAdditionalDescription() const
{
    return QStringLiteral("%1 of %2").arg(peerSizeText(m_Completed), peerSizeText(m_Total));
}

// ---- discovery ----------------------------------------------------------
//
// One datagram, lines of UTF-8: service type, domain, kind ("announce",
// "query" or "bye"), uid, display name, session port.

namespace {

constexpr int kPeerAnnounceMs = 2000;
// Announcements come every 2 seconds, so those at 2, 4 and 6 seconds may all be lost before a peer
// counts as gone. The check itself runs every 2 seconds too, so a silent peer disappears about 7
// to 9 seconds after its last datagram.
constexpr int kPeerExpireMs = 7000;
constexpr int kPeerDatagramMax = 1024;

struct PeerDatagram {
    QString kind;
    PeerID peer;
};

QByteArray makePeerDatagram(const QString& serviceType, const PeerNetwork& network, const QString& kind,
                            const PeerID& me, quint16 port)
{
    // A line break in the name would add a seventh line, and readPeerDatagram() would refuse the
    // whole datagram.
    QByteArray name = me.displayName.toUtf8();
    name.replace('\n', ' ');
    return serviceType.toUtf8() + '\n' + network.domain.toUtf8() + '\n' + kind.toUtf8() + '\n' + me.uid.toUtf8() + '\n'
        + name.left(255) + '\n' + QByteArray::number(port);
}

// Type and domain have to match byte for byte, which keeps other services and domains on the same
// UDP port apart. Port 0 is let through because a browser's query carries it. `out` is already
// filled when an unknown kind makes the result false, so it counts only when the result is true.
bool readPeerDatagram(const QByteArray& bytes, const QString& serviceType, const PeerNetwork& network,
                      PeerDatagram* out)
{
    if (bytes.size() > kPeerDatagramMax)
        return false;
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() != 6 || lines[0] != serviceType.toUtf8() || lines[1] != network.domain.toUtf8())
        return false;
    bool ok = false;
    const uint port = lines[5].toUInt(&ok);
    if (!ok || port > 65535 || lines[3].isEmpty() || lines[3].size() > 64)
        return false;
    out->kind = QString::fromUtf8(lines[2]);
    out->peer.uid = QString::fromUtf8(lines[3]);
    out->peer.displayName = QString::fromUtf8(lines[4]);
    out->peer.port = quint16(port);
    return out->kind == QLatin1String("announce") || out->kind == QLatin1String("query")
        || out->kind == QLatin1String("bye");
}

QUdpSocket* bindPeerDiscovery(const PeerNetwork& network, QObject* parent)
{
    auto* socket = new QUdpSocket(parent);
    // Sharing the port lets several programs on one machine, or an announcer and a browser in one
    // program, all receive the same broadcasts.
    if (!socket->bind(QHostAddress::AnyIPv4, network.discoveryPort,
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        delete socket;
        return nullptr;
    }
    return socket;
}

void broadcastPeerDatagram(QUdpSocket* socket, const PeerNetwork& network, const QByteArray& bytes)
{
    if (network.loopbackOnly) {
        socket->writeDatagram(bytes, QHostAddress(QStringLiteral("127.255.255.255")), network.discoveryPort);
        return;
    }
    socket->writeDatagram(bytes, QHostAddress::Broadcast, network.discoveryPort);
    // On a machine with several networks the general broadcast address usually leaves through one
    // interface only, so each interface's own broadcast address is used as well. A browser may
    // then get the same datagram twice; it finds the peer in its list the second time and only
    // refreshes it.
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        if (!(iface.flags() & QNetworkInterface::IsUp) || !(iface.flags() & QNetworkInterface::CanBroadcast))
            continue;
        for (const QNetworkAddressEntry& entry : iface.addressEntries())
            if (!entry.broadcast().isNull() && entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                socket->writeDatagram(bytes, entry.broadcast(), network.discoveryPort);
    }
}

bool acceptsPeerSender(const PeerNetwork& network, const QHostAddress& from)
{
    // The discovery socket is bound to all IPv4 addresses even in loopback mode, so datagrams from
    // other machines can arrive and are dropped by this test.
    return !network.loopbackOnly || from.isLoopback();
}

template<typename Handler>
void readPeerDatagrams(QUdpSocket* socket, Handler handler)
{
    while (socket->hasPendingDatagrams()) {
        QHostAddress from;
        // One byte more than the limit is enough to recognise an oversized datagram: one of 3000
        // bytes is read as 1025 and then refused by readPeerDatagram(). The lower bound of 0
        // covers the -1 that pendingDatagramSize() gives when nothing is waiting.
        QByteArray bytes(qMax<qint64>(0, qMin<qint64>(socket->pendingDatagramSize(), kPeerDatagramMax + 1)), 0);
        const qint64 got = socket->readDatagram(bytes.data(), bytes.size(), &from);
        if (got < 0)
            continue;
        bytes.resize(got);
        handler(bytes, from);
    }
}

} // namespace

// Announces an advertising session and answers queries.
class PeerAnnouncer : public QObject {
public:
    PeerAnnouncer(const PeerID& me, const QString& serviceType, const PeerNetwork& network, quint16 port,
                  QObject* parent)
        : QObject(parent), m_Me(me), m_ServiceType(serviceType), m_Network(network), m_Port(port)
    {
        m_Socket = bindPeerDiscovery(network, this);
        // Without a socket no timer is started and the destructor sends no "bye"; isBound() tells
        // the caller.
        if (!m_Socket)
            return;
        connect(m_Socket, &QUdpSocket::readyRead, this, [this] {
            readPeerDatagrams(m_Socket, [this](const QByteArray& bytes, const QHostAddress& from) {
                PeerDatagram d;
                // The answer is broadcast, not sent to the asker alone, so other browsers are
                // refreshed by it too. The announcer's own datagrams also come back here and are
                // ignored, because only a "query" gets an answer.
                if (acceptsPeerSender(m_Network, from) && readPeerDatagram(bytes, m_ServiceType, m_Network, &d)
                    && d.kind == QLatin1String("query"))
                    send(QStringLiteral("announce"));
            });
        });
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { send(QStringLiteral("announce")); });
        timer->start(kPeerAnnounceMs);
        send(QStringLiteral("announce"));
    }
    ~PeerAnnouncer() override
    {
        // The "bye" lets browsers drop the peer at once instead of waiting for it to expire. The
        // socket is a child object and is deleted only after this body, so it can still send.
        if (m_Socket)
            send(QStringLiteral("bye"));
    }
    bool isBound() const { return m_Socket != nullptr; }

private:
    void send(const QString& kind)
    {
        broadcastPeerDatagram(m_Socket, m_Network, makePeerDatagram(m_ServiceType, m_Network, kind, m_Me, m_Port));
    }

    PeerID m_Me;
    QString m_ServiceType;
    PeerNetwork m_Network;
    quint16 m_Port;
    QUdpSocket* m_Socket = nullptr;
};

PeerBrowser::PeerBrowser(const PeerID& me, const QString& serviceType, const PeerNetwork& network, QObject* parent)
    : QObject(parent), m_Me(me), m_ServiceType(serviceType), m_Network(network)
{
}

PeerBrowser::~PeerBrowser() = default;

bool PeerBrowser::startBrowsingForPeers()
{
    if (m_Socket)
        return true;
    m_Socket = bindPeerDiscovery(m_Network, this);
    // When the UDP port cannot be bound, browsing does not start at all, DNS-SD included.
    if (!m_Socket)
        return false;
    connect(m_Socket, &QUdpSocket::readyRead, this, [this] {
        readPeerDatagrams(m_Socket, [this](const QByteArray& bytes, const QHostAddress& from) { datagram(bytes, from); });
    });
    m_Expiry = new QTimer(this);
    connect(m_Expiry, &QTimer::timeout, this, &PeerBrowser::expire);
    m_Expiry->start(kPeerAnnounceMs);
    // The query makes advertisers announce themselves now instead of at their next 2-second tick.
    // Its port is 0 because a browser offers no session to connect to.
    broadcastPeerDatagram(m_Socket, m_Network, makePeerDatagram(m_ServiceType, m_Network, QStringLiteral("query"), m_Me, 0));
    if (!m_Network.dnsSdBus.isEmpty()) {
        m_DnsSd = new PeerDnsSd(m_ServiceType, m_Network.dnsSdBus, this);
        connect(m_DnsSd, &PeerDnsSd::found, this, &PeerBrowser::dnsSdFound);
        connect(m_DnsSd, &PeerDnsSd::lost, this, &PeerBrowser::dnsSdLost);
        m_DnsSd->browse();
    }
    return true;
}

// The known peers are forgotten without lostPeer(), so a caller that keeps its own list has to
// clear it. After a new start the same peers are reported through foundPeer() again.
void PeerBrowser::stopBrowsingForPeers()
{
    delete m_Socket;
    m_Socket = nullptr;
    delete m_Expiry;
    m_Expiry = nullptr;
    delete m_DnsSd;
    m_DnsSd = nullptr;
    m_Found.clear();
    m_LastSeen.clear();
    m_FromDnsSd.clear();
}

void PeerBrowser::dnsSdFound(const PeerID& peer, const QString& domain)
{
    if (domain != m_Network.domain || peer.uid == m_Me.uid || !acceptsPeerSender(m_Network, peer.host))
        return;
    // The mark keeps expire() from dropping a peer that DNS-SD knows but whose datagrams do not
    // get through.
    m_FromDnsSd.insert(peer.uid);
    const qsizetype index = m_Found.indexOf(peer);
    if (index >= 0) {
        // A peer already listed is replaced without a signal, so its address and port stay current
        // while foundPeer() is emitted once for each appearance.
        m_Found[index] = peer;
        return;
    }
    m_Found.append(peer);
    emit foundPeer(peer);
}

void PeerBrowser::dnsSdLost(const QString& uid)
{
    // Only peers that DNS-SD reported are removed here. If such a peer still sends datagrams, its
    // next announcement brings it back as newly found.
    if (!m_FromDnsSd.remove(uid))
        return;
    // A PeerID with nothing but the uid serves as the search key, so this depends on PeerID's
    // comparison looking at the uid alone.
    PeerID gone;
    gone.uid = uid;
    const qsizetype index = m_Found.indexOf(gone);
    if (index < 0)
        return;
    gone = m_Found.takeAt(index);
    m_LastSeen.remove(uid);
    emit lostPeer(gone);
}

void PeerBrowser::datagram(const QByteArray& bytes, const QHostAddress& from)
{
    PeerDatagram d;
    // Broadcasts come back to their sender, so a program that advertises and browses under one
    // PeerID would otherwise find itself. Queries come from browsers, which have nothing to offer.
    if (!acceptsPeerSender(m_Network, from) || !readPeerDatagram(bytes, m_ServiceType, m_Network, &d)
        || d.peer.uid == m_Me.uid || d.kind == QLatin1String("query"))
        return;
    const qsizetype index = m_Found.indexOf(d.peer);
    if (d.kind == QLatin1String("bye")) {
        if (index >= 0) {
            const PeerID gone = m_Found.takeAt(index);
            m_LastSeen.remove(gone.uid);
            // With the mark gone too, a later removal from DNS-SD finds nothing and lostPeer() is
            // not emitted a second time.
            m_FromDnsSd.remove(gone.uid);
            emit lostPeer(gone);
        }
        return;
    }
    // The payload names a port but no address, so the address the datagram came from is used.
    d.peer.host = QHostAddress(from.toIPv4Address());
    m_LastSeen.insert(d.peer.uid, QDateTime::currentMSecsSinceEpoch());
    if (index >= 0) {
        m_Found[index] = d.peer;
        return;
    }
    m_Found.append(d.peer);
    emit foundPeer(d.peer);
}

void PeerBrowser::expire()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Runs backwards so that takeAt() does not shift entries still to be looked at. Peers marked
    // by DNS-SD are passed over; they leave through "bye" or dnsSdLost().
    for (qsizetype i = m_Found.size() - 1; i >= 0; --i) {
        if (!m_FromDnsSd.contains(m_Found[i].uid) && now - m_LastSeen.value(m_Found[i].uid) > kPeerExpireMs) {
            const PeerID gone = m_Found.takeAt(i);
            m_LastSeen.remove(gone.uid);
            emit lostPeer(gone);
        }
    }
}

// ---- links ----------------------------------------------------------------
//
// Frames are read on this thread only until the link is joined (the
// invitation and its answer); then the socket goes to a PeerWire.

namespace {

void putPeerU16(QByteArray& out, quint16 v)
{
    char b[2];
    qToBigEndian(v, b);
    out.append(b, 2);
}
void putPeerU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}
void putPeerText(QByteArray& out, const QString& text)
{
    // The length goes out in 16 bits, so longer text is cut at 65535 bytes. "abc" becomes 00 03
    // followed by its three bytes.
    const QByteArray bytes = text.toUtf8().left(0xffff);
    putPeerU16(out, quint16(bytes.size()));
    out.append(bytes);
}

// Reads a payload with every length checked.
struct PeerFrameReader {
    // A reference, so the payload has to outlive the reader.
    const QByteArray& bytes;
    qsizetype pos = 0;
    // Once false it stays false, and further reads give 0 or empty text. Callers can therefore
    // read all the fields first and check atEnd() once.
    bool ok = true;

    bool need(qsizetype n)
    {
        if (!ok || bytes.size() - pos < n)
            ok = false;
        return ok;
    }
    quint64 num(int width)
    {
        if (!need(width))
            return 0;
        // The most significant byte comes first: 01 02 with a width of 2 gives 1 * 256 + 2 = 258.
        quint64 v = 0;
        for (int i = 0; i < width; ++i)
            v = (v << 8) | quint8(bytes[pos + i]);
        pos += width;
        return v;
    }
    QString text()
    {
        const qsizetype n = qsizetype(num(2));
        if (!need(n))
            return {};
        QString s = QString::fromUtf8(bytes.constData() + pos, n);
        pos += n;
        return s;
    }
    // Bytes left over count as an error too, so a payload has to hold exactly the expected fields.
    bool atEnd() const { return ok && pos == bytes.size(); }
};

// The two limits are separate constants; the build stops if only one of them is changed.
static_assert(kPeerMessageMax == PeerSession::kMaxMessageBytes);

// A sender streams its files one after the other; a peer with more than this
// open at once breaks the protocol (each holds a file and two descriptors).
constexpr size_t kPeerIncomingMax = 16;

} // namespace

// One connection to one peer. A link this side opens starts as Inviting; an accepted one starts as
// AwaitingInvite and goes on to AwaitingAnswer. After the answer, handOver() swaps m_Socket for
// m_Wire, whose reports come in through the wire...() methods. Unfinished transfers sit in
// m_Outgoing under ids chosen here and in m_Incoming under ids chosen by the peer. close() ends
// the link with reports to the session, detach() without them.
class PeerLink : public QObject, private PeerWireEvents {
public:
    enum class Phase { Inviting, AwaitingInvite, AwaitingAnswer, Joined, Closed };

    PeerLink(PeerSession* session, QTcpSocket* socket, Phase phase, const PeerID& peer = {})
        : QObject(session), m_Session(session), m_Socket(socket), m_Phase(phase), m_Peer(peer)
    {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, &PeerLink::readFrames);
        // One broken connection can raise both this signal and errorOccurred(); whichever comes
        // second finds the phase Closed, and close() does nothing.
        connect(socket, &QTcpSocket::disconnected, this, [this] { close(QStringLiteral("the connection was lost")); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this] { close(QStringLiteral("the connection was lost")); });
        if (phase == Phase::Inviting)
            connect(socket, &QTcpSocket::connected, this, [this] {
                QByteArray payload;
                putPeerText(payload, m_Session->myPeerID().uid);
                putPeerText(payload, m_Session->myPeerID().displayName);
                writeFrame(kFrameInvite, payload);
            });
    }

    const PeerID& peer() const { return m_Peer; }
    Phase phase() const { return m_Phase; }
    bool isJoined() const { return m_Phase == Phase::Joined; }
    // The link's place among the listener's, freed when it goes. Until its
    // invitation has come it holds the place for `holdMs` at most, and
    // until it is joined a newcomer may push it out (see ConnectionGate).
    void holdTicket(ConnectionGate::Ticket ticket, int holdMs)
    {
        m_Ticket.emplace(std::move(ticket));
        // Called under the gate's lock: only posts.
        m_Ticket->setGiveWay([this] {
            // Queued so that close() runs later on the link's own thread and outside the gate's
            // lock. The phase is tested there and not here, because the link may have joined in
            // the meantime; if the link has been destroyed, Qt drops the call.
            QMetaObject::invokeMethod(this, [this] {
                if (m_Phase != Phase::Joined)
                    close(QStringLiteral("another peer took the place"));
            }, Qt::QueuedConnection);
        });
        // The timer is not stopped when the invitation arrives; the phase test makes it do nothing
        // then.
        QTimer::singleShot(holdMs, this, [this] {
            if (m_Phase == Phase::AwaitingInvite)
                close(QStringLiteral("the peer sent no invitation in time"));
        });
    }

    void sendMessage(const QByteArray& data) { writeFrame(kFrameData, data); }

    // The session goes away: no more signals to it.
    void detach()
    {
        // Setting the phase first makes a later close() return at once. Completions are cleared
        // instead of called, and partial files are left to QTemporaryFile, which removes them when
        // the link is destroyed.
        m_Phase = Phase::Closed;
        dropConnection();
        for (auto& [id, out] : m_Outgoing)
            out->done = nullptr;
    }

    PeerProgress* sendResource(std::unique_ptr<QFile> file, const QString& name, PeerSession::SendCompletion done)
    {
        // The wire gets a duplicate of the descriptor because `file` closes its own when this
        // function returns. Once passed to m_Wire->sendResource(), the duplicate is no longer
        // closed here.
        const int fd = ::dup(file->handle());
        if (!m_Wire || fd < 0) {
            if (fd >= 0)
                ::close(fd);
            if (done)
                done(QStringLiteral("the file could not be read"));
            return nullptr;
        }
        auto out = std::make_unique<Outgoing>();
        out->size = file->size();
        // The session is the parent, so the pointer given to the caller does not die with the
        // link.
        out->progress = new PeerProgress(out->size, m_Session);
        out->done = std::move(done);
        const quint32 id = ++m_NextId;
        PeerProgress* progress = out->progress;
        // The entry is in the map before the wire hears of the id, so even its first report finds
        // it.
        m_Outgoing[id] = std::move(out);
        m_Wire->sendResource(id, file->size(), name, fd);
        return progress;
    }

    // Ends the link: unfinished work fails, partial files are removed.
    void close(const QString& why)
    {
        if (m_Phase == Phase::Closed)
            return;
        // Read before the phase changes, since the state signal below depends on it.
        const bool wasJoined = m_Phase == Phase::Joined;
        m_Phase = Phase::Closed;
        dropConnection();
        // The maps are emptied before any completion or signal runs: a caller's code may come back
        // into this link, and it must not change a map that is being walked.
        auto outgoing = std::move(m_Outgoing);
        m_Outgoing.clear();
        for (auto& [id, out] : outgoing)
            finishOutgoing(std::move(out), why);
        auto incoming = std::move(m_Incoming);
        m_Incoming.clear();
        for (auto& [id, in] : incoming) {
            in->file->remove();
            emit m_Session->didFinishReceivingResource(in->name, m_Peer, QString(), why);
        }
        m_Session->linkClosed(this);
        // A connection that ends before its invitation has named a peer leaves without a state
        // change, as there is no peer to report.
        if (wasJoined || m_Peer.isValid())
            emit m_Session->peerChangedState(m_Peer, PeerSession::State::NotConnected);
        // close() is often reached from a signal of the socket or a report of the wire, so the
        // object has to last until control is back in the event loop.
        deleteLater();
    }

    void answerInvitation(bool accept)
    {
        // An answer may come late or twice; only the first one given while the link waits for it
        // has an effect.
        if (m_Phase != Phase::AwaitingAnswer)
            return;
        // A joined link keeps its place; with as many joined as allowed,
        // the invitation is declined.
        if (accept && m_Ticket && !m_Ticket->makeKnown())
            accept = false;
        if (!accept) {
            writeFrame(kFrameDecline, {});
            // The link goes once the answer is out or the peer has gone.
            connect(m_Socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
            // Unlike abort(), this first writes out what is still buffered, so the decline frame
            // can leave.
            m_Socket->disconnectFromHost();
            if (m_Socket->state() == QAbstractSocket::UnconnectedState)
                deleteLater();
            m_Phase = Phase::Closed;
            m_Session->linkClosed(this);
            emit m_Session->peerChangedState(m_Peer, PeerSession::State::NotConnected);
            return;
        }
        if (!handOver())
            return;
        QByteArray payload;
        putPeerText(payload, m_Session->myPeerID().uid);
        putPeerText(payload, m_Session->myPeerID().displayName);
        // The wire gets the accept frame before linkJoined() announces the peer, so whatever a
        // slot sends on Connected is queued behind it.
        writeFrame(kFrameAccept, payload);
        m_Phase = Phase::Joined;
        m_Session->linkJoined(this);
    }

private:
    struct Outgoing {
        qint64 size = 0;
        PeerProgress* progress = nullptr;
        PeerSession::SendCompletion done;
    };
    struct Incoming {
        QString name;
        qint64 size = 0;
        QString target;
        std::unique_ptr<QTemporaryFile> file;
        std::shared_ptr<PeerWire::Sink> sink;
        PeerProgress* progress = nullptr;
    };

    void writeFrame(quint8 type, const QByteArray& payload)
    {
        if (m_Wire) {
            m_Wire->sendFrame(type, payload);
            return;
        }
        if (!m_Socket)
            return;
        // A frame is one type byte, the payload's length as four big-endian bytes, then the
        // payload. With 3 bytes of payload the header is the type followed by 00 00 00 03.
        QByteArray head(5, 0);
        head[0] = char(type);
        qToBigEndian(quint32(payload.size()), head.data() + 1);
        m_Socket->write(head);
        m_Socket->write(payload);
    }

    // The joined link's bytes move to a wire: the socket's descriptor and
    // whatever it has read already.
    bool handOver()
    {
        // The duplicate keeps the connection open when abort() below closes the socket's own
        // descriptor.
        const int fd = ::dup(int(m_Socket->socketDescriptor()));
        if (fd < 0) {
            close(QStringLiteral("the connection was lost"));
            return false;
        }
        // The peer may send frames right behind its answer, and Qt may have buffered them already.
        // They have to be taken out before abort() discards them, and the wire starts with them.
        const QByteArray pending = m_Socket->readAll();
        // Without this, the disconnected() signal raised by abort() would close the link in the
        // middle of the hand-over.
        m_Socket->disconnect(this);
        m_Socket->abort();
        // Deletion is put off because the call may come from the socket's own readyRead() signal.
        m_Socket->deleteLater();
        m_Socket = nullptr;
        m_Wire = PeerWire::start(fd, pending, this, this);
        return true;
    }

    void dropConnection()
    {
        if (m_Wire) {
            m_Wire->stop();
            m_Wire.reset();
        }
        if (m_Socket) {
            m_Socket->disconnect(this);
            m_Socket->abort();
        }
    }

    void finishOutgoing(std::unique_ptr<Outgoing> out, const QString& error)
    {
        // An empty error means success. The count is then set to the full size, whatever the wire
        // reported last.
        if (error.isEmpty())
            out->progress->setCompletedUnitCount(out->size);
        if (out->done)
            out->done(error);
    }

    // Frames before the link is joined, read whole from the socket.
    void readFrames()
    {
        // Handling a frame can close the link or hand over the socket, which sets m_Socket to
        // null, so both are tested again before each frame.
        while (m_Socket && m_Phase != Phase::Closed && m_Phase != Phase::Joined && m_Socket->bytesAvailable() >= 5) {
            char head[5];
            // The header is only looked at until the whole frame is there. If a frame needs 5 + 20
            // bytes and 12 have come, nothing is taken and the next readyRead() starts from the
            // same header.
            if (m_Socket->peek(head, 5) != 5)
                return;
            const quint8 type = quint8(head[0]);
            const qint64 length = qFromBigEndian<quint32>(head + 1);
            // Tested on the header alone, so a frame that announces too much ends the link before
            // its payload is waited for.
            if (length > kPeerFrameMax) {
                close(QStringLiteral("the peer sent a message over the limit"));
                return;
            }
            if (m_Socket->bytesAvailable() < 5 + length)
                return;
            m_Socket->skip(5);
            QByteArray payload(length, Qt::Uninitialized);
            if (length > 0 && m_Socket->read(payload.data(), length) != length) {
                close(QStringLiteral("the connection was lost"));
                return;
            }
            handleFrame(type, payload);
        }
    }

    void protocolError() { close(QStringLiteral("the peer broke the protocol")); }

    void handleFrame(quint8 type, const QByteArray& payload)
    {
        PeerFrameReader r{payload};
        switch (m_Phase) {
        case Phase::AwaitingInvite: {
            if (type != kFrameInvite)
                return protocolError();
            m_Peer.uid = r.text();
            m_Peer.displayName = r.text();
            m_Peer.host = m_Socket->peerAddress();
            if (!r.atEnd() || m_Peer.uid.isEmpty())
                return protocolError();
            // Set before the handler is called: it may answer at once, and answerInvitation()
            // ignores an answer in any other phase.
            m_Phase = Phase::AwaitingAnswer;
            if (m_Ticket)
                m_Ticket->setEngaged();
            emit m_Session->peerChangedState(m_Peer, PeerSession::State::Connecting);
            // The handler may keep the answer function and call it much later. The guarded pointer
            // turns it into a call without effect once the link has been deleted.
            QPointer<PeerLink> self(this);
            auto answer = [self](bool accept) {
                if (self)
                    self->answerInvitation(accept);
            };
            // Without a handler nobody can accept, so the invitation is declined at once.
            if (m_Session->m_InvitationHandler)
                m_Session->m_InvitationHandler(m_Peer, answer);
            else
                answer(false);
            return;
        }
        case Phase::AwaitingAnswer:
            // Nothing is read before the invitation is accepted.
            return protocolError();
        case Phase::Inviting: {
            if (type == kFrameDecline)
                return close(QStringLiteral("the invitation was declined"));
            if (type != kFrameAccept)
                return protocolError();
            const QString uid = r.text();
            const QString name = r.text();
            if (!r.atEnd() || uid.isEmpty())
                return protocolError();
            if (!handOver())
                return;
            // The uid the peer gives in its answer replaces the one that was invited; linkJoined()
            // compares this one when it looks for a second link to the same peer. Host and port
            // stay as invited.
            m_Peer.uid = uid;
            m_Peer.displayName = name;
            m_Phase = Phase::Joined;
            m_Session->linkJoined(this);
            return;
        }
        case Phase::Joined:
            return handleJoinedFrame(type, r);
        case Phase::Closed:
            return;
        }
    }

    // ---- what the wire reports
    void wireFrame(quint8 type, const QByteArray& payload) override
    {
        if (m_Phase != Phase::Joined)
            return;
        handleFrame(type, payload);
        // The wire is resumed only after startIncoming() has obtained a sink for the resource or
        // refused it. m_Wire is tested again because handling the frame may have closed the link.
        if (type == kFrameStart && m_Wire)
            m_Wire->resume();
    }

    void wireReceived(quint32 id, qint64 bytes) override
    {
        // The transfer may have ended before this report came, so an id that is not found is no
        // error.
        if (const auto it = m_Incoming.find(id); it != m_Incoming.end())
            it->second->progress->setCompletedUnitCount(bytes);
    }

    void wireIncomingFailed(quint32 id, const QString& why) override
    {
        if (m_Incoming.count(id))
            failIncoming(id, why, true);
    }

    void wireSent(quint32 id, qint64 bytes) override
    {
        if (const auto it = m_Outgoing.find(id); it != m_Outgoing.end())
            it->second->progress->setCompletedUnitCount(bytes);
    }

    void wireStreamed(quint32 id, const QString& error) override
    {
        // A whole resource waits for the receiver's word; one that could
        // not be read has failed (the receiver was told).
        if (error.isEmpty())
            return;
        if (const auto it = m_Outgoing.find(id); it != m_Outgoing.end()) {
            // Taken out of the map before the completion runs, since the completion may start
            // another send on this link.
            std::unique_ptr<Outgoing> out = std::move(it->second);
            m_Outgoing.erase(it);
            finishOutgoing(std::move(out), error);
        }
    }

    void wireClosed(const QString& why) override { close(why); }

    void handleJoinedFrame(quint8 type, PeerFrameReader& r)
    {
        switch (type) {
        case kFrameData:
            if (r.bytes.size() > PeerSession::kMaxMessageBytes)
                return protocolError();
            emit m_Session->didReceiveData(r.bytes, m_Peer);
            return;
        case kFrameStart: {
            const quint32 id = quint32(r.num(4));
            const qint64 size = qint64(r.num(8));
            const QString name = r.text();
            // A size of 2^63 or more turns negative in the conversion and is refused here. An id
            // still in use would replace a running transfer, so it ends the link as well.
            if (!r.atEnd() || size < 0 || m_Incoming.count(id) || m_Incoming.size() >= kPeerIncomingMax)
                return protocolError();
            return startIncoming(id, size, name);
        }
        case kFrameChunk:
            // The wire stores chunks; a shorter one has no id.
            return protocolError();
        case kFrameEnd: {
            const quint32 id = quint32(r.num(4));
            if (!r.atEnd())
                return protocolError();
            // An unknown id is let pass: the resource may have been refused or failed here while
            // the sender's last frames were still on their way.
            if (m_Incoming.count(id))
                finishIncoming(id);
            return;
        }
        case kFrameDone:
        case kFrameFail: {
            const quint32 id = quint32(r.num(4));
            const QString why = type == kFrameFail ? r.text() : QString();
            if (!r.atEnd())
                return protocolError();
            if (type == kFrameFail && m_Incoming.count(id))
                return failIncoming(id, why.isEmpty() ? QStringLiteral("the sender stopped") : why, false);
            const auto it = m_Outgoing.find(id);
            if (it == m_Outgoing.end())
                return;
            // The receiver has given the file up, so the wire is told to cancel what it is still
            // streaming.
            if (type == kFrameFail && m_Wire)
                m_Wire->cancelResource(id);
            std::unique_ptr<Outgoing> out = std::move(it->second);
            m_Outgoing.erase(it);
            // Only a "done" frame gives an empty error and so counts as success. A failure without
            // a reason is reported as "refused", because an empty text would look like success.
            finishOutgoing(std::move(out), type == kFrameDone ? QString() : (why.isEmpty() ? QStringLiteral("refused") : why));
            return;
        }
        default:
            return; // unknown frames are skipped
        }
    }

    void refuse(quint32 id, const QString& why)
    {
        QByteArray payload;
        putPeerU32(payload, id);
        putPeerText(payload, why);
        writeFrame(kFrameFail, payload);
    }

    void startIncoming(quint32 id, qint64 size, const QString& name)
    {
        QString error;
        // Without a target function each file is refused. The function itself refuses by returning
        // an empty path, and the reason it puts in `error` goes both to the sender and to the
        // local signal.
        const QString target = m_Session->m_ResourceTarget ? m_Session->m_ResourceTarget(name, size, m_Peer, &error)
                                                           : QString();
        if (target.isEmpty()) {
            refuse(id, error.isEmpty() ? QStringLiteral("refused") : error);
            emit m_Session->didFinishReceivingResource(name, m_Peer, QString(), error.isEmpty() ? QStringLiteral("refused") : error);
            return;
        }
        auto in = std::make_unique<Incoming>();
        in->name = name;
        in->size = size;
        in->target = target;
        // The partial file is created in the target's own folder, so storing it at the end is a
        // rename within one file system and not a copy.
        in->file = std::make_unique<QTemporaryFile>(PartialFile::templateIn(QFileInfo(target).absolutePath(), PartialFile::Kind::Peer));
        // The temporary file is owner-only; a received file is like the user's others.
        const int fd = in->file->open() && ::fchmod(in->file->handle(), AtomicFile::usualMode()) == 0
                           ? ::dup(in->file->handle())
                           : -1;
        if (fd >= 0)
            in->sink = m_Wire ? m_Wire->receiveResource(id, size, fd) : nullptr;
        if (!in->sink) {
            // A descriptor passed to receiveResource() is left to the wire even when no sink comes
            // back; it is closed here only when there was no wire to take it.
            if (fd >= 0 && !m_Wire)
                ::close(fd);
            refuse(id, QStringLiteral("the file could not be written"));
            emit m_Session->didFinishReceivingResource(name, m_Peer, QString(), QStringLiteral("the file could not be written"));
            return;
        }
        in->progress = new PeerProgress(size, m_Session);
        PeerProgress* progress = in->progress;
        // Registered before the signal, so that a slot which closes the link also ends this
        // transfer.
        m_Incoming[id] = std::move(in);
        emit m_Session->didStartReceivingResource(name, m_Peer, progress);
    }

    void failIncoming(quint32 id, const QString& why, bool tellSender)
    {
        // The id must be in the map, as the iterator is used without a test; the callers look it
        // up first.
        const auto it = m_Incoming.find(id);
        std::unique_ptr<Incoming> in = std::move(it->second);
        m_Incoming.erase(it);
        // The wire is told to drop the resource before the partial file is deleted.
        if (m_Wire)
            m_Wire->dropResource(id);
        in->file->remove();
        // Not sent when the failure came from the sender itself, which already knows.
        if (tellSender)
            refuse(id, why);
        emit m_Session->didFinishReceivingResource(in->name, m_Peer, QString(), why);
    }

    void finishIncoming(quint32 id)
    {
        Incoming& in = *m_Incoming[id];
        // The sink counts the bytes written. If 1000 were announced and 990 written when the end
        // frame comes, the file is discarded and the sender is told.
        if (in.sink->written.load() != in.size)
            return failIncoming(id, QStringLiteral("fewer bytes than announced"), true);
        in.progress->setCompletedUnitCount(in.size);
        // Never replaces a file: the first free name of "x", "x (1)", ...
        const QFileInfo target(in.target);
        const QString dir = target.absolutePath() + QLatin1Char('/');
        // The number goes before the last suffix: "archive.tar.gz" becomes "archive.tar (1).gz"
        // and "README" becomes "README (1)". A name such as ".profile" has an empty base, so all
        // of it is the stem and the result is ".profile (1)".
        const QString base = target.completeBaseName();
        const QString suffix = target.suffix().isEmpty() || base.isEmpty() ? QString() : QLatin1Char('.') + target.suffix();
        const QString stem = base.isEmpty() ? target.fileName() : base;
        QString stored;
        for (int n = 0; n < 10000 && stored.isEmpty(); ++n) {
            const QString candidate = dir + (n == 0 ? target.fileName() : QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
            QFileInfo existing(candidate);
            // exists() follows links and is false for a dangling one, so isSymLink() is needed to
            // treat that name as taken too.
            if (existing.exists() || existing.isSymLink())
                continue;
            // A failed rename closes the temporary file: no other name can
            // be tried (and a name the disk refuses fails for every number).
            if (!in.file->rename(candidate))
                break;
            stored = candidate;
        }
        if (stored.isEmpty())
            return failIncoming(id, QStringLiteral("the file could not be stored"), true);
        // Otherwise the QTemporaryFile would delete the stored file when `done` is destroyed at
        // the end of this function.
        in.file->setAutoRemove(false);
        // Out of the map before the signal, so that a slot which closes the link does not have
        // this finished file reported as failed and removed.
        std::unique_ptr<Incoming> done = std::move(m_Incoming[id]);
        m_Incoming.erase(id);
        QByteArray payload;
        putPeerU32(payload, id);
        writeFrame(kFrameDone, payload);
        emit m_Session->didFinishReceivingResource(done->name, m_Peer, stored, QString());
    }

    PeerSession* m_Session;
    // Null after handOver(); from then on m_Wire carries the connection.
    QTcpSocket* m_Socket;
    std::shared_ptr<PeerWire> m_Wire;
    Phase m_Phase;
    PeerID m_Peer;
    // Raised before use, so the first file sent on a link has id 1.
    quint32 m_NextId = 0;
    std::map<quint32, std::unique_ptr<Outgoing>> m_Outgoing;
    std::map<quint32, std::unique_ptr<Incoming>> m_Incoming;
    // Empty on links this side opened; only connections accepted by the listener hold a place.
    std::optional<ConnectionGate::Ticket> m_Ticket;
};

// ---- the session ----------------------------------------------------------

PeerSession::PeerSession(const QString& displayName, const PeerNetwork& network, QObject* parent)
    : QObject(parent), m_Network(network)
{
    // A fresh uid for each session keeps two with the same display name apart, and a restarted
    // program counts as a new peer. Its 36 characters are within the 64 that discovery accepts.
    m_Me.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_Me.displayName = displayName;
    // Registering the types lets signals that carry them pass through queued connections.
    qRegisterMetaType<platform::PeerID>();
    qRegisterMetaType<platform::PeerSession::State>();
}

PeerSession::~PeerSession()
{
    // The listener goes first, so no new link can appear while the existing ones are detached.
    stopAdvertisingPeer();
    for (const QPointer<PeerLink>& link : std::as_const(m_Links))
        if (link)
            link->detach();
}

QList<PeerID> PeerSession::connectedPeers() const
{
    QList<PeerID> peers;
    for (const QPointer<PeerLink>& link : m_Links)
        if (link && link->isJoined())
            peers.append(link->peer());
    return peers;
}

bool PeerSession::startAdvertisingPeer(const QString& serviceType)
{
    // While the session is advertising, a further call changes nothing, even with another service
    // type.
    if (m_Server)
        return true;
    m_ServiceType = serviceType;
    m_Server = new TcpListener(this);
    const QHostAddress address = m_Network.loopbackOnly ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::AnyIPv4);
    // Port 0 lets the system pick a free port. The announcer and DNS-SD are therefore created
    // after this call, when serverPort() can tell them which one it is.
    if (!m_Server->listen(address, 0)) {
        delete m_Server;
        m_Server = nullptr;
        return false;
    }
    m_Gate = std::make_unique<ConnectionGate>(ConnectionGate::Bounds{kStrangersMax, kLinksMax, kLinkDescriptors});
    m_Server->setAcceptHandler([this](int descriptor) {
        // Past the bounds, or without descriptors to spare, a peer is closed
        // at once. One that takes the place of a link not joined yet is
        // taken first; then that link is told to go.
        std::optional<ConnectionGate::Ticket> ticket = m_Gate->admit(descriptor);
        // A guard object, so the link that was pushed out is told on the early returns below as
        // well.
        struct TellPushedOut {
            ConnectionGate& gate;
            ~TellPushedOut() { gate.tellPushedOut(); }
        } tell{*m_Gate};
        if (!ticket) {
            ::close(descriptor);
            return;
        }
        auto* socket = new QTcpSocket(this);
        // The descriptor belongs to this handler until the socket takes it over, so a failure has
        // to close it by hand. The ticket is still a local variable here, and its place is given
        // back on return.
        if (!socket->setSocketDescriptor(descriptor)) {
            ::close(descriptor);
            delete socket;
            return;
        }
        if (m_Network.loopbackOnly && !socket->peerAddress().isLoopback()) {
            socket->abort();
            socket->deleteLater();
            return;
        }
        auto* link = new PeerLink(this, socket, PeerLink::Phase::AwaitingInvite);
        link->holdTicket(std::move(*ticket), m_GreetingHoldMs);
        adoptLink(link);
    });
    m_Announcer = new PeerAnnouncer(m_Me, serviceType, m_Network, m_Server->serverPort(), this);
    if (!m_Network.dnsSdBus.isEmpty()) {
        m_DnsSd = new PeerDnsSd(serviceType, m_Network.dnsSdBus, this);
        m_DnsSd->advertise(m_Me, m_Network.domain, m_Server->serverPort());
    }
    return true;
}

// Deleting the announcer sends its "bye", and deleting the PeerDnsSd frees its group at the
// daemon. Links that exist already are not touched and go on working.
void PeerSession::stopAdvertisingPeer()
{
    delete m_Announcer;
    m_Announcer = nullptr;
    delete m_DnsSd;
    m_DnsSd = nullptr;
    delete m_Server;
    m_Server = nullptr;
}

bool PeerSession::isAdvertising() const
{
    return m_Server != nullptr;
}

quint16 PeerSession::listeningPort() const
{
    return m_Server ? m_Server->serverPort() : 0;
}

bool PeerSession::invitePeer(const PeerID& peer)
{
    // linkFor() also finds a link that is still connecting, so a second invitation to the same
    // peer is refused until the first has ended.
    if (!peer.isValid() || peer.host.isNull() || peer.port == 0 || peer.uid == m_Me.uid || linkFor(peer))
        return false;
    if (m_Network.loopbackOnly && !peer.host.isLoopback())
        return false;
    auto* socket = new QTcpSocket;
    auto* link = new PeerLink(this, socket, PeerLink::Phase::Inviting, peer);
    // The link is listed and Connecting is emitted before the connection is tried, so a failure
    // that comes at once is still reported after it. A result of true means only that the attempt
    // has begun.
    adoptLink(link);
    emit peerChangedState(peer, State::Connecting);
    socket->connectToHost(peer.host, peer.port);
    return true;
}

// True means that at least one joined link took the message, not that it was delivered. Peers
// without a joined link are skipped.
bool PeerSession::sendData(const QByteArray& data, const QList<PeerID>& peers)
{
    if (data.size() > kMaxMessageBytes)
        return false;
    bool sent = false;
    for (const PeerID& peer : peers) {
        if (PeerLink* link = linkFor(peer); link && link->isJoined()) {
            link->sendMessage(data);
            sent = true;
        }
    }
    return sent;
}

// A failure found here runs the completion before the function returns null, so callers must be
// ready for it during the call. Otherwise it runs when the receiver confirms or refuses the file,
// or when reading or the link fails.
PeerProgress* PeerSession::sendResourceAtURL(const QString& path, const QString& name, const PeerID& peer,
                                             SendCompletion completion)
{
    PeerLink* link = linkFor(peer);
    if (!link || !link->isJoined()) {
        if (completion)
            completion(QStringLiteral("the peer is not connected"));
        return nullptr;
    }
    auto file = std::make_unique<QFile>(path);
    // isFile() is tested first because opening a named pipe would block until someone writes to
    // it.
    if (!QFileInfo(path).isFile() || !file->open(QIODevice::ReadOnly)) {
        if (completion)
            completion(QStringLiteral("the file could not be read"));
        return nullptr;
    }
    return link->sendResource(std::move(file), name, std::move(completion));
}

void PeerSession::disconnect()
{
    // A copy is walked because close() removes the link from m_Links through linkClosed().
    const auto links = m_Links;
    for (const QPointer<PeerLink>& link : links)
        if (link)
            link->close(QStringLiteral("the session was left"));
}

void PeerSession::adoptLink(PeerLink* link)
{
    m_Links.append(link);
}

void PeerSession::linkJoined(PeerLink* link)
{
    // One link per peer: a second one for a joined peer is dropped.
    for (const QPointer<PeerLink>& other : std::as_const(m_Links)) {
        // Two peers that invite each other at the same time can end up with two links. The one
        // that joins later is detached, not closed, so no NotConnected is emitted for a peer that
        // is still connected through the other. The return also matters: linkClosed() has just
        // changed the list being walked.
        if (other && other != link && other->isJoined() && other->peer() == link->peer()) {
            link->detach();
            linkClosed(link);
            link->deleteLater();
            return;
        }
    }
    emit peerChangedState(link->peer(), State::Connected);
}

void PeerSession::linkClosed(PeerLink* link)
{
    m_Links.removeAll(QPointer<PeerLink>(link));
}

PeerLink* PeerSession::linkFor(const PeerID& peer) const
{
    // Closed links may still await deletion; skipping them lets the peer be invited again. The
    // other phases all match, so callers that need a joined link test isJoined() themselves.
    for (const QPointer<PeerLink>& link : m_Links)
        if (link && link->phase() != PeerLink::Phase::Closed && link->peer() == peer)
            return link;
    return nullptr;
}

} // namespace platform
