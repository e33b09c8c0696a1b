#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <optional>

// Builds the bytes of a record file: little-endian numbers and
// length-prefixed byte strings appended to a growing buffer.
class CDataPacket {
public:
    // The shared packet of the main thread.
    static CDataPacket* getDataPacketInstance();

    void packetPrepare() { m_Data.clear(); }
    // The value's lowest size bytes (1 to 4), least significant first.
    void packetAddI(quint32 value, int andSize);
    // The length as 4 bytes, then the bytes.
    void packetAddS(const QByteArray& bytes);
    // The text's UTF-8 bytes, as packetAddS.
    void packetAddString(const QString& text);
    const QByteArray& packetValue() const { return m_Data; }
    void clearData() { m_Data.clear(); }
    QByteArray getData() const { return m_Data; }

private:
    QByteArray m_Data;
};

// Reads what CDataPacket built, never past the end of the bytes: a read
// that does not fit gives nothing and leaves the position where it was.
class CDataAnalysis {
public:
    CDataAnalysis() = default;
    explicit CDataAnalysis(const QByteArray& bytes) { analysisPrepare(bytes); }

    void analysisPrepare(const QByteArray& bytes);
    // An n-byte value (1 to 4), least significant byte first; 0 without
    // moving when fewer than n bytes are left.
    quint32 analysisInt(int n);
    // A 4-byte length and that many bytes: nothing for a length below 1 or
    // one past the end (the position then stays after the length field);
    // analysisStr also gives nothing for bytes that are no valid UTF-8.
    std::optional<QString> analysisStr();
    std::optional<QByteArray> analysisBinary();
    // The n bytes at the position, moving past them; nothing when they do
    // not fit.
    std::optional<QByteArray> analysisBytes(qint64 n);
    // The same without a copy: valid while the analysed bytes live.
    std::optional<QByteArrayView> analysisView(qint64 n);

    // Whether n more bytes would pass the end.
    bool checkPacketErr(qint64 n) const { return n < 0 || m_Pos + n > m_TotalLeng; }
    qint64 remaining() const { return m_TotalLeng - m_Pos; }
    qint64 m_PosValue() const { return m_Pos; }
    qint64 m_TotalLengValue() const { return m_TotalLeng; }

private:
    QByteArray m_Data;
    qint64 m_Pos = 0;
    qint64 m_TotalLeng = 0;
};

// Strict UTF-8: nothing for bytes that are no valid UTF-8.
std::optional<QString> dataPacketUtf8(QByteArrayView bytes);
