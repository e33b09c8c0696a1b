// The HTTP connection with real clients: curl and raw sockets on 127.0.0.1.
#include "tests/support/DescriptorFlood.h"
#include "tests/transfer/TransferTestServer.h"
#include "platform/core/HttpMessage.h"
#include "platform/core/HttpServer.h"
#include "transfer/engine/CFtpUseServer.h"
#include "transfer/engine/CHttpUseConnection.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <random>
#include <arpa/inet.h>
#include <csignal>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The text before the first CR LF. An empty reply gives an empty line, which is how the table of
// malformed requests spells a connection closed without an answer.
QByteArray statusLine(const QByteArray& reply)
{
    return reply.left(reply.indexOf("\r\n"));
}

// Gives each test a server of its own with one known file in its folder, so a test may add, delete
// or upload files without disturbing the next.
class HttpConnection : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning());
        // The 20 bytes all differ, so a reply shows which offsets it was cut from: '0' is offset 0
        // and 'h' is offset 17.
        content = "0123456789abcdefghij";
        ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("digits.txt")), content));
    }
    TransferTestServer server;
    QByteArray content;
};

} // namespace

TEST(HttpRange, ParsesTheFormsAndRejectsTheRest)
{
    using R = CHttpUseConnection::Range;
    // The expected pairs are offset and length, not first and last byte: "bytes=4-" of 10 bytes is
    // {4, 6}, for bytes 4 to 9.
    struct Case {
        const char* header;
        qint64 length;
        QList<std::pair<qint64, qint64>> expected; // empty: invalid
    };
    // A suffix counts from the end, so "-3" of 10 bytes starts at 7. Ranges given out of order
    // come back sorted by offset, and ranges that merely touch are kept apart. A range that
    // reaches past the last byte is refused, not shortened: "0-10" and "-11" both ask for more
    // than 10 bytes hold. In an empty file even "0-0" is refused.
    const Case cases[] = {
        {"bytes=0-0", 10, {{0, 1}}},
        {"bytes=0-0,1-1", 10, {{0, 1}, {1, 1}}},
        {"bytes=-3", 10, {{7, 3}}},
        {"bytes=4-", 10, {{4, 6}}},
        {"bytes=5", 10, {{5, 1}}},
        {" Bytes = 8-9 , 0-1 ", 10, {{0, 2}, {8, 2}}},
        {"bytes=0-5,3-8", 10, {}},   // overlap
        {"bytes=10-", 10, {}},       // starts past the end
        {"bytes=2-1", 10, {}},
        {"bytes=0-10", 10, {}},
        {"bytes=-11", 10, {}},
        {"bytes=-0", 10, {}},
        {"bytes=x-3", 10, {}},
        {"bytes=", 10, {}},
        {"items=0-1", 10, {}},
        {"bytes=0-0", 0, {}},
    };
    for (const Case& c : cases) {
        QList<R> ranges;
        const bool ok = CHttpUseConnection::parseRangeRequest(c.header, c.length, ranges);
        EXPECT_EQ(ok, !c.expected.isEmpty()) << c.header;
        QList<std::pair<qint64, qint64>> got;
        for (const R& r : ranges)
            got.append({r.offset, r.length});
        // After a refusal the contents of the list are not compared; there the result alone
        // counts.
        if (ok) {
            EXPECT_EQ(got, c.expected) << c.header;
        }
    }
}

