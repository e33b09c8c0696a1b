// The FTP server with raw sockets on 127.0.0.1: replies, confinement, the
// data channel's rules and the store-and-commit rule of uploads.
#include "foundation/engine/CChangeType.h"
#include "foundation/engine/CLockKeyHash.h"
#include "platform/core/PlatformPaths.h"
#include "platform/core/TcpState.h"
#include "tests/support/DescriptorFlood.h"
#include "tests/support/TestSupport.h"
#include "tests/transfer/FtpTestClient.h"
#include "transfer/engine/CFtpUseConnection.h"
#include "transfer/engine/CFtpUseServer.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>
#include <QDir>
#include <QFuture>
#include <QHostAddress>
#include <QDirIterator>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FtpServer : public ::testing::Test {
protected:
    void SetUp() override { startServer({}); }

    void startServer(CFtpUseServer::Options options)
    {
        QDir(dir.path()).mkpath(QStringLiteral("served/sub"));
        options.listenAddress = QStringLiteral("127.0.0.1");
        server = std::make_unique<CFtpUseServer>(0, folder(), nullptr, options);
        ASSERT_TRUE(server->isListening());
    }
    QString folder() const { return dir.path() + QStringLiteral("/served"); }
    QString file(const QString& name) const { return folder() + QLatin1Char('/') + name; }
    std::unique_ptr<FtpTestClient> login()
    {
        auto client = std::make_unique<FtpTestClient>(server->listeningPort());
        client->command(QStringLiteral("USER anyone"));
        client->command(QStringLiteral("PASS x"));
        return client;
    }
    // No upload leaves its hidden temporary file behind.
    QStringList leftovers() const
    {
        return QDir(folder()).entryList({QStringLiteral(".tarnvel-upload-*")}, QDir::Files | QDir::Hidden);
    }

    QTemporaryDir dir;
    std::unique_ptr<CFtpUseServer> server;
};

} // namespace

TEST(FtpListing, LongFormWithModesLinksAndTotal)
{
    QTemporaryDir dir;
    const QString f = dir.path();
    ASSERT_TRUE(testsupport::writeFile(f + QStringLiteral("/.hidden"), "h"));
    ASSERT_TRUE(testsupport::writeFile(f + QStringLiteral("/a.txt"), "12345"));
    ASSERT_TRUE(testsupport::writeFile(f + QStringLiteral("/b.txt"), ""));
    ASSERT_TRUE(testsupport::writeFile(f + QStringLiteral("/sub/1"), "") && testsupport::writeFile(f + QStringLiteral("/sub/2"), "")
                && testsupport::writeFile(f + QStringLiteral("/sub/.3"), ""));
    ::chmod(QFile::encodeName(f + QStringLiteral("/a.txt")).constData(), 0644);
    ::chmod(QFile::encodeName(f + QStringLiteral("/b.txt")).constData(), 0666);
    ::chmod(QFile::encodeName(f + QStringLiteral("/sub")).constData(), 0755);

    const QString list = CFtpUseServer::createList(f);
    ASSERT_TRUE(list.startsWith(QStringLiteral("total 3\r\n"))) << qPrintable(list);
    const QStringList lines = list.mid(9).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    const QRegularExpression form(QStringLiteral("^([-d][-rwx]{9}) +(\\d+) +\\S* +\\S* +(\\d+) [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d (.+)$"));
    QMap<QString, QStringList> byName;
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = form.match(line);
        ASSERT_TRUE(m.hasMatch()) << qPrintable(line);
        byName.insert(m.captured(4), {m.captured(1), m.captured(2), m.captured(3)});
    }
    EXPECT_EQ(byName.value(QStringLiteral("a.txt")), (QStringList{"-rw-r--r--", "1", "5"}));
    EXPECT_EQ(byName.value(QStringLiteral("b.txt")), (QStringList{"-rw-rw-rw-", "1", "0"}));
    EXPECT_EQ(byName.value(QStringLiteral("sub")).mid(0, 2), (QStringList{"drwxr-xr-x", "3"}));
    EXPECT_EQ(CFtpUseServer::createList(f + QStringLiteral("/missing")), QStringLiteral("total 0\r\n"));
}

TEST_F(FtpServer, RepliesToTheSessionCommands)
{
    ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("big.bin")), QByteArray(20000, 'x')));
    auto client = std::make_unique<FtpTestClient>(server->listeningPort());
    EXPECT_EQ(client->greeting(), QStringLiteral("220 Vemrisk server ready."));
    struct Case {
        const char* command;
        const char* reply;
    };
    const Case cases[] = {
        {"USER anyone", "331 Password required for anyone"},
        {"PASS secret", "230 User anyone logged in."},
        {"SYST", "215 UNIX Type: L8 Version: Vemrisk 20080912"},
        {"TYPE I", "200 Type set to  I."},
        {"FEAT", "211-Features supported\n211 End"},
        {"PWD", "257 \"/\" is the current directory."},
        {"CWD ..", "550 CWD failed."},
        {"CDUP", "250 CDUP command successful."},
        {"CWD sub", "250 CWD command successful."},
        {"PWD", "257 \"/sub/\" is the current directory."},
        {"CWD /", "250 CWD command successful."},
        {"SIZE big.bin", "213 20000"},
        {"SIZE none", "550 none No such file or directory."},
        {"RETR sub", "550 sub: Not a plain file."},
        {"RETR big.bin", "425 Use PORT or PASV first."},
        {"RNTO x", "550 RNTO command failed."},
        {"REST 100", "500 'REST': command not understood."},
        {"MKD made/deeper", "250 MKD command successful."},
        {"MKD made", "550 Error made exists"},
        {"RNFR made", "350 RNFR command successful."},
        {"RNTO renamed", "250 RNTO command successful."},
        {"DELE renamed", "250 DELE command successful. renamed"},
        {"DELE renamed", "550 renamed No such file or directory."},
        {"OPTS UTF8 ON", "502 Unknown command 'UTF8'"},
        {"NOOP", "200 NOOP command successful."},
        {"QUIT", "221- Data traffic for this session was 0 bytes in 0 files\n221 Thank you for using the FTP service on localhost."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client->command(QString::fromUtf8(c.command)), QString::fromUtf8(c.reply)) << c.command;
    EXPECT_TRUE(client->waitClosed());
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("renamed"))));
}

TEST_F(FtpServer, ListsRetrievesAndStoresNamesInGb18030)
{
    const QString name = QStringLiteral("中文 😀.txt");
    QByteArray content;
    for (int i = 0; i < 300000; ++i)
        content += QByteArray::number(i) + ' ';
    ASSERT_TRUE(testsupport::writeFile(file(name), content));
    auto client = login();

    const QByteArray listing = client->fetch(QStringLiteral("list -la"));
    EXPECT_TRUE(listing.contains(CChangeType::utf8ToGbk(name))) << listing.constData();
    EXPECT_TRUE(listing.startsWith("total 2\r\n"));

    QString last;
    EXPECT_EQ(client->fetch(QStringLiteral("RETR ") + name, &last), content);
    EXPECT_EQ(last, QStringLiteral("226 Transfer complete."));

    EXPECT_EQ(client->store(QStringLiteral("sub/上传.bin"), content.left(777777)), QStringLiteral("226 Transfer complete."));
    EXPECT_EQ(testsupport::readFile(file(QStringLiteral("sub/上传.bin"))), content.left(777777));

    // An empty upload makes an empty file.
    EXPECT_EQ(client->store(QStringLiteral("empty"), {}), QStringLiteral("226 Transfer complete."));
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("empty"))).isFile());
    EXPECT_EQ(QFileInfo(file(QStringLiteral("empty"))).size(), 0);
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(FtpServer, ListingAskedBeforeTheClientConnectsWaitsForIt)
{
    ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("a.txt")), "a"));
    auto client = login();
    const quint16 port = client->pasv();
    EXPECT_TRUE(client->command(QStringLiteral("LIST")).startsWith(QLatin1String("150")));
    std::unique_ptr<QTcpSocket> data = client->openData(port);
    EXPECT_TRUE(FtpTestClient::readAll(*data).contains(" a.txt\n"));
    EXPECT_EQ(client->reply(), QStringLiteral("226 Transfer complete."));
}

