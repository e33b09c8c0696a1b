// Peer links: the input is the byte stream a peer sends after joining (its
// first byte says how much of it the wire was handed as already read). The
// owner takes each resource announced into a file of its own. The stream
// ends in a reported close, no frame passes the cap, and no resource holds
// more than was announced.
#include "fuzz/FuzzSupport.h"
#include "platform/core/PeerWire.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <map>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using platform::PeerWire;

// Listens to the wire and keeps what the final checks need: the largest payload seen, the sinks
// opened and whether the close was reported.
class Owner : public platform::PeerWireEvents {
public:
    explicit Owner(const QString& folder) : m_Folder(folder) {}

    QString path(quint32 id) const { return m_Folder + QLatin1Char('/') + QString::number(id); }

    std::shared_ptr<PeerWire> wire;
    bool closed = false;
    qsizetype largestFrame = 0;
    std::map<quint32, std::shared_ptr<PeerWire::Sink>> sinks;
    QEventLoop* loop = nullptr;

private:
    void wireFrame(quint8 type, const QByteArray& payload) override
    {
        largestFrame = qMax(largestFrame, payload.size());
        if (type != platform::kFrameStart)
            return;
        // A payload below 12 bytes is too short for an announcement, which is a 4-byte id followed
        // by an 8-byte size, both big-endian.
        if (payload.size() >= 12) {
            const quint32 id = qFromBigEndian<quint32>(payload.constData());
            const qint64 size = qFromBigEndian<qint64>(payload.constData() + 4);
            // A negative size or an id already held is passed over. Opening the same path again
            // would truncate the file the first sink stands for.
            if (size >= 0 && !sinks.count(id)) {
                const int fd = ::open(QFile::encodeName(path(id)).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
                if (fd >= 0)
                    sinks[id] = wire->receiveResource(id, size, fd);
            }
        }
        // Reached for refused announcements too, so a bad one is followed by the same resume as a
        // good one.
        wire->resume();
    }
    void wireReceived(quint32, qint64) override {}
    void wireIncomingFailed(quint32 id, const QString&) override { wire->dropResource(id); }
    void wireSent(quint32, qint64) override {}
    void wireStreamed(quint32, const QString&) override {}
    void wireClosed(const QString&) override
    {
        closed = true;
        wire->stop();
        if (loop)
            loop->quit();
    }

    QString m_Folder;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::start();
    if (size < 1)
        return 0;
    const QByteArray stream(reinterpret_cast<const char*>(data) + 1, qsizetype(size) - 1);
    // The first byte sets the share handed over up front: with 510 bytes and a first byte of 128
    // it is 510 * 128 / 255 = 256. A first byte of 0 gives none, 255 the whole stream.
    const qsizetype read = stream.size() * data[0] / 255;
    const QString folder = fuzzsupport::freshFolder(QStringLiteral("resources"));
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        fuzzsupport::fail("no socket pair");
    QObject context;
    Owner owner(folder);
    owner.wire = PeerWire::start(fds[0], stream.left(read), &context, &owner);
    const int peer = fds[1];
    // Sending from a thread of its own lets a full socket buffer block there while this thread
    // runs the event loop.
    std::thread writer([peer, rest = stream.mid(read)] {
        for (qsizetype at = 0; at < rest.size();) {
            const ssize_t n = ::send(peer, rest.constData() + at, size_t(rest.size() - at), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break; // the wire stopped reading
            at += n;
        }
        ::shutdown(peer, SHUT_WR);
    });
    {
        QEventLoop loop;
        owner.loop = &loop;
        // A hang guard only.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        // A close reported before the loop existed found no loop to quit, so entering it now would
        // wait for the guard.
        if (!owner.closed)
            loop.exec();
        owner.loop = nullptr;
    }
    // Read before stop(), so that a close that comes only from stopping the wire does not count.
    const bool ended = owner.closed;
    // The wire is stopped before the join because the writer may still be blocked in send; the
    // descriptor is closed once the writer no longer uses it.
    owner.wire->stop();
    writer.join();
    ::close(peer);
    if (!ended)
        fuzzsupport::fail("the wire never reported the close");
    if (owner.largestFrame > platform::kPeerFrameMax)
        fuzzsupport::fail("a frame passed the cap");
    for (const auto& [id, sink] : owner.sinks) {
        if (sink && sink->written.load() > sink->size)
            fuzzsupport::fail("a resource holds more than was announced");
    }
    owner.sinks.clear();
    owner.wire.reset();
    return 0;
}
