/*
 * Keeps calendar-timed notes and hands them to the desktop over D-Bus when they fall due.
 * addNotificationRequest() works out the due time with nextTriggerDate() and arms one timer for
 * the earliest note; the timer calls deliverDue(), which shows what is due, reschedules repeating
 * notes and arms the timer again. Badge numbers go out as a signal over the same bus. The timer
 * and the reply watchers call back into the centre and its Impl, so they must be gone before
 * either is. The recording class just stores what it is told.
 */
#include "platform/widgets/UserNotificationCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>

namespace platform {

namespace {

std::unique_ptr<UserNotificationCenter>& installedCenter()
{
    static std::unique_ptr<UserNotificationCenter> center;
    return center;
}

// A long wait is cut into pieces so that a suspend or a change of the
// system clock delays a note by at most this much.
constexpr qint64 kLongestWaitMs = 3600 * 1000;

const QString kNotifyService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotifyPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

QDateTime nextTriggerDate(const NotificationRequest& r, const QDateTime& now)
{
    if (r.hour > 23 || r.minute > 59 || r.second > 59 || !now.isValid())
        return {};
    const int m = std::max(r.minute, 0);
    const int s = std::max(r.second, 0);
    QDateTime c = now;
    if (r.hour >= 0) {
        c.setTime(QTime(r.hour, m, s));
        // A match at exactly now counts as past, so a repeating note just shown is not due again
        // at once. 08:30 asked for at 09:00 gives 08:30 tomorrow.
        if (c <= now) {
            c = c.addDays(1);
            // Set again because a daylight saving gap may have moved today's time, and addDays()
            // would carry the moved time over.
            c.setTime(QTime(r.hour, m, s));
        }
    } else if (r.minute >= 0) {
        c.setTime(QTime(now.time().hour(), m, s));
        if (c <= now)
            c = c.addSecs(3600);
    } else if (r.second >= 0) {
        // Second 30 at 10:20:40 gives 10:20:30, which is past, so 10:21:30.
        c.setTime(QTime(now.time().hour(), now.time().minute(), s));
        if (c <= now)
            c = c.addSecs(60);
    } else {
        return {};
    }
    return c;
}

UserNotificationCenter* UserNotificationCenter::current()
{
    std::unique_ptr<UserNotificationCenter>& c = installedCenter();
    // Made on first use, and again after install() was given null.
    if (!c)
        c = std::make_unique<DBusUserNotificationCenter>();
    return c.get();
}

void UserNotificationCenter::install(std::unique_ptr<UserNotificationCenter> center)
{
    // Destroys the centre held before, so a pointer from current() must not be kept across this
    // call.
    installedCenter() = std::move(center);
}

struct DBusUserNotificationCenter::Impl {
    struct Pending {
        NotificationRequest request;
        // Invalid for a trigger that cannot match; such a note stays listed but is not shown.
        QDateTime due;
    };
    Clock clock;
    QString address;
    QString connectionName;
    QList<Pending> pending;
    // The desktop's id of the note last shown for each identifier, so that
    // a new one replaces it instead of piling up.
    QHash<QString, uint> shownIds;
    QPointer<QTimer> timer;
    int badge = 0;
    int delivered = 0;

    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }

    QDBusConnection bus()
    {
        if (address.isEmpty())
            return QDBusConnection::sessionBus();
        // For a name already in use Qt returns the open connection, so a call for each message
        // does not connect anew.
        return QDBusConnection::connectToBus(address, connectionName);
    }

    void arm(DBusUserNotificationCenter* owner)
    {
        QDateTime first;
        for (const Pending& p : pending) {
            if (p.due.isValid() && (!first.isValid() || p.due < first))
                first = p.due;
        }
        if (!first.isValid()) {
            if (timer)
                timer->stop();
            return;
        }
        if (!timer) {
            // Without an application no timer is made; the notes stay pending and the next arm()
            // tries again.
            if (!QCoreApplication::instance())
                return;
            // Owned by the application so it never outlives the event loop.
            timer = new QTimer(QCoreApplication::instance());
            timer->setSingleShot(true);
            QObject::connect(timer, &QTimer::timeout, timer, [owner] { owner->deliverDue(); });
        }
        // A note due in 5 hours makes the timer fire after 1 hour; deliverDue() then finds nothing
        // due and arms again. A due time already past gives 0, and the upper bound keeps the value
        // within int.
        const qint64 wait = std::clamp<qint64>(now().msecsTo(first), 0, kLongestWaitMs);
        timer->start(int(wait));
    }

    void show(const NotificationRequest& r)
    {
        QDBusConnection c = bus();
        if (!c.isConnected())
            return;
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tarnvel"));
        if (!r.imagePath.isEmpty())
            hints.insert(QStringLiteral("image-path"), r.imagePath);
        QDBusMessage call = QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyService,
                                                          QStringLiteral("Notify"));
        // The D-Bus signature follows from the C++ types, so the id has to be a uint and the
        // timeout an int. An id of 0 replaces no note.
        call << QCoreApplication::applicationName() << shownIds.value(r.identifier, 0u) << QString() << r.title
             << r.body << QStringList() << hints << int(-1);
        ++delivered;
        const QDBusPendingCall pendingCall = c.asyncCall(call);
        if (!timer)
            return;
        // The timer is the parent so that deleting it also drops the watchers, whose callback uses
        // this Impl.
        auto* watcher = new QDBusPendingCallWatcher(pendingCall, timer.data());
        const QString id = r.identifier;
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [this, id](QDBusPendingCallWatcher* w) {
            const QDBusPendingReply<uint> reply = *w;
            if (!reply.isError())
                shownIds.insert(id, reply.value());
            w->deleteLater();
        });
    }

    void sendBadge(int number)
    {
        QDBusConnection c = bus();
        if (!c.isConnected())
            return;
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/com/canonical/unity/launcherentry/tarnvel"),
                                                         QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                         QStringLiteral("Update"));
        QVariantMap props;
        props.insert(QStringLiteral("count"), qint64(number));
        // Zero is sent with count-visible false, which hides the badge.
        props.insert(QStringLiteral("count-visible"), number > 0);
        signal << QStringLiteral("application://tarnvel.desktop") << props;
        c.send(signal);
    }
};

