// Rich-text files: writing a document and reading it back, damaged files
// read safely, and pictures sized to their frame.
#include "editor/engine/CDataPacket.h"
#include "editor/engine/CImageTextAttachment.h"
#include "editor/engine/CRtTextManager.h"
#include "tests/editor/RtNoteTestSupport.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

QByteArray rtBytes(std::initializer_list<int> values)
{
    // Taking ints lets a caller write bytes above 127, such as 0xc3, without a cast of its own.
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

// A record built by hand: kind, length as written, payload.
QByteArray rtRecord(int kind, qint64 length, const QByteArray& payload)
{
    // The length is passed apart from the payload so that a test can make the two disagree. A
    // negative one wraps in the cast: -5 goes out as 0xfffffffb, low byte first.
    CDataPacket packet;
    packet.packetAddI(quint32(kind), 1);
    packet.packetAddI(quint32(length), 4);
    return packet.getData() + payload;
}

QByteArray rtTextRecord(const QString& text)
{
    // The length counts UTF-8 bytes, not characters: two Chinese characters make a length of 6.
    const QByteArray utf8 = text.toUtf8();
    return rtRecord(1, utf8.size(), utf8);
}

QByteArray rtPictureRecord(const QImage& image)
{
    const QByteArray jpeg = CRtTextManager::jpegOf(image);
    return rtRecord(2, jpeg.size(), jpeg);
}

} // namespace

