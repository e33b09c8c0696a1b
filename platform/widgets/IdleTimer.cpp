/*
 * Holds off the desktop's screen saver with D-Bus calls that never wait for an answer. One
 * process-wide holder owns the timer in use, filled on first request or replaced by a caller.
 * Disabling sends an Inhibit call whose reply brings a cookie, and enabling hands that cookie
 * back. The wish can change while the reply is on its way, so the state shared with the reply
 * handler keeps the wish, the cookie and the call in flight apart.
 */
#include "platform/widgets/IdleTimer.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace platform {

namespace {

const char* const kScreenSaverService = "org.freedesktop.ScreenSaver";
const char* const kScreenSaverPath = "/org/freedesktop/ScreenSaver";

std::unique_ptr<IdleTimer>& installedIdleTimer()
{
    static std::unique_ptr<IdleTimer> timer;
    return timer;
}

} // namespace

// The holder keeps ownership, so a pointer from here dangles once install() replaces the timer.
IdleTimer* IdleTimer::current()
{
    std::unique_ptr<IdleTimer>& timer = installedIdleTimer();
    if (!timer)
        timer = std::make_unique<DBusIdleTimer>();
    return timer.get();
}

void IdleTimer::install(std::unique_ptr<IdleTimer> timer)
{
    installedIdleTimer() = std::move(timer);
}

struct DBusIdleTimer::Impl {
    // The inhibition's cookie once the service has answered; 0 before.
    uint cookie = 0;
    bool pending = false;
    bool wanted = false;

    // Clearing the cookie makes a second call do nothing, so each cookie is given back once.
    void release()
    {
        if (cookie == 0)
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kScreenSaverService),
                                                           QString::fromLatin1(kScreenSaverPath),
                                                           QString::fromLatin1(kScreenSaverService),
                                                           QStringLiteral("UnInhibit"));
        call << cookie;
        QDBusConnection::sessionBus().asyncCall(call);
        cookie = 0;
    }
};

DBusIdleTimer::DBusIdleTimer()
    : d(std::make_shared<Impl>())
{
}

DBusIdleTimer::~DBusIdleTimer()
{
    d->wanted = false;
    d->release();
}

void DBusIdleTimer::setIdleTimerDisabled(bool disabled)
{
    // Records the request, not whether the service granted it.
    m_disabled = disabled;
    d->wanted = disabled;
    if (!disabled) {
        d->release();
        return;
    }
    // One inhibition is enough. Disable, enable, disable before the reply sends a single call, and
    // its cookie is kept because wanted ends up true.
    if (d->cookie != 0 || d->pending)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kScreenSaverService),
                                                       QString::fromLatin1(kScreenSaverPath),
                                                       QString::fromLatin1(kScreenSaverService), QStringLiteral("Inhibit"));
    call << QCoreApplication::applicationName() << QStringLiteral("Transferring files");
    d->pending = true;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    // A weak pointer, so a reply that outlives the timer finds no state to touch.
    std::weak_ptr<Impl> weak = d;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [weak, watcher] {
        watcher->deleteLater();
        const std::shared_ptr<Impl> impl = weak.lock();
        if (!impl)
            return;
        impl->pending = false;
        const QDBusPendingReply<uint> reply = *watcher;
        // The cookie stays 0 and pending is already cleared, so the next disable asks again.
        if (reply.isError())
            return;
        impl->cookie = reply.value();
        // Enabled again while the answer was on its way.
        if (!impl->wanted)
            impl->release();
    });
}

} // namespace platform
