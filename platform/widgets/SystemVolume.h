#pragma once
#include <QObject>
#include <QSlider>

class QProcess;

namespace platform {

// The system's output volume: the default sound output's volume in percent,
// read and set through the sound server's command-line client (pactl).
// Calls never block; a missing client or server reads as unavailable (-1).
class SystemVolume : public QObject {
    Q_OBJECT
public:
    static SystemVolume* shared();

    // Reads the volume again; `volumeRead` answers.
    void refresh();
    // Sets the volume (0 to 100). While one change runs, further ones are
    // joined: only the last value is sent after it.
    void setVolume(int percent);
    // The last volume read or set; -1 before the first or when unavailable.
    int volume() const { return m_Volume; }
    // Nothing is being read or set.
    bool isIdle() const { return !m_Running; }

    // The first percentage of a "get-sink-volume" answer; -1 when none.
    static int parseVolume(const QByteArray& answer);

Q_SIGNALS:
    void volumeRead(int percent);
    void idle();

private:
    void startNext();
    void runClient(const QStringList& arguments, bool isRead);

    QProcess* m_Running = nullptr;
    int m_PendingSet = -1;
    bool m_PendingRead = false;
    int m_Volume = -1;
};

// The system volume as a slider: it shows the volume when it appears and
// sets it as it is moved; it is disabled while the volume is unavailable.
class VolumeView : public QSlider {
    Q_OBJECT
public:
    explicit VolumeView(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace platform
