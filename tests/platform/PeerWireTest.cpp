// A real wire on one end of a socket pair; the test writes raw frame streams,
// whole or damaged, into the other end and closes it.
#include "platform/core/PeerWire.h"
#include "tests/support/PeerFrames.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using platform::kPeerFrameMax;
using platform::kPeerMessageMax;
using platform::PeerWire;

namespace {

// What a wire reported. At a start frame it does the owner's part: a start
// that holds an id and a size the wire has no sink for gets a file of its
// own in the folder, named by the id.
class WireTrace : public platform::PeerWireEvents {
public:
    explicit WireTrace(const QString& folder) : m_Folder(folder) {}
    ~WireTrace() override
    {
        if (wire)
            wire->stop();
        if (m_Writer.joinable())
            m_Writer.join();
        if (m_Peer >= 0)
            ::close(m_Peer);
    }

    // Starts a wire on one end of a socket pair (`pending` as if read
    // already) and a thread that writes the bytes into the other end and
    // closes it.
    bool start(const QByteArray& pending, const QByteArray& bytes)
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return false;
        m_Peer = fds[1];
        wire = PeerWire::start(fds[0], pending, &m_Context, this);
        m_Writer = std::thread([this, bytes] {
            for (qsizetype at = 0; at < bytes.size();) {
                const ssize_t n = ::send(m_Peer, bytes.constData() + at, size_t(bytes.size() - at), MSG_NOSIGNAL);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break; // the wire stopped reading
                at += n;
            }
            ::shutdown(m_Peer, SHUT_WR);
            writerDone = true;
        });
        return true;
    }

    // Runs events until the wire reports the close.
    bool finish()
    {
        // The timer is a hang guard only.
        QEventLoop loop;
        m_Loop = &loop;
        QTimer::singleShot(testsupport::kHangGuardMs, &loop, &QEventLoop::quit);
        if (!closed)
            loop.exec();
        m_Loop = nullptr;
        const bool ended = closed;
        wire->stop(); // a hung wire lets the writer go too
        m_Writer.join();
        ::close(m_Peer);
        m_Peer = -1;
        return ended;
    }

    bool feed(const QByteArray& pending, const QByteArray& bytes) { return start(pending, bytes) && finish(); }

    QString path(quint32 id) const { return m_Folder + QLatin1Char('/') + QString::number(id); }

    std::shared_ptr<PeerWire> wire;
    std::atomic<bool> writerDone{false};
    bool keepEvents = true;
    QStringList events; // "frame 4 (5)", "failed 1: why", "closed: why"
    bool closed = false;
    qsizetype largestFrame = 0;
    std::map<quint32, std::shared_ptr<PeerWire::Sink>> sinks;

private:
    void wireFrame(quint8 type, const QByteArray& payload) override
    {
        largestFrame = qMax(largestFrame, payload.size());
        if (keepEvents)
            events << QStringLiteral("frame %1 (%2)").arg(type).arg(payload.size());
        if (type != platform::kFrameStart)
            return;
        if (payload.size() >= 12) {
            const quint32 id = qFromBigEndian<quint32>(payload.constData());
            const qint64 size = qFromBigEndian<qint64>(payload.constData() + 4);
            if (size >= 0 && !sinks.count(id)) {
                const int fd = ::open(QFile::encodeName(path(id)).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (fd >= 0)
                    sinks[id] = wire->receiveResource(id, size, fd);
            }
        }
        wire->resume();
    }
    void wireReceived(quint32, qint64) override {}
    void wireIncomingFailed(quint32 id, const QString& why) override
    {
        events << QStringLiteral("failed %1: %2").arg(id).arg(why);
        wire->dropResource(id);
    }
    void wireSent(quint32, qint64) override {}
    void wireStreamed(quint32, const QString&) override {}
    void wireClosed(const QString& why) override
    {
        events << QStringLiteral("closed: ") + why;
        closed = true;
        wire->stop();
        if (m_Loop)
            m_Loop->quit();
    }

    QString m_Folder;
    QObject m_Context;
    int m_Peer = -1;
    std::thread m_Writer;
    QEventLoop* m_Loop = nullptr;
};

const QString kWireLost = QStringLiteral("closed: the connection was lost");
const QString kWireOverLimit = QStringLiteral("closed: the peer sent a message over the limit");

QStringList repeatedEvent(const QString& event, int times)
{
    QStringList out;
    for (int i = 0; i < times; ++i)
        out << event;
    return out;
}

} // namespace

