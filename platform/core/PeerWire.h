#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>

namespace platform {

// A frame of a peer link: one type byte, a 32-bit big-endian payload length,
// the payload.
enum PeerFrame : quint8 {
    kFrameInvite = 1,  // uid, name (16-bit lengths, UTF-8)
    kFrameAccept = 2,  // uid, name
    kFrameDecline = 3, // nothing
    kFrameData = 4,    // the message
    kFrameStart = 5,   // resource id (32), size (64), name (16-bit length, UTF-8)
    kFrameChunk = 6,   // resource id, bytes
    kFrameEnd = 7,     // resource id
    kFrameDone = 8,    // resource id: stored whole (receiver to sender)
    kFrameFail = 9,    // resource id, reason (either way)
};

constexpr qint64 kPeerMessageMax = 1 << 20;
constexpr qint64 kPeerFrameMax = kPeerMessageMax + 64;

// What a wire tells its owner, always on the owner's thread.
class PeerWireEvents {
public:
    virtual ~PeerWireEvents() = default;
    // Every frame but resource chunks. After a start frame the wire reads
    // nothing more until `PeerWire::resume` (or `stop`).
    virtual void wireFrame(quint8 type, const QByteArray& payload) = 0;
    // Bytes of a resource stored so far; at a bounded rate.
    virtual void wireReceived(quint32 id, qint64 bytes) = 0;
    // A resource could not be stored (too long, write error): it is dropped.
    virtual void wireIncomingFailed(quint32 id, const QString& why) = 0;
    // Bytes of a resource sent so far; at a bounded rate.
    virtual void wireSent(quint32 id, qint64 bytes) = 0;
    // A resource went out whole (empty error) or could not be read (the
    // peer was told).
    virtual void wireStreamed(quint32 id, const QString& error) = 0;
    // The connection ended; nothing more comes.
    virtual void wireClosed(const QString& why) = 0;
};

// The byte stream of a joined peer link, off the owner's thread: one thread
// reads frames and writes resource chunks straight into their files, one
// writes control frames ahead of resource chunks read straight from their
// files. Neither thread is waited for: `stop` shuts the connection and the
// threads end by themselves.
class PeerWire {
public:
    // Bytes stored of an incoming resource.
    struct Sink {
        explicit Sink(int fd, qint64 size) : fd(fd), size(size) {}
        ~Sink();
        const int fd;
        const qint64 size;
        std::atomic<qint64> written{0};
    };

    // Takes over a connected socket `fd` (blocking mode is set here) and
    // `pending`, the bytes already read from it. Events go to `events`
    // through `context`'s thread until `stop`.
    static std::shared_ptr<PeerWire> start(int fd, const QByteArray& pending, QObject* context,
                                           PeerWireEvents* events);
    ~PeerWire();

    // Queues a whole frame; frames go out in order, ahead of resource chunks.
    void sendFrame(quint8 type, const QByteArray& payload);
    // Streams a file (`fd`, taken over) as resource `id`: start, chunks, end.
    void sendResource(quint32 id, qint64 size, const QString& name, int fd);
    // Stops streaming a resource the peer refused.
    void cancelResource(quint32 id);
    // Chunks of resource `id` go into `fd` (taken over); null when stopped.
    std::shared_ptr<Sink> receiveResource(quint32 id, qint64 size, int fd);
    // Chunks of resource `id` are skipped from now on.
    void dropResource(quint32 id);
    // Reading goes on after a start frame.
    void resume();
    // The reader waits until the owner has run more of the frames it was
    // given (a few MiB of them).
    bool waitsForOwner() const;
    // Shuts the connection; no event is delivered after this returns.
    void stop();

    struct State;

private:
    explicit PeerWire(std::shared_ptr<State> state) : m_State(std::move(state)) {}
    std::shared_ptr<State> m_State;
};

} // namespace platform
