/*
 * Runs PeerSession over real loopback sockets: discovery, invitations, messages, files, crowding
 * and misbehaving peers. The earlier tests build a PeerPair, whose findPad starts advertising and
 * returns what a browser saw; an invitation then joins the two sessions, and SessionLog keeps
 * their signals for later checks. The last two tests keep a real "pad" but replace the phone with
 * a forked process or a bare socket that writes ready-made frames. Results arrive asynchronously,
 * so a test acts, waits with waitFor until the effect shows on the side concerned, and then
 * compares; dropping a wait makes the comparison run too early.
 */
#include "platform/core/AtomicFile.h"
#include "platform/core/PeerSession.h"
#include "platform/core/PeerWire.h"
#include "tests/support/DescriptorFlood.h"
#include "tests/support/PeerFrames.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUuid>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::PeerBrowser;
using platform::PeerID;
using platform::PeerNetwork;
using platform::PeerSession;
using testsupport::waitFor;

namespace {

const QString kService = QStringLiteral("TarnvelServer");

// The domain is a fresh UUID on each call, so sessions of different tests, or of test runs side by
// side on one machine, do not discover each other. Sessions that should meet must share one
// returned value; calling this twice gives two separate domains.
PeerNetwork loopbackNetwork()
{
    PeerNetwork network;
    network.loopbackOnly = true;
    network.domain = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return network;
}

// What one session reported.
struct SessionLog {
    QList<QPair<QString, PeerSession::State>> states;
    QList<QByteArray> data;
    QList<QPair<QString, QString>> finished; // name, stored path or "error: ..."
    QStringList invitations;
    QStringList started;

    // The lambdas hold a pointer to this log, so a copy of the log records nothing. The session is
    // also the context object, which ends the connections when the session goes.
    void watch(PeerSession& session)
    {
        QObject::connect(&session, &PeerSession::peerChangedState, &session,
                         [this](const PeerID& peer, PeerSession::State state) { states.append({peer.displayName, state}); });
        QObject::connect(&session, &PeerSession::didReceiveData, &session,
                         [this](const QByteArray& bytes, const PeerID&) { data.append(bytes); });
        QObject::connect(&session, &PeerSession::didStartReceivingResource, &session,
                         [this](const QString& name, const PeerID&, platform::PeerProgress*) { started.append(name); });
        QObject::connect(&session, &PeerSession::didFinishReceivingResource, &session,
                         [this](const QString& name, const PeerID&, const QString& path, const QString& error) {
                             // A failure is folded into the path field: an error "no room" is
                             // stored as "error: no room", while an empty error stores the path.
                             // Tests tell the two apart by the prefix.
                             finished.append({name, error.isEmpty() ? path : QStringLiteral("error: ") + error});
                         });
    }
    // Searches the whole history and not the present state: once a peer has been Connected this
    // stays true after it leaves. For the present state, ask the session for connectedPeers().
    bool has(const QString& peer, PeerSession::State state) const { return states.contains(qMakePair(peer, state)); }
};

// Two sessions in one loopback domain: "pad" advertises, "phone" browses.
struct PeerPair {
    // Must stay declared before the two sessions: members are initialised in declaration order,
    // and both sessions are built from this value to land in the same domain.
    PeerNetwork network = loopbackNetwork();
    PeerSession pad{QStringLiteral("pad"), network};
    PeerSession phone{QStringLiteral("phone"), network};
    SessionLog padLog, phoneLog;
    bool acceptInvitations = true;
    QTemporaryDir inbox;

    PeerPair()
    {
        padLog.watch(pad);
        phoneLog.watch(phone);
        // The answer is given inside the handler, and acceptInvitations is read when an invitation
        // comes in. A test can therefore change the flag after construction, as long as it does so
        // before invitePeer.
        pad.setInvitationHandler([this](const PeerID& from, const std::function<void(bool)>& answer) {
            padLog.invitations << from.displayName;
            answer(acceptInvitations);
        });
        // Proposes the sender's name unchanged, even if the inbox already has such a file. Finding
        // a free name is left to the session, which is what the resource test relies on.
        pad.setResourceTarget([this](const QString& name, qint64, const PeerID&, QString*) {
            return inbox.filePath(name);
        });
    }

