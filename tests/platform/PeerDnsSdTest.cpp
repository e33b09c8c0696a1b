// DNS-SD through a fake avahi-daemon on a private bus: what an advertising
// session registers, and which resolved services reach a browser's list.
#include "platform/core/PeerDnsSd.h"
#include "platform/core/PeerSession.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QUuid>
#include <gtest/gtest.h>

using platform::PeerBrowser;
using platform::PeerID;
using platform::PeerNetwork;
using platform::PeerSession;
using testsupport::waitFor;

namespace {

// Drives PeerSession and PeerBrowser against FakeAvahi, a virtual D-Bus object that owns the
// daemon's name on a private bus. The arguments of AddService are kept and become an entry on
// Commit; a browser hears of entries through ItemNew, asks ResolveService about them and lists
// those that pass its checks. Free takes the entry out again and announces ItemRemove. The fixture
// passes the bus address to sessions and browsers in the network settings. The last two tests do
// without the fake: one has a bus with no daemon, the other looks only at settings read from the
// environment.
const QString kDnsSdService = QStringLiteral("TarnvelServer");
// The type expected for kDnsSdService: its name in lower case after an underscore, then the TCP
// label. Sessions and browsers are given only the service name, so the tests compare this with
// what arrives on the bus.
const QString kDnsSdType = QStringLiteral("_tarnvelserver._tcp");

// One service as the fake knows it. ResolveService finds it by name alone, so two entries of one
// name would leave the second out of reach.
struct FakeAvahiEntry {
    QString name;
    QString type;
    QByteArrayList txt;
    QString address;
    quint16 port = 0;
};

// Writes the records into an array of byte arrays, D-Bus type aay, the form in which Avahi carries
// TXT data.
QVariant avahiTxt(const QByteArrayList& txt)
{
    QDBusArgument arg;
    arg.beginArray(QMetaType::fromType<QByteArray>());
    for (const QByteArray& entry : txt)
        arg << entry;
    arg.endArray();
    return QVariant::fromValue(arg);
}

// The reverse of avahiTxt, for a value received over the bus: Qt leaves an array of byte arrays as
// a QDBusArgument to be read by hand.
QByteArrayList avahiTxtOf(const QVariant& value)
{
    QByteArrayList out;
    // Reading advances this copy and not the stored variant, so the same argument can be read at
    // Commit and again in a test's check.
    const QDBusArgument arg = value.value<QDBusArgument>();
    arg.beginArray();
    while (!arg.atEnd()) {
        QByteArray entry;
        arg >> entry;
        out << entry;
    }
    arg.endArray();
    return out;
}

// The parts of avahi-daemon's interface a session uses. Committed services
// are published at 127.0.0.1; `entries` holds others. A new browser is told
// of every entry before the reply that names it, as the daemon may do.
class FakeAvahi : public QDBusVirtualObject {
    Q_OBJECT
public:
    QString introspect(const QString&) const override { return {}; }
    // Tells calls apart by member name; only Free also looks at the object path. Returning false
    // hands an unknown call back to Qt as not handled.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        const QList<QVariant> args = message.arguments();
        // Recorded before the call is told apart, so unhandled ones show up too. The form is path,
        // space, member, as in "/ EntryGroupNew".
        calls << message.path() + ' ' + member;
        if (member == QLatin1String("EntryGroupNew")) {
            // Every group gets this one path and added holds one set of arguments, so the fake
            // serves one advertised service at a time.
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath("/Client1/EntryGroup1"))));
        } else if (member == QLatin1String("AddService")) {
            added = args;
            connection.send(message.createReply());
        } else if (member == QLatin1String("Commit")) {
            // Name, type, port and TXT are arguments 3, 4, 7 and 8 of the last AddService, which
            // therefore has to come before Commit.
            entries << FakeAvahiEntry{added.value(3).toString(), added.value(4).toString(), avahiTxtOf(added.value(8)),
                                      QStringLiteral("127.0.0.1"), added.value(7).value<quint16>()};
            connection.send(message.createReply());
            // Reaches only a browser made earlier; a later one learns of this entry from the loop
            // under ServiceBrowserNew.
            announce(connection, QStringLiteral("ItemNew"), entries.last().name);
        } else if (member == QLatin1String("Free")) {
            // A Free on another path, such as kBrowser, is answered but leaves the entries alone.
            if (message.path() == QLatin1String("/Client1/EntryGroup1")) {
                const QString name = added.value(3).toString();
                // Removed before the announcement, so announce no longer finds the entry and falls
                // back to kDnsSdType for the type.
                entries.removeIf([&](const FakeAvahiEntry& e) { return e.name == name; });
                announce(connection, QStringLiteral("ItemRemove"), name);
            }
            connection.send(message.createReply());
        } else if (member == QLatin1String("ServiceBrowserNew")) {
            browserArgs = args;
            // Set before the loop, because announce sends nothing while this is false.
            browsing = true;
            for (const FakeAvahiEntry& e : entries)
                announce(connection, QStringLiteral("ItemNew"), e.name);
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(kBrowser))));
        } else if (member == QLatin1String("ResolveService")) {
            for (const FakeAvahiEntry& e : entries) {
                if (e.name != args.value(2).toString())
                    continue;
                // The protocol fields are 0 even when the address is "::1", so a browser can tell
                // that row only by the address itself.
                connection.send(message.createReply(QList<QVariant>{
                    -1, 0, e.name, e.type, QStringLiteral("local"), QStringLiteral("host.local"), 0, e.address,
                    QVariant::fromValue(e.port), avahiTxt(e.txt), 0u}));
                return true;
            }
            // No entry has this name: the caller gets an error at once instead of waiting for its
            // own timeout.
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.Avahi.TimeoutError"),
                                                     QStringLiteral("Timeout reached")));
        } else {
            return false;
        }
        return true;
    }

    void announce(const QDBusConnection& connection, const QString& member, const QString& name)
    {
        if (!browsing)
            return;
        // Points into entries, which is why the loop below takes references; it stays valid
        // because nothing changes the list before the signal is built.
        const FakeAvahiEntry* e = nullptr;
        for (const FakeAvahiEntry& entry : entries)
            if (entry.name == name)
                e = &entry;
        // Sent from the path that the ServiceBrowserNew reply names, which ties the signal to that
        // browser.
        QDBusMessage signal = QDBusMessage::createSignal(kBrowser, QStringLiteral("org.freedesktop.Avahi.ServiceBrowser"), member);
        signal << -1 << 0 << name << (e ? e->type : kDnsSdType) << QStringLiteral("local") << 0u;
        connection.send(signal);
    }

    const QString kBrowser = QStringLiteral("/Client1/ServiceBrowser1");
    QStringList calls;
    // Kept from the latest AddService because Commit and Free need the name and the rest but do
    // not carry them.
    QList<QVariant> added;
    QList<QVariant> browserArgs;
    QList<FakeAvahiEntry> entries;
    bool browsing = false;
};

class PeerDnsSdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        address = bus.start();
        ASSERT_FALSE(address.isEmpty());
        QDBusConnection daemon = QDBusConnection::connectToBus(address, kDaemon);
        ASSERT_TRUE(daemon.isConnected());
        // SubPath lets this one object answer for the paths below the root, such as
        // /Client1/EntryGroup1, without registering each.
        ASSERT_TRUE(daemon.registerVirtualObject(QStringLiteral("/"), &avahi, QDBusConnection::SubPath));
        // The name is claimed after the object is in place, so a client that sees the name also
        // finds something answering.
        ASSERT_TRUE(daemon.registerService(QStringLiteral("org.freedesktop.Avahi")));
        network.loopbackOnly = true;
        // A fresh domain for each test keeps peers of other tests and runs out of the lists.
        network.domain = QUuid::createUuid().toString(QUuid::WithoutBraces);
        network.dnsSdBus = address;
    }
    // Runs once the test's sessions and browsers are gone and while avahi still exists. Without it
    // the next SetUp would be handed this old connection, since Qt returns the existing one for a
    // name in use.
    void TearDown() override { QDBusConnection::disconnectFromBus(kDaemon); }

    // The order matters: the advertising test compares this whole list with what the session
    // registered.
    QByteArrayList txtFor(const QString& uid, const QString& name, const QString& domain)
    {
        return {"uid=" + uid.toUtf8(), "name=" + name.toUtf8(), "domain=" + domain.toUtf8()};
    }

    const QString kDaemon = QStringLiteral("test-fake-avahi");
    testsupport::PrivateBusDaemon bus;
    QString address;
    FakeAvahi avahi;
    PeerNetwork network;
};

} // namespace

