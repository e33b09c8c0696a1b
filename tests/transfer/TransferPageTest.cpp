// The transfer page, its form posts and uploads, through curl and raw sockets.
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PartialFile.h"
#include "platform/core/PlatformPaths.h"
#include "tests/transfer/TransferTestServer.h"
#include "transfer/engine/CWTZHTTPUseConnection.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// The test framework builds a new fixture for each test, so every test has its own server and
// nothing left by one is seen by the next. Requests go through curl where a normal client will do,
// and through raw bytes where the test must control each header.
class TransferPage : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests may rely on a server
    // that answers.
    void SetUp() override { ASSERT_TRUE(server.isRunning()); }

    // Returns the body and, on request, the header without the blank line that ends it. With -i
    // curl prints both in one stream, which is cut at the first empty line.
    QByteArray get(const QString& path, QByteArray* headers = nullptr)
    {
        const auto r = server.curl({QStringLiteral("-i"), QStringLiteral("--path-as-is"), server.url(path)});
        const qsizetype split = r.out.indexOf("\r\n\r\n");
        if (headers)
            *headers = r.out.left(split);
        return r.out.mid(split + 4);
    }
    int status(const QString& path)
    {
        // Without --path-as-is curl would resolve "/../" itself, and the paths meant to climb out
        // of the folder would never reach the server. Output that is not a number turns into 0,
        // which matches no expected status.
        const auto r = server.curl({QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                                    QStringLiteral("%{http_code}"), QStringLiteral("--path-as-is"), server.url(path)});
        return r.out.toInt();
    }
    // A form post the way the page sends it (multipart, one field).
    QByteArray formPost(const QString& path, const QByteArray& field, const QByteArray& value,
                        const QByteArray& extraHeaders = {})
    {
        const QByteArray body = multipartBody("----FormBoundaryT3st", {{field, value}});
        // extraHeaders stands directly before the blank line that ends the header, so each line in
        // it must bring its own line end. The length is taken from the finished body, which keeps
        // the two in step.
        const QByteArray request = "POST " + path.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(server.port())
            + "\r\nContent-Type: multipart/form-data; boundary=----FormBoundaryT3st\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
        return server.raw(request);
    }
    QStringList entries(const QString& folder) const
    {
        // Hidden and System are asked for so that leftovers show up as well: dot files, and links
        // whose target does not exist. The sorted list lets tests compare the whole folder at
        // once.
        QStringList list = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        list.sort();
        return list;
    }

    TransferTestServer server;
};

// The upload progress notices an observer on this thread hears.
struct ProgressLog {
    ProgressLog()
    {
        // The handler keeps a pointer to this object, so the log must stay where it is and be
        // unregistered before it goes away, which the destructor does.
        platform::NotificationCenter::defaultCenter().addObserver(
            &observer, QString::fromLatin1(CWTZHTTPUseConnection::kProgressNotification),
            [this](const QVariantMap& info) {
                // The observer belongs to the thread that made the log, and notices must arrive
                // there. The flag is atomic because, if one came elsewhere, it would be set from
                // that other thread.
                if (QThread::currentThread() != observer.thread())
                    offThread = true;
                // The object of a notice is a list: bytes read so far, bytes in the whole body,
                // and the name of the upload.
                notices << info.value(QStringLiteral("object")).toList();
            });
    }
    ~ProgressLog()
    {
        platform::NotificationCenter::defaultCenter().removeObserver(&observer);
        // The clock is a static setting, so a frozen or racing one would carry over into later
        // tests of this process. Tests set it before they make the log and leave the clearing to
        // this line.
        CWTZHTTPUseConnection::setProgressClockForTesting(nullptr);
    }
    // Waits for the notice of the whole body.
    bool waitWhole()
    {
        return testsupport::waitFor([this] {
            // last() may be used only once the list has an entry, so the empty check comes first.
            // Byte counts of this size are exact as doubles, so comparing them with == is sound.
            return !notices.isEmpty() && notices.last().at(0).toDouble() == notices.last().at(1).toDouble();
        });
    }
    QObject observer;
    QList<QVariantList> notices;
    std::atomic<bool> offThread{false};
};

// These are names of form fields, not bodies: the action is part of the field's name and the
// field's value is the file or folder name.
const QByteArray kDelete = "_method=delete&__filename=";
const QByteArray kCreate = "_method=createdir&__filename=";

} // namespace

TEST(TransferTexts, PageTextsAreInBothTables)
{
    const QString root = platform::PlatformPaths::resources();
    // Collects the text keys of both pages first, then looks for each of them in both language
    // tables.
    QStringList keys;
    for (const char* page : {"index.html", "distribute.html"}) {
        const QByteArray html = testsupport::readFile(root + QStringLiteral("/PubPathResourcesForDownLoadCode/httpserverweb/")
                                                      + QLatin1String(page));
        ASSERT_FALSE(html.isEmpty()) << page;
        EXPECT_TRUE(html.contains("%%%TABLE_CONTENT%%%")) << page;
        // The captured part is the key itself: from %%%TEXT_abc%%% the table must have an entry
        // for abc.
        static const QRegularExpression re(QStringLiteral("%%%TEXT_(\\w+)%%%"));
        for (auto m = re.globalMatch(QString::fromUtf8(html)); m.hasNext();)
            keys << m.next().captured(1);
    }
    // Without this, pages with no placeholders would pass, since the loop below would have nothing
    // to check.
    EXPECT_FALSE(keys.isEmpty());
    for (const char* table : {"English.plist", "Chinese.plist"}) {
        const QString xml = QString::fromUtf8(testsupport::readFile(root + QStringLiteral("/PubPathResources/text/")
                                                                     + QLatin1String(table)));
        for (const QString& key : keys)
            EXPECT_TRUE(xml.contains(QStringLiteral("<key>%1</key>").arg(key))) << table << " lacks " << key.toStdString();
    }
}

