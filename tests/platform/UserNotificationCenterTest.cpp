// When a daily note falls due, and the note reaching a notification service
// on a private session bus (a dbus-daemon of the test's own).
#include "platform/widgets/UserNotificationCenter.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

using platform::DBusUserNotificationCenter;
using platform::NotificationRequest;

namespace {

QDateTime at(int day, const QString& time)
{
    return QDateTime(QDate(2026, 3, day), QTime::fromString(time, QStringLiteral("HH:mm:ss.zzz")), QTimeZone::utc());
}

NotificationRequest daily(int hour, int minute = -1, int second = -1)
{
    NotificationRequest r;
    r.identifier = QStringLiteral("key_value_day19h");
    r.title = QStringLiteral("Tarnvel");
    r.body = QStringLiteral("Keep coding!");
    r.badge = 1;
    r.hour = hour;
    r.minute = minute;
    r.second = second;
    return r;
}

TEST(NextTriggerDate, MatchesTheSetComponentsAfterNow)
{
    struct Case {
        int hour, minute, second;
        QString now;
        QDateTime expected;
    };
    const Case cases[] = {
        {19, -1, -1, "18:00:00.000", at(10, "19:00:00.000")},
        {19, -1, -1, "18:59:59.999", at(10, "19:00:00.000")},
        // The moment itself has passed: the next day.
        {19, -1, -1, "19:00:00.000", at(11, "19:00:00.000")},
        {19, -1, -1, "19:30:00.000", at(11, "19:00:00.000")},
        {19, -1, -1, "23:59:59.000", at(11, "19:00:00.000")},
        {7, 30, -1, "07:29:00.000", at(10, "07:30:00.000")},
        // Without an hour the minute repeats every hour.
        {-1, 15, -1, "10:45:00.000", at(10, "11:15:00.000")},
        {-1, -1, -1, "10:45:00.000", QDateTime()},
        {24, -1, -1, "10:45:00.000", QDateTime()},
    };
    for (const Case& c : cases) {
        const QDateTime got = platform::nextTriggerDate(daily(c.hour, c.minute, c.second), at(10, c.now));
        EXPECT_EQ(got, c.expected) << c.hour << ":" << c.minute << " at " << c.now.toStdString();
    }
}

// A notification service and a launcher that a test puts on its bus: it
// records what it is sent and answers Notify with its own ids.
class FakeNotificationService : public QDBusVirtualObject {
    Q_OBJECT
public:
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.member() != QLatin1String("Notify"))
            return false;
        notes.append(message.arguments());
        connection.send(message.createReply(QVariant::fromValue(uint(41 + notes.size()))));
        return true;
    }
    QList<QVariantList> notes;

public Q_SLOTS:
    void launcherUpdate(const QString& app, const QVariantMap& props)
    {
        badges.append({app, props.value(QStringLiteral("count")).toLongLong(),
                       props.value(QStringLiteral("count-visible")).toBool()});
    }

public:
    struct Badge {
        QString app;
        qint64 count;
        bool visible;
    };
    QList<Badge> badges;
};

class PrivateBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        address = bus.start();
        ASSERT_FALSE(address.isEmpty());

        QDBusConnection peer = QDBusConnection::connectToBus(address, kPeer);
        ASSERT_TRUE(peer.isConnected()) << peer.lastError().message().toStdString();
        ASSERT_TRUE(peer.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
        ASSERT_TRUE(peer.registerService(QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_TRUE(peer.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                 QStringLiteral("Update"), &service, SLOT(launcherUpdate(QString, QVariantMap))));
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(kPeer);
    }

    const QString kPeer = QStringLiteral("test-notification-service");
    testsupport::PrivateBusDaemon bus;
    QString address;
    FakeNotificationService service;
};

// A clock that starts at a chosen moment and runs at real speed; `jump`
// moves it on.
struct TestClock {
    QDateTime start;
    qint64 jumpMs = 0;
    QElapsedTimer elapsed;
    QDateTime now() const { return start.addMSecs(elapsed.elapsed() + jumpMs); }
};

