// Applying a theme to the settings, the skin and the syntax colours, and the
// used-theme list.
#include "appearance/CSkinManager.h"
#include "editor/engine/CWordColorManager.h"
#include "foundation/engine/CGlobals.h"
#include "platform/core/Device.h"
#include "platform/core/FileWriteQueue.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/TestSupport.h"
#include "themes/screens/CDoChangeTheme.h"
#include "themes/engine/COneColorData.h"
#include "themes/engine/COneThemeData.h"
#include "themes/screens/CThemeDataOp.h"
#include "themes/engine/CUsedThemeDatas.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

QString docs(const QString& name)
{
    return platform::PlatformPaths::documents() + "/" + name;
}

// Starts each test as a phone with the settings, skin and colour files gone and the shared objects
// reset, and puts the beginning theme back afterwards, as those objects outlive a test.
class ApplyThemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::Device::setIdiom(platform::Device::Idiom::Phone);
        for (const char* f : {"global.plist", "skin.plist", "color/wordcolor.plist", "color/colorthemedata.plist"})
            QFile::remove(docs(QString::fromLatin1(f)));
        // Reset after the files are removed, so that nothing made from here on finds an earlier
        // test's values on disk.
        CGlobals::resetForTesting();
        CSkinManager::resetForTesting();
        CUsedThemeDatas::clearUsedThemeDatas();
    }
    void TearDown() override
    {
        // Clears away the folder that the failed-write test puts in this file's place, before the
        // next line applies a theme again. Where skin.plist is a plain file this does nothing.
        QDir(docs("skin.plist")).removeRecursively();
        CDoChangeTheme::changeToBeginTheme();
        CUsedThemeDatas::clearUsedThemeDatas();
    }

    // A value of a file as plistlib reads it, printed by Python.
    static std::string plistValue(const QString& file, const QString& expression)
    {
        // The expression sees the loaded plist as d, and its repr is what the tests compare, so
        // expected values are written as Python prints them. python() waits for queued writes
        // first.
        const auto r = testsupport::python(
            "import plistlib,sys;d=plistlib.load(open(sys.argv[1],'rb'));print(repr((" + expression + ")))", {docs(file)});
        // EXPECT, not ASSERT: a fatal assertion can stand only in a function that returns void.
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        return r.out.trimmed().toStdString();
    }
};

TEST_F(ApplyThemeTest, DeepSeaReachesMemoryAndAllThreeFiles)
{
    // Filled beforehand, so the check for an empty list shows that the call clears it and does not
    // merely leave it alone.
    QStringList failed{"unset"};
    ASSERT_TRUE(CDoChangeTheme::changeThemeWithString(COneColorData::builtInThemeRecord(2, false), &failed));
    EXPECT_TRUE(failed.isEmpty());

    CGlobals* g = CGlobals::getGlobals();
    EXPECT_EQ(g->getTextFont(), 15);
    EXPECT_EQ(g->getStatusBarStyle(), 1);
    EXPECT_FALSE(g->getIsNeedShadow());
    EXPECT_EQ(g->getTextFontName(), CSkinManager::systemFontName());
    CSkinManager* skin = CSkinManager::getSkinManager();
    EXPECT_EQ(skin->textFontSizeBase(), 17);
    EXPECT_EQ(skin->backColor(), QColor(0, 43, 54));
    EXPECT_EQ(skin->barBackColor(), QColor(0, 33, 44));
    EXPECT_FALSE(skin->getBackGroundUseImage());
    CWordColorManager* words = CWordColorManager::getWordColorManager();
    EXPECT_TRUE(words->getIsUseWordColor());
    EXPECT_EQ(words->getKeyWordColor(), QColor(38, 139, 210));
    // The live appearance written back is the theme (fonts aside).
    EXPECT_EQ(CThemeDataOp::generalThemeColor().section(';', 1, 6),
              COneColorData::builtInThemeRecord(2, false).split(";;")[2].section(';', 1, 6));

    EXPECT_EQ(plistValue("global.plist", "d['textFont'],d['statusBarStyle'],d['isShadow']"), "(15, 1, False)");
    // The file holds colour parts as fractions of 1, so they are scaled and rounded back: 43 is
    // stored as about 0.1686, and 0.1686 * 255 rounds to 43.
    EXPECT_EQ(plistValue("skin.plist", "d['fontSize'],d['backGroundUseImage'],[round(x*255) for x in d['backGroundColor']]"),
              "(17, False, [0, 43, 54])");
    // Two colours joined into one list: the first three numbers are the keyword colour already
    // checked in memory, the last three the comments colour.
    EXPECT_EQ(plistValue("color/wordcolor.plist",
                         "d['isUseWordColor'],[round(x*255) for x in d['KeyWordColor']+d['CommentsColor']]"),
              "(True, [38, 139, 210, 255, 43, 252])");
}

