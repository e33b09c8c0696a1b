// Background GETs that answer on the main thread.
#include "platform/core/MainThread.h"
#include "tests/transfer/TransferTestServer.h"
#include "transfer/engine/CAsynchHttp.h"
#include "transfer/engine/CHttpManager.h"
#include "transfer/engine/CSynchHttp.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Answers every request with a 404 page.
class NotFoundServer : public QTcpServer {
public:
    NotFoundServer()
    {
        // Port 0 lets the system pick a free port, which the tests read back with serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* s = nextPendingConnection();
            // The socket is also the context object, so the handler is dropped together with it.
            connect(s, &QTcpSocket::readyRead, s, [s] {
                if (!s->readAll().contains("\r\n\r\n"))
                    return;
                // Content-Length must equal the size of the page, 9 bytes for "not here!". Change
                // both together.
                s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot here!");
                // Closes only after the bytes still waiting have been written, so the page isn't
                // cut off.
                s->disconnectFromHost();
            });
        });
    }
};

struct Answer {
    bool called = false;
    bool onMain = false;
    QByteArray data;
};

// The callback keeps a reference to answer, so answer must live until the request has ended or its
// target is gone.
void fetch(const QString& url, QObject* target, Answer& answer)
{
    CAsynchHttp::createAsynchHttp(url, target, [&answer](const QByteArray& data) {
        answer.called = true;
        answer.onMain = platform::MainThread::isCurrent();
        answer.data = data;
    });
}

} // namespace

TEST(HttpRequests, DeliverBodiesErrorPagesAndFailuresOnTheMainThread)
{
    TransferTestServer server;
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("hello.txt")), "hello there"));
    NotFoundServer notFound;
    QObject target;

    Answer ok, missing, unreachable;
    fetch(server.url(QStringLiteral("/hello.txt")), &target, ok);
    fetch(QStringLiteral("http://127.0.0.1:%1/x").arg(notFound.serverPort()), &target, missing);
    // Listening and closing again yields a port number on which nothing listens any more, so the
    // connection fails.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 closedPort = closed.serverPort();
    closed.close();
    fetch(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), &target, unreachable);

    ASSERT_TRUE(testsupport::waitFor([&] { return ok.called && missing.called && unreachable.called; }));
    EXPECT_EQ(ok.data, "hello there");
    EXPECT_EQ(missing.data, "not here!");
    // A failed request is told by a null array, which isNull separates from an answer that is
    // merely empty. The 404 above still delivers its page.
    EXPECT_TRUE(unreachable.data.isNull());
    EXPECT_TRUE(ok.onMain && missing.onMain && unreachable.onMain);
    EXPECT_TRUE(testsupport::waitFor([] { return CHttpManager::getHttpManager()->m_AsynchHttp().isEmpty(); }));
}

TEST(HttpRequests, TargetGoneBeforeTheAnswerIsNotCalled)
{
    NotFoundServer notFound;
    Answer answer;
    auto* target = new QObject;
    fetch(QStringLiteral("http://127.0.0.1:%1/x").arg(notFound.serverPort()), target, answer);
    // Deleted before this thread gets back to its event loop, so the answer can't have been
    // delivered yet.
    delete target;
    // Waiting until the manager holds no request makes the next check meaningful; without it, the
    // callback might just not have come yet.
    EXPECT_TRUE(testsupport::waitFor([] { return CHttpManager::getHttpManager()->m_AsynchHttp().isEmpty(); }));
    EXPECT_FALSE(answer.called);
}

TEST(HttpRequests, SynchHttpCallsBackOnTheSessionThread)
{
    NotFoundServer notFound;
    // Set last in the callback. The atomic store and load make the plain variables written before
    // it visible to this thread once done reads true.
    std::atomic<bool> done{false};
    int status = 0;
    QByteArray body;
    bool onMain = true;
    CSynchHttp::getDataByHttp(QStringLiteral("http://127.0.0.1:%1/x").arg(notFound.serverPort()),
                              [&](const QByteArray& data, const platform::UrlSession::Result& response, const QString&) {
        body = data;
        status = response.statusCode;
        onMain = platform::MainThread::isCurrent();
        done = true;
    });
    ASSERT_TRUE(testsupport::waitFor([&] { return done.load(); }));
    EXPECT_EQ(status, 404);
    EXPECT_EQ(body, "not here!");
    EXPECT_FALSE(onMain);
}