TEST_F(HttpConnection, CurlRangesHeadAndFullDownloads)
{
    const QString url = server.url(QStringLiteral("/digits.txt"));

    auto r = server.curl({QStringLiteral("-i"), QStringLiteral("-r"), QStringLiteral("0-0,1-1"), url});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    EXPECT_TRUE(r.out.startsWith("HTTP/1.1 206")) << r.out.constData();
    // The server picks the boundary, so it is read from the reply's header and then used to build
    // the body that is expected.
    const QRegularExpression boundaryRe(QStringLiteral("multipart/byteranges; boundary=([^\\r\\n]+)"));
    const auto m = boundaryRe.match(QString::fromLatin1(r.out));
    ASSERT_TRUE(m.hasMatch()) << r.out.constData();
    const QByteArray boundary = m.captured(1).toLatin1();
    const QByteArray body = r.out.mid(r.out.indexOf("\r\n\r\n") + 4);
    // The body starts with the CR LF that belongs to the first delimiter. Each part carries its
    // Content-Range, a blank line and one byte, and the delimiter with two more dashes ends the
    // whole.
    EXPECT_EQ(body, "\r\n--" + boundary + "\r\nContent-Range: bytes 0-0/20\r\n\r\n0" + "\r\n--" + boundary
                  + "\r\nContent-Range: bytes 1-1/20\r\n\r\n1" + "\r\n--" + boundary + "--\r\n");
    const QRegularExpression lengthRe(QStringLiteral("Content-Length: (\\d+)"));
    // The length has to count the delimiters and the part headers too, not just the two bytes of
    // the file.
    EXPECT_EQ(lengthRe.match(QString::fromLatin1(r.out)).captured(1).toInt(), body.size());

    // A single range comes without multipart wrapping: the last 3 of 20 bytes are 17 to 19, "hij",
    // right after the blank line.
    r = server.curl({QStringLiteral("-i"), QStringLiteral("-r"), QStringLiteral("-3"), url});
    EXPECT_TRUE(r.out.startsWith("HTTP/1.1 206")) << r.out.constData();
    EXPECT_TRUE(r.out.contains("Content-Range: bytes 17-19/20"));
    EXPECT_TRUE(r.out.endsWith("\r\n\r\nhij"));

    // Overlapping ranges are ignored: the whole file with 200.
    r = server.curl({QStringLiteral("-i"), QStringLiteral("-r"), QStringLiteral("0-5,3-8"), url});
    EXPECT_TRUE(r.out.startsWith("HTTP/1.1 200")) << r.out.constData();
    EXPECT_TRUE(r.out.endsWith("\r\n\r\n" + content));
    EXPECT_TRUE(r.out.contains("Content-Type: application/octet-stream"));
    EXPECT_TRUE(r.out.contains("Accept-Ranges: bytes"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("Date: [A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} GMT"))
                    .match(QString::fromLatin1(r.out)).hasMatch());

    // HEAD: the GET headers without a body.
    const auto head = server.curl({QStringLiteral("-I"), url});
    const auto get = server.curl({QStringLiteral("-i"), url});
    // Date is dropped because the two requests may fall into different seconds. Each line keeps
    // its CR after the split, which is the same on both sides and does no harm to the comparison.
    const auto headers = [](const QByteArray& text) {
        QList<QByteArray> lines = text.left(text.indexOf("\r\n\r\n")).split('\n');
        lines.removeIf([](const QByteArray& l) { return l.startsWith("Date:"); });
        return lines;
    };
    EXPECT_EQ(headers(head.out), headers(get.out));
    EXPECT_TRUE(head.out.endsWith("\r\n\r\n"));
    // The length is that of the body a GET would bring, although HEAD sends none.
    EXPECT_TRUE(head.out.contains("Content-Length: 20"));
}

TEST_F(HttpConnection, AHeadLeavesInOneSegmentWithItsBody)
{
    // A short reply is one segment on the wire: the head is not sent alone
    // ahead of its body, whether the body is a file or a page.
    const QByteArray requests[] = {
        "GET /digits.txt HTTP/1.1\r\nConnection: close\r\n\r\n",
        "GET /digits.txt HTTP/1.1\r\nRange: bytes=3-6\r\nConnection: close\r\n\r\n",
        "GET / HTTP/1.1\r\nConnection: close\r\n\r\n",
    };
    for (const QByteArray& request : requests) {
        SCOPED_TRACE(request.constData());
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        // Without a receive timeout a server that keeps the connection open would block recv() for
        // good. The guard is cut to whole seconds, and a zero here would mean no timeout.
        const timeval guard{testsupport::kHangGuardMs / 1000, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(server.port());
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ASSERT_EQ(::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL), request.size());
        QByteArray reply;
        char buffer[4096];
        ssize_t n = 0;
        // Each request asks for close, so reading to the end takes in the whole reply. An orderly
        // close leaves n at 0; a timeout or a reset leaves it at -1 and fails the check below.
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            reply.append(buffer, qsizetype(n));
        EXPECT_EQ(n, 0) << "the server did not close";
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 ")) << reply.constData();
        // The kernel's counters are asked for while the descriptor is still open.
        // tcpi_data_segs_in counts received segments that carry data, so a bare ACK or FIN does
        // not add to it; a head sent ahead of its body would make it 2.
        tcp_info info{};
        socklen_t length = sizeof info;
        ASSERT_EQ(::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length), 0);
        EXPECT_EQ(info.tcpi_data_segs_in, 1u) << reply.size() << " bytes: " << reply.left(200).constData();
        ::close(fd);
    }
}

