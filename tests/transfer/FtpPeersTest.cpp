// The FTP server with the clients people use: curl, Python's ftplib and lftp.
#include "tests/support/TestSupport.h"
#include "transfer/engine/CFtpUseServer.h"
#include "transfer/engine/CUseFtpServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Each test gets its own server on a free loopback port. The served folder and the clients' own
// folder lie side by side in one temporary folder, so a transfer is proved by comparing files on
// both sides.
class FtpPeers : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(dir.path()).mkpath(QStringLiteral("served"));
        QDir(dir.path()).mkpath(QStringLiteral("local"));
        CFtpUseServer::Options options;
        options.listenAddress = QStringLiteral("127.0.0.1");
        server = std::make_unique<CFtpUseServer>(0, folder(), nullptr, options);
        // A fatal failure in SetUp keeps the test body from running against a server that is not
        // there.
        ASSERT_TRUE(server->isListening());
        // The lines are 0, 7919, 15838 and so on. No two are alike, so a lost, repeated or
        // misplaced block changes the bytes.
        for (int i = 0; i < 40000; ++i)
            big += QByteArray::number(i * 7919) + '\n';
        ASSERT_GT(big.size(), 10239);
        ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("big.bin")), big));
    }
    QString folder() const { return dir.path() + QStringLiteral("/served"); }
    // Without a name this gives the folder itself, with its trailing slash.
    QString local(const QString& name = {}) const { return dir.path() + QStringLiteral("/local/") + name; }
    QString file(const QString& name) const { return folder() + QLatin1Char('/') + name; }
    // The path goes in as it is, without percent-encoding, so callers pass names that need none.
    // Without a path the address is the root folder.
    QString url(const QString& path = {}) const
    {
        return QStringLiteral("ftp://127.0.0.1:%1/%2").arg(server->listeningPort()).arg(path);
    }
    testsupport::ProcessResult curl(const QStringList& args) const
    {
        // -sS hides the progress meter but still prints errors, which the failure messages use.
        // The time limit ends a stalled transfer that would otherwise block the test.
        return testsupport::run(QStringLiteral("curl"),
                                QStringList{QStringLiteral("-sS"), QStringLiteral("--max-time"), QStringLiteral("60")} + args);
    }
    // The same as readable lines, for messages.
    static std::vector<std::string> lines(const QMap<QString, QByteArray>& files)
    {
        // The map is sorted by key, so equal trees give equal lists. Values are cut to 20 bytes to
        // keep messages short, so a comparison through this function covers the names and the
        // start of each file.
        std::vector<std::string> out;
        for (auto it = files.constBegin(); it != files.constEnd(); ++it)
            out.push_back('"' + it.key().toStdString() + "\": " + it.value().left(20).toStdString());
        return out;
    }
    // Every file below a folder, relative path -> bytes.
    static QMap<QString, QByteArray> tree(const QString& root)
    {
        QMap<QString, QByteArray> files;
        // Hidden files are included, so a leftover dot file would show up as a difference. Only
        // files are listed: an empty folder leaves no trace in the result.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Paths relative to the root let trees from different places be compared directly.
            files.insert(QDir(root).relativeFilePath(path), testsupport::readFile(path));
        }
        return files;
    }

    // Declared before the server, so it is destroyed after it and the folder outlives the server
    // that uses it.
    QTemporaryDir dir;
    std::unique_ptr<CFtpUseServer> server;
    QByteArray big;
};

} // namespace

