/*
 * Checks the settings singleton through what it leaves on disk as well as through its getters. The
 * fixture starts each of its tests from a reset home folder without global.plist and drops the
 * current instance, so the next getGlobals() builds a new one from whatever files exist then.
 * Tests plant a property list, reset, fetch the instance and compare getters, file bytes or the
 * file as Python parses it. File writes go through a queue, so some checks wait for it before they
 * look at the disk. Device idiom, preferred languages and the manager's language outlive a single
 * test, and the tests that change them set them again at the end.
 */
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CLockKeyHash.h"
#include "foundation/engine/CNoSaveGlobals.h"
#include "foundation/engine/CPropertyFile.h"
#include "platform/core/Device.h"
#include "platform/core/FileWriteQueue.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

#include <limits>

namespace {

QString globalPath() { return platform::PlatformPaths::documents() + "/global.plist"; }

class CGlobalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetHome();
        // The app's own first start: no settings file at all.
        QFile::remove(globalPath());
        // Dropping the instance makes the next getGlobals() load anew. Without it, values held in
        // memory by an earlier test would hide the missing file.
        CGlobals::resetForTesting();
    }
    // The record as Python's plistlib reads the file: "key=type:value" lines.
    QMap<QString, QString> pythonView()
    {
        // The type name is printed beside the value because a stored bool and a stored int must
        // stay distinct: True gives "bool:True" and 1 gives "int:1". The repr keeps quotes around
        // strings, as in "str:'2.0'".
        const auto r = testsupport::python(
            "import plistlib,sys\n"
            "raw=open(sys.argv[1],'rb').read()\n"
            "assert raw.startswith(b'bplist00')\n"
            "d=plistlib.loads(raw)\n"
            "for k in sorted(d): print(k+'='+type(d[k]).__name__+':'+repr(d[k]))",
            {globalPath()});
        // EXPECT, not ASSERT, since gtest's fatal assertions return without a value and this
        // function returns a map.
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        QMap<QString, QString> m;
        for (const QByteArray& line : r.out.split('\n')) {
            // Cuts at the first '=' only, so a value that holds one itself, such as a URL with a
            // query, stays whole. The empty piece after the last newline gives -1 and is skipped.
            const int eq = line.indexOf('=');
            if (eq > 0)
                m.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)));
        }
        return m;
    }
};

} // namespace

