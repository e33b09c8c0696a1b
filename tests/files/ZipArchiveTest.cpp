// Zipping and unzipping on real folders, checked against Info-ZIP, Python's
// zipfile and 7-Zip both ways, and hostile archives made by the test.
#include "files/screens/CUseZip.h"
#include "files/engine/ZipArchive.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/PartialFile.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using testsupport::python;
using testsupport::run;

// Every entry below a folder: "path" for files with their bytes' size and
// first bytes, "path/" for folders, "path -> target" for links.
QStringList treeOf(const QString& folder)
{
    // QDirIterator gives no fixed order, so the lines are sorted at the end and two trees can be
    // compared as plain lists.
    QStringList out;
    // System also brings up links whose target is missing. Links to folders are not followed, so
    // such a link is one line of the tree and what lies behind it stays out of the listing.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi(path);
        const QString rel = base.relativeFilePath(path);
        // The link test has to come first, since isDir() looks through a link and would list one
        // to a folder as "name/". symLinkTarget() gives an absolute path even for a relative link.
        // In a file's line the 64 hex digits are its first 32 bytes: a file holding just "x"
        // becomes "ok.txt 78 1".
        if (fi.isSymLink())
            out << rel + " -> " + fi.symLinkTarget();
        else if (fi.isDir())
            out << rel + "/";
        else
            out << rel + " " + QString::fromLatin1(testsupport::readFile(path).toHex().left(64)) + " " +
                       QString::number(fi.size());
    }
    out.sort();
    return out;
}

// A file's line ends in its size, so the trailing slash picks out the folders. The comparisons
// after zipping need this because empty folders are not stored.
QStringList filesOnly(const QStringList& tree)
{
    QStringList out;
    for (const QString& line : tree)
        if (!line.endsWith('/'))
            out << line;
    return out;
}

// Gives each test a temporary folder of its own and globals set back to a known state. The tests
// name paths below that folder through at() and mostly start from makeTree().
class ZipArchiveTest : public ::testing::Test {
protected:
    // Runs before each test, so a language or home left behind by the previous one does not carry
    // over. An assertion that fails in here keeps the test's body from running.
    void SetUp() override
    {
        testsupport::resetHome();
        CGlobals::resetForTesting();
        // Type 2 gives the English texts and type 1 the Chinese ones, as the notices compared in
        // the NoSpace checks show. The tests that match English wording rely on this.
        CLanguageManager::setGlobalLanguageType(2);
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path();
    }
    QString at(const QString& rel) const { return dir + "/" + rel; }
    // Sources, a Chinese name, a hidden file, an empty file, an empty
    // folder and a megabyte that does not compress.
    void makeTree(const QString& root)
    {
        ASSERT_TRUE(testsupport::writeFile(root + "/main.py", "print('hi')\n"));
        // Six bytes repeated 5000 times make the 30000 that the listings check for, in text that
        // deflates well.
        ASSERT_TRUE(testsupport::writeFile(root + "/pkg/mod.py", QByteArray("x = 1\n").repeated(5000)));
        ASSERT_TRUE(testsupport::writeFile(root + QString::fromUtf8("/pkg/数据 表.csv"), "1,2\n"));
        ASSERT_TRUE(testsupport::writeFile(root + "/.hidden", "h"));
        ASSERT_TRUE(testsupport::writeFile(root + "/empty.txt", ""));
        QByteArray noise(1 << 20, Qt::Uninitialized);
        // The fixed seed gives the same bytes on each run. The generator fills whole 32-bit words,
        // so the size has to be a multiple of 4 for the buffer to be covered: 1048576 / 4 = 262144
        // words.
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
        ASSERT_TRUE(testsupport::writeFile(root + "/data/blob.bin", noise));
        ASSERT_TRUE(QDir().mkpath(root + "/void"));
    }
    // Takes no destination: the entries land in the folder that holds the archive. A test
    // therefore puts the archive into the folder it wants filled before it calls this, and leaves
    // the archive out when it compares the result.
    ZipReport unzip(const QString& archive, const QString& password = {})
    {
        return CUseZip::unZipFullPath(archive, password, nullptr);
    }

    // Deletes the folder and its contents when the fixture is destroyed, which is why the forked
    // children further down must not run destructors.
    QTemporaryDir tmp;
    QString dir;
};