TEST_F(FtpPeers, Curl)
{
    const testsupport::ProcessResult list = curl({url()});
    ASSERT_EQ(list.exitCode, 0) << list.err.constData();
    // The space before and the line feed after pin the name down as the last field of its line.
    EXPECT_TRUE(list.out.contains(" big.bin\n"));

    // Without further options curl uses passive mode, in which the client opens the data
    // connection.
    ASSERT_EQ(curl({QStringLiteral("-o"), local(QStringLiteral("got")), url(QStringLiteral("big.bin"))}).exitCode, 0);
    EXPECT_EQ(testsupport::readFile(local(QStringLiteral("got"))), big);
    // Active mode.
    ASSERT_EQ(curl({QStringLiteral("-P"), QStringLiteral("-"), QStringLiteral("-o"), local(QStringLiteral("active")),
                    url(QStringLiteral("big.bin"))})
                  .exitCode,
              0);
    // With -P the server connects back to curl instead; the "-" tells curl to offer the address
    // its control connection already uses.
    EXPECT_EQ(testsupport::readFile(local(QStringLiteral("active"))), big);

    ASSERT_TRUE(testsupport::writeFile(local(QStringLiteral("up")), big.left(12345)));
    ASSERT_EQ(curl({QStringLiteral("-T"), local(QStringLiteral("up")), url(QStringLiteral("up.bin"))}).exitCode, 0);
    EXPECT_EQ(testsupport::readFile(file(QStringLiteral("up.bin"))), big.left(12345));

    // SIZE of a file of any size.
    const testsupport::ProcessResult head = curl({QStringLiteral("-I"), url(QStringLiteral("big.bin"))});
    // For an FTP address curl -I asks for the size and prints it as a Content-Length line.
    EXPECT_TRUE(head.out.contains("Content-Length: " + QByteArray::number(big.size()))) << head.out.constData();

    // REST is not understood: resuming fails and is reported as such.
    const testsupport::ProcessResult resume =
        curl({QStringLiteral("-C"), QStringLiteral("100"), QStringLiteral("-o"), local(QStringLiteral("resume")),
              url(QStringLiteral("big.bin"))});
    // curl needs REST to start at byte 100, so it has to end with an error and not pass off other
    // bytes as the rest of the file.
    EXPECT_NE(resume.exitCode, 0);
}

TEST_F(FtpPeers, PythonFtplibPassiveAndActive)
{
    // Each round stores under its own name, so the active round cannot pass on the file left by
    // the passive one. The folder is removed at the end of each round, here with DELE, so that the
    // second round can make it again. The encoding has to be set before connecting, as ftplib uses
    // it for the control connection's text.
    const QString code = QStringLiteral(R"(
import ftplib, io, sys
port, big = int(sys.argv[1]), open(sys.argv[2], 'rb').read()
for passive in (True, False):
    ftp = ftplib.FTP()
    ftp.encoding = 'gb18030'
    ftp.connect('127.0.0.1', port, timeout=30)
    ftp.login()
    ftp.set_pasv(passive)
    name = '数据-%s.bin' % ('pasv' if passive else 'port')
    ftp.storbinary('STOR ' + name, io.BytesIO(big))
    out = io.BytesIO()
    ftp.retrbinary('RETR ' + name, out.write)
    assert out.getvalue() == big, 'bytes differ'
    lines = []
    ftp.retrlines('LIST', lines.append)
    assert any(l.endswith(' ' + name) for l in lines), lines
    assert ftp.size(name) == len(big)
    ftp.mkd('目录')
    ftp.cwd('目录')
    assert ftp.pwd() == '/目录/', ftp.pwd()
    ftp.cwd('/')
    ftp.delete('目录')
    ftp.quit()
print('ok')
)");
    const testsupport::ProcessResult result =
        testsupport::python(code, {QString::number(server->listeningPort()), file(QStringLiteral("big.bin"))});
    // "ok" is printed after both rounds only. A failed assert ends the script early, and its
    // traceback becomes the message.
    EXPECT_EQ(result.out.trimmed(), QByteArray("ok")) << result.err.constData();
    // Looks the name up on disk, which shows that the GB 18030 bytes were turned into the right
    // characters and not just echoed back to the client.
    EXPECT_EQ(testsupport::readFile(file(QStringLiteral("数据-pasv.bin"))), big);
    EXPECT_EQ(testsupport::readFile(file(QStringLiteral("数据-port.bin"))), big);
}

