/*
 * Checks that property lists survive writing and reading in the binary and XML forms, agree with
 * Python's plistlib, and are refused when they cannot be held exactly. The first tests use
 * ordinary values and files; the damage tests build binary lists byte by byte from small encoders,
 * and XML lists from raw text. One table of crafted lists serves three tests: as a start for
 * random damage, for exact reading, and for writing back what was read. Values are compared
 * through a recursive helper that can be strict or lenient about integer widths.
 */
#include "platform/core/PropertyList.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QPoint>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using platform::PropertyList;

namespace {
// Holds booleans, integers on both sides of zero, one past 32 bits, a real, text beyond ASCII,
// bytes, a mixed list and an empty list inside a map.
QVariantMap sample()
{
    QVariantMap m;
    m["b"] = true;
    m["f"] = false;
    m["i"] = 42;
    m["neg"] = -7;
    m["big"] = qint64(1) << 40;
    m["r"] = 0.25;
    m["s"] = QStringLiteral("中文 text");
    // The length is given because the data begins with a zero byte, at which a C string would end.
    m["d"] = QByteArray("\x00\x01\x02", 3);
    m["a"] = QVariantList{1, QStringLiteral("x"), 1.5, false};
    m["nested"] = QVariantMap{{"k", QVariantList{}}};
    return m;
}
} // namespace

TEST(PropertyList, BinaryRoundTripKeepsExactTypes)
{
    const auto bytes = PropertyList::serialize(sample());
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->startsWith("bplist00"));
    const auto back = PropertyList::parse(*bytes);
    ASSERT_TRUE(back);
    const QVariantMap m = back->toMap();
    EXPECT_EQ(m["b"].typeId(), QMetaType::Bool);
    // The type matters as well as the value: 42 must come back as a 32-bit integer, not as a
    // 64-bit one or a double, and true as a Bool rather than 1.
    EXPECT_EQ(m["i"].typeId(), QMetaType::Int);
    EXPECT_EQ(m["r"].typeId(), QMetaType::Double);
    EXPECT_EQ(m["neg"].toInt(), -7);
    EXPECT_EQ(m["big"].toLongLong(), qint64(1) << 40);
    EXPECT_EQ(m["s"].toString(), QStringLiteral("中文 text"));
    EXPECT_EQ(m["d"].toByteArray(), QByteArray("\x00\x01\x02", 3));
    EXPECT_EQ(m["a"].toList().size(), 4);
}

TEST(PropertyList, PythonPlistlibReadsOurTypes)
{
    // The path is handed to the script as sys.argv[1].
    const QString path = testsupport::home() + "/t.plist";
    ASSERT_TRUE(PropertyList::writeFile(sample(), path));
    const auto r = testsupport::python(
        "import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
        "print(type(d['b']).__name__, type(d['i']).__name__, type(d['r']).__name__, d['neg'], d['big'], d['s'], d['d'].hex(), d['a'], d['nested'])",
        {path});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    // The three type names come first, then the values as Python prints them: 2^40 is
    // 1099511627776, and the bytes 0, 1, 2 are 000102 in hex.
    EXPECT_EQ(QString::fromUtf8(r.out).trimmed(),
              QStringLiteral("bool int float -7 1099511627776 中文 text 000102 [1, 'x', 1.5, False] {'k': []}"));
}

