// Randomly damaged requests and form bodies: the request-head reader, the
// Range reader and the multipart reader take them without a crash, and the
// running server keeps answering.
#include "platform/HttpMessage.h"
#include "tests/transfer/TransferTestServer.h"
#include "transfer/CHttpUseConnection.h"
#include "transfer/CMultipartReader.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>

#include <gtest/gtest.h>
#include <random>

namespace {

// All randomness comes from one engine drawn in turn, so what a run gets depends on each draw
// before it. To replay a failing run, start again from run 0 with the same seed.
struct HttpDamageRandom {
    explicit HttpDamageRandom(unsigned seed) : engine(seed) {}
    // Gives 0 to n - 1, so below(40) gives 0 to 39. The qMax keeps the divisor at 1 or more, so a
    // zero or negative n gives 0 instead of a division by zero.
    qsizetype below(qsizetype n) { return qsizetype(engine() % quint32(qMax<qsizetype>(1, n))); }
    // One damage of the kinds a broken or hostile peer sends.
    QByteArray damage(const QByteArray& whole, int kind)
    {
        // The copy takes the damage while whole stays intact, since the insert case still cuts its
        // material from the original. whole must not be empty.
        QByteArray bytes = whole;
        // Callers pass a running number, so the four kinds take turns and get equal shares: 3000
        // runs make 750 of each.
        switch (kind % 4) {
        case 0:
            // Overwrites one to six bytes and keeps the size. The same position can be drawn
            // twice.
            for (int i = 0, n = 1 + int(below(6)); i < n; ++i)
                bytes[below(bytes.size())] = char(engine());
            break;
        case 1: {
            // The piece is 1 to 40 bytes long, less for a short input. For 10 bytes the limit is
            // 9, so a piece still fits inside whole wherever it starts.
            const qsizetype length = 1 + below(qMin<qsizetype>(40, bytes.size() - 1));
            // Repeats the piece 1 to 30 times, so up to 1200 bytes go in, always before some
            // existing byte and not after the last one.
            bytes.insert(below(bytes.size()), whole.mid(below(whole.size() - length), length).repeated(1 + int(below(30))));
            break;
        }
        case 2:
            // Takes out 1 to 20 bytes. A count that runs past the end just cuts the array at that
            // position.
            bytes.remove(below(bytes.size()), 1 + below(20));
            break;
        default:
            // Keeps 0 to size - 1 bytes, so at least one is lost and the result can be empty.
            bytes.truncate(below(bytes.size()));
            break;
        }
        return bytes;
    }
    std::mt19937 engine;
};

// What a caller can observe of one reading. File data is joined into one array, so two readings
// compare equal even when the data came in different portions.
struct HttpDamageOutcome {
    QMap<QString, QString> fields;
    QByteArray file;
    int begins = 0, ends = 0;
    bool finished = false, error = false;
    bool operator==(const HttpDamageOutcome&) const = default;
};

// cuts holds ascending offsets into body; an empty list feeds the body in one call.
HttpDamageOutcome readMultipart(const QByteArray& body, const QList<qsizetype>& cuts)
{
    HttpDamageOutcome out;
    CMultipartReader reader("b0undary");
    reader.onField = [&](const QString& n, const QString& v) { out.fields.insert(n, v); };
    reader.onFileBegin = [&](const QString&) { ++out.begins; };
    reader.onFileData = [&](const char* d, qsizetype n) { out.file.append(d, n); };
    reader.onFileEnd = [&] { ++out.ends; };
    qsizetype at = 0;
    // Cuts 3 and 10 in a 15-byte body feed bytes 0-2, 3-9 and 10-14, the last of them after the
    // loop.
    for (qsizetype cut : cuts) {
        reader.feed(body.mid(at, cut - at));
        at = cut;
    }
    reader.feed(body.mid(at));
    out.finished = reader.isFinished();
    out.error = reader.hasError();
    return out;
}

} // namespace

TEST(HttpDamage, DamagedHeadsAndRangesAreReadOrRefused)
{
    const unsigned seed = 20261215;
    HttpDamageRandom random(seed);
    const QByteArray head = "GET /folder/a%20b.txt?x=1 HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nRange: bytes=0-9,20-,-5\r\n"
                            "Content-Type: multipart/form-data; boundary=b0undary\r\nContent-Length: 120\r\n\r\n";
    for (int run = 0; run < 3000; ++run) {
        const QByteArray bytes = random.damage(head, run);
        SCOPED_TRACE(testing::Message() << "seed " << seed << " run " << run);
        platform::HttpMessage message;
        // split takes the line feed away, so it is put back on each line. Reading stops at the
        // first refused line or at the end of the head.
        for (const QByteArray& line : bytes.split('\n')) {
            if (!message.appendData(line + '\n') || message.isHeaderComplete())
                break;
        }
        // This holds for refused and half-read heads too, as nothing here asks first whether the
        // head was completed.
        for (const QByteArray& field : {message.method(), message.url(), message.version()})
            EXPECT_FALSE(field.contains('\r') || field.contains('\n') || field.contains('\0'));
        QList<CHttpUseConnection::Range> ranges;
        // At length 0 no range can meet the checks below, so an accepted list has to be empty. The
        // last length, 2^40, needs 64-bit arithmetic.
        for (qint64 length : {qint64(0), qint64(1), qint64(30), qint64(1) << 40}) {
            if (!CHttpUseConnection::parseRangeRequest(message.headerField("Range"), length, ranges))
                continue;
            for (qsizetype i = 0; i < ranges.size(); ++i) {
                EXPECT_TRUE(ranges[i].offset >= 0 && ranges[i].length > 0 && ranges[i].offset + ranges[i].length <= length);
                // Accepted ranges must be ascending and disjoint, though they may touch: 0-9 then
                // 10-19 passes, as 10 >= 0 + 10, while 20-29 then 25-29 fails.
                EXPECT_TRUE(i == 0 || ranges[i].offset >= ranges[i - 1].offset + ranges[i - 1].length);
            }
        }
    }
}

