/*
 * Checks how a system language tag becomes a table number, how the chosen table answers lookups,
 * and whether the shipped Chinese (1) and English (2) text tables agree. The chosen table is
 * global state: setGlobalLanguageType loads it and getGlobalValueByKey reads it, so each lookup
 * here depends on the last type set. The tests of the tables themselves go round that state and
 * read the property lists straight from the resource folder. Tests that change the preferred
 * languages or the home folder put them back, and those that switch tables end on English.
 */
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CPropertyFile.h"
#include "platform/core/FileWriteQueue.h"
#include "platform/core/Device.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Folders below the source root that the key scan walks. A folder not listed here is not scanned,
// and a misspelt one goes unnoticed, since the scan checks just the total number of files.
const char* const kSourceFolders[] = {"platform", "foundation", "console", "editor", "files",
                                      "appearance", "transfer", "readers", "media", "tools"};

// Path of the shipped table for a type; a copy under the documents folder is not considered.
QString tablePath(int type)
{
    return platform::PlatformPaths::resources() + QStringLiteral("/PubPathResources/text/")
        + CLanguageManager::tableFileName(type);
}

// Expected values come from here instead of the manager, so they do not change with the global
// type. A file whose content is no map gives an empty map, which is why callers check for
// emptiness before comparing.
QVariantMap table(int type)
{
    return CPropertyFile::readPropertyFromFullFile(tablePath(type)).toMap();
}

} // namespace

TEST(CLanguageManager, LanguageFromSystemTags)
{
    // Simplified Chinese tags give 1, with or without a region. Traditional Chinese, other
    // languages and an empty tag all give 2.
    const std::pair<const char*, int> cases[] = {
        {"zh-Hans-CN", 1}, {"zh-Hans-SG", 1}, {"zh-Hans", 1},
        {"zh-Hant-TW", 2}, {"zh-Hant-HK", 2}, {"en-GB", 2}, {"de-DE", 2}, {"", 2},
    };
    for (const auto& [tag, type] : cases)
        EXPECT_EQ(CLanguageManager::languageTypeForLanguage(QLatin1String(tag)), type) << tag;

    // The preferred languages are shared by the whole process, so they are saved here and put back
    // at the end.
    const QStringList saved = platform::Device::preferredLanguages();
    platform::Device::setPreferredLanguages({QStringLiteral("zh-Hans-SG"), QStringLiteral("en-US")});
    // The first entry wins; the English one after it is ignored.
    EXPECT_EQ(CLanguageManager::getSysLanguange(), QStringLiteral("zh-Hans-SG"));
    // From a POSIX locale as the desktop gives it.
    platform::Device::setPreferredLanguages({platform::Device::languageTagFromLocale(QStringLiteral("zh_CN.UTF-8"))});
    // The tag made from the locale is not compared itself, just the type it leads to: zh_CN must
    // end as 1 and zh_TW as 2.
    EXPECT_EQ(CLanguageManager::languageTypeForLanguage(CLanguageManager::getSysLanguange()), 1);
    platform::Device::setPreferredLanguages({platform::Device::languageTagFromLocale(QStringLiteral("zh_TW.UTF-8"))});
    EXPECT_EQ(CLanguageManager::languageTypeForLanguage(CLanguageManager::getSysLanguange()), 2);
    platform::Device::setPreferredLanguages(saved);
}

TEST(CLanguageManager, LooksUpTheChosenTable)
{
    CLanguageManager::setGlobalLanguageType(1);
    EXPECT_EQ(CLanguageManager::getGlobalValueByKey(QStringLiteral("sure")), QStringLiteral("确定"));
    CLanguageManager::setGlobalLanguageType(2);
    EXPECT_EQ(CLanguageManager::getGlobalValueByKey(QStringLiteral("sure")), QStringLiteral("OK"));
    // An unknown key answers a null string, not the key itself and not merely an empty text.
    EXPECT_TRUE(CLanguageManager::getGlobalValueByKey(QStringLiteral("noSuchKeyAnywhere")).isNull());
    // Other types keep the loaded table.
    CLanguageManager::setGlobalLanguageType(0);
    CLanguageManager::setGlobalLanguageType(3);
    // Types 0 and 3 came after type 2, so the English text must still be there.
    EXPECT_EQ(CLanguageManager::getGlobalValueByKey(QStringLiteral("sure")), QStringLiteral("OK"));
    // Both calls must return the same manager.
    EXPECT_EQ(CLanguageManager::getLanguageManager(), CLanguageManager::getLanguageManager());
}