TEST(PropertyList, ReadsXmlWrittenByPlistlibAndRejectsGarbage)
{
    const QString path = testsupport::home() + "/x.plist";
    const auto r = testsupport::python(
        "import plistlib,sys,datetime\n"
        "plistlib.dump({'n':3,'t':True,'s':'é','when':datetime.datetime(2020,1,2,3,4,5)}, open(sys.argv[1],'wb'), fmt=plistlib.FMT_XML)",
        {path});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
    const auto v = PropertyList::readFile(path);
    ASSERT_TRUE(v);
    const QVariantMap m = v->toMap();
    EXPECT_EQ(m["n"].toInt(), 3);
    EXPECT_EQ(m["t"].typeId(), QMetaType::Bool);
    EXPECT_EQ(m["s"].toString(), QStringLiteral("é"));
    // plistlib writes a datetime without a zone as it stands with a Z behind it, so the same clock
    // time is expected in UTC.
    EXPECT_EQ(m["when"].toDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));

    // In turn: no bytes at all, a binary header without a usable trailer, XML that ends inside a
    // key, and text that is neither form.
    for (const QByteArray& bad : {QByteArray(), QByteArray("bplist00\x01\x02"), QByteArray("<plist><dict><key>a"),
                                  QByteArray("hello")})
        EXPECT_FALSE(PropertyList::parse(bad)) << bad.constData();
}

TEST(PropertyList, UnserialisableObjectWritesNothing)
{
    const QString path = testsupport::home() + "/keep.plist";
    // A good file is written first, so that the loop can tell a refused write that leaves the file
    // alone from one that has already emptied or replaced it.
    ASSERT_TRUE(PropertyList::writeFile(QVariantList{1}, path));
    const QByteArray before = testsupport::readFile(path);
    // libplist keeps dates as 32-bit seconds from 2001: 2100 would come back as
    // 1964; it cuts strings and keys at U+0000 and writes 2^64 - 1 as -1.
    const QVariant unwritable[] = {QPoint(1, 2), QDateTime(QDate(2100, 1, 1), QTime(0, 0), QTimeZone::utc()),
                                   QString::fromUtf16(u"a\0b", 3), QVariantMap{{QString::fromUtf16(u"k\0", 2), 1}},
                                   QString(QChar(0xDC00)), QVariant(~0ull)};
    // Each value sits inside a list, so the refusal has to come from walking the contents and not
    // just from looking at the top object.
    for (const QVariant& v : unwritable) {
        EXPECT_FALSE(PropertyList::writeFile(QVariantList{v}, path)) << v.typeName();
        EXPECT_EQ(testsupport::readFile(path), before);
    }
}

// Binary dates are seconds as a double: the milliseconds survive.
TEST(PropertyList, BinaryDatesKeepTheirMilliseconds)
{
    const QDateTime base(QDate(2026, 12, 15), QTime(12, 0), QTimeZone::utc());
    // Steps of 7 give 143 values from 0 to 994. Most thousandths have no exact double: near these
    // dates neighbouring doubles lie about 0.0000001 s apart, so the reader must round to the
    // nearest millisecond, as cutting off could turn 7 into 6.
    for (int ms = 0; ms < 1000; ms += 7) {
        const QDateTime when = base.addMSecs(ms);
        const auto bytes = PropertyList::serialize(QVariantMap{{"when", when}});
        ASSERT_TRUE(bytes);
        const auto back = PropertyList::parse(*bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->toMap()["when"].toDateTime().toMSecsSinceEpoch(), when.toMSecsSinceEpoch()) << ms;
    }
}

namespace {

// A larger value for the random damage. The 40 words and the 300 data bytes exceed the 14 that fit
// in a binary object's first byte, so their counts are stored as separate integers and can be
// damaged too.
QVariant damageSample()
{
    QVariantMap inner{{"k", QVariantList{1, 2, QStringLiteral("three")}}, {"when", QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc())}};
    QVariantList words;
    for (int i = 0; i < 40; ++i)
        words << QStringLiteral("word%1").arg(i);
    return QVariantMap{{"b", true}, {"i", 42}, {QStringLiteral("键"), QStringLiteral("值")}, {"big", qint64(1) << 40}, {"r", 0.25}, {"s", QStringLiteral("中文 text")},
                       {"d", QByteArray(300, '\x7f')}, {"words", words}, {"nested", inner}, {"more", QVariantList{inner, inner}}};
}