TEST(TransferTexts, SizesAndLinks)
{
    // The unit changes above 1024, not at it: 1024 is still given in Bytes, and 1025 / 1024 =
    // 1.0009 becomes "1.00 KB". 1536 * 1024 * 1024 bytes are 1536 MB, shown as 1.50 GB. Zero and
    // sizes past the top of the scale have texts of their own.
    EXPECT_EQ(CWTZHTTPUseConnection::prettyBytes(0), "-");
    EXPECT_EQ(CWTZHTTPUseConnection::prettyBytes(1), "1 Bytes");
    EXPECT_EQ(CWTZHTTPUseConnection::prettyBytes(1024), "1024 Bytes");
    EXPECT_EQ(CWTZHTTPUseConnection::prettyBytes(1025), "1.00 KB");
    EXPECT_EQ(CWTZHTTPUseConnection::prettyBytes(1536.0 * 1024 * 1024), "1.50 GB");
    EXPECT_EQ(CWTZHTTPUseConnection::prettyBytes(2e18), "HUGE");

    // The last argument says whether the result is a folder, which then ends in exactly one slash:
    // "/" stays "/", and "/x/y" becomes "/x/y/". The name is escaped as UTF-8 bytes; a bare "#"
    // would cut the path off there, as it starts a fragment.
    EXPECT_EQ(CWTZHTTPUseConnection::getNextSubPath("/", QString(), true), "/");
    EXPECT_EQ(CWTZHTTPUseConnection::getNextSubPath("/", "a b", false), "/a%20b");
    EXPECT_EQ(CWTZHTTPUseConnection::getNextSubPath("/x/", "R&D #1", true), "/x/R%26D%20%231/");
    EXPECT_EQ(CWTZHTTPUseConnection::getNextSubPath("/x/y", QString(), true), "/x/y/");
    EXPECT_EQ(CWTZHTTPUseConnection::getNextSubPath("/", "中文", false), "/%E4%B8%AD%E6%96%87");
    // A slash at the end does not count as a level, so "/a/b/" leads to "/a". The top is its own
    // parent, which keeps an up link from leaving the tree.
    EXPECT_EQ(CWTZHTTPUseConnection::parentSubPath("/a/b/"), "/a");
    EXPECT_EQ(CWTZHTTPUseConnection::parentSubPath("/a"), "/");
    EXPECT_EQ(CWTZHTTPUseConnection::parentSubPath("/"), "/");
}

TEST_F(TransferPage, ListsTheFolderWithEscapedNamesAndWorkingLinks)
{
    // The name attacks two places at once: the brackets would open a tag in the page's text, and
    // the apostrophe would end the quoted argument of requestfile('...').
    const QString evil = QStringLiteral("<img src=x onerror=alert(1)>'");
    ASSERT_TRUE(testsupport::writeFile(server.file(evil), "evil bytes"));
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("R&D #1/中文 名.txt")), "chinese"));
    // 1024 and 1025 bytes lie on either side of the step from Bytes to KB, and both texts are
    // looked for on the page below.
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("k1024.bin")), QByteArray(1024, 'k')));
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("k1025.bin")), QByteArray(1025, 'k')));
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("empty.py")), ""));

    QByteArray headers;
    const QString page = QString::fromUtf8(get(QStringLiteral("/"), &headers));
    EXPECT_TRUE(headers.contains("Transfer-Encoding: chunked")) << headers.constData();
    EXPECT_TRUE(headers.contains("Content-Type: text/html; charset=utf-8"));
    EXPECT_TRUE(page.contains(QStringLiteral("action='/'")));
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"/\"; class=\"newbtnforgoback\";>")));
    // Anything between %%% marks is a placeholder, so one still present was not filled in.
    EXPECT_FALSE(page.contains(QStringLiteral("%%%")));
    // The hostile name is text, never markup.
    EXPECT_FALSE(page.contains(QStringLiteral("<img src=x")));
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt;&#39;")));
    EXPECT_TRUE(page.contains(QStringLiteral("1024 Bytes")));
    EXPECT_TRUE(page.contains(QStringLiteral("1.00 KB")));
    EXPECT_TRUE(page.contains(QStringLiteral("/USER88file01235577/image/files/folder.png")));
    EXPECT_TRUE(page.contains(QStringLiteral("/USER88file01235577/image/files/text.png")));
    EXPECT_TRUE(page.contains(QStringLiteral("/USER88file01235577/image/files/iconUnknown.png")));

    // Every link on the page works: each download gives the file's bytes.
    static const QRegularExpression link(QStringLiteral("requestfile\\('([^']*)'\\)"));
    QStringList links;
    for (auto m = link.globalMatch(page); m.hasNext();)
        links << m.next().captured(1);
    // The five are the hostile name, the folder, the two sized files and empty.py. The Chinese
    // file lies one level down and is not listed here. Each link must be plain ASCII without
    // quotes, brackets, spaces or backslashes, as it stands inside a quoted script argument.
    EXPECT_EQ(links.size(), 5);
    for (const QString& l : links)
        for (QChar c : l)
            EXPECT_TRUE(c.unicode() < 128 && !QStringLiteral("<>\"' \\").contains(c)) << l.toStdString();
    const QString evilLink = links.filter(QStringLiteral("%3Cimg")).value(0);
    ASSERT_FALSE(evilLink.isEmpty());
    EXPECT_EQ(get(evilLink), "evil bytes");
    const QString folderLink = links.filter(QStringLiteral("R%26D%20%231/")).value(0);
    ASSERT_FALSE(folderLink.isEmpty());
    const QString sub = QString::fromUtf8(get(folderLink));
    EXPECT_TRUE(sub.contains(QStringLiteral("中文 名.txt")));
    // match() takes the first link only, which is enough because the sub-folder holds a single
    // file.
    const QString subLink = link.match(sub).captured(1);
    EXPECT_EQ(subLink, QStringLiteral("/R%26D%20%231/%E4%B8%AD%E6%96%87%20%E5%90%8D.txt"));
    EXPECT_EQ(get(subLink), "chinese");
    // Some clients send the UTF-8 bytes unescaped.
    EXPECT_TRUE(server.raw("GET /R%26D%20%231/\xe4\xb8\xad\xe6\x96\x87%20\xe5\x90\x8d.txt HTTP/1.1\r\nConnection: close\r\n\r\n")
                    .endsWith("\r\n\r\nchinese"));
    // The up link of a sub-folder leads to the top.
    EXPECT_TRUE(sub.contains(QStringLiteral("<a href=\"/\"; class=\"newbtnforgoback\";>")));
}