TEST(CLanguageManager, DocumentsCopyOfTheTableWins)
{
    testsupport::resetHome();
    const QString copy = platform::PlatformPaths::documents() + QStringLiteral("/PubPathResources/text/English.plist");
    // The parent folder has to exist before the copy is written into it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
    ASSERT_TRUE(CPropertyFile::writePropertyToFile_andFullPath(
        QVariantMap{{"sure", "Fine"}, {"onlyInCopy", "here"}}, copy));
    // Written off this thread: the copy is there once the write has run.
    platform::FileWriteQueue::waitForFile(copy);
    // The table is loaded when the type is set, so this must follow the wait for the file. Setting
    // 2 again further down reloads it although the type is unchanged.
    CLanguageManager::setGlobalLanguageType(2);
    EXPECT_EQ(CLanguageManager::getGlobalValueByKey(QStringLiteral("sure")), QStringLiteral("Fine"));
    EXPECT_EQ(CLanguageManager::getGlobalValueByKey(QStringLiteral("onlyInCopy")), QStringLiteral("here"));
    // The copy replaces the shipped table as a whole and is not merged with it: "cancel" has a
    // shipped text, but the copy lacks it.
    EXPECT_TRUE(CLanguageManager::getGlobalValueByKey(QStringLiteral("cancel")).isNull());

    // An unreadable copy leaves no table: every lookup is null.
    ASSERT_TRUE(testsupport::writeFile(copy, "not a property list"));
    CLanguageManager::setGlobalLanguageType(2);
    EXPECT_TRUE(CLanguageManager::getGlobalValueByKey(QStringLiteral("sure")).isNull());

    // With the copy gone the shipped table is loaded again, which also leaves later tests the
    // normal texts.
    testsupport::resetHome();
    CLanguageManager::setGlobalLanguageType(2);
    EXPECT_EQ(CLanguageManager::getGlobalValueByKey(QStringLiteral("sure")), QStringLiteral("OK"));
}

TEST(CLanguageManager, LookupsFromWorkerThreadsWhileSwitching)
{
    const QString en = table(2).value("cancel").toString();
    const QString zh = table(1).value("cancel").toString();
    ASSERT_FALSE(en.isEmpty());
    ASSERT_FALSE(zh.isEmpty());
    std::atomic<bool> stop{false};
    // Workers just count mismatches; the result is checked on the test's own thread after they
    // have ended.
    std::atomic<int> bad{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        workers.emplace_back([&] {
            while (!stop.load()) {
                const QString v = CLanguageManager::getGlobalValueByKey(QStringLiteral("cancel"));
                // Both expected texts are known to be non-empty, so a null or empty answer in the
                // middle of a switch counts as bad too.
                if (v != en && v != zh)
                    ++bad;
            }
        });
    }
    // The type alternates 1, 2, 1, 2, and the last round (i = 199) sets 2.
    for (int i = 0; i < 200; ++i)
        CLanguageManager::setGlobalLanguageType(i % 2 + 1);
    // The workers loop until this flag is set, so it has to come before the joins. They use the
    // locals above by reference, so the joins must come before the test returns.
    stop = true;
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(bad.load(), 0);
    CLanguageManager::setGlobalLanguageType(2);
}

