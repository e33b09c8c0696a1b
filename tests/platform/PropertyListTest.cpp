#include "platform/PropertyList.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QPoint>
#include <QTimeZone>
#include <gtest/gtest.h>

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
