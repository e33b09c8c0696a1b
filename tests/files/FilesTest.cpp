/*
 * Checks how a file's suffix decides its kind and icon, how the suffix lists are cached and
 * reloaded, how sizes are worded, and how file contents and folder listings are read. The suffix
 * lists are static state in COpenFile that outlasts a test, so the test that changes them clears
 * them before and after. The reading and listing tests each build their files in a temporary
 * folder of their own. There a null text or an optional without a value means failure, and is kept
 * apart from an empty text or list.
 */
#include "files/engine/CFileFunc.h"
#include "files/screens/COpenFile.h"
#include "foundation/engine/CPropertyFile.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(COpenFile, KindsByExtension)
{
    // Only the last suffix counts, in lower case and without its dot; a name with no dot gives an
    // empty string.
    EXPECT_EQ(COpenFile::fileExtension("/a/Main.PY"), "py");
    EXPECT_EQ(COpenFile::fileExtension("/a/README"), "");
    EXPECT_EQ(COpenFile::fileExtension("/a.d/archive.tar.GZ"), "gz");

    struct Case {
        const char* name;
        bool isFolder;
        const char* icon;
    };
    // Suffixes match whole, so "htm" is unknown though "html" is not. A folder gets the folder
    // icon unless its suffix is "proj".
    const Case cases[] = {
        {"Main.PY", false, "file/text.png"},     {"notes.fwrt", false, "file/fwrt.png"},
        {"index.html", false, "file/html.png"},  {"index.htm", false, "file/iconUnknown.png"},
        {"a.pdf", false, "file/pdf.png"},        {"s.MP3", false, "file/sound.png"},
        {"photo.GIF", false, "file/image.png"},  {"photo.jpeg", false, "file/image.png"},
        {"help.chm", false, "file/chm.png"},     {"x.zip", false, "file/zip.png"},
        {"clip.3gp", false, "file/video.png"},   {"sheet.xltx", false, "file/office.png"},
        {"README", false, "file/iconUnknown.png"}, {"game.proj", true, "file/project.png"},
        {"docs", true, "file/folder.png"},       {"a.plist", false, "file/text.png"},
    };
    for (const Case& c : cases) {
        const QString ext = COpenFile::fileExtension(QString::fromUtf8(c.name));
        EXPECT_EQ(COpenFile::getImageNameFromfileExtension(ext, c.isFolder), QLatin1String(c.icon)) << c.name;
        // The right name alone is not enough: the image it stands for must load too.
        EXPECT_FALSE(COpenFile::getImageFromfileExtension(ext, c.isFolder).isNull()) << c.name;
    }
    // A gif shares the image icon but is a kind of its own, so the image test and the image suffix
    // list both leave it out.
    EXPECT_FALSE(COpenFile::isFileImage("gif"));
    EXPECT_TRUE(COpenFile::isFileGif("gif"));
    EXPECT_TRUE(COpenFile::isFileProject("proj"));
    EXPECT_EQ(COpenFile::getFileImageExtension(), (QStringList{".png", ".jpg", ".bmp", ".jpeg"}));
}

TEST(COpenFile, SuffixListsFollowTheirFiles)
{
    testsupport::resetHome();
    COpenFile::clearFileTxtExtension();
    COpenFile::clearFileExtension();
    // With no list files the built-in lists apply. Entries carry their dot, while isFileTxt takes
    // the suffix without it.
    EXPECT_EQ(COpenFile::getFileTxtExtension().size(), 21);
    EXPECT_EQ(COpenFile::getFileTxtExtension().first(), ".txt");
    EXPECT_EQ(COpenFile::getFileExtension(), QStringList{".svn"});

    // A user list: ".html" makes html files text (text is tested first).
    ASSERT_TRUE(CPropertyFile::writePropertyToFile_andPath(QVariantList{".html", ".md"}, "text_suffix.plist"));
    // An empty list counts as written here and removes the default ".svn"; an empty text list
    // falls back to the built-in one instead.
    ASSERT_TRUE(CPropertyFile::writePropertyToFile_andPath(QVariantList{}, "filt_fuffix_key.plist"));
    EXPECT_FALSE(COpenFile::isFileTxt("md")); // still the cached list
    COpenFile::clearFileTxtExtension();
    COpenFile::clearFileExtension();
    EXPECT_TRUE(COpenFile::isFileTxt("md"));
    // The user's list replaces the built-in one rather than adding to it.
    EXPECT_FALSE(COpenFile::isFileTxt("py"));
    EXPECT_EQ(COpenFile::getImageNameFromfileExtension("html", false), "file/text.png");
    EXPECT_TRUE(COpenFile::getFileExtension().isEmpty());

    // An empty text list means the built-in one.
    ASSERT_TRUE(CPropertyFile::writePropertyToFile_andPath(QVariantList{}, "text_suffix.plist"));
    COpenFile::clearFileTxtExtension();
    EXPECT_TRUE(COpenFile::isFileTxt("py"));
    // A changed list applies at once, with no clear in between.
    COpenFile::changeFileTxtExtension({".lua"});
    EXPECT_EQ(COpenFile::getFileTxtExtension(), QStringList{".lua"});
    COpenFile::clearFileTxtExtension();
    COpenFile::clearFileExtension();
}

