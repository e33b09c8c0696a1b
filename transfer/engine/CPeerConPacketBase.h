#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// Builds one peer packet: a big-endian 16-bit command, then its fields.
class CPeerConPacketBase {
public:
    void packetPrepare(quint16 command);
    // 2 and 4 bytes big-endian; any other width 1 to 8: the low bytes,
    // lowest first. Other widths add nothing.
    void packetAddI(quint64 value, int andSize);
    // A 16-bit big-endian length, then the bytes. Longer than 65535 bytes:
    // nothing is added and false is returned.
    bool packetAddS(const QByteArray& bytes);
    bool packetAddStr(const QString& text); // as GB 18030
    void clearData();
    int totalBytes() const { return m_PacketLeng; }
    const QByteArray& getData() const { return m_Data; }

private:
    QByteArray m_Data;
    int m_PacketLeng = 0;
};