TEST_F(FtpServer, NothingLeavesTheServedFolder)
{
    const QString outside = dir.path() + QStringLiteral("/secret.txt");
    ASSERT_TRUE(testsupport::writeFile(outside, "secret"));
    ASSERT_TRUE(QFile::link(outside, file(QStringLiteral("link-out"))));
    ASSERT_TRUE(QFile::link(dir.path(), file(QStringLiteral("dir-out"))));
    auto client = login();
    struct Case {
        const char* command;
        const char* reply;
    };
    const Case cases[] = {
        {"CWD ../..", "550 CWD failed."},
        {"CWD dir-out", "550 CWD failed."},
        {"CWD /../", "550 CWD failed."},
        {"SIZE ../secret.txt", "550 ../secret.txt No such file or directory."},
        {"SIZE link-out", "550 link-out No such file or directory."},
        {"RETR link-out", "550 link-out No such file or directory."},
        {"RETR dir-out/secret.txt", "550 dir-out/secret.txt No such file or directory."},
        {"STOR ../planted", "553 ../planted: Permission denied."},
        {"STOR dir-out/planted", "553 dir-out/planted: Permission denied."},
        {"MKD ../made", "553 ../made: Permission denied."},
        {"MKD dir-out/made", "553 dir-out/made: Permission denied."},
        {"DELE ../secret.txt", "550 ../secret.txt No such file or directory."},
        {"DELE dir-out/secret.txt", "550 dir-out/secret.txt No such file or directory."},
        {"RNFR dir-out/secret.txt", "550 RNFR command failed."},
        {"RNFR sub", "350 RNFR command successful."},
        {"RNTO ../moved", "550 RNTO command failed."},
        {"PWD", "257 \"/\" is the current directory."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client->command(QString::fromUtf8(c.command)), QString::fromUtf8(c.reply)) << c.command;
    // Deleting a link removes the link, not what it points at.
    EXPECT_EQ(client->command(QStringLiteral("DELE dir-out")), QStringLiteral("250 DELE command successful. dir-out"));
    EXPECT_EQ(testsupport::readFile(outside), QByteArray("secret"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/planted")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/made")));
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("sub"))).isDir());
    // A listing outside lists nothing.
    EXPECT_EQ(client->fetch(QStringLiteral("LIST ../")), QByteArray("total 0\r\n"));
}

// A folder path is taken as cleaned and as its links resolve: ".", ".." and
// doubled slashes are names of nothing, and a folder made through a link
// must land inside the served folder.
TEST_F(FtpServer, MkdCleansAndResolvesThePathItMakes)
{
    ASSERT_TRUE(QFile::link(dir.path(), file(QStringLiteral("dir-out"))));
    ASSERT_TRUE(QFile::link(file(QStringLiteral("sub")), file(QStringLiteral("link-in"))));
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/nowhere"), file(QStringLiteral("dangling-out"))));
    ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("plain.txt")), "p"));
    const QStringList outsideBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    auto client = login();
    struct Case {
        const char* command;
        const char* reply;
        const char* made; // the folder there afterwards, inside the served one
    };
    const Case cases[] = {
        {"MKD a/./b//c", "250 MKD command successful.", "a/b/c"},
        {"MKD a/b/../d", "250 MKD command successful.", "a/d"},
        {"MKD //double//x/", "250 MKD command successful.", "double/x"},
        {"MKD sub/../top", "250 MKD command successful.", "top"},
        {"MKD link-in/made", "250 MKD command successful.", "sub/made"},
        {"MKD dir-out/served/sub/back", "250 MKD command successful.", "sub/back"},
        {"MKD sub/.", "550 Error sub/. exists", "sub"},
        {"MKD dangling-out", "550 Error dangling-out exists", nullptr},
        {"MKD plain.txt/x", "550 MKD command failed.", nullptr},
        {"MKD .", "553 .: Permission denied.", nullptr},
        {"MKD sub/../../escape", "553 sub/../../escape: Permission denied.", nullptr},
        {"MKD /../../escape", "553 /../../escape: Permission denied.", nullptr},
        {"MKD dir-out/new/deeper", "553 dir-out/new/deeper: Permission denied.", nullptr},
        {"MKD dangling-out/x", "553 dangling-out/x: Permission denied.", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(client->command(QString::fromUtf8(c.command)).toStdString(), c.reply) << c.command;
        if (c.made) {
            EXPECT_TRUE(QFileInfo(file(QString::fromUtf8(c.made))).isDir()) << c.command;
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), outsideBefore);
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("plain.txt/x"))));
}

// A link that leads out of the served folder is listed as the link itself:
// nothing of what it points at (size, date, owner, kind) is told.
TEST_F(FtpServer, ALinkOutOfTheFolderIsListedAsItself)
{
    const QString outside = dir.path() + QStringLiteral("/outside.bin");
    ASSERT_TRUE(testsupport::writeFile(outside, QByteArray(123456, 's')));
    ASSERT_TRUE(testsupport::writeFile(dir.path() + QStringLiteral("/elsewhere/a"), "a"));
    ASSERT_TRUE(testsupport::writeFile(dir.path() + QStringLiteral("/elsewhere/b"), "b"));
    QFile target(outside);
    ASSERT_TRUE(target.open(QIODevice::ReadWrite));
    ASSERT_TRUE(target.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(10, 20)), QFileDevice::FileModificationTime));
    target.close();
    ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("inside.bin")), QByteArray(777, 'i')));
    ASSERT_TRUE(QFile::link(outside, file(QStringLiteral("link-out"))));
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/elsewhere"), file(QStringLiteral("dir-out"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("../outside.bin"), file(QStringLiteral("sub/relative-out"))));
    ASSERT_TRUE(QFile::link(file(QStringLiteral("inside.bin")), file(QStringLiteral("link-in"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("../sub"), file(QStringLiteral("sub/dir-in"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("missing"), file(QStringLiteral("dangling"))));
    auto linkSize = [this](const QString& name) {
        struct stat info {};
        return ::lstat(QFile::encodeName(file(name)).constData(), &info) == 0 ? qint64(info.st_size) : -1;
    };
    struct Case {
        const char* name;
        char kind;
        qint64 size;
    };
    const Case cases[] = {
        {"link-out", 'l', linkSize(QStringLiteral("link-out"))},
        {"dir-out", 'l', linkSize(QStringLiteral("dir-out"))},
        {"sub/relative-out", 'l', linkSize(QStringLiteral("sub/relative-out"))},
        {"dangling", 'l', linkSize(QStringLiteral("dangling"))},
        // A link inside is shown as what it points at, which is served.
        {"link-in", '-', 777},
        {"sub/dir-in", 'd', -1},
    };
    auto client = login();
    QMap<QString, QString> lines;
    for (const QString& folder : {QStringLiteral("-la"), QStringLiteral("sub")}) {
        QString last;
        const QString listing = CChangeType::decodeGb18030(client->fetch(QStringLiteral("LIST ") + folder, &last));
        EXPECT_EQ(last, QStringLiteral("226 Transfer complete."));
        for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            lines.insert((folder == QLatin1String("sub") ? QStringLiteral("sub/") : QString()) + line.section(QLatin1Char(' '), -1), line);
    }
    static const QRegularExpression form(QStringLiteral("^([-dl])[-rwx]{9} +\\d+ +\\S* +\\S* +(\\d+) [A-Z][a-z]{2} \\d\\d \\d\\d:\\d\\d \\S+$"));
    for (const Case& c : cases) {
        const QString line = lines.value(QString::fromUtf8(c.name));
        const QRegularExpressionMatch m = form.match(line);
        ASSERT_TRUE(m.hasMatch()) << c.name << ": " << line.toStdString();
        EXPECT_EQ(m.captured(1), QString(QLatin1Char(c.kind))) << c.name;
        if (c.size >= 0) {
            EXPECT_EQ(m.captured(2).toLongLong(), c.size) << c.name;
        }
        EXPECT_FALSE(line.contains(QLatin1String("123456"))) << c.name;
        EXPECT_FALSE(line.contains(QLatin1String("Feb 03 10:20"))) << c.name;
    }
    // Their contents are never served.
    EXPECT_EQ(client->command(QStringLiteral("SIZE link-out")), QStringLiteral("550 link-out No such file or directory."));
    EXPECT_EQ(client->command(QStringLiteral("RETR sub/relative-out")),
              QStringLiteral("550 sub/relative-out No such file or directory."));
    EXPECT_EQ(client->fetch(QStringLiteral("LIST dir-out")), QByteArray("total 0\r\n"));
}

TEST_F(FtpServer, TheCurrentFolderAndItsParentsAreNeitherDeletedNorRenamed)
{
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("sub/deeper/deepest")));
    ASSERT_TRUE(QDir(folder()).mkpath(QStringLiteral("sub/beside")));
    auto client = login();
    ASSERT_EQ(client->command(QStringLiteral("CWD sub/deeper")), QStringLiteral("250 CWD command successful."));
    struct Case {
        const char* command;
        const char* reply;
    };
    const Case cases[] = {
        {"DELE .", "550 .: Permission denied."},
        {"DELE ./", "550 ./: Permission denied."},
        {"DELE ..", "550 ..: Permission denied."},
        {"DELE /sub", "550 /sub: Permission denied."},
        {"DELE ../deeper", "550 ../deeper: Permission denied."},
        {"RMD .", "500 'RMD': command not understood."},
        {"RNFR .", "550 RNFR command failed."},
        {"RNFR /sub", "550 RNFR command failed."},
        {"RNTO elsewhere", "550 RNTO command failed."},
        {"PWD", "257 \"/sub/deeper/\" is the current directory."},
        // Below and beside the current folder is fine.
        {"DELE deepest", "250 DELE command successful. deepest"},
        {"RNFR ../beside", "350 RNFR command successful."},
        {"RNTO ../moved", "250 RNTO command successful."},
        {"DELE ../moved", "250 DELE command successful. ../moved"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client->command(QString::fromUtf8(c.command)), QString::fromUtf8(c.reply)) << c.command;
    EXPECT_TRUE(QFileInfo(file(QStringLiteral("sub/deeper"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("sub/deeper/deepest"))));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("sub/moved"))));
    EXPECT_FALSE(QFileInfo::exists(file(QStringLiteral("sub/elsewhere"))));
}