// A binary list of the given objects (each already encoded) with 4-byte
// offsets and references; object 0 is the top.
QByteArray binaryList(const QList<QByteArray>& objects, quint64 countInTrailer = ~0ull, quint64 top = 0)
{
    // The layout is the 8-byte header, the objects, one 4-byte offset for each object, and a
    // 32-byte trailer: six zero bytes, the width of an offset, the width of a reference, then the
    // object count, the top object and the position of the offset table. Numbers are stored with
    // the high byte first. Nothing is checked here, so callers can build broken lists.
    QByteArray out("bplist00");
    QByteArray offsets;
    for (const QByteArray& o : objects) {
        // The offset counts from the start of the file, so the first object is at 8, just after
        // the header.
        const quint32 at = quint32(out.size());
        offsets += char(at >> 24), offsets += char(at >> 16), offsets += char(at >> 8), offsets += char(at);
        out += o;
    }
    const quint64 tableAt = quint64(out.size());
    out += offsets;
    QByteArray trailer(6, '\0');
    trailer += char(4);
    trailer += char(4);
    auto be64 = [&trailer](quint64 v) { for (int s = 56; s >= 0; s -= 8) trailer += char(v >> s); };
    // The default of all ones stands for the true number of objects; other values go into the
    // trailer as given, even when they are wrong.
    be64(countInTrailer == ~0ull ? quint64(objects.size()) : countInTrailer);
    be64(top);
    be64(tableAt);
    return out + trailer;
}

// The low half of the first byte is the count, which works up to 14 items, since 15 means that a
// count follows. References 1 and 1 give A2 00000001 00000001, nine bytes.
QByteArray arrayOf(std::initializer_list<quint32> refs)
{
    QByteArray o(1, char(0xA0 | refs.size()));
    for (quint32 r : refs)
        o += char(r >> 24), o += char(r >> 16), o += char(r >> 8), o += char(r);
    return o;
}

// A dictionary of one key and its value, given as object references.
QByteArray dictOf(quint32 key, quint32 value)
{
    // D1 is a dictionary of one pair; the key's reference comes before the value's.
    QByteArray o(1, char(0xD1));
    for (quint32 r : {key, value})
        o += char(r >> 24), o += char(r >> 16), o += char(r >> 8), o += char(r);
    return o;
}

// For up to 14 characters, as the length shares the first byte with the type: "k" becomes 51 6B.
QByteArray ascii(const QByteArray& s) { return char(0x50 | s.size()) + s; }
// The count is in 16-bit units, not bytes, and the units come with the high byte first: D8 00 is
// one unit and gives 61 D8 00. Up to 14 units.
QByteArray utf16(const QByteArray& units) { return char(0x60 | (units.size() / 2)) + units; }
// Takes ints so that values above 0x7F and zero bytes can be listed plainly.
QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray o;
    for (int c : b)
        o += char(c);
    return o;
}
QByteArray be64(quint64 v)
{
    QByteArray o;
    for (int s = 56; s >= 0; s -= 8)
        o += char(v >> s);
    return o;
}
// Copies the bits rather than the value: 1.5 becomes 3F F8 followed by six zero bytes.
QByteArray doubleBits(double d)
{
    quint64 bits = 0;
    std::memcpy(&bits, &d, 8);
    return be64(bits);
}
// One object in a list of one: {"k": object}.
QByteArray keyed(const QByteArray& object) { return binaryList({dictOf(1, 2), ascii("k"), object}); }

// The body goes in as it is, without escaping, so that malformed elements reach the parser.
QByteArray xmlList(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}
QByteArray xmlKeyed(const QByteArray& value) { return xmlList("<dict><key>k</key>" + value + "</dict>"); }

QDateTime utc(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone::utc()); }