TEST_F(CGlobalsTest, FreshRecordWritesEveryKeyWithExactTypesAndDefaults)
{
    // Set before the instance is built, because the default font size depends on the idiom: 18
    // here, 14 on a phone.
    platform::Device::setIdiom(platform::Device::Idiom::Pad);
    CGlobals* g = CGlobals::getGlobals();
    // The first launch's version check saves the record.
    platform::FileWriteQueue::waitForWrites();
    ASSERT_TRUE(QFile::exists(globalPath()));
    const auto m = pythonView();

    const std::pair<const char*, const char*> expected[] = {
        {"textFont", "int:18"},
        {"isShadow", "bool:False"},
        {"isPlayVoice", "bool:True"},
        {"FullScreen", "bool:False"},
        {"voiceNum", "int:0"},
        {"backImageNum", "int:0"},
        {"isHelp", "int:1"},
        {"isUseGestureToEffect", "bool:True"},
        {"effectSection", "int:0"},
        {"effectType", "int:4"},
        {"backAnimation", "bool:False"},
        {"showInterfaceImgInEffect", "bool:True"},
        {"openNum", "int:0"},
        {"showNewNum", "int:0"},
        {"isCanAutoRotate", "bool:True"},
        {"isFirstOpen", "bool:True"},
        {"isSliderToClose", "bool:True"},
        {"pointx", "int:0"},
        {"pointy", "int:150"},
        {"saveVersion", "int:95"},
        {"isThisVersionNeed", "bool:True"},
        {"isThisVersionNeedSh", "bool:True"},
        {"newVersionUpdate", "int:0"},
        {"clockTextColor", "list:[0.0, 1.0, 0.0]"},
        {"searchIgoneCase", "bool:True"},
        {"searchMarchType", "int:0"},
        {"autoComplete", "bool:True"},
        {"signAutoComplete", "bool:True"},
        {"useKOKeyboard", "bool:True"},
        {"openFoldRefresh", "bool:False"},
        {"topButton", "bool:True"},
        {"randomColor", "bool:True"},
        {"statusBarStyle", "int:0"},
        {"webMainCheckVersion", "int:2"},
        {"SomeThingVersion", "int:1"},
        {"webUrlVersion", "int:1"},
        {"consoleType", "int:2"},
        {"IpadAllInScreen", "bool:True"},
        {"LockPlace", "dict:{'0': True, '1': True, '2': True, '3': True, '4': True}"},
        {"urlCheckVersion", "str:'2.0'"},
        {"password", "str:''"},
        {"effectIcon", "str:'effectico/1.png'"},
        {"userEmail", "str:''"},
    };
    // A key missing from the file yields a null string from value(), which equals none of the
    // expected texts, so absence fails here as well as a wrong type.
    for (const auto& [key, value] : expected)
        EXPECT_EQ(m.value(key), QString(value)) << key;
    // For these keys presence is what counts; cnurl alone is also checked by its ending, where the
    // last quote comes from Python's repr.
    for (const char* key : {"textFontName", "enurl", "cnurl", "ReviewUrl", "appGetUrlHttp",
                            "appGetUrlItmsApps"})
        EXPECT_TRUE(m.contains(key)) << key;
    EXPECT_TRUE(m.value("cnurl").endsWith("/python3/python3-tutorial.html'"));
    // A nil field is an absent key; so is a language nobody picked.
    EXPECT_FALSE(m.contains("LanguageType"));
    // These two keys are absent from the file, yet the getters below still answer with defaults.
    EXPECT_FALSE(m.contains("useVoiceName"));
    EXPECT_FALSE(m.contains("tabBarNames"));
    EXPECT_EQ(g->getAllUseTabbar(), CBaseGlobals::defaultTabbarNames());
    EXPECT_EQ(g->getUseVoiceName(), QStringLiteral("tips.aif"));
    // An unset password is null in memory but an empty string in the file.
    EXPECT_TRUE(g->getPassword().isNull());
}

TEST_F(CGlobalsTest, LanguageFollowsTheSystemUntilTheUserPicksOne)
{
    const QStringList saved = platform::Device::preferredLanguages();
    // Acts as an app restart under another system language. The language is set before the reset
    // so that the new instance sees it, and the home folder is left alone so that saved settings
    // carry over.
    const auto startWith = [](const char* tag) {
        platform::Device::setPreferredLanguages({QString::fromLatin1(tag)});
        CGlobals::resetForTesting();
        return CGlobals::getGlobals();
    };
    // Saves of other settings leave the language to the system.
    CGlobals* g = startWith("en-US");
    EXPECT_EQ(g->languageType(), 2);
    g->setConsoleType(3);
    g->save();
    g = startWith("zh-Hans-CN");
    EXPECT_EQ(g->languageType(), 1);
    // The console type survived the restart while the language moved from 2 to 1, so the record
    // was reloaded and the language was not taken from it.
    EXPECT_EQ(g->getConsoleType(), 3);
    g->save();
    EXPECT_FALSE(pythonView().contains("LanguageType"));
    g = startWith("en-GB");
    EXPECT_EQ(g->languageType(), 2);

    // A pick is stored and outlives a change of the system's language.
    g->setLanguageType(1, true);
    EXPECT_EQ(pythonView().value("LanguageType"), QStringLiteral("int:1"));
    g = startWith("en-GB");
    // The system says en-GB, which gave 2 above, so this 1 can only come from the stored pick.
    EXPECT_EQ(g->languageType(), 1);
    EXPECT_EQ(CLanguageManager::getGlobalValueByKey(QStringLiteral("sure")), QStringLiteral("确定"));
    g->setConsoleType(2);
    g->save();
    EXPECT_EQ(pythonView().value("LanguageType"), QStringLiteral("int:1"));

    // Preferred languages and the manager's language are shared by the whole process, so both are
    // put back; the reset discards the instance that still holds the picked language.
    platform::Device::setPreferredLanguages(saved);
    CGlobals::resetForTesting();
    CLanguageManager::setGlobalLanguageType(2);
}

