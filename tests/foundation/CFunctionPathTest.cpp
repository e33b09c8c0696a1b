/*
 * Checks how file names become full paths and how full paths become names for display. Lookups try
 * the user's Documents folders before the bundle, and paths that exist come back with links
 * resolved while others are merely joined. The home folder, the language and the stored path names
 * are shared by the whole process, so the fixture resets them around the tests. Expected values
 * are built from the platform's own folders and never from fixed absolute paths.
 */
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CFunctionPath : public ::testing::Test {
protected:
    // The home is renewed first and the stored names are cleared after it, so that names made for
    // an earlier home are not carried over. Language 2 is English here, as the display name tests
    // show.
    void SetUp() override
    {
        testsupport::resetHome();
        CFunction::clearFullPathName();
        CLanguageManager::setGlobalLanguageType(2);
    }
    void TearDown() override
    {
        CFunction::clearFullPathName();
        CLanguageManager::setGlobalLanguageType(2);
    }
    // canonicalFilePath gives an empty string for a path that does not exist, so this helper is of
    // use just for files and folders already on disk.
    static QString real(const QString& p) { return QFileInfo(p).canonicalFilePath(); }
    static QString docs() { return real(platform::PlatformPaths::documents()); }
};

} // namespace

// Follows one name through the two places: bundle at first, then Documents once a copy is there,
// and back to a plain joined bundle path for a name found in neither.
TEST_F(CFunctionPath, DocumentsCopyOfAResourceWins)
{
    const QString rel = QStringLiteral("PubPathResources/text/English.plist");
    const QString bundled = real(platform::PlatformPaths::resources() + QLatin1Char('/') + rel);
    // Without this check a missing resource would make the expected path empty and the failure
    // below hard to read.
    ASSERT_FALSE(bundled.isEmpty());
    EXPECT_EQ(CFunction::getSubFullPath(rel), bundled);
    EXPECT_EQ(CFunction::getTextFullPath(QStringLiteral("English.plist")), bundled);

    // The content is a single letter: the choice depends on the file being there, not on what it
    // holds.
    ASSERT_TRUE(testsupport::writeFile(platform::PlatformPaths::documents() + QLatin1Char('/') + rel, "x"));
    EXPECT_EQ(CFunction::getSubFullPath(rel), docs() + QLatin1Char('/') + rel);
    EXPECT_EQ(CFunction::getTextFullPath(QStringLiteral("English.plist")), docs() + QLatin1Char('/') + rel);
    // The other table still comes from the bundle.
    EXPECT_TRUE(CFunction::getTextFullPath(QStringLiteral("Chinese.plist")).startsWith(real(platform::PlatformPaths::resources())));

    // Neither place has it: the bundle path, joined.
    EXPECT_EQ(CFunction::getSubFullPath(QStringLiteral("nope/x.png")),
              platform::PlatformPaths::resources() + QStringLiteral("/nope/x.png"));
}

// The files are created from the lowest priority to the highest, so each new one must take over
// from the one before while the older still exists.
TEST_F(CFunctionPath, PubImagesLookInSavedImagesThenDocumentsThenBundle)
{
    const QString name = QStringLiteral("file/plus.png");
    // Nothing is in Documents yet, so the answer is the bundle path.
    EXPECT_EQ(CFunction::getPubImageFullPath(name),
              platform::PlatformPaths::resources() + QStringLiteral("/PubPathResources/images/file/plus.png"));
    const QString pub = platform::PlatformPaths::documents() + QStringLiteral("/PubPathResources/images/") + name;
    ASSERT_TRUE(testsupport::writeFile(pub, "a"));
    EXPECT_EQ(CFunction::getPubImageFullPath(name), real(pub));
    const QString saved = platform::PlatformPaths::documents() + QStringLiteral("/PathResources/images/") + name;
    ASSERT_TRUE(testsupport::writeFile(saved, "b"));
    EXPECT_EQ(CFunction::getPubImageFullPath(name), real(saved));
    // This folder ends in a slash, unlike the folders in the next test, so callers can append a
    // name directly.
    EXPECT_EQ(CFunction::getImageAndChmFilePath().right(1), QStringLiteral("/"));
}

