/*
 * Streams samples into a WAVE file whose two size fields are brought up to date after each
 * successful write, and can rebuild those fields later from the file's length. openFile() must
 * succeed before data is pushed; QIODevice then routes each write to writeData(), which measures
 * the level, stores whole frames and patches the header. The count of stored bytes drives both the
 * header and the point the file is cut back to on a failure. After a failure further writes are
 * refused until openFile() starts the file anew.
 */
#include "media/screens/CWaveFileWriter.h"

#include <QtEndian>
#include <cmath>
#include <limits>

namespace {
constexpr qint64 kWaveHeaderBytes = 44;
// The largest data a RIFF size can describe.
constexpr qint64 kWaveMaxData = std::numeric_limits<quint32>::max() - kWaveHeaderBytes;

void putLe32(QByteArray& out, qsizetype at, quint32 v) { qToLittleEndian<quint32>(v, out.data() + at); }
void putLe16(QByteArray& out, qsizetype at, quint16 v) { qToLittleEndian<quint16>(v, out.data() + at); }
} // namespace

CWaveFileWriter::CWaveFileWriter(const QString& path, const QAudioFormat& format, QObject* parent)
    : QIODevice(parent), m_File(path), m_Format(format)
{
}

CWaveFileWriter::~CWaveFileWriter() { close(); }

QByteArray CWaveFileWriter::header(const QAudioFormat& format, quint32 dataBytes)
{
    QByteArray h(kWaveHeaderBytes, '\0');
    const quint16 channels = quint16(format.channelCount());
    const quint16 bits = quint16(format.bytesPerSample() * 8);
    const quint32 rate = quint32(format.sampleRate());
    memcpy(h.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so it is 44 - 8 = 36 plus the samples: 1000
    // data bytes give 1036.
    putLe32(h, 4, 36 + dataBytes);
    memcpy(h.data() + 8, "WAVEfmt ", 8);
    putLe32(h, 16, 16);
    // The WAVE format tag: 3 is IEEE float, 1 is integer PCM.
    putLe16(h, 20, format.sampleFormat() == QAudioFormat::Float ? 3 : 1);
    putLe16(h, 22, channels);
    putLe32(h, 24, rate);
    // Bytes per second: 44100 Hz in 16-bit stereo gives 44100 * 2 * 2 = 176400.
    putLe32(h, 28, rate * channels * (bits / 8));
    putLe16(h, 32, quint16(channels * (bits / 8)));
    putLe16(h, 34, bits);
    memcpy(h.data() + 36, "data", 4);
    putLe32(h, 40, dataBytes);
    return h;
}

bool CWaveFileWriter::openFile()
{
    // Unbuffered: what was handed over is in the file even if the app ends.
    if (!m_File.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return false;
    if (m_File.write(header(m_Format, 0)) != kWaveHeaderBytes) {
        m_File.close();
        return false;
    }
    m_DataBytes = 0;
    m_Failed = false;
    // The device itself opens last, so a file that failed above never leaves a writer that accepts
    // data.
    return QIODevice::open(QIODevice::WriteOnly);
}

void CWaveFileWriter::close()
{
    if (m_File.isOpen()) {
        writeSizes();
        m_File.close();
    }
    if (isOpen())
        QIODevice::close();
}

bool CWaveFileWriter::writeSizes()
{
    // Patching moves the file position into the header, so the end is kept and restored; otherwise
    // the next samples would overwrite the beginning.
    const qint64 end = m_File.pos();
    QByteArray sizes(4, '\0');
    bool ok = m_File.seek(4);
    putLe32(sizes, 0, quint32(36 + m_DataBytes));
    ok = ok && m_File.write(sizes) == 4 && m_File.seek(40);
    putLe32(sizes, 0, quint32(m_DataBytes));
    ok = ok && m_File.write(sizes) == 4;
    return m_File.seek(end) && ok;
}

qint64 CWaveFileWriter::writeData(const char* data, qint64 len)
{
    if (m_Failed)
        return -1;
    // Measured before the data is stored, so the level is updated even when this write then fails.
    measure(data, len);
    // Only whole frames go into the file; the rest of the last write waits.
    const int frame = qMax(1, m_Format.bytesPerFrame());
    qint64 take = qMin(len, kWaveMaxData - m_DataBytes);
    // With 4-byte frames, 10 bytes offered give a take of 8.
    take -= take % frame;
    const qint64 written = take > 0 ? m_File.write(data, take) : 0;
    if (written != take || take < len - len % frame) {
        // The disk is full (or the file too long): keep what fits whole.
        if (written > 0)
            m_DataBytes += written - written % frame;
        // Cuts off a partly written frame, so the length again agrees with the sizes written next.
        m_File.resize(kWaveHeaderBytes + m_DataBytes);
        m_File.seek(kWaveHeaderBytes + m_DataBytes);
        writeSizes();
        m_Failed = true;
        return -1;
    }
    m_DataBytes += written;
    if (!writeSizes()) {
        m_Failed = true;
        return -1;
    }
    return len;
}

void CWaveFileWriter::measure(const char* data, qint64 len)
{
    if (m_Format.sampleFormat() != QAudioFormat::Int16 || len < 2)
        return;
    const int channels = qMax(1, m_Format.channelCount());
    const qint16* s = reinterpret_cast<const qint16*>(data);
    const qint64 samples = len / 2;
    double sum = 0;
    qint64 n = 0;
    // Stepping by the channel count reads the first sample of each frame: indexes 0, 2, 4 for
    // stereo.
    for (qint64 i = 0; i < samples; i += channels, ++n)
        sum += double(s[i]) * s[i];
    const double rms = n ? std::sqrt(sum / double(n)) / 32768.0 : 0;
    // A steady 16384 gives an rms of 0.5, about -6 dB. Near-zero values skip the logarithm, which
    // has no finite result for 0.
    m_AveragePower = rms > 1e-8 ? float(qMax(-160.0, 20 * std::log10(rms))) : -160.f;
}

bool CWaveFileWriter::repair(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    const QByteArray head = f.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return false;
    // Walk the chunks up to "data"; the block size comes from "fmt ".
    quint16 blockAlign = 0;
    qint64 at = 12;
    while (true) {
        if (!f.seek(at))
            return false;
        const QByteArray chunk = f.read(8);
        if (chunk.size() < 8)
            return false;
        const quint32 size = qFromLittleEndian<quint32>(chunk.constData() + 4);
        if (chunk.startsWith("fmt ")) {
            const QByteArray fmt = f.read(16);
            // Integer PCM alone is accepted; a float file, tagged 3 by header(), is refused.
            if (fmt.size() < 16 || qFromLittleEndian<quint16>(fmt.constData()) != 1)
                return false;
            blockAlign = qFromLittleEndian<quint16>(fmt.constData() + 12);
        } else if (chunk.startsWith("data")) {
            if (blockAlign == 0)
                return false;
            const qint64 dataAt = at + 8;
            // The stored data size is ignored because it may be stale: all bytes from here to the
            // end of the file count as samples.
            qint64 data = qMin(f.size() - dataAt, kWaveMaxData);
            // With 4-byte blocks, 1003 bytes are cut to 1000.
            data -= data % blockAlign;
            if (!f.resize(dataAt + data))
                return false;
            QByteArray le(4, '\0');
            putLe32(le, 0, quint32(dataAt + data - 8));
            bool ok = f.seek(4) && f.write(le) == 4;
            putLe32(le, 0, quint32(data));
            ok = ok && f.seek(at + 4) && f.write(le) == 4;
            return ok;
        }
        // RIFF pads odd chunks to an even length: a size of 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
}