    // Starts advertising as a side effect, then looks with a browser that lives only for this
    // call. It uses EXPECT because gtest's ASSERT macros return void and cannot be used in a
    // function with a result; value(0) yields a default PeerID instead of reading past an empty
    // list when nothing was found.
    PeerID findPad()
    {
        EXPECT_TRUE(pad.startAdvertisingPeer(kService));
        PeerBrowser browser(phone.myPeerID(), kService, network);
        EXPECT_TRUE(browser.startBrowsingForPeers());
        EXPECT_TRUE(waitFor([&] { return !browser.foundPeers().isEmpty(); }));
        return browser.foundPeers().value(0);
    }

    bool join()
    {
        const PeerID found = findPad();
        // Both ends are waited for, since each session keeps its own peer list and one may count
        // the link before the other does.
        return phone.invitePeer(found) && waitFor([&] {
                   return phone.connectedPeers().size() == 1 && pad.connectedPeers().size() == 1;
               });
    }
};

// Fills whole 32-bit words, so the same seed gives the same bytes and a remainder of n % 4 bytes
// stays zero. For n = 3145745, as used below, 786436 words cover 3145744 bytes and the last byte
// is 0.
QByteArray randomBytes(qint64 n, quint32 seed)
{
    QByteArray bytes(n, 0);
    QRandomGenerator gen(seed);
    gen.fillRange(reinterpret_cast<quint32*>(bytes.data()), n / 4);
    return bytes;
}

} // namespace

TEST(PeerSession, DiscoveryInviteAcceptAndMessagesBothWays)
{
    PeerPair p;
    const PeerID found = p.findPad();
    EXPECT_EQ(found.displayName, "pad");
    EXPECT_TRUE(found.host.isLoopback());
    EXPECT_EQ(found.port, p.pad.listeningPort());

    // A message sent as soon as the link is joined follows the acceptance
    // closely; it arrives all the same.
    QObject::connect(&p.pad, &PeerSession::peerChangedState, &p.pad, [&](const PeerID& peer, PeerSession::State state) {
        // Sends from inside the state signal, the earliest moment the advertiser can address the
        // new peer. The later check on phoneLog.data expects this message first and "to phone"
        // second, so it covers order as well as arrival.
        if (state == PeerSession::State::Connected)
            p.pad.sendData("at once", {peer});
    });
    ASSERT_TRUE(p.phone.invitePeer(found));
    ASSERT_TRUE(waitFor([&] { return p.phone.connectedPeers().size() == 1 && p.pad.connectedPeers().size() == 1; }));
    EXPECT_EQ(p.padLog.invitations, QStringList{"phone"});
    EXPECT_EQ(p.phone.connectedPeers().at(0).displayName, "pad");
    EXPECT_EQ(p.pad.connectedPeers().at(0).displayName, "phone");
    EXPECT_TRUE(p.padLog.has("phone", PeerSession::State::Connected));

    EXPECT_TRUE(p.phone.sendData("to pad", p.phone.connectedPeers()));
    EXPECT_TRUE(p.pad.sendData("to phone", p.pad.connectedPeers()));
    // One byte over the limit is turned down by the sending side through the return value. The
    // exact list comparison below also shows that nothing of it reached the phone.
    EXPECT_FALSE(p.pad.sendData(QByteArray(PeerSession::kMaxMessageBytes + 1, 'x'), p.pad.connectedPeers()));
    ASSERT_TRUE(waitFor([&] { return !p.padLog.data.isEmpty() && p.phoneLog.data.size() == 2; }));
    EXPECT_EQ(p.padLog.data, QList<QByteArray>{"to pad"});
    EXPECT_EQ(p.phoneLog.data, (QList<QByteArray>{"at once", "to phone"}));

    // Leaving is seen on the other side.
    p.phone.disconnect();
    ASSERT_TRUE(waitFor([&] { return p.pad.connectedPeers().isEmpty(); }));
    EXPECT_TRUE(p.padLog.has("phone", PeerSession::State::NotConnected));
}

