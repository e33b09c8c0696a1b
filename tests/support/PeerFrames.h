#pragma once
// The bytes of a peer link written by hand: what a raw (and maybe hostile)
// peer sends.
#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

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

} // namespace peerframes
