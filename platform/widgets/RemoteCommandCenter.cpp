/*
 * Presents the app on the session D-Bus as an MPRIS media player. One plain object, m_Root, is
 * registered there and carries two adaptors, one for each interface. The player adaptor reads
 * status and title from the RemoteCommandCenter and turns incoming calls into receive(), which
 * emits remoteCommand. In the other direction, setNowPlaying() stores the state and announces
 * changes while the service is registered.
 */
#include "platform/widgets/RemoteCommandCenter.h"

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QVariantMap>

namespace platform {
namespace {
// MPRIS fixes this path for every player, so clients would not find the object under another one.
const QString kMprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
} // namespace

// org.mpris.MediaPlayer2: who the player is.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)
public:
    // An adaptor must be a child of the object that gets registered; that is how Qt finds its
    // interface, and the parent also deletes it.
    explicit MprisRootAdaptor(QObject* root) : QDBusAbstractAdaptor(root) {}
    // These false answers tell clients not to offer quitting, raising or a track list, in line
    // with the empty Raise() and Quit() slots.
    bool canQuit() const { return false; }
    bool canRaise() const { return false; }
    bool hasTrackList() const { return false; }
    QString identity() const { return QCoreApplication::applicationName(); }
    QStringList none() const { return {}; }
public Q_SLOTS:
    void Raise() {}
    void Quit() {}
};

// org.mpris.MediaPlayer2.Player: the commands and what plays.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(bool CanGoNext READ yes)
    Q_PROPERTY(bool CanGoPrevious READ yes)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)
public:
    MprisPlayerAdaptor(QObject* root, RemoteCommandCenter* center) : QDBusAbstractAdaptor(root), m_Center(center) {}
    QString playbackStatus() const { return m_Center->playbackStatus(); }
    QVariantMap metadata() const
    {
        // The track id has to travel as a D-Bus object path; a bare QString would go out as a
        // string type.
        return {{QStringLiteral("mpris:trackid"),
                 QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/tarnvel/track")))},
                {QStringLiteral("xesam:title"), m_Center->title()}};
    }
    bool yes() const { return true; }
    bool no() const { return false; }
public Q_SLOTS:
    // The slots only pass the request on. PlaybackStatus stays as it was until the player reports
    // its new state through setNowPlaying().
    void Play() { m_Center->receive(RemoteCommandCenter::Command::Play); }
    void Pause() { m_Center->receive(RemoteCommandCenter::Command::Pause); }
    void PlayPause() { m_Center->receive(RemoteCommandCenter::Command::TogglePlayPause); }
    void Next() { m_Center->receive(RemoteCommandCenter::Command::Next); }
    void Previous() { m_Center->receive(RemoteCommandCenter::Command::Previous); }
    void Stop() { m_Center->receive(RemoteCommandCenter::Command::Stop); }

private:
    // Not owned. The adaptor's parent is a child of the center, so the pointer holds as long as
    // the adaptor lives.
    RemoteCommandCenter* m_Center;
};

RemoteCommandCenter* RemoteCommandCenter::shared()
{
    static RemoteCommandCenter* center = new RemoteCommandCenter;
    return center;
}

QString RemoteCommandCenter::serviceName()
{
    // The process id lets several instances be on the bus together: process 4321 gets a name
    // ending in ".instance4321". A part of a bus name may not begin with a digit, so the number
    // needs the word before it.
    return QStringLiteral("org.mpris.MediaPlayer2.tarnvel.instance%1").arg(QCoreApplication::applicationPid());
}

bool RemoteCommandCenter::beginReceivingRemoteControlEvents()
{
    if (m_Registered)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // Built once and kept, so ending and beginning again, or retrying after a failure, reuses the
    // same object and adaptors.
    if (!m_Root) {
        m_Root = new QObject(this);
        new MprisRootAdaptor(m_Root);
        new MprisPlayerAdaptor(m_Root, this);
    }
    // The object goes up before the name, so a client that sees the name appear already finds the
    // player behind it.
    if (!bus.registerObject(kMprisPath, m_Root))
        return false;
    if (!bus.registerService(serviceName())) {
        // Frees the path again; otherwise the next attempt would fail at registerObject() because
        // the path is taken.
        bus.unregisterObject(kMprisPath);
        return false;
    }
    m_Registered = true;
    return true;
}

void RemoteCommandCenter::endReceivingRemoteControlEvents()
{
    if (!m_Registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Undone in reverse, so the name is gone before the object behind it.
    bus.unregisterService(serviceName());
    bus.unregisterObject(kMprisPath);
    m_Registered = false;
}

void RemoteCommandCenter::setNowPlaying(const QString& playbackStatus, const QString& title)
{
    // The state is stored even while off the bus, so applets read current values after a later
    // registration. The signal is sent only for a real change.
    const bool changed = playbackStatus != m_Status || title != m_Title;
    m_Status = playbackStatus;
    m_Title = title;
    if (!changed || !m_Registered)
        return;
    // Applets follow the standard change signal.
    QDBusMessage signal = QDBusMessage::createSignal(kMprisPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    const QVariantMap changedProps{{QStringLiteral("PlaybackStatus"), m_Status},
                                   {QStringLiteral("Metadata"),
                                    QVariant::fromValue(QVariantMap{{QStringLiteral("xesam:title"), m_Title}})}};
    // The arguments are the interface, the changed values and the names of properties changed
    // without a value; the last list is empty because both values are sent.
    signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changedProps << QStringList();
    QDBusConnection::sessionBus().send(signal);
}

} // namespace platform

#include "RemoteCommandCenter.moc"