TEST_F(FtpPeers, LftpMirrorsBothWaysWithChineseAndEmojiNames)
{
    // Keyed like the result of tree(), so it serves both as the files to create and as the
    // expected result. Emoji take four bytes in GB 18030.
    const QMap<QString, QByteArray> upload{
        {QStringLiteral("文件夹/报告 😀.txt"), "中文内容\n"},
        {QStringLiteral("文件夹/深/🎉.bin"), big},
        {QStringLiteral("plain.txt"), "plain"},
    };
    for (auto it = upload.constBegin(); it != upload.constEnd(); ++it)
        ASSERT_TRUE(testsupport::writeFile(local(QStringLiteral("up/")) + it.key(), it.value()));
    // The first mirror uploads (-R) and the second downloads what the server now holds. The two
    // charset settings make lftp translate between UTF-8 on disk and GB 18030 on the wire, and the
    // retry and time limits make a failure end soon.
    const QString script = QStringLiteral(
        "set net:max-retries 1; set net:timeout 20; set ftp:charset gb18030; set file:charset utf-8; "
        "set ftp:use-site-chmod no; set ftp:passive-mode on; "
        "mirror -R --no-perms %1 /uploaded; mirror --no-perms /uploaded %2; bye")
                               .arg(local(QStringLiteral("up")), local(QStringLiteral("down")));
    const testsupport::ProcessResult result =
        testsupport::run(QStringLiteral("lftp"), {QStringLiteral("-c"), QStringLiteral("open -u anonymous,x %1; %2").arg(url(), script)});
    EXPECT_EQ(result.exitCode, 0) << result.err.constData() << result.out.constData();
    // Names byte for byte after the round trip through GB 18030.
    EXPECT_EQ(tree(file(QStringLiteral("uploaded"))), upload);
    // Compared with the original map and not with the uploaded tree, so the whole round trip is
    // covered.
    EXPECT_EQ(tree(local(QStringLiteral("down"))), upload);
}

namespace {

// One step of a session driven through ftplib: the command, the name as
// sent, the bytes of a STOR, and the start of the reply wanted.
struct NameStep {
    // An FTP command, or "RAW", in which case the name holds the complete line with its own line
    // ending.
    const char* command;
    QString name;
    QByteArray data;
    // Only the start is compared, so a step can ask for just the code or for some of the text as
    // well.
    const char* reply;
};

// Runs the steps through ftplib (GB 18030 on the wire); the reply of each
// (for RETR and LIST, the reply, a line feed and the data).
QStringList ftplibReplies(quint16 port, const std::vector<NameStep>& steps)
{
    // The bytes travel as base64, because a JSON string cannot carry arbitrary bytes.
    QJsonArray list;
    for (const NameStep& step : steps)
        list.append(QJsonArray{QString::fromLatin1(step.command), step.name, QString::fromLatin1(step.data.toBase64())});
    // All steps share one connection, so a CWD or RNFR still counts for the steps after it. Error
    // replies arrive in ftplib as exceptions; they are caught and added as text, so a refused step
    // gives an entry like any other and the session goes on. RAW writes to the socket itself,
    // because ftplib rejects commands with a line break inside.
    const QString code = QStringLiteral(R"(
import base64, ftplib, io, json, sys
ftp = ftplib.FTP()
ftp.encoding = 'gb18030'
ftp.connect('127.0.0.1', int(sys.argv[1]), timeout=30)
ftp.login()
out = []
for command, name, data in json.loads(sys.stdin.buffer.read()):
    try:
        if command == 'STOR':
            out.append(ftp.storbinary('STOR ' + name, io.BytesIO(base64.b64decode(data))))
        elif command == 'RETR':
            got = io.BytesIO()
            reply = ftp.retrbinary('RETR ' + name, got.write)
            out.append(reply + '\n' + got.getvalue().decode('gb18030'))
        elif command == 'LIST':
            lines = []
            reply = ftp.retrlines('LIST ' + name, lines.append)
            out.append(reply + '\n' + '\n'.join(lines))
        elif command == 'RAW':
            # A line ftplib would refuse to send.
            ftp.sock.sendall(name.encode('gb18030'))
            out.append(ftp.getresp())
        else:
            out.append(ftp.sendcmd(command + ' ' + name))
    except ftplib.Error as e:
        out.append(str(e))
ftp.quit()
print(json.dumps(out))
)");
    const testsupport::ProcessResult result =
        testsupport::python(code, {QString::number(port)}, QJsonDocument(list).toJson(QJsonDocument::Compact));
    QStringList replies;
    for (const QJsonValue& reply : QJsonDocument::fromJson(result.out).array())
        replies.append(reply.toString());
    // A script that broke off prints no JSON, which gives an empty list. The failure recorded here
    // does not stop the test, so callers must check the size before they index.
    if (replies.size() != qsizetype(steps.size()))
        ADD_FAILURE() << "ftplib: " << result.err.constData();
    return replies;
}

} // namespace

