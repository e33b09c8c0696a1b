/*
 * Decodes a short WAV or AIFF file into raw samples and plays them through a Qt audio sink. The
 * factories read the file and pass its bytes to decodeSound(), which splits it into chunks, reads
 * the format fields and leaves range checks and sample conversion to makeSound(). The result stays
 * in the object, so play() needs no file access and builds a new buffer and sink on each run. The
 * alert count is shared by the whole process.
 */
#include "media/screens/CPlaySysSound.h"

#include "foundation/ui/CFunction.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QtEndian>

#include <cmath>

namespace {
// Chunks of a RIFF (little-endian) or IFF (big-endian) file after its
// 12-byte header: id -> body.
QHash<QByteArray, QByteArray> chunks(const QByteArray& bytes, bool bigEndian)
{
    QHash<QByteArray, QByteArray> out;
    qsizetype at = 12;
    // A chunk is a 4-byte id, a 4-byte size and the body. A body of odd length is followed by a
    // pad byte that its size leaves out: size 5 at offset 12 puts the next chunk at 12 + 8 + 5 + 1
    // = 26. A size that runs past the end stops the walk but keeps the chunks found so far, and a
    // repeated id keeps its last body.
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const uchar* p = reinterpret_cast<const uchar*>(bytes.constData() + at + 4);
        const quint32 size = bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
        if (size > quint32(bytes.size() - at - 8))
            break;
        out.insert(id, bytes.mid(at + 8, size));
        at += 8 + size + (size & 1);
    }
    return out;
}

// The 80-bit extended float of an AIFF sample rate.
double extendedToDouble(const uchar* p)
{
    // The sign bit is masked off and 15 exponent bits remain, biased by 16383; the 64-bit mantissa
    // has its point after the top bit, hence the further 63. For 44100 the exponent is 16398 and
    // the mantissa 44100 * 2^48, so the scale is 2^-48 and the result 44100.
    const int exponent = ((p[0] & 0x7f) << 8) | p[1];
    const quint64 mantissa = qFromBigEndian<quint64>(p + 2);
    if (exponent == 0 && mantissa == 0)
        return 0;
    const double v = std::ldexp(double(mantissa), exponent - 16383 - 63);
    return (p[0] & 0x80) ? -v : v;
}

std::optional<CPlaySysSound::Sound> makeSound(int channels, int rate, int bits, QByteArray pcm, bool bigEndian)
{
    if (channels < 1 || channels > 8 || rate < 1000 || rate > 192000 || (bits != 8 && bits != 16) || pcm.isEmpty())
        return std::nullopt;
    CPlaySysSound::Sound s;
    s.format.setChannelCount(channels);
    s.format.setSampleRate(rate);
    if (bits == 16) {
        s.format.setSampleFormat(QAudioFormat::Int16);
        // Drops an incomplete last frame, so that the channels stay in step: 10 bytes of 16-bit
        // stereo are cut to 8, as a frame takes 4.
        pcm.truncate(pcm.size() - pcm.size() % (2 * channels));
        if (bigEndian) {
            for (qsizetype i = 0; i + 1 < pcm.size(); i += 2)
                std::swap(pcm[i], pcm[i + 1]);
        }
    } else {
        s.format.setSampleFormat(QAudioFormat::UInt8);
        // AIFF keeps 8-bit samples signed; the sink wants them unsigned.
        if (bigEndian) {
            // Flipping the top bit moves the signed range to the unsigned one: -128 becomes 0 and
            // silence, 0, becomes 128.
            for (char& c : pcm)
                c = char(uchar(c) ^ 0x80);
        }
    }
    s.pcm = pcm;
    return s;
}
} // namespace

namespace {
// A function-local static, returned by reference so that alert() can raise it and alertCount()
// read it.
int& sysSoundAlertCount()
{
    static int count = 0;
    return count;
}

// Reads at most 4 MiB (4 << 20 bytes). A chunk whose body runs past that is left out by chunks(),
// so a longer sound decodes to nothing.
std::optional<CPlaySysSound::Sound> readSoundFile(const QString& path)
{
    QFile f(path);
    // Short sounds only: a few seconds of PCM.
    return f.open(QIODevice::ReadOnly) ? CPlaySysSound::decodeSound(f.read(4 << 20)) : std::nullopt;
}
} // namespace

// Like its sibling below, returns an object even when decoding failed; isLoaded() tells the
// difference. It has no parent yet, so the caller owns it.
CPlaySysSound* CPlaySysSound::createPlaySysSound(const QString& name)
{
    return new CPlaySysSound(readSoundFile(CFunction::getSoundFullPath(name)));
}

