#pragma once
#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

// One FTP data connection on a non-blocking socket of the server's thread:
// sends a file (by the kernel) or a stream of chunks, or receives a file.
// An orderly close by the peer and a reset are told apart, so that a stored
// file is only kept when the client ended the stream itself.
class CFtpUseDataConnection : public QObject {
    Q_OBJECT
public:
    // Transfer states.
    enum State { ClientSending = 0, ServerWriting = 1, Quiet = 2, DataReceived = 3 };

    // Takes a connected socket.
    explicit CFtpUseDataConnection(int descriptor, QObject* parent = nullptr);
    // Starts connecting to a client's port; onConnected or onFinished follows.
    static CFtpUseDataConnection* connectTo(const QHostAddress& address, quint16 port, QObject* parent);
    ~CFtpUseDataConnection() override;

    bool isConnected() const { return m_connected; }
    bool isFinished() const { return m_finished; }
    QHostAddress peerAddress() const;
    int connectionState() const { return m_state; }
    void setConnectionState(int state) { m_state = state; }
    qint64 bytesDone() const { return m_done; }

    // Sends `length` bytes of an open file (the descriptor stays the caller's).
    void sendFile(int fileDescriptor, qint64 length);
    // Sends the chunks `next` gives until it gives an empty one.
    void sendChunks(std::function<QByteArray()> next);
    // Hands every received block to `sink` (false stops with an error).
    void receive(std::function<bool(const char* data, qsizetype size)> sink);
    void closeConnection();
    // Receiving: takes at once what has arrived, and its end if that has too.
    void readWaiting();

    std::function<void()> onConnected;
    // The transfer ended: everything sent, or the peer ended its stream
    // (ok); or a reset, a failed write or connect (not ok).
    std::function<void(bool ok, const QString& error)> onFinished;

private:
    enum class Mode { None, File, Chunks, Receive };
    void watch();
    void onReadable();
    void onWritable();
    void finish(bool ok, const QString& error);

    int m_fd = -1;
    bool m_connected = false;
    bool m_finished = false;
    int m_state = Quiet;
    Mode m_mode = Mode::None;
    QSocketNotifier* m_read = nullptr;
    QSocketNotifier* m_write = nullptr;
    int m_fileFd = -1;
    qint64 m_left = 0;
    qint64 m_done = 0;
    std::function<QByteArray()> m_next;
    QByteArray m_out;
    qsizetype m_outPos = 0;
    std::function<bool(const char*, qsizetype)> m_sink;
    QByteArray m_in;
};