TEST_F(FtpServer, PassiveDataFromAnotherAddressIsRefused)
{
    const QByteArray content(100000, 'p');
    ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("p.bin")), content));
    auto client = login();
    const quint16 port = client->pasv();
    std::unique_ptr<QTcpSocket> stranger = client->openData(port, QStringLiteral("127.0.0.2"));
    EXPECT_TRUE(stranger->state() == QAbstractSocket::UnconnectedState
                || stranger->waitForDisconnected(testsupport::kHangGuardMs));
    EXPECT_TRUE(stranger->readAll().isEmpty());
    std::unique_ptr<QTcpSocket> data = client->openData(port);
    EXPECT_TRUE(client->command(QStringLiteral("RETR p.bin")).startsWith(QLatin1String("150")));
    EXPECT_EQ(FtpTestClient::readAll(*data), content);
    EXPECT_EQ(client->reply(), QStringLiteral("226 Transfer complete."));
}

TEST_F(FtpServer, AnInterruptedUploadNeverTouchesTheExistingFile)
{
    ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("keep.txt")), "original"));
    enum class End { Abor, Reset, ControlLost };
    for (End end : {End::Abor, End::Reset, End::ControlLost}) {
        auto client = login();
        const quint16 port = client->pasv();
        std::unique_ptr<QTcpSocket> data = client->openData(port);
        ASSERT_TRUE(client->command(QStringLiteral("STOR keep.txt")).startsWith(QLatin1String("150")));
        data->write(QByteArray(50000, 'n'));
        data->waitForBytesWritten(testsupport::kHangGuardMs);
        switch (end) {
        case End::Abor:
            EXPECT_EQ(client->command(QStringLiteral("ABOR")), QStringLiteral("426 Transfer aborted. Data connection closed."));
            EXPECT_EQ(client->reply(), QStringLiteral("226 Abort successful."));
            break;
        case End::Reset: {
            const linger hard{1, 0};
            ::setsockopt(int(data->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
            data->abort();
            EXPECT_EQ(client->reply(), QStringLiteral("426 Connection closed; transfer aborted."));
            break;
        }
        case End::ControlLost:
            client.reset();
            // The server notices the lost session before the data ends.
            ASSERT_TRUE(testsupport::waitFor([&] { return server->connectionCount() == 0; }));
            data->disconnectFromHost();
            break;
        }
        EXPECT_EQ(testsupport::readFile(file(QStringLiteral("keep.txt"))), QByteArray("original")) << int(end);
        EXPECT_TRUE(testsupport::waitFor([&] { return leftovers().isEmpty(); })) << int(end);
    }
    // A whole upload replaces it.
    EXPECT_EQ(login()->store(QStringLiteral("keep.txt"), "replaced"), QStringLiteral("226 Transfer complete."));
    EXPECT_EQ(testsupport::readFile(file(QStringLiteral("keep.txt"))), QByteArray("replaced"));
}

namespace {

// Waits until the server's end of the client's connection holds nothing
// unacknowledged: the client's system has acknowledged every reply (after
// its own delay when nothing is read).
bool repliesAcknowledged(QTcpSocket& client)
{
    const QByteArray local = QByteArray::number(client.peerPort(), 16).toUpper().rightJustified(4, '0');
    const QByteArray remote = QByteArray::number(client.localPort(), 16).toUpper().rightJustified(4, '0');
    return testsupport::waitFor([&] {
        QFile table(QStringLiteral("/proc/net/tcp"));
        if (!table.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray& row : table.readAll().split('\n')) {
            const QList<QByteArray> fields = row.simplified().split(' ');
            if (fields.size() > 4 && fields[1].endsWith(":" + local) && fields[2].endsWith(":" + remote))
                return fields[4].startsWith("00000000:");
        }
        return false;
    });
}

} // namespace

// A client that dies mid-upload closes both of its connections at once, so
// the data connection ends in order like a finished upload. An upload whose
// control connection ends before its data, or is reset as the 226 reaches
// the client, leaves nothing, even once it was put in place and answered.
// Once the client has had the 226 a moment, the upload is final, whatever
// happens to the connection later.
TEST_F(FtpServer, AnUploadIsKeptOnceItsClientHasTheReply)
{
    const QByteArray original = "original";
    const QByteArray sent(300000, 'n');
    enum class End { DataThenControl, ControlThenData, WholeThenClose, WholeThenQuitAtOnce, ReplyLeftUnread, ReplyReadThenReset };
    struct Case {
        End end;
        bool kept;
    };
    const Case cases[] = {
        {End::DataThenControl, false},
        {End::ControlThenData, false},
        {End::WholeThenClose, true},
        {End::WholeThenQuitAtOnce, true},
        {End::ReplyLeftUnread, false},
        {End::ReplyReadThenReset, true},
    };
    int run = 0;
    for (const Case& c : cases) {
        for (const bool existing : {true, false}) {
            if (c.end == End::ReplyReadThenReset && !existing)
                continue;
            const QString name = existing ? QStringLiteral("keep.bin") : QStringLiteral("new-%1.bin").arg(run);
            ++run;
            ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("keep.bin")), original));
            auto client = login();
            const quint16 port = client->pasv();
            std::unique_ptr<QTcpSocket> data = client->openData(port);
            ASSERT_TRUE(client->command(QStringLiteral("STOR ") + name).startsWith(QLatin1String("150")));
            data->write(sent);
            while (data->bytesToWrite() > 0 && data->waitForBytesWritten(testsupport::kHangGuardMs)) {
            }
            const linger hard{1, 0};
            switch (c.end) {
            case End::DataThenControl:
                data->abort();
                client->socket().abort();
                break;
            case End::ControlThenData:
                client->socket().abort();
                data->abort();
                break;
            case End::WholeThenClose:
                data->disconnectFromHost();
                EXPECT_EQ(client->reply(), QStringLiteral("226 Transfer complete."));
                client->socket().abort();
                break;
            case End::WholeThenQuitAtOnce:
                data->abort();
                client->sendRaw("QUIT\r\n");
                client->socket().abort();
                break;
            case End::ReplyLeftUnread: {
                // The 226 has arrived; closed at once with it unread, as a
                // killed client's is, the control connection is reset.
                data->disconnectFromHost();
                pollfd control{int(client->socket().socketDescriptor()), POLLIN, 0};
                ASSERT_EQ(::poll(&control, 1, testsupport::kHangGuardMs), 1);
                client->socket().abort();
                break;
            }
            case End::ReplyReadThenReset:
                // A network drop or a NAT's reset, some time after the 226:
                // the file it replaced has gone by then (only a replaced
                // file shows when the upload became final).
                data->disconnectFromHost();
                EXPECT_EQ(client->reply(), QStringLiteral("226 Transfer complete."));
                ASSERT_TRUE(repliesAcknowledged(client->socket()));
                ASSERT_TRUE(testsupport::waitFor([&] { return leftovers().isEmpty(); }));
                ::setsockopt(int(client->socket().socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
                client->socket().abort();
                break;
            }
            SCOPED_TRACE(testing::Message() << "case " << int(c.end) << (existing ? " existing" : " new"));
            ASSERT_TRUE(testsupport::waitFor([&] { return server->connectionCount() == 0 && leftovers().isEmpty(); }));
            const QByteArray expected = c.kept ? sent : existing ? original : QByteArray();
            EXPECT_EQ(QFileInfo::exists(file(name)), c.kept || existing);
            EXPECT_EQ(testsupport::readFile(file(name)), expected);
        }
    }
}

// Two clients upload to one name, one after the other, and both lose their
// connections later: the upload that ended last stays, and the files they
// replaced go while their sessions still run.
TEST_F(FtpServer, OfTwoUploadsToOneNameTheLastStays)
{
    ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("one.txt")), "original"));
    std::vector<std::unique_ptr<FtpTestClient>> clients;
    for (const QByteArray& content : {QByteArray("first"), QByteArray("second")}) {
        clients.push_back(login());
        EXPECT_EQ(clients.back()->store(QStringLiteral("one.txt"), content), QStringLiteral("226 Transfer complete."));
        ASSERT_TRUE(repliesAcknowledged(clients.back()->socket()));
        EXPECT_TRUE(testsupport::waitFor([&] { return leftovers().isEmpty(); }));
        EXPECT_EQ(testsupport::readFile(file(QStringLiteral("one.txt"))), content);
    }
    const linger hard{1, 0};
    for (auto& client : clients) {
        ::setsockopt(int(client->socket().socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
        client->socket().abort();
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return server->connectionCount() == 0; }));
    EXPECT_EQ(testsupport::readFile(file(QStringLiteral("one.txt"))), QByteArray("second"));
    EXPECT_TRUE(leftovers().isEmpty());
}

