// Creating, deleting, moving and copying on real folders of a temporary
// home, with links, names that are taken, folders into themselves and
// copies that fail part-way.
#include "files/engine/CFileOperation.h"
#include "files/screens/CFileInfoController.h"
#include "files/screens/CImportFiles.h"
#include "files/screens/CFileOperationJob.h"
#include "files/screens/CFileOperationNotice.h"
#include "files/screens/CUseZip.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PlatformPaths.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <memory>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

// GoogleTest finds these printers by argument-dependent lookup, so they stand in the global
// namespace, where the Qt types and CFileOperation live, and not in the unnamed one below. A
// failed comparison then shows readable text, and a Status as its number.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(" | ").toStdString(); }
inline void PrintTo(CFileOperation::Status s, std::ostream* os) { *os << int(s); }

namespace {

using Op = CFileOperation;
using Job = CFileOperationJob;
using Notice = CFileOperationNotice;
using Status = CFileOperation::Status;

// The tests name their entries relative to root through at(). move() and copy() fix the permitted
// area to documentArea(); a test whose target lies on another file system calls Op::moveOrCopy
// itself and passes "/" as the area.
class FileOperationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::resetHome();
        CGlobals::resetForTesting();
        // The notices are read in English whatever ran before.
        CLanguageManager::setGlobalLanguageType(2);
        root = CFunction::getSaveGroupPath(QStringLiteral("otherfiles"));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to create
        // or delete entries under a root that is missing.
        ASSERT_TRUE(QFileInfo(root).isDir());
    }
    QString at(const QString& rel) const { return root + QLatin1Char('/') + rel; }
    static bool write(const QString& path, const QByteArray& bytes = "x") { return testsupport::writeFile(path, bytes); }
    static bool link(const QString& target, const QString& path)
    {
        // The target text is stored as given and need not exist. A relative one such as "g.txt" is
        // later resolved from the folder that holds the link. The call fails when the path is
        // already taken.
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
    }
    static bool isLink(const QString& path) { return QFileInfo(path).isSymLink(); }
    // What the link holds, as written.
    static QString linkText(const QString& path)
    {
        char buf[4096];
        // readlink() writes no terminating zero, so the count n sets the length of the text. A
        // failure, for example on an entry that is no link, gives a null string.
        const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof(buf));
        return n < 0 ? QString() : QFile::decodeName(QByteArray(buf, n));
    }
    // "rel: content" for files, "rel -> target" for links, "rel/" for folders.
    static QStringList tree(const QString& folder)
    {
        QStringList out;
        // Hidden and System bring in dot files, broken links and sockets, so a leftover partial
        // entry shows up in a comparison. Links are listed but not entered, because FollowSymlinks
        // is not set.
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            const QFileInfo fi = it.fileInfo();
            const QString rel = QDir(folder).relativeFilePath(p);
            // The link test has to come first: isDir() and isFile() follow a link and would
            // describe its target instead.
            if (fi.isSymLink())
                out << rel + " -> " + linkText(p);
            else if (fi.isDir())
                out << rel + "/";
            else if (fi.isFile())
                out << rel + ": " + QString::fromUtf8(testsupport::readFile(p));
            else
                out << rel + " (special)";
        }
        // A directory walk has no fixed order, so the lines are sorted to let two trees be
        // compared as plain lists.
        out.sort();
        return out;
    }
    // A Unix socket: an entry that cannot be copied.
    static bool makeSocket(const QString& path)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        // sun_path is a short fixed array, so a long temporary path makes this return false. The
        // strict size limit also leaves room for the terminating zero, which the zeroed addr
        // supplies.
        if (fd < 0 || size_t(p.size()) >= sizeof(addr.sun_path))
            return false;
        memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        // bind() is what creates the entry in the folder. Closing the descriptor does not remove
        // it, so the socket stays on disk for the test until it is deleted like a file.
        const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        ::close(fd);
        return ok;
    }
    Op::Report move(const QStringList& sources, const QString& target)
    {
        return Op::moveOrCopy(sources, target, false, Op::documentArea());
    }
    Op::Report copy(const QStringList& sources, const QString& target)
    {
        return Op::moveOrCopy(sources, target, true, Op::documentArea());
    }

    QString root;
};