// A flood of connections while the process has few descriptors: the
// listener closes each at once rather than run the process out of its
// reserve, and a peer joins afterwards.
TEST(PeerSession, AFloodIsClosedAtOnceAndAPeerJoinsAfterwards)
{
    PeerPair p;
    const PeerID found = p.findPad();
    testsupport::DescriptorFlood flood(found.port);
    // With the undefined-behaviour sanitizer, the first check of an
    // object's type opens a pipe, which fails when no descriptor is left:
    // a whole join, and a connection that ends unjoined, go first.
    ASSERT_TRUE(p.phone.invitePeer(found));
    ASSERT_TRUE(waitFor([&] { return p.phone.connectedPeers().size() == 1 && p.pad.connectedPeers().size() == 1; }));
    p.phone.disconnect();
    // Both lists must be empty before going on; otherwise the join check at the end could be met
    // by the old link instead of the new one.
    ASSERT_TRUE(waitFor([&] { return p.pad.connectedPeers().isEmpty() && p.phone.connectedPeers().isEmpty(); }));
    {
        QTcpSocket passer;
        passer.connectToHost(found.host, found.port);
        ASSERT_TRUE(passer.waitForConnected(testsupport::kHangGuardMs));
    }

    ASSERT_TRUE(flood.refused(12)) << flood.problem().toStdString();
    // The PeerID found before the flood is used again: disconnecting the phone did not stop the
    // advertiser, so the listener has to be reachable on the same port.
    ASSERT_TRUE(p.phone.invitePeer(found));
    EXPECT_TRUE(waitFor([&] { return p.phone.connectedPeers().size() == 1 && p.pad.connectedPeers().size() == 1; }));
}

// Idle connections that fill every place of the listener without sending
// an invitation give way: a newcomer from one of the crowded addresses
// finds no place and is closed at once, a peer from another address takes
// the place of one of them and joins; an idle connection is closed once
// its hold is over.
TEST(PeerSession, IdleConnectionsGiveWayToAPeer)
{
    PeerPair p;
    const PeerID found = p.findPad();
    const auto connectFrom = [&](const QString& source) {
        auto socket = std::make_unique<QTcpSocket>();
        EXPECT_TRUE(socket->bind(QHostAddress(source), 0)) << source.toStdString();
        socket->connectToHost(found.host, found.port);
        return socket;
    };
    // A socket that is bound or still connecting is in another state, so this is true only after
    // the connection has ended or failed.
    const auto closed = [](const std::unique_ptr<QTcpSocket>& s) {
        return s->state() == QAbstractSocket::UnconnectedState;
    };
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < PeerSession::kStrangersMax; ++i)
        idle.push_back(connectFrom(QStringLiteral("127.0.3.%1").arg(i % 4 + 1)));
    // Accepted connections are counted as QTcpSocket children of the session. Waiting for the full
    // count matters, because a client can be connected in the kernel before the session has taken
    // it in, and the next steps need every place filled.
    ASSERT_TRUE(waitFor([&] { return p.pad.findChildren<QTcpSocket*>().size() == PeerSession::kStrangersMax; }));
    EXPECT_TRUE(std::none_of(idle.begin(), idle.end(), closed));

    // Shares its address with idle connections that already hold places, so it is the newcomer
    // that must go and not one of them.
    const auto crowded = connectFrom(QStringLiteral("127.0.3.1"));
    EXPECT_TRUE(waitFor([&] { return closed(crowded); }));

    ASSERT_TRUE(p.phone.invitePeer(found));
    ASSERT_TRUE(waitFor([&] { return p.phone.connectedPeers().size() == 1 && p.pad.connectedPeers().size() == 1; }));
    // Exactly one idle connection pays for the phone's place; a higher count would mean that the
    // session cleared more than it needed.
    ASSERT_TRUE(waitFor([&] { return std::count_if(idle.begin(), idle.end(), closed) == 1; }));

    p.pad.setGreetingHold(50);
    // Uses an address none of the idle connections came from, so that its closing is put down to
    // the short hold and not to a crowded source. The check after it shows that the joined phone
    // outlasts the same hold.
    const auto late = connectFrom(QStringLiteral("127.0.4.1"));
    EXPECT_TRUE(waitFor([&] { return closed(late); }));
    EXPECT_EQ(p.pad.connectedPeers().size(), 1);
}

