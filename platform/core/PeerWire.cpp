/*
 * Runs one connected socket on two threads, so that file data never passes through the owner's
 * event loop. The reader cuts the byte stream into frames, writes chunk bytes straight to their
 * files and posts other frames to the owner. The writer sends queued frames and, between them, the
 * files waiting to go out. Both threads, the owner's handle and the posted events share one state,
 * guarded by one lock and one condition variable. After a start frame the reader waits until the
 * owner has registered a file, or chosen not to, and calls `resume`. `stop` ends both threads.
 */
#include "platform/core/PeerWire.h"

#include "platform/core/NamedThread.h"
#include "platform/core/PosixIo.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QtEndian>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// Progress reaches the owner at most this often.
constexpr qint64 kWireProgressMs = 33;
// The read buffer: a frame of the largest size fits more than once.
constexpr size_t kWireReadBytes = 4 * 1024 * 1024;
// Bytes moved per read or write stay small enough to still be in the
// processor's cache when they are copied on.
constexpr size_t kWireStepBytes = 128 * 1024;
// Frames given to the owner and not run yet, each counted with its event:
// past this the reader waits, so a busy owner holds the peer back.
constexpr qint64 kWireQueuedMax = 4 * kPeerFrameMax;
// Added to each frame's length, so that tiny frames fill the queue too: an empty one costs 256,
// one of 1000 bytes 1256.
constexpr qint64 kWireEventBytes = 256;

void closeWireFd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// The head is one type byte and a big-endian length that counts the payload alone: a payload of 4
// bytes makes a frame of 9.
QByteArray wireFrame(quint8 type, const QByteArray& payload)
{
    QByteArray out(5, Qt::Uninitialized);
    out[0] = char(type);
    qToBigEndian(quint32(payload.size()), out.data() + 1);
    return out + payload;
}

QByteArray wireId(quint32 id)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(id, out.data());
    return out;
}

// Cut to 65535 bytes so that the length fits its 16 bits; "ab" becomes 00 02 61 62.
QByteArray wireText(const QString& text)
{
    const QByteArray bytes = text.toUtf8().left(0xffff);
    QByteArray out(2, Qt::Uninitialized);
    qToBigEndian(quint16(bytes.size()), out.data());
    return out + bytes;
}

bool sendWholeToSocket(int fd, const char* data, size_t n)
{
    return PosixIo::sendAll(fd, data, n) == 0;
}

// One file on its way out. It owns `fd`, and `sent` is also the offset of the next read.
struct WireOutgoing {
    quint32 id = 0;
    qint64 size = 0;
    qint64 sent = 0;
    QString name;
    int fd = -1;
    bool started = false;
    ~WireOutgoing() { closeWireFd(fd); }
};

} // namespace

// The reader and the owner may both hold a sink, so its file closes only when the last of them
// lets go.
PeerWire::Sink::~Sink()
{
    closeWireFd(fd);
}

// Held by shared pointer, so it outlives the PeerWire until both threads have left and the posted
// events are gone. Only then is the socket closed, so its number cannot be reused under a thread
// still in a call on it.
struct PeerWire::State {
    int fd = -1;
    QObject* context = nullptr; // cleared by stop, before the owner goes
    PeerWireEvents* events = nullptr;
    // Set under the lock so that no waiter misses it, but atomic because the reader and posted
    // events also check it without the lock.
    std::atomic<bool> stopped{false};

    std::mutex lock;
    // Shared by the writer waiting for work and the reader waiting for queue room or `resume`,
    // hence notify_all throughout.
    std::condition_variable wake;
    std::deque<QByteArray> frames;
    std::deque<std::unique_ptr<WireOutgoing>> streams;
    std::map<quint32, bool> cancelled;
    std::map<quint32, std::shared_ptr<Sink>> sinks;
    bool paused = false;
    qint64 queued = 0;
    bool held = false;

    ~State() { closeWireFd(fd); }

