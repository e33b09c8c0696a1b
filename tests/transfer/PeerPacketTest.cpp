/*
 * Writes packets, reads them back, and feeds the reader damaged and random ones.
 * CPeerConPacketBase puts a two-byte command first and the fields after it; CPeerConAnalysisBase
 * takes the command in analysisPrepare and then hands out fields one call at a time. Nothing in
 * the bytes tells a field's kind or width, so reads must follow the order and widths of the
 * writes. A read that cannot be met gives zero or a null value, and position() shows how many
 * bytes have been used. The last test makes the static calls while no session object exists.
 */
#include "transfer/engine/CPeerConAnalysisBase.h"
#include "transfer/engine/CPeerConPacketBase.h"
#include "transfer/screens/CPeerConnectivityWithOpIns.h"
#include "transfer/screens/CProtocolDisBase.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

TEST(PeerPacket, FieldsSurviveAWriteAndARead)
{
    CPeerConPacketBase packet;
    packet.packetPrepare(0x0301);
    packet.packetAddI(0x0102, 2);
    packet.packetAddI(0x01020304, 4);
    packet.packetAddI(0x010203, 3);
    // The 16 bytes compared below are the command (2), the fields of 2, 4 and 3 bytes, and the
    // first 5 of this eight-byte one, lowest byte first: 08 07 06 05 04.
    packet.packetAddI(0x0102030405060708ULL, 8);
    packet.packetAddI(0xff, 1);
    ASSERT_TRUE(packet.packetAddStr(QStringLiteral("数据 😀 ü")));
    // The explicit length of 3 is needed because the literal starts with a zero byte and would
    // otherwise count as empty.
    ASSERT_TRUE(packet.packetAddS(QByteArray("\0\1\2", 3)));
    // The refused block must leave no trace, not even its length: the reader below reaches the end
    // of the packet right after the three-byte block.
    EXPECT_FALSE(packet.packetAddS(QByteArray(70000, 'x'))) << "over 65535 bytes is not written";
    // Big-endian 2 and 4 bytes, other widths lowest byte first.
    EXPECT_EQ(packet.getData().left(16).toHex(), QByteArray("0301" "0102" "01020304" "030201" "0807060504"));
    EXPECT_EQ(packet.totalBytes(), packet.getData().size());

    CPeerConAnalysisBase reader;
    reader.analysisPrepare(packet.getData());
    EXPECT_EQ(reader.getCommond(), 0x0301);
    EXPECT_EQ(reader.analysisInt(2), 0x0102u);
    EXPECT_EQ(reader.analysisInt(4), 0x01020304u);
    EXPECT_EQ(reader.analysisInt(3), 0x010203u);
    EXPECT_EQ(reader.analysisInt(8), 0x0102030405060708ULL);
    EXPECT_EQ(reader.analysisInt(1), 0xffu);
    EXPECT_EQ(reader.analysisStr(), QStringLiteral("数据 😀 ü"));
    EXPECT_EQ(reader.analysisBinary(), QByteArray("\0\1\2", 3));
    EXPECT_EQ(reader.position(), packet.getData().size());
    // With nothing left, an integer reads as 0, so only checkPacketErr tells this from a real
    // zero: it is true when one more byte is not there.
    EXPECT_EQ(reader.analysisInt(1), 0u);
    EXPECT_TRUE(reader.checkPacketErr(1));
}

TEST(PeerPacket, ShortAndLyingFieldsReadAsNothing)
{
    struct ShortCase {
        const char* what;
        QByteArray bytes;
        quint16 command;
        int op; // 0 int of 4, 1 string, 2 block
        // A failed integer uses up nothing, while a failed string or block has already used its
        // two length bytes.
        qint64 positionAfter;
    };
    // The string claiming 9 bytes stops at 4: two bytes of command and two of length, with "abc"
    // untouched. The undecodable string ends at 6, since its two bytes are present and are used up
    // before the decoding fails.
    const ShortCase cases[] = {
        {"03 01 without its integer", QByteArray::fromHex("0301"), 0x0301, 0, 2},
        {"a half integer", QByteArray::fromHex("030100ff"), 0x0301, 0, 2},
        {"one byte: no command", QByteArray::fromHex("03"), 0, 0, 0},
        {"a string claiming more than is left", QByteArray::fromHex("03010009") + "abc", 0x0301, 1, 4},
        {"a string of length 0", QByteArray::fromHex("03010000") + "abc", 0x0301, 1, 4},
        {"a block claiming more than is left", QByteArray::fromHex("0301ffff") + "abc", 0x0301, 2, 4},
        {"a string that is not GB 18030", QByteArray::fromHex("03010002ff30"), 0x0301, 1, 6},
    };
    for (const ShortCase& c : cases) {
        SCOPED_TRACE(c.what);
        CPeerConAnalysisBase reader;
        reader.analysisPrepare(c.bytes);
        EXPECT_EQ(reader.getCommond(), c.command);
        if (c.op == 0)
            EXPECT_EQ(reader.analysisInt(4), 0u);
        else if (c.op == 1)
            EXPECT_TRUE(reader.analysisStr().isNull());
        else
            EXPECT_TRUE(reader.analysisBinary().isNull());
        EXPECT_EQ(reader.position(), c.positionAfter);
    }
}