TEST_F(CGlobalsTest, PhoneDefaultsToSmallerFont)
{
    platform::Device::setIdiom(platform::Device::Idiom::Phone);
    EXPECT_EQ(CGlobals::getGlobals()->getTextFont(), 14);
    platform::Device::setIdiom(platform::Device::Idiom::Pad);
}

TEST_F(CGlobalsTest, StoredValuesReloadAndUnchangedSettersWriteNothing)
{
    CGlobals* g = CGlobals::getGlobals();
    g->setConsoleType(3);
    // One call sets both coordinates, 10 for x and 20 for y.
    g->setPointX(10, 20);
    g->setPassword(QStringLiteral("1235"), true);
    g->setUseVoice(QStringLiteral("ding.aif"), true);
    g->setClockWordColor(QColor::fromRgbF(0.25, 0.5, 1.0), true);
    g->setTheStatusBarStyle(-1, true);
    // Turns off entry "3" of LockPlace, whose five entries "0" to "4" start as True.
    g->setPasswordPost(3, false, true);
    g->setNewVersionUpdateData(12);

    // The queue is drained before the file is removed. A write still pending from the setters
    // above would otherwise recreate it and fail the check below.
    platform::FileWriteQueue::waitForWrites();
    QFile::remove(globalPath());
    g->setConsoleType(3);
    g->setPointX(10, 20);
    // Waits again so that a wrongly queued write has reached the disk before the file's absence is
    // checked.
    platform::FileWriteQueue::waitForWrites();
    EXPECT_FALSE(QFile::exists(globalPath())) << "unchanged values must not rewrite the file";
    // Puts back the file removed above; without it the new instance would find only defaults.
    g->save();

    CGlobals::resetForTesting();
    CGlobals* again = CGlobals::getGlobals();
    EXPECT_NE(again, g);
    EXPECT_TRUE(again->isConsoleTypeCommandExec());
    EXPECT_EQ(again->getPointX(), 10);
    EXPECT_EQ(again->getPointY(), 20);
    // The reloaded password is a salted hash and not the text "1235", so it has to be compared
    // through matches() rather than by equality.
    EXPECT_TRUE(CLockKeyHash::isSalted(again->getPassword())) << again->getPassword().toStdString();
    EXPECT_TRUE(CLockKeyHash::matches(QStringLiteral("1235"), again->getPassword()));
    EXPECT_EQ(again->getUseVoiceName(), QStringLiteral("ding.aif"));
    // QColor keeps 16 bits per channel, so 0.5 becomes 32768/65535, about 0.500008, and an exact
    // comparison would fail.
    EXPECT_NEAR(again->getClockWordColor().greenF(), 0.5, 1e-4);
    EXPECT_EQ(again->getStatusBarStyle(), -1);
    EXPECT_FALSE(again->getIsOpenForLockPlace(3));
    EXPECT_TRUE(again->getIsOpenForLockPlace(4));
    // Place 5 lies outside the stored entries 0 to 4 and counts as closed.
    EXPECT_FALSE(again->getIsOpenForLockPlace(5));
    EXPECT_EQ(again->getNewVersionUpdateData(), 12);
}