TEST(PeerSession, DeclinedInvitationJoinsNobody)
{
    PeerPair p;
    p.acceptInvitations = false;
    const PeerID found = p.findPad();
    ASSERT_TRUE(p.phone.invitePeer(found));
    // The refusal reaches the inviting side as a NotConnected state. Waiting for it first gives
    // the empty peer lists below a meaning, since they are empty before any answer too.
    ASSERT_TRUE(waitFor([&] { return p.phoneLog.has("pad", PeerSession::State::NotConnected); }));
    EXPECT_EQ(p.padLog.invitations, QStringList{"phone"});
    EXPECT_TRUE(p.phone.connectedPeers().isEmpty());
    EXPECT_TRUE(p.pad.connectedPeers().isEmpty());
    EXPECT_FALSE(p.phone.sendData("x", {found}));
    // Neither side keeps the connection once the answer is out.
    EXPECT_TRUE(waitFor([&] { return p.pad.findChildren<QTcpSocket*>().isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return p.phone.findChildren<QTcpSocket*>().isEmpty(); }));
}

TEST(PeerSession, StoppedAdvertiserIsLostByTheBrowser)
{
    PeerPair p;
    // Called for its side effect of starting the advertiser. The browser inside it is gone on
    // return, so the test needs one of its own to watch the loss.
    p.findPad();
    PeerBrowser browser(p.phone.myPeerID(), kService, p.network);
    ASSERT_TRUE(browser.startBrowsingForPeers());
    ASSERT_TRUE(waitFor([&] { return browser.foundPeers().size() == 1; }));
    // Another domain is never seen.
    PeerNetwork otherDomain = loopbackNetwork();
    // Shares the discovery port, so the domain is the only network setting that separates the
    // stranger from the pair. It advertises before the pad stops: a browser that ignored domains
    // could then still list the stranger when the list should be empty.
    otherDomain.discoveryPort = p.network.discoveryPort;
    PeerSession stranger(QStringLiteral("stranger"), otherDomain);
    ASSERT_TRUE(stranger.startAdvertisingPeer(kService));
    p.pad.stopAdvertisingPeer();
    ASSERT_TRUE(waitFor([&] { return browser.foundPeers().isEmpty(); }));
}