// Every command acts on the name exactly as sent: spaces, words that begin
// with "-" and GB 18030 names stay as they are; only LIST drops its option
// words. A name with a control character is refused and changes nothing.
TEST_F(FtpPeers, FtplibCommandsActOnTheExactName)
{
    // Names in near pairs. A server that cut "draft -old.txt" at the dash would delete "draft"
    // instead, and one that merged double spaces would overwrite "my report.txt".
    const QMap<QString, QByteArray> before{
        {QStringLiteral("notes"), "N"},
        {QStringLiteral("my report.txt"), "M"},
        {QStringLiteral("draft"), "D"},
        {QStringLiteral("draft -old.txt"), "DO"},
        {QStringLiteral("a.txt"), "A"},
    };
    // Leaves just the files of `before` in the folder, so the expected tree can be built from that
    // map.
    ASSERT_TRUE(QFile::remove(file(QStringLiteral("big.bin"))));
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        ASSERT_TRUE(testsupport::writeFile(file(it.key()), it.value()));
    // Built from a QChar, since a NUL inside a C string literal would be easily lost on the way to
    // a QString.
    const QString nul(QChar(0));
    // The order matters. The second DELE of a name gets 550 because the first removed it, and "in
    // -side.txt" lands in the new folder because of the CWD before it. "213 2" is the length of
    // "v2". Near the end RNFR accepts a.txt but the RNTO after it is refused, so a.txt has to
    // survive. In the last RAW line one carriage return remains in the name once the line ending
    // is taken off.
    const std::vector<NameStep> steps{
        {"STOR", QStringLiteral("notes -v2.txt"), "v2", "226 "},
        {"STOR", QStringLiteral("my  report.txt"), "two spaces", "226 "},
        {"STOR", QStringLiteral(" lead.txt"), "lead", "226 "},
        {"STOR", QStringLiteral("trail.txt "), "trail", "226 "},
        {"STOR", QStringLiteral("-dash.txt"), "dash", "226 "},
        {"STOR", QStringLiteral("中文 报告 -终稿.txt"), "gb", "226 "},
        {"STOR", QStringLiteral("𠀀 € ½.txt"), "four bytes", "226 "},
        {"STOR", QStringLiteral("back\\slash %1 *?.txt"), "odd", "226 "},
        {"DELE", QStringLiteral("draft -old.txt"), {}, "250 "},
        {"DELE", QStringLiteral("draft -old.txt"), {}, "550 "},
        {"RNFR", QStringLiteral("my  report.txt"), {}, "350 "},
        {"RNTO", QStringLiteral("my   report -final.txt"), {}, "250 "},
        {"MKD", QStringLiteral("new  folder"), {}, "250 "},
        {"CWD", QStringLiteral("new  folder"), {}, "250 "},
        {"PWD", {}, {}, "257 \"/new  folder/\""},
        {"STOR", QStringLiteral("in -side.txt"), "inside", "226 "},
        {"CWD", QStringLiteral("/"), {}, "250 "},
        {"SIZE", QStringLiteral("notes -v2.txt"), {}, "213 2"},
        {"SIZE", QStringLiteral("notes -v2"), {}, "550 "},
        {"RETR", QStringLiteral("中文 报告 -终稿.txt"), {}, "226 Transfer complete.\ngb"},
        {"LIST", QStringLiteral("-la new  folder"), {}, "226 "},
        // Control characters: refused, nothing written, removed or renamed.
        {"STOR", QStringLiteral("a.txt") + nul + QStringLiteral(".bak"), "nul", "501 "},
        {"STOR", QStringLiteral("tab\t.txt"), "tab", "501 "},
        {"STOR", QStringLiteral("del\x7f"), "del", "501 "},
        {"STOR", QStringLiteral("nel") + QChar(0x85), "nel", "501 "},
        {"DELE", QStringLiteral("draft") + nul, {}, "501 "},
        {"DELE", QStringLiteral("draft\x01"), {}, "501 "},
        {"MKD", QStringLiteral("made\x1b[31m"), {}, "501 "},
        {"CWD", QStringLiteral("new  folder") + nul, {}, "501 "},
        {"SIZE", QStringLiteral("a.txt") + nul, {}, "501 "},
        {"RETR", QStringLiteral("a.txt") + nul, {}, "501 "},
        {"RNFR", QStringLiteral("a.txt\x02"), {}, "501 "},
        {"RNFR", QStringLiteral("a.txt"), {}, "350 "},
        {"RNTO", QStringLiteral("b") + nul + QStringLiteral(".txt"), {}, "501 "},
        {"RAW", QStringLiteral("RNTO a\rb.txt\r\n"), {}, "501 "},
        {"RAW", QStringLiteral("DELE a.txt\r\r\n"), {}, "501 "},
        {"PWD", {}, {}, "257 \"/\""},
    };
    const QStringList replies = ftplibReplies(server->listeningPort(), steps);
    // Fatal, because the loops below index the replies by step.
    ASSERT_EQ(replies.size(), qsizetype(steps.size()));
    for (size_t i = 0; i < steps.size(); ++i)
        EXPECT_TRUE(replies[qsizetype(i)].startsWith(QString::fromUtf8(steps[i].reply)))
            << steps[i].command << " '" << steps[i].name.toStdString() << "': " << replies[qsizetype(i)].toStdString();
    for (size_t i = 0; i < steps.size(); ++i) {
        if (QByteArray(steps[i].command) == "LIST") {
            // The file exists only in the new folder, so finding it shows that "-la" was dropped
            // and the two spaces in the folder's name were kept.
            EXPECT_TRUE(replies[qsizetype(i)].endsWith(QStringLiteral(" in -side.txt"))) << replies[qsizetype(i)].toStdString();
        }
    }

    // The expected tree is worked out from the steps themselves, so a STOR added to the table
    // needs no second entry here. Deletions, renames and changes of folder are not derived and
    // must be applied by hand below.
    QMap<QString, QByteArray> after = before;
    after.remove(QStringLiteral("draft -old.txt"));
    for (const NameStep& step : steps) {
        // A STOR that expects 501 adds nothing, so a file made in spite of the refusal shows up as
        // a difference.
        if (QByteArray(step.command) == "STOR" && QByteArray(step.reply) == "226 ")
            after.insert(step.name, step.data);
    }
    // take() removes the old key and hands over its bytes, which is just what a rename does.
    after.insert(QStringLiteral("my   report -final.txt"), after.take(QStringLiteral("my  report.txt")));
    // The step gave the name relative to the folder entered by CWD, while the tree is keyed from
    // the served root.
    after.insert(QStringLiteral("new  folder/in -side.txt"), after.take(QStringLiteral("in -side.txt")));
    EXPECT_EQ(lines(tree(folder())), lines(after));
}