namespace {

// Stalls the session that watches an upload's reply: the look after the
// one that finds the reply acknowledged waits until the client's reset has
// come and the acknowledgement is older than the grace.
struct StalledLooks {
    std::function<void(int)> hook()
    {
        return [this](int connection) {
            if (phase != 0)
                return;
            int unacknowledged = -1;
            const auto reading = platform::TcpState::read(connection);
            if (::ioctl(connection, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged != 0 || !reading
                || reading->state != platform::TcpState::Established)
                return;
            // The reply is acknowledged: from here the session's thread is
            // held, in the same look, so no reading of its own comes between
            // the acknowledgement and the reset, however slow the machine.
            phase = 1;
            QDeadlineTimer guard(testsupport::kHangGuardMs);
            while (!guard.hasExpired() && !stalled) {
                const auto now = platform::TcpState::read(connection);
                stalled = now && now->state == platform::TcpState::Close && now->sinceLastAckMs >= 400;
                QThread::msleep(1);
            }
            phase = 2;
        };
    }
    std::atomic<int> phase{0};
    std::atomic<bool> stalled{false};
};

} // namespace

// A client killed moments after its system acknowledged the 226 resets the
// connection; the session, stalled meanwhile, looks only long after: the
// reset still counts as one within the grace, and the old file stays.
TEST_F(FtpServer, AResetSoonAfterTheReplyTakesTheUploadBackHoweverLateTheSessionLooks)
{
    StalledLooks looks;
    CFtpUseServer::Options options;
    options.replyLook = looks.hook();
    server.reset();
    startServer(options);
    ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("keep.bin")), "original"));
    auto client = login();
    const quint16 port = client->pasv();
    std::unique_ptr<QTcpSocket> data = client->openData(port);
    ASSERT_TRUE(client->command(QStringLiteral("STOR keep.bin")).startsWith(QLatin1String("150")));
    data->write(QByteArray(300000, 'n'));
    while (data->bytesToWrite() > 0 && data->waitForBytesWritten(testsupport::kHangGuardMs)) {
    }
    data->disconnectFromHost();
    ASSERT_TRUE(testsupport::waitFor([&] { return looks.phase >= 1; }));
    const linger hard{1, 0};
    ::setsockopt(int(client->socket().socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    client->socket().abort();
    ASSERT_TRUE(testsupport::waitFor([&] { return server->connectionCount() == 0 && leftovers().isEmpty(); }));
    EXPECT_TRUE(looks.stalled);
    EXPECT_EQ(testsupport::readFile(file(QStringLiteral("keep.bin"))), QByteArray("original"));
    server.reset();
}

// A session held up in its own work (here, held while it looks at an
// upload's reply) holds up no other: another client is served meanwhile.
TEST_F(FtpServer, ASessionHeldUpHoldsUpNoOther)
{
    QSemaphore held;
    std::atomic<bool> holding{false};
    CFtpUseServer::Options options;
    options.replyLook = [&](int) {
        // Held longer than a client waits for a reply.
        if (!holding.exchange(true))
            held.tryAcquire(1, 3 * testsupport::kHangGuardMs);
    };
    server.reset();
    startServer(options);
    // The server, whose sessions still look as they go, stops first.
    struct Release {
        QSemaphore& held;
        std::unique_ptr<CFtpUseServer>& server;
        ~Release()
        {
            held.release(1);
            server.reset();
        }
    } release{held, server};

    auto uploader = login();
    EXPECT_EQ(uploader->store(QStringLiteral("held.txt"), "held"), QStringLiteral("226 Transfer complete."));
    ASSERT_TRUE(testsupport::waitFor([&] { return holding.load(); }));
    auto other = login();
    EXPECT_EQ(other->command(QStringLiteral("PWD")), QStringLiteral("257 \"/\" is the current directory."));
    EXPECT_EQ(other->store(QStringLiteral("other.txt"), "other"), QStringLiteral("226 Transfer complete."));
    held.release(1);
    EXPECT_EQ(uploader->command(QStringLiteral("NOOP")), QStringLiteral("200 NOOP command successful."));
    EXPECT_EQ(testsupport::readFile(file(QStringLiteral("held.txt"))), QByteArray("held"));
    EXPECT_EQ(testsupport::readFile(file(QStringLiteral("other.txt"))), QByteArray("other"));
}

TEST_F(FtpServer, HostileSessionsAreRefusedOrEnded)
{
    // An overlong line ends the session.
    {
        FtpTestClient client(server->listeningPort());
        client.sendRaw(QByteArray(5000, 'A'));
        EXPECT_EQ(client.reply(), QStringLiteral("500 Command line too long."));
        EXPECT_TRUE(client.waitClosed());
    }
    // A client that sends without reading its replies is slowed down, not
    // buffered for without end; every command is still answered in order.
    {
        FtpTestClient client(server->listeningPort());
        client.command(QStringLiteral("USER a"));
        client.command(QStringLiteral("PASS b"));
        const int count = 40000;
        QByteArray many;
        for (int i = 0; i < count; ++i)
            many += i % 2 ? "NOOP\r\n" : "PWD\r\n";
        QTcpSocket& raw = client.socket();
        raw.write(many);
        int answered = 0;
        while (answered < count) {
            const QString reply = client.reply();
            if (reply != QString::fromLatin1(answered % 2 ? "200 NOOP command successful." : "257 \"/\" is the current directory."))
                break;
            ++answered;
        }
        EXPECT_EQ(answered, count);
    }
    // A download aborted half-way closes its data connection; the session goes on.
    {
        ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("large.bin")), QByteArray(64 << 20, 'L')));
        auto client = login();
        const quint16 port = client->pasv();
        std::unique_ptr<QTcpSocket> data = client->openData(port);
        ASSERT_TRUE(client->command(QStringLiteral("RETR large.bin")).startsWith(QLatin1String("150")));
        ASSERT_TRUE(data->waitForReadyRead(testsupport::kHangGuardMs));
        EXPECT_EQ(client->command(QStringLiteral("ABOR")), QStringLiteral("426 Transfer aborted. Data connection closed."));
        EXPECT_EQ(client->reply(), QStringLiteral("226 Abort successful."));
        EXPECT_LT(FtpTestClient::readAll(*data).size(), 64 << 20);
        EXPECT_EQ(client->command(QStringLiteral("NOOP")), QStringLiteral("200 NOOP command successful."));
    }
    // A line that is not GB 18030 is refused, so the client does not wait
    // for ever; the session goes on.
    {
        FtpTestClient client(server->listeningPort());
        for (const QByteArray& line : {QByteArray("USER \x81\x30\r\n", 9), QByteArray("CWD \xff\xfe\xfd\r\n")}) {
            client.sendRaw(line);
            EXPECT_EQ(client.reply(), QStringLiteral("500 Command line is not valid GB 18030.")) << line.toHex().constData();
        }
        EXPECT_EQ(client.command(QStringLiteral("NOOP")), QStringLiteral("200 NOOP command successful."));
    }
    // Active mode connects back to the client's own address, whatever the command says.
    {
        QTcpServer listener;
        ASSERT_TRUE(listener.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        ASSERT_TRUE(testsupport::writeFile(file(QStringLiteral("a.txt")), "active"));
        auto client = login();
        const quint16 p = listener.serverPort();
        EXPECT_EQ(client->command(QStringLiteral("PORT 10,9,8,7,%1,%2").arg(p >> 8).arg(p & 0xFF)),
                  QStringLiteral("200 PORT command successful."));
        EXPECT_TRUE(client->command(QStringLiteral("RETR a.txt")).startsWith(QLatin1String("150")));
        ASSERT_TRUE(listener.waitForNewConnection(testsupport::kHangGuardMs));
        std::unique_ptr<QTcpSocket> data(listener.nextPendingConnection());
        EXPECT_EQ(FtpTestClient::readAll(*data), QByteArray("active"));
        EXPECT_EQ(client->reply(), QStringLiteral("226 Transfer complete."));
        EXPECT_EQ(client->command(QStringLiteral("PORT 1,2,3")), QStringLiteral("501 Syntax error in parameters or arguments."));
    }
}

// Clients that come while the process has few descriptors left are closed
// at once: the server never takes the app's reserve, and serves again once
// descriptors come back.
TEST_F(FtpServer, AFloodNeverTakesTheLastDescriptors)
{
    testsupport::DescriptorFlood flood(server->listeningPort());
    // With the undefined-behaviour sanitizer, the first check of an
    // object's type opens a pipe, which fails when no descriptor is left:
    // one whole session goes first, while descriptors are free.
    auto client = login();
    EXPECT_EQ(client->command(QStringLiteral("PWD")), QStringLiteral("257 \"/\" is the current directory."));
    client.reset();
    ASSERT_TRUE(testsupport::waitFor([&] { return server->connectionCount() == 0; }));

    ASSERT_TRUE(flood.refused(12)) << flood.problem().toStdString();
    client = login();
    EXPECT_EQ(client->greeting(), QStringLiteral("220 Vemrisk server ready."));
    EXPECT_EQ(client->command(QStringLiteral("PWD")), QStringLiteral("257 \"/\" is the current directory."));
    QString last;
    EXPECT_TRUE(client->fetch(QStringLiteral("LIST"), &last).contains(" sub\n"));
    EXPECT_EQ(last, QStringLiteral("226 Transfer complete."));
    client.reset();
    // Every session of the flood has gone too.
    EXPECT_TRUE(testsupport::waitFor([&] { return server->connectionCount() == 0; }));
}