TEST_F(TransferPage, ServesPageFilesAndPropertyLists)
{
    QByteArray headers;
    EXPECT_TRUE(get(QStringLiteral("/USER88file01235577/style.css"), &headers).contains(".openul"));
    EXPECT_TRUE(headers.contains("Content-Type: text/css"));
    EXPECT_TRUE(get(QStringLiteral("/USER88file01235577/script.js"), &headers).contains("function requestfile"));
    EXPECT_TRUE(headers.contains("Content-Type: text/javascript"));
    EXPECT_EQ(status(QStringLiteral("/USER88file01235577/image/files/zip.png")), 200);
    // The page's own files have a prefix of their own, and ".." must not climb out of it.
    EXPECT_EQ(status(QStringLiteral("/USER88file01235577/../index.html")), 404);
    // A served folder of that name cannot be reached.
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("USER88file01235577/mine.txt")), "mine"));
    EXPECT_EQ(status(QStringLiteral("/USER88file01235577/mine.txt")), 404);

    // Property lists go out as XML; one that does not read gives an empty body.
    const QByteArray binary = testsupport::python(
        QStringLiteral("import plistlib,sys; sys.stdout.buffer.write(plistlib.dumps({'k': [1, 'é']}, fmt=plistlib.FMT_BINARY))")).out;
    // The stored file is in the binary format, so an answer that starts with "<?xml" proves the
    // conversion.
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("a.plist")), binary));
    const QByteArray xml = get(QStringLiteral("/a.plist"));
    EXPECT_TRUE(xml.startsWith("<?xml")) << xml.constData();
    // Python parses the answer and the values are compared, so the layout of the XML may change
    // without breaking the test.
    const auto back = testsupport::python(QStringLiteral("import plistlib,sys; print(plistlib.loads(sys.stdin.buffer.read()))"), {}, xml);
    EXPECT_EQ(back.out.trimmed(), "{'k': [1, 'é']}");
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("bad.plist")), "not a plist"));
    EXPECT_EQ(get(QStringLiteral("/bad.plist"), &headers), "");
    EXPECT_TRUE(headers.startsWith("HTTP/1.1 200"));
}

TEST_F(TransferPage, StaysInsideTheServedFolder)
{
    // outside/served is served; outside/served2 and outside/secret.txt are not.
    ASSERT_TRUE(testsupport::writeFile(server.outside() + QStringLiteral("/secret.txt"), "secret"));
    // This folder's name begins with the name of the served one, so a check that only compares the
    // start of the path text would let it through.
    ASSERT_TRUE(testsupport::writeFile(server.outside() + QStringLiteral("/served2/secret.txt"), "secret"));
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("inside.txt")), "inside"));
    // Two links lead out and the third stays inside. The server has to decide by where a link ends
    // up, and cannot simply refuse links.
    ASSERT_TRUE(QFile::link(server.outside() + QStringLiteral("/secret.txt"), server.file(QStringLiteral("out-link.txt"))));
    ASSERT_TRUE(QFile::link(server.outside() + QStringLiteral("/served2"), server.file(QStringLiteral("out-dir"))));
    ASSERT_TRUE(QFile::link(server.file(QStringLiteral("inside.txt")), server.file(QStringLiteral("in-link.txt"))));

    // Dots and slashes come plain and percent-encoded, since a check made before decoding would
    // miss the encoded ones. "/sub/../inside.txt" must work although there is no folder "sub", so
    // ".." is resolved on the path's text and not by the file system.
    const std::pair<const char*, int> probes[] = {
        {"/../secret.txt", 404},
        {"/%2e%2e/secret.txt", 404},
        {"/..%2fsecret.txt", 404},
        {"/../served2/secret.txt", 404},
        {"/%2E%2E/served2/", 404},
        {"/out-link.txt", 404},
        {"/out-dir/secret.txt", 404},
        {"/out-dir/", 404},
        {"//../secret.txt", 404},
        {"/in-link.txt", 200},
        {"/sub/../inside.txt", 200},
        {"/inside.txt", 200},
    };
    for (const auto& [path, code] : probes)
        EXPECT_EQ(status(QString::fromLatin1(path)), code) << path;

    // Posts aimed outside change nothing.
    formPost(QStringLiteral("/"), kDelete, "../secret.txt");
    formPost(QStringLiteral("/"), kDelete, "../served2/secret.txt");
    // Here the way out is in the path posted to, through the link, while the name itself is
    // harmless.
    formPost(QStringLiteral("/out-dir/"), kDelete, "secret.txt");
    formPost(QStringLiteral("/"), kCreate, "../made-outside");
    // "." names the served folder itself, which must survive; its existence is checked below.
    formPost(QStringLiteral("/"), kDelete, ".");
    // The replies are not looked at: what counts is that the disk is unchanged.
    EXPECT_TRUE(QFile::exists(server.outside() + QStringLiteral("/secret.txt")));
    EXPECT_TRUE(QFile::exists(server.outside() + QStringLiteral("/served2/secret.txt")));
    EXPECT_FALSE(QFile::exists(server.outside() + QStringLiteral("/made-outside")));
    EXPECT_TRUE(QFile::exists(server.folder()));
    // Deleting a link removes the link, not what it points to.
    formPost(QStringLiteral("/"), kDelete, "out-dir");
    // isSymLink looks at the link itself, where QFile::exists would follow it to the target.
    EXPECT_FALSE(QFileInfo(server.file(QStringLiteral("out-dir"))).isSymLink());
    EXPECT_TRUE(QFile::exists(server.outside() + QStringLiteral("/served2/secret.txt")));
}