TEST_F(HttpConnection, KeepsHttp11ConnectionsAndClosesHttp10)
{
    const QString url = server.url(QStringLiteral("/digits.txt"));
    // Given two URLs in one run, curl takes the second over the same connection if the server kept
    // it, and says so in its verbose output on stderr. The check depends on curl's wording.
    auto r = server.curl({QStringLiteral("-v"), url, url});
    EXPECT_EQ(r.out, content + content);
    EXPECT_TRUE(r.err.contains("Re-using existing connection")) << r.err.constData();

    r = server.curl({QStringLiteral("-v"), QStringLiteral("--http1.0"), url, url});
    EXPECT_EQ(r.out, content + content);
    EXPECT_FALSE(r.err.contains("Re-using existing connection")) << r.err.constData();

    // HTTP/1.0 asking for keep-alive keeps it; HTTP/1.1 asking for close is closed.
    bool closed = false;
    QByteArray reply = server.raw("GET /digits.txt HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", &closed);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(reply.contains("Connection: keep-alive")) << reply.constData();
    reply = server.raw("GET /digits.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", &closed);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(reply.endsWith(content));
    // Two pipelined requests on one connection are both answered.
    reply = server.raw("GET /digits.txt HTTP/1.1\r\nHost: x\r\n\r\nGET /digits.txt HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
                       &closed, 2);
    // Just the second request asks for close, so the server has to answer the first, go on with
    // the bytes already received, and close after the second.
    EXPECT_EQ(reply.count("HTTP/1.1 200 OK"), 2);
    EXPECT_TRUE(closed);
}