// Asking for a save folder makes it on disk, so callers can write there at once. With a name, the
// result is that folder and the name joined by one slash.
TEST_F(CFunctionPath, CreatedFoldersAndJoinedNames)
{
    const QString script = CFunction::getSaveGroupPath(QStringLiteral("script"));
    EXPECT_TRUE(QFileInfo(script).isDir());
    EXPECT_EQ(script, docs() + QStringLiteral("/KeepData/script"));
    EXPECT_EQ(CFunction::getSaveGroupPath(QStringLiteral("script"), QStringLiteral("new.py")),
              script + QStringLiteral("/new.py"));
    EXPECT_EQ(CFunction::getSaveOtherFilesPath(), docs() + QStringLiteral("/KeepData/otherfiles"));

    struct Case {
        // A plain function pointer is enough because these are static functions with the same
        // signature; each is called with and without a name.
        QString (*method)(const QString&);
        const char* sub;
    };
    const Case created[] = {
        {&CFunction::getSaveColorFullPath, "color"},
        {&CFunction::getSaveTextOutPath, "PathResources/pythonout"},
        {&CFunction::getSaveImagePath, "PathResources/images"},
        {&CFunction::getSaveUsedBackImagePath, "UsedBackImages"},
        {&CFunction::getSaveSoundPath, "PubPathResources/sounds"},
        {&CFunction::getDocumentsSaveInBox, "Inbox"},
    };
    for (const Case& c : created) {
        // A null name asks for the folder itself.
        const QString folder = c.method(QString());
        EXPECT_EQ(folder, docs() + QLatin1Char('/') + QLatin1String(c.sub));
        EXPECT_TRUE(QFileInfo(folder).isDir()) << c.sub;
        EXPECT_EQ(c.method(QStringLiteral("f.txt")), folder + QStringLiteral("/f.txt"));
    }
    // Not created.
    EXPECT_FALSE(QFileInfo::exists(CFunction::getSaveOtherFilePathForCopy()));
    // A plain join below Documents; the file need not exist.
    EXPECT_EQ(CFunction::getDocumentsFullPath(QStringLiteral("global.plist")), docs() + QStringLiteral("/global.plist"));
    // The comparison also holds for an empty string that is not null, so the next line pins down
    // null.
    EXPECT_EQ(CFunction::getIcloundPath(), QString());
    EXPECT_TRUE(CFunction::getIcloundPath().isNull());
    // Bundle folders append only non-empty names.
    EXPECT_EQ(CFunction::getSysSetFullPath(QString()), CFunction::getSysSetFullPath(QStringLiteral("")));
    EXPECT_EQ(CFunction::getSysSetFullPath(QStringLiteral("appsetself.plist")),
              CFunction::getSysSetFullPath() + QStringLiteral("/appsetself.plist"));
}

// Makes the home a symbolic link and shows the two spellings that follow: a folder that exists is
// given by its real place, a file not yet there keeps the link in its path.
TEST_F(CFunctionPath, SymlinkedHomeResolvesExistingPathsOnly)
{
    // Kept to put the home back at the end, since the temporary one vanishes with the test.
    const QString original = platform::PlatformPaths::home();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString realHome = dir.path() + QStringLiteral("/real");
    const QString link = dir.path() + QStringLiteral("/link");
    ASSERT_TRUE(QDir().mkpath(realHome));
    ASSERT_TRUE(QFile::link(realHome, link));
    platform::PlatformPaths::setHome(link);

    const QString folder = CFunction::getSaveGroupPath(QStringLiteral("script"));
    const QString file = CFunction::getSaveGroupPath(QStringLiteral("script"), QStringLiteral("new.py"));
    EXPECT_EQ(folder, real(realHome) + QStringLiteral("/Documents/KeepData/script"));
    // The folder was created by the call and is resolved, but new.py does not exist, so its path
    // still begins with the link.
    EXPECT_EQ(file, link + QStringLiteral("/Documents/KeepData/script/new.py"));
    // Once the file exists it comes back resolved too.
    ASSERT_TRUE(testsupport::writeFile(file, "print(1)\n"));
    EXPECT_EQ(CFunction::getSaveGroupPath(QStringLiteral("script"), QStringLiteral("new.py")),
              folder + QStringLiteral("/new.py"));
    // ".." is removed from existing paths.
    EXPECT_EQ(CFunction::resolvedPath(link + QStringLiteral("/Documents/KeepData/script/../script")), folder);

    platform::PlatformPaths::setHome(original);
    // Names stored while the home was the link would be wrong for the restored one.
    CFunction::clearFullPathName();
}

