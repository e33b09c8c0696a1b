/*
 * Walks through one packet with a single read position: analysisPrepare takes the command, then
 * the caller asks for the fields in the order they were written. An integer or block is read only
 * after its size is compared with the bytes left.
 */
#include "transfer/engine/CPeerConAnalysisBase.h"

#include "foundation/engine/CChangeType.h"

#include <QDebug>

void CPeerConAnalysisBase::analysisPrepare(const QByteArray& bytes)
{
    m_Data = bytes;
    m_Pos = 0;
    m_TotalLeng = bytes.size();
    // Moves the position to 2, where the first field begins. A packet shorter than 2 bytes gives
    // command 0 and the position stays at 0.
    m_Commond = quint16(analysisInt(2));
}

bool CPeerConAnalysisBase::checkPacketErr(qint64 n) const
{
    if (n < 0 || m_TotalLeng - m_Pos < n) {
        qDebug() << "peer packet: needs" << n << "bytes," << (m_TotalLeng - m_Pos) << "left";
        return true;
    }
    return false;
}

quint64 CPeerConAnalysisBase::analysisInt(int width)
{
    // A refused read leaves the position alone, and its 0 looks like a real 0; checkPacketErr can
    // tell them apart beforehand.
    if (width < 1 || width > 8 || m_TotalLeng - m_Pos < width)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(m_Data.constData()) + m_Pos;
    quint64 value = 0;
    // The bytes 01 02 read with width 2 give 0x0102; the bytes 01 02 03 with width 3 give
    // 0x030201.
    if (width == 2 || width == 4) {
        for (int i = 0; i < width; ++i)
            value = (value << 8) | p[i];
    } else {
        for (int i = width - 1; i >= 0; --i)
            value = (value << 8) | p[i];
    }
    m_Pos += width;
    return value;
}

QByteArray CPeerConAnalysisBase::readBlock()
{
    if (m_TotalLeng - m_Pos < 2)
        return {};
    const qint64 length = qint64(analysisInt(2));
    if (length < 1 || m_TotalLeng - m_Pos < length)
        return {};
    QByteArray block = m_Data.mid(m_Pos, length);
    m_Pos += length;
    return block;
}

QString CPeerConAnalysisBase::analysisStr()
{
    const QByteArray block = readBlock();
    if (block.isNull())
        return {};
    return CChangeType::decodeGb18030(block);
}

QByteArray CPeerConAnalysisBase::analysisBinary()
{
    return readBlock();
}