// The structural cases: each is either refused or read with exact types.
struct Crafted {
    const char* what;
    QByteArray bytes;
    // Empty means that parse must refuse the bytes.
    std::optional<QVariant> expected;
};
// The list with the U+0000 key must stay first, since a test checks the size of the front entry.
QList<Crafted> craftedLists()
{
    // Wraps an expected value the way keyed and xmlKeyed wrap the object, as {"k": value}.
    const auto k = [](const QVariant& v) { return std::optional<QVariant>(QVariantMap{{"k", v}}); };
    const std::optional<QVariant> no;
    // 72 bytes: {"\u0000": "default"}.
    const QByteArray nulKey = binaryList({dictOf(1, 2), utf16(QByteArray(2, '\0')), ascii("default")});
    // Some numbers worked out: dates count seconds from 2001, so 2100 is 36159 days * 86400 =
    // 3124137600, and 1901 is -36525 days. A 16-byte integer is a high and a low half: -7 has a
    // high half of all ones, while a high half of 1 is past 64 bits and refused. The bytes 3F C0
    // 00 00 are the real 1.5. In XML 010 is decimal ten, not octal, 0x10 is 16, and the base64
    // text AAEC holds the bytes 0, 1, 2.
    return {
        {"a UTF-16 key holding U+0000", nulKey, QVariantMap{{QString(QChar(0)), QStringLiteral("default")}}},
        {"the fuzzer's 53-byte list with the UTF-16 key \"\u00e9\\0\"",
         QByteArray::fromHex("62706c6973743030d101026200e900001001080b1000000000000001"
                             "01000000000000000300000000000000000000000000000012"),
         QVariantMap{{QString::fromUtf16(u"\u00e9\0", 2), 1}}},
        {"an ASCII key holding a NUL byte", binaryList({dictOf(1, 2), ascii(QByteArray("a\0b", 3)), ascii("v")}),
         QVariantMap{{QString::fromLatin1("a\0b", 3), QStringLiteral("v")}}},
        {"a key that is a lone surrogate", binaryList({dictOf(1, 2), utf16(bytes({0xD8, 0x00})), ascii("v")}),
         QVariantMap{{QString(QChar(0xD800)), QStringLiteral("v")}}},
        {"a key that is a number", binaryList({dictOf(1, 2), bytes({0x10, 5}), ascii("v")}), no},
        {"a key that is data", binaryList({dictOf(1, 2), bytes({0x41, 'x'}), ascii("v")}), no},
        {"a key that is the dictionary itself", binaryList({dictOf(0, 1), ascii("v")}), no},
        {"a key past the objects", binaryList({dictOf(9, 1), ascii("v")}), no},
        {"a string holding U+0000", keyed(utf16(bytes({0, 'a', 0, 0, 0, 'b'}))), k(QString::fromUtf16(u"a\0b", 3))},
        {"a UTF-16 string past the end", keyed(bytes({0x6F, 0x10, 0x7F, 0, 'a'})), no},
        {"a string whose length is not an integer", keyed(bytes({0x5F, 0x23, 0, 0, 0, 0, 0, 0, 0, 1})), no},
        {"a 128-bit integer of 2^64 - 1", keyed(char(0x14) + be64(0) + be64(~0ull)), k(QVariant(~0ull))},
        {"a 128-bit integer of -7", keyed(char(0x14) + be64(~0ull) + be64(quint64(-7))), k(-7)},
        {"a 128-bit integer past 64 bits", keyed(char(0x14) + be64(1) + be64(0)), no},
        {"a 128-bit integer below -2^63", keyed(char(0x14) + be64(~0ull) + be64(5)), no},
        {"an 8-byte integer of -2^63", keyed(char(0x13) + be64(1ull << 63)), k(QVariant(qint64(INT64_MIN)))},
        {"an integer of 32 bytes", keyed(char(0x15) + QByteArray(32, '\0')), no},
        {"an integer cut short", keyed(bytes({0x13, 1, 2})), no},
        {"a 4-byte real", keyed(bytes({0x22, 0x3F, 0xC0, 0, 0})), k(1.5)},
        {"a 1-byte real", keyed(bytes({0x20, 1})), no},
        {"a date in 2100", keyed(char(0x33) + doubleBits(3124137600.0)), k(utc(2100, 1, 1))},
        {"a date before 1901", keyed(char(0x33) + doubleBits(-3155760000.0)), k(utc(1901, 1, 1))},
        {"a date that is not a number", keyed(char(0x33) + doubleBits(std::nan(""))), no},
        {"a date at infinity", keyed(char(0x33) + doubleBits(HUGE_VAL)), no},
        {"a date of 4 bytes", keyed(bytes({0x32, 0x3F, 0xC0, 0, 0})), no},
        {"a UID", keyed(bytes({0x80, 5})), k(QVariant(qint64(5)))},
        {"a UID past 32 bits", keyed(char(0x87) + be64(1ull << 32)), no},
        {"a UID of 16 bytes", keyed(char(0x8F) + QByteArray(16, '\1')), no},
        {"a UID cut short", keyed(bytes({0x83, 1})), no},
        {"data past the end", keyed(bytes({0x4F, 0x10, 0x7F, 'x'})), no},
        {"a null object", keyed(bytes({0x00})), no},
        {"a fill byte", keyed(bytes({0x0F})), no},
        {"an ordered set", keyed(bytes({0xB0})), no},
        {"an unknown type", keyed(bytes({0x70})), no},
        {"a set read as an array", keyed(bytes({0xC1, 0, 0, 0, 1})), k(QVariantList{QStringLiteral("k")})},
        {"a scalar at the top", binaryList({bytes({0x10, 5})}), QVariant(5)},

        {"an XML key holding &#0;", xmlList("<dict><key>a&#0;b</key><string>v</string></dict>"), no},
        {"an XML key holding a NUL byte", xmlList(QByteArray("<dict><key>a") + '\0' + "b</key><string>v</string></dict>"), no},
        {"an XML key without a value", xmlList("<dict><key>a</key></dict>"), no},
        {"an XML value without a key", xmlList("<dict><string>v</string></dict>"), no},
        {"an XML key in an array", xmlList("<array><key>a</key></array>"), no},
        {"XML integer 2^64 - 1", xmlKeyed("<integer>18446744073709551615</integer>"), k(QVariant(~0ull))},
        {"XML integer 2^64", xmlKeyed("<integer>18446744073709551616</integer>"), no},
        {"XML integer -2^63", xmlKeyed("<integer>-9223372036854775808</integer>"), k(QVariant(qint64(INT64_MIN)))},
        {"XML integer below -2^63", xmlKeyed("<integer>-9223372036854775809</integer>"), no},
        {"XML integer with a leading zero", xmlKeyed("<integer> 010 </integer>"), k(10)},
        {"XML hexadecimal integer", xmlKeyed("<integer>0x10</integer>"), k(16)},
        {"XML integer that is text", xmlKeyed("<integer>ten</integer>"), no},
        {"XML empty integer", xmlKeyed("<integer/>"), no},
        {"XML real that is text", xmlKeyed("<real>half</real>"), no},
        {"XML real at infinity", xmlKeyed("<real>-infinity</real>"), k(-HUGE_VAL)},
        {"XML date in 2100", xmlKeyed("<date>2100-01-01T00:00:00Z</date>"), k(utc(2100, 1, 1))},
        {"XML date in month 13", xmlKeyed("<date>2020-13-01T00:00:00Z</date>"), no},
        {"XML date that is text", xmlKeyed("<date>today</date>"), no},
        {"XML data that is not base64", xmlKeyed("<data>!!*</data>"), no},
        {"XML data across lines", xmlKeyed("<data>\n\tAAEC\n\t</data>"), k(QByteArray("\0\1\2", 3))},
        {"XML element inside a string", xmlKeyed("<string>a<b/>c</string>"), no},
        {"XML unknown element", xmlKeyed("<thing/>"), no},
        {"XML entity declaration", "<!DOCTYPE plist [<!ENTITY e \"x\">]>" + xmlKeyed("<string>&e;</string>"), no},
        {"XML two top objects", xmlList("<array/><array/>"), no},
        {"XML text between elements", xmlList("<array>x<true/></array>"), no},
    };
}