TEST_F(PrivateBus, TheDailyNoteReachesTheServiceAtItsTimeAndReplacesTheLastOne)
{
    auto clock = std::make_shared<TestClock>();
    clock->start = at(10, "18:59:59.700");
    clock->elapsed.start();
    DBusUserNotificationCenter center([clock] { return clock->now(); }, address);
    NotificationRequest r = daily(19);
    r.imagePath = QStringLiteral("/tmp/picture.png");
    center.addNotificationRequest(r);
    EXPECT_EQ(center.nextFireDate(r.identifier), at(10, "19:00:00.000"));

    ASSERT_TRUE(testsupport::waitFor([&] { return service.notes.size() == 1; }));
    const QVariantList args = service.notes.first();
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[1].toUInt(), 0u); // nothing to replace yet
    EXPECT_EQ(args[3].toString(), QStringLiteral("Tarnvel"));
    EXPECT_EQ(args[4].toString(), QStringLiteral("Keep coding!"));
    const QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
    EXPECT_EQ(hints.value(QStringLiteral("image-path")).toString(), QStringLiteral("/tmp/picture.png"));
    EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("tarnvel"));
    // Still pending, due again the next day; the badge is up.
    EXPECT_EQ(center.pendingNotificationRequests().size(), 1);
    EXPECT_EQ(center.nextFireDate(r.identifier), at(11, "19:00:00.000"));
    EXPECT_EQ(center.applicationBadgeNumber(), 1);
    ASSERT_TRUE(testsupport::waitFor([&] { return service.badges.size() == 1; }));
    EXPECT_EQ(service.badges[0].app, QStringLiteral("application://tarnvel.desktop"));
    EXPECT_EQ(service.badges[0].count, 1);
    EXPECT_TRUE(service.badges[0].visible);

    // Asleep over two evenings: one note on waking, in place of the last one.
    ASSERT_TRUE(testsupport::waitFor([&] { return center.shownId(r.identifier) == 42u; }));
    clock->jumpMs = qint64(2) * 24 * 3600 * 1000 + 3600 * 1000;
    center.deliverDue();
    ASSERT_TRUE(testsupport::waitFor([&] { return service.notes.size() == 2; }));
    EXPECT_EQ(service.notes[1][1].toUInt(), 42u);
    EXPECT_EQ(center.nextFireDate(r.identifier), at(13, "19:00:00.000"));

    // Clearing the badge tells the launcher once.
    center.setApplicationBadgeNumber(0);
    center.setApplicationBadgeNumber(0);
    center.setApplicationBadgeNumber(3);
    // Signals of one sender arrive in order: a repeated 0 would come before the 3.
    ASSERT_TRUE(testsupport::waitFor([&] { return service.badges.size() >= 3; }));
    EXPECT_EQ(service.badges[1].count, 0);
    EXPECT_FALSE(service.badges[1].visible);
    EXPECT_EQ(service.badges[2].count, 3);
    // Anything sent before the last signal has arrived too: no third note.
    EXPECT_EQ(service.notes.size(), 2);

    center.removeAllPendingNotificationRequests();
    EXPECT_TRUE(center.pendingNotificationRequests().isEmpty());
    EXPECT_FALSE(center.nextFireDate(r.identifier).isValid());
}

TEST_F(PrivateBus, AddingARequestWithTheSameIdentifierReplacesIt)
{
    DBusUserNotificationCenter center([] { return at(10, "12:00:00.000"); }, address);
    NotificationRequest first = daily(19);
    NotificationRequest second = daily(20);
    second.body = QStringLiteral("Second");
    center.addNotificationRequest(first);
    center.addNotificationRequest(second);
    ASSERT_EQ(center.pendingNotificationRequests().size(), 1);
    EXPECT_EQ(center.pendingNotificationRequests().first().body, QStringLiteral("Second"));
    EXPECT_EQ(center.nextFireDate(first.identifier), at(10, "20:00:00.000"));
}

TEST(NoBus, ADueNoteWithoutABusShowsNothingAndFailsNothing)
{
    QDateTime now = at(10, "18:00:00.000");
    QTemporaryDir dir;
    DBusUserNotificationCenter center([&] { return now; },
                                      QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
    center.addNotificationRequest(daily(19));
    now = at(10, "19:00:01.000");
    center.deliverDue();
    center.setApplicationBadgeNumber(0);
    EXPECT_EQ(center.deliveredCount(), 0);
    EXPECT_EQ(center.applicationBadgeNumber(), 0);
    EXPECT_EQ(center.nextFireDate(QStringLiteral("key_value_day19h")), at(11, "19:00:00.000"));
}

// A note for a process about to end is taken before the call returns; with
// no service on the bus the call says so.
TEST_F(PrivateBus, ANoteShownAtOnceIsTakenBeforeTheCallReturns)
{
    EXPECT_TRUE(DBusUserNotificationCenter::showNow(QStringLiteral("Title"), QStringLiteral("Body"), address));
    ASSERT_EQ(service.notes.size(), 1);
    EXPECT_EQ(service.notes[0][3].toString(), QStringLiteral("Title"));
    EXPECT_EQ(service.notes[0][4].toString(), QStringLiteral("Body"));
    QDBusConnection::connectToBus(address, kPeer).unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    EXPECT_FALSE(DBusUserNotificationCenter::showNow(QStringLiteral("Title"), QStringLiteral("Body"), address));
    EXPECT_EQ(service.notes.size(), 1);
}

} // namespace

#include "UserNotificationCenterTest.moc"