TEST(CRtTextManager, RoundTripKeepsTextAndPictures)
{
    const QImage red = rtnotetest::picture(40, 20, Qt::red);
    const QImage blue = rtnotetest::picture(12, 30, Qt::blue);
    struct Case {
        const char* name;
        QString pattern;
        QList<QImage> pictures;
        int records;
    };
    // In a pattern each # stands for the next picture of the list. A run of text between pictures
    // is one record and an empty run is none, so `a##b\n#` gives five: text, picture, picture,
    // text, picture.
    const QList<Case> cases = {
        {"empty", QString(), {}, 0},
        {"text only", QStringLiteral("print(1)\n\n  two lines"), {}, 1},
        {"Chinese and emoji", QString::fromUtf8("笔记：你好 😀👍🏽\n第二行"), {}, 1},
        {"picture alone", QStringLiteral("#"), {red}, 1},
        {"pictures at both ends", QStringLiteral("#middle\ntext#"), {red, blue}, 3},
        {"pictures side by side", QStringLiteral("a##b\n#"), {red, red, blue}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto written = rtnotetest::documentOf(c.pattern, c.pictures);
        const QByteArray bytes = CRtTextManager::saveAttrText(written.get());
        const CRtRecords records = CRtTextManager::readRecords(bytes);
        EXPECT_FALSE(records.damaged);
        EXPECT_EQ(records.records.size(), c.records);

        QTextDocument read;
        EXPECT_TRUE(CRtTextManager::loadText(bytes, &read));
        const rtnotetest::Shown shown = rtnotetest::shownOf(&read);
        EXPECT_EQ(shown.text, c.pattern);
        // JPEG does not keep exact pixels, so the pictures are compared by size.
        QList<QSize> sizes;
        for (const QImage& image : c.pictures)
            sizes.append(image.size());
        EXPECT_EQ(shown.pictures, sizes);
        // Saving what was read gives the same bytes: pictures are not encoded again.
        EXPECT_EQ(CRtTextManager::saveAttrText(&read), bytes);
    }
    // The file's own line separators are read back as theirs; one typed
    // into the document is a line end like any other.
    const QChar separator(QChar::LineSeparator);
    for (const QString& own :
         {QString(separator), QStringLiteral("a") + separator + separator + QStringLiteral("b\nc") + separator}) {
        SCOPED_TRACE(own.size());
        // The record is built by hand because the separators must come from a file, not from an
        // edit, for the document to know them as the file's own.
        CDataPacket packet;
        packet.packetAddI(CRtTextManager::kTextKind, 1);
        packet.packetAddString(own);
        QTextDocument read;
        ASSERT_TRUE(CRtTextManager::loadText(packet.getData(), &read));
        EXPECT_EQ(CRtTextManager::saveAttrText(&read), packet.getData());
        // The lone separator has no leading "a" for the edit below to follow.
        if (own.size() == 1)
            continue;
        QTextCursor typed(&read);
        // Position 1 is right after the "a" and before the file's own two separators. The typed
        // one must be saved as a line feed there, while the others stay as they were.
        typed.setPosition(1);
        typed.insertText(QString(separator));
        EXPECT_EQ(CRtTextManager::readRecords(CRtTextManager::saveAttrText(&read)).records.first().text,
                  QStringLiteral("a\n") + own.mid(1));
    }
}

TEST(CRtTextManager, WritesAndReadsTheRecordLayout)
{
    auto ab = rtnotetest::documentOf(QStringLiteral("ab"), {});
    // One byte of kind, four bytes of length with the low byte first, then the text: 1, then 2 0 0
    // 0, then "ab".
    EXPECT_EQ(CRtTextManager::saveAttrText(ab.get()), rtBytes({1, 2, 0, 0, 0, 'a', 'b'}));

    // A zero-length record is skipped.
    QTextDocument read;
    // The empty record must not count as damage either: the load still reports success, and the
    // record behind it is read.
    EXPECT_TRUE(CRtTextManager::loadText(rtBytes({1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 'a', 'b'}), &read));
    EXPECT_EQ(read.toPlainText(), QStringLiteral("ab"));

    // A picture kept in another format is written back as JPEG.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(rtnotetest::picture(7, 5, Qt::blue).save(&buffer, "PNG"));
    QTextDocument fromPng;
    EXPECT_TRUE(CRtTextManager::loadText(rtRecord(2, png.size(), png), &fromPng));
    const CRtRecords resaved = CRtTextManager::readRecords(CRtTextManager::saveAttrText(&fromPng));
    ASSERT_EQ(resaved.records.size(), 1);
    // A JPEG stream opens with the bytes FF D8, so this tells a converted picture from PNG bytes
    // passed through.
    EXPECT_TRUE(resaved.records.at(0).picture.startsWith("\xff\xd8"));
    EXPECT_EQ(QImage::fromData(resaved.records.at(0).picture, "JPG").size(), QSize(7, 5));

    // A part of a document: the characters of the range, pictures included.
    auto mixed = rtnotetest::documentOf(QStringLiteral("xy#z\nw"), {rtnotetest::picture(8, 8, Qt::green)});
    QTextDocument part;
    // The second number is an end, not a length: characters 1 to 4 of `xy#z\nw` are y, the
    // picture, z and the line end, and the w at 5 stays out.
    EXPECT_TRUE(CRtTextManager::loadText(CRtTextManager::saveAttrText(mixed.get(), 1, 5), &part));
    EXPECT_EQ(rtnotetest::shownOf(&part).text, QStringLiteral("y#z\n"));
}

// A saved note reads back as the lines it showed, and saves to the same
// bytes again: no two line breaks written side by side may read as one.
TEST(CRtTextManager, SavedLineBreaksReadBackAsTheSameLines)
{
    const QChar paragraph(QChar::ParagraphSeparator);
    const struct {
        const char* what;
        QString text;    // the file's text
        // In the one edited case, taking out character 2 of `a\rb\nc` leaves a CR right before an
        // LF. Written as they stand, the two would read back as one line end and the empty line
        // between a and c would be lost.
        int removeAt;    // an edit: this character removed first (-1: none)
    } cases[] = {
        {"CR, a paragraph separator, LF", QStringLiteral("x\r") + paragraph + QStringLiteral("\n"), -1},
        {"CR and LF lines with the line between emptied", QStringLiteral("a\rb\nc"), 2},
        {"CR LF lines", QStringLiteral("a\r\nb\r\n"), -1},
        {"every kind", QStringLiteral("a\rb\nc\r\n\r\rd\n"), -1},
        {"paragraph separators", QStringLiteral("a") + paragraph + QStringLiteral("b") + paragraph, -1},
        {"paragraph separators among LF lines", QStringLiteral("a\nb") + paragraph + QStringLiteral("c\n\nd"), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDataPacket packet;
        packet.packetAddI(CRtTextManager::kTextKind, 1);
        packet.packetAddString(c.text);
        QTextDocument read;
        ASSERT_TRUE(CRtTextManager::loadText(packet.getData(), &read));
        if (c.removeAt >= 0) {
            QTextCursor edit(&read);
            edit.setPosition(c.removeAt);
            edit.deleteChar();
        }
        const QByteArray saved = CRtTextManager::saveAttrText(&read);
        // Unedited, the file's text comes back as it was.
        if (c.removeAt < 0) {
            // An edited text may need other line breaks to keep its lines, so only the unedited
            // cases must give back the exact text.
            EXPECT_EQ(CRtTextManager::readRecords(saved).records.value(0).text, c.text);
        }
        QTextDocument again;
        ASSERT_TRUE(CRtTextManager::loadText(saved, &again));
        // Equal plain text shows that the lines survived; the byte check after it shows that a
        // second save changes nothing more.
        EXPECT_EQ(again.toPlainText(), read.toPlainText());
        EXPECT_EQ(CRtTextManager::saveAttrText(&again), saved);
    }
}

TEST(CRtTextManager, DamagedFilesStopAtTheDamageAndKeepWhatCameBefore)
{
    const QByteArray head = rtTextRecord(QStringLiteral("kept"));
    const QByteArray picture = rtPictureRecord(rtnotetest::picture(10, 10, Qt::red));
    // An intact record placed behind the damage: if "after" ever shows, the reader went on past a
    // bad record.
    const QByteArray tail = rtTextRecord(QStringLiteral("after"));
    struct Case {
        const char* name;
        QByteArray bytes;
        QString shown;
    };
    // Some lengths are wrong, so the next record cannot be found; others are right but the kind or
    // the payload is bad, and reading stops there just the same. The length 0x7fffffff would
    // overflow a 32-bit sum of offset and length. In the UTF-8 case 0xc3 opens a two-byte
    // character, which 0x28 cannot finish.
    const QList<Case> cases = {
        {"negative length", head + rtRecord(1, -5, "abc") + tail, "kept"},
        {"length past the end", head + rtRecord(1, 1000, "abc"), "kept"},
        {"largest length", head + rtRecord(2, 0x7fffffff, "abc") + tail, "kept"},
        {"length field cut short", head + rtBytes({1, 3, 0}), "kept"},
        {"kind byte alone", head + rtBytes({2}), "kept"},
        {"payload cut short", head + picture.left(picture.size() - 3), "kept"},
        {"unknown kind", head + rtRecord(3, 5, "hello") + tail, "kept"},
        {"kind zero", head + rtRecord(0, 5, "hello") + tail, "kept"},
        {"text that is no UTF-8", head + rtRecord(1, 2, rtBytes({0xc3, 0x28})) + tail, "kept"},
        {"picture bytes that do not decode", head + rtRecord(2, 6, "notjpg") + tail, "kept"},
        {"picture before the damage", head + picture + rtRecord(9, 1, "x"), "kept#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument read;
        // The result is false even though the document is filled: it tells of the damage, not of
        // whether anything was read.
        EXPECT_FALSE(CRtTextManager::loadText(c.bytes, &read));
        EXPECT_EQ(rtnotetest::shownOf(&read).text, c.shown);
    }
}

TEST(CRtTextManager, MutatedFilesAreReadSafely)
{
    // A file with every kind of record, mutated at random: each read ends
    // without a crash or a read past the bytes (the sanitizer build checks
    // the latter) and shows no more than the bytes can hold.
    const QByteArray original = rtTextRecord(QString::fromUtf8("前言 text\n")) +
                                rtPictureRecord(rtnotetest::picture(6, 4, Qt::red)) + rtTextRecord(QStringLiteral("mid")) +
                                rtPictureRecord(rtnotetest::picture(3, 9, Qt::blue)) + rtTextRecord(QStringLiteral("end"));
    // A new seed on each run covers new ground; the trace prints it, so a failing run can be
    // repeated by putting that number in its place.
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);
    // The picture decoder's complaints about broken bytes are expected here.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    int damaged = 0;
    for (int run = 0; run < 10000; ++run) {
        QByteArray bytes = original;
        const int mutations = 1 + int(random.bounded(4));
        // A truncation at 0 or a removal can leave no bytes, and then there is no position left to
        // draw or to change.
        for (int m = 0; m < mutations && !bytes.isEmpty(); ++m) {
            const int at = int(random.bounded(bytes.size()));
            switch (random.bounded(5)) {
            case 0: bytes[at] = char(random.bounded(256)); break;
            case 1: bytes.truncate(at); break;
            case 2: bytes.insert(at, char(random.bounded(256))); break;
            case 3: bytes.remove(at, 1 + int(random.bounded(8))); break;
            default: {
                // A length field of extreme value.
                static const quint32 extremes[] = {0x80000000u, 0xffffffffu, 0x7fffffffu, 0u, 1u};
                // The value goes in low byte first, as lengths are stored, and is cut off at the
                // end of the bytes. It strikes a real length field only when `at` happens to fall
                // on one.
                const quint32 v = extremes[random.bounded(5)];
                for (int i = 0; i < 4 && at + i < bytes.size(); ++i)
                    bytes[at + i] = char((v >> (8 * i)) & 0xff);
            }
            }
        }
        QTextDocument read;
        if (!CRtTextManager::loadText(bytes, &read))
            ++damaged;
        // A character of text takes at least one byte and a picture takes a whole record, so the
        // bytes bound the count. The one extra is the paragraph end that even an empty
        // QTextDocument counts.
        EXPECT_LE(read.characterCount(), bytes.size() + 1) << "run " << run;
    }
    // The message handler belongs to the whole process, so later tests would go silent without
    // this. The loop uses EXPECT rather than ASSERT, so a failure in it still gets here.
    qInstallMessageHandler(previous);
    // Were no file found damaged, the mutations would not have tested anything.
    EXPECT_GT(damaged, 0);
}

TEST(CImageTextAttachment, PicturesFitTheirFrame)
{
    // A picture larger than its frame is scaled to the frame divided by 1.14, with its proportions
    // kept: 1000 / 1.14 = 877.19 wide, and half of that high.
    const QRectF shrunk = CImageTextAttachment::attachmentBounds(QSizeF(2000, 1000), QSizeF(1000, 800));
    EXPECT_NEAR(shrunk.width(), 877.19, 0.01);
    EXPECT_NEAR(shrunk.height(), 438.59, 0.01);
    // A picture that just fits is left alone, although its height of 800 is more than 800 / 1.14 =
    // 701.75: the divisor counts only once the frame itself is exceeded.
    EXPECT_EQ(CImageTextAttachment::attachmentBounds(QSizeF(300, 800), QSizeF(1000, 800)), QRectF(0, 0, 300, 800));
    // Here the height is what exceeds the frame, so it sets the scale.
    const QRectF tall = CImageTextAttachment::attachmentBounds(QSizeF(100, 1600), QSizeF(1000, 800));
    EXPECT_NEAR(tall.height(), 800 / 1.14, 0.01);

    // The layout of a document sizes the picture's character to fit.
    auto document = rtnotetest::documentOf(QStringLiteral("#"), {rtnotetest::picture(2000, 1000, Qt::red)});
    CImageTextAttachment* attachment = CImageTextAttachment::findAttachment(document.get());
    ASSERT_TRUE(attachment);
    // The frame has to be known before the layout asks for the picture's size. The text width of
    // 1200 leaves room for the scaled picture, and the tolerance of 30 takes in the document's
    // margins and line spacing.
    attachment->setFrame(QSizeF(1000, 800));
    document->setTextWidth(1200);
    EXPECT_NEAR(document->size().height(), 438.59, 30);
}