// The app's own resources are known by their place, however a path names
// them, and the write test never tries a write there.
TEST_F(CFunctionPath, AppResourcesAreKnownByTheirPlaceAndNeverProbed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bundle = platform::PlatformPaths::resources();
    const QString lessons = CFunction::getSysTutorialFullPath();
    const QString link = dir.path() + QStringLiteral("/lessons");
    // A second way into the bundle's lessons from a folder that is itself not a resource.
    ASSERT_TRUE(QFile::link(lessons, link));
    const QString soon = dir.path() + QStringLiteral("/soon");
    // A dangling link: its target lies inside the lessons but does not exist.
    ASSERT_TRUE(QFile::link(lessons + QStringLiteral("/not yet"), soon));
    const QString docs = platform::PlatformPaths::documents();
    // The answer depends on where a path leads, not on its spelling. For "lessons/../elsewhere.py"
    // below the temporary folder, cleaning the text first would give a file in that folder, but
    // following the link first gives one in the bundle. Two ".." after PathTutorial leave the
    // bundle, and "-copy" is a sibling that merely shares the beginning of the name.
    const struct {
        QString path;
        bool resource;
    } cases[] = {
        {CFunction::getSysTutorialFullPath(QStringLiteral("01 Printing.txt")), true},
        {bundle + QStringLiteral("/PathTutorial/01 Printing.txt"), true},
        {bundle, true},
        {bundle + QStringLiteral("/PathTutorial/not yet/new.py"), true},
        {link + QStringLiteral("/01 Printing.txt"), true},
        {link + QStringLiteral("/missing.py"), true},
        // ".." after a link climbs from the link's target; a dangling link
        // leads where a write through it would land.
        {link + QStringLiteral("/../elsewhere.py"), true},
        {soon, true},
        {soon + QStringLiteral("/new.py"), true},
        {bundle + QStringLiteral("/PathTutorial/../../elsewhere.py"), false},
        {CFunction::resolvedPath(bundle) + QStringLiteral("-copy/a.py"), false},
        {docs + QStringLiteral("/PathResources/pythonout/copyScript.txt"), false},
        {CFunction::getSaveGroupPath(QStringLiteral("script"), QStringLiteral("a.py")), false},
        {dir.path(), false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFunction::isAppResource(c.path), c.resource) << c.path.toStdString();

    // A new QFileInfo is made on each call because one object may keep the values it has already
    // read.
    const auto lastChange = [&] { return QFileInfo(lessons).lastModified(); };
    const QDateTime before = lastChange();
    const QStringList names = QDir(lessons).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_FALSE(CFunction::checkOneFullPathWriteAble(lessons));
    EXPECT_FALSE(CFunction::checkOneFullPathWriteAble(link));
    // Creating and removing a probe file would leave the listing as it was but change the folder's
    // modification time, so both are compared.
    EXPECT_EQ(lastChange(), before);
    EXPECT_EQ(QDir(lessons).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), names);
    // The counterpart: an ordinary folder is writable, so the refusals above are not simply the
    // answer to everything.
    EXPECT_TRUE(CFunction::checkOneFullPathWriteAble(dir.path()));
}

// The display names of the four root folders come from the language table, and a change of
// language must take effect on the next call.
TEST_F(CFunctionPath, DisplayNamesFollowTheLanguage)
{
    const QString script = CFunction::getSaveGroupPath(QStringLiteral("script"));
    const QString book = CFunction::getSaveGroupPath(QStringLiteral("book"));
    const QString other = CFunction::getSaveOtherFilesPath();
    const QString inbox = CFunction::getDocumentsSaveInBox();

    const std::pair<QString, const char*> roots[] = {
        {script, "myCode"}, {book, "copyLearn"}, {other, "other"}, {inbox, "inbox"}};
    // The order matters: the loop ends with language 1, which the Chinese name checked right after
    // it relies on.
    for (int language : {2, 1}) {
        CLanguageManager::setGlobalLanguageType(language);
        for (const auto& [path, key] : roots) {
            const QString text = CLanguageManager::getGlobalValueByKey(QLatin1String(key));
            ASSERT_FALSE(text.isEmpty()) << key;
            EXPECT_EQ(CFunction::getFullPathName(path), text) << key;
        }
    }
    EXPECT_EQ(CFunction::getFullPathName(script), QStringLiteral("我的代码"));
    CLanguageManager::setGlobalLanguageType(2);
    EXPECT_EQ(CFunction::getFullPathName(script), QStringLiteral("My Code"));
    // The name belongs to the exact root folder; neither a path below it nor the Documents folder
    // above it has one.
    EXPECT_TRUE(CFunction::getFullPathName(script + QStringLiteral("/a")).isNull());
    EXPECT_TRUE(CFunction::getFullPathName(docs()).isNull());
}