TEST_F(HttpConnection, MalformedRequestsGetTheirReplies)
{
    // The loop adds 99 header lines, which with the request line makes 100. The first case ends
    // there and is served; the second adds one more line and is dropped.
    QByteArray hundred = "GET /digits.txt HTTP/1.1\r\n";
    for (int i = 1; i < 100; ++i)
        hundred += "X-Line-" + QByteArray::number(i) + ": v\r\n";
    // The header line is 8 + 8200 = 8208 bytes long before its CR LF, which is enough to be
    // dropped without a reply.
    const QByteArray longLine = "GET /digits.txt HTTP/1.1\r\nX-Long: " + QByteArray(8200, 'a') + "\r\n\r\n";
    struct Case {
        QByteArray request;
        QByteArray status; // empty: closed without a reply
        bool closes;
    };
    // The table also fixes which replies leave the connection usable: after 200, 404 and 505 it
    // stays open, after 400 and 405 it is closed. A GET may declare a body of length 0 but not of
    // 5, and a websocket upgrade gets 404 even for a file that exists.
    const Case cases[] = {
        {hundred + "\r\n", "HTTP/1.1 200 OK", false},                                // exactly 100
        {hundred + "X-Extra: 1\r\n\r\n", "", true},                                   // 101
        {longLine, "", true},
        {"POST / HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 400 Bad Request", true},   // no Content-Length
        {"GET /digits.txt HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 200 OK", false},
        {"GET /digits.txt HTTP/1.1\r\nContent-Length: 5\r\n\r\nabcde", "HTTP/1.1 400 Bad Request", true},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
        {"GET /digits.txt HTTP/2.0\r\n\r\n", "HTTP/1.1 505 HTTP Version Not Supported", false},
        {"DELETE /digits.txt HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed", true},
        {"GET /nothing-here HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found", false},
        {"GET /%zz HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
        {"GET /%ff%fe HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
        {"GET /digits.txt%00.png HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
        {"GET /digits.txt HTTP/1.1\r\nBad Header Line\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
        {"GET /digits.txt HTTP/1.1\r\nUpgrade: websocket\r\n\r\n", "HTTP/1.1 404 Not Found", false},
        {"GARBAGE\r\n\r\n", "HTTP/1.1 400 Bad Request", true},
    };
    for (const Case& c : cases) {
        bool closed = false;
        const QByteArray reply = server.raw(c.request, &closed);
        EXPECT_EQ(statusLine(reply), c.status) << c.request.left(60).constData();
        EXPECT_EQ(closed, c.closes) << c.request.left(60).constData();
    }
}

TEST_F(HttpConnection, SilentAndSlowClientsTimeOut)
{
    // This is a reference to limits that outlast the test, so the values are copied first and put
    // back on the last line. The checks in between are EXPECTs, since a failing ASSERT would
    // return before the old values are restored.
    auto& limits = CHttpUseConnection::limits();
    const CHttpUseConnection::Limits saved = limits;
    limits.headerTimeoutMs = 300;
    limits.bodyIdleTimeoutMs = 300;

    bool closed = false;
    // Silent after connecting, and a header line that never ends.
    EXPECT_TRUE(server.raw("", &closed).isEmpty());
    EXPECT_TRUE(closed);
    EXPECT_TRUE(server.raw("GET /digits.txt HTTP/1.1\r\nHost: exa", &closed).isEmpty());
    EXPECT_TRUE(closed);
    // A body that stops arriving: the connection ends and no file is left.
    const QByteArray body = multipartBody("b0undary", {{"name", "slow.bin"}, {"@file", QByteArray(1000, 'x')}});
    // The head declares the full size, over 1000 bytes, but 400 bytes of the body are sent, so the
    // server is left waiting for the rest until the idle limit of 300 ms runs out.
    const QByteArray request = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=b0undary\r\n"
                               "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body.left(400);
    EXPECT_TRUE(server.raw(request, &closed).isEmpty());
    EXPECT_TRUE(closed);
    // Hidden entries are listed too, so that a partial upload kept under a dot name would also be
    // found.
    EXPECT_EQ(QDir(server.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("digits.txt")});
    // Otherwise later tests in this process would run with the 300 ms limits.
    limits = saved;
}

TEST_F(HttpConnection, AnswersExpectContinueBeforeTheBody)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
    ASSERT_TRUE(socket.waitForConnected(testsupport::kHangGuardMs));
    const QByteArray body = multipartBody("XyZ", {{"name", "c.txt"}, {"@file", "continued"}});
    // The head goes out alone; the body is held back until the interim reply has been seen.
    socket.write("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n"
                 "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n");
    QByteArray got;
    ASSERT_TRUE(testsupport::waitFor([&] {
        socket.waitForReadyRead(10);
        got += socket.readAll();
        return got.contains("\r\n\r\n");
    }));
    // Compared as a whole, so that a final answer sent together with the interim one would fail
    // the test.
    EXPECT_EQ(got, "HTTP/1.1 100 Continue\r\n\r\n");
    socket.write(body);
    // `got` still holds the interim reply and its blank line, so this wait looks for the end of
    // the result page instead.
    ASSERT_TRUE(testsupport::waitFor([&] {
        socket.waitForReadyRead(10);
        got += socket.readAll();
        return got.contains("</html>");
    }));
    EXPECT_TRUE(got.contains("HTTP/1.1 200 OK"));
    // The page has been received by now, so the file must already be complete under its final
    // name.
    EXPECT_EQ(testsupport::readFile(server.file(QStringLiteral("c.txt"))), "continued");
}

namespace {

// One engine makes all the choices, so the seed and the order of calls decide each damage. To see
// the damage of run 40 again, the runs before it have to be drawn too.
struct HttpDamageRandom {
    explicit HttpDamageRandom(unsigned seed) : engine(seed) {}
    // Gives a number from 0 to n - 1. An n of 0 or less counts as 1 and gives 0, which avoids a
    // division by zero for empty input.
    qsizetype below(qsizetype n) { return qsizetype(engine() % quint32(qMax<qsizetype>(1, n))); }
    // One damage of the kinds a broken or hostile peer sends.
    QByteArray damage(const QByteArray& whole, int kind)
    {
        QByteArray bytes = whole;
        // The caller passes its run number, so successive runs go through the four kinds in turn:
        // overwritten bytes, a repeated slice, a gap, a cut end. Run 7 gives 7 % 4 = 3, a cut.
        switch (kind % 4) {
        case 0:
            for (int i = 0, n = 1 + int(below(6)); i < n; ++i)
                bytes[below(bytes.size())] = char(engine());
            break;
        case 1: {
            // The slice is at most 40 bytes and shorter than the whole, so size - length below
            // stays at least 1. This needs an input of two bytes or more.
            const qsizetype length = 1 + below(qMin<qsizetype>(40, bytes.size() - 1));
            bytes.insert(below(bytes.size()), whole.mid(below(whole.size() - length), length).repeated(1 + int(below(30))));
            break;
        }
        case 2:
            // A gap that starts near the end is shorter than the number drawn, as remove() stops
            // at the last byte.
            bytes.remove(below(bytes.size()), 1 + below(20));
            break;
        default:
            // The new size is below the old one, so at least one byte is lost; it can be 0, which
            // leaves nothing.
            bytes.truncate(below(bytes.size()));
            break;
        }
        return bytes;
    }
    std::mt19937 engine;
};

} // namespace

// Clients that come while the process has few descriptors left are closed
// at once: the server never takes the app's reserve, and serves again once
// descriptors come back.
TEST_F(HttpConnection, AFloodNeverTakesTheLastDescriptors)
{
    testsupport::DescriptorFlood flood(server.port());
    const QByteArray request = "GET /digits.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // With the undefined-behaviour sanitizer, the first check of an
    // object's type opens a pipe, which fails when no descriptor is left:
    // a whole connection, and one that ends without a request, go first.
    EXPECT_TRUE(server.raw(request).endsWith(content));
    EXPECT_TRUE(server.rawAndLeave({}));

    ASSERT_TRUE(flood.refused(12)) << flood.problem().toStdString();
    const QByteArray reply = server.raw(request);
    EXPECT_EQ(statusLine(reply), "HTTP/1.1 200 OK");
    EXPECT_TRUE(reply.endsWith(content));
    // The server drops a connection in its own time after the client has its reply, so the count
    // is polled and not read once.
    EXPECT_TRUE(testsupport::waitFor([&] { return server.connections() == 0; }));
}

namespace {

// A hundred keep-alive clients from one address, each making three
// requests on its connection once all have made their first. Prints "ok"
// per client served whole.
const char kHundredKeepAlive[] = R"(
import http.client, sys, threading
port, want = int(sys.argv[1]), sys.argv[2].encode()
ready = threading.Barrier(100, timeout=30)
lock = threading.Lock()
def client():
    c = http.client.HTTPConnection('127.0.0.1', port, timeout=30)
    bodies = []
    for i in range(3):
        c.request('GET', '/digits.txt')
        bodies.append(c.getresponse().read())
        if i == 0:
            ready.wait()
    c.close()
    with lock:
        print('ok' if bodies == [want] * 3 else 'bad %r' % bodies, flush=True)
threads = [threading.Thread(target=client) for n in range(100)]
for t in threads: t.start()
for t in threads: t.join()
)";

// Idle connections from four addresses, one more than the strangers'
// places; prints what the first one is told.
const char kIdleStrangers[] = R"(
import socket, sys
port, count = int(sys.argv[1]), int(sys.argv[2])
held = [socket.create_connection(('127.0.0.1', port), source_address=('127.0.3.%d' % (n % 4 + 1), 0)) for n in range(count)]
held[0].settimeout(30)
sys.stdout.write(held[0].recv(4096).decode())
)";

// Idle connections from four addresses take every stranger's place (the
// second argument); 32 more find none; prints "connected". Then, after a
// line on its input, the owner fetches a page from another address. Prints
// the owner's status and body and how many of the 32 had been told anything
// by then; then, after another line, how many of them were told 503 with
// Retry-After.
const char kIdleSurplusThenOwner[] = R"(
import http.client, select, socket, sys
port, places = int(sys.argv[1]), int(sys.argv[2])
def connect(n):
    return socket.create_connection(('127.0.0.1', port), timeout=30, source_address=('127.0.3.%d' % (n % 4 + 1), 0))
placed = [connect(n) for n in range(places)]
surplus = [connect(n) for n in range(32)]
surplus[0].sendall(b'GET /digits.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n')
print('connected', flush=True)
sys.stdin.readline()
c = http.client.HTTPConnection('127.0.0.1', port, timeout=30, source_address=('127.0.0.2', 0))
c.request('GET', '/digits.txt')
r = c.getresponse()
print(r.status, r.read().decode())
print(len(select.select(surplus, [], [], 0)[0]), flush=True)
sys.stdin.readline()
told = [b''.join(iter(lambda: s.recv(4096), b'')) for s in surplus]
print(sum(t.startswith(b'HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\n') for t in told), flush=True)
)";

} // namespace

