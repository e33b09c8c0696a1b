// Theme strings and theme records: reading, writing, the built-in records.
#include "foundation/engine/CColorValues.h"
#include "foundation/engine/CFontNames.h"
#include "themes/engine/COneColorData.h"
#include "themes/engine/COneThemeData.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Checks how a theme string of 16 fields, parted by single semicolons, and the record that wraps
// it with an identifier, a name and a time are read and written back. The tests take built-in
// records whole, or swap one field through defaultThemeWith to probe a single reading rule, then
// go on to refused input and to a page of several records. Colours are compared as "r,g,b" text
// made by rgbOf.
QString rgbOf(const QColor& c)
{
    return CColorValues::getRGBStrFromUIColor(c);
}

// The built-in phone theme 5 with one field replaced.
QString defaultThemeWith(int field, const QString& value)
{
    // Part 2 of a record "id;;name;;theme;;time" is the theme string, and splitting that on ";"
    // gives fields 0 to 15. Cutting on ";;" works only while no theme field is empty.
    QStringList f = COneColorData::builtInThemeRecord(5, false).split(QStringLiteral(";;"))[2].split(';');
    f[field] = value;
    return f.join(';');
}

} // namespace

TEST(ThemeRecords, BuiltInRecordsRoundTripOnBothDevices)
{
    const QString fallback = CFontNames::systemFontName();
    for (bool pad : {false, true}) {
        for (int id = 1; id <= 5; ++id) {
            const QString record = COneColorData::builtInThemeRecord(id, pad);
            const auto d = COneColorData::generalOneColorData(record);
            ASSERT_TRUE(d) << id << pad;
            EXPECT_EQ(d->theId, id);
            EXPECT_EQ(d->allDatas, record);
            EXPECT_FALSE(d->name.isEmpty());
            EXPECT_TRUE(d->time.startsWith("2014-1"));
            const COneThemeData& t = *d->oneThemeData;
            // The named font is missing here: both fonts fall back to the system font.
            EXPECT_EQ(t.interfaceFontName, fallback);
            EXPECT_EQ(t.txtFontName, fallback);
            EXPECT_EQ(t.interfaceFontSize, pad ? 22 : 17);
            EXPECT_EQ(t.txtFontSize, pad ? 18 : 15);
            // Written back, only the font names differ.
            QStringList written = t.themeString().split(';');
            QStringList given = d->color.split(';');
            // Fields 0 and 7 are the interface and text font names, replaced by the fallback on
            // reading. Blanking them on both sides lets the other 14 fields be compared exactly.
            written[0] = written[7] = given[0] = given[7] = QString();
            EXPECT_EQ(written, given) << id << pad;
        }
    }
    const auto def = COneColorData::generalOneColorData(COneColorData::builtInThemeRecord(5, false));
    const COneThemeData& t = *def->oneThemeData;
    EXPECT_EQ(def->name, QString::fromUtf8("默认主题(default)"));
    EXPECT_EQ(rgbOf(t.interfaceBackColor), "255,255,255");
    EXPECT_EQ(rgbOf(t.interfaceTextColor), "32,32,32");
    EXPECT_EQ(rgbOf(t.interfaceTExtEdgeColor), "0,122,255");
    EXPECT_EQ(rgbOf(t.txtKeyWordColor), "0,122,255");
    EXPECT_EQ(rgbOf(t.txtObjectColor), "255,90,0");
    EXPECT_EQ(rgbOf(t.txtDigiterColor), "255,20,147");
    EXPECT_EQ(rgbOf(t.txtStringColor), "113,153,0");
    EXPECT_EQ(rgbOf(t.txtCommentsColor), "197,193,190");
    EXPECT_TRUE(t.txtIsUseWordColor);
    EXPECT_FALSE(t.interfaceShadow);
    EXPECT_EQ(t.txtLineSpace, 0);
}