namespace {

// Sends the bytes, ends the client's side and waits for the server to close
// the connection.
bool endsAfterTheClient(quint16 port, const QByteArray& bytes)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(testsupport::kHangGuardMs))
        return false;
    socket.write(bytes);
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(testsupport::kHangGuardMs)) {
    }
    ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(testsupport::kHangGuardMs))
        socket.readAll();
    return socket.state() == QAbstractSocket::UnconnectedState;
}

} // namespace

// With the fuzzer's login, a client that ends its side ends the session,
// whatever it sent (the first two are inputs on which the harness once
// reported a session kept open: its own timer had cut its wait short).
TEST_F(FtpServer, ASessionEndsWhenItsClientDoes)
{
    CFtpUseServer::Options options;
    options.user = QStringLiteral("u");
    options.passwordHash = CLockKeyHash::hashKey(QStringLiteral("p"));
    server.reset();
    startServer(options);
    const QByteArray cases[] = {
        QByteArray("US") + QByteArray(120, '\xed') + "USE\r Ru\nPESS p\r\nuC",
        QByteArray("USERKD \xd6\xd0\xce\xc4 \x94" "9\xfc" "6\r\n"
                   "\xff\xf4\x1e\x00" "A\r\n"
                   "EPSV\r\n"
                   "NLST sub\r\n"
                   "PORT 127,\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03"
                   "\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03" "0~,0,1,7,208\r\n"
                   "RETR a.txt\r\n"
                   "EPRT |1|127.0.0.1|2000|\r\n"
                   "LPRB~OR\r\n", 147),
        // Logged in, with a transfer waiting for its data connection.
        "USER u\r\nPASS p\r\nEPSV\r\nNLST sub\r\nPASV\r\nSTOR x.txt\r\nNOOP\r\n",
        "",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().constData());
        EXPECT_TRUE(endsAfterTheClient(server->listeningPort(), bytes));
    }
    EXPECT_TRUE(testsupport::waitFor([&] { return server->connectionCount() == 0; }));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(FtpServer, ALoginIsRequiredOnceSet)
{
    CFtpUseServer::Options options;
    options.user = QStringLiteral("me");
    options.passwordHash = CLockKeyHash::hashKey(QStringLiteral("pw"));
    options.failedLoginWait = [](QObject*, std::function<void()> answer) { answer(); };
    server.reset();
    startServer(options);
    FtpTestClient client(server->listeningPort());
    EXPECT_EQ(client.command(QStringLiteral("PWD")), QStringLiteral("530 Please login with USER and PASS."));
    EXPECT_EQ(client.command(QStringLiteral("PASV")), QStringLiteral("530 Please login with USER and PASS."));
    EXPECT_EQ(client.command(QStringLiteral("USER me")), QStringLiteral("331 Password required for me"));
    EXPECT_EQ(client.command(QStringLiteral("PASS wrong")), QStringLiteral("530 Login incorrect."));
    EXPECT_EQ(client.command(QStringLiteral("RETR x")), QStringLiteral("530 Please login with USER and PASS."));
    EXPECT_EQ(client.command(QStringLiteral("USER other")), QStringLiteral("331 Password required for other"));
    EXPECT_EQ(client.command(QStringLiteral("PASS pw")), QStringLiteral("530 Login incorrect."));
    EXPECT_EQ(client.command(QStringLiteral("USER me")), QStringLiteral("331 Password required for me"));
    EXPECT_EQ(client.command(QStringLiteral("PASS pw")), QStringLiteral("230 User me logged in."));
    EXPECT_EQ(client.command(QStringLiteral("PWD")), QStringLiteral("257 \"/\" is the current directory."));
}

namespace {

// The waits after failed logins, held until the test ends them.
struct HeldWaits {
    std::function<void(QObject*, std::function<void()>)> hook()
    {
        return [this](QObject* session, std::function<void()> answer) {
            QMutexLocker locker(&lock);
            held.push_back({session, std::move(answer)});
        };
    }
    qsizetype count()
    {
        QMutexLocker locker(&lock);
        return qsizetype(held.size());
    }
    // Ends every wait held so far, each on its session's thread.
    void endAll()
    {
        QMutexLocker locker(&lock);
        for (auto& [session, answer] : held)
            QMetaObject::invokeMethod(session, answer, Qt::QueuedConnection);
        held.clear();
    }
    QMutex lock;
    std::vector<std::pair<QObject*, std::function<void()>>> held;
};

// Nothing from the server is waiting to be read on the client's connection.
bool nothingToRead(FtpTestClient& client)
{
    return client.socket().bytesAvailable() == 0 && !client.socket().waitForReadyRead(0);
}

} // namespace

namespace {

// A password check as slow as the test wants: a guess holds the worker
// until the test lets it end. Shared with the login worker, which may
// finish a check after the server has gone.
// However a test ends, held checks end and the server stops before what
// they use goes.
struct ChecksEndThenServerStops {
    QSemaphore& checks;
    std::unique_ptr<CFtpUseServer>& server;
    ~ChecksEndThenServerStops()
    {
        checks.release(1000);
        server.reset();
    }
};

struct HeldChecks {
    std::function<bool(const QString&, const QString&)> hook(const std::shared_ptr<HeldChecks>& self)
    {
        return [self](const QString& password, const QString&) {
            {
                QMutexLocker locker(&self->lock);
                self->order << password;
            }
            if (password == QLatin1String("right"))
                return true;
            self->inCheck = true;
            ++self->guessesChecked;
            self->mayEnd.tryAcquire(1, testsupport::kHangGuardMs);
            self->inCheck = false;
            return false;
        };
    }
    QStringList checked()
    {
        QMutexLocker locker(&lock);
        return order;
    }
    // The owner "me" with the password "right", checked by these checks.
    static CFtpUseServer::Options ownerOptions(const std::shared_ptr<HeldChecks>& self)
    {
        CFtpUseServer::Options options;
        options.user = QStringLiteral("me");
        options.passwordHash = CLockKeyHash::hashKey(QStringLiteral("right"));
        options.passwordMatches = self->hook(self);
        return options;
    }
    QSemaphore mayEnd;
    std::atomic<int> guessesChecked{0};
    std::atomic<bool> inCheck{false};
    QMutex lock;
    QStringList order;
};

const QString kLoginsWaiting = QStringLiteral("421 Too many logins waiting; try again later.");

} // namespace

