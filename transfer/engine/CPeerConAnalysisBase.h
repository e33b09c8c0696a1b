#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

// Reads one peer packet. Every read is checked against the bytes left: a
// short integer reads 0 and a short string or block reads null, and the
// position never passes the end.
class CPeerConAnalysisBase {
public:
    void analysisPrepare(const QByteArray& bytes);
    // 2 and 4 bytes big-endian, other widths 1 to 8 lowest byte first.
    quint64 analysisInt(int width);
    // Null on a length below 1, on too few bytes left (the length stays
    // read) and on bytes that are not GB 18030.
    QString analysisStr();
    QByteArray analysisBinary();
    quint16 getCommond() const { return m_Commond; }
    // True (and logged) when fewer than n bytes are left.
    bool checkPacketErr(qint64 n) const;
    qint64 position() const { return m_Pos; }

private:
    QByteArray readBlock();

    QByteArray m_Data;
    qint64 m_Pos = 0;
    qint64 m_TotalLeng = 0;
    quint16 m_Commond = 0;
};