    // Runs `call` with the events on the owner's thread unless stopped by then.
    template<typename Call>
    void post(std::shared_ptr<State> self, Call call)
    {
        std::lock_guard<std::mutex> guard(lock);
        // Checked under the lock that `stop` takes, so nothing is posted to `context` once `stop`
        // has returned. The call itself runs later without the lock and may use the PeerWire
        // freely.
        if (stopped || !context)
            return;
        QMetaObject::invokeMethod(
            context,
            [self = std::move(self), call = std::move(call)] {
                if (!self->stopped)
                    call(self->events);
            },
            Qt::QueuedConnection);
    }

    // A frame for the owner; its share of `queued` is given back once run.
    void postFrame(std::shared_ptr<State> self, quint8 type, QByteArray payload, qint64 cost)
    {
        std::lock_guard<std::mutex> guard(lock);
        if (stopped || !context)
            return;
        QMetaObject::invokeMethod(
            context,
            [self = std::move(self), type, payload = std::move(payload), cost] {
                if (!self->stopped)
                    self->events->wireFrame(type, payload);
                // Given back even when stopped, and only after the handler has run, so a slow
                // handler counts against the limit.
                std::lock_guard<std::mutex> done(self->lock);
                self->queued -= cost;
                self->wake.notify_all();
            },
            Qt::QueuedConnection);
    }

    // Does not stop anything itself. Each thread reports its own loss, so the owner can hear of it
    // twice unless it calls `stop` the first time.
    void closed(const std::shared_ptr<State>& self, const QString& why)
    {
        post(self, [why](PeerWireEvents* e) { e->wireClosed(why); });
    }

    static void readLoop(const std::shared_ptr<State>& self, QByteArray pending);
    static void writeLoop(const std::shared_ptr<State>& self);
};

