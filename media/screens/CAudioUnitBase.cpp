/*
 * Runs a microphone input and a speaker output side by side through Qt audio. intialiseAudio fills
 * the two stream descriptions, then builds the sink, the source and the device the sink pulls
 * from; start is a separate call after it and does nothing while the units are absent. Captured
 * bytes are pushed to inputCallback and output is requested through renderCallback, so a subclass
 * changes what is heard or kept by overriding those two. CAudioUnitUse loops a decoded file held
 * in memory and gathers the recording, which its stop writes to disk.
 */
#include "media/screens/CAudioUnitBase.h"

#include "foundation/ui/CFunction.h"
#include "media/screens/CPlaySysSound.h"
#include "media/screens/CWaveFileWriter.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QDebug>
#include <QFile>
#include <QMediaDevices>
#include <cstring>
#include <functional>

namespace {
QAudioFormat unitFormat(const platform::AudioStreamDescription& d)
{
    QAudioFormat f;
    f.setSampleRate(int(d.sampleRate));
    f.setChannelCount(int(d.channelsPerFrame));
    f.setSampleFormat(QAudioFormat::Int16);
    return f;
}

// The output's pull side: every read is rendered by the unit.
class UnitRenderDevice : public QIODevice {
public:
    UnitRenderDevice(std::function<void(char*, qint64)> render, QObject* parent)
        : QIODevice(parent), m_RenderFrames(std::move(render))
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    // The samples are made only inside readData, so nothing is ever waiting here; the constant
    // 4096 tells the reader that more can be had.
    qint64 bytesAvailable() const override { return 4096 + QIODevice::bytesAvailable(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // The callback must fill all maxSize bytes, because the full size is reported as read
        // whatever it wrote.
        m_RenderFrames(data, maxSize);
        return maxSize;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::function<void(char*, qint64)> m_RenderFrames;
};
} // namespace

CAudioUnitBase::CAudioUnitBase(QObject* parent) : QObject(parent) {}

// Inside a destructor the virtual stop resolves to this class's version, so destroying a running
// CAudioUnitUse writes no file. Call its stop first to keep the recording.
CAudioUnitBase::~CAudioUnitBase() { cleanUp(); }

void CAudioUnitBase::initRecordDescription()
{
    CFunction::initAudioStreamBasicDescription(8000, platform::AudioStreamDescription::kLinearPCM, 1, 16,
                                               &m_RecordAudioStreamBasicDescription);
}

void CAudioUnitBase::initPlayDescription()
{
    CFunction::initAudioStreamBasicDescription(8000, platform::AudioStreamDescription::kLinearPCM, 1, 16,
                                               &m_PlayerAudioStreamBasicDescription);
}

bool CAudioUnitBase::intialiseAudio()
{
    initRecordDescription();
    initPlayDescription();
    const QAudioDevice in = QMediaDevices::defaultAudioInput();
    const QAudioDevice out = QMediaDevices::defaultAudioOutput();
    if (in.isNull() || out.isNull()) {
        qWarning() << "audio unit: no input or output device";
        return false;
    }
    m_AudioUnit = new QAudioSink(out, unitFormat(m_PlayerAudioStreamBasicDescription), this);
    m_Render = new UnitRenderDevice([this](char* data, qint64 size) { renderCallback(data, size); }, this);
    m_Input = new QAudioSource(in, unitFormat(m_RecordAudioStreamBasicDescription), this);
    return true;
}

void CAudioUnitBase::start()
{
    if (!m_AudioUnit || !m_Input)
        return;
    m_AudioUnit->start(m_Render);
    m_InputDevice = m_Input->start();
    if (m_InputDevice)
        connect(m_InputDevice, &QIODevice::readyRead, this, [this] {
            if (m_InputDevice)
                inputCallback(m_InputDevice->readAll());
        });
}

void CAudioUnitBase::stop()
{
    if (m_Input)
        m_Input->stop();
    if (m_AudioUnit)
        m_AudioUnit->stop();
}

void CAudioUnitBase::cleanUp()
{
    stop();
    // Each delete clears its QPointer, so a second cleanUp deletes nothing twice and a later start
    // returns early. The render device goes last because the sink pulls from it.
    delete m_Input.data();
    delete m_AudioUnit.data();
    delete m_Render.data();
}

bool CAudioUnitBase::isRunning() const
{
    return m_AudioUnit && m_Input && m_AudioUnit->state() != QAudio::StoppedState
        && m_Input->state() != QAudio::StoppedState;
}

void CAudioUnitBase::renderCallback(char* data, qint64 size) { std::memset(data, 0, size_t(size)); }

void CAudioUnitUse::initPlayDescription()
{
    CFunction::initAudioStreamBasicDescription(44100, platform::AudioStreamDescription::kLinearPCM, 2, 16,
                                               &m_PlayerAudioStreamBasicDescription);
}

bool CAudioUnitUse::open(const QString& path)
{
    QFile f(path);
    const auto sound = f.open(QIODevice::ReadOnly) ? CPlaySysSound::decodeSound(f.readAll()) : std::nullopt;
    m_Packets.clear();
    m_NextPacket = 0;
    // Stays at -1 if the file is refused below, which makes renderCallback play silence.
    m_PacketCount = -1;
    if (!sound || sound->format.channelCount() != 2 || sound->format.sampleFormat() != QAudioFormat::Int16) {
        qWarning() << "audio unit: not a 16-bit stereo file:" << path;
        return false;
    }
    // One packet is one frame: two 16-bit samples.
    m_PacketCount = sound->pcm.size() / 4;
    // Only whole packets are kept: 10 bytes of samples give 2 packets and the last 2 bytes are
    // left out.
    m_Packets.resize(m_PacketCount);
    std::memcpy(m_Packets.data(), sound->pcm.constData(), size_t(m_PacketCount) * 4);
    return true;
}

void CAudioUnitUse::start()
{
    // Emptied before the input starts, so the first frames are kept and a second run does not add
    // to the earlier one.
    m_RecordData.clear();
    CAudioUnitBase::start();
}

void CAudioUnitUse::stop()
{
    CAudioUnitBase::stop();
    QFile out(CFunction::getSaveSoundPath(QStringLiteral("test.wav")));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    // A 16-bit mono sample takes two bytes, so an odd last byte is dropped: 4001 bytes become
    // 4000, and the header states the size that is really written.
    const qint64 whole = m_RecordData.size() - m_RecordData.size() % 2;
    out.write(CWaveFileWriter::header(unitFormat(m_RecordAudioStreamBasicDescription), quint32(whole)));
    out.write(m_RecordData.constData(), whole);
}

void CAudioUnitUse::inputCallback(const QByteArray& frames) { m_RecordData.append(frames); }

void CAudioUnitUse::renderCallback(char* data, qint64 size)
{
    quint32* out = reinterpret_cast<quint32*>(data);
    const qint64 frames = size / 4;
    for (qint64 i = 0; i < frames; ++i) {
        if (m_PacketCount <= 0) {
            out[i] = 0;
            continue;
        }
        // The rewind waits until another frame is needed. With 3 packets and a request for 5
        // frames the output is packets 0, 1, 2, 0, 1, leaving m_NextPacket at 2 and m_Rewinds one
        // higher.
        if (m_NextPacket >= m_PacketCount) {
            // Reset player to beginning of file.
            m_NextPacket = 0;
            ++m_Rewinds;
        }
        out[i] = m_Packets.at(m_NextPacket++);
    }
    // Bytes behind the last whole frame are silenced: a size of 10 holds 2 frames, and the last 2
    // bytes become zero.
    std::memset(data + frames * 4, 0, size_t(size - frames * 4));
}
