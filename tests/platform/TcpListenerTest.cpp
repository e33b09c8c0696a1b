// The listening socket the servers share: the addresses it binds, and how it
// rests while the process is out of descriptors.
#include "platform/core/TcpListener.h"
#include "tests/support/DescriptorFlood.h"
#include "tests/support/TestSupport.h"

#include <QTcpSocket>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using platform::TcpListener;
using testsupport::waitFor;

namespace {

// The port a descriptor's far end connects from.
quint16 peerPort(int fd)
{
    sockaddr_storage storage{};
    socklen_t length = sizeof(storage);
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return 0;
    return storage.ss_family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&storage)->sin_port)
                                        : ntohs(reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
}

// Connects from `from` and waits until the listener handed over that
// connection (the listener runs on this thread: nothing here blocks it).
bool reaches(std::vector<int>& accepted, const QString& from, quint16 port)
{
    QTcpSocket client;
    client.connectToHost(QHostAddress(from), port);
    return waitFor([&] {
        if (client.state() != QAbstractSocket::ConnectedState)
            return false;
        for (const int fd : accepted)
            if (peerPort(fd) == client.localPort())
                return true;
        return false;
    });
}

void closeAll(std::vector<int>& fds)
{
    for (const int fd : fds)
        ::close(fd);
    fds.clear();
}

} // namespace

TEST(TcpListener, BindsTheFamiliesAsked)
{
    struct Case {
        QHostAddress address;
        QStringList reachableFrom;
    };
    const Case cases[] = {
        {QHostAddress(QHostAddress::Any), {QStringLiteral("127.0.0.1"), QStringLiteral("::1")}},
        {QHostAddress(QHostAddress::AnyIPv4), {QStringLiteral("127.0.0.1")}},
        {QHostAddress(QHostAddress::LocalHost), {QStringLiteral("127.0.0.1")}},
        {QHostAddress(QHostAddress::LocalHostIPv6), {QStringLiteral("::1")}},
    };
    for (const Case& c : cases) {
        TcpListener listener;
        std::vector<int> accepted;
        listener.setAcceptHandler([&](int fd) { accepted.push_back(fd); });
        ASSERT_TRUE(listener.listen(c.address, 0)) << qPrintable(c.address.toString()) << qPrintable(listener.errorString());
        ASSERT_NE(listener.serverPort(), 0);
        for (const QString& from : c.reachableFrom)
            EXPECT_TRUE(reaches(accepted, from, listener.serverPort())) << qPrintable(c.address.toString()) << " from " << qPrintable(from);
        // The port is taken while it listens.
        TcpListener second;
        EXPECT_FALSE(second.listen(c.address, listener.serverPort())) << qPrintable(c.address.toString());
        EXPECT_FALSE(second.errorString().isEmpty());
        closeAll(accepted);
    }
}

// Out of descriptors, the listener reports one pause, tries again now and
// then, and takes the waiting clients once descriptors come back.
TEST(TcpListener, RestsWhileDescriptorsRunOutAndServesAfter)
{
    TcpListener listener;
    std::vector<int> accepted;
    listener.setAcceptHandler([&](int fd) { accepted.push_back(fd); });
    int paused = 0;
    int resumed = 0;
    QObject::connect(&listener, &TcpListener::paused, [&] { ++paused; });
    QObject::connect(&listener, &TcpListener::resumed, [&] { ++resumed; });
    ASSERT_TRUE(listener.listen(QHostAddress(QHostAddress::LocalHost), 0));
    testsupport::DescriptorFlood flood(listener.serverPort());

    ASSERT_TRUE(flood.run(8)) << flood.problem().toStdString();
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(resumed, 0);
    EXPECT_TRUE(listener.isPaused());
    closeAll(accepted);
    EXPECT_TRUE(reaches(accepted, QStringLiteral("127.0.0.1"), listener.serverPort()));
    EXPECT_FALSE(listener.isPaused());
    EXPECT_EQ(paused, 1);
    EXPECT_EQ(resumed, 1);
    closeAll(accepted);
}