// Frames are taken from a large buffer; a chunk's bytes go to its file as
// they arrive, other frames go to the owner once whole.
void PeerWire::State::readLoop(const std::shared_ptr<State>& self, QByteArray pending)
{
    State& s = *self;
    // What the socket's owner had read already may pass the usual size.
    // Left uninitialised: pages are touched only as bytes arrive.
    const size_t bufSize = qMax(kWireReadBytes, size_t(pending.size()) + size_t(kPeerFrameMax + 5));
    const std::unique_ptr<char[]> bufBytes(new char[bufSize]);
    char* const bufData = bufBytes.get();
    size_t begin = 0;
    size_t end = size_t(pending.size());
    std::memcpy(bufData, pending.constData(), end);
    pending.clear();

    quint32 chunkId = 0;
    qint64 chunkLeft = 0;
    std::shared_ptr<Sink> sink;
    QElapsedTimer sinceProgress;
    sinceProgress.start();

    // Works on the current `chunkId`. With the sink gone from the map and from this loop, the rest
    // of this chunk and later chunks of that id are read and thrown away, which keeps the stream
    // in step.
    auto failSink = [&](const QString& why) {
        {
            std::lock_guard<std::mutex> guard(s.lock);
            s.sinks.erase(chunkId);
        }
        sink.reset();
        const quint32 id = chunkId;
        s.post(self, [id, why](PeerWireEvents* e) { e->wireIncomingFailed(id, why); });
    };

    for (;;) {
        if (s.stopped)
            return;
        const size_t have = end - begin;
        // A chunk need not be whole in the buffer: whatever part has arrived is used up, and the
        // rest follows after the next read.
        if (chunkLeft > 0 && have > 0) {
            const size_t n = size_t(qMin<qint64>(chunkLeft, qint64(have)));
            if (sink) {
                if (PosixIo::writeAll(sink->fd, bufData + begin, n) == 0) {
                    const qint64 written = sink->written.fetch_add(qint64(n)) + qint64(n);
                    // The last byte is reported whatever the time, so progress always reaches the
                    // full size.
                    if (sinceProgress.elapsed() >= kWireProgressMs || written == sink->size) {
                        sinceProgress.restart();
                        const quint32 id = chunkId;
                        s.post(self, [id, written](PeerWireEvents* e) { e->wireReceived(id, written); });
                    }
                } else {
                    failSink(QStringLiteral("the file could not be written"));
                }
            }
            begin += n;
            chunkLeft -= qint64(n);
            continue;
        }
        if (chunkLeft == 0 && have >= 5) {
            const quint8 type = quint8(bufData[begin]);
            // Widened from 32 unsigned bits to 64, so a huge length stays positive and fails the
            // limit check.
            const qint64 length = qFromBigEndian<quint32>(bufData + begin + 1);
            if (length > kPeerFrameMax)
                return s.closed(self, QStringLiteral("the peer sent a message over the limit"));
            if (type == kFrameChunk && length >= 4) {
                if (have < 9)
                    goto more;
                chunkId = qFromBigEndian<quint32>(bufData + begin + 5);
                chunkLeft = length - 4;
                begin += 9;
                {
                    std::lock_guard<std::mutex> guard(s.lock);
                    const auto it = s.sinks.find(chunkId);
                    sink = it == s.sinks.end() ? nullptr : it->second;
                }
                // Checked before any byte of the chunk is stored: with 90 of 100 bytes written, a
                // chunk of 20 fails the resource and all 20 are skipped.
                if (sink && sink->written.load() + chunkLeft > sink->size)
                    failSink(QStringLiteral("more bytes than announced"));
                continue;
            }
            if (have < size_t(5 + length))
                goto more;
            QByteArray payload(bufData + begin + 5, length);
            begin += size_t(5 + length);
            if (type == kFrameEnd && payload.size() == 4) {
                // Nothing more is stored for it; the owner checks the length.
                std::lock_guard<std::mutex> guard(s.lock);
                s.sinks.erase(qFromBigEndian<quint32>(payload.constData()));
            }
            const qint64 cost = kWireEventBytes + length;
            {
                std::unique_lock<std::mutex> guard(s.lock);
                // The limit is tested before the new frame is added, so the total can pass it by
                // one frame.
                if (s.queued >= kWireQueuedMax) {
                    s.held = true;
                    s.wake.wait(guard, [&] { return s.queued < kWireQueuedMax || s.stopped; });
                    s.held = false;
                }
                if (s.stopped)
                    return;
                s.queued += cost;
                // Set before the frame is posted. Set afterwards, it could overwrite a `resume`
                // the owner had already given, and the reader would wait for good.
                if (type == kFrameStart)
                    s.paused = true;
            }
            s.postFrame(self, type, std::move(payload), cost);
            // The next bytes may be chunks of this very resource, so nothing more is parsed until
            // the owner has had its chance to register a sink.
            if (type == kFrameStart) {
                std::unique_lock<std::mutex> guard(s.lock);
                s.wake.wait(guard, [&] { return !s.paused || s.stopped; });
            }
            continue;
        }
    more:
        // Leftovers move to the front only when a frame of the largest size might not fit behind
        // `begin`. This also keeps room for the read below, where a request for 0 bytes would
        // return 0 and look like a closed connection.
        if (begin == end) {
            begin = end = 0;
        } else if (bufSize - begin < size_t(kPeerFrameMax + 5)) {
            std::memmove(bufData, bufData + begin, end - begin);
            end -= begin;
            begin = 0;
        }
        const ssize_t got = ::recv(s.fd, bufData + end, qMin(kWireStepBytes, bufSize - end), 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return s.closed(self, QStringLiteral("the connection was lost"));
        end += size_t(got);
    }
}

// Control frames first; between them the resource at the head of the queue,
// a chunk at a time, read from its file behind the frame's head.
void PeerWire::State::writeLoop(const std::shared_ptr<State>& self)
{
    State& s = *self;
    // Nine bytes for the frame head and the id, then the file data, so a chunk goes out in one
    // piece. The receiver refuses frames over kPeerFrameMax, so 4 + kWireStepBytes must stay
    // within it.
    std::vector<char> buf(9 + kWireStepBytes);
    QElapsedTimer sinceProgress;
    sinceProgress.start();
    for (;;) {
        std::deque<QByteArray> frames;
        WireOutgoing* out = nullptr;
        {
            std::unique_lock<std::mutex> guard(s.lock);
            s.wake.wait(guard, [&] { return s.stopped || !s.frames.empty() || !s.streams.empty(); });
            if (s.stopped)
                return;
            frames.swap(s.frames);
            // A cancelled resource is dropped without a word to the peer or the owner; its file
            // closes here.
            while (!s.streams.empty() && s.cancelled.erase(s.streams.front()->id))
                s.streams.pop_front();
            // Used below without the lock: only this thread removes streams, and adding others
            // does not move the object. It is left null when there were frames, so newly queued
            // ones are looked for again before the next chunk.
            if (frames.empty() && !s.streams.empty())
                out = s.streams.front().get();
        }
        bool ok = true;
        for (const QByteArray& frame : frames)
            ok = ok && sendWholeToSocket(s.fd, frame.constData(), size_t(frame.size()));
        if (!ok)
            return s.closed(self, QStringLiteral("the connection was lost"));
        if (!out)
            continue;

        QString error;
        bool finished = false;
        if (!out->started) {
            // The payload is the id (4 bytes), the size (8) and the name with its length: 19 bytes
            // for "a.txt".
            const QByteArray head = wireId(out->id) + [&] {
                QByteArray size(8, Qt::Uninitialized);
                qToBigEndian(quint64(out->size), size.data());
                return size;
            }() + wireText(out->name);
            const QByteArray frame = wireFrame(kFrameStart, head);
            ok = sendWholeToSocket(s.fd, frame.constData(), size_t(frame.size()));
            out->started = true;
        } else if (out->sent < out->size) {
            // 300000 bytes go as 131072, 131072 and 37856. A read error counts as 0 bytes, so it
            // fails the same way as a file that has become shorter; bytes added to the file
            // meanwhile are not sent.
            const qint64 want = qMin(qint64(kWireStepBytes), out->size - out->sent);
            const qint64 got = qMax<qint64>(0, PosixIo::preadFull(out->fd, buf.data() + 9, size_t(want), off_t(out->sent)));
            if (got < want) {
                error = QStringLiteral("the file could not be read");
                const QByteArray frame = wireFrame(kFrameFail, wireId(out->id) + wireText(error));
                ok = sendWholeToSocket(s.fd, frame.constData(), size_t(frame.size()));
                finished = true;
            } else {
                buf[0] = char(kFrameChunk);
                qToBigEndian(quint32(4 + got), buf.data() + 1);
                qToBigEndian(out->id, buf.data() + 5);
                ok = sendWholeToSocket(s.fd, buf.data(), size_t(9 + got));
                out->sent += got;
                if (ok && (sinceProgress.elapsed() >= kWireProgressMs || out->sent == out->size)) {
                    sinceProgress.restart();
                    const quint32 id = out->id;
                    const qint64 sent = out->sent;
                    s.post(self, [id, sent](PeerWireEvents* e) { e->wireSent(id, sent); });
                }
            }
        } else {
            // An empty file comes here right after its start frame, with no chunk between.
            const QByteArray frame = wireFrame(kFrameEnd, wireId(out->id));
            ok = sendWholeToSocket(s.fd, frame.constData(), size_t(frame.size()));
            finished = true;
        }
        if (!ok)
            return s.closed(self, QStringLiteral("the connection was lost"));
        if (finished) {
            const quint32 id = out->id;
            {
                std::lock_guard<std::mutex> guard(s.lock);
                // Clears a cancel that came during this last step, which would otherwise hit a
                // later resource with the same id.
                s.cancelled.erase(id);
                s.streams.pop_front();
            }
            // Posted after the lock is released, since `post` takes it too. An empty error means
            // that the end frame was sent, not that the peer has stored the file.
            s.post(self, [id, error](PeerWireEvents* e) { e->wireStreamed(id, error); });
        }
    }
}

// Takes over `fd`. `pending` holds bytes already read from the socket, which are parsed first.
// `context` and `events` must stay alive until `stop`.
std::shared_ptr<PeerWire> PeerWire::start(int fd, const QByteArray& pending, QObject* context, PeerWireEvents* events)
{
    auto state = std::make_shared<State>();
    state->fd = fd;
    state->context = context;
    state->events = events;
    // The loops count on blocking calls: on a non-blocking socket, a read with nothing to fetch
    // would be taken for a lost connection.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    NamedThread::start(QStringLiteral("peer-read"), 0, [state, pending](NamedThread&) { State::readLoop(state, pending); });
    NamedThread::start(QStringLiteral("peer-write"), 0, [state](NamedThread&) { State::writeLoop(state); });
    return std::shared_ptr<PeerWire>(new PeerWire(std::move(state)));
}

PeerWire::~PeerWire()
{
    stop();
}

// Frames keep their order among themselves but overtake queued resources, waiting for at most the
// step in progress. After `stop` they are dropped.
void PeerWire::sendFrame(quint8 type, const QByteArray& payload)
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    if (m_State->stopped)
        return;
    m_State->frames.push_back(wireFrame(type, payload));
    m_State->wake.notify_all();
}