TEST_F(FileOperationTest, NewFilesFoldersAndProjects)
{
    // New scripts take their text from this template. It is removed first to test the empty case
    // and then written, so that the scripts made afterwards can be told from empty files.
    const QString templatePath = CFunction::getSaveTextOutPath(Op::getAutoSaveScriptFileName());
    QFile::remove(templatePath);
    // Without a template a new script is empty.
    Op::Result empty = Op::createNewFile(root, "blank");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(testsupport::readFile(at("blank.py")), QByteArray());
    ASSERT_TRUE(write(templatePath, "print('template')\n"));

    // For a refused case, entry names something that was there before and must still be there,
    // such as a.fwrt after the second rich text file. An empty entry skips that check.
    struct Case {
        const char* kind; // f file, r rich text, d folder, p project
        QString typed;
        Status status;
        QString name;    // the row the folder gains
        QString entry;   // what is on disk afterwards (relative), folders end in "/"
    };
    // The rows run in order and build on each other: "a" is refused as rich text because the row
    // before made a.fwrt, and the folder "notes.py" fails because the first row made that file.
    // ".py" is added to a name without a suffix, ".fwrt" also after another suffix (a.py gives
    // a.py.fwrt), and ".proj" even after itself (demo.proj gives demo.proj.proj). The accented
    // name must come back with its combining mark still separate. A name with a zero character is
    // refused, since a system call would stop reading at "nul".
    const Case cases[] = {
        {"f", "notes", Status::Done, "notes.py", "notes.py"},
        {"f", "notes.txt", Status::Done, "notes.txt", "notes.txt"},
        {"f", "笔记 🐍", Status::Done, "笔记 🐍.py", "笔记 🐍.py"},
        {"f", QString::fromUtf8("cafe\xcc\x81"), Status::Done, QString::fromUtf8("cafe\xcc\x81.py"),
         QString::fromUtf8("cafe\xcc\x81.py")},
        {"r", "a.fwrt", Status::Done, "a.fwrt", "a.fwrt"},
        {"r", "a", Status::Exists, "", "a.fwrt"},
        {"r", "a.py", Status::Done, "a.py.fwrt", "a.py.fwrt"},
        {"d", "docs", Status::Done, "docs", "docs/"},
        {"d", "docs", Status::Done, "docs", "docs/"}, // an existing folder is a success
        // A "/" would make nested folders without a word: refused with its own reason.
        {"d", "deep/er/est", Status::Slash, "", ""},
        {"d", "/lead//ing/", Status::Slash, "", ""},
        {"d", "trail/", Status::Slash, "", ""},
        {"p", "nest/app", Status::Slash, "", ""},
        {"f", "sub/inner.py", Status::Slash, "", ""},
        {"r", "sub/inner", Status::Slash, "", ""},
        {"d", "notes.py", Status::Failed, "", "notes.py"}, // a file of that name
        {"p", "demo", Status::Done, "demo.proj", "demo.proj/src/"},
        {"p", "demo.proj", Status::Done, "demo.proj.proj", "demo.proj.proj/libs/"},
        {"p", "demo", Status::Exists, "", "demo.proj/build/"},
        // Names that are no names, or lead elsewhere.
        {"f", ".", Status::BadName, "", ""},
        {"f", "..", Status::BadName, "", ""},
        {"r", "..", Status::BadName, "", ""},
        {"f", "../escape", Status::Slash, "", ""},
        {"f", QString("nul") + QChar(0) + "x", Status::BadName, "", ""},
        {"d", "a/../../escape", Status::Slash, "", ""},
        {"d", "/", Status::Slash, "", ""},
        {"p", "../escape", Status::Slash, "", ""},
        // The names of the app's partial files, which the next start would
        // remove; names close to them are the user's.
        {"f", ".tarnvel-copy-ABCDEFGHIJKL.part", Status::Reserved, "", ""},
        {"d", ".tarnvel-zip-ABCDEFGHIJKL.part.abc123", Status::Reserved, "", ""},
        {"d", ".tarnvel-save-ABCDEFGHIJKL.part", Status::Reserved, "", ""},
        {"f", ".tarnvel-copy-ABCDEFGHIJK.part", Status::Done, ".tarnvel-copy-ABCDEFGHIJK.part",
         ".tarnvel-copy-ABCDEFGHIJK.part"},
        {"d", ".tarnvel-backup-2026dec.part", Status::Done, ".tarnvel-backup-2026dec.part",
         ".tarnvel-backup-2026dec.part/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.typed.toStdString());
        // The snapshot is taken anew for each row, so a refusal is compared with the state just
        // before it and not with the start of the test.
        const QStringList before = tree(root);
        Op::Result r;
        switch (c.kind[0]) {
        case 'f': r = Op::createNewFile(root, c.typed); break;
        case 'r': r = Op::createNewFileRt(root, c.typed); break;
        case 'd': r = Op::createNewFolder(root, c.typed); break;
        default: r = Op::createNewProject(root, c.typed); break;
        }
        EXPECT_EQ(r.status, c.status);
        if (c.status == Status::Done) {
            EXPECT_EQ(r.name, c.name);
        } else {
            // A refused call must leave no trace at all, including half of a project or an empty
            // file made before the name was checked.
            EXPECT_EQ(tree(root), before);
        }
        if (!c.entry.isEmpty()) {
            EXPECT_TRUE(QFileInfo::exists(at(c.entry))) << c.entry.toStdString();
        }
    }
    EXPECT_EQ(testsupport::readFile(at("notes.py")), QByteArray("print('template')\n"));
    EXPECT_EQ(QFileInfo(at("a.py.fwrt")).size(), 0);
    // entryList() sorts by name by default, so the three folders of a new project can be compared
    // in a fixed order. A fourth entry would fail the test too.
    EXPECT_EQ(QDir(at("demo.proj")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"build", "libs", "src"}));
    // tree(root) lists what lies below root and cannot show an entry made beside it, so the place
    // that "../escape" would lead to is checked on its own.
    EXPECT_FALSE(QFileInfo::exists(QDir::cleanPath(root + "/../escape")));
    EXPECT_FALSE(QFileInfo::exists(QDir::cleanPath(root + "/../escape.proj")));

    // Also where a file is written under a name of the user's choice.
    EXPECT_EQ(Op::writeNewFile(at(".tarnvel-pdf-QwErTyUiOpAs.part"), "x").status, Status::Reserved);
    // The name has twelve letters between its kind and ".part", like the reserved ones in the
    // table. The table's copy name with eleven letters is accepted, so the length of that part
    // counts.
    EXPECT_FALSE(QFileInfo::exists(at(".tarnvel-pdf-QwErTyUiOpAs.part")));

    // A taken name leaves the file as it was.
    ASSERT_TRUE(write(at("main.py"), "mine"));
    EXPECT_EQ(Op::createNewFile(root, "main").status, Status::Exists);
    // The template was in place for this call, so an overwritten file would now hold its text
    // instead of "mine".
    EXPECT_EQ(testsupport::readFile(at("main.py")), QByteArray("mine"));

    // Empty names take the default name with the next serial number.
    const Op::Result first = Op::createNewFile(root, QString());
    const Op::Result second = Op::createNewFolder(root, QString());
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    EXPECT_TRUE(first.name.startsWith("Untitled") && first.name.endsWith(".py")) << first.name.toStdString();
    // For "Untitled7.py", mid(8) drops "Untitled" and leaves "7.py", and chopped(3) drops ".py"
    // and leaves "7". Text that is no number gives 0, which the next check refuses.
    const int n1 = first.name.mid(8).chopped(3).toInt();
    EXPECT_GT(n1, 0);
    // Files and folders draw on the same series of numbers: after the file Untitled7.py the folder
    // is Untitled8, although the name Untitled7 without a suffix would still be free.
    EXPECT_EQ(second.name, QStringLiteral("Untitled%1").arg(n1 + 1));
    EXPECT_EQ(testsupport::readFile(at(first.name)), QByteArray("print('template')\n"));
}

