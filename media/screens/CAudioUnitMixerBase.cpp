/*
 * Mixes several callback-fed buses into one output stream. The object is itself the QIODevice that
 * the sink pulls from, so each read by the sink runs the enabled buses' callbacks, sums them and
 * returns 16-bit samples. Set-up has a fixed order: both descriptions, initAudioUnitStart to check
 * them and make the sink, initAudioUnitEnd to open the device, then startAudioUnit. m_Ready links
 * the last two steps and is taken back by stopAndClear.
 */
#include "media/screens/CAudioUnitMixerBase.h"

#include "foundation/ui/CFunction.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QDebug>
#include <QMediaDevices>
#include <QVarLengthArray>
#include <cstring>

namespace {
void logMixerStep(const char* step, const char* what)
{
    qWarning().noquote() << QStringLiteral("*** %1 error: %2").arg(QString::fromLatin1(step), QString::fromLatin1(what));
}

QAudioFormat mixerFormat(const platform::AudioStreamDescription& d)
{
    QAudioFormat f;
    f.setSampleRate(int(d.sampleRate));
    f.setChannelCount(int(d.channelsPerFrame));
    // initAudioUnitStart lets only a 16-bit output description through to this call, so the sink
    // gets Int16, matching the qint16 samples that readData writes.
    f.setSampleFormat(d.bitsPerChannel == 32 ? QAudioFormat::Int32 : QAudioFormat::Int16);
    return f;
}
} // namespace

CAudioUnitMixerBase::CAudioUnitMixerBase(QObject* parent) : QIODevice(parent) {}

// The sink is a child object and outlives this destructor body, so it is stopped here, while
// readData can still answer its reads.
CAudioUnitMixerBase::~CAudioUnitMixerBase() { stopAndClear(); }

void CAudioUnitMixerBase::initInputAudioStreamBasicDescription()
{
    CFunction::initAudioStreamBasicDescription(8000, platform::AudioStreamDescription::kLinearPCM, 1, 32,
                                               &m_InputAudioStreamBasicDescription);
}

void CAudioUnitMixerBase::initOutputAudioStreamBasicDescription()
{
    CFunction::initAudioStreamBasicDescription(8000, platform::AudioStreamDescription::kLinearPCM, 1, 16,
                                               &m_OutputAudioStreamBasicDescription);
}

bool CAudioUnitMixerBase::initAudioUnitStart()
{
    // readData hands callbacks a buffer with one qint32 per frame, so another width or channel
    // count would not fit. Frames go from input to output one for one, without resampling, so both
    // descriptions need the same sample rate.
    if (m_InputAudioStreamBasicDescription.bitsPerChannel != 32 || m_InputAudioStreamBasicDescription.channelsPerFrame != 1) {
        logMixerStep("set input format", "32-bit mono expected");
        return false;
    }
    if (m_OutputAudioStreamBasicDescription.bitsPerChannel != 16
        || m_OutputAudioStreamBasicDescription.channelsPerFrame != 1) {
        logMixerStep("set output format", "16-bit mono expected");
        return false;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        logMixerStep("new graph", "no output device");
        return false;
    }
    m_AudioUnit = new QAudioSink(device, mixerFormat(m_OutputAudioStreamBasicDescription), this);
    return true;
}

bool CAudioUnitMixerBase::initAudioUnitEnd()
{
    if (!m_AudioUnit) {
        logMixerStep("initialize graph", "no graph");
        return false;
    }
    // Unbuffered: every read renders the buses anew.
    m_Ready = open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    return m_Ready;
}

bool CAudioUnitMixerBase::startAudioUnit()
{
    // After stopAndClear the sink still exists but m_Ready is false, so initAudioUnitEnd has to
    // run again before a restart.
    if (!m_Ready || !m_AudioUnit) {
        logMixerStep("start graph", "not initialised");
        return false;
    }
    m_AudioUnit->start(this);
    if (m_AudioUnit->error() != QAudio::NoError) {
        logMixerStep("start graph", "the output did not start");
        return false;
    }
    return true;
}

void CAudioUnitMixerBase::stopAndClear()
{
    // The sink stops before the device closes, since it would otherwise pull from a closed device.
    if (m_AudioUnit && m_AudioUnit->state() != QAudio::StoppedState)
        m_AudioUnit->stop();
    m_Ready = false;
    if (isOpen())
        close();
}

bool CAudioUnitMixerBase::isRunning() const
{
    // A suspended sink does not count as running; an idle one does.
    return m_AudioUnit && (m_AudioUnit->state() == QAudio::ActiveState || m_AudioUnit->state() == QAudio::IdleState);
}

void CAudioUnitMixerBase::setRenderCallback(int bus, RenderCallback callback)
{
    // Valid buses are 0 to 4 and other numbers are ignored without notice. An empty callback makes
    // readData skip the bus.
    if (bus >= 0 && bus < kBusCount)
        m_Buses[bus].render = std::move(callback);
}

void CAudioUnitMixerBase::setInputEnabled(int bus, bool enabled)
{
    if (bus >= 0 && bus < kBusCount)
        m_Buses[bus].enabled = enabled;
}

void CAudioUnitMixerBase::setInputGain(int bus, float gain)
{
    // The gain is stored as given, with no range check; only the final mix is limited, in
    // readData.
    if (bus >= 0 && bus < kBusCount)
        m_Buses[bus].gain = gain;
}

void CAudioUnitMixerBase::setOutputGain(float gain) { m_OutputGain = gain; }

qint64 CAudioUnitMixerBase::bytesAvailable() const
{
    // A source that never runs dry.
    return 4096 + QIODevice::bytesAvailable();
}

qint64 CAudioUnitMixerBase::readData(char* data, qint64 maxSize)
{
    const qint64 frames = maxSize / 2;
    if (frames <= 0)
        return 0;
    ++m_RenderCount;
    // Doubles hold the sum because several 32-bit buses added together can pass the range of
    // qint32.
    QVarLengthArray<double, 1024> sum(frames);
    std::fill(sum.begin(), sum.end(), 0.0);
    QVarLengthArray<qint32, 1024> bus(frames);
    for (int b = 0; b < kBusCount; ++b) {
        const MixerBus& in = m_Buses[b];
        if (!in.enabled || !in.render)
            continue;
        // Cleared for each bus, so a callback that fills only part of the buffer leaves silence
        // there and not samples of the bus before it.
        std::fill(bus.begin(), bus.end(), 0);
        in.render(b, bus.data(), frames);
        for (qint64 i = 0; i < frames; ++i)
            sum[i] += double(bus[i]) * in.gain;
    }
    qint16* out = reinterpret_cast<qint16*>(data);
    for (qint64 i = 0; i < frames; ++i) {
        // 32-bit input scaled to 16-bit output.
        const double v = sum[i] * m_OutputGain / 65536.0;
        // Limited before the cast, which would otherwise wrap. With gains of 1, a sum of 65536000
        // gives 1000, while two buses at 2147483647 give about 65536 and come out as 32767.
        out[i] = qint16(qBound(-32768.0, v, 32767.0));
    }
    return frames * 2;
}

bool CUseAudioUnitMixer::start()
{
    // The descriptions come first because initAudioUnitStart checks them. The chain below ends at
    // the first step that fails, and that step has logged why.
    initInputAudioStreamBasicDescription();
    initOutputAudioStreamBasicDescription();
    return initAudioUnitStart() && initAudioUnitEnd() && startAudioUnit();
}
