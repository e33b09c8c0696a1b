#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <deque>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace platform {

class AsyncSocket;

// What an AsyncSocket reports. Calls arrive on the socket's thread, one at a
// time; a delegate may queue further reads and writes from inside them.
class AsyncSocketDelegate {
public:
    virtual ~AsyncSocketDelegate() = default;
    virtual void socketDidReadData(AsyncSocket* socket, const QByteArray& data, long tag) = 0;
    virtual void socketDidWriteData(AsyncSocket* socket, long tag) {}
    // The socket is closed (by the peer, an error, a time-out or disconnect()).
    virtual void socketDidDisconnect(AsyncSocket* socket, const QString& error) {}
};

// A connected, non-blocking TCP socket driven by the event loop of the thread
// it lives on, with queued reads (to a terminator or of a length) and queued
// writes (bytes, or a range of an open file sent by the kernel), each with an
// optional time-out. Reads are served in order, one at a time; writes too.
class AsyncSocket : public QObject {
    Q_OBJECT
public:
    // Takes ownership of the descriptor (made non-blocking here).
    explicit AsyncSocket(qintptr descriptor, QObject* parent = nullptr);
    ~AsyncSocket() override;

    void setDelegate(AsyncSocketDelegate* delegate) { m_delegate = delegate; }
    bool isConnected() const { return m_fd >= 0; }
    QString peerAddress() const;

    // Reads up to and including the terminator. More than maxLength bytes
    // without it, or the time-out (ms, <= 0: none), closes the socket.
    void readDataToData(const QByteArray& terminator, int timeoutMs, qint64 maxLength, long tag);
    // Reads exactly `length` bytes. The time-out runs from the start and is
    // restarted by every arriving byte (an idle time-out).
    void readDataToLength(qint64 length, int timeoutMs, long tag);
    // The same, but the bytes are handed over where they lie in the
    // socket's buffer (QByteArray::fromRawData): valid only during the
    // delegate's call, so a copy that outlives it must be a deep one.
    void readDataToLengthInPlace(qint64 length, int timeoutMs, long tag);
    // Hands over, in place as above, the bytes that have arrived by the time
    // the read is served: at least one, at most maxLength. A fast peer's
    // bytes come in large pieces, a slow one's as they come. The time-out
    // is an idle one, as for a length read.
    void readAvailableInPlace(qint64 maxLength, int timeoutMs, long tag);

    // The time-out closes the socket when no byte of this write could be sent
    // for that long.
    void writeData(const QByteArray& data, int timeoutMs, long tag);
    // Sends `length` bytes of an open file from `offset`; the descriptor
    // stays the caller's and must stay open until the write completes.
    void writeFile(int fileDescriptor, qint64 offset, qint64 length, int timeoutMs, long tag);
    // Bytes queued and not yet handed to the kernel.
    qint64 bytesToWrite() const { return m_pendingBytes; }

    void disconnect();
    // Closes once every queued write is out; reads stop at once.
    void disconnectAfterWriting();

private:
    struct ReadOp {
        QByteArray terminator;
        qint64 length = 0;
        qint64 maxLength = 0;
        int timeoutMs = 0;
        long tag = 0;
        bool inPlace = false;
        bool upTo = false; // `length` is the most handed over, not the exact amount
    };
    struct WriteOp {
        QByteArray data;
        int fileFd = -1;
        qint64 offset = 0;
        qint64 length = 0;
        qint64 done = 0;
        int timeoutMs = 0;
        long tag = 0;
    };

    // Memory for received bytes. It grows without being cleared, and a
    // socket done with it leaves it to the next socket made on its thread:
    // a new connection's bytes land in pages already in use rather than in
    // fresh ones, which the system clears and maps in on their first touch.
    class ReadBuffer {
    public:
        ~ReadBuffer() { release(); }
        char* data() { return m_data.get(); }
        size_t size() const { return m_size; }
        // Room for at least `size` bytes; the first `keep` stay.
        void reserve(size_t size, size_t keep);
        void release();

    private:
        std::unique_ptr<char[]> m_data;
        size_t m_size = 0;
    };

    void queueLengthRead(qint64 length, int timeoutMs, long tag, bool inPlace, bool upTo = false);
    void queueRead(ReadOp op);
    void onReadable();
    void onWritable();
    void serveReads();
    void startReadTimer();
    void startWriteTimer();
    void updateNotifiers();
    void closeWithError(const QString& error);
    void scheduleWrite();

    int m_fd = -1;
    AsyncSocketDelegate* m_delegate = nullptr;
    QSocketNotifier* m_readNotifier = nullptr;
    QSocketNotifier* m_writeNotifier = nullptr;
    QTimer* m_readTimer = nullptr;
    QTimer* m_writeTimer = nullptr;
    // Received bytes not yet handed out: m_in[m_inStart, m_inEnd).
    ReadBuffer m_in;
    size_t m_inStart = 0;
    size_t m_inEnd = 0;
    std::deque<ReadOp> m_reads;
    std::deque<WriteOp> m_writes;
    qint64 m_pendingBytes = 0;
    size_t m_scanFrom = 0;    // terminator search resumes here
    bool m_eof = false;
    bool m_closeAfterWrites = false;
    bool m_serving = false;
    bool m_writeScheduled = false;
    bool m_corked = false;
};

} // namespace platform