// A link that leads out of the served folder is listed as the link itself:
// nothing of what it points at (size, date, kind) is told, on the transfer
// page and on the publishing one.
TEST(TransferPageLinks, ALinkOutOfTheFolderIsListedAsItself)
{
    // Each kind needs a server of its own, so this test does not use the fixture, which holds one
    // of the default kind.
    for (const auto kind : {TransferTestServer::Kind::Transfer, TransferTestServer::Kind::Publishing}) {
        TransferTestServer server(kind);
        ASSERT_TRUE(server.isRunning());
        const QString outside = server.outside() + QStringLiteral("/outside.bin");
        // 123456 / 1024 = 120.56, the size text that must not appear in the link's entry below.
        ASSERT_TRUE(testsupport::writeFile(outside, QByteArray(123456, 's')));
        ASSERT_TRUE(testsupport::writeFile(server.outside() + QStringLiteral("/elsewhere/a"), "a"));
        QFile target(outside);
        ASSERT_TRUE(target.open(QIODevice::ReadWrite));
        // A date in 2001 cannot belong to anything made during this run, so its text on the page
        // could only come from the target. The file has to be open for its time to be set.
        ASSERT_TRUE(target.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(10, 20), Qt::UTC), QFileDevice::FileModificationTime));
        target.close();
        ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("inside.bin")), QByteArray(777, 'i')));
        ASSERT_TRUE(QFile::link(outside, server.file(QStringLiteral("link-out.bin"))));
        ASSERT_TRUE(QFile::link(server.outside() + QStringLiteral("/elsewhere"), server.file(QStringLiteral("dir-out"))));
        // There is no such target, so following the link gives nothing at all, and the entry must
        // still be listed.
        ASSERT_TRUE(QFile::link(QStringLiteral("missing"), server.file(QStringLiteral("dangling.bin"))));
        ASSERT_TRUE(QFile::link(server.file(QStringLiteral("inside.bin")), server.file(QStringLiteral("link-in.bin"))));

        const QString page = QString::fromUtf8(server.curl({server.url(QStringLiteral("/"))}).out);
        // Finds the name by its link text and widens the range to the list item around it, so a
        // check on one entry cannot be met by the text of another. The result is empty when the
        // name is not listed.
        auto entry = [&page](const QString& name) {
            const qsizetype at = page.indexOf(QStringLiteral(">%1</A>").arg(name));
            const qsizetype start = page.lastIndexOf(QStringLiteral("<li>"), at);
            return at < 0 ? QString() : page.mid(start, page.indexOf(QStringLiteral("</li>"), at) - start);
        };
        // lstat does not follow the link. The size of a link is the length of the path it holds,
        // so the dangling one, pointing at "missing", counts 7 Bytes.
        auto linkSize = [&](const QString& name) {
            struct stat info {};
            ::lstat(QFile::encodeName(server.file(name)).constData(), &info);
            return QStringLiteral("%1 Bytes").arg(qint64(info.st_size));
        };
        for (const QString& name : {QStringLiteral("link-out.bin"), QStringLiteral("dir-out"), QStringLiteral("dangling.bin")}) {
            const QString shown = entry(name);
            ASSERT_FALSE(shown.isEmpty()) << name.toStdString() << page.toStdString();
            EXPECT_TRUE(shown.contains(linkSize(name))) << shown.toStdString();
            EXPECT_FALSE(shown.contains(QLatin1String("120.56 KB"))) << shown.toStdString();
            EXPECT_FALSE(shown.contains(QLatin1String("2001-02-03"))) << shown.toStdString();
            // A folder icon on dir-out would give away what kind of thing the link points to.
            EXPECT_FALSE(shown.contains(QLatin1String("folder.png"))) << shown.toStdString();
        }
        // A link inside is shown as what it points at, which is served.
        EXPECT_TRUE(entry(QStringLiteral("link-in.bin")).contains(QLatin1String("777 Bytes")));
        // Contents out of the folder are never served.
        EXPECT_EQ(server.curl({QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                               server.url(QStringLiteral("/link-out.bin"))})
                      .out,
                  QByteArray("404"));
    }
}

TEST_F(TransferPage, FormPostsDeleteAndMakeFolders)
{
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("gone.txt")), "x"));
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("tree/a/b.txt")), "x"));
    // Two long Chinese names: a 500-byte form post.
    const QString longName = QString(80, QChar(0x6587)) + QStringLiteral("夹");

    QByteArray reply = formPost(QStringLiteral("/"), kDelete, "gone.txt");
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200 OK")) << reply.left(200).constData();
    // The answer to a form post is the folder page again, not just a status.
    EXPECT_TRUE(reply.contains("showfiletable"));
    // The folder still has a sub-folder with a file in it, so the delete must take the whole tree.
    formPost(QStringLiteral("/"), kDelete, "tree");
    // A "/" in a new folder's name is refused with the reason; nothing is made.
    const QString slashText = CLanguageManager::getGlobalValueByKey(QStringLiteral("nameHasSlash"));
    // One long name is 81 characters of three UTF-8 bytes each, 243 bytes, which fits the usual
    // Linux limit of 255 for a name. Two of them and the slash make 487 bytes, and the multipart
    // lines around them bring the body past 500.
    const QByteArray twoLong = (longName + QLatin1Char('/') + longName).toUtf8();
    ASSERT_GT(multipartBody("----FormBoundaryT3st", {{kCreate, twoLong}}).size(), 500);
    // The slash is tried in the middle, at the start and at the end, as a check that only splits
    // the name could miss the last two.
    for (const QByteArray& nested : {twoLong, QByteArray("new/deeper"), QByteArray("/lead"), QByteArray("trail/")}) {
        reply = formPost(QStringLiteral("/"), kCreate, nested);
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 400 ")) << reply.left(200).constData();
        // The reason must be the whole body, starting right after the header's blank line.
        EXPECT_TRUE(reply.endsWith("\r\n\r\n" + slashText.toUtf8())) << reply.constData();
    }
    // An empty folder shows two things: both deletes worked, and none of the refused names left a
    // folder behind, not even its first part.
    EXPECT_EQ(entries(server.folder()), QStringList());
    formPost(QStringLiteral("/"), kCreate, longName.toUtf8());
    formPost(QStringLiteral("/"), kCreate, "new");
    // "new" sorts before the Chinese name because ASCII letters have the lower code points. The
    // extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(entries(server.folder()), (QStringList{QStringLiteral("new"), longName}));
    // A form post inside a sub-folder acts there.
    reply = formPost(QStringLiteral("/new/"), kCreate, "inner");
    EXPECT_TRUE(QFileInfo(server.file(QStringLiteral("new/inner"))).isDir());
    // A request line needs the folder name percent-encoded, while the form value carries the same
    // name as plain UTF-8. The result is a folder inside another of the same name.
    formPost(QStringLiteral("/") + QString::fromLatin1(QUrl::toPercentEncoding(longName)) + QStringLiteral("/"), kCreate,
             longName.toUtf8());
    EXPECT_TRUE(QFileInfo(server.folder() + QLatin1Char('/') + longName + QLatin1Char('/') + longName).isDir());
    // Posted to the long folder's own path, so the inner folder goes and not the outer one of the
    // same name, which the next post removes from the top.
    formPost(QStringLiteral("/") + QString::fromLatin1(QUrl::toPercentEncoding(longName)) + QStringLiteral("/"), kDelete,
             longName.toUtf8());
    EXPECT_TRUE(QDir(server.folder() + QLatin1Char('/') + longName).isEmpty());
    formPost(QStringLiteral("/"), kDelete, longName.toUtf8());
    EXPECT_FALSE(QFile::exists(server.folder() + QLatin1Char('/') + longName));
}