TEST(TextTables, SameKeysSortedAndFilled)
{
    const QVariantMap en = table(2);
    const QVariantMap zh = table(1);
    ASSERT_FALSE(en.isEmpty());
    // A QVariantMap gives its keys in sorted order, so this compares the key sets and says nothing
    // about the order in the files.
    EXPECT_EQ(QStringList(en.keys()), QStringList(zh.keys()));
    for (const QVariantMap* t : {&en, &zh}) {
        for (auto it = t->cbegin(); it != t->cend(); ++it) {
            EXPECT_EQ(it.value().typeId(), QMetaType::QString) << it.key().toStdString();
            EXPECT_FALSE(it.value().toString().isEmpty()) << it.key().toStdString();
        }
    }
    // Both files are XML with their keys in sorted order.
    static const QRegularExpression keyRe(QStringLiteral("<key>([^<]*)</key>"));
    for (int type : {1, 2}) {
        // The order is lost once a file is read into a map, so the raw text is searched for its
        // key elements.
        const QString xml = QString::fromUtf8(testsupport::readFile(tablePath(type)));
        ASSERT_TRUE(xml.startsWith(QLatin1String("<?xml"))) << type;
        QStringList order;
        for (auto m = keyRe.globalMatch(xml); m.hasNext();)
            order << m.next().captured(1);
        // QString compares by character code, so upper case sorts before lower case: "Zoo" comes
        // before "apple".
        QStringList sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(order, sorted) << CLanguageManager::tableFileName(type).toStdString();
    }
}

TEST(TextTables, EveryKeyUsedInTheSourcesIsInBothTables)
{
    // Literal keys handed to the lookups, in any of the usual string forms.
    static const QRegularExpression use(QStringLiteral(
        R"re((?:getGlobalValueByKey|getValueByKey)\s*\(\s*(?:QStringLiteral\s*\(|QLatin1String\s*\(|QLatin1StringView\s*\(|QString\s*\(|u8?)?\s*"((?:[^"\\]|\\.)*)")re"));
    // The pattern is tried on known calls first; if it matched nothing, the scan below would pass
    // without checking a key.
    for (const char* sample : {R"(CLanguageManager::getGlobalValueByKey(QStringLiteral("k1")))",
                               R"(m->getValueByKey( QLatin1String("k1") ))", R"(getGlobalValueByKey(u"k1"))",
                               R"(getGlobalValueByKey("k1"))"}) {
        const auto m = use.match(QLatin1String(sample));
        EXPECT_TRUE(m.hasMatch() && m.captured(1) == QLatin1String("k1")) << sample;
    }
    const QVariantMap en = table(2);
    const QVariantMap zh = table(1);
    int files = 0;
    for (const char* folder : kSourceFolders) {
        const QString dir = testsupport::sourceDir() + QLatin1Char('/') + QLatin1String(folder);
        QDirIterator it(dir, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            ++files;
            const QString source = QString::fromUtf8(testsupport::readFile(path));
            // The whole file is searched at once, so a call broken over several lines is found as
            // well. A key passed in a variable is not matched.
            for (auto m = use.globalMatch(source); m.hasNext();) {
                const QString key = m.next().captured(1);
                EXPECT_TRUE(en.contains(key)) << "English.plist lacks \"" << key.toStdString() << "\" used in "
                                              << path.toStdString();
                EXPECT_TRUE(zh.contains(key)) << "Chinese.plist lacks \"" << key.toStdString() << "\" used in "
                                              << path.toStdString();
            }
        }
    }
    // A wrong source root would yield no files, and the loop would pass without this check.
    EXPECT_GT(files, 0);
    // The folder model names its roots through a table of keys.
    for (const char* key : {"copyLearn", "myCode", "other", "inbox", "iCloudFile"}) {
        EXPECT_TRUE(en.contains(QLatin1String(key))) << key;
        EXPECT_TRUE(zh.contains(QLatin1String(key))) << key;
    }
}

TEST(TextTables, ChineseTextsHaveAFont)
{
    const QStringList families = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    ASSERT_FALSE(families.isEmpty()) << "no CJK font installed (fonts-noto-cjk)";
    // The default interface font finds glyphs for Chinese texts by fallback.
    const QString text = table(1).value("myCode").toString();
    ASSERT_FALSE(text.isEmpty());
    QTextLayout layout(text, QFont());
    layout.beginLayout();
    // Glyph runs exist just for lines that were created. No width is set, so the whole text stays
    // on this one line.
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Glyph 0 is the glyph a font uses for characters it does not have.
        for (quint32 glyph : run.glyphIndexes())
            EXPECT_NE(glyph, 0u) << "missing glyph in " << run.rawFont().familyName().toStdString();
    }
}
