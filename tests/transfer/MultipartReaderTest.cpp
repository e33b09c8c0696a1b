#include "transfer/CMultipartReader.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    QMap<QString, QString> fields;
    QByteArray file;
    int fileBegins = 0;
    int fileEnds = 0;
    bool finished = false;
    bool error = false;
    bool operator==(const Outcome& o) const
    {
        return fields == o.fields && file == o.file && fileBegins == o.fileBegins && fileEnds == o.fileEnds
            && finished == o.finished && error == o.error;
    }
};

Outcome readInPieces(const QByteArray& boundary, const QByteArray& body, const QList<qsizetype>& cuts)
{
    Outcome out;
    CMultipartReader reader(boundary);
    reader.onField = [&](const QString& n, const QString& v) { out.fields.insert(n, v); };
    reader.onFileBegin = [&](const QString&) { ++out.fileBegins; };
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
    EXPECT_EQ(whole.fields.size(), 2);
    EXPECT_EQ(whole.fileBegins, 1);
    EXPECT_EQ(whole.fileEnds, 1);
    EXPECT_TRUE(whole.finished);
    EXPECT_FALSE(whole.error);

    for (qsizetype a = 1; a < body.size(); ++a) {
        ASSERT_EQ(readInPieces("boundary", body, {a}), whole) << "cut at " << a;
        ASSERT_EQ(readInPieces("boundary", body, {a / 2, a}), whole) << "cuts at " << a / 2 << ", " << a;
    }
    QList<qsizetype> bytes;
    for (qsizetype a = 1; a < body.size(); ++a)
        bytes.append(a);
    EXPECT_EQ(readInPieces("boundary", body, bytes), whole);
}

TEST(MultipartReader, MalformedBodies)
{
    const Outcome noClose = readInPieces("b", "--b\r\nContent-Disposition: form-data; name=\"f\"; filename=\"f\"\r\n\r\nabc", {});
    EXPECT_EQ(noClose.fileBegins, 1);
    EXPECT_EQ(noClose.fileEnds, 0);
    EXPECT_FALSE(noClose.finished);

    const Outcome garbage = readInPieces("b", "--b junk\r\nnot a header line", {});
    EXPECT_TRUE(garbage.error);

    const Outcome hugeHead = readInPieces("b", "--b\r\nX: " + QByteArray(CMultipartReader::kHeadMax + 10, 'x'), {});
    EXPECT_TRUE(hugeHead.error);

    const Outcome empty = readInPieces("b", "--b--\r\n", {});
    EXPECT_TRUE(empty.finished);
    EXPECT_EQ(empty.fileBegins, 0);
}