// Zips one tree three times, without a password, with an ASCII one and with one beyond ASCII, and
// has three independent programs read each archive back.
TEST_F(ZipArchiveTest, OurArchivesOpenInEveryPeerWithAndWithoutPassword)
{
    makeTree(at("src"));
    // Taken before any zipping and without the folders, since makeTree's "void" is empty and will
    // be missing from the unpacked trees.
    const QStringList expected = filesOnly(treeOf(at("src")));
    struct Case {
        // UTF-8 bytes, where an empty string stands for no password. The third has an umlaut, a
        // Chinese character and a space, so it opens in the peers only if both sides turn it into
        // the same bytes.
        const char* password;
    } cases[] = {{""}, {"s3cret"}, {"pä密 ss"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        const QString password = QString::fromUtf8(c.password);
        const QString archive = at("out.zip");
        // The three cases share one archive path, so the archive of the previous case goes first.
        QFile::remove(archive);
        const ZipReport r = CUseZip::zipFolder(at("src"), archive, password, nullptr);
        ASSERT_TRUE(r.ok()) << CUseZip::noticeText(r).toStdString();
        // Answers true when the archive needs a password, so it has to agree with whether one was
        // given.
        EXPECT_EQ(CUseZip::zipFileIsDecode(archive), !password.isEmpty());
        // The empty folder is not stored; nothing else is lost.
        const QByteArray pw = password.toUtf8();
        // The password's hash gives each case its own folder. Files from an earlier case can't
        // stand in for ones this case failed to unpack.
        const QString infoZip = at("unzip-" + QString::number(qHash(password)));
        // With -P on the command line unzip has no reason to ask for a password, which would leave
        // the test waiting for input.
        auto u = run("unzip", {"-q", "-P", QString::fromUtf8(pw), archive, "-d", infoZip});
        EXPECT_EQ(u.exitCode, 0) << u.err.toStdString();
        EXPECT_EQ(filesOnly(treeOf(infoZip)), expected);

        const QString seven = at("7z-" + QString::number(qHash(password)));
        // 7z wants the values joined to -p and -o without a space, and -y answers its questions.
        auto s = run("7z", {"x", "-y", "-p" + password, "-o" + seven, archive});
        EXPECT_EQ(s.exitCode, 0) << s.out.toStdString();
        EXPECT_EQ(filesOnly(treeOf(seven)), expected);

        // An empty argument becomes None, zipfile's way of saying no password. read() also checks
        // the CRC, so damaged data ends the script with an error. Each line printed is the name,
        // the length, the encryption flag (bit 0) and the compression method.
        auto p = python("import zipfile,sys,hashlib\n"
                        "z=zipfile.ZipFile(sys.argv[1]); pw=sys.argv[2].encode() or None\n"
                        "for i in sorted(z.infolist(), key=lambda i:i.filename):\n"
                        "  d=z.read(i, pwd=pw); print(i.filename, len(d), bool(i.flag_bits & 1), i.compress_type)\n",
                        {archive, password});
        EXPECT_EQ(p.exitCode, 0) << p.err.toStdString();
        const QString listing = QString::fromUtf8(p.out);
        // The file holds "1,2" and a newline, 4 bytes. Finding the Chinese name here shows that
        // zipfile decodes it properly, and the flag that follows shows whether this entry itself
        // is encrypted.
        EXPECT_TRUE(listing.contains(QString::fromUtf8("pkg/数据 表.csv 4 ") + (pw.isEmpty() ? "False" : "True")))
            << listing.toStdString();
        EXPECT_TRUE(listing.contains("pkg/mod.py 30000 ")) << listing.toStdString();
        EXPECT_TRUE(listing.contains(" 8\n")); // deflate
    }
}

// The other direction: archives made by Info-ZIP, 7-Zip and zipfile from the same tree have to
// unpack here to the same files.
TEST_F(ZipArchiveTest, PeerArchivesUnpackWithTheirPasswords)
{
    makeTree(at("src"));
    const QStringList expected = filesOnly(treeOf(at("src")));
    // The paths in the script are relative, so it has to run in the test folder. relpath() strips
    // the leading "src" so that the names match those of the archives made from inside src. It
    // adds files only and no folder entries.
    ASSERT_TRUE(testsupport::writeFile(at("make.py"), "import zipfile,os\n"
                                                      "z=zipfile.ZipFile('python.zip','w',zipfile.ZIP_DEFLATED)\n"
                                                      "for r,ds,fs in os.walk('src'):\n"
                                                      "  for f in fs: p=os.path.join(r,f); z.write(p, os.path.relpath(p,'src'))\n"));
    struct Case {
        // Labels the case, and is also the archive's file name and the start of its output
        // folder's name.
        const char* name;
        const char* shell; // run in the test folder
        const char* password;
    } cases[] = {
        // Info-ZIP stores the folders unencrypted before their files.
        {"infozip-pw", "cd src && zip -q -r -P 'pw 1' ../infozip-pw.zip .", "pw 1"},
        {"infozip", "cd src && zip -q -r ../infozip.zip .", ""},
        {"7z-pw", "cd src && 7z a -tzip -p'pw 2' ../7z-pw.zip . >/dev/null", "pw 2"},
        {"python", "python3 make.py", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString archive = at(QString(c.name) + ".zip");
        // The shell changes into the test folder first, because the commands use relative paths
        // such as "src" and "../infozip.zip".
        const auto made = run("sh", {"-c", "cd '" + dir + "' && " + QString::fromUtf8(c.shell)});
        ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
        const QString password = QString::fromUtf8(c.password);
        EXPECT_EQ(CUseZip::zipFileIsDecode(archive), !password.isEmpty());
        if (!password.isEmpty()) {
            EXPECT_TRUE(CUseZip::unZipFullPathCheckPass(archive, password));
            // One extra character makes a wrong password. A check that looked at the header byte
            // alone would let this through now and then; the next test pins that down.
            EXPECT_FALSE(CUseZip::unZipFullPathCheckPass(archive, password + "x"));
        }
        const QString into = at(QString(c.name) + "-out");
        ASSERT_TRUE(QDir().mkpath(into));
        // Moved, not copied, since unpacking goes into the archive's own folder and "into" should
        // hold nothing else beforehand.
        ASSERT_TRUE(QFile::rename(archive, into + "/a.zip"));
        const ZipReport r = unzip(into + "/a.zip", password);
        EXPECT_TRUE(r.ok()) << CUseZip::noticeText(r).toStdString();
        // Removed before the comparison, or a.zip would show up as a file that the source tree
        // lacks.
        QFile::remove(into + "/a.zip");
        EXPECT_EQ(filesOnly(treeOf(into)), expected);
    }
}

// ZipCrypto keeps one check byte per entry, so a wrong password can get past it. This test finds
// such a password and expects the password check to turn it down on the data.
TEST_F(ZipArchiveTest, PasswordTestReadsAWholeEntryNotJustTheCheckByte)
{
    // The first entries are a folder and an empty file: only the last holds
    // data to check a password against.
    ASSERT_TRUE(QDir().mkpath(at("d")));
    ASSERT_TRUE(testsupport::writeFile(at("d/empty"), ""));
    ASSERT_TRUE(testsupport::writeFile(at("d/data.txt"), QByteArray("secret text\n").repeated(200)));
    // Without -r zip adds just the paths named, in this order: the folder, the empty file, then
    // the file with data.
    ASSERT_EQ(run("sh", {"-c", "cd " + dir + " && zip -q -P right t.zip d d/empty d/data.txt"}).exitCode, 0);
    const QString archive = at("t.zip");
    EXPECT_TRUE(CUseZip::zipFileIsDecode(archive));
    EXPECT_TRUE(CUseZip::unZipFullPathCheckPass(archive, "right"));
    EXPECT_FALSE(CUseZip::unZipFullPathCheckPass(archive, "wrong"));
    // A wrong password whose key passes the one-byte header check (about
    // one in 256 do), found with Python's zipfile.
    auto p = python("import zipfile,sys,zlib\n"
                    "z=zipfile.ZipFile(sys.argv[1])\n"
                    "for n in range(100000):\n"
                    "  pw=('w%d'%n).encode()\n"
                    "  try: z.read('d/data.txt', pwd=pw)\n"
                    "  except RuntimeError: continue\n"
                    "  except Exception: print(pw.decode()); break\n",
                    {archive});
    const QString lucky = QString::fromUtf8(p.out).trimmed();
    // With about 1 in 256 passing, 100000 tries are practically certain to find one. An empty
    // result points to a script that failed, hence its error output in the message.
    ASSERT_FALSE(lucky.isEmpty()) << p.err.toStdString();
    EXPECT_FALSE(CUseZip::unZipFullPathCheckPass(archive, lucky));
    EXPECT_TRUE(unzip(archive, "right").ok());
    // "secret text" and its newline are 12 bytes, times 200 is 2400.
    EXPECT_EQ(testsupport::readFile(at("d/data.txt")).size(), 2400);
    EXPECT_TRUE(QFileInfo(at("d/empty")).isFile());
}

TEST_F(ZipArchiveTest, AWrongPasswordOnALargeEntryIsFoundWhileUnpackingAndLeavesNothing)
{
    // Random bytes: the entry stays larger than what the password test reads.
    QByteArray big(3 << 20, Qt::Uninitialized);
    // 3 MiB from a fixed seed. Deflate gains nothing on random bytes, so the packed entry is about
    // as large as the file.
    QRandomGenerator(9).fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    ASSERT_TRUE(testsupport::writeFile(at("src/big.bin"), big));
    ASSERT_EQ(run("sh", {"-c", "cd " + at("src") + " && zip -q -P right ../t.zip big.bin"}).exitCode, 0);
    ASSERT_TRUE(QDir().mkpath(at("out")));
    // "out" now holds the archive alone, so a later listing of it shows whatever a failed
    // unpacking left behind.
    ASSERT_TRUE(QFile::rename(at("t.zip"), at("out/t.zip")));
    const QString archive = at("out/t.zip");
    // Opening checks the key's check byte only; about one wrong password in
    // 256 passes it.
    auto p = python("import zipfile,sys\n"
                    "z=zipfile.ZipFile(sys.argv[1])\n"
                    "for n in range(100000):\n"
                    "  pw=('w%d'%n).encode()\n"
                    "  try: z.open('big.bin', pwd=pw).close()\n"
                    "  except RuntimeError: continue\n"
                    "  print(pw.decode()); break\n",
                    {archive});
    const QString lucky = QString::fromUtf8(p.out).trimmed();
    ASSERT_FALSE(lucky.isEmpty()) << p.err.toStdString();
    const ZipReport wrong = unzip(archive, lucky);
    // The password is wrong for the archive as a whole, so it is set as the report's problem and
    // the entry is not listed as an issue. The two-password archive further down is the opposite
    // case.
    EXPECT_EQ(wrong.problem, ZipReport::Problem::WrongPassword);
    EXPECT_TRUE(wrong.issues.isEmpty());
    // Hidden files are listed too, so a leftover partial file would show up here as well as a cut
    // big.bin.
    EXPECT_EQ(QDir(at("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"t.zip"});
    // The failed attempt must not have harmed the archive: the same file still unpacks in full
    // with the right password.
    EXPECT_TRUE(unzip(archive, "right").ok());
    EXPECT_EQ(testsupport::readFile(at("out/big.bin")), big);
}

// Builds an archive with Python's zipfile from a list of entries; a name in
// bytes is patched in after writing (zipfile writes only UTF-8 names).
QString pythonArchive(const QString& path, const QString& entries)
{
    // The entries are pasted into the script as Python source. A bytes name is first written as a
    // run of one letter, "P" for entry 0, "Q" for entry 1 and so on, then replaced in the local
    // and the central header. The lengths are equal, so offsets stay valid; there are eight
    // letters, so such a name must be among the first eight entries, and its run must not occur
    // elsewhere in the file. A link is an entry marked as made on Unix, with a link's file mode
    // and the target as its data.
    const auto r = python("import zipfile,sys\n"
                          "entries=" + entries + "\n"
                          "with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED) as z:\n"
                          "  for k,e in enumerate(entries):\n"
                          "    i=zipfile.ZipInfo(e['name'] if isinstance(e['name'],str) else 'PQRSTUVW'[k]*len(e['name']))\n"
                          "    i.compress_type=zipfile.ZIP_DEFLATED\n"
                          "    if e.get('link'): i.create_system=3; i.external_attr=0o120777<<16\n"
                          "    z.writestr(i, e.get('data', b'x'))\n"
                          "data=open(sys.argv[1],'rb').read()\n"
                          "for k,e in enumerate(entries):\n"
                          "  if isinstance(e['name'],bytes): data=data.replace(b'PQRSTUVW'[k:k+1]*len(e['name']), e['name'])\n"
                          "open(sys.argv[1],'wb').write(data)\n",
                          {path});
    // Empty on success and Python's error output otherwise, so comparing with QString() in an
    // assertion prints the reason for a failure.
    return r.exitCode == 0 ? QString() : QString::fromUtf8(r.err);
}

TEST_F(ZipArchiveTest, HostileArchivesWriteNothingOutsideAndNameEachEntry)
{
    // Entries without data hold the single byte "x", hence "78 1" in the expected trees. In the
    // backslash case the C++ and Python escapes leave one backslash in the name, and the result
    // uses slashes: "a\b.txt" comes out as folder "a" with "b.txt" in it. In the last case the
    // name bytes are not UTF-8: one is GB 18030, and byte 0x82 is "é" in code page 437.
    struct Case {
        const char* name;
        const char* entries; // a Python list
        // %DEST% and %OUT% stand for this case's folders, whose paths are not known until the loop
        // creates them.
        QStringList expectTree; // the destination afterwards, without the archive
        const char* reasonKey;  // null: no notice
        const char* named;      // the entry the notice names
    } cases[] = {
        {"zip slip", "[{'name':'../evil.txt'},{'name':'ok.txt'}]", {"ok.txt 78 1"}, "zipEntryOutside", "../evil.txt"},
        {"backslashes", "[{'name':'..\\\\evil.txt'},{'name':'a\\\\b.txt'}]", {"a/", "a/b.txt 78 1"},
         "zipEntryOutside", "../evil.txt"},
        {"absolute", "[{'name':'/tmp/abs-evil.txt'}]", {}, "zipEntryOutside", "/tmp/abs-evil.txt"},
        {"link out", "[{'name':'ln','link':1,'data':b'../../outside'},{'name':'in','link':1,'data':b'sub/f'}]",
         {"in -> " + QString("%DEST%/sub/f")}, "zipEntryLinkOut", "ln"},
        {"through a link", "[{'name':'pre/x.txt'}]", {"pre -> %OUT%"}, "zipEntryThroughLink", "pre/x.txt"},
        {"over a link", "[{'name':'target.txt','data':b'new'}]", {"target.txt 6e6577 3"}, nullptr, nullptr},
        // A start removes files of these names: none comes out of an archive,
        // at the top or below; a name only close to one does.
        {"partial file names",
         "[{'name':'.tarnvel-save-AbCdEfGhIjKl.part'},{'name':'sub/.tarnvel-upload-AbCdEfGhIjKl.part'},"
         "{'name':'.tarnvel-unzip-AbCdEfGhIjKl.part/in.txt'},{'name':'sub/ok.txt'},{'name':'.tarnvel-save-AbCd.part'}]",
         {".tarnvel-save-AbCd.part 78 1", "sub/", "sub/ok.txt 78 1"}, "zipEntryReserved",
         "sub/.tarnvel-upload-AbCdEfGhIjKl.part"},
        {"GB 18030 and 437 names", "[{'name':'中文.txt'.encode('gb18030')},{'name':b'caf\\x82.txt'}]",
         {QString::fromUtf8("café.txt 78 1"), QString::fromUtf8("中文.txt 78 1")}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // "dest" and "out" lie side by side in a new folder, so "../evil.txt" would land in
        // "place", where the test looks for it.
        QTemporaryDir place;
        const QString dest = place.path() + "/dest";
        const QString out = place.path() + "/out";
        ASSERT_TRUE(QDir().mkpath(dest));
        ASSERT_TRUE(QDir().mkpath(out));
        // Plants three links in the destination, as a user might have: "pre" to a folder outside,
        // "target.txt" to a file outside and "gone" to nothing. Those a case doesn't need are
        // taken away again before unpacking.
        ASSERT_EQ(::symlink(QFile::encodeName(out).constData(), QFile::encodeName(dest + "/pre").constData()), 0);
        ASSERT_TRUE(testsupport::writeFile(out + "/target.txt", "old"));
        ASSERT_EQ(::symlink(QFile::encodeName(out + "/target.txt").constData(),
                            QFile::encodeName(dest + "/target.txt").constData()),
                  0);
        ASSERT_EQ(::symlink(QFile::encodeName(place.path() + "/out/none").constData(),
                            QFile::encodeName(dest + "/gone").constData()),
                  0);
        const QString archive = dest + "/h.zip";
        ASSERT_EQ(pythonArchive(archive, QString::fromUtf8(c.entries)), QString());
        // remove() deletes the link itself and leaves what it points to. The link stays only for
        // the case about it, so that the other expected trees need not list it.
        if (QString(c.name) != "through a link")
            QFile::remove(dest + "/pre");
        QFile::remove(dest + "/gone");
        if (QString(c.name) != "over a link")
            QFile::remove(dest + "/target.txt");
        // A file left there by an earlier run would make the check after unpacking fail.
        QFile::remove("/tmp/abs-evil.txt");

        const ZipReport r = unzip(archive);
        QFile::remove(archive);
        QStringList expected;
        // Taken by value, because replace() changes the string and the table's own line should
        // stay as it is.
        for (QString line : c.expectTree)
            expected << line.replace("%DEST%", dest).replace("%OUT%", out);
        // Compares the whole tree, so both an entry missing and one too many fail. In the "over a
        // link" case the link has become a plain file holding "new" (6e6577), while the check that
        // follows finds "old" (6f6c64) still in the link's former target.
        EXPECT_EQ(treeOf(dest), expected);
        // Nothing outside moved.
        EXPECT_EQ(treeOf(out), QStringList{"target.txt 6f6c64 3"});
        EXPECT_FALSE(QFile::exists(place.path() + "/evil.txt"));
        EXPECT_FALSE(QFile::exists("/tmp/abs-evil.txt"));
        const QString notice = CUseZip::noticeText(r);
        // With a reason expected, the notice has to carry both its text in the current language
        // and the entry's name. Without one the notice must be empty, meaning that no entry was
        // refused.
        if (c.reasonKey) {
            EXPECT_TRUE(notice.contains(CLanguageManager::getGlobalValueByKey(c.reasonKey))) << notice.toStdString();
            EXPECT_TRUE(notice.contains(QString::fromUtf8(c.named))) << notice.toStdString();
        } else {
            EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
        }
    }
}

// A target can look harmless by its text and still lead out once the links on its way are
// followed. These archives build such chains, and the result is judged by where the links really
// end.
TEST_F(ZipArchiveTest, LinksThroughLinksNeverLeadOutside)
{
    // With "l1" pointing to ".", "l1/.." is the parent of the destination, so "l2" leads out. In
    // the deep chain "d/e/up" is "d", so "up/../.." seen from "d/e" climbs from "d" to the
    // destination and then above it, although the bare text would stop at "d". In the last case
    // "sub/deep/up" goes to "l2", on to "l1/f" and ends at "sub/f", so nothing is refused.
    struct Case {
        const char* name;
        const char* entries;  // a Python list, unpacked in order
        QStringList refused;  // the links the notice names
    } cases[] = {
        {"two links to the parent", "[{'name':'l1','link':1,'data':b'.'},{'name':'l2','link':1,'data':b'l1/..'}]",
         {"l2"}},
        {"three links to the grandparent",
         "[{'name':'l1','link':1,'data':b'.'},{'name':'l2','link':1,'data':b'l1/..'},"
         "{'name':'l3','link':1,'data':b'l2/..'}]",
         {"l2", "l3"}},
        {"a later link under an earlier one",
         "[{'name':'l','link':1,'data':b'a/..'},{'name':'a','link':1,'data':b'.'}]", {"l"}},
        {"a link replaced by a later one",
         "[{'name':'s/x','data':b'x'},{'name':'a','link':1,'data':b's'},{'name':'l','link':1,'data':b'a/../..'},"
         "{'name':'a','link':1,'data':b'.'}]",
         {"l"}},
        {"deep chain",
         "[{'name':'d/e/up','link':1,'data':b'..'},{'name':'d/e/l','link':1,'data':b'up/../..'}]", {"d/e/l"}},
        {"through the user's link out", "[{'name':'l','link':1,'data':b'pre/x'}]", {"l"}},
        {"through the user's dangling link out", "[{'name':'l','link':1,'data':b'gone/x'}]", {"l"}},
        {"links that stay inside",
         "[{'name':'sub/f','data':b'f'},{'name':'l1','link':1,'data':b'sub'},{'name':'l2','link':1,'data':b'l1/f'},"
         "{'name':'sub/deep/up','link':1,'data':b'../../l2'},{'name':'sub/here','link':1,'data':b'./f'}]",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir place;
        const QString dest = place.path() + "/dest";
        ASSERT_TRUE(QDir().mkpath(dest));
        ASSERT_TRUE(QDir().mkpath(place.path() + "/out"));
        // Unlike in the test before, both links stay in place for every case, since two of them
        // aim their own link through "pre" and "gone".
        ASSERT_EQ(::symlink(QFile::encodeName(place.path() + "/out").constData(),
                            QFile::encodeName(dest + "/pre").constData()),
                  0);
        ASSERT_EQ(::symlink(QFile::encodeName(place.path() + "/out/none").constData(),
                            QFile::encodeName(dest + "/gone").constData()),
                  0);
        const QString archive = dest + "/h.zip";
        ASSERT_EQ(pythonArchive(archive, QString::fromUtf8(c.entries)), QString());
        const ZipReport r = unzip(archive);
        QFile::remove(archive);
        QStringList refused;
        // LinkOut is the one reason accepted here. The names are gathered in the order of the
        // report and compared as a list, so "l2" has to come before "l3".
        for (const ZipReport::Issue& issue : r.issues) {
            EXPECT_EQ(issue.reason, ZipReport::Reason::LinkOut) << issue.name.toStdString();
            refused << issue.name;
        }
        EXPECT_EQ(refused, c.refused);
        // Every link unpacked, the user's aside, resolves inside the folder.
        QFile::remove(dest + "/pre");
        QFile::remove(dest + "/gone");
        // os.walk lists links to folders among the folders and does not enter them, so both lists
        // are looked at. realpath follows a link to its end. The prefix is compared with a slash
        // added, so that a neighbour whose name merely begins like the destination's does not
        // count as inside.
        auto p = python("import os,sys\n"
                        "d=os.path.realpath(sys.argv[1])\n"
                        "for r,ds,fs in os.walk(d):\n"
                        "  for n in ds+fs:\n"
                        "    p=os.path.join(r,n)\n"
                        "    if os.path.islink(p):\n"
                        "      t=os.path.realpath(p)\n"
                        "      print(os.path.relpath(p,d), 'in' if t==d or t.startswith(d+'/') else 'OUT '+t)\n",
                        {dest});
        // Checked first, because a script that broke off would print no OUT either and the next
        // check would pass.
        ASSERT_EQ(p.exitCode, 0) << p.err.toStdString();
        EXPECT_FALSE(QString::fromUtf8(p.out).contains("OUT")) << p.out.toStdString();
    }
}

// An archive made byte by byte, its sizes declared as given: each entry
// is a name, a method (8 deflate by default), and either 'raw' bytes (then
// deflated, with their true size and CRC) or 'size' and 'data'. An entry
// with 'shared' points its central record at the first entry's data.
QString craftedArchive(const QString& path, const QString& entries)
{
    // Writes local headers with their data, then the central directory and its end record. Sizes
    // of 0xffffffff and more go into a ZIP64 extra field of two 64-bit numbers, with 0xffffffff in
    // the 32-bit fields. An entry with 'size' keeps that number however little data follows, with
    // a CRC of 0. A 'shared' entry gets no local header or data of its own: its central record
    // carries the offset of the first entry, so many declared files rest on the same bytes.
    const auto r = python("import struct,sys,zlib\n"
                          "def deflate(b):\n"
                          "  c=zlib.compressobj(9,zlib.DEFLATED,-15); return c.compress(b)+c.flush()\n"
                          "entries=" + entries + "\n"
                          "out=b''; central=b''; first=None\n"
                          "for e in entries:\n"
                          "  name=e['name'].encode(); method=e.get('method',8)\n"
                          "  if 'raw' in e: data=deflate(e['raw']); size=len(e['raw']); crc=zlib.crc32(e['raw'])\n"
                          "  else: data=e['data']; size=e['size']; crc=0\n"
                          "  big=size>=0xffffffff\n"
                          "  extra=struct.pack('<HHQQ',1,16,size,len(data)) if big else b''\n"
                          "  s32=0xffffffff if big else size; c32=0xffffffff if big else len(data)\n"
                          "  off=len(out)\n"
                          "  if e.get('shared') and first is not None: off=first\n"
                          "  else: out+=struct.pack('<IHHHHHIIIHH',0x04034b50,45,0,method,0,0x21,crc,c32,s32,len(name),len(extra))+name+extra+data\n"
                          "  if first is None: first=off\n"
                          "  central+=struct.pack('<IHHHHHHIIIHHHHHII',0x02014b50,0x031e,45,0,method,0,0x21,crc,c32,s32,len(name),len(extra),0,0,0,0o100644<<16,off)+name+extra\n"
                          "cd=len(out)\n"
                          "out+=central+struct.pack('<IHHHHIIH',0x06054b50,0,0,len(entries),len(entries),len(central),cd,0)\n"
                          "open(sys.argv[1],'wb').write(out)\n",
                          {path});
    return r.exitCode == 0 ? QString() : QString::fromUtf8(r.err);
}

// The sizes an archive declares are weighed before unpacking: against the free space, and against
// what its packed bytes could possibly yield. The last case is the control, a very high ratio that
// is genuine and has to unpack.
TEST_F(ZipArchiveTest, ArchivesThatCannotFitAreRefusedBeforeAnythingIsWritten)
{
    // Deflated zeros come close to the most deflate makes of a byte.
    const QString zeros = "{'name':'zeros.bin','raw':bytes(8<<20)}";
    // The first entry plus 40 copies make 41 entries of 8 MiB, 328 MiB declared over one small
    // stretch of data. The same entry alone unpacks in the "real zeros" case, so it is the sum
    // that gives this archive away.
    QString shared = "[" + zeros;
    for (int i = 0; i < 40; ++i)
        shared += QString(",{'name':'copy%1.bin','raw':bytes(8<<20),'shared':1}").arg(i);
    shared += "]";
    // The exabyte case declares 1 byte and 2^60 bytes. The ratio case declares 1 GiB for 200 bytes
    // of deflate data, more than five million to one, where deflate can reach roughly a thousand
    // to one.
    struct Case {
        const char* name;
        QString entries;
        ZipReport::Problem problem;
    } cases[] = {
        {"declares an exabyte",
         "[{'name':'a.txt','size':1,'data':b'a','method':0},{'name':'huge.bin','size':1<<60,'data':b'x'*100,'method':12}]",
         ZipReport::Problem::NoSpace},
        {"deflate past its ratio", "[{'name':'bomb.bin','size':1<<30,'data':b'\\x03\\x00'*100}]",
         ZipReport::Problem::Bomb},
        {"entries over one stretch of data", shared, ZipReport::Problem::Bomb},
        {"real zeros", "[" + zeros + "]", ZipReport::Problem::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir place;
        const QString archive = place.path() + "/c.zip";
        ASSERT_EQ(craftedArchive(archive, c.entries), QString());
        const ZipReport r = unzip(archive);
        EXPECT_EQ(r.problem, c.problem);
        // The control case has to write its 8388608 bytes, so it skips the checks below that
        // nothing was written.
        if (c.problem == ZipReport::Problem::None) {
            EXPECT_TRUE(r.ok()) << CUseZip::noticeText(r).toStdString();
            EXPECT_EQ(QFileInfo(place.path() + "/zeros.bin").size(), 8 << 20);
            continue;
        }
        // The archive is still alone in its folder: no entry, not even the harmless 1-byte
        // "a.txt", and no partial file.
        EXPECT_EQ(QDir(place.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"c.zip"});
        const QString notice = CUseZip::noticeText(r);
        if (c.problem == ZipReport::Problem::NoSpace) {
            // The need is the sum over the entries, 2^60 for "huge.bin" and 1 for "a.txt".
            EXPECT_EQ(r.needed, (qint64(1) << 60) + 1);
            EXPECT_GT(r.available, 0);
            // Just the two ends of the sentence are compared, because the free space named in it
            // differs between machines.
            EXPECT_TRUE(notice.startsWith("Not unpacked: it needs ") && notice.endsWith(" is free"))
                << notice.toStdString();
        } else {
            EXPECT_EQ(notice, CLanguageManager::getGlobalValueByKey("zipBomb"));
        }
    }
    // A report filled in by hand gives fixed numbers, so the whole sentence can be compared. Units
    // are decimal with two places: 3500000000 bytes read 3.50 GB and 120000000 read 120.00 MB.
    ZipReport r;
    r.problem = ZipReport::Problem::NoSpace;
    r.needed = 3'500'000'000;
    r.available = 120'000'000;
    EXPECT_EQ(CUseZip::noticeText(r), "Not unpacked: it needs 3.50 GB and only 120.00 MB is free");
    // noticeText() looks up the language when it is called, so the same report now reads in
    // Chinese.
    CLanguageManager::setGlobalLanguageType(1);
    EXPECT_EQ(CUseZip::noticeText(r), QString::fromUtf8("未解压：需要 3.50 GB，但只有 120.00 MB 可用"));
    r.problem = ZipReport::Problem::Bomb;
    EXPECT_EQ(CUseZip::noticeText(r), QString::fromUtf8("未解压：压缩包声明的数据远多于它实际能容纳的"));
    CLanguageManager::setGlobalLanguageType(2);
}

// Three kinds of failure: a password that fits just some entries, data damaged in one entry, and
// files that can't be opened as archives. The first two are told per entry and the rest still
// unpacks; the last is a problem of the whole archive.
TEST_F(ZipArchiveTest, DamageAndWrongPasswordsAreReportedAndLeaveNoPartialFiles)
{
    // 3 MiB of random bytes, then 500000 bytes of text. The random part keeps its size when
    // packed, so the middle of the archive made below lies inside this entry's data.
    QByteArray big(3 << 20, Qt::Uninitialized);
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    big += QByteArray("tail\n").repeated(100000);
    ASSERT_TRUE(testsupport::writeFile(at("src/big.bin"), big));
    ASSERT_TRUE(testsupport::writeFile(at("src/a.txt"), "first"));
    ASSERT_TRUE(testsupport::writeFile(at("src/z.txt"), "second"));

    // One archive, two passwords: the later entry does not open with the first.
    ASSERT_EQ(run("sh", {"-c", "cd " + at("src") + " && zip -q -P one ../two.zip a.txt && zip -q -P two ../two.zip z.txt"})
                  .exitCode,
              0);
    ASSERT_TRUE(QDir().mkpath(at("two")));
    ASSERT_TRUE(QFile::rename(at("two.zip"), at("two/t.zip")));
    // "a.txt" opens with "one" and is written. "z.txt" does not, and is named in the notice with
    // its own reason.
    ZipReport r = unzip(at("two/t.zip"), "one");
    EXPECT_EQ(testsupport::readFile(at("two/a.txt")), "first");
    EXPECT_FALSE(QFile::exists(at("two/z.txt")));
    QString notice = CUseZip::noticeText(r);
    EXPECT_TRUE(notice.contains(CLanguageManager::getGlobalValueByKey("zipEntryWrongPassword") + ": z.txt"))
        << notice.toStdString();

    // Damaged data in the middle of the big entry: the files before and
    // after it are written, the broken one is not left half-written.
    ASSERT_EQ(run("sh", {"-c", "cd " + at("src") + " && zip -q ../bad.zip a.txt big.bin z.txt"}).exitCode, 0);
    QByteArray bytes = testsupport::readFile(at("bad.zip"));
    // XOR with a value other than zero changes each of the 64 bytes, so the damage is certain
    // whatever the bytes were.
    for (int i = 0; i < 64; ++i)
        bytes[bytes.size() / 2 + i] = char(bytes[bytes.size() / 2 + i] ^ 0x5a);
    ASSERT_TRUE(testsupport::writeFile(at("bad/t.zip"), bytes));
    r = unzip(at("bad/t.zip"));
    // Hidden files are included, so a partial file of big.bin would appear in this list. "z.txt"
    // comes after the broken entry in the archive, which shows that unpacking went on.
    EXPECT_EQ(QDir(at("bad")).entryList(QDir::Files | QDir::Hidden), (QStringList{"a.txt", "t.zip", "z.txt"}));
    notice = CUseZip::noticeText(r);
    EXPECT_TRUE(notice.contains(CLanguageManager::getGlobalValueByKey("zipEntryBadData") + ": big.bin"))
        << notice.toStdString();

    // Cut short, and not an archive at all: nothing is written.
    bytes = testsupport::readFile(at("bad.zip"));
    // A ZIP file has its central directory at the end. Half the file has lost it, so the archive
    // can't be opened, although whole entries may still be in there.
    ASSERT_TRUE(testsupport::writeFile(at("cut/t.zip"), bytes.left(bytes.size() / 2)));
    ASSERT_TRUE(testsupport::writeFile(at("cut/n.zip"), "just text"));
    for (const char* name : {"t.zip", "n.zip"}) {
        r = unzip(at("cut/") + name);
        EXPECT_EQ(r.problem, ZipReport::Problem::CannotOpen);
        EXPECT_EQ(CUseZip::noticeText(r), CLanguageManager::getGlobalValueByKey("zipArchiveDamaged"));
        // A file that can't be opened answers false as well, so false alone does not mean that the
        // archive can be read without a password.
        EXPECT_FALSE(CUseZip::zipFileIsDecode(at("cut/") + name));
    }
    EXPECT_EQ(QDir(at("cut")).entryList(QDir::Files | QDir::Hidden), (QStringList{"n.zip", "t.zip"}));
}

TEST_F(ZipArchiveTest, ArchiveInsideItsFolderAndSelectionsOfOneName)
{
    makeTree(at("src"));
    // The archive lands in the folder it packs and holds everything but itself.
    const QString archive = at("src/") + CUseZip::archiveName(at("src"), QDateTime::currentDateTime());
    ASSERT_TRUE(CUseZip::zipFolder(at("src"), archive, {}, nullptr).ok());
    // The names come out sorted by code point, which puts ".hidden" first. "void" is missing
    // because empty folders are not stored.
    auto p = python("import zipfile,sys\nprint('\\n'.join(sorted(zipfile.ZipFile(sys.argv[1]).namelist())))", {archive});
    EXPECT_EQ(QString::fromUtf8(p.out).trimmed().split('\n'),
              (QStringList{".hidden", "data/blob.bin", "empty.txt", "main.py", "pkg/mod.py",
                           QString::fromUtf8("pkg/数据 表.csv")}));
    // The archive is the one file at the top with ".zip" in its name, so no second archive was
    // left beside it.
    EXPECT_EQ(QDir(at("src")).entryList(QDir::Files | QDir::Hidden).filter(".zip").size(), 1);

    // Search results of different folders with one name keep both.
    ASSERT_TRUE(testsupport::writeFile(at("other/main.py"), "other\n"));
    // Files picked one by one are stored under their bare name, and a folder with its own name in
    // front, as in "pkg/mod.py". That is how two files called main.py come to clash.
    const ZipReport r = CUseZip::zipFiles({at("src/main.py"), at("other/main.py"), at("src/pkg")}, at("sel.zip"), {},
                                          nullptr);
    ASSERT_TRUE(r.ok());
    p = python("import zipfile,sys\nz=zipfile.ZipFile(sys.argv[1])\n"
               "print('|'.join(n+'='+str(len(z.read(n))) for n in sorted(z.namelist())))",
               {at("sel.zip")});
    // The first main.py keeps its name with its 12 bytes. The second, "other" and a newline, has 6
    // and gets the number before its extension.
    EXPECT_EQ(QString::fromUtf8(p.out).trimmed(),
              QString::fromUtf8("main (1).py=6|main.py=12|pkg/mod.py=30000|pkg/数据 表.csv=4"));
}

TEST_F(ZipArchiveTest, ArchiveNameIsTheFolderWithTheDateTime)
{
    const QDateTime when(QDate(2026, 12, 13), QTime(19, 56, 6, 123));
    // The last part, 123, is the milliseconds. Date and time are parted by the ideographic space
    // U+3000, not an ASCII one, so code that splits these names at a plain space would not find
    // it.
    EXPECT_EQ(CUseZip::archiveName("/x/script", when), QString::fromUtf8("script2026.12.13\u300019:56:06:123.zip"));
}

// Stops a zip and then an unzip part way through ZipJobLink's callbacks, and expects both to
// report Stopped and clean up.
TEST_F(ZipArchiveTest, StoppingLeavesNoArchiveAndNoPartialFile)
{
    makeTree(at("src"));
    // The interval belongs to the class, not to one archive, so it is set back to 100 below for
    // the tests that follow. At 0 the small jobs here are expected to report often enough for a
    // stop to be timed by the progress texts.
    ZipArchive::progressInterval = 0;
    QStringList texts;
    int calls = 0;
    ZipJobLink stopAfterTwo;
    stopAfterTwo.progress = [&](const QString& t) { texts << t; };
    // Reads the list that the progress callback fills, so the job is told to stop once it has
    // reported twice, when it is surely under way.
    stopAfterTwo.stopped = [&] { return texts.size() >= 2 && ++calls > 0; };
    {
        // The scope destroys the archive object before the folder is listed, so whatever its
        // destructor still clears away is gone by then.
        ZipArchive zip;
        ASSERT_TRUE(zip.CreateZipFile2(at("src/s.zip")));
        ASSERT_TRUE(zip.addFolderToZip(at("src"), {}));
        // The stop takes effect here: creating the archive and adding the folder both succeed, and
        // the callbacks are handed over with this call.
        EXPECT_FALSE(zip.CloseZipFile2(stopAfterTwo));
        EXPECT_EQ(zip.report().problem, ZipReport::Problem::Stopped);
    }
    ASSERT_GE(texts.size(), 2);
    EXPECT_TRUE(texts.first().startsWith("(1) ")) << texts.first().toStdString();
    // Neither "s.zip" nor a partial file is among them; the files of the tree itself are
    // untouched.
    EXPECT_EQ(QDir(at("src")).entryList(QDir::Files | QDir::Hidden), (QStringList{".hidden", "empty.txt", "main.py"}));

    ASSERT_TRUE(QDir().mkpath(at("u")));
    ASSERT_TRUE(CUseZip::zipFolder(at("src"), at("u/a.zip"), {}, nullptr).ok());
    // The same list serves both jobs, so the zip's texts must not be mistaken for the unzip's
    // first one.
    texts.clear();
    // Stop while the megabyte is being written.
    ZipJobLink stopInBlob;
    stopInBlob.progress = [&](const QString& t) { texts << t; };
    // Of the tree only "blob.bin" goes into "data", so a ".part" file there means that this entry
    // is being written right now. The stop then hits a half-written file and not a gap between
    // two.
    stopInBlob.stopped = [&] {
        return !QDir(at("u/data")).entryList(QDir::Hidden | QDir::Files).filter(".part").isEmpty();
    };
    {
        ZipArchive unzip;
        ASSERT_TRUE(unzip.UnzipOpenFile(at("u/a.zip")));
        EXPECT_FALSE(unzip.UnzipFileTo(at("u"), true, stopInBlob));
        EXPECT_EQ(unzip.report().problem, ZipReport::Problem::Stopped);
    }
    ZipArchive::progressInterval = 100;
    ASSERT_FALSE(texts.isEmpty());
    // Unpacking knows its total from the start: the six files of makeTree. Zipping above showed a
    // running count alone.
    EXPECT_TRUE(texts.first().startsWith("(0/6) ")) << texts.first().toStdString();
    QStringList parts;
    // Looks through all of "u", since a partial file is written in the folder of its entry and not
    // at the top.
    QDirIterator it(at("u"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (it.next().contains(".part"))
            parts << it.filePath();
    EXPECT_EQ(parts, QStringList());
}

// Kills a real process in the middle of an entry, where no cleanup code gets to run. What is left
// must be the old file or none under the final name, plus a partial file that a sweep can
// recognise.
TEST_F(ZipArchiveTest, AnUnzipKilledHalfWayLeavesNoCutFileAndKeepsTheOldOne)
{
    // Python writes the archive: a small file, eight megabytes that the
    // kill lands in, and a file after them.
    ASSERT_EQ(python("import sys, zipfile\n"
                     "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                     "    z.writestr('a.txt', 'a' * 100)\n"
                     "    z.writestr('sub/big.bin', b'b' * (8 << 20))\n"
                     "    z.writestr('z.txt', 'z' * 100)\n",
                     {at("k.zip")})
                  .exitCode,
              0);
    const QByteArray old("the old big.bin\n");
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "over an existing file" : "a new file");
        const QString dest = at(existed ? "over" : "new");
        ASSERT_TRUE(QDir().mkpath(dest + "/sub"));
        if (existed) {
            ASSERT_TRUE(testsupport::writeFile(dest + "/sub/big.bin", old));
        }
        // The child's files may not grow past a megabyte: the kernel ends
        // it with SIGXFSZ in the middle of big.bin, as a kill would.
        const pid_t pid = ::fork();
        // The limit and the signal setting apply to the child alone. The default action is set
        // because with SIGXFSZ ignored the write would merely fail, and the unzip could then tidy
        // up. _exit() skips destructors and exit handlers, so the child doesn't delete the
        // fixture's folder under the parent.
        if (pid == 0) {
            rlimit size{rlim_t(1) << 20, rlim_t(1) << 20};
            ::setrlimit(RLIMIT_FSIZE, &size);
            ::signal(SIGXFSZ, SIG_DFL);
            ZipArchive unzip;
            ::_exit(unzip.UnzipOpenFile(at("k.zip")) && unzip.UnzipFileTo(dest, true, {}) ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child that got to its _exit() was not ended by the signal, so the kill missed the
        // entry and the checks below would prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;

        if (existed) {
            // The old content is whole, so the new bytes did not go into this file but into
            // another one beside it.
            EXPECT_EQ(testsupport::readFile(dest + "/sub/big.bin"), old);
        } else {
            EXPECT_FALSE(QFileInfo::exists(dest + "/sub/big.bin"));
        }
        // What has its final name is whole.
        for (const char* name : {"a.txt", "z.txt"}) {
            // Whether these two were written before the kill is left open. If one is there under
            // its name, it must have all its 100 bytes.
            if (QFileInfo::exists(dest + "/" + name)) {
                EXPECT_EQ(QFileInfo(dest + "/" + name).size(), 100) << name;
            }
        }
        // The cut entry is one partial file, which the sweep at the next
        // start removes.
        QStringList partials;
        // Searches the subfolders too, as the cut entry belongs in "sub".
        QDirIterator it(dest, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (platform::PartialFile::isPartialName(QFile::encodeName(QFileInfo(it.next()).fileName())))
                partials << it.filePath();
        ASSERT_EQ(partials.size(), 1) << partials.join(' ').toStdString();
        // The kernel lets the file grow to exactly the limit and sends the signal at the write
        // that would go past it, so the size also shows that this is the cut big.bin.
        EXPECT_EQ(QFileInfo(partials.first()).size(), qint64(1) << 20);
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(partials.first()).constData(), &st), 0);
        // The sweep is handed a moment in time to compare files with. Waiting until the clock is
        // strictly past the file's last change, by seconds and then nanoseconds, makes the file
        // count as older than that moment.
        ASSERT_TRUE(testsupport::waitFor([&] {
            const struct timespec now = platform::PartialFile::now();
            return now.tv_sec > st.st_ctim.tv_sec
                || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec);
        }));
        EXPECT_EQ(platform::PartialFile::sweep(dest, platform::PartialFile::now()).removed, 1);
        EXPECT_FALSE(QFileInfo::exists(partials.first()));
    }
}

// A zip killed while it writes the archive keeps the old archive of that
// name, makes none under a new name, and leaves only partial files, which
// the sweep at the next start removes.
TEST_F(ZipArchiveTest, AZipKilledHalfWayKeepsTheOldArchiveAndNoCutOne)
{
    // 4 MiB that do not compress, so the archive is sure to run into the 1 MiB limit below.
    QByteArray noise(qsizetype(4) << 20, Qt::Uninitialized);
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    ASSERT_TRUE(testsupport::writeFile(at("src/a.txt"), "a"));
    ASSERT_TRUE(testsupport::writeFile(at("src/noise.bin"), noise));
    const QByteArray old("the old archive\n");
    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "over an existing archive" : "a new archive");
        const QString dest = at(existed ? "over" : "new");
        ASSERT_TRUE(QDir().mkpath(dest));
        if (existed) {
            ASSERT_TRUE(testsupport::writeFile(dest + "/a.zip", old));
        }
        // The child's files may not grow past a megabyte: the kernel ends
        // it with SIGXFSZ in the middle of the archive, as a kill would.
        const pid_t pid = ::fork();
        // Set up as in the unzip test: default signal action so that the child really dies, and
        // _exit() so that it leaves the parent's temporary folder alone.
        if (pid == 0) {
            rlimit size{rlim_t(1) << 20, rlim_t(1) << 20};
            ::setrlimit(RLIMIT_FSIZE, &size);
            ::signal(SIGXFSZ, SIG_DFL);
            ::_exit(CUseZip::zipFolder(at("src"), dest + "/a.zip", {}, nullptr).ok() ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Exit by any other way, with success or with an error, would mean that the archive was
        // never cut.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;

        QStringList left = QDir(dest).entryList(QDir::Files | QDir::Hidden | QDir::System);
        if (existed) {
            EXPECT_EQ(testsupport::readFile(dest + "/a.zip"), old);
            // The old archive has been checked and is taken off the list. What remains is what the
            // killed child left, and each of those names has to pass as a partial one.
            left.removeOne("a.zip");
        }
        // An empty list would let the loop below pass without having looked at anything.
        ASSERT_FALSE(left.isEmpty());
        for (const QString& name : left)
            EXPECT_TRUE(platform::PartialFile::isPartialName(QFile::encodeName(name))) << name.toStdString();
        // As above, but for all the leftovers: the wait ends when the clock is past the last
        // change of each. A file that can't be looked at counts as not ready yet.
        ASSERT_TRUE(testsupport::waitFor([&] {
            struct stat st {};
            const struct timespec now = platform::PartialFile::now();
            for (const QString& name : left)
                if (::lstat(QFile::encodeName(dest + "/" + name).constData(), &st) != 0 || now.tv_sec < st.st_ctim.tv_sec
                    || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec <= st.st_ctim.tv_nsec))
                    return false;
            return true;
        }));
        // The count has to match the list exactly, so a leftover that the sweep passed over would
        // show up here, and the listing after it shows that the old archive was spared.
        EXPECT_EQ(platform::PartialFile::sweep(dest, platform::PartialFile::now()).removed, left.size());
        EXPECT_EQ(QDir(dest).entryList(QDir::Files | QDir::Hidden | QDir::System), existed ? QStringList{"a.zip"} : QStringList());
    }
}

} // namespace