TEST_F(FtpPeers, LftpActsOnTheExactName)
{
    ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("notes")), "N"));
    ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("my report.txt")), "M"));
    ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("draft")), "D"));
    ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("draft -old.txt")), "DO"));
    ASSERT_TRUE(testsupport::writeFile(local(QStringLiteral("v2")), "v2"));
    ASSERT_TRUE(testsupport::writeFile(local(QStringLiteral("two")), "two spaces"));
    // The inner quotes keep lftp from splitting the names at their spaces. The file stored with
    // two spaces in its name is then moved into the new folder, so one run covers storing,
    // deleting, making a folder and renaming.
    const QString script = QStringLiteral(
        "set net:max-retries 1; set net:timeout 20; set ftp:charset gb18030; set file:charset utf-8; "
        "set ftp:use-site-chmod no; "
        "put %1 -o 'notes -v2.txt'; put %2 -o 'my  report.txt'; rm 'draft -old.txt'; "
        "mkdir 'new  folder -x'; mv 'my  report.txt' 'new  folder -x/中文 -终稿.txt'; bye")
                               .arg(local(QStringLiteral("v2")), local(QStringLiteral("two")));
    const testsupport::ProcessResult result =
        testsupport::run(QStringLiteral("lftp"), {QStringLiteral("-c"), QStringLiteral("open -u anonymous,x %1; %2").arg(url(), script)});
    EXPECT_EQ(result.exitCode, 0) << result.err.constData() << result.out.constData();
    // "draft" and "my report.txt" must be untouched beside their longer or wider-spaced
    // neighbours. big.bin is still here because this test does not remove it.
    const QMap<QString, QByteArray> after{
        {QStringLiteral("big.bin"), big},
        {QStringLiteral("notes"), "N"},
        {QStringLiteral("notes -v2.txt"), "v2"},
        {QStringLiteral("my report.txt"), "M"},
        {QStringLiteral("draft"), "D"},
        {QStringLiteral("new  folder -x/中文 -终稿.txt"), "two spaces"},
    };
    EXPECT_EQ(lines(tree(folder())), lines(after));
}