TEST(PeerWire, DamagedStreamsEndInAReportedClose)
{
    using namespace peerframes;
    const QByteArray message(kPeerMessageMax, 'm');
    QByteArray burst;
    QStringList burstEvents;
    for (int i = 0; i < 3000; ++i) {
        burst += frame(i % 2 ? 4 : 200, {});
        burstEvents << (i % 2 ? "frame 4 (0)" : "frame 200 (0)");
    }
    struct WireCase {
        const char* what;
        QByteArray pending; // read off the socket before the wire starts
        QByteArray bytes;
        QStringList events;
        QByteArray stored; // of resource 1
    };
    const WireCase cases[] = {
        {"a frame at the cap, an empty one", {}, frame(4, QByteArray(kPeerFrameMax, 'c')) + frame(4, {}),
         {"frame 4 (1048640)", "frame 4 (0)", kWireLost}, {}},
        {"one byte past the cap", {}, head(4, quint32(kPeerFrameMax + 1)) + QByteArray(100, 'x'), {kWireOverLimit}, {}},
        {"a chunk of the largest length", {}, head(6, 0xffffffffu) + num(1, 4), {kWireOverLimit}, {}},
        {"a frame cut short, then the close", {}, frame(4, "whole") + head(4, 100) + QByteArray(10, 'x'),
         {"frame 4 (5)", kWireLost}, {}},
        {"chunks too short for an id, kinds nobody knows", {}, frame(6, {}) + frame(6, "abc") + frame(0, "?") + frame(255, {}),
         {"frame 6 (0)", "frame 6 (3)", "frame 0 (1)", "frame 255 (0)", kWireLost}, {}},
        {"chunks of unknown and finished resources", {},
         start(1, 3, "a") + chunk(1, "abc") + end(1) + chunk(1, "xyz") + chunk(7, "zzz") + frame(4, "after"),
         {"frame 5 (15)", "frame 7 (4)", "frame 4 (5)", kWireLost}, "abc"},
        {"chunks past the announced size", {}, start(1, 3, "a") + chunk(1, "ab") + chunk(1, "cdef") + frame(4, "after"),
         {"frame 5 (15)", "failed 1: more bytes than announced", "frame 4 (5)", kWireLost}, "ab"},
        {"a start cut short, then the close", {}, start(1, 3, "a").left(9), {kWireLost}, {}},
        {"a burst of empty frames", {}, burst, burstEvents + QStringList{kWireLost}, {}},
        {"more already read than the read buffer holds", frame(4, message).repeated(5) + start(1, 2, "a") + chunk(1, "p"),
         chunk(1, "q") + end(1),
         repeatedEvent("frame 4 (1048576)", 5) + QStringList{"frame 5 (15)", "frame 7 (4)", kWireLost}, "pq"},
    };
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        WireTrace trace(folder.path());
        ASSERT_TRUE(trace.feed(c.pending, c.bytes));
        EXPECT_EQ(trace.events, c.events);
        EXPECT_EQ(testsupport::readFile(trace.path(1)), c.stored);
    }
}