// Same value all the way down: the same types, or with `integersByValue`
// integers equal by value whatever their width (as a reader gives them back).
bool sameValue(const QVariant& a, const QVariant& b, bool integersByValue)
{
    const auto integer = [](const QVariant& v) {
        const int t = v.typeId();
        return t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::ULongLong;
    };
    // Decimal text compares across widths and signs without a cast: a 32-bit 5 equals a 64-bit 5,
    // but 2^64 - 1 does not equal -1, as it would after a cast to a signed type.
    if (integersByValue && integer(a) && integer(b))
        return a.toString() == b.toString();
    if (a.typeId() != b.typeId())
        return false;
    if (a.typeId() == QMetaType::QVariantMap) {
        const QVariantMap x = a.toMap(), y = b.toMap();
        // With equal keys, y.value below finds an entry and cannot fall back to an empty default.
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.cbegin(); it != x.cend(); ++it)
            if (!sameValue(it.value(), y.value(it.key()), integersByValue))
                return false;
        return true;
    }
    if (a.typeId() == QMetaType::QVariantList) {
        const QVariantList x = a.toList(), y = b.toList();
        // Checked first, so that the index stays inside y.
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameValue(x[i], y[i], integersByValue))
                return false;
        return true;
    }
    // NaN is unequal to itself, so two of them are matched by hand.
    if (a.typeId() == QMetaType::Double && std::isnan(a.toDouble()))
        return std::isnan(b.toDouble());
    return a == b;
}

} // namespace