TEST_F(ApplyThemeTest, RefusedThemesChangeNothing)
{
    const QString before = CThemeDataOp::generalThemeColor();
    const QString good = COneColorData::builtInThemeRecord(3, false);
    // In turn: an empty record, one with too few fields, one with a field too many, a good one
    // with its name emptied, and one whose colour part is just a;b;c.
    const QStringList bad = {QString(), "1;;x", good + ";;extra", QString(good).replace(";;Midnight;;", ";;;;"),
                             "3;;Midnight;;a;b;c;;t"};
    for (const QString& r : bad)
        EXPECT_FALSE(CDoChangeTheme::changeThemeWithString(r)) << r.toStdString();
    EXPECT_FALSE(CDoChangeTheme::changeThemeWithCOneThemeData(nullptr));
    EXPECT_EQ(CThemeDataOp::generalThemeColor(), before);
    // A write still queued could create the file after the check. SetUp() removed it, so its
    // absence shows that no refused theme was written.
    platform::FileWriteQueue::waitForWrites();
    EXPECT_FALSE(QFile::exists(docs("color/wordcolor.plist")));
}

TEST_F(ApplyThemeTest, AFailedWriteIsReportedAndTheThemeStillApplies)
{
    // A folder under the file's name makes the write fail whatever rights the test runs with.
    ASSERT_TRUE(QDir().mkpath(docs("skin.plist")));
    QStringList failed;
    ASSERT_TRUE(CDoChangeTheme::changeThemeWithString(COneColorData::builtInThemeRecord(4, false), &failed));
    // Just the blocked file is named; the checks below show that the skin in memory changed and
    // that global.plist was still written.
    EXPECT_EQ(failed, QStringList{"skin.plist"});
    EXPECT_EQ(CSkinManager::getSkinManager()->backColor(), QColor(230, 230, 230));
    EXPECT_EQ(plistValue("global.plist", "d['statusBarStyle']"), "0");
}

TEST_F(ApplyThemeTest, UsedListOrderLimitAndFile)
{
    // A theme already in the list changes places with the first one and is not moved to the front:
    // adding C to A, B, C gives C, B, A, where a move would give C, A, B. A new theme goes in
    // front and shifts the rest.
    struct Case {
        QStringList start;
        QString add;
        QStringList expect;
    } cases[] = {
        {{"A", "B", "C"}, "C", {"C", "B", "A"}},
        {{"A", "B", "C"}, "B", {"B", "A", "C"}},
        {{"A", "B"}, "D", {"D", "A", "B"}},
        {{}, "A", {"A"}},
    };
    for (const Case& c : cases) {
        CUsedThemeDatas::getUsedThemeDatas()->usedThemeDatas = c.start;
        ASSERT_TRUE(CUsedThemeDatas::addOneTheme(c.add));
        EXPECT_EQ(CUsedThemeDatas::allUsedThemes(), c.expect) << c.add.toStdString();
    }

    CUsedThemeDatas::getUsedThemeDatas()->usedThemeDatas.clear();
    // One more than the list holds: 21 goes in front and 1, the oldest, drops off the end, leaving
    // 21 down to 2, which is 20 entries.
    for (int i = 1; i <= 21; ++i)
        CUsedThemeDatas::addOneTheme(QString::number(i));
    QStringList all = CUsedThemeDatas::allUsedThemes();
    ASSERT_EQ(all.size(), CUsedThemeDatas::kMaxUsedThemes);
    EXPECT_EQ(all.first(), "21");
    EXPECT_EQ(all.last(), "2");

    // X stands twice and both must go; Q is not in the list, and asking for it does not make the
    // call fail.
    CUsedThemeDatas::getUsedThemeDatas()->usedThemeDatas = {"X", "Y", "X", "Z"};
    ASSERT_TRUE(CUsedThemeDatas::deleteSelectThemes({"X", "Q"}));
    EXPECT_EQ(plistValue("color/colorthemedata.plist", "d"), "['Y', 'Z']");
    // Drops the list in memory, so the next read has to come from the file just written.
    CUsedThemeDatas::clearUsedThemeDatas();
    EXPECT_EQ(CUsedThemeDatas::allUsedThemes(), (QStringList{"Y", "Z"}));
}

TEST_F(ApplyThemeTest, DuplicateTestFollowsTheDevice)
{
    // The same built-in theme in its phone and pad forms. SetUp() chose the phone, so just the
    // phone colours count as existing.
    const QString phone5 = COneColorData::builtInThemeRecord(5, false).split(";;")[2];
    const QString pad5 = COneColorData::builtInThemeRecord(5, true).split(";;")[2];
    EXPECT_TRUE(CUsedThemeDatas::isExistOneColorTheme(phone5));
    EXPECT_FALSE(CUsedThemeDatas::isExistOneColorTheme(pad5));
    // The default look as applied here (its font stands as the system font)
    // is the built-in theme too.
    ASSERT_TRUE(CDoChangeTheme::changeToBeginTheme());
    EXPECT_TRUE(CUsedThemeDatas::isExistOneColorTheme(CThemeDataOp::generalThemeColor()));

    // Swaps the third colour field for 1,2,3 and keeps the rest, as a;b;c;d would become
    // a;b;1,2,3;d, to get a look that is not built in.
    const QString mine = pad5.section(';', 0, 1) + ";1,2,3;" + pad5.section(';', 3);
    EXPECT_FALSE(CUsedThemeDatas::isExistOneColorTheme(mine));
    // Once in the used list the same colours count as existing, so the test looks at used themes
    // as well as built-in ones. It is given the colours alone, without number or name.
    CUsedThemeDatas::addOneTheme("40;;Mine;;" + mine + ";;t");
    EXPECT_TRUE(CUsedThemeDatas::isExistOneColorTheme(mine));
}

} // namespace
