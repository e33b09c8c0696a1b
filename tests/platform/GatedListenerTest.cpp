// Accepting and refusing on a thread of their own: who is told what and
// when, and that a connection held or on its way to a receiver is never
// left open.
#include "platform/core/GatedListener.h"
#include "platform/core/TcpState.h"
#include "tests/support/TestSupport.h"

#include <QSemaphore>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using platform::ConnectionGate;
using platform::GatedListener;
using testsupport::waitFor;

namespace {

const char kBusy[] = "busy\r\n";
const char kChecked[] = "checked out\r\n";

// What a client from `from` reads until the server closes (a hang guard
// waits for the close).
QByteArray readUntilClosed(QTcpSocket& client)
{
    QByteArray got;
    while (client.state() == QAbstractSocket::ConnectedState && client.waitForReadyRead(testsupport::kHangGuardMs))
        got += client.readAll();
    return got + client.readAll();
}

struct Admitted {
    int descriptor = -1;
    std::optional<ConnectionGate::Ticket> ticket;
    ~Admitted() { ::close(descriptor); }
};

// Nothing has reached the client yet: what the server sent on loopback
// would be in its socket already.
bool toldNothing(const QTcpSocket& client)
{
    char byte = 0;
    return ::recv(int(client.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && errno == EAGAIN;
}

} // namespace

// One stranger's place: the first client is handed over with its ticket on
// the receiver's thread. One the check turns away, and those past the
// gate's bound, are held unserved on the accepting thread, each told its
// reply and closed once its time is over on the clock, or when more come
// than may be held, the oldest first.
TEST(GatedListener, HandsOverTheAdmittedAndHoldsTheRefusedBeforeTellingThemWhy)
{
    QObject receiver;
    std::vector<std::unique_ptr<Admitted>> admitted;
    std::atomic<qint64> now{0};
    GatedListener listener(QStringLiteral("TestAccept"), ConnectionGate::Bounds{1, 1, 0}, kBusy);
    listener.setHolding({1000, 0, 2, [&] { return now.load(); }});
    listener.setCheck([](const QHostAddress& peer) -> const char* {
        return peer == QHostAddress(QStringLiteral("127.0.0.3")) ? kChecked : nullptr;
    });
    listener.setHandler(&receiver, [&](int descriptor, ConnectionGate::Ticket ticket) {
        EXPECT_EQ(QThread::currentThread(), receiver.thread());
        auto a = std::make_unique<Admitted>();
        a->descriptor = descriptor;
        a->ticket.emplace(std::move(ticket));
        admitted.push_back(std::move(a));
    });
    ASSERT_TRUE(listener.listen(QHostAddress(QHostAddress::LocalHost), 0));

    QTcpSocket first;
    first.bind(QHostAddress(QStringLiteral("127.0.0.2")));
    first.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(waitFor([&] { return admitted.size() == 1; }));

    std::vector<std::unique_ptr<QTcpSocket>> refused;
    for (const char* from : {"127.0.0.3", "127.0.0.2", "127.0.0.4"}) {
        refused.push_back(std::make_unique<QTcpSocket>());
        refused.back()->bind(QHostAddress(QString::fromLatin1(from)));
        refused.back()->connectToHost(QHostAddress::LocalHost, listener.serverPort());
        ASSERT_TRUE(refused.back()->waitForConnected(testsupport::kHangGuardMs)) << from;
    }
    // Two may be held: the third, taken after the others, tells the oldest.
    EXPECT_EQ(readUntilClosed(*refused[0]), QByteArray(kChecked));
    EXPECT_TRUE(toldNothing(*refused[1]));
    EXPECT_TRUE(toldNothing(*refused[2]));
    // A client that sent while held is told all the same (the bytes reached
    // the server once they are acknowledged).
    const QByteArray request = "GET / HTTP/1.1\r\n\r\n";
    refused[2]->write(request);
    ASSERT_TRUE(refused[2]->waitForBytesWritten(testsupport::kHangGuardMs));
    ASSERT_TRUE(waitFor([&] {
        const auto state = platform::TcpState::read(int(refused[2]->socketDescriptor()));
        return state && state->acknowledged >= quint64(request.size());
    }));

    now = 1000;
    listener.tellDue();
    EXPECT_EQ(readUntilClosed(*refused[1]), QByteArray(kBusy));
    EXPECT_EQ(readUntilClosed(*refused[2]), QByteArray(kBusy));
    EXPECT_EQ(admitted.size(), 1u);
}

// Those held when the listener stops are told, not left open.
TEST(GatedListener, TellsTheHeldWhenItStops)
{
    QObject receiver;
    GatedListener listener(QStringLiteral("TestAccept"), ConnectionGate::Bounds{4, 4, 0}, kBusy);
    std::atomic<bool> seen{false};
    listener.setHolding({1000, 0, 8, [] { return qint64(0); }});
    listener.setCheck([&](const QHostAddress&) -> const char* {
        seen = true;
        return kChecked;
    });
    listener.setHandler(&receiver, [](int descriptor, ConnectionGate::Ticket) { ::close(descriptor); });
    ASSERT_TRUE(listener.listen(QHostAddress(QHostAddress::LocalHost), 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(client.waitForConnected(testsupport::kHangGuardMs));
    ASSERT_TRUE(waitFor([&] { return seen.load(); }));
    listener.stop();
    EXPECT_EQ(readUntilClosed(client), QByteArray(kChecked));
}

// A connection handed over while its receiver goes away (as a server stops:
// the listener first, then the connections' thread) is closed, not left
// open with nobody reading it.
TEST(GatedListener, ClosesAConnectionItsReceiverNeverTakes)
{
    auto receiver = std::make_unique<QObject>();
    std::atomic<bool> seen{false};
    QSemaphore mayGoOn;
    bool handled = false;
    GatedListener listener(QStringLiteral("TestAccept"), ConnectionGate::Bounds{4, 4, 0}, kBusy);
    listener.setCheck([&](const QHostAddress&) -> const char* {
        seen = true;
        mayGoOn.acquire();
        return nullptr;
    });
    listener.setHandler(receiver.get(), [&](int descriptor, ConnectionGate::Ticket) {
        handled = true;
        ::close(descriptor);
    });
    ASSERT_TRUE(listener.listen(QHostAddress(QHostAddress::LocalHost), 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(client.waitForConnected(testsupport::kHangGuardMs));
    // Accepted, and held in the check until this thread runs no more
    // events: the handover, posted after, waits for this thread, which runs
    // none before the receiver goes.
    ASSERT_TRUE(testsupport::waitFor([&] { return seen.load(); }));
    mayGoOn.release();
    listener.stop();
    receiver.reset();
    EXPECT_EQ(readUntilClosed(client), QByteArray());
    EXPECT_EQ(client.state(), QAbstractSocket::UnconnectedState);
    EXPECT_FALSE(handled);
}