DBusUserNotificationCenter::DBusUserNotificationCenter(Clock clock, const QString& busAddress)
    : d(std::make_unique<Impl>())
{
    d->clock = std::move(clock);
    d->address = busAddress;
    // The object's address keeps the names of two live centres apart.
    d->connectionName = QStringLiteral("tarnvel-notes-%1").arg(quintptr(this), 0, 16);
}

DBusUserNotificationCenter::~DBusUserNotificationCenter()
{
    // Goes first: its callback holds this object, and its child watchers hold Impl.
    delete d->timer.data();
    if (!d->address.isEmpty() && QCoreApplication::instance())
        QDBusConnection::disconnectFromBus(d->connectionName);
}

bool DBusUserNotificationCenter::showNow(const QString& title, const QString& body, const QString& busAddress,
                                         int timeoutMs)
{
    const QString name = QStringLiteral("tarnvel-note-now");
    QDBusConnection c = busAddress.isEmpty() ? QDBusConnection::sessionBus()
                                             : QDBusConnection::connectToBus(busAddress, name);
    bool shown = false;
    if (c.isConnected()) {
        QVariantMap hints;
        hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tarnvel"));
        QDBusMessage call = QDBusMessage::createMethodCall(kNotifyService, kNotifyPath, kNotifyService,
                                                          QStringLiteral("Notify"));
        call << QCoreApplication::applicationName() << 0u << QString() << title << body << QStringList() << hints
             << int(-1);
        // BlockWithGui keeps the event loop running during the wait, so other handlers can run
        // before this returns. An error or a timeout comes back as another message type and gives
        // false.
        shown = c.call(call, QDBus::BlockWithGui, timeoutMs).type() == QDBusMessage::ReplyMessage;
    }
    if (!busAddress.isEmpty())
        QDBusConnection::disconnectFromBus(name);
    return shown;
}

void DBusUserNotificationCenter::removeAllPendingNotificationRequests()
{
    d->pending.clear();
    d->arm(this);
}

void DBusUserNotificationCenter::addNotificationRequest(const NotificationRequest& request)
{
    // Replacing drops the old due time as well; the new one counts from now.
    d->pending.erase(std::remove_if(d->pending.begin(), d->pending.end(),
                                    [&](const Impl::Pending& p) { return p.request.identifier == request.identifier; }),
                     d->pending.end());
    d->pending.append({request, nextTriggerDate(request, d->now())});
    d->arm(this);
}

QList<NotificationRequest> DBusUserNotificationCenter::pendingNotificationRequests() const
{
    QList<NotificationRequest> out;
    for (const Impl::Pending& p : d->pending)
        out.append(p.request);
    return out;
}

QDateTime DBusUserNotificationCenter::nextFireDate(const QString& identifier) const
{
    for (const Impl::Pending& p : d->pending) {
        if (p.request.identifier == identifier)
            return p.due;
    }
    return {};
}

void DBusUserNotificationCenter::deliverDue()
{
    const QDateTime now = d->now();
    // Each due note is shown once, also when the clock has jumped over
    // several of its times (a suspend): the next time counts from now.
    QList<NotificationRequest> due;
    for (auto it = d->pending.begin(); it != d->pending.end();) {
        if (it->due.isValid() && it->due <= now) {
            due.append(it->request);
            if (it->request.repeats) {
                // An hourly note for minute 0, due at 10:00 and found at 13:10 after a suspend, is
                // shown once and next due at 14:00.
                it->due = nextTriggerDate(it->request, now);
                ++it;
            } else {
                it = d->pending.erase(it);
            }
        } else {
            ++it;
        }
    }
    // Shown only after the list is settled. When several due notes carry a badge, the last in
    // pending order wins.
    for (const NotificationRequest& r : due) {
        d->show(r);
        if (r.badge > 0)
            setApplicationBadgeNumber(r.badge);
    }
    // The timer is single-shot, so each pass has to arm it for the next note.
    d->arm(this);
}

int DBusUserNotificationCenter::deliveredCount() const
{
    return d->delivered;
}

uint DBusUserNotificationCenter::shownId(const QString& identifier) const
{
    return d->shownIds.value(identifier, 0u);
}

void DBusUserNotificationCenter::setApplicationBadgeNumber(int number)
{
    number = std::max(number, 0);
    // The badge starts at 0, so an initial 0 or negative number sends nothing.
    if (number == d->badge)
        return;
    d->badge = number;
    d->sendBadge(number);
}

int DBusUserNotificationCenter::applicationBadgeNumber() const
{
    return d->badge;
}

void RecordingUserNotificationCenter::removeAllPendingNotificationRequests()
{
    ++removeAllCalls;
    pending.clear();
}

void RecordingUserNotificationCenter::addNotificationRequest(const NotificationRequest& request)
{
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [&](const NotificationRequest& p) { return p.identifier == request.identifier; }),
                  pending.end());
    pending.append(request);
}

void RecordingUserNotificationCenter::setApplicationBadgeNumber(int number)
{
    // Logs each call with the number as given, also repeats and negative ones, which the D-Bus
    // centre drops or raises to 0.
    badgeCalls.append(number);
    badge = number;
}

} // namespace platform