// Clients guess passwords: their checks run off the thread that serves the
// sessions, so another client is answered while they are pending. One
// address has at most two checks pending; more of its logins are refused.
// The owner logging in from another address meanwhile is checked next, not
// after the guesses. A failed login is told only after its wait, and the
// third ends the session.
TEST_F(FtpServer, PasswordsCannotBeGuessedAtSpeed)
{
    auto checks = std::make_shared<HeldChecks>();
    HeldWaits waits;
    CFtpUseServer::Options options = HeldChecks::ownerOptions(checks);
    options.failedLoginWait = waits.hook();
    // Longer than the test: the refused address is seen backing off.
    options.refusedBackOffMs = 10 * 60 * 1000;
    server.reset();
    startServer(options);
    const ChecksEndThenServerStops stop{checks->mayEnd, server};

    FtpTestClient user(server->listeningPort());
    EXPECT_EQ(user.command(QStringLiteral("USER me")), QStringLiteral("331 Password required for me"));
    EXPECT_EQ(user.command(QStringLiteral("PASS right")), QStringLiteral("230 User me logged in."));
    // An answered login no longer counts against its address.
    EXPECT_EQ(server->pendingLoginChecks(), 0);
    // A login from the address fails: from now on its logins are bounded.
    {
        FtpTestClient failing(server->listeningPort());
        EXPECT_EQ(failing.command(QStringLiteral("USER me")), QStringLiteral("331 Password required for me"));
        failing.sendRaw("PASS nope\r\n");
        checks->mayEnd.release(1);
        ASSERT_TRUE(testsupport::waitFor([&] { return waits.count() == 1; }));
        waits.endAll();
        EXPECT_EQ(failing.reply(), QStringLiteral("530 Login incorrect."));
    }

    std::vector<std::unique_ptr<FtpTestClient>> guessers;
    for (int i = 0; i <= CFtpUseServer::kLoginChecksPerAddress; ++i) {
        auto guesser = std::make_unique<FtpTestClient>(server->listeningPort());
        EXPECT_EQ(guesser->command(QStringLiteral("USER me")), QStringLiteral("331 Password required for me"));
        guesser->sendRaw(QStringLiteral("PASS guess-%1\r\n").arg(i).toLatin1());
        if (i < CFtpUseServer::kLoginChecksPerAddress) {
            ASSERT_TRUE(testsupport::waitFor([&] { return server->pendingLoginChecks() == i + 1; })) << i;
            guessers.push_back(std::move(guesser));
        } else {
            EXPECT_EQ(guesser->reply(), kLoginsWaiting) << i;
            EXPECT_TRUE(guesser->waitClosed()) << i;
        }
    }
    // Refused, the address backs off: its next clients are refused with
    // 421 at accept; a session it already has goes on.
    for (int i = 0; i < 4; ++i) {
        FtpTestClient refused(server->listeningPort());
        EXPECT_EQ(refused.greeting(), QStringLiteral("421 Too many logins from this address; try again later."));
        EXPECT_TRUE(refused.waitClosed()) << i;
    }
    // A guess holds the worker, and the server still answers.
    ASSERT_TRUE(testsupport::waitFor([&] { return checks->guessesChecked == 1 + CFtpUseServer::kLoginWorkers; }));
    EXPECT_EQ(user.command(QStringLiteral("NOOP")), QStringLiteral("200 NOOP command successful."));
    EXPECT_EQ(user.command(QStringLiteral("PWD")), QStringLiteral("257 \"/\" is the current directory."));
    for (auto& guesser : guessers)
        EXPECT_TRUE(nothingToRead(*guesser));

    // The owner, from another address, while the guesses fill their queue:
    // checked once the running guess ends, before the waiting one.
    FtpTestClient owner(server->listeningPort(), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(owner.command(QStringLiteral("USER me")), QStringLiteral("331 Password required for me"));
    owner.sendRaw("PASS right\r\n");
    ASSERT_TRUE(testsupport::waitFor([&] { return server->pendingLoginChecks() == 3; }));
    checks->mayEnd.release(1);
    EXPECT_EQ(owner.reply(), QStringLiteral("230 User me logged in."));
    ASSERT_TRUE(testsupport::waitFor([&] { return checks->checked().size() == 5; }));
    EXPECT_EQ(checks->checked(), (QStringList{"right", "nope", "guess-0", "right", "guess-1"}));
    EXPECT_EQ(owner.command(QStringLiteral("PWD")), QStringLiteral("257 \"/\" is the current directory."));

    // The checks end; each failure waits before it is told.
    checks->mayEnd.release(100);
    ASSERT_TRUE(testsupport::waitFor([&] { return waits.count() == 2; }));
    EXPECT_EQ(user.command(QStringLiteral("NOOP")), QStringLiteral("200 NOOP command successful."));
    for (auto& guesser : guessers)
        EXPECT_TRUE(nothingToRead(*guesser));
    waits.endAll();
    for (auto& guesser : guessers)
        EXPECT_EQ(guesser->reply(), QStringLiteral("530 Login incorrect."));

    // Guesses sent at once are checked one after the other; the third
    // failure ends the session before the fourth guess is tried.
    FtpTestClient& hasty = *guessers.front();
    hasty.sendRaw("PASS second\r\nPASS third\r\nPASS fourth\r\nNOOP\r\n");
    for (int failure = 2; failure <= 3; ++failure) {
        ASSERT_TRUE(testsupport::waitFor([&] { return waits.count() == 1; })) << failure;
        waits.endAll();
        EXPECT_EQ(hasty.reply(), QStringLiteral("530 Login incorrect.")) << failure;
    }
    EXPECT_TRUE(hasty.waitClosed());
    EXPECT_EQ(checks->guessesChecked, 5);
    // The others go on: the right password lets one in.
    EXPECT_EQ(guessers[1]->command(QStringLiteral("PASS right")), QStringLiteral("230 User me logged in."));
    EXPECT_EQ(guessers[1]->command(QStringLiteral("NOOP")), QStringLiteral("200 NOOP command successful."));
}

// Guessing clients from one address that reconnect at once after each
// reply. Prints "backing off" at the first connection refused or closed
// instead of a greeting, and at "stop" on its input the counts of
// greetings and of such refusals.
const char kReconnectingGuessers[] = R"(
import socket, sys, threading
port, clients = int(sys.argv[1]), int(sys.argv[2])
stop = threading.Event()
lock = threading.Lock()
counts = {'greeted': 0, 'closed': 0}
def guess(n):
    while not stop.is_set():
        s = socket.create_connection(('127.0.0.1', port))
        f = s.makefile('rb')
        greeting = f.readline()
        if not greeting.startswith(b'220'):
            with lock:
                counts['closed'] += 1
                if counts['closed'] == 1:
                    print('backing off', flush=True)
        else:
            with lock:
                counts['greeted'] += 1
            s.sendall(b'USER me\r\nPASS guess-%d\r\n' % n)
            f.readline(); f.readline()
        f.close(); s.close()
threads = [threading.Thread(target=guess, args=(n,), daemon=True) for n in range(clients)]
for t in threads: t.start()
sys.stdin.readline()
stop.set()
for t in threads: t.join()
print(counts['greeted'], counts['closed'], flush=True)
)";

// Guessers that reconnect at once after their 421 are closed at accept
// while their address backs off, however fast they come; the owner from
// another address logs in meanwhile.
TEST_F(FtpServer, GuessersThatReconnectAtOnceAreClosedAtAccept)
{
    auto checks = std::make_shared<HeldChecks>();
    CFtpUseServer::Options options = HeldChecks::ownerOptions(checks);
    options.refusedBackOffMs = 10 * 60 * 1000;
    server.reset();
    startServer(options);
    struct Release {
        std::shared_ptr<HeldChecks> checks;
        ~Release() { checks->mayEnd.release(1000); }
    } release{checks};

    // A login from the guessers' address has failed before.
    {
        FtpTestClient failing(server->listeningPort());
        EXPECT_EQ(failing.command(QStringLiteral("USER me")), QStringLiteral("331 Password required for me"));
        checks->mayEnd.release(1);
        EXPECT_EQ(failing.command(QStringLiteral("PASS nope")), QStringLiteral("530 Login incorrect."));
    }
    QProcess guessers;
    guessers.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kReconnectingGuessers),
                                               QString::number(server->listeningPort()), QStringLiteral("16")});
    ASSERT_TRUE(guessers.waitForStarted(testsupport::kHangGuardMs));
    QByteArray line;
    auto said = [&] {
        return testsupport::waitFor([&] { return guessers.canReadLine() && !(line = guessers.readLine().trimmed()).isEmpty(); });
    };
    // The held guesses fill the address's place in the queue; the next
    // guess is refused and its address backs off.
    ASSERT_TRUE(said()) << guessers.readAllStandardError().constData();
    EXPECT_EQ(line, QByteArray("backing off"));
    ASSERT_TRUE(testsupport::waitFor([&] { return server->backingOff(QHostAddress(QStringLiteral("127.0.0.1"))); }));
    EXPECT_EQ(server->pendingLoginChecks(), CFtpUseServer::kLoginChecksPerAddress);

    FtpTestClient owner(server->listeningPort(), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(owner.command(QStringLiteral("USER me")), QStringLiteral("331 Password required for me"));
    owner.sendRaw("PASS right\r\n");
    checks->mayEnd.release(1000);
    EXPECT_EQ(owner.reply(), QStringLiteral("230 User me logged in."));
    EXPECT_EQ(owner.command(QStringLiteral("PWD")), QStringLiteral("257 \"/\" is the current directory."));

    guessers.write("stop\n");
    ASSERT_TRUE(said()) << guessers.readAllStandardError().constData();
    const QList<QByteArray> counts = line.split(' ');
    ASSERT_EQ(counts.size(), 2) << line.constData();
    // None is greeted after the first is refused: each client was greeted
    // once, at its first connection.
    EXPECT_LE(counts[0].toInt(), 16);
    EXPECT_GE(counts[1].toInt(), 1);
    // The guessers end right after their counts, so the wait for that line
    // may already have seen them go (waitForFinished then answers false).
    EXPECT_TRUE(guessers.state() == QProcess::NotRunning || guessers.waitForFinished(testsupport::kHangGuardMs));
    EXPECT_TRUE(testsupport::waitFor([&] { return server->connectionCount() == 1; }));
}