// Connections that find no stranger's place are held unserved, so that the
// owner's connection does not wait behind them, then told 503 with
// Retry-After (one that sent a request meanwhile too).
TEST_F(HttpConnection, TheOwnerIsServedWhileTheSurplusOfAFloodIsHeld)
{
    // The time `held` is given stands at 0 until the test moves it, so a slow machine cannot make
    // the refusals due early. The function shares ownership of the number with the test.
    auto now = std::make_shared<std::atomic<qint64>>(0);
    TransferTestServer held(TransferTestServer::Kind::Transfer, {1000, 1000, 1000, [now] { return now->load(); }});
    ASSERT_TRUE(testsupport::writeFile(held.file(QStringLiteral("digits.txt")), content));
    QProcess flood;
    flood.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kIdleSurplusThenOwner),
                                            QString::number(held.port()),
                                            QString::number(platform::HttpServer::kStrangersMax)});
    ASSERT_TRUE(flood.waitForStarted(testsupport::kHangGuardMs));
    QByteArray line;
    // Waits for the script's next line that is not blank and leaves it, trimmed, in `line`. The
    // script flushes after each step, so test and script advance in turn.
    auto said = [&] {
        return testsupport::waitFor([&] { return flood.canReadLine() && !(line = flood.readLine().trimmed()).isEmpty(); });
    };
    ASSERT_TRUE(said()) << flood.readAllStandardError().constData();
    EXPECT_EQ(line, "connected");
    // The owner comes once the places' holders can give way.
    ASSERT_TRUE(testsupport::waitFor([&] { return held.connections() == platform::HttpServer::kStrangersMax; }));
    flood.write("go\n");
    ASSERT_TRUE(said()) << flood.readAllStandardError().constData();
    // The script prints the owner's status and body with a space between them.
    EXPECT_EQ(line, "200 " + content);
    ASSERT_TRUE(said());
    // The script counts the surplus sockets that have something to read, and a closed one would
    // count as well. So 0 means that the 32 had been neither answered nor closed when the owner
    // had its page.
    EXPECT_EQ(line, "0");
    *now = 2000;
    // The time has just been moved from 0 to 2000, so the refusals held back until now are due,
    // and this call sends them.
    held.tellDueRefusals();
    // The script now reads each surplus connection to its end, so it would hang here if the server
    // told them 503 but did not close them.
    flood.write("told\n");
    ASSERT_TRUE(said()) << flood.readAllStandardError().constData();
    EXPECT_EQ(line, "32");
    // A script that has already ended makes waitForFinished() return false, so the state is asked
    // first.
    EXPECT_TRUE(flood.state() == QProcess::NotRunning || flood.waitForFinished(testsupport::kHangGuardMs));
}

