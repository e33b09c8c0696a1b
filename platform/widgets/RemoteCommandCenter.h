#pragma once
#include <QObject>
#include <QString>

namespace platform {

// The desktop's media keys and player applets. While a player asks for
// remote commands the app shows on the session D-Bus as an MPRIS player
// ("org.mpris.MediaPlayer2.tarnvel.instance<pid>") and its play, pause,
// next and previous requests arrive as remoteCommand. Without a session bus
// nothing is shown and nothing fails.
class RemoteCommandCenter : public QObject {
    Q_OBJECT
public:
    enum class Command { Play, Pause, TogglePlayPause, Next, Previous, Stop };

    static RemoteCommandCenter* shared();
    static QString serviceName();

    // True when the service is on the bus.
    bool beginReceivingRemoteControlEvents();
    void endReceivingRemoteControlEvents();
    bool isReceiving() const { return m_Registered; }

    // What the applets show: "Playing", "Paused" or "Stopped", and the title.
    void setNowPlaying(const QString& playbackStatus, const QString& title);
    QString playbackStatus() const { return m_Status; }
    QString title() const { return m_Title; }

    // Called by the bus adaptor.
    void receive(Command command) { Q_EMIT remoteCommand(command); }

Q_SIGNALS:
    void remoteCommand(platform::RemoteCommandCenter::Command command);

private:
    RemoteCommandCenter() = default;
    QObject* m_Root = nullptr;
    bool m_Registered = false;
    QString m_Status = QStringLiteral("Stopped");
    QString m_Title;
};

} // namespace platform
