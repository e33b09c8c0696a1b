/*
 * Writes and reads a flat byte record of little-endian numbers and length-prefixed strings. The
 * record carries no field types or names, so a reader must ask for fields in the order and widths
 * they were written. The read methods share one position, which advances only when a read fits.
 */
#include "editor/engine/CDataPacket.h"

#include <QStringDecoder>

CDataPacket* CDataPacket::getDataPacketInstance()
{
    static CDataPacket shared;
    return &shared;
}

void CDataPacket::packetAddI(quint32 value, int andSize)
{
    // The size is clamped to 1 to 4 here and in analysisInt alike. The value 0x1234 in 2 bytes is
    // stored as 34 12.
    for (int i = 0; i < qBound(1, andSize, 4); ++i)
        m_Data.append(char((value >> (8 * i)) & 0xff));
}

void CDataPacket::packetAddS(const QByteArray& bytes)
{
    packetAddI(quint32(bytes.size()), 4);
    m_Data.append(bytes);
}

void CDataPacket::packetAddString(const QString& text)
{
    packetAddS(text.toUtf8());
}

std::optional<QString> dataPacketUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion happens on assignment to the QString, so hasError() means something only
    // after this line.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

void CDataAnalysis::analysisPrepare(const QByteArray& bytes)
{
    m_Data = bytes;
    m_Pos = 0;
    m_TotalLeng = bytes.size();
}

quint32 CDataAnalysis::analysisInt(int n)
{
    n = qBound(1, n, 4);
    if (checkPacketErr(n))
        return 0;
    quint32 value = 0;
    for (int i = 0; i < n; ++i)
        value |= quint32(quint8(m_Data.at(m_Pos + i))) << (8 * i);
    m_Pos += n;
    return value;
}

std::optional<QByteArray> CDataAnalysis::analysisBytes(qint64 n)
{
    if (checkPacketErr(n))
        return std::nullopt;
    QByteArray bytes = m_Data.mid(m_Pos, n);
    m_Pos += n;
    return bytes;
}

std::optional<QByteArrayView> CDataAnalysis::analysisView(qint64 n)
{
    if (checkPacketErr(n))
        return std::nullopt;
    const QByteArrayView bytes(m_Data.constData() + m_Pos, n);
    m_Pos += n;
    return bytes;
}

std::optional<QByteArray> CDataAnalysis::analysisBinary()
{
    // Read as signed, so a length of 0xffffffff becomes -1 and is refused. An empty string,
    // written as length 0, also reads back as nothing, yet the next field can still be read.
    const qint32 length = qint32(analysisInt(4));
    if (length < 1)
        return std::nullopt;
    return analysisBytes(length);
}

std::optional<QString> CDataAnalysis::analysisStr()
{
    const std::optional<QByteArray> bytes = analysisBinary();
    if (!bytes)
        return std::nullopt;
    return dataPacketUtf8(*bytes);
}