// Connections that have made a request do not count against strangers, so
// many keep-alive clients from one address are all served; a stranger that
// has made none gives way to a newcomer and is told 503 with Retry-After.
TEST_F(HttpConnection, KeepAliveClientsFromOneAddressAreServedAndIdleOnesGiveWay)
{
    const testsupport::ProcessResult run = testsupport::python(QString::fromLatin1(kHundredKeepAlive),
                                                               {QString::number(server.port()), QString::fromLatin1(content)});
    // The script prints "bad" and the bodies for a client that was served wrongly, and nothing for
    // one that failed, so either case breaks the comparison with 100 lines of "ok".
    EXPECT_EQ(run.out, QByteArray("ok\n").repeated(100)) << run.err.constData();
    // The next part counts places exactly, so connections left over from the hundred clients must
    // be gone first.
    ASSERT_TRUE(testsupport::waitFor([&] { return server.connections() == 0; }));

    // One connection more than there are places makes one holder give way. The script reads from
    // the first it opened, so that is the one expected to be told.
    const testsupport::ProcessResult idle = testsupport::python(
        QString::fromLatin1(kIdleStrangers), {QString::number(server.port()), QString::number(platform::HttpServer::kStrangersMax + 1)});
    EXPECT_TRUE(idle.out.startsWith("HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\n")) << idle.out.constData() << idle.err.constData();
}

// A client that ends its side ends the connection, whatever it sent, and
// nothing leaves the folder (the first is an input on which the harness once
// reported a connection kept open: its own timer had cut its wait short).
TEST_F(HttpConnection, AConnectionEndsWhenItsClientDoes)
{
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("a.txt")), "12345"));
    ASSERT_TRUE(testsupport::writeFile(server.outside() + QStringLiteral("/outside/keep.txt"), "keep"));
    // The link's target is relative to the shared folder, so /out/ leads to the directory beside
    // it where keep.txt lies. The check at the end shows that the requests did not change that
    // file.
    ASSERT_TRUE(QFile::link(QStringLiteral("../outside"), server.file(QStringLiteral("out"))));
    ASSERT_TRUE(QDir(server.folder()).mkdir(QStringLiteral("sub")));
    // The first input opens with a whole delete form for a.txt: its parts are 12 + 67 + 2 + 7 + 14
    // = 102 bytes, as its Content-Length says. What follows on the same connection is a damaged
    // upload to /sub/ whose declared body swallows or splits the later request lines.
    const QByteArray cases[] = {
        "POST / HTTP/1.2\r\n"
        "Host: 127.0.0.1\r\n"
        "Content-Type: multipart/form-data; boundary=b0undary\r\n"
        "Content-Length: 102\r\n"
        "\r\n"
        "--b0undary\r\n"
        "Content-Disposition: form-data; name=\"_method=delete&__filename=\"\r\n"
        "\r\n"
        "a.txt\r\n"
        "--b0undary--\r\n"
        "POST /sub/ HTTP/1.1\r\n"
        ".0.0.1\r\n"
        "Content-T+pe: multipart/form-dab;oa utndary=b0undary\r\n"
        "Content-Length: 116\r\n"
        "\r\n"
        "--b0undary\r\n"
        "Content-Disposition: form-data; name=\"\n"
        "GET /out/keep.txt HTTP/1.1\r\n"
        "\r\n"
        "GET /%2e%2e/x HTTP/0.1\r\n"
        "\r\n"
        "GET //etc/t\x9d&__filename=\"\r\n"
        "\r\n"
        "../Outside/keep.txt\r\n"
        "--b0undary--\rp\n"
        "asswd HTTP/1.1\r\n"
        "\r\n",
        // A body that ends before its length, and a request cut in its head.
        "POST /sub/ HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=zz\r\n"
        "Content-Length: 500\r\n\r\n--zz\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x\"\r\n\r\nab",
        "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.left(40).constData());
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        ASSERT_TRUE(socket.waitForConnected(testsupport::kHangGuardMs));
        socket.write(bytes);
        // Qt keeps unsent bytes in its own buffer, and they could no longer go out after the
        // shutdown below, so the buffer is emptied first.
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(testsupport::kHangGuardMs)) {
        }
        ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
        // Just the sending side is shut, so replies can still be read. The loop ends when the
        // server closes; if it ends by the guard instead, the state is still connected and the
        // next check fails.
        while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(testsupport::kHangGuardMs))
            socket.readAll();
        EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState);
    }
    EXPECT_TRUE(testsupport::waitFor([&] { return server.connections() == 0; }));
    EXPECT_EQ(testsupport::readFile(server.outside() + QStringLiteral("/outside/keep.txt")), "keep");
    // The form at the start of the first input was carried out, so that input was really processed
    // and not merely dropped.
    EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("a.txt"))));
}

