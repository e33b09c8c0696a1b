#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace platform {

// A note the app asks the desktop to show at a wall-clock time.
struct NotificationRequest {
    QString identifier;
    QString title;
    QString body;
    // The app's badge once the note is shown; 0 leaves it as it is.
    int badge = 0;
    // A picture shown with the note; empty for none.
    QString imagePath;
    // Calendar trigger: each component that is set (>= 0) must match; an
    // unset minute or second is the first one of the hour or minute.
    int hour = -1;
    int minute = -1;
    int second = -1;
    bool repeats = true;
};

// The first moment after `now` at which the trigger matches; invalid when
// the components cannot match (out of range).
QDateTime nextTriggerDate(const NotificationRequest& request, const QDateTime& now);

// The app's notes for the desktop and its badge. The real one is used
// unless a test installs another.
class UserNotificationCenter {
public:
    virtual ~UserNotificationCenter() = default;
    virtual void removeAllPendingNotificationRequests() = 0;
    // A request with the identifier of a pending one replaces it.
    virtual void addNotificationRequest(const NotificationRequest& request) = 0;
    virtual QList<NotificationRequest> pendingNotificationRequests() const = 0;
    virtual void setApplicationBadgeNumber(int number) = 0;
    virtual int applicationBadgeNumber() const = 0;

    static UserNotificationCenter* current();
    // Null restores the real centre.
    static void install(std::unique_ptr<UserNotificationCenter> center);
};

// Shows due notes through org.freedesktop.Notifications on the session bus
// while the app runs, and the badge through the launcher-entry signal that
// docks with badges listen to. Without a bus nothing is shown and nothing
// fails. The bus is reached only when there is something to send.
class DBusUserNotificationCenter : public UserNotificationCenter {
public:
    using Clock = std::function<QDateTime()>;
    // An empty clock is the system clock; an empty address the session bus.
    explicit DBusUserNotificationCenter(Clock clock = {}, const QString& busAddress = {});
    ~DBusUserNotificationCenter() override;

    void removeAllPendingNotificationRequests() override;
    void addNotificationRequest(const NotificationRequest& request) override;
    QList<NotificationRequest> pendingNotificationRequests() const override;
    void setApplicationBadgeNumber(int number) override;
    int applicationBadgeNumber() const override;

    // When the pending request is next due (invalid when it is not pending).
    QDateTime nextFireDate(const QString& identifier) const;
    // Shows every note that is due by the clock and arms the timer for the
    // next one; the timer calls it too.
    void deliverDue();
    // Notes handed to the bus so far.
    int deliveredCount() const;
    // The desktop's id of the note last shown for the identifier; 0 until
    // the desktop has answered. The next note of the identifier replaces it.
    uint shownId(const QString& identifier) const;

    // Shows one note at once and waits up to timeoutMs for the desktop to
    // take it, for a process about to end; false without a bus or service.
    // An empty address is the session bus.
    static bool showNow(const QString& title, const QString& body, const QString& busAddress = {},
                        int timeoutMs = 2000);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Records requests and the badge (tests).
class RecordingUserNotificationCenter : public UserNotificationCenter {
public:
    void removeAllPendingNotificationRequests() override;
    void addNotificationRequest(const NotificationRequest& request) override;
    QList<NotificationRequest> pendingNotificationRequests() const override { return pending; }
    void setApplicationBadgeNumber(int number) override;
    int applicationBadgeNumber() const override { return badge; }

    QList<NotificationRequest> pending;
    int badge = 0;
    QList<int> badgeCalls;
    int removeAllCalls = 0;
};

} // namespace platform
