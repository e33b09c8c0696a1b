#include "platform/core/TextScan.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <utility>

namespace TextScan = platform::TextScan;

namespace {

// Texts of every length around the scans' blocks (256 units), with the
// units sought at the edges of blocks and lanes, far apart and side by side,
// and units that differ from a newline by one bit.
std::vector<QString> sampleTexts()
{
    std::vector<QString> texts;
    for (int length : {0, 1, 7, 8, 9, 255, 256, 257, 511, 512, 513, 1000, 2048 + 3}) {
        for (int every : {1, 2, 7, 8, 13, 255, 256, 1001}) {
            QString s(length, QLatin1Char('a'));
            for (int i = every - 1; i < length; i += every)
                s[i] = QLatin1Char('\n');
            texts.push_back(s);
            // Units near a newline's value, and a newline in the high byte.
            QString t = s;
            for (int i = 0; i < length; i += 3)
                if (t[i] != QLatin1Char('\n'))
                    t[i] = QChar(i % 2 ? char16_t(0x0A0A) : char16_t(0x000B));
            texts.push_back(t);
        }
    }
    return texts;
}

std::pair<qsizetype, qsizetype> naiveAfter(const QString& s, qsizetype n)
{
    if (n <= 0)
        return {0, 0};
    qsizetype seen = 0;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i] == QLatin1Char('\n') && ++seen == n)
            return {i + 1, n};
    return {s.size(), seen};
}

} // namespace

// Counts and the end after the nth newline agree with a unit-by-unit scan,
// for every part of every sample (so that unaligned starts are covered).
TEST(TextScan, CountsAndFindsTheNthNewlineAsAUnitByUnitScan)
{
    for (const QString& s : sampleTexts()) {
        for (qsizetype from : {qsizetype(0), qsizetype(1), qsizetype(3)}) {
            if (from > s.size())
                continue;
            const QString part = s.mid(from);
            const qsizetype newlines = std::count(part.begin(), part.end(), QLatin1Char('\n'));
            ASSERT_EQ(TextScan::countNewlines(part), newlines) << part.size();
            ASSERT_EQ(TextScan::count(part, u'a'), std::count(part.begin(), part.end(), QLatin1Char('a')));
            for (qsizetype n : {qsizetype(-1), qsizetype(0), qsizetype(1), qsizetype(2), newlines / 2, newlines - 1,
                                newlines, newlines + 1}) {
                ASSERT_EQ(TextScan::afterNewlines(part, n), naiveAfter(part, n))
                    << "length " << part.size() << ", n " << n;
            }
        }
    }
}

// A unit of the set is found wherever it stands; a text without one is
// answered false, also where its units differ from one of the set by a bit.
TEST(TextScan, ContainsAnyFindsAUnitOfTheSetAnywhere)
{
    const char16_t set[] = {u'\r', 0x2028, 0x2029, 0xFDD0, 0xFDD1};
    for (int length : {0, 1, 7, 8, 9, 16, 17, 100}) {
        const QString plain(length, QChar(char16_t(0x2020)));
        EXPECT_FALSE(TextScan::containsAny(plain, set, 5)) << length;
        for (int at = 0; at < length; ++at) {
            for (char16_t u : set) {
                QString s = plain;
                s[at] = QChar(u);
                ASSERT_TRUE(TextScan::containsAny(s, set, 5)) << length << " " << at;
                ASSERT_FALSE(TextScan::containsAny(s, set, 0));
            }
        }
    }
    EXPECT_FALSE(TextScan::containsAny(QStringLiteral("line 1\nline 2\n"), set, 5));
}