TEST(PeerSession, ResourcesArriveWholeUnderFreeNames)
{
    PeerPair p;
    ASSERT_TRUE(p.join());
    QTemporaryDir outbox;
    const QByteArray big = randomBytes(3 * 1024 * 1024 + 17, 7);
    ASSERT_TRUE(testsupport::writeFile(outbox.filePath("big.bin"), big));
    ASSERT_TRUE(testsupport::writeFile(outbox.filePath("empty.txt"), {}));
    // Takes the plain name in advance, so the two transfers of big.bin have to end up as "big
    // (1).bin" and "big (2).bin".
    ASSERT_TRUE(testsupport::writeFile(p.inbox.filePath("big.bin"), "already here"));

    QStringList results;
    const PeerID pad = p.phone.connectedPeers().at(0);
    // The three transfers are started back to back without waiting for one to finish, so they
    // share the link. The repeated name also makes two of them compete for a free name.
    for (const QString name : {"big.bin", "empty.txt", "big.bin"}) {
        platform::PeerProgress* progress = p.phone.sendResourceAtURL(
            outbox.filePath(name), name, pad, [&results](const QString& error) { results << (error.isEmpty() ? "ok" : error); });
        ASSERT_NE(progress, nullptr);
    }
    ASSERT_TRUE(waitFor([&] { return results.size() == 3; }));
    EXPECT_EQ(results, (QStringList{"ok", "ok", "ok"}));
    EXPECT_EQ(testsupport::readFile(p.inbox.filePath("big.bin")), "already here") << "never replaced";
    EXPECT_EQ(testsupport::readFile(p.inbox.filePath("big (1).bin")), big);
    EXPECT_EQ(testsupport::readFile(p.inbox.filePath("big (2).bin")), big);
    EXPECT_TRUE(QFileInfo(p.inbox.filePath("empty.txt")).isFile());
    // The four are the old big.bin, its two numbered neighbours and empty.txt. Hidden entries are
    // listed as well, so a leftover with a leading dot would raise the count.
    EXPECT_EQ(QDir(p.inbox.path()).entryList(QDir::Files | QDir::Hidden).size(), 4) << "no temporary file is left";
    // A received file is like the user's others, not owner-only.
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(p.inbox.filePath("big (1).bin")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, platform::AtomicFile::usualMode());

    // A missing file fails at once; a refused one is reported to the sender.
    QString missing;
    // The callback must have run by the time the call returns: the next line reads the error
    // without waiting, and the lambda refers to a local variable.
    EXPECT_EQ(p.phone.sendResourceAtURL(outbox.filePath("nope"), "nope", pad, [&](const QString& e) { missing = e; }), nullptr);
    EXPECT_FALSE(missing.isEmpty());
    // Replaces the target set by PeerPair. An empty path refuses the resource, and the text put
    // into error is what the sender's callback is expected to receive.
    p.pad.setResourceTarget([](const QString&, qint64, const PeerID&, QString* error) {
        *error = QStringLiteral("no room");
        return QString();
    });
    QString refused;
    p.phone.sendResourceAtURL(outbox.filePath("big.bin"), "big.bin", pad, [&](const QString& e) { refused = e; });
    ASSERT_TRUE(waitFor([&] { return !refused.isEmpty(); }));
    EXPECT_EQ(refused, "no room");
}

// A peer that speaks raw frames.
namespace {

using peerframes::chunk;
using peerframes::num;
using peerframes::start;

const QByteArray kInvite = peerframes::invite("raw-uid", "raw");

// Warnings logged while installed.
struct PeerWarningCount {
    // Static because a Qt message handler is a plain function pointer, so the lambda can capture
    // nothing. The constructor resets it, which means that two counters alive at once would
    // disturb each other.
    static inline int count = 0;
    QtMessageHandler previous;
    PeerWarningCount()
    {
        count = 0;
        // Messages of every type are swallowed while this is installed; only warnings are counted
        // and nothing is passed on to the previous handler.
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString&) {
            count += type == QtWarningMsg ? 1 : 0;
        });
    }
    ~PeerWarningCount() { qInstallMessageHandler(previous); }
};

} // namespace