// A guesser that takes a new address of its IPv6 /64 for each guess counts
// as one address, as the gate counts it: once a guess has failed, its /64
// has as many checks pending as one address may, its further guesses are
// refused and the whole /64 backs off. The owner's first login from
// another /64 is checked as soon as the running guess ends, before the
// guesses waiting; an address of the guessers' /64 whose last login
// succeeded is neither bounded nor backing off, and is checked at once.
TEST_F(FtpServer, GuessesFromNewAddressesOfOneSlash64CountAsOneAddress)
{
    auto checks = std::make_shared<HeldChecks>();
    CFtpUseServer::Options options = HeldChecks::ownerOptions(checks);
    options.refusedBackOffMs = 10 * 60 * 1000;
    server.reset();
    startServer(options);
    const ChecksEndThenServerStops stop{checks->mayEnd, server};
    const auto guesser = [](int n) { return QHostAddress(QStringLiteral("2001:db8:0:1::%1").arg(n, 0, 16)); };
    const QHostAddress neighbour(QStringLiteral("2001:db8:0:1::aa"));
    const QHostAddress owner(QStringLiteral("2001:db8:0:2::1"));
    const auto check = [&](const QHostAddress& from, const QString& password) {
        return server->checkLogin(from, QStringLiteral("me"), password);
    };
    const auto answered = [](const std::optional<QFuture<bool>>& future) {
        return future && testsupport::waitFor([&] { return future->isFinished(); });
    };

    // The neighbour has logged in before.
    const auto before = check(neighbour, QStringLiteral("right"));
    ASSERT_TRUE(answered(before));
    EXPECT_TRUE(before->result());

    // The first guess holds the worker; more from new addresses of the
    // /64 wait, none failed yet.
    std::vector<QFuture<bool>> guesses;
    for (int n = 1; n <= 5; ++n) {
        const auto guess = check(guesser(n), QStringLiteral("guess-%1").arg(n));
        ASSERT_TRUE(guess) << n;
        guesses.push_back(*guess);
        if (n == 1) {
            ASSERT_TRUE(testsupport::waitFor([&] { return checks->inCheck.load(); }));
        }
    }
    const auto first = check(owner, QStringLiteral("right"));
    ASSERT_TRUE(first);
    checks->mayEnd.release(1);
    ASSERT_TRUE(answered(first));
    EXPECT_TRUE(first->result());
    EXPECT_EQ(checks->checked().mid(0, 3), (QStringList{"right", "guess-1", "right"}));

    // The /64 has failed and has its checks pending: a guess from yet
    // another of its addresses is refused, and the /64 backs off.
    ASSERT_TRUE(testsupport::waitFor([&] { return checks->inCheck.load(); }));
    EXPECT_FALSE(check(guesser(6), QStringLiteral("guess-6")).has_value());
    server->backOff(guesser(6));
    EXPECT_TRUE(server->backingOff(guesser(7)));
    EXPECT_FALSE(server->backingOff(owner));
    EXPECT_FALSE(server->backingOff(neighbour));

    // The neighbour is checked while a guess holds the worker.
    const int guessed = checks->guessesChecked;
    const auto again = check(neighbour, QStringLiteral("right"));
    ASSERT_TRUE(answered(again));
    EXPECT_TRUE(again->result());
    EXPECT_TRUE(checks->inCheck.load());
    EXPECT_EQ(checks->guessesChecked, guessed);
}

namespace {

// Idle clients from eight addresses take every stranger's place (the second
// argument), each greeted; eight more from each address find none. Then
// the owner logs in with ftplib from another address. Prints the owner's
// replies and how many of the eight times eight had been told anything by
// then; then, after a line on its input, how many of them were told 421
// for the bound, and how many placed clients gave way.
const char kIdleFloodThenOwner[] = R"(
import ftplib, select, socket, sys, time
port, places = int(sys.argv[1]), int(sys.argv[2])
def connect(n):
    s = socket.create_connection(('127.0.0.1', port), timeout=30, source_address=('127.0.1.%d' % (n % 8 + 1), 0))
    return s, s.makefile('rb')
placed = [connect(n) for n in range(places)]
if not all(f.readline().startswith(b'220') for s, f in placed):
    sys.exit('not greeted')
surplus = [connect(n) for n in range(64)]
f = ftplib.FTP()
f.connect('127.0.0.1', port, timeout=30, source_address=('127.0.0.2', 0))
print(f.login('me', 'right'))
print(f.pwd())
f.quit()
print(len(select.select([s for s, f in surplus], [], [], 0)[0]), flush=True)
sys.stdin.readline()
print(sum(f.readline() == b'421 Too many connections; try again later.\r\n' for s, f in surplus))
waiting, gave_way = dict(placed), 0
deadline = time.monotonic() + 30
while not gave_way and time.monotonic() < deadline:
    for s in select.select(list(waiting), [], [], 1)[0]:
        gave_way += waiting.pop(s).readline().startswith(b'421 Too many connections waiting to log in')
print(gave_way)
)";

} // namespace

// Idle clients that fill the strangers' places give way to newcomers; those
// that find no place are held unserved, so that the owner's connection does
// not wait behind them, then told why; guessers from many addresses each
// wait their turn: the owner gets in.
TEST_F(FtpServer, TheOwnerLogsInThroughIdleFloodsAndGuessers)
{
    auto checks = std::make_shared<HeldChecks>();
    auto now = std::make_shared<std::atomic<qint64>>(0);
    CFtpUseServer::Options options = HeldChecks::ownerOptions(checks);
    options.failedLoginWait = [](QObject*, std::function<void()> answer) { answer(); };
    options.refusalHolding = {1000, 1000, 1000, [now] { return now->load(); }};
    server.reset();
    startServer(options);
    struct Release {
        std::shared_ptr<HeldChecks> checks;
        ~Release() { checks->mayEnd.release(1000); }
    } release{checks};

    QProcess flood;
    flood.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kIdleFloodThenOwner),
                                            QString::number(server->listeningPort()),
                                            QString::number(CFtpUseServer::kStrangersMax)});
    ASSERT_TRUE(flood.waitForStarted(testsupport::kHangGuardMs));
    QByteArray line;
    auto said = [&] {
        return testsupport::waitFor([&] { return flood.canReadLine() && !(line = flood.readLine().trimmed()).isEmpty(); });
    };
    ASSERT_TRUE(said()) << flood.readAllStandardError().constData();
    EXPECT_EQ(line, "230 User me logged in.");
    ASSERT_TRUE(said());
    EXPECT_EQ(line, "/");
    ASSERT_TRUE(said());
    EXPECT_EQ(line, "0");
    *now = 2000;
    server->tellDueRefusals();
    flood.write("told\n");
    ASSERT_TRUE(said()) << flood.readAllStandardError().constData();
    EXPECT_EQ(line, "64");
    ASSERT_TRUE(said());
    EXPECT_EQ(line, "1");
    EXPECT_TRUE(flood.state() == QProcess::NotRunning || flood.waitForFinished(testsupport::kHangGuardMs));
    ASSERT_TRUE(testsupport::waitFor([&] { return server->connectionCount() == 0; }));

    // Guessers from 32 addresses, half of which have failed once and half
    // never tried before, each check held: none is refused, and the owner,
    // who logged in just before from his address, is checked at once, while
    // a guess still holds the worker that takes any address.
    std::vector<std::unique_ptr<FtpTestClient>> guessers;
    for (int a = 1; a <= 32; ++a) {
        guessers.push_back(std::make_unique<FtpTestClient>(server->listeningPort(), QStringLiteral("127.0.0.1"),
                                                           QStringLiteral("127.0.2.%1").arg(a)));
        EXPECT_EQ(guessers.back()->command(QStringLiteral("USER me")), QStringLiteral("331 Password required for me"));
    }
    checks->mayEnd.release(16);
    for (int a = 1; a <= 16; ++a)
        EXPECT_EQ(guessers[a - 1]->command(QStringLiteral("PASS first")), QStringLiteral("530 Login incorrect."));
    for (int a = 1; a <= 32; ++a) {
        guessers[a - 1]->sendRaw("PASS again\r\n");
        ASSERT_TRUE(testsupport::waitFor([&] { return server->pendingLoginChecks() == a; })) << a;
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return checks->inCheck.load(); }));
    const int guessed = checks->guessesChecked;
    FtpTestClient owner(server->listeningPort(), QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"));
    EXPECT_EQ(owner.command(QStringLiteral("USER me")), QStringLiteral("331 Password required for me"));
    EXPECT_EQ(owner.command(QStringLiteral("PASS right")), QStringLiteral("230 User me logged in."));
    EXPECT_TRUE(checks->inCheck.load());
    EXPECT_EQ(checks->guessesChecked, guessed);
    EXPECT_EQ(checks->checked().last(), QStringLiteral("right"));
}

namespace {

// Twenty ftplib clients from one address log in, wait for each other, and
// each stores and fetches a file at once. Prints "ok" per client that did.
const char kTwentyAtOnce[] = R"(
import ftplib, io, sys, threading
port = int(sys.argv[1])
ready = threading.Barrier(20, timeout=30)
lock = threading.Lock()
def client(n):
    f = ftplib.FTP()
    f.connect('127.0.0.1', port, timeout=30)
    f.login('me', 'pw')
    ready.wait()
    body = b'%d' % n * 100000
    f.storbinary('STOR file-%d.bin' % n, io.BytesIO(body))
    got = io.BytesIO()
    f.retrbinary('RETR file-%d.bin' % n, got.write)
    f.quit()
    with lock:
        print('ok' if got.getvalue() == body else 'bad', flush=True)
threads = [threading.Thread(target=client, args=(n,)) for n in range(20)]
for t in threads: t.start()
for t in threads: t.join()
)";

} // namespace

TEST_F(FtpServer, TwentyClientsFromOneAddressTransferAtOnce)
{
    // Their logins wait their turn in the login queue, none refused.
    CFtpUseServer::Options options;
    options.user = QStringLiteral("me");
    options.passwordHash = CLockKeyHash::hashKey(QStringLiteral("pw"));
    options.passwordMatches = [](const QString& password, const QString&) { return password == QLatin1String("pw"); };
    server.reset();
    startServer(options);
    const testsupport::ProcessResult run = testsupport::python(QString::fromLatin1(kTwentyAtOnce),
                                                               {QString::number(server->listeningPort())});
    EXPECT_EQ(run.out, QByteArray("ok\n").repeated(20)) << run.err.constData();
}