// A client killed in the middle of an upload leaves the existing file as it
// was and makes no new one, whichever of its connections the server sees end
// first: its system closes the higher descriptor first, and the control
// connection is below the data one, or above it (ftplib moved up).
TEST_F(FtpPeers, AClientKilledMidUploadKeepsNothing)
{
    const QByteArray original = "original";
    // One mebibyte, 1048576 bytes.
    const QByteArray piece(1 << 20, 'k');
    const QString port = QString::number(server->listeningPort());
    // Gives the size of the server's temporary upload file, or -1 if there is none, so one
    // function can tell "all of the piece has arrived" from "cleaned up". The file is a dot file
    // and would not be found without Hidden. Taking the first is enough, as one client runs at a
    // time.
    auto uploadedSoFar = [this] {
        const QFileInfoList temps =
            QDir(folder()).entryInfoList({QStringLiteral(".tarnvel-upload-*")}, QDir::Files | QDir::Hidden);
        return temps.isEmpty() ? qint64(-1) : temps.first().size();
    };
    struct Client {
        const char* name;
        // Returns the program followed by its arguments, which is how the loop below splits the
        // list.
        std::function<QStringList(const QString& target)> command;
    };
    // All four read the upload from standard input, so it stays unfinished for as long as the test
    // keeps that pipe open.
    const Client clients[] = {
        {"curl", [&](const QString& target) {
             return QStringList{QStringLiteral("curl"), QStringLiteral("-sS"), QStringLiteral("-T"), QStringLiteral("-"), url(target)};
         }},
        {"ftplib", [&](const QString& target) {
             return QStringList{QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
                                QStringLiteral("import ftplib,sys\n"
                                               "f=ftplib.FTP()\nf.connect('127.0.0.1',int(sys.argv[1]),timeout=60)\nf.login()\n"
                                               "f.storbinary('STOR '+sys.argv[2],sys.stdin.buffer)\n"),
                                port, target};
         }},
        {"ftplib-control-above", [&](const QString& target) {
             // dup2 moves the control connection to descriptor 100 and the original is closed, so
             // the data connection opened later gets a lower number. ftplib reads replies through
             // f.file, so that has to be rebuilt on the moved socket as well.
             return QStringList{QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"),
                                QStringLiteral("import ftplib,os,socket,sys\n"
                                               "f=ftplib.FTP()\nf.connect('127.0.0.1',int(sys.argv[1]),timeout=60)\nf.login()\n"
                                               "old,oldfile=f.sock,f.file\n"
                                               "f.sock=socket.socket(fileno=os.dup2(old.fileno(),100))\nf.sock.settimeout(60)\n"
                                               "f.file=f.sock.makefile('r',encoding=f.encoding)\n"
                                               "oldfile.close()\nold.close()\n"
                                               "f.storbinary('STOR '+sys.argv[2],sys.stdin.buffer)\n"),
                                port, target};
         }},
        {"lftp", [&](const QString& target) {
             return QStringList{QStringLiteral("lftp"), QStringLiteral("-c"),
                                QStringLiteral("set net:max-retries 1; open -u anonymous,x %1; put /dev/stdin -o %2").arg(url(), target)};
         }},
    };
    for (const Client& client : clients) {
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(testing::Message() << client.name << (existing ? " existing" : " new"));
            const QString target = existing ? QStringLiteral("keep.bin") : QStringLiteral("new-%1.bin").arg(QLatin1String(client.name));
            // Written afresh for each pass, so one pass cannot hide or cause a failure in the
            // next. A client uploading a new file must leave it alone too.
            ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("keep.bin")), original));
            const QStringList command = client.command(target);
            QProcess process;
            process.setProcessChannelMode(QProcess::ForwardedChannels);
            process.start(command.first(), command.mid(1));
            ASSERT_TRUE(process.waitForStarted());
            // The pipe is not closed afterwards: an end of file would let the client finish the
            // upload normally.
            process.write(piece);
            // Killed once the server holds the first piece; stdin stays open.
            ASSERT_TRUE(testsupport::waitFor([&] { return uploadedSoFar() >= piece.size(); }));
            // A kill leaves the client no chance to abort the transfer or say goodbye, so the
            // server sees nothing but its connections ending.
            process.kill();
            ASSERT_TRUE(process.waitForFinished());
            // The server notices the end in its own time, so both the connections and the
            // temporary file have to be gone before the files are checked.
            ASSERT_TRUE(testsupport::waitFor([&] { return server->connectionCount() == 0 && uploadedSoFar() < 0; }));
            EXPECT_EQ(testsupport::readFile(file(QStringLiteral("keep.bin"))), original);
            EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("new-%1.bin").arg(QLatin1String(client.name)))));
        }
    }
}