TEST_F(CGlobalsTest, BadFilesAreRepairedOrReplacedByDefaults)
{
    // section and type are the values expected after loading; rewritten tells whether loading
    // alone must change the bytes on disk.
    struct Case {
        QVariantMap stored;
        int section, type;
        bool rewritten;
    };
    // Section 7 falls back to section 0 and type 4. In section 1, type 12 is kept and 13 becomes
    // 5; in section 0, type -1 becomes 4. Each record carries saveVersion 95, the current one, so
    // the version check has nothing to save and a changed file points to the repair.
    const Case cases[] = {
        {{{"effectSection", 7}, {"effectType", 9}, {"saveVersion", 95}}, 0, 4, true},
        {{{"effectSection", 1}, {"effectType", 12}, {"saveVersion", 95}}, 1, 12, false},
        {{{"effectSection", 1}, {"effectType", 13}, {"saveVersion", 95}}, 1, 5, true},
        {{{"effectSection", 0}, {"effectType", -1}, {"saveVersion", 95}}, 0, 4, true},
    };
    for (const Case& c : cases) {
        testsupport::resetHome();
        CGlobals::resetForTesting();
        ASSERT_TRUE(CPropertyFile::writePropertyToFile_andPath(c.stored, "global.plist"));
        const QByteArray before = testsupport::readFile(globalPath());
        CGlobals* g = CGlobals::getGlobals();
        EXPECT_EQ(g->getEffectSection(), c.section);
        EXPECT_EQ(g->getEffectType(), c.type);
        EXPECT_EQ(testsupport::readFile(globalPath()) != before, c.rewritten);
    }

    // A truncated file: defaults, and the app still starts.
    testsupport::resetHome();
    CGlobals::resetForTesting();
    // 1 and 3 differ from the defaults 2 and 4, so the getters below show whether anything was
    // taken from the damaged file.
    CPropertyFile::writePropertyToFile_andPath(QVariantMap{{"consoleType", 1}, {"effectType", 3}}, "global.plist");
    QByteArray bytes = testsupport::readFile(globalPath());
    testsupport::writeFile(globalPath(), bytes.left(bytes.size() / 2));
    CGlobals* g = CGlobals::getGlobals();
    EXPECT_EQ(g->getConsoleType(), 2);
    EXPECT_EQ(g->getEffectType(), 4);
    // A stored data version is kept; an absent one is 0.
    EXPECT_EQ(g->getNewVersionUpdateData(), 0);

    // An empty background icon stands for the default one.
    testsupport::resetHome();
    CGlobals::resetForTesting();
    CPropertyFile::writePropertyToFile_andPath(QVariantMap{{"effectIcon", ""}}, "global.plist");
    EXPECT_EQ(CGlobals::getGlobals()->getBackEffectIcon(), QStringLiteral("effectico/1.png"));
}

TEST_F(CGlobalsTest, TabOrderFileAndFallback)
{
    // A list of known names is kept in its order even when it is short. Unknown names, an empty
    // list and a plain string in place of a list all give the default order.
    const std::pair<QVariant, QStringList> cases[] = {
        {QVariantList{"web", "setImage"}, {"web", "setImage"}},
        {QVariantList{"bogus", "other"}, CBaseGlobals::defaultTabbarNames()},
        {QVariantList{}, CBaseGlobals::defaultTabbarNames()},
        {QVariant(QStringLiteral("web")), CBaseGlobals::defaultTabbarNames()},
    };
    for (const auto& [stored, order] : cases) {
        testsupport::resetHome();
        CGlobals::resetForTesting();
        CPropertyFile::writePropertyToFile_andPath(stored, "globaltabbars.plist");
        EXPECT_EQ(CGlobals::getGlobals()->getAllUseTabbar(), order);
    }
    CGlobals::getGlobals()->setTabbarNames({"setImage", "pythonImage"}, true);
    // The tab order lives in its own file with a list at the top level, so pythonView(), which
    // reads global.plist as a dictionary, cannot be used.
    const auto r = testsupport::python("import plistlib,sys;print(plistlib.load(open(sys.argv[1],'rb')))",
                                       {platform::PlatformPaths::documents() + "/globaltabbars.plist"});
    EXPECT_EQ(r.out.trimmed(), QByteArray("['setImage', 'pythonImage']"));
}