// With every stranger's place taken by a login waiting its check (two from
// each of many addresses), a stop drops the waiting checks at once and does
// not wait for the one running.
TEST_F(FtpServer, AStopWithTheLoginQueueFullDoesNotWait)
{
    auto checks = std::make_shared<HeldChecks>();
    CFtpUseServer::Options options = HeldChecks::ownerOptions(checks);
    server.reset();
    startServer(options);
    struct Release {
        std::shared_ptr<HeldChecks> checks;
        ~Release() { checks->mayEnd.release(1000); }
    } release{checks};

    const int addresses = CFtpUseServer::kStrangersMax / 2;
    std::vector<std::unique_ptr<FtpTestClient>> guessers;
    for (int a = 0; a < addresses; ++a) {
        for (int i = 0; i < 2; ++i) {
            auto guesser = std::make_unique<FtpTestClient>(server->listeningPort(), QStringLiteral("127.0.0.1"),
                                                           QStringLiteral("127.0.1.%1").arg(a + 1));
            EXPECT_EQ(guesser->command(QStringLiteral("USER me")), QStringLiteral("331 Password required for me"));
            guesser->sendRaw("PASS guess\r\n");
            ASSERT_TRUE(testsupport::waitFor([&] { return server->pendingLoginChecks() == int(guessers.size()) + 1; }));
            guessers.push_back(std::move(guesser));
        }
    }
    ASSERT_TRUE(testsupport::waitFor([&] { return checks->inCheck.load(); }));
    EXPECT_EQ(server->pendingLoginChecks(), CFtpUseServer::kStrangersMax);

    server.reset();
    // The stop returned while the check it did not wait for still runs.
    EXPECT_TRUE(checks->inCheck);
    for (auto& guesser : guessers)
        EXPECT_TRUE(guesser->waitClosed());
    checks->mayEnd.release(1);
    EXPECT_TRUE(testsupport::waitFor([&] { return !checks->inCheck; }));
    // The waiting ones were dropped, never checked.
    EXPECT_EQ(checks->guessesChecked, 1);
}

TEST_F(FtpServer, AnIdleSessionTimesOut)
{
    CFtpUseServer::Options options;
    options.idleTimeoutMs = 200;
    server.reset();
    startServer(options);
    FtpTestClient client(server->listeningPort());
    EXPECT_EQ(client.reply(), QStringLiteral("421 Timeout."));
    EXPECT_TRUE(client.waitClosed());
}

TEST(FtpServerPort, APortInUseIsReported)
{
    QTemporaryDir dir;
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    CFtpUseServer::Options options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    CFtpUseServer server(holder.serverPort(), dir.path(), nullptr, options);
    EXPECT_FALSE(server.isListening());
    EXPECT_FALSE(server.listenError().isEmpty());
}

// A command table that does not map every command to a handler starts no
// server, and says what is wrong.
TEST(FtpServerCommands, ABrokenCommandTableStartsNoServer)
{
    const QByteArray good = testsupport::readFile(CFtpUseServer::commandTablePath());
    ASSERT_TRUE(good.contains("<key>retr</key>"));
    struct Case {
        const char* name;
        std::optional<QByteArray> table; // none: no file
        const char* problem;
    };
    QByteArray unknownHandler = good;
    unknownHandler.replace("doRetr:arguments:", "doFetch:arguments:");
    QByteArray unreached = good;
    unreached.replace("<key>retr</key>\n\t<string>doRetr:arguments:</string>\n", "");
    ASSERT_NE(unreached, good);
    const Case cases[] = {
        {"no file", std::nullopt, "missing or empty"},
        {"damaged file", good.left(good.size() / 2), "missing or empty"},
        {"a handler that does not exist", unknownHandler, "command 'retr' names no handler ('doFetch:arguments:')"},
        {"a handler no command reaches", unreached, "no command reaches 'doRetr:arguments:'"},
    };
    const QString resources = platform::PlatformPaths::resources();
    for (const Case& c : cases) {
        QTemporaryDir bundle;
        ASSERT_TRUE(QDir(bundle.path()).mkpath(QStringLiteral("PubPathResources")));
        if (c.table) {
            ASSERT_TRUE(testsupport::writeFile(bundle.path() + QStringLiteral("/PubPathResources/ftp_commands.plist"), *c.table));
        }
        platform::PlatformPaths::setResources(bundle.path());
        CFtpUseServer::Options options;
        options.listenAddress = QStringLiteral("127.0.0.1");
        const CFtpUseServer server(0, bundle.path(), nullptr, options);
        platform::PlatformPaths::setResources(resources);
        EXPECT_FALSE(server.isListening()) << c.name;
        EXPECT_EQ(server.listeningPort(), 0) << c.name;
        EXPECT_TRUE(server.commandTableProblem().contains(QLatin1String(c.problem)))
            << c.name << ": " << server.commandTableProblem().toStdString();
        EXPECT_TRUE(server.listenError().contains(server.commandTableProblem())) << c.name;
    }
    EXPECT_EQ(CFtpUseConnection::commandTableProblem(CFtpUseServer::loadCommands()), QString());
}

namespace {

// Every path under `root` except the served folder, with file contents.
QStringList ftpDamageOutsideState(const QString& root, const QString& served)
{
    QStringList state;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == served || path.startsWith(served + QLatin1Char('/')))
            continue;
        state << path + QLatin1Char(' ') + QString::fromLatin1(testsupport::readFile(path).toHex());
    }
    state.sort();
    return state;
}

} // namespace

TEST(FtpDamage, RandomlyDamagedCommandsStayInsideAndAnswered)
{
    QTemporaryDir dir;
    const QString served = dir.path() + QStringLiteral("/served");
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("served/sub/deeper")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("beside")));
    ASSERT_TRUE(testsupport::writeFile(dir.path() + QStringLiteral("/secret.txt"), "secret"));
    ASSERT_TRUE(testsupport::writeFile(dir.path() + QStringLiteral("/beside/kept.txt"), "kept"));
    ASSERT_TRUE(testsupport::writeFile(served + QStringLiteral("/sub/a.txt"), "a"));
    ASSERT_TRUE(QFile::link(dir.path(), served + QStringLiteral("/dir-out")));
    const QStringList before = ftpDamageOutsideState(dir.path(), served);

    CFtpUseServer::Options options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    CFtpUseServer server(0, served, nullptr, options);
    ASSERT_TRUE(server.isListening());

    const QStringList valid{
        QStringLiteral("CWD sub"), QStringLiteral("CWD /sub/deeper"), QStringLiteral("CDUP"), QStringLiteral("SIZE sub/a.txt"),
        QStringLiteral("MLST sub/a.txt"), QStringLiteral("MKD sub/new"), QStringLiteral("DELE sub/a.txt"), QStringLiteral("RNFR sub/deeper"),
        QStringLiteral("RNTO sub/moved"), QStringLiteral("PORT 127,0,0,1,4,1"), QStringLiteral("EPRT |1|127.0.0.1|1025|"),
        QStringLiteral("LPRT 4,4,127,0,0,1,2,4,1"), QStringLiteral("TYPE I"), QStringLiteral("OPTS UTF8 ON"), QStringLiteral("MKD 文件/夹"),
    };
    const QStringList pieces{QStringLiteral(".."), QStringLiteral("/"), QStringLiteral("../"), QString(QChar(0)), QStringLiteral(","),
                             QStringLiteral("|"), QStringLiteral("-1"), QStringLiteral("99999999999"), QStringLiteral(" "),
                             QStringLiteral("dir-out"), QStringLiteral("中")};
    const unsigned seed = 20261215;
    std::mt19937 random(seed);
    auto below = [&random](qsizetype n) { return qsizetype(random() % quint32(qMax<qsizetype>(1, n))); };
    auto client = std::make_unique<FtpTestClient>(server.listeningPort());
    const QString noop = QStringLiteral("200 NOOP command successful.");
    for (int run = 0; run < 1500; ++run) {
        QString line = valid[below(valid.size())];
        for (int i = 0, n = 1 + int(below(4)); i < n; ++i) {
            const qsizetype at = 4 + below(line.size() - 3);
            switch (random() % 4) {
            case 0: line.insert(at, pieces[below(pieces.size())]); break;
            case 1: line.insert(at, pieces[below(pieces.size())].repeated(1 + int(below(40)))); break;
            case 2: line.truncate(at); break;
            default: line.remove(at, 1 + below(3)); break;
            }
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << " run " << run << " line " << line.toStdString());
        const QString reply = client->command(line);
        ASSERT_FALSE(reply.isEmpty());
        if (run % 50 == 49) {
            ASSERT_EQ(client->command(QStringLiteral("NOOP")), noop);
            ASSERT_EQ(ftpDamageOutsideState(dir.path(), served), before);
        }
    }
    EXPECT_EQ(client->command(QStringLiteral("NOOP")), noop);
    EXPECT_EQ(ftpDamageOutsideState(dir.path(), served), before);
}
