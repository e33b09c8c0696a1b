#include "platform/PropertyList.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QPoint>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <random>

using platform::PropertyList;

namespace {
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
    const QString path = testsupport::home() + "/t.plist";
    ASSERT_TRUE(PropertyList::writeFile(sample(), path));
    const auto r = testsupport::python(
        "import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
        "print(type(d['b']).__name__, type(d['i']).__name__, type(d['r']).__name__, d['neg'], d['big'], d['s'], d['d'].hex(), d['a'], d['nested'])",
        {path});
    ASSERT_EQ(r.exitCode, 0) << r.err.constData();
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
    EXPECT_EQ(m["when"].toDateTime(), QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc()));

    for (const QByteArray& bad : {QByteArray(), QByteArray("bplist00\x01\x02"), QByteArray("<plist><dict><key>a"),
                                  QByteArray("hello")})
        EXPECT_FALSE(PropertyList::parse(bad)) << bad.constData();
}

TEST(PropertyList, UnserialisableObjectWritesNothing)
{
    const QString path = testsupport::home() + "/keep.plist";
    ASSERT_TRUE(PropertyList::writeFile(QVariantList{1}, path));
    const QByteArray before = testsupport::readFile(path);
    EXPECT_FALSE(PropertyList::writeFile(QVariantList{QVariant(QPoint(1, 2))}, path));
    EXPECT_EQ(testsupport::readFile(path), before);
}

// Binary dates are seconds as a double: the milliseconds survive.
TEST(PropertyList, BinaryDatesKeepTheirMilliseconds)
{
    const QDateTime base(QDate(2026, 12, 15), QTime(12, 0), QTimeZone::utc());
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

QVariant damageSample()
{
    QVariantMap inner{{"k", QVariantList{1, 2, QStringLiteral("three")}}, {"when", QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc())}};
    QVariantList words;
    for (int i = 0; i < 40; ++i)
        words << QStringLiteral("word%1").arg(i);
    return QVariantMap{{"b", true}, {"i", 42}, {"big", qint64(1) << 40}, {"r", 0.25}, {"s", QStringLiteral("中文 text")},
                       {"d", QByteArray(300, '\x7f')}, {"words", words}, {"nested", inner}, {"more", QVariantList{inner, inner}}};
}

// A binary list of the given objects (each already encoded) with 4-byte
// offsets and references; object 0 is the top.
QByteArray binaryList(const QList<QByteArray>& objects, quint64 countInTrailer = ~0ull, quint64 top = 0)
{
    QByteArray out("bplist00");
    QByteArray offsets;
    for (const QByteArray& o : objects) {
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
    be64(countInTrailer == ~0ull ? quint64(objects.size()) : countInTrailer);
    be64(top);
    be64(tableAt);
    return out + trailer;
}

QByteArray arrayOf(std::initializer_list<quint32> refs)
{
    QByteArray o(1, char(0xA0 | refs.size()));
    for (quint32 r : refs)
        o += char(r >> 24), o += char(r >> 16), o += char(r >> 8), o += char(r);
    return o;
}

} // namespace

// Every reader of settings, key groups and peer messages goes through parse:
// damaged bytes must give nullopt or some value, never a crash or a hang.
TEST(PropertyListDamage, RandomlyDamagedListsNeverCrash)
{
    const unsigned seed = 20261215;
    std::mt19937 random(seed);
    auto below = [&random](qsizetype n) { return qsizetype(random() % quint32(qMax<qsizetype>(1, n))); };
    for (PropertyList::Format format : {PropertyList::Format::Binary, PropertyList::Format::Xml}) {
        const QByteArray whole = *PropertyList::serialize(damageSample(), format);
        ASSERT_TRUE(PropertyList::parse(whole));
        for (int run = 0; run < 1500; ++run) {
            QByteArray bytes = whole;
            switch (run % 5) {
            case 0: // a few bytes anywhere
                for (int i = 0, n = 1 + int(below(6)); i < n; ++i)
                    bytes[below(bytes.size())] = char(random());
                break;
            case 1: // the trailer and offset table (binary) or the tail (XML)
                for (int i = 0, n = 1 + int(below(4)); i < n; ++i)
                    bytes[bytes.size() - 1 - below(qMin<qsizetype>(bytes.size() - 8, 160))] = char(random());
                break;
            case 2: { // a run copied over another place
                const qsizetype length = 1 + below(64);
                bytes.replace(below(bytes.size() - length), length, whole.mid(below(whole.size() - length), length));
                break;
            }
            case 3: // a trailer field set to a huge or negative value
                if (format == PropertyList::Format::Binary) {
                    const qsizetype field = bytes.size() - 8 * (1 + below(3));
                    const quint64 v = random() % 2 ? ~0ull - below(4) : (quint64(1) << (8 + below(55)));
                    for (int b = 0; b < 8; ++b)
                        bytes[field + b] = char(v >> (56 - 8 * b));
                } else {
                    bytes.insert(below(bytes.size()), whole.mid(below(whole.size() - 200), 200).repeated(1 + int(below(20))));
                }
                break;
            default: // cut, and maybe a byte changed before the cut
                bytes.truncate(8 + below(bytes.size() - 8));
                if (random() % 2)
                    bytes[below(bytes.size())] = char(random());
                break;
            }
            SCOPED_TRACE(testing::Message() << "seed " << seed << " format " << int(format) << " run " << run);
            (void)PropertyList::parse(bytes);
        }
    }
}

TEST(PropertyListDamage, HostileStructuresAreRejectedOrBounded)
{
    const auto nested = [](int depth) {
        QList<QByteArray> chain;
        for (int i = 0; i < depth - 1; ++i)
            chain << arrayOf({quint32(i + 1)});
        return chain << arrayOf({});
    };
    const int deep = 100000;
    // Each array lists the next twice: 2^40 objects once expanded.
    QList<QByteArray> doubling;
    for (quint32 i = 0; i < 40; ++i)
        doubling << arrayOf({i + 1, i + 1});
    doubling << arrayOf({});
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
        EXPECT_FALSE(parsed.has_value());
    }
    // Nesting a person might write still reads.
    const int fair = 200;
    EXPECT_TRUE(PropertyList::parse(binaryList(nested(fair))));
    EXPECT_TRUE(PropertyList::parse("<plist version=\"1.0\">" + QByteArray("<array>").repeated(fair) + QByteArray("</array>").repeated(fair) + "</plist>"));
}