TEST(HttpDamage, DamagedHeadsAndRangesAreReadOrRefused)
{
    const unsigned seed = 20261215;
    HttpDamageRandom random(seed);
    // Undamaged, this Range is refused for 30 bytes, since "20-" covers 20 to 29 and "-5" covers
    // 25 to 29. Damage may take one of them away and leave a valid list, so both outcomes are
    // reached.
    const QByteArray head = "GET /folder/a%20b.txt?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nRange: bytes=0-9,20-,-5\r\n"
                            "Content-Type: multipart/form-data; boundary=b0undary\r\nContent-Length: 120\r\n\r\n";
    for (int run = 0; run < 3000; ++run) {
        const QByteArray bytes = random.damage(head, run);
        SCOPED_TRACE(testing::Message() << "seed " << seed << " run " << run);
        platform::HttpMessage message;
        // The bytes go in line by line, each with its line end put back; the last piece gets one
        // even if it had none. Feeding stops at the first refusal or at the end of the head.
        for (const QByteArray& line : bytes.split('\n')) {
            if (!message.appendData(line + '\n') || message.isHeaderComplete())
                break;
        }
        // This holds after a refusal too: whatever the message has kept by then must not contain a
        // line break or a zero byte.
        for (const QByteArray& field : {message.method(), message.url(), message.version()})
            EXPECT_FALSE(field.contains('\r') || field.contains('\n') || field.contains('\0'));
        QList<CHttpUseConnection::Range> ranges;
        // No range fits into 0 bytes and one byte leaves room for a single one, while 1 << 40
        // needs offsets beyond 32 bits. The list is not cleared between lengths, so ranges left
        // over from one could fail the checks for the next.
        for (qint64 length : {qint64(0), qint64(1), qint64(30), qint64(1) << 40}) {
            if (!CHttpUseConnection::parseRangeRequest(message.headerField("Range"), length, ranges))
                continue;
            for (qsizetype i = 0; i < ranges.size(); ++i) {
                EXPECT_TRUE(ranges[i].offset >= 0 && ranges[i].length > 0 && ranges[i].offset + ranges[i].length <= length);
                // Ranges must be in order and may touch but not overlap: after {0, 1} the next may
                // start at 1.
                EXPECT_TRUE(i == 0 || ranges[i].offset >= ranges[i - 1].offset + ranges[i - 1].length);
            }
        }
    }
}