TEST_F(FileOperationTest, NothingIsWrittenThroughALinkOutOfTheDocumentArea)
{
    // The path at("out") lies in the document area as text but leads to this folder, so the calls
    // below must judge a path by where it ends up and not by how it is spelled.
    QTemporaryDir outside;
    ASSERT_TRUE(link(outside.path(), at("out")));
    ASSERT_TRUE(QDir().mkpath(at("in/real")));
    ASSERT_TRUE(link(at("in/real"), at("inner")));

    EXPECT_EQ(Op::createNewFolder(at("out"), "sub").status, Status::Outside);
    EXPECT_EQ(Op::createNewFile(at("out"), "x").status, Status::Outside);
    EXPECT_EQ(Op::createNewProject(at("out"), "p").status, Status::Outside);
    EXPECT_EQ(Op::deleteAll(at("out")).status, Status::Outside);
    ASSERT_TRUE(write(at("a.txt")));
    // value(0) gives a default entry when the list is empty, so a move that wrongly succeeds fails
    // the comparison instead of reading past the end of the list.
    EXPECT_EQ(move({at("a.txt")}, at("out")).failures.value(0).status, Status::Outside);
    EXPECT_EQ(copy({at("a.txt")}, at("out")).failures.value(0).status, Status::Outside);
    EXPECT_TRUE(QDir(outside.path()).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(at("a.txt")));

    // ".." after a link climbs from the link's target, out of the area here.
    ASSERT_TRUE(write(outside.path() + "/victim", "v"));
    ASSERT_TRUE(QDir().mkpath(outside.path() + "/inner"));
    ASSERT_TRUE(link(outside.path() + "/inner", at("outin")));
    ASSERT_TRUE(QDir().mkpath(at("dest")));
    // Cleaned as text, "outin/.." would be root and would pass the check. The file system instead
    // goes to the folder "inner" outside and then up to its parent, the folder that holds victim.
    EXPECT_EQ(Op::createNewFile(at("outin/.."), "x").status, Status::Outside);
    EXPECT_EQ(Op::removeItem(at("outin/../victim")).status, Status::Outside);
    EXPECT_EQ(move({at("outin/../victim")}, at("dest")).failures.value(0).status, Status::Outside);
    EXPECT_EQ(tree(outside.path()), QStringList({"inner/", "victim: v"}));
    // "." and ".." name no entry of their own: nothing is removed or moved.
    ASSERT_TRUE(write(at("keep/sub/f.txt"), "f"));
    for (const QString& path : {at("keep/sub/.."), at("keep/sub/."), at("keep/sub/../"), at("keep/sub/./")}) {
        SCOPED_TRACE(path.toStdString());
        // The same path gets a different answer from each call: removeItem reports Outside, while
        // a move reports BadName, because the last part gives no name for the entry at the target.
        EXPECT_EQ(Op::removeItem(path).status, Status::Outside);
        EXPECT_EQ(move({path}, at("dest")).failures.value(0).status, Status::BadName);
    }
    EXPECT_EQ(tree(at("keep")), QStringList({"sub/", "sub/f.txt: f"}));
    EXPECT_TRUE(QDir(at("dest")).isEmpty());

    // A link that stays inside is a folder like any other.
    const Op::Result nested = Op::createNewFolder(at("inner"), "more");
    EXPECT_TRUE(nested.ok());
    // The new folder is looked for at its real place, which shows that the creation went through
    // the link and did not replace it.
    EXPECT_TRUE(QFileInfo(at("in/real/more")).isDir());
    // The whole document area is never emptied at once.
    EXPECT_EQ(Op::deleteAll(Op::documentArea()).status, Status::Outside);
}

