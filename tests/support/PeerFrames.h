#pragma once
// The bytes of a peer link written by hand: what a raw (and maybe hostile)
// peer sends.
#include "platform/core/PeerWire.h"

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

#include <iterator>
#include <random>

namespace peerframes {

// One frame: type byte, 32-bit big-endian length, payload.
inline QByteArray frame(quint8 type, const QByteArray& payload)
{
    QByteArray out(5, 0);
    out[0] = char(type);
    qToBigEndian(quint32(payload.size()), out.data() + 1);
    return out + payload;
}

// A frame head announcing `length` bytes, whatever follows.
inline QByteArray head(quint8 type, quint32 length)
{
    QByteArray out(5, 0);
    out[0] = char(type);
    qToBigEndian(length, out.data() + 1);
    return out;
}

// A 16-bit length and the bytes.
inline QByteArray text(const QByteArray& utf8)
{
    QByteArray out(2, 0);
    qToBigEndian(quint16(utf8.size()), out.data());
    return out + utf8;
}

// `width` bytes, big-endian.
inline QByteArray num(quint64 v, int width)
{
    QByteArray out;
    for (int i = width - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xff));
    return out;
}

inline QByteArray invite(const QByteArray& uid, const QByteArray& name)
{
    return frame(1, text(uid) + text(name));
}

inline QByteArray start(quint32 id, quint64 size, const QByteArray& name)
{
    return frame(5, num(id, 4) + num(size, 8) + text(name));
}

inline QByteArray chunk(quint32 id, const QByteArray& bytes)
{
    return frame(6, num(id, 4) + bytes);
}

inline QByteArray end(quint32 id)
{
    return frame(7, num(id, 4));
}

// Choices and bytes from a fixed seed, for damaged streams.
class Noise {
public:
    explicit Noise(quint32 seed) : m_Random(seed) {}

    quint32 below(quint32 n) { return m_Random() % n; }
    QByteArray bytes(quint32 n)
    {
        QByteArray out(qsizetype(n), 0);
        for (char& b : out)
            b = char(m_Random());
        return out;
    }
    // Resource sizes: small, huge, negative as signed.
    quint64 size() { return kSizes[below(std::size(kSizes))]; }
    // Frame lengths: short, at and past the cap, far past it.
    quint32 length() { return kLengths[below(std::size(kLengths))]; }
    // Left whole, cut, a few bytes changed or bytes put in.
    void damage(QByteArray& stream)
    {
        switch (below(4)) {
        case 0:
            break;
        case 1:
            stream.truncate(below(quint32(stream.size()) + 1));
            break;
        case 2:
            for (int i = 0, n = 1 + int(below(4)); i < n && !stream.isEmpty(); ++i)
                stream[below(quint32(stream.size()))] = char(m_Random());
            break;
        default:
            stream.insert(below(quint32(stream.size()) + 1), bytes(1 + below(12)));
            break;
        }
    }

private:
    static constexpr quint64 kSizes[] = {0, 3, 100, 5000, quint64(1) << 40, quint64(1) << 63, ~quint64(0)};
    static constexpr quint32 kLengths[] = {0,
                                           3,
                                           4,
                                           1000,
                                           quint32(platform::kPeerFrameMax),
                                           quint32(platform::kPeerFrameMax + 1),
                                           0x80000000u,
                                           0xffffffffu};
    std::mt19937 m_Random;
};

} // namespace peerframes