// Every reader of settings, key groups and peer messages goes through parse:
// damaged bytes must give nullopt or some value, never a crash or a hang.
// The damage starts from a written sample and from each crafted list.
TEST(PropertyListDamage, RandomlyDamagedListsNeverCrash)
{
    // A fixed seed gives the same damage on each run, so a failure can be repeated.
    const unsigned seed = 20261215;
    std::mt19937 random(seed);
    // A number from 0 to n - 1. For n of zero or less it gives 0, which avoids a division by zero
    // with short lists.
    auto below = [&random](qsizetype n) { return qsizetype(random() % quint32(qMax<qsizetype>(1, n))); };
    QList<QPair<QByteArray, int>> starts;
    for (PropertyList::Format format : {PropertyList::Format::Binary, PropertyList::Format::Xml}) {
        const QByteArray whole = *PropertyList::serialize(damageSample(), format);
        // The undamaged sample has to parse; otherwise the damage would only test the refusal of
        // something already bad.
        ASSERT_TRUE(PropertyList::parse(whole));
        // Shared among the five kinds of damage below: 300 runs of each for a written sample, and
        // 40 of each for a crafted list with its 200.
        starts.append({whole, 1500});
    }
    for (const Crafted& c : craftedLists())
        starts.append({c.bytes, 200});
    for (const auto& [whole, runs] : starts) {
        const bool binary = whole.startsWith("bplist00");
        for (int run = 0; run < runs; ++run) {
            QByteArray bytes = whole;
            switch (run % 5) {
            case 0: // a few bytes anywhere
                for (int i = 0, n = 1 + int(below(6)); i < n; ++i)
                    bytes[below(bytes.size())] = char(random());
                break;
            case 1: // the trailer and offset table (binary) or the tail (XML)
                // Changes one to four of the last 160 bytes. In a binary list those are the 32 of
                // the trailer and up to 128 before it. The bound of size - 8 spares the header, so
                // the parser still takes the bytes for a binary list.
                for (int i = 0, n = 1 + int(below(4)); i < n; ++i)
                    bytes[bytes.size() - 1 - below(qMin<qsizetype>(bytes.size() - 8, 160))] = char(random());
                break;
            case 2: { // a run copied over another place
                // At most 64 bytes and at least one less than the whole, which leaves a choice of
                // places even in a short list.
                const qsizetype length = 1 + below(qMin<qsizetype>(64, whole.size() - 1));
                // The copy has the length of what it replaces, so the objects, the table and the
                // trailer stay where they were.
                bytes.replace(below(bytes.size() - length), length, whole.mid(below(whole.size() - length), length));
                break;
            }
            case 3: // a trailer field set to a huge or negative value
                if (binary) {
                    // The last three 8-byte numbers: 0 picks the position of the table, 1 the top
                    // object, 2 the object count.
                    const qsizetype field = bytes.size() - 8 * (1 + below(3));
                    // Either one of the four largest values, which are -1 to -4 when read as
                    // signed, or a power of two from 2^8 to 2^62. Such values can overflow a sum
                    // or product used as a bounds check.
                    const quint64 v = random() % 2 ? ~0ull - below(4) : (quint64(1) << (8 + below(55)));
                    for (int b = 0; b < 8; ++b)
                        bytes[field + b] = char(v >> (56 - 8 * b));
                } else {
                    // XML has no trailer, so a piece of up to 200 bytes is put in 1 to 20 times
                    // over, which unbalances and repeats elements. For a text under 200 bytes the
                    // piece is the whole of it.
                    bytes.insert(below(bytes.size()), whole.mid(below(whole.size() - 200), 200).repeated(1 + int(below(20))));
                }
                break;
            default: // cut, and maybe a byte changed before the cut
                // Keeps at least the first 8 bytes, so a cut binary list is still recognised by
                // its header.
                bytes.truncate(8 + below(bytes.size() - 8));
                if (random() % 2)
                    bytes[below(bytes.size())] = char(random());
                break;
            }
            // All runs draw from one generator, so repeating a failing run means going through
            // those before it.
            SCOPED_TRACE(testing::Message() << "seed " << seed << " start " << whole.left(40).toHex().constData() << " run " << run);
            // What was read can be written again.
            if (const auto parsed = PropertyList::parse(bytes))
                (void)PropertyList::serialize(*parsed);
        }
    }
}