TEST(COpenFile, SizeTexts)
{
    // Units step by 1000 and stop at GB. The unit is chosen before rounding: 999999 is below a
    // million, so it is divided by 1000 and 999.999 rounds to "1000.00 KB", not "1.00 MB".
    const std::pair<quint64, const char*> cases[] = {
        {0, "0 B"}, {999, "999 B"}, {1000, "1.00 KB"}, {1500000, "1.50 MB"}, {1000000000, "1.00 GB"},
        {999999, "1000.00 KB"}, {5'000'000'000'000ULL, "5000.00 GB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(COpenFile::getFileSize(bytes), QLatin1String(text)) << bytes;
}

TEST(CFileFunc, ReadsTextInEitherEncodingAndLineEnd)
{
    QTemporaryDir dir;
    // Each call overwrites the same t.txt, so the file keeps the bytes of the last call; the raw
    // read near the end of this test relies on that.
    const auto read = [&](const QByteArray& bytes) {
        const QString path = dir.path() + QStringLiteral("/t.txt");
        testsupport::writeFile(path, bytes);
        return CFileFunc::readOneFileContent(path);
    };
    EXPECT_EQ(read(""), QString(""));
    // Qt compares a null string equal to an empty one, so only isNull tells an empty file from a
    // failed read.
    EXPECT_FALSE(read("").isNull());
    EXPECT_EQ(read("a = 1 + \\\r\n    2\r\n"), "a = 1 + \\\n    2\n");
    EXPECT_EQ(read("a\rb\r"), "a\nb\n");
    EXPECT_EQ(read("\xd6\xd0\xce\xc4 gb"), QStringLiteral("中文 gb"));
    EXPECT_EQ(read("中文 utf8"), QStringLiteral("中文 utf8"));
    // Valid in neither encoding: 0x81 cannot start a UTF-8 character, and 0x30 cannot end a
    // two-byte GBK one.
    EXPECT_TRUE(read("\x81\x30").isNull());
    EXPECT_TRUE(CFileFunc::readOneFileContent(dir.path() + QStringLiteral("/missing")).isNull());
    // Texts that would not survive a save as UTF-8 are shown whole and flagged.
    const struct {
        // Bytes holding a zero are given with their length, since a plain literal would end at the
        // first zero.
        QByteArray bytes;
        QString text;
        // Stays true when only line ends change. It is false for a zero byte shown as U+2400, for
        // UTF-16 known by its byte-order mark, and for noncharacters shown as U+FFFD.
        bool writeBack;
    } flagged[] = {
        {"plain\r\n", "plain\n", true},
        {QByteArray("ab\0cd", 5), QStringLiteral("ab\u2400cd"), false},
        {QByteArray("\xff\xfe" "a\0\r\0\n\0", 8), "a\n", false},
        {QByteArray("\xfe\xff\0b", 4), "b", false},
        {"a\xef\xb7\x90" "b\xef\xb7\x91\n", QStringLiteral("a\uFFFDb\uFFFD\n"), false},
    };
    for (const auto& c : flagged) {
        const QString path = dir.path() + QStringLiteral("/f.txt");
        testsupport::writeFile(path, c.bytes);
        // Starts as the opposite of the expected value, so a call that never sets it fails.
        bool writeBack = !c.writeBack;
        EXPECT_EQ(CFileFunc::readOneFileContent(path, &writeBack), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(writeBack, c.writeBack) << c.bytes.toHex().constData();
    }

    // As a file's text for the editor: line ends as they are, a UTF-8
    // byte-order mark told apart (a second one is the text's).
    const struct {
        QByteArray bytes;
        QString text;
        bool mark;
    } own[] = {
        {"\xef\xbb\xbf" "a\r\nb\rc\n", "a\r\nb\rc\n", true},
        {"\xef\xbb\xbf\xef\xbb\xbfx", QStringLiteral("\uFEFFx"), true},
        {"s = '\xe2\x80\xa8'\n", QStringLiteral("s = '\u2028'\n"), false},
        {"\xd6\xd0\r\n", QStringLiteral("中\r\n"), false},
    };
    for (const auto& c : own) {
        const QString path = dir.path() + QStringLiteral("/o.txt");
        testsupport::writeFile(path, c.bytes);
        bool writeBack = false;
        bool mark = !c.mark;
        EXPECT_EQ(CFileFunc::readOneFileText(path, &writeBack, &mark), c.text) << c.bytes.toHex().constData();
        EXPECT_EQ(mark, c.mark) << c.bytes.toHex().constData();
        // Holds for the GB-encoded text as well: every character was decoded, so nothing is lost
        // in UTF-8.
        EXPECT_TRUE(writeBack);
    }

    // The raw read does not decode, so it returns the very bytes that the text read refused.
    EXPECT_EQ(CFileFunc::readOneFileContentData(dir.path() + QStringLiteral("/t.txt")), "\x81\x30");
    testsupport::writeFile(dir.path() + QStringLiteral("/empty"), "");
    EXPECT_FALSE(CFileFunc::readOneFileContentData(dir.path() + QStringLiteral("/empty")).isNull());
    EXPECT_TRUE(CFileFunc::readOneFileContentData(dir.path() + QStringLiteral("/missing")).isNull());
}

TEST(CFileFunc, ListsFoldersBySuffix)
{
    QTemporaryDir dir;
    for (const char* name : {"b.py", "A.txt", "c.md", "d.PY"})
        testsupport::writeFile(dir.path() + QLatin1Char('/') + QLatin1String(name), "x");
    // A folder with a matching suffix, to show which listings look at names alone and which leave
    // folders out.
    QDir(dir.path()).mkdir(QStringLiteral("sub.py"));

    // Suffixes match by case, so "d.PY" is missing, and the folder "sub.py" is listed like a file.
    EXPECT_EQ(*CFileFunc::getOneFullPathFiles(dir.path(), QStringList{".py", ".txt"}),
              (QStringList{"A.txt", "b.py", "sub.py"}));
    EXPECT_EQ(*CFileFunc::getOneFullPathFiles(dir.path(), std::nullopt),
              (QStringList{"A.txt", "b.py", "c.md", "d.PY", "sub.py"}));
    // The suffixes may come without a dot here. The result is sorted first, so the test does not
    // depend on the listing's order.
    QStringList full = *CFileFunc::getOneFullPathFullFiles(dir.path(), QStringList{"md", "PY"});
    full.sort();
    EXPECT_EQ(full, (QStringList{dir.path() + "/c.md", dir.path() + "/d.PY"}));
    // No suffix list means no files here, whereas getOneFullPathFiles takes it as no filter.
    EXPECT_TRUE(CFileFunc::getOneFullPathFullFiles(dir.path(), std::nullopt)->isEmpty());
    QStringList files = *CFileFunc::getOnepathfilesNoDir(dir.path());
    EXPECT_EQ(files.size(), 4);
    EXPECT_FALSE(files.contains(dir.path() + "/sub.py"));
    EXPECT_EQ(CFileFunc::changeImageToSourcePath("/f", {"a", "b"}), (QStringList{"/f/a", "/f/b"}));

    const QString missing = dir.path() + QStringLiteral("/none");
    // A missing folder gives no value at all, so a caller must check before dereferencing, as the
    // lines above can skip only because their folder exists.
    EXPECT_FALSE(CFileFunc::getOneFullPathFiles(missing, std::nullopt).has_value());
    EXPECT_FALSE(CFileFunc::getOneFullPathFullFiles(missing, QStringList{".py"}).has_value());
    EXPECT_FALSE(CFileFunc::getOnepathfilesNoDir(missing).has_value());
}
