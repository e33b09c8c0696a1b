/*
 * Runs one pactl process at a time for a shared volume object, and ties a slider to it. Requests
 * fill two slots, a volume to set and a read to do; startNext takes one, runClient launches it,
 * and its end calls startNext again until both slots are empty and idle is emitted.
 */
#include "platform/widgets/SystemVolume.h"

#include <QProcess>
#include <QRegularExpression>
#include <QShowEvent>

namespace platform {

namespace {
const QString kDefaultSink = QStringLiteral("@DEFAULT_SINK@");
}

SystemVolume* SystemVolume::shared()
{
    static SystemVolume* volume = new SystemVolume;
    return volume;
}

int SystemVolume::parseVolume(const QByteArray& answer)
{
    // Channels may differ, and the first one counts: an answer with 40% and then 45% gives 40.
    static const QRegularExpression percent(QStringLiteral("(\\d{1,3})%"));
    const QRegularExpressionMatch m = percent.match(QString::fromUtf8(answer));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

void SystemVolume::refresh()
{
    m_PendingRead = true;
    if (!m_Running)
        startNext();
}

void SystemVolume::setVolume(int percent)
{
    m_PendingSet = qBound(0, percent, 100);
    // Stored before the client has run, so volume() gives the new value at once; a failed set
    // turns it to -1.
    m_Volume = m_PendingSet;
    if (!m_Running)
        startNext();
}

void SystemVolume::startNext()
{
    // A set goes before a waiting read, so that the read reports the volume after the change. The
    // empty mark is -1 because 0 is a real volume.
    if (m_PendingSet >= 0) {
        const int percent = m_PendingSet;
        m_PendingSet = -1;
        runClient({QStringLiteral("set-sink-volume"), kDefaultSink, QStringLiteral("%1%").arg(percent)}, false);
    } else if (m_PendingRead) {
        m_PendingRead = false;
        runClient({QStringLiteral("get-sink-volume"), kDefaultSink}, true);
    } else {
        Q_EMIT idle();
    }
}

void SystemVolume::runClient(const QStringList& arguments, bool isRead)
{
    auto* client = new QProcess(this);
    m_Running = client;
    client->setProcessChannelMode(QProcess::SeparateChannels);
    auto done = [this, client, isRead](bool ok) {
        // The first call for a client clears m_Running, so a second one is dropped and cannot
        // start two clients.
        if (m_Running != client)
            return;
        m_Running = nullptr;
        if (isRead) {
            m_Volume = ok ? parseVolume(client->readAllStandardOutput()) : -1;
            Q_EMIT volumeRead(m_Volume);
        } else if (!ok) {
            m_Volume = -1;
            Q_EMIT volumeRead(-1);
        }
        client->deleteLater();
        startNext();
    };
    connect(client, &QProcess::finished, this,
            [done, client](int code, QProcess::ExitStatus status) {
                done(status == QProcess::NormalExit && code == 0);
            });
    connect(client, &QProcess::errorOccurred, this, [done](QProcess::ProcessError error) {
        // A client that cannot start never finishes.
        if (error == QProcess::FailedToStart)
            done(false);
    });
    client->start(QStringLiteral("pactl"), arguments);
}

VolumeView::VolumeView(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("VolumeView"));
    setRange(0, 100);
    setEnabled(false);
    SystemVolume* volume = SystemVolume::shared();
    connect(volume, &SystemVolume::volumeRead, this, [this](int percent) {
        setEnabled(percent >= 0);
        if (percent >= 0 && !isSliderDown()) {
            // Without the blocker the value just read would go back out through valueChanged as a
            // new set.
            const QSignalBlocker quiet(this);
            setValue(percent);
        }
    });
    connect(this, &QSlider::valueChanged, volume, [volume, this](int percent) {
        if (isEnabled())
            volume->setVolume(percent);
    });
}

void VolumeView::showEvent(QShowEvent* event)
{
    QSlider::showEvent(event);
    SystemVolume::shared()->refresh();
}

} // namespace platform