TEST_F(TransferPage, RefusesPostsFromOtherOrigins)
{
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("keep.txt")), "keep"));
    // The one origin that is allowed: the server's own address with its port.
    const QByteArray self = "Origin: http://127.0.0.1:" + QByteArray::number(server.port()) + "\r\n";
    // "null" is what browsers send for pages without a usable origin. The third probe has the
    // right host but another port, which makes it a different origin. The last has no Origin line,
    // so Sec-Fetch-Site alone must be enough for a refusal.
    const QByteArray probes[] = {
        "Origin: http://evil.example\r\n",
        "Origin: null\r\n",
        "Origin: http://127.0.0.1:1\r\n",
        "Sec-Fetch-Site: cross-site\r\n",
    };
    for (const QByteArray& headers : probes) {
        const QByteArray reply = formPost(QStringLiteral("/"), kDelete, "keep.txt", headers);
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 403")) << headers.constData();
        EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("keep.txt"))));
    }
    // A page served under another name that resolves here (DNS rebinding).
    const QByteArray body = multipartBody("bb", {{kDelete, "keep.txt"}});
    // Host and Origin agree with each other here, so comparing the two would let the post through.
    // The server has to know under which names it may be addressed.
    const QByteArray rebinding = "POST / HTTP/1.1\r\nHost: evil.example:" + QByteArray::number(server.port())
        + "\r\nOrigin: http://evil.example:" + QByteArray::number(server.port())
        + "\r\nContent-Type: multipart/form-data; boundary=bb\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\n\r\n" + body;
    EXPECT_TRUE(server.raw(rebinding).startsWith("HTTP/1.1 403"));
    EXPECT_TRUE(QFile::exists(server.file(QStringLiteral("keep.txt"))));

    // The same post with the right origin comes last, as it removes the file. It shows that the
    // refusals above were due to the headers and not to a faulty form.
    EXPECT_TRUE(formPost(QStringLiteral("/"), kDelete, "keep.txt", self).startsWith("HTTP/1.1 200"));
    EXPECT_FALSE(QFile::exists(server.file(QStringLiteral("keep.txt"))));
}

TEST_F(TransferPage, CurlUploadOf200MegabytesKeepsEveryByte)
{
    QTemporaryDir work;
    const QString big = work.path() + QStringLiteral("/big.bin");
    {
        // Varied bytes, so a shifted or dropped piece shows in the checksum.
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, Qt::Uninitialized);
        quint32 x = 12345;
        for (int i = 0; i < 200; ++i) {
            for (qsizetype j = 0; j < block.size(); j += 4) {
                // x wraps at 32 bits and runs on from block to block instead of starting over, so
                // the megabytes differ and two swapped ones would show as well.
                x = x * 1664525u + 1013904223u;
                std::memcpy(block.data() + j, &x, 4);
            }
            f.write(block);
        }
    }
    // The clock stands still: the server thread tells the first piece and
    // the whole body, nothing in between.
    CWTZHTTPUseConnection::setProgressClockForTesting([] { return qint64(1000); });
    ProgressLog progress;
    // The upload must replace this file, not fail on it or store a second one beside it; the
    // folder listing below checks that a single name is left.
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("big.bin")), "an older file of that name"));
    const auto r = testsupport::run(QStringLiteral("curl"),
        {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"), QStringLiteral("%{http_code}"),
         QStringLiteral("-F"), QStringLiteral("name=big.bin"), QStringLiteral("-F"), QStringLiteral("file=@") + big,
         server.url(QStringLiteral("/"))});
    EXPECT_EQ(r.out, "200") << r.err.constData();
    // sha256sum prints the 64 hex digits first and the file name after them. Using the tool keeps
    // the 200 MB files out of the test's memory.
    const auto sha = [](const QString& path) {
        return testsupport::run(QStringLiteral("sha256sum"), {path}).out.left(64);
    };
    EXPECT_EQ(sha(server.file(QStringLiteral("big.bin"))), sha(big));
    EXPECT_EQ(entries(server.folder()), QStringList{QStringLiteral("big.bin")});
    // curl may be done before the last notice has reached this thread, so the test waits for it
    // before counting.
    ASSERT_TRUE(progress.waitWhole());
    EXPECT_FALSE(progress.offThread);
    // With a clock that never moves no interval ever passes, which leaves the first piece and the
    // complete body. The first notice must lie below the total, or it would not have been sent
    // during the upload.
    ASSERT_EQ(progress.notices.size(), 2);
    EXPECT_LT(progress.notices.first().at(0).toDouble(), progress.notices.first().at(1).toDouble());
    const QVariantList last = progress.notices.last();
    ASSERT_EQ(last.size(), 3);
    EXPECT_EQ(last.at(2).toString(), QStringLiteral("big.bin"));
}

// Once the interval has passed, the next piece is told.
TEST_F(TransferPage, UploadProgressIsToldOncePerInterval)
{
    // The clock function captures nothing, so its counter has to be static, and atomic because the
    // server thread raises it while this thread reads it. The reset below matters when the test is
    // repeated in one process.
    static std::atomic<int> clockCalls;
    clockCalls = 0;
    // The readings are 1, 2, 3 and so on times the interval, so every reading is due for a notice.
    CWTZHTTPUseConnection::setProgressClockForTesting(
        [] { return ++clockCalls * CWTZHTTPUseConnection::kProgressIntervalMs; });
    ProgressLog progress;
    QTemporaryDir work;
    const QString file = work.path() + QStringLiteral("/four.bin");
    // Four megabytes do not arrive in one piece, which gives the test several notices to count.
    ASSERT_TRUE(testsupport::writeFile(file, QByteArray(4 << 20, 'x')));
    const auto r = server.curl({QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"),
                                QStringLiteral("%{http_code}"), QStringLiteral("-F"), QStringLiteral("name=four.bin"),
                                QStringLiteral("-F"), QStringLiteral("file=@") + file, server.url(QStringLiteral("/"))});
    EXPECT_EQ(r.out, "200") << r.err.constData();
    ASSERT_TRUE(progress.waitWhole());
    EXPECT_FALSE(progress.offThread);
    // One clock reading per piece, each a whole interval after the last.
    EXPECT_GT(progress.notices.size(), 2);
    // Equal counts mean that no piece was left out and none was told twice.
    EXPECT_EQ(progress.notices.size(), clockCalls.load());
}