// Takes over `fd`, which is closed even when the wire has stopped; no event follows in that case.
void PeerWire::sendResource(quint32 id, qint64 size, const QString& name, int fd)
{
    auto out = std::make_unique<WireOutgoing>();
    out->id = id;
    out->size = size;
    out->name = name;
    out->fd = fd;
    std::lock_guard<std::mutex> guard(m_State->lock);
    if (m_State->stopped)
        return;
    m_State->streams.push_back(std::move(out));
    m_State->wake.notify_all();
}

// Only marks the resource, because the writer may be using it without the lock. If its last step
// is already running, `wireStreamed` still comes.
void PeerWire::cancelResource(quint32 id)
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    for (const auto& out : m_State->streams)
        if (out->id == id)
            m_State->cancelled[id] = true;
}

// To be called between the start frame and `resume`, or the first chunks find no sink and are
// lost. Takes over `fd` and, once stopped, closes it and returns null.
std::shared_ptr<PeerWire::Sink> PeerWire::receiveResource(quint32 id, qint64 size, int fd)
{
    auto sink = std::make_shared<Sink>(fd, size);
    std::lock_guard<std::mutex> guard(m_State->lock);
    if (m_State->stopped)
        return nullptr;
    m_State->sinks[id] = sink;
    return sink;
}

// The reader keeps its own hold on the sink, so a chunk under way may still be written after this
// returns.
void PeerWire::dropResource(quint32 id)
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    m_State->sinks.erase(id);
}

// True only while the reader is held by the full queue, not while it waits for `resume`.
bool PeerWire::waitsForOwner() const
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    return m_State->held;
}

// Needed after each start frame, also for a refused resource; without it nothing more is read from
// the peer.
void PeerWire::resume()
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    m_State->paused = false;
    m_State->wake.notify_all();
}

// Call it on the thread of `context`: a posted event checks `stopped` and then uses `events`
// without the lock, so only running on the same thread keeps the two apart. It does not wait for
// the threads to end.
void PeerWire::stop()
{
    std::lock_guard<std::mutex> guard(m_State->lock);
    if (m_State->stopped)
        return;
    m_State->stopped = true;
    m_State->context = nullptr;
    // Wakes both threads: blocked reads and writes return at once.
    ::shutdown(m_State->fd, SHUT_RDWR);
    m_State->wake.notify_all();
}

} // namespace platform