CPlaySysSound* CPlaySysSound::createPlaySysSoundFromPath(const QString& path)
{
    return new CPlaySysSound(readSoundFile(path));
}

CPlaySysSound::CPlaySysSound(std::optional<Sound> sound, QObject* parent) : QObject(parent), m_Sound(std::move(sound))
{
}

CPlaySysSound::~CPlaySysSound()
{
    // The buffer and the sink are both children, deleted after this body has run. Stopping first
    // keeps the sink from reading a buffer that is already gone.
    if (m_Sink)
        m_Sink->stop();
}

std::optional<CPlaySysSound::Sound> CPlaySysSound::decodeSound(const QByteArray& bytes)
{
    if (bytes.size() < 12)
        return std::nullopt;
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE") {
        const auto c = chunks(bytes, false);
        const QByteArray fmt = c.value("fmt ");
        if (fmt.size() < 16 || !c.contains("data"))
            return std::nullopt;
        const uchar* p = reinterpret_cast<const uchar*>(fmt.constData());
        if (qFromLittleEndian<quint16>(p) != 1) // PCM only
            return std::nullopt;
        // The fields sit at fixed offsets of the format chunk: channels at 2, rate at 4, bits at
        // 14. A rate too large for int turns negative and is refused by makeSound().
        return makeSound(qFromLittleEndian<quint16>(p + 2), int(qFromLittleEndian<quint32>(p + 4)),
                         qFromLittleEndian<quint16>(p + 14), c.value("data"), false);
    }
    if (bytes.startsWith("FORM") && bytes.mid(8, 4) == "AIFF") {
        const auto c = chunks(bytes, true);
        const QByteArray comm = c.value("COMM");
        const QByteArray ssnd = c.value("SSND");
        if (comm.size() < 18 || ssnd.size() < 8)
            return std::nullopt;
        const uchar* p = reinterpret_cast<const uchar*>(comm.constData());
        const int channels = qFromBigEndian<qint16>(p);
        const quint32 frames = qFromBigEndian<quint32>(p + 2);
        const int bits = qFromBigEndian<qint16>(p + 6);
        const double rate = extendedToDouble(p + 8);
        const quint32 offset = qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(ssnd.constData()));
        // Checked before the rate is rounded to int and before the offset is used to skip into the
        // body. The 8 bytes are the sound chunk's own offset and block size fields.
        if (rate < 1000 || rate > 192000 || offset > quint32(ssnd.size() - 8))
            return std::nullopt;
        QByteArray pcm = ssnd.mid(8 + offset);
        // Keeps only the bytes the frame count accounts for, leaving out anything stored after the
        // samples: 1000 frames of 16-bit stereo give 1000 * 2 * 2 = 4000 bytes.
        const qint64 want = qint64(frames) * qMax(1, channels) * (bits / 8);
        if (want < pcm.size())
            pcm.truncate(want);
        return makeSound(channels, int(std::lround(rate)), bits, pcm, true);
    }
    return std::nullopt;
}

bool CPlaySysSound::play()
{
    if (!m_Sound)
        return false;
    // Played again while it plays: it starts over.
    if (m_Sink) {
        m_Sink->stop();
        m_Sink->deleteLater();
    }
    if (m_Buffer)
        m_Buffer->deleteLater();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    // Still true: the sound itself is good, there is just no output that can take its format. The
    // manager therefore counts it as played.
    if (device.isNull() || !device.isFormatSupported(m_Sound->format))
        return true;
    m_Buffer = new QBuffer(this);
    m_Buffer->setData(m_Sound->pcm);
    m_Buffer->open(QIODevice::ReadOnly);
    m_Sink = new QAudioSink(device, m_Sound->format, this);
    // The stream closes once the sound has been played out.
    QAudioSink* sink = m_Sink;
    // Connected before start(), so no state change is missed. The lambda holds its own sink, not
    // m_Sink, so a late signal from a replaced stream cannot stop the new one.
    connect(sink, &QAudioSink::stateChanged, this, [sink](QAudio::State state) {
        if (state == QAudio::IdleState)
            sink->stop();
    });
    m_Sink->start(m_Buffer);
    return true;
}

bool CPlaySysSound::playAndAlert()
{
    // The alert follows even when there was no sound to play; only the return value tells.
    const bool played = play();
    alert();
    return played;
}

void CPlaySysSound::alert() { ++sysSoundAlertCount(); }

int CPlaySysSound::alertCount() { return sysSoundAlertCount(); }