// An upload whose body comes in pieces cut anywhere around the file's bytes
// (where they begin, where they end, at the reader's kept tail and around
// the few bytes the server holds back for its next write) keeps every byte.
TEST_F(TransferPage, AnUploadCutAnywhereKeepsEveryByte)
{
    // Every piece the server reads is told, so the test knows when to send the next.
    static std::atomic<qint64> clock;
    clock = 0;
    CWTZHTTPUseConnection::setProgressClockForTesting([] { return clock += CWTZHTTPUseConnection::kProgressIntervalMs; });
    ProgressLog progress;
    // More than a form post, so the body is read as it arrives; near-delimiters inside.
    QByteArray file;
    // Every fifth piece is the real delimiter without its last three letters, "\r\n--zzBound" for
    // "\r\n--zzBoundary", starting with the file's very first bytes. The reader must hold such a
    // beginning back until it knows more, and then still write it. The other pieces differ by
    // their counter, so a lost or moved one shows.
    for (int i = 0; file.size() < 9000; ++i)
        file += i % 5 == 0 ? QByteArray("\r\n--zzBound") : QByteArray::number(i * 7919, 36) + char(i & 0xff);
    const QByteArray body = multipartBody("zzBoundary", {{"name", "cut.bin"}, {"@file", file}});
    // The start and end of the file inside the body are the points around which the cuts are
    // placed.
    const qsizetype fileAt = body.indexOf(file);
    const qsizetype fileEnd = fileAt + file.size();
    ASSERT_GT(fileAt, 0);
    const QByteArray head = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                            "Content-Type: multipart/form-data; boundary=zzBoundary\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n";
    // Sends the body in pieces that end at the given offsets, which must be in rising order, and
    // returns the whole reply. On trouble it returns a plain text instead, which fails the
    // caller's check for "HTTP/1.1 200" and is printed there.
    const auto upload = [&](const QList<qsizetype>& cuts) {
        // Notices of the run before would otherwise count as progress of this one.
        progress.notices.clear();
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        if (!socket.waitForConnected(testsupport::kHangGuardMs))
            return QByteArray("no connection");
        socket.write(head);
        qsizetype at = 0;
        // The body's own size is added as the last cut, so the rest is always sent. With cuts at 5
        // and 4095 the pieces are bytes 0 to 4, 5 to 4094, and the remainder.
        for (qsizetype cut : cuts + QList<qsizetype>{body.size()}) {
            socket.write(body.mid(at, cut - at));
            at = cut;
            // The server has read this piece before the next one is sent.
            const bool read = testsupport::waitFor([&] {
                // The first number of a notice is the count of body bytes read, so it equals the
                // cut once the piece has arrived. If the next piece were sent earlier, the two
                // could merge into one read and the cut would not be tested.
                return !progress.notices.isEmpty() && progress.notices.last().at(0).toLongLong() == at;
            });
            if (!read)
                return QByteArray("the server did not read up to ") + QByteArray::number(at);
        }
        QByteArray reply;
        // The request asks for the connection to be closed, so the end of the reply is known by
        // the server hanging up. The read after the wait picks up what came in with the close.
        testsupport::waitFor([&] {
            reply += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        });
        return reply + socket.readAll();
    };
    QList<QList<qsizetype>> runs;
    // One run for each offset from 60 bytes before the file's first byte, inside the part's header
    // lines, to 60 after it.
    for (qsizetype a = fileAt - 60; a <= fileAt + 60; ++a)
        runs.append(QList<qsizetype>{a});
    // Starts 90 bytes before the file's end and goes on through the closing delimiter to the last
    // byte of the body.
    for (qsizetype a = fileEnd - 90; a < body.size(); ++a)
        runs.append(QList<qsizetype>{a});
    // Two cuts per run: the first leaves 5 file bytes, the second moves across 4096 bytes from the
    // file's start, from 4090 to 4100.
    for (qsizetype a = fileAt + 4090; a <= fileAt + 4100; ++a)
        runs.append(QList<qsizetype>{fileAt + 5, a});
    // Pieces of sizes either side of the bytes held back for the next write.
    QList<qsizetype> cycling;
    const qsizetype sizes[] = {1, 43, 4095, 7, 4096, 4097, 2};
    // a already holds the first size, so the index starts at 1. The cuts fall at 1, 44, 4139, 4146
    // and 8242.
    for (qsizetype a = sizes[0], i = 1; a < body.size(); a += sizes[i++ % 7])
        cycling.append(a);
    runs.append(cycling);
    for (const QList<qsizetype>& cuts : runs) {
        SCOPED_TRACE(testing::Message() << "cuts from " << cuts.first() << ", " << cuts.size() << " cuts");
        const QByteArray reply = upload(cuts);
        ASSERT_TRUE(reply.startsWith("HTTP/1.1 200")) << reply.left(100).constData();
        // Compared inside ASSERT_TRUE so that a failure does not print both 9000-byte contents.
        // Each run replaces the file of the run before.
        ASSERT_TRUE(testsupport::readFile(server.file(QStringLiteral("cut.bin"))) == file);
        ASSERT_EQ(entries(server.folder()), QStringList{QStringLiteral("cut.bin")});
    }
}