TEST_F(PeerDnsSdTest, AnAdvertisingSessionRegistersItsServiceAndFreesItWhenItStops)
{
    PeerSession pad(QStringLiteral("平板 pad"), network);
    ASSERT_TRUE(pad.startAdvertisingPeer(kDnsSdService));
    // Commit is the last of the three calls, so once it is seen the arguments checked below are
    // complete.
    ASSERT_TRUE(waitFor([&] { return avahi.calls.contains("/Client1/EntryGroup1 Commit"); }));
    EXPECT_EQ(avahi.calls, (QStringList{"/ EntryGroupNew", "/Client1/EntryGroup1 AddService", "/Client1/EntryGroup1 Commit"}));
    // interface (any), protocol (IPv4), flags, name, type, domain, host, port, txt
    ASSERT_EQ(avahi.added.size(), 9);
    EXPECT_EQ(avahi.added.at(0).toInt(), -1);
    EXPECT_EQ(avahi.added.at(1).toInt(), 0);
    // The service is named by the uid; the display name travels only in the TXT data.
    EXPECT_EQ(avahi.added.at(3).toString(), pad.myPeerID().uid);
    EXPECT_EQ(avahi.added.at(4).toString(), kDnsSdType);
    EXPECT_EQ(avahi.added.at(5).toString(), QString());
    EXPECT_EQ(avahi.added.at(6).toString(), QString());
    EXPECT_EQ(avahi.added.at(7).value<quint16>(), pad.listeningPort());
    EXPECT_EQ(avahiTxtOf(avahi.added.at(8)), txtFor(pad.myPeerID().uid, "平板 pad", network.domain));

    pad.stopAdvertisingPeer();
    EXPECT_TRUE(waitFor([&] { return avahi.calls.contains("/Client1/EntryGroup1 Free"); }));
}