TEST(ThemeRecords, FieldsReadAsTheRulesSay)
{
    struct Case {
        // Index into the theme string. Sizes and spacing are held to a range: for field 1 "abc"
        // gives the lower bound 6 and 99999999999999 the upper bound 72, while field 15 turns -4
        // into 0 and 100000 into 100.
        int field;
        const char* value;
        const char* expect; // colour text, or the number read
    } cases[] = {
        {2, "12,34", "255,255,255"},       // too few parts: white
        {2, "12,34,56,78", "12,34,56"},    // extra parts ignored
        {2, "300,-5,abc", "255,0,0"},      // out of range held, junk 0
        {2, "12.9,0,0", "12,0,0"},         // fractions allowed, truncated on writing
        {5, "true", "1"},  {5, "no", "0"}, {5, " -007", "1"}, {5, "000", "0"}, {5, "Yes", "1"},
        {6, "1", "1"},     {6, "7", "0"},  // only the light style is 1
        {1, "abc", "6"},   {1, "99999999999999", "72"}, {1, "20pt", "20"},
        {8, "-3", "6"},
        {15, "12", "12"},  {15, "-4", "0"}, {15, "100000", "100"},
    };
    for (const Case& c : cases) {
        const auto t = COneThemeData::createOneThemeData(defaultThemeWith(c.field, QString::fromUtf8(c.value)));
        ASSERT_TRUE(t) << c.field << c.value;
        QString got;
        // A row whose field has no branch here leaves got empty and fails the comparison, so a new
        // field needs a case as well.
        switch (c.field) {
        case 1: got = QString::number(t->interfaceFontSize); break;
        case 2: got = rgbOf(t->interfaceBackColor); break;
        case 5: got = QString::number(t->interfaceShadow); break;
        case 6: got = QString::number(t->interfaceStatusBar); break;
        case 8: got = QString::number(t->txtFontSize); break;
        case 15: got = QString::number(t->txtLineSpace); break;
        }
        EXPECT_EQ(got, QString::fromUtf8(c.expect)) << c.field << " " << c.value;
    }
    // Half of 255 is 127.5; the writer truncates to 127 where rounding would give 128.
    EXPECT_EQ(CColorValues::getRGBStrFromUIColor(QColor::fromRgbF(0.5f, 1.0f, 0.0f)), "127,255,0");
    EXPECT_EQ(CColorValues::getRGBStrFromUIColor(QColor()), "0,0,0");
}

TEST(ThemeRecords, MalformedStringsAndRecordsAreRefused)
{
    const QString good = defaultThemeWith(0, "Sans");
    // Anything but 16 fields is refused: the added semicolon makes an empty 17th, and section
    // keeps only fields 0 to 14, which is 15.
    const QStringList themeStrings = {QString(), good + ";", good.section(';', 0, 14), "a;b;c"};
    for (const QString& s : themeStrings)
        EXPECT_FALSE(COneThemeData::createOneThemeData(s)) << s.toStdString();

    struct Case {
        // A record must split on ";;" into exactly four parts. With field 3 empty the theme string
        // itself breaks in two, and the count becomes five.
        QString record;
        bool accepted;
    } cases[] = {
        {"7;;Mine;;" + good + ";;2015-01-01 10:00:00", true},
        {"7;;Mine;;" + good + ";;", true},                      // empty time
        {"x;;Mine;;" + good + ";;t", true},                     // identifier reads as 0
        {"7;;;;" + good + ";;t", false},                        // empty name
        {"7;;Mine;;;;t", false},                                // empty theme string
        {"7;;Mine;;" + good, false},                            // three parts
        {"7;;Mine;;" + defaultThemeWith(3, "") + ";;t", false}, // empty field splits the record
        {"7;;Mine;;" + good + ";x;;t", false},                  // 17 fields
        {"", false},
    };
    for (const Case& c : cases) {
        const auto d = COneColorData::generalOneColorData(c.record);
        EXPECT_EQ(bool(d), c.accepted) << c.record.toStdString();
    }
    // The name comes back as given, markup characters included.
    const auto shown = COneColorData::generalOneColorData("9;;<b>bold</b>;;" + good + ";;t");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->name, "<b>bold</b>");
}

TEST(ThemeRecords, PagesSkipWhatDoesNotRead)
{
    bool last = false;
    // This text in place of records marks the end of the list, so last becomes true.
    EXPECT_TRUE(COneColorData::recordsOfThemePage(QString::fromUtf8("无数据"), &last).isEmpty());
    EXPECT_TRUE(last);

    const QString a = COneColorData::builtInThemeRecord(1, false);
    const QString b = COneColorData::builtInThemeRecord(2, true);
    // Records on a page are parted by ";;;". The garbage entry is dropped without losing the
    // record after it, and the closing separator adds no entry. last still holds true from the
    // call above, so the false below shows that this call writes it.
    const auto records = COneColorData::recordsOfThemePage(a + ";;;garbage;;;" + b + ";;;", &last);
    EXPECT_FALSE(last);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0]->allDatas, a);
    EXPECT_EQ(records[1]->allDatas, b);
    // An empty page is not the end marker: it gives no records, yet last stays false.
    EXPECT_TRUE(COneColorData::recordsOfThemePage(QString(), &last).isEmpty());
    EXPECT_FALSE(last);
}