// The app's resources are never written, moved or removed, even where they
// lie inside the document area: by their place, whatever a screen checked.
TEST_F(FileOperationTest, TheAppsResourcesAreNeverWrittenMovedOrRemoved)
{
    const QString res = at("res");
    ASSERT_TRUE(write(res + "/lesson.txt", "lesson"));
    ASSERT_TRUE(QDir().mkpath(res + "/sub"));
    ASSERT_TRUE(link(res, at("reslink")));
    ASSERT_TRUE(link(res + "/sub", at("sublink")));
    ASSERT_TRUE(write(at("a.txt"), "a"));
    ASSERT_TRUE(QDir().mkpath(at("dest")));
    // The archive has to be packed before res becomes the resource folder, because zipFiles
    // refuses to write there from then on. It serves the unpacking check further down.
    ASSERT_TRUE(CUseZip::zipFiles({at("a.txt")}, res + "/pack.zip", QString(), nullptr).ok());
    const QString shipped = platform::PlatformPaths::resources();
    platform::PlatformPaths::setResources(res);
    // The resource path is shared by the whole process, so it must be put back however this test
    // ends. The pointer owns nothing: "this" merely serves as a non-null value, since a unique_ptr
    // skips its deleter on null. The lambda holds its own copy of the old path.
    const std::unique_ptr<void, std::function<void(void*)>> restore(
        this, [shipped](void*) { platform::PlatformPaths::setResources(shipped); });
    // Taken after the setup and compared at the end, so one comparison covers all the refused
    // calls between. It also shows changes that a call made while it reported a refusal.
    const QStringList untouched = tree(res);

    // "sublink/.." is the resources' own folder: ".." climbs from the link's target.
    for (const QString& folder : {res, res + "/sub", at("reslink"), res + "/new/deeper", at("sublink/..")}) {
        SCOPED_TRACE(folder.toStdString());
        // The folder "new/deeper" does not exist, yet the answer is still AppResource: the place
        // decides before it matters whether the folder is there, and no parent folders are made on
        // the way.
        EXPECT_EQ(Op::createNewFile(folder, "x").status, Status::AppResource);
        EXPECT_EQ(Op::createNewFileRt(folder, "x").status, Status::AppResource);
        EXPECT_EQ(Op::createNewFolder(folder, "x").status, Status::AppResource);
        EXPECT_EQ(Op::createNewProject(folder, "x").status, Status::AppResource);
        EXPECT_EQ(Op::writeNewFile(folder + "/w.txt", "w").status, Status::AppResource);
        EXPECT_EQ(copy({at("a.txt")}, folder).failures.value(0).status, Status::AppResource);
    }
    // Removing an entry of them, them, or a folder that holds them.
    for (const QString& path : {res + "/lesson.txt", res + "/sub", res, at("reslink/lesson.txt"), root,
                                at("sublink/../lesson.txt"), res + "/sub/"}) {
        SCOPED_TRACE(path.toStdString());
        // The list also holds root, which is no resource itself but contains res. Removing it, or
        // emptying it with deleteAll, would take the resources along.
        EXPECT_EQ(Op::removeItem(path).status, Status::AppResource);
        EXPECT_EQ(Op::deleteAll(path).status, Status::AppResource);
    }
    EXPECT_EQ(Op::deleteAll(at("sublink/..")).status, Status::AppResource);
    // A move takes its source away; a copy only reads it.
    EXPECT_EQ(move({res + "/lesson.txt", res + "/sub"}, at("dest")).failures.size(), 2);
    EXPECT_EQ(move({res + "/lesson.txt"}, at("dest")).failures.value(0).status, Status::AppResource);
    EXPECT_EQ(move({at("sublink/../lesson.txt")}, at("dest")).failures.value(0).status, Status::AppResource);
    // The same file whose move was just refused can be copied out, so it is the loss of the source
    // that is refused and not the use of a resource.
    EXPECT_EQ(copy({res + "/lesson.txt"}, at("dest")).done, QStringList{"lesson.txt"});
    // The path is still returned, but the folder is not created: the comparison with untouched
    // below would show it. In an ordinary place the same call does create the folder.
    EXPECT_EQ(Op::copyAllTargetFolder(at("shown"), res), res + "/shown");
    EXPECT_EQ(CFileInfoController::changeFileName(res + "/lesson.txt", "renamed.txt").outcome,
              CFileInfoController::RenameResult::Refused);
    // Nothing is packed into them or unpacked next to an archive of theirs.
    EXPECT_EQ(CUseZip::zipFiles({at("a.txt")}, res + "/new.zip", QString(), nullptr).problem,
              ZipReport::Problem::WriteFailed);
    // The packing calls have no status for resources and report the refusal as WriteFailed, as
    // they do for the unpacking below. Here the source is an ordinary folder, so the target alone
    // is the reason.
    EXPECT_EQ(CUseZip::zipFolder(at("dest"), res + "/sub/new.zip", QString(), nullptr).problem,
              ZipReport::Problem::WriteFailed);
    EXPECT_EQ(CUseZip::unZipFullPath(res + "/pack.zip", QString(), nullptr).problem, ZipReport::Problem::WriteFailed);
    // Nor imported into them.
    QString why;
    EXPECT_TRUE(CImportFiles::importDocument(at("a.txt"), res, QDateTime::currentDateTime(), &why).isEmpty());
    // An import reports its refusal as an empty path, so the caller needs the text in why to tell
    // the user anything.
    EXPECT_FALSE(why.isEmpty());
    QImage picture(4, 4, QImage::Format_RGB32);
    // A valid picture makes sure that the empty result below comes from the folder. A new QImage
    // has undefined pixels until it is filled.
    picture.fill(Qt::red);
    EXPECT_TRUE(CImportFiles::saveImage(picture, res + "/sub", QDateTime::currentDateTime()).isEmpty());
    EXPECT_TRUE(CImportFiles::newRecordingFile(res).isEmpty());

    EXPECT_EQ(tree(res), untouched);
    // a.txt was the source of the refused copies, packings and import, and none of them may use it
    // up.
    EXPECT_TRUE(QFileInfo::exists(at("a.txt")));
    Op::Result refused;
    refused.status = Status::AppResource;
    EXPECT_FALSE(Notice::noticeText(refused).isEmpty());
    // Beside them everything works as before.
    EXPECT_TRUE(Op::createNewFile(at("dest"), "ok").ok());
    EXPECT_TRUE(Op::removeItem(at("dest/ok.py")).ok());
}