TEST_F(TransferPage, UploadsThatFailLeaveNothingBehind)
{
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("same.txt")), "the original"));
    // The default of -1 declares the true length. Any other value lets the header promise more
    // than is sent, which is how the broken uploads are made.
    const auto request = [](const QByteArray& body, qint64 declared = -1) {
        return "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
               "Content-Type: multipart/form-data; boundary=zz\r\nContent-Length: "
            + QByteArray::number(declared < 0 ? body.size() : declared) + "\r\n\r\n" + body;
    };
    const auto send = [&](const QByteArray& body, qint64 declared = -1, bool* closed = nullptr) {
        return server.raw(request(body, declared), closed);
    };

    // No "name" field and no file name: refused, nothing is written.
    QByteArray reply = send("--zz\r\nContent-Disposition: form-data; name=\"file\"; filename=\"\"\r\n\r\ndata\r\n--zz--\r\n");
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 400")) << reply.left(100).constData();
    // A name that leaves the folder: refused.
    reply = send(multipartBody("zz", {{"name", "../escaped.txt"}, {"@file", "data"}}));
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 403")) << reply.left(100).constData();
    EXPECT_FALSE(QFile::exists(server.outside() + QStringLiteral("/escaped.txt")));
    // The client goes away in the middle: the existing file stays whole.
    const QByteArray whole = multipartBody("zz", {{"name", "same.txt"}, {"@file", QByteArray(100000, 'n')}});
    // The header promises the whole body but only 60000 bytes follow, so the server is in the
    // middle of the 100000-byte file when the client leaves.
    ASSERT_TRUE(server.rawAndLeave(request(whole.left(60000), whole.size())));
    EXPECT_EQ(entries(server.folder()), QStringList{QStringLiteral("same.txt")});
    EXPECT_EQ(testsupport::readFile(server.file(QStringLiteral("same.txt"))), "the original");
    bool closed = false;
    // The body ends inside the file part.
    reply = send(whole.left(whole.indexOf("\r\n--zz--") - 10));
    // The declared length matches the shortened body, so the server has received all it was
    // promised. It must answer that the form is incomplete instead of waiting for more.
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 400")) << reply.left(100).constData();
    reply = send("--zz\r\nno header end, no form at all\r\n");
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 400")) << reply.left(100).constData();
    // More than the disk can take is refused before any byte is read.
    reply = send("", qint64(1) << 60, &closed);
    // Nothing follows the header, so an answer at all shows that the declared length, 2^60 bytes,
    // was enough to refuse.
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 413")) << reply.left(100).constData();
    EXPECT_TRUE(closed);

    // The server may tidy up a little after the client has gone or has its reply, hence the wait
    // before the exact comparison.
    EXPECT_TRUE(testsupport::waitFor([&] { return entries(server.folder()).size() == 1; }));
    EXPECT_EQ(entries(server.folder()), QStringList{QStringLiteral("same.txt")});
    EXPECT_EQ(testsupport::readFile(server.file(QStringLiteral("same.txt"))), "the original");

    // The name may come after the file; later file parts are ignored.
    reply = send(multipartBody("zz", {{"@file", "first"}, {"@other", "second"}, {"name", "late.txt"}}));
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 200"));
    EXPECT_EQ(testsupport::readFile(server.file(QStringLiteral("late.txt"))), "first");
}

// curl killed half-way through an upload: the name it sends to keeps its old
// file, a new name stays free, and the server removes what it wrote.
TEST_F(TransferPage, AnUploadWhoseClientIsKilledHalfWayKeepsNothingUnderItsName)
{
    // The source lies outside the served folder, so it never shows among the entries. Eight
    // megabytes at curl's limit of 1M per second take several seconds, long enough to kill it on
    // the way.
    const QString big = server.outside() + QStringLiteral("/local/big.bin");
    ASSERT_TRUE(testsupport::writeFile(big, QByteArray(qsizetype(8) << 20, 'n')));
    ASSERT_TRUE(testsupport::writeFile(server.file(QStringLiteral("keep.bin")), "old"));
    // Finds the partial file by its name pattern and gives its size, or -1 when there is none,
    // which keeps the wait below going until one appears.
    const auto partialSize = [&] {
        for (const QString& n : entries(server.folder()))
            if (platform::PartialFile::isPartialName(QFile::encodeName(n)))
                return QFileInfo(server.file(n)).size();
        return qint64(-1);
    };
    // The first name already has a file, which must keep its content; the second has none, and
    // none may appear.
    for (const char* name : {"keep.bin", "new.bin"}) {
        SCOPED_TRACE(name);
        QProcess curl;
        curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                            QStringLiteral("--limit-rate"), QStringLiteral("1M"), QStringLiteral("-F"),
                                            QStringLiteral("name=") + QLatin1String(name), QStringLiteral("-F"),
                                            QStringLiteral("file=@") + big, server.url(QStringLiteral("/"))});
        ASSERT_TRUE(curl.waitForStarted(10000));
        // One megabyte on disk proves that the server is really writing, so the kill falls inside
        // the file and not before it.
        ASSERT_TRUE(testsupport::waitFor([&] { return partialSize() >= (qint64(1) << 20); }));
        curl.kill();
        ASSERT_TRUE(curl.waitForFinished(10000));
        // Both conditions count: the connection is gone and the partial file with it. The next
        // round depends on this too, as partialSize would otherwise find the old leftover.
        EXPECT_TRUE(testsupport::waitFor([&] {
            return server.connections() == 0 && entries(server.folder()) == QStringList{QStringLiteral("keep.bin")};
        })) << entries(server.folder()).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(testsupport::readFile(server.file(QStringLiteral("keep.bin"))), "old");
    }
}

namespace {

// The transfer's HTTP or FTP server in a process of its own, serving a folder.
class ServerProcess {
public:
    // The program prints its port as its first line, which also tells that it is ready. The port
    // stays 0 if it does not start, prints nothing in time or prints no number, so users must
    // check for 0 first.
    ServerProcess(const char* kind, const QString& folder)
    {
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tarnvel-transfer-server"),
                        {QString::fromLatin1(kind), folder});
        if (m_process.waitForStarted(testsupport::kHangGuardMs)
            && testsupport::waitFor([this] { return m_process.canReadLine(); }))
            m_port = quint16(m_process.readLine().trimmed().toUInt());
    }
    ~ServerProcess() { kill(); }
    quint16 port() const { return m_port; }
    // Does nothing once the process has ended, so the destructor may call it again after a test
    // has done so.
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            // On Unix this sends SIGKILL, which a process cannot catch, so the server gets no
            // chance to remove its partial file. The wait makes sure it writes nothing more when
            // the folder is looked at.
            m_process.kill();
            m_process.waitForFinished(testsupport::kHangGuardMs);
        }
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

} // namespace