TEST(PeerPacket, RandomPacketsNeverReadPastTheEnd)
{
    // Random bytes read by random field kinds: every read stays inside the
    // packet; random well-formed packets read back what was written.
    QRandomGenerator gen(20261215);
    // The fixed seed makes every run the same. Lengths run from 0 to 299, so packets too short for
    // a command come up as well.
    for (int i = 0; i < 12000; ++i) {
        QByteArray bytes(int(gen.bounded(300)), 0);
        for (char& b : bytes)
            b = char(gen.bounded(256));
        CPeerConAnalysisBase reader;
        reader.analysisPrepare(bytes);
        for (int step = 0; step < 20; ++step) {
            const qint64 before = reader.position();
            switch (gen.bounded(3)) {
            case 0: {
                // Widths 0 and 9 lie outside the 1 to 8 that a 64-bit value can fill, and must not
                // break the bounds either.
                const int width = int(gen.bounded(10));
                reader.analysisInt(width);
                break;
            }
            case 1: {
                const QString s = reader.analysisStr();
                // Length 0 reads as a null string, so one that is not null has used its two length
                // bytes and at least one more.
                if (!s.isNull()) {
                    ASSERT_GT(reader.position(), before + 2);
                }
                break;
            }
            default:
                reader.analysisBinary();
            }
            ASSERT_GE(reader.position(), before);
            ASSERT_LE(reader.position(), bytes.size());
        }
    }
    for (int i = 0; i < 2000; ++i) {
        CPeerConPacketBase packet;
        const quint16 command = quint16(gen.bounded(65536));
        packet.packetPrepare(command);
        // Each entry holds a width and the value written. Width 0 marks a block, which cannot be
        // mistaken for an integer because integer widths start at 1 here.
        QList<QPair<int, QVariant>> fields;
        const int count = int(gen.bounded(8));
        for (int f = 0; f < count; ++f) {
            if (gen.bounded(2)) {
                const int width = 1 + int(gen.bounded(8));
                // Cuts the value to what the width can hold, so that it reads back equal: width 3
                // gives the mask 0xffffff. Width 8 has its own branch because shifting a 64-bit
                // value by 64 is undefined.
                const quint64 value = gen.generate64() & (width == 8 ? ~0ULL : ((1ULL << (8 * width)) - 1));
                packet.packetAddI(value, width);
                fields.append({width, QVariant::fromValue(value)});
            } else {
                QByteArray block(1 + int(gen.bounded(200)), 0);
                for (char& b : block)
                    b = char(gen.bounded(256));
                packet.packetAddS(block);
                fields.append({0, block});
            }
        }
        CPeerConAnalysisBase reader;
        reader.analysisPrepare(packet.getData());
        ASSERT_EQ(reader.getCommond(), command);
        for (const auto& [width, value] : fields) {
            if (width)
                ASSERT_EQ(reader.analysisInt(width), value.value<quint64>());
            else
                ASSERT_EQ(reader.analysisBinary(), value.toByteArray());
        }
        ASSERT_EQ(reader.position(), packet.getData().size());
    }
}

TEST(PeerPacket, WithoutTheSessionNothingHappens)
{
    // The checks below hold only while nothing in this test process has created the session.
    ASSERT_EQ(CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns(), nullptr);
    // The bytes carry the command 0x0301, yet getCommondIns must answer -1, a value no 16-bit
    // command can have: without a session the packet is not kept.
    CPeerConnectivityWithOpIns::analysisPrepareIns(QByteArray::fromHex("03010000000001"));
    EXPECT_EQ(CPeerConnectivityWithOpIns::getCommondIns(), -1);
    EXPECT_EQ(CPeerConnectivityWithOpIns::analysisIntIns(4), 0u);
    EXPECT_TRUE(CPeerConnectivityWithOpIns::analysisStrIns().isNull());
    EXPECT_FALSE(CPeerConnectivityWithOpIns::packetSendIns());
    EXPECT_FALSE(CProtocolDisBase::ns2cProtocolDistribution(QVariant()));
}
