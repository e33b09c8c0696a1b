// Reads handed over in place: the bytes lie in the socket's own buffer for
// the length of the delegate's call, whole and in order, also when the
// delegate closes the socket during that call.
#include "platform/core/AsyncSocket.h"
#include "platform/core/PosixIo.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

struct Delegate : platform::AsyncSocketDelegate {
    std::function<void(platform::AsyncSocket*, const QByteArray&)> onRead;
    bool disconnected = false;
    void socketDidReadData(platform::AsyncSocket* socket, const QByteArray& data, long) override { onRead(socket, data); }
    void socketDidDisconnect(platform::AsyncSocket*, const QString&) override { disconnected = true; }
};

QByteArray varied(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

} // namespace

TEST(AsyncSocketInPlace, PiecesArriveWholeAndInOrder)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const QByteArray sent = varied((qsizetype(3) << 20) + 123);
    std::thread writer([&] {
        EXPECT_EQ(platform::PosixIo::writeAll(fds[1], sent.constData(), size_t(sent.size())), 0);
        ::close(fds[1]);
    });
    platform::AsyncSocket socket(fds[0]);
    Delegate delegate;
    QByteArray received;
    const qint64 piece = 32768;
    delegate.onRead = [&](platform::AsyncSocket* s, const QByteArray& data) {
        // What outlives the call is a deep copy.
        received.append(data.constData(), data.size());
        const qint64 left = sent.size() - received.size();
        if (left > 0)
            s->readDataToLengthInPlace(std::min(left, piece), 10000, 1);
    };
    socket.setDelegate(&delegate);
    socket.readDataToLengthInPlace(piece, 10000, 1);
    EXPECT_TRUE(testsupport::waitFor([&] { return received.size() == sent.size(); }));
    writer.join();
    EXPECT_TRUE(received == sent);
}

TEST(AsyncSocketInPlace, APieceStaysReadableWhenTheDelegateClosesDuringItsCall)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const QByteArray sent = varied(100000);
    ASSERT_EQ(platform::PosixIo::writeAll(fds[1], sent.constData(), size_t(sent.size())), 0);
    platform::AsyncSocket socket(fds[0]);
    Delegate delegate;
    QByteArray afterClose;
    delegate.onRead = [&](platform::AsyncSocket* s, const QByteArray& data) {
        s->disconnect();
        afterClose = QByteArray(data.constData(), data.size());
    };
    socket.setDelegate(&delegate);
    socket.readDataToLengthInPlace(sent.size(), 10000, 1);
    EXPECT_TRUE(testsupport::waitFor([&] { return delegate.disconnected; }));
    EXPECT_TRUE(afterClose == sent);
    EXPECT_FALSE(socket.isConnected());
    ::close(fds[1]);
}

// A read of what has arrived takes the bytes there are, at least one and at
// most its bound: a peer that sends a little and waits for the reader is
// read at once, and a large send comes in pieces no larger than the bound.
TEST(AsyncSocketInPlace, AvailableReadsTakeWhatHasArrivedUpToTheirBound)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    const QByteArray sent = varied((qsizetype(3) << 20) + 77);
    // The writer sends a few bytes and waits until they have been read,
    // then sends the rest at once.
    const qsizetype few = 10;
    std::atomic<qsizetype> readSoFar{0};
    std::thread writer([&] {
        EXPECT_EQ(platform::PosixIo::writeAll(fds[1], sent.constData(), size_t(few)), 0);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::kHangGuardMs);
        while (readSoFar.load() < few && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_EQ(platform::PosixIo::writeAll(fds[1], sent.constData() + few, size_t(sent.size() - few)), 0);
        ::close(fds[1]);
    });
    platform::AsyncSocket socket(fds[0]);
    Delegate delegate;
    QByteArray received;
    QList<qsizetype> pieces;
    const qint64 bound = 256 * 1024;
    delegate.onRead = [&](platform::AsyncSocket* s, const QByteArray& data) {
        received.append(data.constData(), data.size());
        pieces.append(data.size());
        readSoFar = received.size();
        const qint64 left = sent.size() - received.size();
        if (left > 0)
            s->readAvailableInPlace(std::min(left, bound), 10000, 1);
    };
    socket.setDelegate(&delegate);
    socket.readAvailableInPlace(bound, 10000, 1);
    EXPECT_TRUE(testsupport::waitFor([&] { return received.size() == sent.size(); }));
    writer.join();
    EXPECT_TRUE(received == sent);
    ASSERT_FALSE(pieces.isEmpty());
    EXPECT_EQ(pieces.first(), few);
    EXPECT_LE(*std::max_element(pieces.begin(), pieces.end()), bound);
}