// The reader takes no more frames once a few MiB of them wait for a busy
// owner, and goes on as the owner runs them.
TEST(PeerWire, ABusyOwnerHoldsThePeerBack)
{
    const int messages = 64;
    QTemporaryDir folder;
    WireTrace trace(folder.path());
    ASSERT_TRUE(trace.start({}, peerframes::frame(4, QByteArray(kPeerMessageMax, 'm')).repeated(messages)));
    // The owner runs no events meanwhile.
    const QDeadlineTimer guard(testsupport::kHangGuardMs);
    while (!trace.wire->waitsForOwner() && !guard.hasExpired())
        QThread::yieldCurrentThread();
    EXPECT_TRUE(trace.wire->waitsForOwner()) << "the reader took every frame";
    EXPECT_FALSE(trace.writerDone) << "64 MiB went into a few MiB of buffers";
    ASSERT_TRUE(trace.finish());
    EXPECT_EQ(trace.events, repeatedEvent("frame 4 (1048576)", messages) + QStringList{kWireLost});
}

// Streams made from a fixed seed: frames of every kind, ids and size, some
// with lengths at, past or far past the cap, bursts, then damage (bytes
// changed or put in, a cut). Each ends in a reported close, no frame passes
// the cap, and no resource holds more than was announced.
TEST(PeerWire, RandomlyDamagedStreamsNeverCrashOrHang)
{
    using namespace peerframes;
    Noise noise(20261215);
    QTemporaryDir folder;
    for (int run = 0; run < 300; ++run) {
        QByteArray stream;
        for (int i = 0, n = 1 + int(noise.below(24)); i < n; ++i) {
            const quint32 id = noise.below(4);
            switch (noise.below(10)) {
            case 0:
                stream += frame(4, noise.bytes(noise.below(300)));
                break;
            case 1:
                stream += start(id, noise.size(), noise.bytes(noise.below(40)));
                break;
            case 2:
            case 3:
                stream += chunk(id, noise.bytes(noise.below(3000)));
                break;
            case 4:
                stream += end(id);
                break;
            case 5: // any kind, any payload: short starts, chunks and ends
                stream += frame(quint8(noise.below(256)), noise.bytes(noise.below(16)));
                break;
            case 6: // a length that lies or passes the cap
                stream += head(quint8(noise.below(256)), noise.length()) + noise.bytes(noise.below(64));
                break;
            case 7:
                for (int k = 0, burst = 1 + int(noise.below(400)); k < burst; ++k)
                    stream += frame(noise.below(2) ? 4 : quint8(10 + noise.below(200)), {});
                break;
            case 8:
                if (noise.below(16) == 0)
                    stream += frame(quint8(noise.below(256)), QByteArray(kPeerFrameMax, 'c'));
                break;
            default:
                stream += chunk(id, noise.bytes(noise.below(64)));
                break;
            }
        }
        noise.damage(stream);
        const qsizetype read = noise.below(4) == 0 ? qsizetype(noise.below(quint32(stream.size()) + 1)) : 0;
        SCOPED_TRACE(run);
        WireTrace trace(folder.path());
        trace.keepEvents = false;
        ASSERT_TRUE(trace.feed(stream.left(read), stream.mid(read))) << "the wire never reported the close";
        EXPECT_LE(trace.largestFrame, kPeerFrameMax);
        for (const auto& [id, sink] : trace.sinks) {
            if (!sink)
                continue;
            EXPECT_LE(sink->written.load(), sink->size);
            EXPECT_EQ(QFileInfo(trace.path(id)).size(), sink->written.load());
        }
        trace.wire.reset();
        for (const QString& name : QDir(folder.path()).entryList(QDir::Files))
            QFile::remove(folder.filePath(name));
    }

    // A whole exchange on the next link is read exactly.
    WireTrace trace(folder.path());
    ASSERT_TRUE(trace.feed({}, frame(4, "hello") + start(2, 6, "b") + chunk(2, "abc") + chunk(2, "def") + end(2)));
    EXPECT_EQ(trace.events, (QStringList{"frame 4 (5)", "frame 5 (15)", "frame 7 (4)", kWireLost}));
    EXPECT_EQ(testsupport::readFile(trace.path(2)), "abcdef");
}