TEST_F(FileOperationTest, DeletingRemovesLinksNeverTheirTargets)
{
    QTemporaryDir outside;
    ASSERT_TRUE(write(outside.path() + "/keep.txt", "keep"));
    // The folder to be deleted holds a link to outside, and two more links stand at the top, one
    // to a folder and one to a file. This covers a link met during a recursive removal as well as
    // a link named directly.
    ASSERT_TRUE(QDir().mkpath(at("A/B")));
    ASSERT_TRUE(write(at("A/B/f.txt")));
    ASSERT_TRUE(link(outside.path(), at("A/B/outlink")));
    ASSERT_TRUE(link(outside.path(), at("toplink")));
    ASSERT_TRUE(link(outside.path() + "/keep.txt", at("filelink")));

    // A "/" after a link's name still names the link.
    EXPECT_TRUE(Op::removeItem(at("toplink/")).ok());
    EXPECT_TRUE(Op::removeItem(at("filelink")).ok());
    // A folder with a file in it, then that file: the second finds nothing.
    EXPECT_TRUE(Op::removeItem(at("A/B")).ok());
    const Op::Result again = Op::removeItem(at("A/B/f.txt"));
    EXPECT_EQ(again.status, Status::Failed);
    // The caller gets the system's error number along with the status, so a vanished entry can be
    // told from one that could not be removed.
    EXPECT_EQ(again.error, ENOENT);
    EXPECT_EQ(tree(root), QStringList({"A/"}));
    // Four links or folders led towards this file or could be followed to it, and its text shows
    // that the removals stopped at the links.
    EXPECT_EQ(testsupport::readFile(outside.path() + "/keep.txt"), QByteArray("keep"));
    EXPECT_EQ(Op::removeItem(outside.path() + "/keep.txt").status, Status::Outside);

    // Everything of a folder, hidden entries too; the folder stays.
    ASSERT_TRUE(write(at("A/.hidden")));
    ASSERT_TRUE(write(at("A/.dot/inner")));
    ASSERT_TRUE(link(outside.path(), at("A/.outlink")));
    EXPECT_TRUE(Op::deleteAll(at("A")).ok());
    EXPECT_TRUE(QFileInfo(at("A")).isDir());
    // The default filter of isEmpty() passes over hidden entries, so without these flags a
    // leftover .hidden, .dot or .outlink would go unnoticed.
    EXPECT_TRUE(QDir(at("A")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFileInfo::exists(outside.path() + "/keep.txt"));
    // A folder removed behind the list's back comes back empty.
    ASSERT_TRUE(QDir(at("A")).removeRecursively());
    EXPECT_TRUE(Op::deleteAll(at("A")).ok());
    EXPECT_TRUE(QFileInfo(at("A")).isDir());
}

TEST_F(FileOperationTest, MoveAndCopyNeverReplaceAndKeepFoldersOutOfThemselves)
{
    ASSERT_TRUE(write(at("A/B/deep/f.txt"), "deep"));
    ASSERT_TRUE(write(at("A/B/g.txt"), "g"));
    ASSERT_TRUE(QDir().mkpath(at("A/B/empty")));
    ASSERT_TRUE(link("g.txt", at("A/B/rel")));
    ASSERT_TRUE(QDir().mkpath(at("A/BC")));
    // This link stands beside B but leads into it. It is used as a target that is inside B only
    // once the link is resolved, and later as a source that must be copied as a link.
    ASSERT_TRUE(link(at("A/B/deep"), at("A/intoB")));
    ASSERT_TRUE(write(at("A/same.txt"), "source"));
    ASSERT_TRUE(write(at("A/BC/same.txt"), "target"));
    // tree() gives paths relative to its folder, so this one list describes B where it stands and
    // also a copy of it anywhere else.
    const QStringList b = tree(at("A/B"));

    struct Case {
        bool copy;
        QString source;
        QString target;
        Status status;
    };
    // Moving same.txt into its own folder counts as Exists, because the name it would take is the
    // file itself. The last two rows are plain failures: the first has no source, and the second
    // has a file where the target folder should be.
    const Case refused[] = {
        {false, "A/B", "A/B", Status::IntoItself},
        {true, "A/B", "A/B/deep", Status::IntoItself},
        {false, "A/B", "A/intoB", Status::IntoItself}, // inside through a link
        {false, "A/same.txt", "A/BC", Status::Exists},
        {true, "A/same.txt", "A/BC", Status::Exists},
        {false, "A/same.txt", "A", Status::Exists},
        {true, "A/gone.txt", "A/BC", Status::Failed},
        {true, "A/B", "A/same.txt", Status::Failed},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE((c.source + " -> " + c.target).toStdString());
        const Op::Report r = Op::moveOrCopy({at(c.source)}, at(c.target), c.copy, Op::documentArea());
        EXPECT_TRUE(r.done.isEmpty());
        ASSERT_EQ(r.failures.size(), 1);
        EXPECT_EQ(r.failures[0].status, c.status);
        // A failure carries the bare name, "B" for "A/B", which is what the notices list.
        EXPECT_EQ(r.failures[0].name, QFileInfo(c.source).fileName());
    }
    EXPECT_EQ(tree(at("A/B")), b);
    EXPECT_EQ(testsupport::readFile(at("A/same.txt")), QByteArray("source"));
    EXPECT_EQ(testsupport::readFile(at("A/BC/same.txt")), QByteArray("target"));

    // A copy is the same tree, links as links; the source stays.
    Op::Report r = copy({at("A/B"), at("A/intoB")}, at("A/BC"));
    EXPECT_EQ(r.done, QStringList({"B", "intoB"}));
    EXPECT_TRUE(r.failures.isEmpty());
    // The link "rel" holds the text "g.txt" in both trees, so in the copy it leads to the copied
    // file and not back to the source.
    EXPECT_EQ(tree(at("A/BC/B")), b);
    EXPECT_TRUE(isLink(at("A/BC/B/rel")));
    EXPECT_TRUE(isLink(at("A/BC/intoB")));
    EXPECT_EQ(tree(at("A/B")), b);

    // BC is a sibling of B, not inside it.
    ASSERT_TRUE(QDir(at("A/BC/B")).removeRecursively());
    // The text "A/BC" begins with "A/B", so a bare comparison of prefixes would refuse this as
    // IntoItself. The earlier copy had to be removed first, or the move would end with Exists.
    r = move({at("A/B")}, at("A/BC"));
    EXPECT_EQ(r.done, QStringList({"B"}));
    EXPECT_FALSE(QFileInfo::exists(at("A/B")));
    EXPECT_EQ(tree(at("A/BC/B")), b);
}

TEST_F(FileOperationTest, CopyAllOfAFolderIntoItsOwnSubFolder)
{
    ASSERT_TRUE(write(at("A/B/inner.txt"), "inner"));
    ASSERT_TRUE(write(at("A/top.txt"), "top"));
    const QString target = Op::copyAllTargetFolder(at("A"), at("A/B"));
    // The new folder takes the name of the source folder: copying all of A into A/B gives A/B/A.
    // It is there before the copying starts and so lies inside B, one of the entries to be copied.
    EXPECT_EQ(target, at("A/B/A"));
    EXPECT_TRUE(QFileInfo(target).isDir());
    const Op::Report r = copy({at("A/B"), at("A/top.txt")}, target);
    // B comes first and is refused, yet top.txt is still copied: a failure ends its own entry and
    // not the rest of the list.
    EXPECT_EQ(r.done, QStringList({"top.txt"}));
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_EQ(r.failures[0].status, Status::IntoItself);
    EXPECT_EQ(tree(at("A/B")), QStringList({"A/", "A/top.txt: top", "inner.txt: inner"}));
}

TEST_F(FileOperationTest, FailedCopyLeavesNoPartialTargetAndMoveKeepsItsSource)
{
    // The socket sits after the files in the walk only sometimes; either
    // way the whole entry fails and nothing of it stays.
    ASSERT_TRUE(write(at("S/big.bin"), QByteArray(3 << 20, 'b')));
    ASSERT_TRUE(write(at("S/sub/a.txt"), "a"));
    ASSERT_TRUE(makeSocket(at("S/sub/sock")));
    ASSERT_TRUE(write(at("ok.txt"), "ok"));
    ASSERT_TRUE(QDir().mkpath(at("T")));
    // Moves that fail must leave exactly this behind, the socket included.
    const QStringList s = tree(at("S"));

    Op::Report r = copy({at("S"), at("ok.txt")}, at("T"));
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_EQ(r.failures[0].name, "S");
    EXPECT_EQ(r.failures[0].status, Status::Failed);
    EXPECT_EQ(r.failures[0].error, EOPNOTSUPP);
    EXPECT_EQ(r.done, QStringList({"ok.txt"}));
    // tree() shows hidden entries as well, so this also rules out a partial copy of S under a
    // temporary name.
    EXPECT_EQ(tree(at("T")), QStringList({"ok.txt: ok"}));

    // Across file systems a move copies first: a failed copy keeps the
    // source whole and leaves nothing at the target.
    QTemporaryDir other(QStringLiteral("/dev/shm/tarnvel-move-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    // The area is "/" here because the target lies outside the document area and would otherwise
    // be refused as Outside before any copying began.
    r = Op::moveOrCopy({at("S")}, other.path(), false, QStringLiteral("/"));
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_EQ(r.failures[0].status, Status::Failed);
    EXPECT_EQ(tree(at("S")), s);
    EXPECT_TRUE(QDir(other.path()).isEmpty());

    // Without the socket the move goes through and the source goes.
    ASSERT_TRUE(QFile::remove(at("S/sub/sock")));
    // The earlier list s still names the socket, so the tree is read again before the move that
    // should succeed.
    const QStringList whole = tree(at("S"));
    r = Op::moveOrCopy({at("S")}, other.path(), false, QStringLiteral("/"));
    EXPECT_EQ(r.done, QStringList({"S"}));
    EXPECT_FALSE(QFileInfo::exists(at("S")));
    EXPECT_EQ(tree(other.path() + "/S"), whole);
}

// Runs the move or copy in a forked child and kills it with SIGKILL once
// half of the bytes are written. True when the kill landed half-way.
bool killHalfWay(const QString& source, const QString& target, bool copy, const QString& area)
{
    // The child sends one byte through this pipe when it has reached the half. The parent can then
    // kill it at a known point instead of after a guessed delay.
    int ready[2];
    if (::pipe(ready) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        // This is set after fork(), in the child's own memory, so the interval of the test process
        // stays as it was.
        Op::progressInterval = 0;
        Op::moveOrCopy({source}, target, copy, area, {}, [&](double f) {
            // A fraction of 1 is left out because all bytes are written by then, and the entry may
            // be about to get its final name.
            if (f >= 0.5 && f < 1) {
                const char c = 'h';
                // Once the byte is sent, the child sleeps inside the callback, so the copy cannot
                // go any further before the kill arrives.
                if (::write(ready[1], &c, 1) == 1)
                    for (;;)
                        ::pause();
            }
        });
        ::_exit(0);
    }
    ::close(ready[1]);
    if (pid < 0) {
        ::close(ready[0]);
        return false;
    }
    pollfd p{ready[0], POLLIN, 0};
    char c = 0;
    // The parent has closed its own writing end. If the child finishes without sending, poll()
    // therefore wakes at the hang-up and read() returns 0, which gives false without waiting the
    // full 20 seconds.
    const bool halfWay = ::poll(&p, 1, 20000) == 1 && ::read(ready[0], &c, 1) == 1;
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(ready[0]);
    // The status is checked as well: a child that had already exited by itself is reaped here
    // without a signal, and the test must not take that for a kill.
    return halfWay && WIFSIGNALED(status);
}

// The hidden partial entries of a folder.
QStringList partialsIn(const QString& folder)
{
    QStringList out;
    // Partial names begin with a dot, so Hidden is required to find them. The names are encoded
    // because the check works on file system bytes.
    for (const QString& n : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (platform::PartialFile::isPartialName(QFile::encodeName(n)))
            out << folder + "/" + n;
    return out;
}

TEST_F(FileOperationTest, AKilledCopyOrMoveLeavesNothingUnderTheFinalName)
{
    QTemporaryDir other(QStringLiteral("/dev/shm/tarnvel-kill-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    // Large files without their bytes on disk.
    auto sparse = [](const QString& path, qint64 size) {
        QFile f(path);
        return QDir().mkpath(QFileInfo(path).absolutePath()) && f.open(QIODevice::WriteOnly) && f.resize(size);
    };
    // This is 100663296 bytes. The size must be large enough for at least one progress report from
    // 0.5 up to but not including 1, or killHalfWay returns false.
    constexpr qint64 kBig = qint64(96) << 20;
    ASSERT_TRUE(sparse(at("big.bin"), kBig));
    ASSERT_TRUE(write(at("F/a.txt"), "a"));
    ASSERT_TRUE(sparse(at("F/sub/big.bin"), kBig));
    ASSERT_TRUE(QDir().mkpath(at("T")));
    // Names and sizes: the files are too large to compare as text.
    auto shape = [](const QString& root) {
        QStringList out;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            // A folder gets -1 because its own size depends on the file system. F therefore reads
            // "a.txt 1", "sub -1" and "sub/big.bin 100663296".
            out << QDir(root).relativeFilePath(p) + " " + QString::number(it.fileInfo().isDir() ? -1 : it.fileInfo().size());
        }
        out.sort();
        return out;
    };
    const QStringList folder = shape(at("F"));
    ASSERT_EQ(folder.size(), 3);

    // F is the source of two cases and is needed again after the loop, so the rounds depend on a
    // killed run leaving its source whole.
    struct Case {
        const char* name;
        QString source;
        QString target;
        bool copy;
        QString area;
    } cases[] = {
        {"file copy", at("big.bin"), at("T"), true, Op::documentArea()},
        {"folder copy", at("F"), at("T"), true, Op::documentArea()},
        {"move across file systems", at("F"), other.path(), false, QStringLiteral("/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(killHalfWay(c.source, c.target, c.copy, c.area));
        const QString final = c.target + "/" + QFileInfo(c.source).fileName();
        // exists() follows links and is false for a broken one, so isSymLink() is asked too:
        // nothing whatever may stand under the final name.
        EXPECT_FALSE(QFileInfo::exists(final) || QFileInfo(final).isSymLink());
        EXPECT_EQ(QFileInfo(at("big.bin")).size(), kBig);
        EXPECT_EQ(shape(at("F")), folder);
        // What the killed run wrote is one partial entry. The sweep at the
        // next start removes a partial file; it never removes a folder.
        const QStringList left = partialsIn(c.target);
        ASSERT_EQ(left.size(), 1);
        const bool isFolder = QFileInfo(left.first()).isDir();
        ASSERT_TRUE(testsupport::waitUntilSweepablePast(left.first()));
        platform::PartialFile::sweep(c.target, platform::PartialFile::now());
        // The file copy leaves one partial file and the sweep empties the folder. The two runs
        // with F leave a partial folder, which must still be there after the sweep.
        EXPECT_EQ(QDir(c.target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  isFolder ? QStringList{QFileInfo(left.first()).fileName()} : QStringList());
        // The leftover folder is removed by hand, since the next round expects exactly one partial
        // entry and the checks after the loop expect none.
        if (isFolder)
            QDir(left.first()).removeRecursively();
    }
    // Whole runs still go through.
    EXPECT_EQ(copy({at("F")}, at("T")).done, QStringList({"F"}));
    EXPECT_EQ(shape(at("T/F")), folder);
    EXPECT_EQ(Op::moveOrCopy({at("F")}, other.path(), false, QStringLiteral("/")).done, QStringList({"F"}));
    EXPECT_EQ(shape(other.path() + "/F"), folder);
    // The move comes after the copy because it takes F away. With this check, a run across file
    // systems has shown both halves of its work, the full copy and the removal of the source.
    EXPECT_FALSE(QFileInfo::exists(at("F")));
    EXPECT_TRUE(partialsIn(at("T")).isEmpty());
    EXPECT_TRUE(partialsIn(other.path()).isEmpty());
}

TEST_F(FileOperationTest, AStoppedCopyRemovesTheEntryItWasWriting)
{
    ASSERT_TRUE(write(at("one.txt"), "1"));
    ASSERT_TRUE(write(at("big/part1.bin"), QByteArray(1 << 20, 'p')));
    ASSERT_TRUE(write(at("big/part2.bin"), QByteArray(1 << 20, 'q')));
    ASSERT_TRUE(write(at("three.txt"), "3"));
    ASSERT_TRUE(QDir().mkpath(at("T")));
    // The stop comes once the second entry has begun.
    int checks = 0;
    std::atomic<bool> stop{false};
    const Op::Report r = Op::moveOrCopy(
        {at("one.txt"), at("big"), at("three.txt")}, at("T"), true, Op::documentArea(),
        [&] {
            // one.txt under its final name means that the first entry is complete, and a partial
            // entry beside it means that the second is being written. From then on the answer
            // stays true.
            if (QFileInfo::exists(at("T/one.txt")) && !partialsIn(at("T")).isEmpty())
                stop = true;
            ++checks;
            return stop.load();
        });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.done, QStringList({"one.txt"}));
    // At least three calls show that the stop is asked for during the run and not just once at its
    // start.
    EXPECT_GT(checks, 2);
    // Neither "big" nor a partial entry of it remains, and three.txt was not begun. Finished
    // entries are kept, so a stop does not undo the whole run.
    EXPECT_EQ(tree(at("T")), QStringList({"one.txt: 1"}));
    // A stop is no failure, so there is nothing to tell the user.
    EXPECT_EQ(Notice::noticeText(r), QString());
}

// The jobs run on their own thread; their report comes back on the main
// thread.
class RecordingDelegate : public CThreadForDoThingsDelegate {
public:
    QList<double> progress;
    // This is empty until the report arrives, which is what the waiting tests look for.
    std::optional<DoThingsResult> finished;
    void finishDoThings(const DoThingsResult& r) override { finished = r; }
    void threadInDoFlushTheData(const DoThingsResult& r) override { progress.append(r.data.toDouble()); }
};

TEST_F(FileOperationTest, JobsReportTheirOutcomeWithoutProgress)
{
    // Each file is filled with a letter of its own, from 'a' for f0 to 't' for f19, so a mix-up of
    // files would show in the contents. Each is 262144 bytes long.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(write(at(QStringLiteral("src/f%1.bin").arg(i)), QByteArray(256 << 10, char('a' + i))));
    ASSERT_TRUE(write(at("taken/f0.bin"), "mine"));
    ASSERT_TRUE(QDir().mkpath(at("dst")));
    QStringList sources;
    for (int i = 0; i < 20; ++i)
        sources << at(QStringLiteral("src/f%1.bin").arg(i));

    RecordingDelegate copying;
    Job::startMoveOrCopy(true, sources, at("dst"), &copying);
    ASSERT_TRUE(testsupport::waitFor([&] { return copying.finished.has_value(); }));
    // The key tells the receiver which kind of job has ended, since one delegate method takes the
    // results of them all.
    EXPECT_EQ(copying.finished->key, QString(CThreadForDoThingsManager::kCopySelectFiles));
    EXPECT_EQ(Job::reportFromResult(*copying.finished).done.size(), 20);
    // The screen shows an activity indicator: the job never waits on it.
    EXPECT_TRUE(copying.progress.isEmpty());
    EXPECT_EQ(testsupport::readFile(at("dst/f7.bin")), QByteArray(256 << 10, 'h'));

    RecordingDelegate moving;
    // This job moves files that the first one copied, so it can start only after that one has
    // reported. f0.bin meets the file already in "taken", while f1.bin finds its name free.
    Job::startMoveOrCopy(false, {at("dst/f0.bin"), at("dst/f1.bin")}, at("taken"), &moving);
    ASSERT_TRUE(testsupport::waitFor([&] { return moving.finished.has_value(); }));
    const Op::Report r = Job::reportFromResult(*moving.finished);
    EXPECT_EQ(r.done, QStringList({"f1.bin"}));
    ASSERT_EQ(r.failures.size(), 1);
    EXPECT_EQ(Notice::noticeText(r), "A file with this name exists: f0.bin");
    EXPECT_EQ(testsupport::readFile(at("taken/f0.bin")), QByteArray("mine"));
    // The refused file stays where it was, next to the target that kept its own text.
    EXPECT_TRUE(QFileInfo::exists(at("dst/f0.bin")));
}

TEST_F(FileOperationTest, NoticesNameTheReasonInTheLanguage)
{
    Op::Report r;
    // Entries with the same reason share a line, and the lines follow the first entry of each
    // reason: a and c are joined although b stands between them. ENOSPC has no wording of its own
    // here, so e gets the general line, apart from the EACCES ones.
    r.failures = {{"a", Status::Failed, EACCES}, {"b", Status::Exists, EEXIST}, {"c", Status::Failed, EACCES},
                  {"d", Status::IntoItself, 0}, {"e", Status::Failed, ENOSPC}};
    EXPECT_EQ(Notice::noticeText(r), "The operation failed (no permission to write here): a, c\n"
                                 "A file with this name exists: b\n"
                                 "A folder cannot go into itself: d\n"
                                 "The operation failed: e");
    CGlobals::getGlobals()->setLanguageType(1, true);
    Op::Result denied;
    denied.status = Status::Failed;
    // A read-only file system is worded as a missing permission, like EACCES above. A single
    // result carries no list of names, so the text ends after the reason.
    denied.error = EROFS;
    EXPECT_EQ(Notice::noticeText(denied), "操作失败 (没有写入权限)");
    // The language is a global setting, so it is switched back to the one the fixture chose.
    CGlobals::getGlobals()->setLanguageType(2, true);
    // A default result stands for success and gives no text.
    EXPECT_EQ(Notice::noticeText(Op::Result()), QString());
}

} // namespace
