// The emoji lists and their code accessors, and the conversion between
// Unicode emoji and the older private-use codes.
#include "tests/support/TestSupport.h"
#include "tools/Emoji.h"
#include "tools/EmojiEmoticons.h"
#include "tools/EmojiMapSymbols.h"
#include "tools/EmojiPictographs.h"
#include "tools/EmojiTransport.h"
#include "tools/SREmojiConvertor.h"

#include <QSet>

#include <utility>

#include <gtest/gtest.h>

namespace {

// Checks the emoji lists, the accessor names with their codes, and the converter against
// expectations spelled as code points rather than pasted characters. Small helpers turn code
// points into strings and back. The list tests go through Emoji, the accessor tests ask the four
// groups directly, and the converter tests look first at the table and then at whole texts. Rows
// of cases drive most checks, traced so that a failure names its row. One test runs Python, whose
// Unicode database supplies the expected names.
QString emojiOf(char32_t cp)
{
    // A code point above 0xFFFF becomes a surrogate pair, so the string may hold two units:
    // 0x1F600 gives 0xD83D 0xDE00.
    return QString::fromUcs4(&cp, 1);
}

// Serves flags above all, since a flag is two regional indicators in a row: {0x1F1EF, 0x1F1F5}
// gives one string of four UTF-16 units.
QString emojiOf(std::initializer_list<char32_t> cps)
{
    QString out;
    for (char32_t cp : cps)
        out += emojiOf(cp);
    return out;
}

// Decodes surrogate pairs before picking, so the answer is a whole character and not its first
// half. An empty string gives 0 instead of failing.
char32_t firstCodePoint(const QString& s)
{
    return s.toUcs4().value(0);
}

TEST(EmojiTables, ListsHoldTheirCodePointsInOrder)
{
    // The code points in holds and lacks sit mostly beside gaps, where a wrong range would show.
    // The counts follow from the ranges: type 1 is 0x1F600 to 0x1F640, 65 entries, plus 0x1F645 to
    // 0x1F64F, 11 more, which makes 76.
    const struct {
        int type;
        qsizetype count;
        char32_t first, last;
        QList<char32_t> holds, lacks;
    } cases[] = {
        {1, 76, 0x1F600, 0x1F64F, {0x1F640, 0x1F645}, {0x1F641, 0x1F644}},
        {2, 345, 0x1F300, 0x1F4FC, {0x1F43E, 0x1F440, 0x1F567, 0x1F6C5}, {0x1F43F, 0x1F441, 0x1F4F8, 0x1F540}},
        {3, 217, 0x1F330, 0x1F53D, {0x1F337, 0x1F3C6, 0x1F3F0}, {0x1F336, 0x1F3C5, 0x1F300}},
        {4, 37, 0x1F680, 0x1F6A4, {}, {0x1F6A5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        const QStringList* list = Emoji::oneTypeEmojis(c.type);
        // The list is dereferenced from here on, so a null one must end the test.
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->size(), c.count);
        EXPECT_EQ(firstCodePoint(list->first()), c.first);
        EXPECT_EQ(firstCodePoint(list->last()), c.last);
        for (char32_t cp : c.holds)
            EXPECT_TRUE(list->contains(emojiOf(cp))) << std::hex << uint(cp);
        for (char32_t cp : c.lacks)
            EXPECT_FALSE(list->contains(emojiOf(cp))) << std::hex << uint(cp);
        // A set drops repeats, so equal sizes mean that no emoji is listed twice.
        EXPECT_EQ(QSet<QString>(list->begin(), list->end()).size(), list->size());
    }
    // Emoticons skip U+1F641-U+1F644 and run on at U+1F645.
    const QStringList& emoticons = Emoji::getEmoji()->emojiEmoticons();
    // The list starts at 0x1F600, so index 64 is 0x1F600 + 0x40, the last entry before the gap.
    EXPECT_EQ(firstCodePoint(emoticons.at(64)), 0x1F640u);
    EXPECT_EQ(firstCodePoint(emoticons.at(65)), 0x1F645u);
    // Valid types run from 1 to 4; the numbers on either side give null, not an empty list.
    EXPECT_EQ(Emoji::oneTypeEmojis(0), nullptr);
    EXPECT_EQ(Emoji::oneTypeEmojis(5), nullptr);
}

TEST(EmojiTables, CharacterFromCodeAndTheSharedHolder)
{
    // 0x10000 is the first code point that needs a surrogate pair, so the lower edge of pair
    // building is covered as well as ordinary emoji.
    for (char32_t cp : {0x10000u, 0x1F600u, 0x1F6C5u, 0x3FFFFu})
        EXPECT_EQ(Emoji::emojiWithCode(cp), emojiOf(cp)) << std::hex << uint(cp);
    Emoji* first = Emoji::getEmoji();
    EXPECT_EQ(Emoji::getEmoji(), first);
    // The holder is asked for again after the clearing and must come back with its list filled.
    // The pointer in first is not used past this point.
    Emoji::clearEmoji();
    EXPECT_EQ(Emoji::getEmoji()->emojiTransport().size(), 37);
}

TEST(EmojiTables, AccessorsAnswerCodesByUnicodeName)
{
    // The groups share no object here, only functions of the same shape, so pointers to them let
    // one loop serve all four. An answer is a U and eight hex digits: 0x1F680 is written
    // U0001F680.
    const struct {
        QStringList (*names)();
        QString (*code)(const QString&);
        qsizetype count;
        const char* name;
        const char* answer;
    } cases[] = {
        {EmojiEmoticons::accessorNames, EmojiEmoticons::code, 76, "grinningFace", "U0001F600"},
        {EmojiEmoticons::accessorNames, EmojiEmoticons::code, 76, "cyclone", ""},
        {EmojiMapSymbols::accessorNames, EmojiMapSymbols::code, 33, "bath", "U0001F6C0"},
        {EmojiPictographs::accessorNames, EmojiPictographs::code, 533, "cyclone", "U0001F300"},
        {EmojiPictographs::accessorNames, EmojiPictographs::code, 533, "jackOLantern", "U0001F383"},
        {EmojiPictographs::accessorNames, EmojiPictographs::code, 533, "tShirt", "U0001F455"},
        {EmojiPictographs::accessorNames, EmojiPictographs::code, 533, "circledCrossPommee", "U0001F540"},
        {EmojiTransport::accessorNames, EmojiTransport::code, 37, "rocket", "U0001F680"},
        {EmojiTransport::accessorNames, EmojiTransport::code, 37, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.names().size(), c.count);
        EXPECT_EQ(c.code(QString::fromLatin1(c.name)), QString::fromLatin1(c.answer));
    }
}

// Builds codes and ours in step, so that index i means the same character in both and in Python's
// reply. This holds only while codePoints walks the ranges in the order accessorNames uses.
TEST(EmojiTables, EveryAccessorNameIsTheCamelCaseOfTheUnicodeName)
{
    // Python's own Unicode database names each code point.
    const std::pair<EmojiAccessors::Ranges, QStringList> groups[] = {
        {EmojiEmoticons::accessorRanges(), EmojiEmoticons::accessorNames()},
        {EmojiMapSymbols::accessorRanges(), EmojiMapSymbols::accessorNames()},
        {EmojiPictographs::accessorRanges(), EmojiPictographs::accessorNames()},
        {EmojiTransport::accessorRanges(), EmojiTransport::accessorNames()},
    };
    QStringList codes;
    QStringList ours;
    for (const auto& [ranges, names] : groups) {
        // Plain hex without a prefix, which the script reads back with int(h, 16).
        for (char32_t cp : EmojiAccessors::codePoints(ranges))
            codes << QString::number(uint(cp), 16);
        ours += names;
    }
    // The script splits each name at spaces and hyphens, keeps the first word in lower case and
    // capitalises the rest: JACK-O-LANTERN becomes jackOLantern, and T-SHIRT becomes tShirt.
    const auto result = testsupport::python(QStringLiteral(R"(
import sys, unicodedata, re
for h in sys.stdin.read().split():
    words = re.split('[ -]+', unicodedata.name(chr(int(h, 16))).lower())
    print(words[0] + ''.join(w.capitalize() for w in words[1:]))
)"),
                                            {}, codes.join(QLatin1Char(' ')).toLatin1());
    // Python raises an error for a code point without a name and exits with a failure, so its
    // error text is shown here before any names are compared.
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QStringList theirs = QString::fromLatin1(result.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The loop below indexes both lists with i, so the lengths must agree first.
    ASSERT_EQ(theirs.size(), ours.size());
    for (qsizetype i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], theirs[i]) << codes[i].toStdString();
}

TEST(EmojiConvertor, TableHoldsTheOlderCodesOnceEachInOrder)
{
    const SREmojiConvertor* conv = SREmojiConvertor::getSREmojiConvertor();
    ASSERT_EQ(conv->map().size(), 456);
    const QStringList older = conv->emojis4();
    const QStringList newer = conv->emojis5();
    // The expected set is built as six blocks minus their holes. The blocks hold 90, 90, 83, 77,
    // 76 and 54 codes, 470 together; four single codes and a run of ten are taken out, which
    // leaves the 456 of the map.
    QSet<char32_t> expected;
    const std::pair<char32_t, char32_t> blocks[] = {{0xE001, 0xE05A}, {0xE101, 0xE15A}, {0xE201, 0xE253},
                                                    {0xE301, 0xE34D}, {0xE401, 0xE44C}, {0xE501, 0xE536}};
    for (const auto& [first, last] : blocks)
        for (char32_t c = first; c <= last; ++c)
            expected << c;
    for (char32_t gone : {0xE210u, 0xE24Eu, 0xE24Fu, 0xE50Au})
        expected.remove(gone);
    for (char32_t c = 0xE21C; c <= 0xE225; ++c)
        expected.remove(c);
    QSet<char32_t> present;
    for (const QString& o : older) {
        // The private-use codes fit in one UTF-16 unit, so at(0) below reads the whole code.
        ASSERT_EQ(o.size(), 1);
        present << o.at(0).unicode();
    }
    EXPECT_EQ(present, expected);
    // A newer form listed twice would leave the way down to the older codes ambiguous.
    EXPECT_EQ(QSet<QString>(newer.begin(), newer.end()).size(), newer.size());
    // Ascending by the first code point of the newer form; the ten flags
    // in the order of their letters.
    QStringList flags;
    for (qsizetype i = 1; i < newer.size(); ++i)
        EXPECT_LE(firstCodePoint(newer[i - 1]), firstCodePoint(newer[i])) << i;
    // Counting code points and not units matters here: a single emoji above 0xFFFF has two units
    // but one code point, while a flag has two code points.
    for (const QString& n : newer)
        if (n.toUcs4().size() == 2)
            flags << n;
    // Two letters for each flag, read at 2f and 2f + 1. For f = 6 they are J and P, which lie 9
    // and 15 past A and give 0x1F1EF and 0x1F1F5.
    const QString letters = QStringLiteral("CNDEESFRGBITJPKRRUUS");
    ASSERT_EQ(flags.size(), 10);
    for (int f = 0; f < 10; ++f)
        EXPECT_EQ(flags[f], emojiOf({char32_t(0x1F1E6 + letters[2 * f].unicode() - 'A'),
                                     char32_t(0x1F1E6 + letters[2 * f + 1].unicode() - 'A')}));
    // Rows that tell a right table from a shifted one.
    const struct {
        QString newer;
        char32_t older;
    } rows[] = {{emojiOf(0x2196), 0xE237},  {emojiOf(0x2600), 0xE04A},
                {emojiOf(0x2601), 0xE049},  {emojiOf(0x1F374), 0xE043},
                {emojiOf({0x1F1EF, 0x1F1F5}), 0xE50B}, {emojiOf(0x1F6C0), 0xE13F}};
    for (const auto& r : rows)
        EXPECT_EQ(conv->emoji5To4(r.newer), QString(QChar(char16_t(r.older))));
    EXPECT_EQ(newer.first(), emojiOf(0x2196));
    EXPECT_EQ(newer.last(), emojiOf(0x1F6C0));
}

TEST(EmojiConvertor, ConvertsTextsBothWays)
{
    const SREmojiConvertor* conv = SREmojiConvertor::getSREmojiConvertor();
    const QString japan = emojiOf({0x1F1EF, 0x1F1F5});
    const QString sun = emojiOf(0x2600);
    const QChar e50b(char16_t(0xE50B));
    const QChar e04a(char16_t(0xE04A));
    const struct {
        const char* what;
        QString newer;
        QString older;
    } cases[] = {
        {"empty", QString(), QString()},
        {"plain text", QStringLiteral("print('hi')\n"), QStringLiteral("print('hi')\n")},
        {"flag", QStringLiteral("Go ") + japan + QStringLiteral("!"),
         QStringLiteral("Go ") + e50b + QStringLiteral("!")},
        // The variation selector stays where it was.
        {"variation selector", sun + QChar(0xFE0F) + QStringLiteral("x"),
         QString(e04a) + QChar(0xFE0F) + QStringLiteral("x")},
        {"Chinese around", QStringLiteral("天气") + sun + QStringLiteral("好"),
         QStringLiteral("天气") + e04a + QStringLiteral("好")},
        // France then the United States: the middle letters R U are not
        // the flag of Russia.
        {"neighbouring flags", emojiOf({0x1F1EB, 0x1F1F7, 0x1F1FA, 0x1F1F8}),
         QString(QChar(char16_t(0xE50D))) + QChar(char16_t(0xE50C))},
        // Not in the table: a keycap, a newer emoji, an unpaired regional
        // indicator, the private-use code the table leaves out.
        {"keycap", QStringLiteral("1") + QChar(0xFE0F) + QChar(0x20E3),
         QStringLiteral("1") + QChar(0xFE0F) + QChar(0x20E3)},
        {"newer emoji", emojiOf(0x1F984), emojiOf(0x1F984)},
        {"lone regional indicator", emojiOf(0x1F1EF) + QStringLiteral("a"),
         emojiOf(0x1F1EF) + QStringLiteral("a")},
    };
    // Each row runs in both directions, so text outside the table has to pass unchanged both ways.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(conv->emoji5To4(c.newer), c.older);
        EXPECT_EQ(conv->emoji4To5(c.older), c.newer);
    }
    // Halves of a surrogate pair on their own are kept.
    const QString halves = QString(QChar(char16_t(0xD83D))) + QStringLiteral("x") + QChar(char16_t(0xDE00));
    EXPECT_EQ(conv->emoji5To4(halves), halves);
    EXPECT_EQ(conv->emoji4To5(QString(QChar(char16_t(0xE50A)))), QString(QChar(char16_t(0xE50A))));
    // Every table emoji in one text: there and back again.
    const QString all = conv->emojis5().join(QStringLiteral(" "));
    const QString down = conv->emoji5To4(all);
    EXPECT_EQ(down, conv->emojis4().join(QStringLiteral(" ")));
    EXPECT_EQ(conv->emoji4To5(down), all);
    // The static shortcut must give the same answer as the instance.
    EXPECT_EQ(SREmojiConvertor::sharedEmoji5To4(japan), QString(e50b));
}

} // namespace
