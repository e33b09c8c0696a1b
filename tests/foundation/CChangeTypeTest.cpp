/*
 * Checks the conversions between raw bytes, UTF-8, GB 18030, percent-encoded text and wide
 * strings. The tests call static functions and share no state, so their order does not matter.
 * Input that cannot be decoded must give a null result, which is kept distinct from a valid empty
 * one.
 */
#include "foundation/engine/CChangeType.h"

#include <gtest/gtest.h>

TEST(CChangeType, DecodersStopAtZeroAndRejectInvalidBytes)
{
    EXPECT_EQ(CChangeType::charToStrUtf8("abc\0def"), QStringLiteral("abc"));
    EXPECT_TRUE(CChangeType::charToStrUtf8("\xff\xfe").isNull());
    EXPECT_TRUE(CChangeType::charToStrUtf8("\xe4\xb8").isNull()); // truncated sequence
    EXPECT_EQ(CChangeType::charToStrUtf8(""), QStringLiteral(""));
    // Qt compares null and empty strings as equal, so the line above cannot tell them apart and
    // isNull is needed.
    EXPECT_FALSE(CChangeType::charToStrUtf8("").isNull());
    // "中文" in GB 18030, and the same bytes read as UTF-8 fail.
    EXPECT_EQ(CChangeType::charToStr("\xd6\xd0\xce\xc4"), QStringLiteral("中文"));
    EXPECT_TRUE(CChangeType::charToStrUtf8("\xd6\xd0\xce\xc4").isNull());
    EXPECT_TRUE(CChangeType::charToStr("\x81").isNull());
}

TEST(CChangeType, Gb18030RoundTripsAllOfUnicode)
{
    const QString text = QStringLiteral("中文 English é 😀 \u20ac");
    const QByteArray gb = CChangeType::utf8ToGbk(text);
    ASSERT_FALSE(gb.isNull());
    EXPECT_EQ(CChangeType::gbkToUtf8(gb), text.toUtf8());
    EXPECT_TRUE(CChangeType::gbkToUtf8(QByteArray("\x81\x30", 2)).isNull());
}

TEST(CChangeType, UrlEncoding)
{
    const std::pair<QString, QString> cases[] = {
        {"a/b c", "a%2Fb c"},
        {"é", "%C3%A9"},
        {"!*'();:@&=+$,/?%#[]", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D"},
        {"abc-_.~", "abc-_.~"},
        {"😀", "%F0%9F%98%80"},
    };
    // The pairs are run both ways, so encoding and decoding must be exact inverses for them.
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(CChangeType::URLEncodedString(in), out) << in.toStdString();
        EXPECT_EQ(CChangeType::URLDecodedString(out), in) << out.toStdString();
    }
    // Three ways to fail: digits that are not hexadecimal, a single digit, and a well-formed %ff
    // whose byte is not UTF-8.
    EXPECT_TRUE(CChangeType::URLDecodedString("%zz").isNull());
    EXPECT_TRUE(CChangeType::URLDecodedString("%4").isNull());
    EXPECT_TRUE(CChangeType::URLDecodedString("%ff").isNull());
}

TEST(CChangeType, ByteStringsAndWideForm)
{
    // fromLatin1 turns each byte into one character. UTF-8 is accepted first; d6 d0 is not valid
    // UTF-8 and is read as GB 18030.
    EXPECT_EQ(CChangeType::ascillStrToUtf8Str(QString::fromLatin1("\xc3\xa9")), QStringLiteral("é"));
    EXPECT_EQ(CChangeType::ascillStrToUtf8Str(QString::fromLatin1("\xd6\xd0")), QStringLiteral("中"));
    EXPECT_EQ(CChangeType::ascillStrToUtf8Str(QString::fromLatin1("ab\0cd", 5)), QStringLiteral("ab"));
    EXPECT_TRUE(CChangeType::getWCharFromString(QString()).empty());
    EXPECT_EQ(CChangeType::getWCharFromString(QStringLiteral("é😀")), std::wstring(L"é😀"));
}
