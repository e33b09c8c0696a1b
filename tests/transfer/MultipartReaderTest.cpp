/*
 * Feeds multipart form bodies to CMultipartReader and checks that the result doesn't depend on how
 * the body is split. A helper cuts a body at given offsets, feeds the pieces in order and collects
 * what the callbacks report, along with the final state, in one comparable value. Most tests read
 * a body uncut first and hold the cut readings against that. The bodies are well formed,
 * malformed, randomly damaged, or built so that the delimiter moves through a long file part.
 */
#include "transfer/engine/CMultipartReader.h"

#include <QMap>

#include <gtest/gtest.h>
#include <random>

namespace {

struct Outcome {
    QMap<QString, QString> fields;
    QByteArray file;
    int fileBegins = 0;
    int fileEnds = 0;
    bool finished = false;
    bool error = false;
    // Compares field by field, so a member added to the struct must be added here too, or
    // differences in it go unnoticed.
    bool operator==(const Outcome& o) const
    {
        return fields == o.fields && file == o.file && fileBegins == o.fileBegins && fileEnds == o.fileEnds
            && finished == o.finished && error == o.error;
    }
};

// Offsets in cuts must ascend. The callbacks write into out through references, and the two state
// flags are read only after the last piece has gone in.
Outcome readInPieces(const QByteArray& boundary, const QByteArray& body, const QList<qsizetype>& cuts)
{
    Outcome out;
    CMultipartReader reader(boundary);
    reader.onField = [&](const QString& n, const QString& v) { out.fields.insert(n, v); };
    reader.onFileBegin = [&](const QString&, const QString&) { ++out.fileBegins; };
    reader.onFileData = [&](const char* d, qsizetype n) { out.file.append(d, n); };
    reader.onFileEnd = [&] { ++out.fileEnds; };
    qsizetype at = 0;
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

TEST(MultipartReader, GivesTheSameResultWhereverTheBodyIsCut)
{
    // The file holds near-delimiters: CR LF "--" and the boundary without its line end.
    const QByteArray file = "start\r\n--bound\r\n-\r\n--boundar" + QByteArray("\0\r\n", 3) + "end\r\n";
    const QByteArray body = "--boundary\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\n中文 name.txt\r\n"
                            "--boundary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a \\\"b\\\".bin\"\r\n"
                            "Content-Type: application/octet-stream\r\n\r\n" + file + "\r\n"
                            "--boundary\r\nContent-Disposition: form-data; name=\"file2\"; filename=\"x\"\r\n\r\nskipped\r\n"
                            "--boundary\r\nContent-Disposition: form-data; name=\"after\"\r\n\r\nvalue\r\n"
                            "--boundary--\r\nepilogue --boundary\r\n";
    const Outcome whole = readInPieces("boundary", body, {});
    EXPECT_EQ(whole.file, file);
    EXPECT_EQ(whole.fields.value("name"), QStringLiteral("中文 name.txt"));
    EXPECT_EQ(whole.fields.value("after"), QStringLiteral("value"));
    // Only "name" and "after" count as fields. The second file part adds no field, and it starts
    // no second file either.
    EXPECT_EQ(whole.fields.size(), 2);
    EXPECT_EQ(whole.fileBegins, 1);
    EXPECT_EQ(whole.fileEnds, 1);
    EXPECT_TRUE(whole.finished);
    EXPECT_FALSE(whole.error);

    // Tries each inner position as a single cut and again with a second cut halfway before it. For
    // a = 1 that gives cuts 0 and 1, so an empty first piece is covered too.
    for (qsizetype a = 1; a < body.size(); ++a) {
        ASSERT_EQ(readInPieces("boundary", body, {a}), whole) << "cut at " << a;
        ASSERT_EQ(readInPieces("boundary", body, {a / 2, a}), whole) << "cuts at " << a / 2 << ", " << a;
    }
    // Cuts after each byte, so the reader gets the body one byte per call and has to carry its
    // state across all of them.
    QList<qsizetype> bytes;
    for (qsizetype a = 1; a < body.size(); ++a)
        bytes.append(a);
    EXPECT_EQ(readInPieces("boundary", body, bytes), whole);
}

TEST(MultipartReader, MalformedBodies)
{
    // The body stops inside the file data. The file has begun, but without a closing boundary it
    // is neither ended nor finished.
    const Outcome noClose = readInPieces("b", "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"f\"\r\n\r\nabc", {});
    EXPECT_EQ(noClose.fileBegins, 1);
    EXPECT_EQ(noClose.fileEnds, 0);
    EXPECT_FALSE(noClose.finished);

    const Outcome garbage = readInPieces("b", "--b junk\r\nnot a header line", {});
    EXPECT_TRUE(garbage.error);

    // A part head that grows past kHeadMax without a line end must become an error, so that a peer
    // can't make the reader collect it without limit.
    const Outcome hugeHead = readInPieces("b", "--b\r\nX: " + QByteArray(CMultipartReader::kHeadMax + 10, 'x'), {});
    EXPECT_TRUE(hugeHead.error);

    // A closing boundary right at the start is a complete body with no parts, not an error.
    const Outcome empty = readInPieces("b", "--b--\r\n", {});
    EXPECT_TRUE(empty.finished);
    EXPECT_EQ(empty.fileBegins, 0);
}

// Damaged bodies read the same wherever they are cut: no piece size turns a
// broken body into a different result.
TEST(MultipartReader, DamagedBodiesReadTheSameInAnyPieces)
{
    const QByteArray body = "--b0undary\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\nupload.txt\r\n"
                            "--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f\"\r\n\r\n"
        + QByteArray(500, 'f') + "\r\n--b0undary\r\nContent-Disposition: form-data; name=\"second\"; filename=\"s\"\r\n\r\nskipped\r\n"
                                 "--b0undary\r\nContent-Disposition: form-data; name=\"after\"\r\n\r\nx\r\n--b0undary--\r\n";
    // Fragments of the format itself, so that inserts create false boundaries, early head ends and
    // open quotes. The zero bytes need the sized constructor, and the last entry isn't valid
    // UTF-8.
    const QList<QByteArray> pieces{"\r\n", "--", "--b0undary", "\r\n--b0undary\r\n", "\r\n\r\n", "\"", ";", "filename=\"g\"",
                                   QByteArray(3, '\0'), "\xff\xfe"};
    const unsigned seed = 20261215;
    std::mt19937 random(seed);
    // The lower limit of 1 matters here: an earlier truncation can leave no bytes, and below(0)
    // then gives 0 instead of dividing by zero.
    auto below = [&random](qsizetype n) { return qsizetype(random() % quint32(qMax<qsizetype>(1, n))); };
    for (int run = 0; run < 2000; ++run) {
        QByteArray bytes = body;
        // One to four damages pile up, each applied to what the one before left, so positions are
        // drawn from the current size.
        for (int i = 0, n = 1 + int(below(4)); i < n; ++i) {
            const qsizetype at = below(bytes.size());
            switch (random() % 4) {
            case 0: bytes.insert(at, pieces[below(pieces.size())].repeated(1 + int(below(3)))); break;
            case 1: bytes[at] = char(random()); break;
            case 2: bytes.remove(at, 1 + below(12)); break;
            default: bytes.truncate(at); break;
            }
        }
        QList<qsizetype> cuts;
        // Ascending cuts, the first at 0 to 39 and the others 1 to 60 bytes apart. A body shorter
        // than the first cut is read whole both times.
        for (qsizetype at = below(40); at < bytes.size(); at += 1 + below(60))
            cuts << at;
        SCOPED_TRACE(testing::Message() << "seed " << seed << " run " << run);
        const Outcome whole = readInPieces("b0undary", bytes, {});
        ASSERT_EQ(readInPieces("b0undary", bytes, cuts), whole);
        // Damage may repeat a file part's head, yet at most one file may be reported, and a file
        // whose end was lost has no end call.
        EXPECT_LE(whole.fileBegins, 1);
        EXPECT_LE(whole.fileEnds, whole.fileBegins);
    }
}

// A file part long enough to be searched many bytes at a time ends exactly
// at its delimiter wherever that lies, with look-alikes (the delimiter's
// first and last bytes around other ones) before it.
TEST(MultipartReader, ALongFilePartEndsAtItsDelimiterWhereverItLies)
{
    // The first look-alike is as long as the real delimiter, CR LF plus "--boundary", and differs
    // in a single middle byte. The zero byte is added as a char because a literal would stop at
    // it.
    const QByteArray lookAlikes = QByteArray("\r\n--bounXary\ryyyyyyyyyyy\r\n--boundarY\r\n--boundar") + '\0' + "y";
    const QByteArray head = "--boundary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f\"\r\n\r\n";
    for (int shift = 0; shift < 70; ++shift) {
        // Each shift adds one byte in front and one at the end, so the look-alikes move by one
        // byte and the delimiter by two. The tail, 100 to 169 bytes of 'y', repeats the
        // delimiter's last byte right up to its start.
        const QByteArray file = QByteArray(shift, 'a') + lookAlikes.repeated(3) + QByteArray(100 + shift, 'y');
        const QByteArray body = head + file + "\r\n--boundary--\r\n";
        SCOPED_TRACE(testing::Message() << "shift " << shift);
        // Uncut, cut after the first file byte, and cut shortly before the end. The closing
        // delimiter with its line ends takes 16 bytes, so a cut 20 from the end falls 4 bytes
        // before it, within the tail.
        for (const QList<qsizetype>& cuts : {QList<qsizetype>{}, QList<qsizetype>{head.size() + 1}, QList<qsizetype>{body.size() - 20}}) {
            const Outcome out = readInPieces("boundary", body, cuts);
            ASSERT_EQ(out.file, file);
            ASSERT_TRUE(out.finished);
            ASSERT_EQ(out.fileEnds, 1);
        }
    }
}