// The stored login, as the clients people use meet it: the right one gets
// in, a wrong one gets 530 and sees nothing; only a salted hash is stored.
TEST(FtpLogin, TheStoredLoginIsAskedOfLftpAndFtplib)
{
    QTemporaryDir dir;
    ASSERT_TRUE(testsupport::writeFile(dir.path() + QStringLiteral("/shared.txt"), "shared"));
    // Loopback and a port chosen by the system. These settings are static, so the end of the test
    // puts them back.
    CUseFtpServer::setListenForTesting(QStringLiteral("127.0.0.1"), 0);
    // Answers a failed login at once, so the many wrong passwords below do not slow the test down.
    CUseFtpServer::setFailedLoginWaitForTesting([](QObject*, std::function<void()> answer) { answer(); });
    CUseFtpServer::setLogin(QStringLiteral("me"), QStringLiteral("s3cret-Pw"));
    ASSERT_TRUE(CUseFtpServer::startFtpServer(dir.path()));
    const QString port = QString::number(CUseFtpServer::listeningPort());
    // Looks through every file below Library for the password in plain text.
    QDirIterator stored(testsupport::home() + QStringLiteral("/Library"), QDir::Files, QDirIterator::Subdirectories);
    while (stored.hasNext())
        EXPECT_FALSE(testsupport::readFile(stored.next()).contains("s3cret-Pw")) << stored.filePath().toStdString();

    // Each attempt opens its own connection and asks for a listing even after a refused login. The
    // result reads login:listing, so "530:530" means that both were refused and "in:shared" that
    // the file was seen.
    const QString ftplib = QStringLiteral(R"(
import ftplib, sys
def attempt(user, password):
    ftp = ftplib.FTP()
    ftp.connect('127.0.0.1', int(sys.argv[1]), timeout=30)
    try:
        ftp.login(user, password)
    except ftplib.error_perm as e:
        login = str(e)[:3]
    else:
        login = 'in'
    lines = []
    try:
        ftp.retrlines('LIST', lines.append)
        listed = 'shared' if any(l.endswith(' shared.txt') for l in lines) else 'none'
    except ftplib.error_perm as e:
        listed = str(e)[:3]
    ftp.close()
    return login + ':' + listed
print(attempt('me', 's3cret-Pw'), attempt('me', 'wrong'), attempt('you', 's3cret-Pw'), attempt('anonymous', ''))
)");
    auto python = [&] { return testsupport::python(ftplib, {port}).out.trimmed(); };
    // In order: the right login, a wrong password, a wrong name with the right password, and an
    // anonymous login.
    EXPECT_EQ(python(), QByteArray("in:shared 530:530 530:530 530:530"));

    // The third wrong password ends the connection.
    const QString guesses = QStringLiteral(R"(
import ftplib, sys
ftp = ftplib.FTP()
ftp.connect('127.0.0.1', int(sys.argv[1]), timeout=30)
for password in ('one', 'two', 'three', 's3cret-Pw'):
    try:
        ftp.login('me', password)
        print('in')
    except ftplib.error_perm as e:
        print(str(e)[:3])
    except (EOFError, OSError) as e:
        print('closed')
)");
    // All four tries share one connection. The third still gets its 530, and the right password,
    // coming fourth, finds the connection closed.
    EXPECT_EQ(testsupport::python(guesses, {port}).out, QByteArray("530\n530\n530\nclosed\n"));

    auto lftp = [&](const QString& login) {
        // cls -1 prints bare names one to a line, so the output can be compared as a whole.
        return testsupport::run(QStringLiteral("lftp"),
                                {QStringLiteral("-c"), QStringLiteral("set net:max-retries 1; set net:timeout 10; open -u %1 "
                                                                      "ftp://127.0.0.1:%2; cls -1")
                                                           .arg(login, port)});
    };
    const testsupport::ProcessResult right = lftp(QStringLiteral("me,s3cret-Pw"));
    EXPECT_EQ(right.exitCode, 0) << right.err.constData();
    EXPECT_EQ(right.out.trimmed(), QByteArray("shared.txt"));
    const testsupport::ProcessResult wrong = lftp(QStringLiteral("me,wrong"));
    EXPECT_NE(wrong.exitCode, 0);
    EXPECT_FALSE(wrong.out.contains("shared.txt"));
    // The error text has to carry the server's code, so a failure for some other reason, such as a
    // time-out, does not count.
    EXPECT_TRUE(wrong.err.contains("530")) << wrong.err.constData();

    // Cleared, the running server is anonymous again.
    CUseFtpServer::setLogin({}, {});
    // The same script against the server still running: now any name and password gets in, so the
    // change took effect without a restart.
    EXPECT_EQ(python(), QByteArray("in:shared in:shared in:shared in:shared"));
    // The server and its settings are static and would carry over into later tests, so it is
    // stopped first and then the address, port and wait are put back.
    CUseFtpServer::stopFtpServer();
    CUseFtpServer::setListenForTesting({}, CUseFtpServer::kFtpPort);
    CUseFtpServer::setFailedLoginWaitForTesting({});
}