TEST_F(PeerDnsSdTest, OnlyResolvedPeersOfTheDomainOnLoopbackReachTheList)
{
    const QString good = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString other = QUuid::createUuid().toString(QUuid::WithoutBraces);
    struct Row {
        const char* why;
        FakeAvahiEntry entry;
    };
    // Each rejected row breaks one condition and meets the others, so an unwanted peer in the list
    // points at the check that let it through. The digits after the uid keep the names distinct
    // for ResolveService.
    const QList<Row> rows = {
        {"another domain", {other, kDnsSdType, txtFor(other, "x", "elsewhere"), "127.0.0.1", 4101}},
        {"not loopback", {other + "1", kDnsSdType, txtFor(other + "1", "x", network.domain), "10.0.0.5", 4102}},
        {"uid differs from the name", {other + "2", kDnsSdType, txtFor(other, "x", network.domain), "127.0.0.1", 4103}},
        {"no uid", {other + "3", kDnsSdType, {"name=x", "domain=" + network.domain.toUtf8()}, "127.0.0.1", 4104}},
        {"IPv6", {other + "4", kDnsSdType, txtFor(other + "4", "x", network.domain), "::1", 4105}},
        {"port 0", {other + "5", kDnsSdType, txtFor(other + "5", "x", network.domain), "127.0.0.1", 0}},
        {"another type", {other + "6", "_other._tcp", txtFor(other + "6", "x", network.domain), "127.0.0.1", 4106}},
        // Last: the daemon answers in order, so once this one is listed every
        // row before it has been judged.
        {"found", {good, kDnsSdType, txtFor(good, "pad", network.domain), "127.0.0.1", 4100}},
    };
    for (const Row& row : rows)
        avahi.entries << row.entry;

    PeerID me;
    me.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    PeerBrowser browser(me, kDnsSdService, network);
    QStringList lost;
    QObject::connect(&browser, &PeerBrowser::lostPeer, &browser, [&](const PeerID& p) { lost << p.uid; });
    ASSERT_TRUE(browser.startBrowsingForPeers());
    ASSERT_TRUE(waitFor([&] {
        PeerID wanted;
        // Only the uid is filled in, so the search relies on PeerID's equality not counting name,
        // host or port.
        wanted.uid = good;
        return browser.foundPeers().contains(wanted);
    }));
    // Every row of the type was resolved, and only one is listed.
    EXPECT_EQ(avahi.calls.count("/ ResolveService"), int(rows.size()) - 1);
    ASSERT_EQ(browser.foundPeers().size(), 1);
    const PeerID found = browser.foundPeers().at(0);
    EXPECT_EQ(found.uid, good);
    EXPECT_EQ(found.displayName, "pad");
    EXPECT_EQ(found.host, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(found.port, 4100);
    EXPECT_EQ(avahi.browserArgs, (QList<QVariant>{-1, 0, kDnsSdType, QString(), 0u}));

    // Picks up the connection SetUp opened under this name; it opens no new one.
    QDBusConnection daemon(kDaemon);
    // Only the signal goes out and the entry stays in the fake, so the peer has to leave the list
    // because of ItemRemove itself.
    avahi.announce(daemon, QStringLiteral("ItemRemove"), good);
    ASSERT_TRUE(waitFor([&] { return !lost.isEmpty(); }));
    EXPECT_EQ(lost, QStringList{good});
    EXPECT_TRUE(browser.foundPeers().isEmpty());
}

TEST_F(PeerDnsSdTest, APeerFoundOnlyThroughTheDaemonCanBeInvited)
{
    // Different discovery ports: the broadcasts never meet, only the daemon
    // brings them together.
    PeerNetwork padNetwork = network;
    padNetwork.discoveryPort = quint16(network.discoveryPort + 1);
    PeerSession pad(QStringLiteral("pad"), padNetwork);
    PeerSession phone(QStringLiteral("phone"), network);
    pad.setInvitationHandler([](const PeerID&, const std::function<void(bool)>& answer) { answer(true); });
    ASSERT_TRUE(pad.startAdvertisingPeer(kDnsSdService));

    PeerBrowser browser(phone.myPeerID(), kDnsSdService, network);
    ASSERT_TRUE(browser.startBrowsingForPeers());
    ASSERT_TRUE(waitFor([&] { return browser.foundPeers().size() == 1; }));
    const PeerID found = browser.foundPeers().at(0);
    EXPECT_EQ(found.uid, pad.myPeerID().uid);
    // The port has made the whole round: AddService, the entry made at Commit, the ResolveService
    // reply and the browser's list.
    EXPECT_EQ(found.port, pad.listeningPort());
    ASSERT_TRUE(phone.invitePeer(found));
    ASSERT_TRUE(waitFor([&] { return phone.connectedPeers().size() == 1 && pad.connectedPeers().size() == 1; }));

    // The session stops advertising: the daemon drops it from the list.
    pad.stopAdvertisingPeer();
    EXPECT_TRUE(waitFor([&] { return browser.foundPeers().isEmpty(); }));
}

// Starts its own bus instead of using the fixture, whose SetUp puts the fake on it. Both sides
// share one network, so their discovery ports agree and the broadcasts can meet.
TEST(PeerDnsSdWithoutDaemon, TheBroadcastsAloneStillFindPeers)
{
    testsupport::PrivateBusDaemon bus;
    const QString address = bus.start();
    ASSERT_FALSE(address.isEmpty());
    PeerNetwork network;
    network.loopbackOnly = true;
    network.domain = QUuid::createUuid().toString(QUuid::WithoutBraces);
    network.dnsSdBus = address; // nobody owns org.freedesktop.Avahi there
    PeerSession pad(QStringLiteral("pad"), network);
    ASSERT_TRUE(pad.startAdvertisingPeer(kDnsSdService));
    PeerID me;
    me.uid = QStringLiteral("phone");
    PeerBrowser browser(me, kDnsSdService, network);
    ASSERT_TRUE(browser.startBrowsingForPeers());
    ASSERT_TRUE(waitFor([&] { return browser.foundPeers().size() == 1; }));
    EXPECT_EQ(browser.foundPeers().at(0).uid, pad.myPeerID().uid);
}

TEST(PeerDnsSdNetwork, LoopbackModeNeverUsesTheDaemon)
{
    qputenv("TARNVEL_PEER_LOOPBACK", "d");
    EXPECT_TRUE(PeerNetwork::fromEnvironment().dnsSdBus.isEmpty());
    // Cleared before the second look, which needs the setting without loopback, and so that later
    // tests in this process do not inherit it.
    qunsetenv("TARNVEL_PEER_LOOPBACK");
    EXPECT_EQ(PeerNetwork::fromEnvironment().dnsSdBus, QStringLiteral("system"));
}

#include "PeerDnsSdTest.moc"