TEST_F(HttpConnection, DamagedUploadsAreAnsweredAndServingGoesOn)
{
    // Lists what lies around the shared folder, leaving out the folder itself, where uploads may
    // land. The names are sorted because the iterator promises no order, and the two lists are
    // compared as wholes.
    const auto outsideEntries = [this] {
        QStringList names;
        QDirIterator it(server.outside(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!path.startsWith(server.folder()))
                names << path;
        }
        names.sort();
        return names;
    };
    const QStringList before = outsideEntries();
    const QByteArray head = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=b0undary\r\n";
    const QByteArray body = multipartBody("b0undary", {{"name", "up.txt"}, {"@file", QByteArray(300, 'u')}});
    const unsigned seed = 20261215;
    HttpDamageRandom random(seed);
    for (int run = 0; run < 120; ++run) {
        // The declared length matches what is sent, or is one a server must refuse.
        const bool damageHead = run % 3 == 0;
        // Every third run damages the head, the others the body. A blank line that the damage made
        // in the head is folded, as it would end the head before the Connection and Content-Length
        // lines added below.
        const QByteArray sentHead = damageHead ? random.damage(head, run / 3).replace("\r\n\r\n", "\r\n") : head;
        const QByteArray sentBody = damageHead ? body : random.damage(body, run);
        // Runs ending in 1, 2 and 3 declare a negative length, one too large for 64 bits and one
        // that is not plain digits. The others declare the size of the body after its damage.
        const QByteArray length = run % 10 == 1 ? QByteArray("-5") : run % 10 == 2 ? QByteArray("99999999999999999999999") : run % 10 == 3 ? QByteArray("1e3") : QByteArray::number(sentBody.size());
        SCOPED_TRACE(testing::Message() << "seed " << seed << " run " << run);
        bool closed = false;
        const QByteArray reply = server.raw(sentHead + "Connection: close\r\nContent-Length: " + length + "\r\n\r\n" + sentBody, &closed);
        // A bad length must give 400 when the head is otherwise whole: run 11 is such a case. Run
        // 21 also declares -5, but 21 % 3 is 0, so its head is damaged as well and it may be
        // dropped without a reply.
        if (run % 10 >= 1 && run % 10 <= 3 && !damageHead)
            EXPECT_TRUE(reply.startsWith("HTTP/1.1 400 ")) << reply.left(80).constData();
        else
            EXPECT_TRUE(reply.isEmpty() || reply.startsWith("HTTP/1.")) << reply.left(80).constData();
        // After each damaged upload a plain request has to be served in full, so a failure points
        // to the run that caused it.
        ASSERT_TRUE(server.raw("GET /digits.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").endsWith("\r\n\r\n" + content));
    }
    EXPECT_EQ(outsideEntries(), before);
}

namespace {

// Returns the process's present handler for SIGPIPE. With no new action passed, sigaction() just
// reports and changes nothing.
void (*sigpipeAction())(int)
{
    struct sigaction now{};
    ::sigaction(SIGPIPE, nullptr, &now);
    return now.sa_handler;
}

// Asks for `path` on a plain socket (no Qt, which ignores SIGPIPE for the
// whole process on its first write), reads a little of the reply and goes.
bool downloadAndLeave(quint16 port, const QByteArray& path)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const QByteArray request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0
              && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size();
    char some[16384];
    // At most 16384 bytes are read. Closing a socket that still has unread data makes the kernel
    // reset the connection, so the server's next writes of a large file fail, which is the moment
    // SIGPIPE would be raised.
    ok = ok && ::recv(fd, some, sizeof some, 0) > 0;
    ::close(fd);
    return ok;
}

} // namespace

TEST(ServerSigpipe, ServersLeaveSigpipeAloneAndOutliveClientsThatGoMidway)
{
    // The default action for SIGPIPE ends the process, so a signal raised by a server would stop
    // the whole test program. The action found here is kept in `before` and put back at the end.
    struct sigaction dfl{}, before{};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, &before);
    {
        // Both servers live in this inner block, so they are gone before the old action is
        // restored.
        TransferTestServer http;
        ASSERT_TRUE(http.isRunning());
        QTemporaryDir ftpDir;
        // Port 0 lets the system choose a free port, and the options come from a function that is
        // called on the spot.
        CFtpUseServer ftp(0, ftpDir.path(), nullptr, [] {
            CFtpUseServer::Options o;
            o.listenAddress = QStringLiteral("127.0.0.1");
            return o;
        }());
        ASSERT_TRUE(ftp.isListening());
        // Starting the servers must not have set the signal to be ignored; the same is checked
        // again after the downloads.
        EXPECT_EQ(sigpipeAction(), SIG_DFL);

        // File bodies leave by sendfile(), which has no MSG_NOSIGNAL.
        QByteArray big(32 << 20, Qt::Uninitialized);
        // The fixed seed gives the same bytes each time, and random ones make a shifted or
        // repeated block show up in the comparison at the end.
        std::mt19937 random(7);
        for (char& c : big)
            c = char(random());
        ASSERT_TRUE(testsupport::writeFile(http.file(QStringLiteral("big.bin")), big));
        for (int i = 0; i < 5; ++i) {
            ASSERT_TRUE(downloadAndLeave(http.port(), "/big.bin")) << i;
            // A count of 0 means that the server is done with the client that left, so a signal
            // from its failed write would have come by now.
            ASSERT_TRUE(testsupport::waitFor([&] { return http.connections() == 0; })) << i;
        }
        EXPECT_EQ(sigpipeAction(), SIG_DFL);
        const testsupport::ProcessResult r = http.curl({QStringLiteral("-o"), QStringLiteral("-"), http.url(QStringLiteral("/big.bin"))});
        EXPECT_EQ(r.exitCode, 0);
        // Compared inside EXPECT_TRUE so that a failure does not print two arrays of 32 MiB.
        EXPECT_TRUE(r.out == big);
    }
    ::sigaction(SIGPIPE, &before, nullptr);
}