// A sender in another process, killed half-way through a file: nothing
// takes a final name (the existing file of that name keeps its content),
// and the receiver leaves no partial file.
TEST(PeerSession, ASenderKilledHalfWayLeavesNoFileUnderAFinalName)
{
    const PeerNetwork network = loopbackNetwork();
    PeerSession pad(QStringLiteral("pad"), network);
    SessionLog log;
    log.watch(pad);
    QTemporaryDir inbox;
    pad.setInvitationHandler([](const PeerID&, const std::function<void(bool)>& answer) { answer(true); });
    pad.setResourceTarget([&](const QString& name, qint64, const PeerID&, QString*) { return inbox.filePath(name); });
    ASSERT_TRUE(pad.startAdvertisingPeer(kService));
    ASSERT_TRUE(testsupport::writeFile(inbox.filePath("keep.bin"), "old"));

    // Frames made before the fork: the child only writes them.
    constexpr qint64 kSize = qint64(4) << 20;
    const QByteArray piece(64 * 1024, 'p');
    QByteArray half = peerframes::start(1, quint64(kSize), "keep.bin");
    // Each chunk carries 64 KiB, so the loop runs 32 times and stops at 2 MiB of the 4 MiB
    // announced in the start frame.
    for (qint64 sent = 0; sent < kSize / 2; sent += piece.size())
        half += peerframes::chunk(1, piece);
    const quint16 port = pad.listeningPort();
    // Lets the child report that the whole half has been handed to its socket. The parent closes
    // its own write end after the fork, so that a child that dies early shows up as a hang-up.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // The child gets copies of the Qt objects but not of other threads, so it keeps to system
    // calls on data prepared beforehand. It leaves through _exit, which skips destructors and exit
    // handlers that would otherwise run on state shared with the parent, such as the inbox folder.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        char answer = 0;
        // The steps run in order and stop at the first failure. Reading one byte of the reply
        // holds the file back until the session has answered the invitation.
        const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0
            && ::send(fd, kInvite.constData(), size_t(kInvite.size()), MSG_NOSIGNAL) == kInvite.size()
            && ::recv(fd, &answer, 1, 0) == 1
            && ::send(fd, half.constData(), size_t(half.size()), MSG_NOSIGNAL) == half.size();
        // Sleeps for good with the socket open, so that the link ends through the kill and not
        // through an orderly exit.
        if (ok && ::write(ready[1], "h", 1) == 1)
            for (;;)
                ::pause();
        ::_exit(1);
    }
    ::close(ready[1]);
    ASSERT_GT(pid, 0);
    // Half of the file is sent and the receiver has begun it; the rest
    // never comes.
    pollfd p{ready[0], POLLIN, 0};
    // The result is kept and asserted later, because an ASSERT here would return before the child
    // is killed and reaped. poll also returns 1 on a hang-up, so a child that failed ends the
    // first wait early and the check on started decides.
    const bool halfWay = waitFor([&] { return ::poll(&p, 1, 0) == 1; }) && waitFor([&] { return log.started.size() == 1; });
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(ready[0]);
    ASSERT_TRUE(halfWay);
    // Tells a child ended by the signal from one that gave up and left through _exit(1).
    ASSERT_TRUE(WIFSIGNALED(status));

    ASSERT_TRUE(waitFor([&] { return pad.connectedPeers().isEmpty() && log.finished.size() == 1; }));
    EXPECT_TRUE(log.finished.first().second.startsWith("error: ")) << log.finished.first().second.toStdString();
    EXPECT_EQ(QDir(inbox.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"keep.bin"});
    EXPECT_EQ(testsupport::readFile(inbox.filePath("keep.bin")), "old");
}