// Damaged objects of every type in both formats: refused, or read with the
// exact value and type.
TEST(PropertyListDamage, CraftedObjectsAreRefusedOrReadExactly)
{
    for (const Crafted& c : craftedLists()) {
        SCOPED_TRACE(c.what);
        const auto parsed = PropertyList::parse(c.bytes);
        EXPECT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed && c.expected) {
            // Strict about types: a 64-bit 5 where a 32-bit one is expected fails.
            EXPECT_TRUE(sameValue(*parsed, *c.expected, false)) << parsed->toString().toStdString();
        }
    }
    // Pins the layout made by binaryList: header 8, dictionary 9, key 3, value 8, three offsets 12
    // and trailer 32 make 72.
    EXPECT_EQ(craftedLists().front().bytes.size(), 72);
}

// What was read is written back equal in both formats, or the writer
// refuses it: a settings file saved from it must read at the next start.
TEST(PropertyListDamage, WhatIsReadWritesBackEqualOrIsRefused)
{
    // A copy, so that one more list can be added for this test alone. The expected values are not
    // looked at here; what parse returned is the measure.
    QList<Crafted> lists = craftedLists();
    // Found by the fuzzer: a UTF-16 string holding U+FFFF, which XML cannot hold.
    lists.append({"the fuzzer's list whose written copy did not read",
                  QByteArray::fromHex("62706c6973743030db011b030405060708090a0b0c0d0e0f141516171c1d1e5362696751645166546c697374516e546e"
                                      "616d65536e6567566e65737465645172513c212d2d656e1300000100000000004300010208a310111210015374776fa1"
                                      "1323400800000072000000102a57546172ff6eff13656c76ffffff62516323400cffffff2bef0000093441c1deca9200"
                                      "8000081f23555555555555555555555555555555ffff475054a955595b5f6172ff6efe13656c76ffffff625155555555"
                                      "555555ff616a6c747d800000000101000000000000001f0000000000000000000000000000009c"),
                  std::nullopt});
    for (const Crafted& c : lists) {
        SCOPED_TRACE(c.what);
        const auto parsed = PropertyList::parse(c.bytes);
        if (!parsed)
            continue;
        for (PropertyList::Format format : {PropertyList::Format::Binary, PropertyList::Format::Xml}) {
            const auto written = PropertyList::serialize(*parsed, format);
            // Refusing is allowed, as one form may hold what the other cannot. A list that was
            // written but cannot be read, or reads differently, is the failure.
            if (!written)
                continue;
            const auto back = PropertyList::parse(*written);
            ASSERT_TRUE(back) << (format == PropertyList::Format::Xml ? "XML " : "binary ") << written->left(300).constData();
            // Integers are compared by value here: a UID is read as a 64-bit 5, while a small
            // plain integer is read as a 32-bit one, so the width may change on the way.
            EXPECT_TRUE(sameValue(*parsed, *back, true)) << (format == PropertyList::Format::Xml ? "XML " : "binary ") << written->left(300).constData();
        }
    }
}

