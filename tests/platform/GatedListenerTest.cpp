// Accepting and refusing on a thread of their own: who is told what, and
// that a connection on its way to a receiver is never left open.
#include "platform/core/GatedListener.h"
#include "tests/support/TestSupport.h"

#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <optional>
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

} // namespace

// One stranger's place: the first client is handed over with its ticket on
// the receiver's thread; one the check turns away, and one past the gate's
// bound, are each told their reply and closed on the accepting thread.
TEST(GatedListener, HandsOverTheAdmittedAndTellsTheRefusedWhy)
{
    QObject receiver;
    std::vector<std::unique_ptr<Admitted>> admitted;
    GatedListener listener(QStringLiteral("TestAccept"), ConnectionGate::Bounds{1, 1, 0}, kBusy);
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

    struct Case {
        const char* from;
        QByteArray told;
    };
    for (const Case& c : {Case{"127.0.0.3", kChecked}, Case{"127.0.0.2", kBusy}, Case{"127.0.0.4", kBusy}}) {
        QTcpSocket client;
        client.bind(QHostAddress(QString::fromLatin1(c.from)));
        client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        ASSERT_TRUE(client.waitForConnected(testsupport::kHangGuardMs)) << c.from;
        EXPECT_EQ(readUntilClosed(client), c.told) << c.from;
    }
    EXPECT_EQ(admitted.size(), 1u);
}

// A connection handed over while its receiver goes away (as a server stops:
// the listener first, then the connections' thread) is closed, not left
// open with nobody reading it.
TEST(GatedListener, ClosesAConnectionItsReceiverNeverTakes)
{
    auto receiver = std::make_unique<QObject>();
    std::atomic<bool> seen{false};
    bool handled = false;
    GatedListener listener(QStringLiteral("TestAccept"), ConnectionGate::Bounds{4, 4, 0}, kBusy);
    listener.setCheck([&](const QHostAddress&) -> const char* {
        seen = true;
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
    // Accepted and admitted; once the listener has stopped, its handover
    // waits for this thread, which runs no events before the receiver goes.
    ASSERT_TRUE(testsupport::waitFor([&] { return seen.load(); }));
    listener.stop();
    receiver.reset();
    EXPECT_EQ(readUntilClosed(client), QByteArray());
    EXPECT_EQ(client.state(), QAbstractSocket::UnconnectedState);
    EXPECT_FALSE(handled);
}