TEST(PeerSession, HostilePeersWriteNothingAndCrashNothing)
{
    struct HostileCase {
        const char* what;
        bool invited;        // the invitation is accepted before the bytes go
        QByteArray bytes;
        bool dropAfter;      // the connection is cut after the bytes
        // The session itself must end the link because of the bytes. When this and dropAfter are
        // both false, the link has to survive and carry one more message.
        bool closedBySession;
    };
    QByteArray manyStarted;
    for (int i = 0; i < 100; ++i)
        manyStarted += start(quint32(i), 10, "f" + QByteArray::number(i));
    // A bare five-byte header: kind 4, then a big-endian length 1024 over the limit. The case
    // sends just 64 bytes after it, so the session has to close on the announced length without
    // waiting for the payload.
    QByteArray overLimit(5, 0);
    overLimit[0] = 4;
    qToBigEndian(quint32(PeerSession::kMaxMessageBytes + 1024), overLimit.data() + 1);
    const HostileCase cases[] = {
        {"a message before any invitation", false, peerframes::frame(4, "hello"), false, true},
        {"a resource before any invitation", false, start(1, 3, "a.txt") + chunk(1, "abc") + peerframes::frame(7, num(1, 4)), false, true},
        {"an invitation without a name", false, peerframes::frame(1, peerframes::text("")), false, true},
        {"an invitation whose length lies", false, peerframes::frame(1, QByteArray::fromHex("ffff41")), false, true},
        {"an invitation past the frame cap", false, peerframes::head(1, quint32(platform::kPeerFrameMax + 1)), false, true},
        {"a message over the limit", true, overLimit + QByteArray(64, 'x'), false, true},
        {"a message at the limit", true, peerframes::frame(4, QByteArray(PeerSession::kMaxMessageBytes, 'x')), false, false},
        {"a message one byte past the limit", true, peerframes::frame(4, QByteArray(PeerSession::kMaxMessageBytes + 1, 'x')), false, true},
        {"more bytes than announced", true, start(1, 3, "a.txt") + chunk(1, "abcdef") + peerframes::frame(7, num(1, 4)), false, false},
        {"fewer bytes than announced", true, start(1, 10, "a.txt") + chunk(1, "abc") + peerframes::frame(7, num(1, 4)), false, false},
        {"a session dropped mid-file", true, start(1, 10, "a.txt") + chunk(1, "abc"), true, false},
        {"a start frame cut short", true, peerframes::frame(5, num(1, 4) + num(3, 8) + QByteArray::fromHex("0009") + "a"), false, true},
        {"a chunk of nothing known, an unknown frame", true, chunk(9, "zzz") + peerframes::frame(77, "??"), false, false},
        {"a hundred files started at once, none ended", true, manyStarted, false, true},
        {"a name too long for the disk", true, start(1, 3, QByteArray(300, 'l')) + chunk(1, "abc") + peerframes::frame(7, num(1, 4)), false, false},
    };
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, like the session, its domain and the inbox, so neither warnings
        // nor files of one case can count against the next.
        const PeerWarningCount warnings;
        const PeerNetwork network = loopbackNetwork();
        PeerSession pad(QStringLiteral("pad"), network);
        SessionLog log;
        log.watch(pad);
        QTemporaryDir inbox;
        bool asked = false;
        pad.setInvitationHandler([&](const PeerID&, const std::function<void(bool)>& answer) {
            asked = true;
            answer(true);
        });
        pad.setResourceTarget([&](const QString& name, qint64, const PeerID&, QString*) { return inbox.filePath(name); });
        ASSERT_TRUE(pad.startAdvertisingPeer(kService));

        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, pad.listeningPort());
        ASSERT_TRUE(waitFor([&] { return raw.state() == QAbstractSocket::ConnectedState; }));
        if (c.invited) {
            raw.write(kInvite);
            // Waits for the reply as well as the peer list, so the bytes under test go out on a
            // link that is joined at both ends.
            ASSERT_TRUE(waitFor([&] { return raw.bytesAvailable() > 0 && pad.connectedPeers().size() == 1; }));
            raw.readAll();
        }
        raw.write(c.bytes);
        if (c.dropAfter) {
            // abort() throws away what is still in Qt's write buffer, so the buffer has to drain
            // first. The wait on started then makes sure that the cut falls in the middle of a
            // file.
            ASSERT_TRUE(waitFor([&] { return raw.bytesToWrite() == 0; }));
            ASSERT_TRUE(waitFor([&] { return log.started.size() == 1; })) << "the file is being received";
            raw.abort();
        }
        if (c.closedBySession || c.dropAfter) {
            // With dropAfter this holds at once, as the test cut the link itself. In the other
            // cases it waits until the raw socket sees the session's close.
            ASSERT_TRUE(waitFor([&] { return raw.state() == QAbstractSocket::UnconnectedState || c.dropAfter; }));
            ASSERT_TRUE(waitFor([&] { return pad.connectedPeers().isEmpty(); }));
        } else {
            // The link stays up: a message after the bad bytes still arrives.
            raw.write(peerframes::frame(4, "still here"));
            ASSERT_TRUE(waitFor([&] { return log.data.contains("still here"); }));
        }
        // In the uninvited cases the handler must not have been asked at all: a malformed
        // invitation is to be rejected before it reaches the user's decision.
        EXPECT_EQ(asked, c.invited);
        EXPECT_EQ(log.data.contains("hello"), false);
        EXPECT_TRUE(QDir(inbox.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
            << "nothing stored, no temporary file left";
        EXPECT_EQ(warnings.count, 0) << "the log stays quiet";
    }
}