TEST(PropertyListDamage, HostileStructuresAreRejectedOrBounded)
{
    // A chain in which object i holds only object i + 1 and the last is empty: a depth of 3 gives
    // two arrays of one item and then an empty one.
    const auto nested = [](int depth) {
        QList<QByteArray> chain;
        for (int i = 0; i < depth - 1; ++i)
            chain << arrayOf({quint32(i + 1)});
        return chain << arrayOf({});
    };
    // Deep enough that a parser calling itself for each level without a limit could run out of
    // stack.
    const int deep = 100000;
    // Each array lists the next twice: 2^40 objects once expanded.
    QList<QByteArray> doubling;
    // Only 41 objects in 565 bytes, without any cycle, so a check for loops alone does not catch
    // it: the work itself has to be bounded.
    for (quint32 i = 0; i < 40; ++i)
        doubling << arrayOf({i + 1, i + 1});
    doubling << arrayOf({});
    // Cycles, references and counts that point outside the file, lengths far beyond the data, and
    // depth. In the case of the top object the count of ~0ull asks binaryList for the true one, so
    // only the top is wrong.
    const struct {
        const char* what;
        QByteArray bytes;
    } hostile[] = {
        {"an array holding itself", binaryList({arrayOf({0})})},
        {"two arrays holding each other", binaryList({arrayOf({1}), arrayOf({0})})},
        {"a reference past the objects", binaryList({arrayOf({7})})},
        {"a count of objects past the table", binaryList({arrayOf({})}, 1ull << 40)},
        {"a top object past the table", binaryList({arrayOf({})}, ~0ull, 5)},
        {"an array claiming 2^31 items", binaryList({QByteArray("\xAF\x13\x7F\xFF\xFF\xFF", 6)})},
        {"a string claiming 2^62 bytes", binaryList({QByteArray("\x5F\x13\x3F\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 10)})},
        {"deeply nested binary arrays", binaryList(nested(deep))},
        {"arrays sharing their items twice over", binaryList(doubling)},
        {"deeply nested XML arrays", "<plist version=\"1.0\">" + QByteArray("<array>").repeated(deep) + QByteArray("</array>").repeated(deep) + "</plist>"},
        {"deeply nested XML dicts", "<plist version=\"1.0\">" + QByteArray("<dict><key>k</key>").repeated(deep) + QByteArray("</dict>").repeated(deep) + "</plist>"},
    };
    for (const auto& h : hostile) {
        SCOPED_TRACE(h.what);
        const auto parsed = PropertyList::parse(h.bytes);
        // A refusal is expected for all of them; a value cut down to some limit would not pass.
        EXPECT_FALSE(parsed.has_value());
    }
    // Nesting a person might write still reads.
    const int fair = 200;
    // Together with the refusals above this puts the depth limit somewhere from 200 up to below
    // 100000 in both forms, so a change of the limit has to stay within that.
    EXPECT_TRUE(PropertyList::parse(binaryList(nested(fair))));
    EXPECT_TRUE(PropertyList::parse("<plist version=\"1.0\">" + QByteArray("<array>").repeated(fair) + QByteArray("</array>").repeated(fair) + "</plist>"));
}
