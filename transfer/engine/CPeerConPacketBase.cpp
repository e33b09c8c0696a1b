/*
 * Appends fields to one byte array in the layout CPeerConAnalysisBase reads back, and counts the
 * bytes alongside. packetPrepare comes first, as it empties the packet before it puts the command
 * at the front.
 */
#include "transfer/engine/CPeerConPacketBase.h"

#include "foundation/engine/CChangeType.h"

void CPeerConPacketBase::packetPrepare(quint16 command)
{
    clearData();
    packetAddI(command, 2);
}

void CPeerConPacketBase::packetAddI(quint64 value, int andSize)
{
    if (andSize < 1 || andSize > 8)
        return;
    // 0x0301 becomes 03 01 with size 2, but 01 03 00 with size 3.
    if (andSize == 2 || andSize == 4) {
        for (int i = andSize - 1; i >= 0; --i)
            m_Data.append(char((value >> (8 * i)) & 0xff));
    } else {
        for (int i = 0; i < andSize; ++i)
            m_Data.append(char((value >> (8 * i)) & 0xff));
    }
    m_PacketLeng += andSize;
}

bool CPeerConPacketBase::packetAddS(const QByteArray& bytes)
{
    // Checked before anything is appended, because the two length bytes hold 65535 at most. An
    // empty array passes and is written as the length 0 alone.
    if (bytes.size() > 0xffff)
        return false;
    packetAddI(quint64(bytes.size()), 2);
    m_Data.append(bytes);
    m_PacketLeng += int(bytes.size());
    return true;
}

bool CPeerConPacketBase::packetAddStr(const QString& text)
{
    return packetAddS(CChangeType::utf8ToGbk(text));
}

void CPeerConPacketBase::clearData()
{
    m_Data.clear();
    m_PacketLeng = 0;
}