// The server killed half-way through an upload, by the web page or by FTP:
// the name sent to keeps its old file, a new name stays free, and what the
// server wrote is one partial file, which the sweep at the next start removes.
TEST(TransferServerKilled, AnUploadHalfWayKeepsNothingUnderItsName)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/served");
    const QString big = dir.path() + QStringLiteral("/local/big.bin");
    ASSERT_TRUE(testsupport::writeFile(big, QByteArray(qsizetype(8) << 20, 'n')));
    ASSERT_TRUE(testsupport::writeFile(folder + QStringLiteral("/keep.bin"), "old"));
    const auto entries = [&] {
        QStringList list = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        list.sort();
        return list;
    };
    const auto partialSize = [&] {
        for (const QString& n : entries())
            if (platform::PartialFile::isPartialName(QFile::encodeName(n)))
                return QFileInfo(folder + QLatin1Char('/') + n).size();
        return qint64(-1);
    };
    // All four rounds share one folder, so each must leave just keep.bin behind for the next.
    for (const char* kind : {"http", "ftp"}) {
        for (const char* name : {"keep.bin", "new.bin"}) {
            SCOPED_TRACE(std::string(kind) + " " + name);
            ServerProcess server(kind, folder);
            ASSERT_NE(server.port(), 0);
            QStringList args{QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                             QStringLiteral("--limit-rate"), QStringLiteral("1M")};
            // The web page takes the name from a form field, while FTP takes it from the last part
            // of the address.
            if (QByteArray(kind) == "http")
                args << QStringLiteral("-F") << QStringLiteral("name=") + QLatin1String(name) << QStringLiteral("-F")
                     << QStringLiteral("file=@") + big << QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
            else
                args << QStringLiteral("-T") << big
                     << QStringLiteral("ftp://127.0.0.1:%1/%2").arg(server.port()).arg(QLatin1String(name));
            QProcess curl;
            curl.start(QStringLiteral("curl"), args);
            ASSERT_TRUE(curl.waitForStarted(testsupport::kHangGuardMs));
            ASSERT_TRUE(testsupport::waitFor([&] { return partialSize() >= (qint64(1) << 20); }));
            // Only the server is killed. curl then ends by itself because its connection breaks,
            // and its exit code does not matter here.
            server.kill();
            ASSERT_TRUE(curl.waitForFinished(testsupport::kHangGuardMs));
            const QStringList left = entries();
            // Two entries in every round: keep.bin and the partial file. For new.bin this means
            // that the new name itself was not created.
            ASSERT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(left.count(QStringLiteral("keep.bin")), 1);
            EXPECT_EQ(testsupport::readFile(folder + QStringLiteral("/keep.bin")), "old");
            // The sweep must find exactly the one file just left, and it clears the folder for the
            // next round.
            EXPECT_EQ(platform::PartialFile::sweep(folder, platform::PartialFile::now()).removed, 1);
            EXPECT_EQ(entries(), QStringList{QStringLiteral("keep.bin")});
        }
    }
}

// The page names an upload by its "name" field; a form without it (curl -F,
// a browser without scripts) names it by the file part's own file name.
TEST_F(TransferPage, AnUploadIsNamedByItsFieldOrItsFileName)
{
    const auto send = [&](const QByteArray& body) {
        return server.raw("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                          "Content-Type: multipart/form-data; boundary=zz\r\nContent-Length: "
                          + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    };
    // Gives one part without the closing delimiter, so the cases can join parts in either order
    // and add "--zz--" themselves.
    const auto filePart = [](const QByteArray& fileName) {
        return "--zz\r\nContent-Disposition: form-data; name=\"file\"; filename=\"" + fileName
            + "\"\r\nContent-Type: text/plain\r\n\r\ncontent\r\n";
    };
    const auto namePart = [](const QByteArray& name) {
        return "--zz\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\n" + name + "\r\n";
    };
    // The length is given because the name has a zero byte inside: a, zero, b, dot, t, x, t are 7
    // bytes.
    const QByteArray nul("a\0b.txt", 7);
    struct Case {
        QByteArray body;
        const char* status;
        QString stored; // empty: nothing is kept
    };
    // A field that is not empty wins over the file name. A file name counts by its last part only,
    // so "folder/inner/old.py" is stored as old.py, while "../" leaves no name and is refused. A
    // zero byte in a name is refused too, even when the name comes after the file, whose bytes
    // must then not be kept.
    const Case cases[] = {
        {filePart("x.py") + "--zz--\r\n", "200", QStringLiteral("x.py")},
        {filePart("中文.py") + "--zz--\r\n", "200", QStringLiteral("中文.py")},
        {filePart("folder/inner/old.py") + "--zz--\r\n", "200", QStringLiteral("old.py")},
        {namePart("") + filePart("empty-name.py") + "--zz--\r\n", "200", QStringLiteral("empty-name.py")},
        {namePart("by-field.py") + filePart("ignored.py") + "--zz--\r\n", "200", QStringLiteral("by-field.py")},
        {filePart("") + "--zz--\r\n", "400", {}},
        {filePart("../") + "--zz--\r\n", "400", {}},
        {namePart(nul) + filePart("x.bin") + "--zz--\r\n", "400", {}},
        {filePart(nul) + "--zz--\r\n", "400", {}},
        {filePart("x.bin") + namePart(nul) + "--zz--\r\n", "400", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const QByteArray reply = send(c.body);
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 " + QByteArray(c.status))) << reply.left(100).constData();
        const QStringList expected = c.stored.isEmpty() ? QStringList() : QStringList{c.stored};
        // The whole folder is compared, so a leftover partial file or a second name would fail as
        // well.
        EXPECT_TRUE(testsupport::waitFor([&] { return entries(server.folder()) == expected; }))
            << entries(server.folder()).join(QLatin1Char(' ')).toStdString();
        if (!c.stored.isEmpty()) {
            EXPECT_EQ(testsupport::readFile(server.file(c.stored)), "content");
        }
        // Each case expects to find only its own file, so the folder is emptied in between.
        for (const QString& name : entries(server.folder()))
            QFile::remove(server.file(name));
    }
    // curl -F, as a person would send a file without the page.
    ASSERT_TRUE(testsupport::writeFile(server.outside() + QStringLiteral("/local/x.py"), "print(1)\n"));
    // Only the file part is sent, so the name x.py must come from the one curl takes from the
    // path.
    const auto r = server.curl({QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                                QStringLiteral("-F"), QStringLiteral("file=@") + server.outside() + QStringLiteral("/local/x.py"),
                                server.url(QStringLiteral("/"))});
    EXPECT_EQ(r.out, "200");
    EXPECT_EQ(testsupport::readFile(server.file(QStringLiteral("x.py"))), "print(1)\n");
}