// Replaces the root part of a path with its name and keeps the rest, so
// ".../KeepData/script/a/b.py" becomes "My Code/a/b.py". Roots in the bundle keep fixed names such
// as PathBooks.
TEST_F(CFunctionPath, ChangeBaseRealPathToName)
{
    const QString script = CFunction::getSaveGroupPath(QStringLiteral("script"));
    // Bundled lessons exist, and an existing bundle path comes back resolved.
    const QString lesson = QDir(CFunction::getSysBookFullPath()).entryList(QDir::Files).value(0);
    // value(0) gives an empty string when the folder has no files, which the assertions below turn
    // into a clear failure.
    const QString tutorial = QDir(CFunction::getSysTutorialFullPath()).entryList(QDir::Files).value(0);
    ASSERT_FALSE(lesson.isEmpty());
    ASSERT_FALSE(tutorial.isEmpty());
    const std::pair<QString, QString> cases[] = {
        {script + QStringLiteral("/a/b.py"), QStringLiteral("My Code/a/b.py")},
        {script, QStringLiteral("My Code")},
        {CFunction::getSaveOtherFilesPath(QStringLiteral("x.zip")), QStringLiteral("Other Files/x.zip")},
        {CFunction::getSaveGroupPath(QStringLiteral("book"), QStringLiteral("c")), QStringLiteral("Learning Material/c")},
        {CFunction::getDocumentsSaveInBox(QStringLiteral("in.txt")), QStringLiteral("Inbox/in.txt")},
        {CFunction::getSysBookFullPath(lesson), QStringLiteral("PathBooks/") + lesson},
        {CFunction::getSysTutorialFullPath(tutorial), QStringLiteral("PathTutorial/") + tutorial},
        {CFunction::getScriptLibPath() + QStringLiteral("/os.py"), QStringLiteral("Lib/os.py")},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(CFunction::changeBaseRealPathToName(path), name) << path.toStdString();
    EXPECT_TRUE(CFunction::changeBaseRealPathToName(QStringLiteral("/etc/passwd")).isNull());
    // A sibling folder whose name merely starts with a root's name is outside it.
    EXPECT_TRUE(CFunction::changeBaseRealPathToName(script + QStringLiteral("2/a.py")).isNull());
    // The same path again in the other language: just the root part changes.
    CLanguageManager::setGlobalLanguageType(1);
    EXPECT_EQ(CFunction::changeBaseRealPathToName(script + QStringLiteral("/a/b.py")), QStringLiteral("我的代码/a/b.py"));
}

// The result has two items: the folder above the root, and the list of names leading down from it.
TEST_F(CFunctionPath, BreadcrumbNames)
{
    const QString keep = docs() + QStringLiteral("/KeepData");
    const QString book = CFunction::getSaveGroupPath(QStringLiteral("book"));
    // The base is KeepData and the root's own name is the first crumb, so book/x/y gives three
    // names.
    QVariantList r = CFunction::getTheBasePathAndNames(book + QStringLiteral("/x/y"));
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r.at(0).toString(), keep);
    EXPECT_EQ(r.at(1).toStringList(), (QStringList{"book", "x", "y"}));

    r = CFunction::getTheBasePathAndNames(CFunction::getSaveGroupPath(QStringLiteral("script")));
    EXPECT_EQ(r.at(0).toString(), keep);
    EXPECT_EQ(r.at(1).toStringList(), QStringList{"script"});

    // The doubled slash and the one at the end must not produce empty names.
    r = CFunction::getTheBasePathAndNames(CFunction::getSaveOtherFilesPath() + QStringLiteral("//a/"));
    EXPECT_EQ(r.at(1).toStringList(), (QStringList{"otherfiles", "a"}));

    // Outside the roots the whole path is the root.
    r = CFunction::getTheBasePathAndNames(QStringLiteral("/srv/data/pics"));
    // With no known root the path is split before its last part: /srv/data is the base and "pics"
    // the one crumb.
    EXPECT_EQ(r.at(0).toString(), QStringLiteral("/srv/data"));
    EXPECT_EQ(r.at(1).toStringList(), QStringList{"pics"});
    // The Inbox is not a breadcrumb root.
    r = CFunction::getTheBasePathAndNames(CFunction::getDocumentsSaveInBox(QStringLiteral("q")));
    EXPECT_EQ(r.at(1).toStringList(), QStringList{"q"});
}