TEST_F(CGlobalsTest, VersionCheckRatingCounterAndSerials)
{
    // Bundle version 9.5: v = 95, S = 950.
    CGlobals* g = CGlobals::getGlobals();
    // The first call lifts the count to S - 13 = 937. The next five give 938 to 942, and the sixth
    // reaches S - 7 = 943, the one call that returns true.
    EXPECT_FALSE(g->addOpenNum(true)); // 0 -> 937
    for (int n = 938; n < 943; ++n)
        EXPECT_FALSE(g->addOpenNum(true)) << n;
    EXPECT_TRUE(g->addOpenNum(true)); // reaches 943
    g->changeOpenNumNoNoteRate();
    EXPECT_FALSE(g->addOpenNum(true));
    // A stored count at the top of int rests past the version's number.
    CPropertyFile::writePropertyToFile_andPath(QVariantMap{{"openNum", std::numeric_limits<int>::max()}},
                                               "global.plist");
    CGlobals::resetForTesting();
    for (int n = 0; n < 3; ++n)
        EXPECT_FALSE(CGlobals::getGlobals()->addOpenNum(true)) << n;
    // The reset replaced the instance, so the pointer is fetched again before further use.
    g = CGlobals::getGlobals();

    EXPECT_EQ(g->getVoiceNum(), 1);
    CPropertyFile::writePropertyToFile_andPath(QVariantMap{{"voiceNum", 1000000}, {"saveVersion", 95}},
                                               "global.plist");
    CGlobals::resetForTesting();
    // The large stored number does not come through: the answer is 1, as it was for a record
    // without voiceNum.
    EXPECT_EQ(CGlobals::getGlobals()->getVoiceNum(), 1);

    // Stored saveVersion 96 -> 95 (95 not divisible by 3): flags stay off.
    testsupport::resetHome();
    // The stored version is higher than the running one, so this covers a step down. Nothing below
    // calls save(), so getGlobals() itself has to write the 95 that Python then reads.
    CPropertyFile::writePropertyToFile_andPath(QVariantMap{{"saveVersion", 96}}, "global.plist");
    CGlobals::resetForTesting();
    CGlobals::getGlobals();
    const auto m = pythonView();
    EXPECT_EQ(m.value("saveVersion"), "int:95");
    EXPECT_EQ(m.value("isThisVersionNeed"), "bool:False");
}

TEST_F(CGlobalsTest, SafeToUseFromWorkerThreads)
{
    CGlobals* g = CGlobals::getGlobals();
    std::atomic<int> bad{0};
    QList<QThread*> threads;
    for (int t = 0; t < 4; ++t) {
        // Threads 1 and 3 write while 0 and 2 read. t is captured by value because the loop
        // changes it; g and bad are captured by reference and outlive the threads, which are
        // joined below. Readers count failures in an atomic, leaving the assertion to the main
        // thread.
        threads << QThread::create([&, t] {
            for (int i = 0; i < 200; ++i) {
                if (t % 2)
                    g->setSearchType(i);
                else if (g->getUserEmail().isNull() || g->getAllUseTabbar().isEmpty())
                    ++bad;
            }
        });
        threads.last()->start();
    }
    for (QThread* t : threads) {
        // A QThread must have finished before it is deleted.
        t->wait();
        delete t;
    }
    EXPECT_EQ(bad.load(), 0);
    CGlobals::resetForTesting();
    // Each writer ends with 199, so whichever writes last leaves that value. The reset comes first
    // so that the number is read back from the saved record and not from memory.
    EXPECT_EQ(CGlobals::getGlobals()->getSearchMarchWordType(), 199);
}

TEST(CNoSaveGlobals, ShowTextFlagIsTakenOnce)
{
    // No fixture resets this object, so the first check relies on the flag not having been taken
    // earlier in the process.
    CNoSaveGlobals* f = CNoSaveGlobals::getNoSaveGlobals();
    EXPECT_FALSE(f->isInShowText());
    EXPECT_TRUE(f->tryBeginShowText());
    EXPECT_FALSE(f->tryBeginShowText());
    f->setIsInShowText(false);
    EXPECT_TRUE(f->isShowTextFinishInit());
}