// Wherever a damaged body is cut into pieces, the reader reports the same.
TEST(HttpDamage, DamagedFormBodiesReadTheSameInAnyPieces)
{
    const unsigned seed = 20261215;
    HttpDamageRandom random(seed);
    const QByteArray body = multipartBody("b0undary", {{"name", "upload.txt"}, {"path", "/sub"}, {"@file", QByteArray(500, 'f')},
                                                       {"@second", "skipped"}, {"after", "x"}});
    for (int run = 0; run < 2000; ++run) {
        const QByteArray bytes = random.damage(body, run);
        QList<qsizetype> cuts;
        // The first cut is at 0 to 39 and each next one 1 to 60 bytes further, so the cuts ascend
        // and stay inside the body. A first cut at 0 feeds an empty piece.
        for (qsizetype at = random.below(40); at < bytes.size(); at += 1 + random.below(60))
            cuts << at;
        SCOPED_TRACE(testing::Message() << "seed " << seed << " run " << run);
        // Damage can change what is in the body, so the uncut reading serves as the reference
        // instead of fixed values.
        const HttpDamageOutcome whole = readMultipart(bytes, {});
        EXPECT_EQ(readMultipart(bytes, cuts), whole);
        EXPECT_LE(whole.begins, 1);
        // A truncated body can leave a file begun but not ended, so fewer ends than begins is
        // allowed.
        EXPECT_LE(whole.ends, whole.begins);
    }
}

TEST(HttpDamage, TheServerAnswersDamagedUploadsAndKeepsServing)
{
    TransferTestServer server;
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("digits.txt")), "0123456789"));
    // Lists paths under outside() that don't start with folder(), so an upload that landed in the
    // wrong place adds a name. Sorted because the iterator promises no order.
    const auto outsideEntries = [&server] {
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
    // Has no blank line at its end, because the connection and length lines are added when the
    // request is sent.
    const QByteArray head = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: multipart/form-data; boundary=b0undary\r\n";
    const QByteArray body = multipartBody("b0undary", {{"name", "up.txt"}, {"@file", QByteArray(300, 'u')}});
    const unsigned seed = 20261215;
    HttpDamageRandom random(seed);
    for (int run = 0; run < 120; ++run) {
        // The declared length matches what is sent, or is one a server must refuse.
        const bool damageHead = run % 3 == 0;
        // Damage can put two line ends side by side, and that blank line would end the head before
        // the length is appended, so such a pair is shrunk to one.
        const QByteArray sentHead = damageHead ? random.damage(head, run / 3).replace("\r\n\r\n", "\r\n") : head;
        const QByteArray sentBody = damageHead ? body : random.damage(body, run);
        // Runs ending in 1, 2 and 3 declare a negative length, one too large for 64 bits and one
        // that isn't plain digits. The others declare the true size.
        const QByteArray length = run % 10 == 1 ? QByteArray("-5") : run % 10 == 2 ? QByteArray("99999999999999999999999") : run % 10 == 3 ? QByteArray("1e3") : QByteArray::number(sentBody.size());
        SCOPED_TRACE(testing::Message() << "seed " << seed << " run " << run);
        bool closed = false;
        const QByteArray reply = server.raw(sentHead + "Connection: close\r\nContent-Length: " + length + "\r\n\r\n" + sentBody, &closed);
        // Only an intact head makes the 400 certain. Run 11 sends length -5 with a good head and
        // must get it; run 21 sends -5 too, but its head is damaged, so the looser check applies.
        if (run % 10 >= 1 && run % 10 <= 3 && !damageHead)
            EXPECT_TRUE(reply.startsWith("HTTP/1.1 400 ")) << reply.left(80).constData();
        else
            EXPECT_TRUE(reply.isEmpty() || reply.startsWith("HTTP/1.")) << reply.left(80).constData();
        // A sound request follows each damaged one, and the assert stops at the run after which
        // the server no longer answers properly.
        ASSERT_TRUE(server.raw("GET /digits.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n").endsWith("\r\n\r\n0123456789"));
    }
    EXPECT_EQ(outsideEntries(), before);
}
