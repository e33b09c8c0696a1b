// Clients may not give a new entry the name of one of the app's partial
// files (the next start would remove it), and names close to those are
// kept like any other: curl on the Wi-Fi transfer, ftplib on the FTP server.
#include "tests/support/TestSupport.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/PartialFile.h"
#include "tests/transfer/TransferTestServer.h"
#include "transfer/engine/CFtpUseServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A reserved name has twelve characters between the "upload-" prefix and ".part"; kLookAlike has
// six. The tests below treat that length, not the prefix or the ending, as what separates a
// refused name from a kept one.
const QString kReserved = QStringLiteral(".tarnvel-upload-ABCDEFGHIJKL.part");
// Made by no writer of the app: a user's file.
const QString kLookAlike = QStringLiteral(".tarnvel-upload-abcdef.part");

// Looks the text up anew on each call, so it follows the language set last. The FTP test switches
// language between rounds and would compare against a stale message if this were a constant.
QString reservedText()
{
    return CLanguageManager::getGlobalValueByKey(QStringLiteral("fileNameReserved"));
}

// What a start finds and sweeps: the look-alikes stay.
bool sweptLaterStays(const QString& folder)
{
    // Listed before the wait and the sweep, so the comparison at the end covers whatever the sweep
    // did to the folder.
    const QStringList before = testsupport::entriesBelow(folder);
    // The sweep is handed the current time, so the look-alike must already be older than that;
    // otherwise its survival could be put down to its age instead of its name. At 100 s and
    // 5,000,000 ns the limit is 100005 - 1 = 100004 ms, so a file changed at 100003 passes and one
    // changed at 100004 waits for another turn.
    if (!testsupport::waitFor([&] {
            const struct timespec now = platform::PartialFile::now();
            return QFileInfo(folder + QLatin1Char('/') + kLookAlike).metadataChangeTime().toMSecsSinceEpoch()
                < qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 - 1;
        }))
        return false;
    // The && makes the second listing happen after the sweep. The count alone would miss a file
    // that vanished without being counted.
    return platform::PartialFile::sweep(folder, platform::PartialFile::now()).removed == 0
        && testsupport::entriesBelow(folder) == before;
}

} // namespace

TEST(PartialNames, TheTransferPageRefusesThemWithAMessage)
{
    // Set before any request, because the expected text and the refusal both depend on the
    // language chosen here.
    CLanguageManager::setGlobalLanguageType(2);
    TransferTestServer server;
    ASSERT_TRUE(server.isRunning());
    const QString local = server.outside() + QStringLiteral("/local.txt");
    ASSERT_TRUE(testsupport::writeFile(local, "mine"));
    // With -w, curl prints a line break and the status code after the body, so one output string
    // carries both. A refusal reads as the message followed by "\n400", a success ends in "\n200".
    auto upload = [&](const QStringList& fields) {
        QStringList args{QStringLiteral("-w"), QStringLiteral("\n%{http_code}")};
        for (const QString& f : fields)
            args << QStringLiteral("-F") << f;
        return server.curl(args << server.url(QStringLiteral("/")));
    };
    // By the name field, and by the file's own name; into a sub-folder too.
    ASSERT_TRUE(QDir().mkpath(server.file(QStringLiteral("sub"))));
    // The second entry sends no name field, so the reserved name can come only from the file
    // part's own filename. The third needs "sub" to exist beforehand, or a missing folder could be
    // the reason for the refusal.
    const QStringList refused[] = {
        {QStringLiteral("name=") + kReserved, QStringLiteral("file=@") + local},
        {QStringLiteral("file=@%1;filename=%2").arg(local, kReserved)},
        {QStringLiteral("name=sub/") + kReserved, QStringLiteral("file=@") + local},
    };
    for (const QStringList& fields : refused) {
        SCOPED_TRACE(fields.join(QLatin1Char(' ')).toStdString());
        const testsupport::ProcessResult r = upload(fields);
        EXPECT_EQ(QString::fromUtf8(r.out), reservedText() + QStringLiteral("\n400"));
        // Checked after each attempt, not once at the end, so a file left behind is reported with
        // the fields that caused it.
        EXPECT_EQ(testsupport::entriesBelow(server.folder()), QStringList{QStringLiteral("sub")});
    }
    // The same name field that was refused above now takes the look-alike, so the refusal is tied
    // to the exact form of the name and not to the field or the leading dot.
    EXPECT_TRUE(upload({QStringLiteral("name=") + kLookAlike, QStringLiteral("file=@") + local}).out.endsWith("\n200"));
    EXPECT_EQ(testsupport::readFile(server.file(kLookAlike)), "mine");

    // A new folder, from the page's form; nothing is made of the name.
    {
        // Here the command and the key sit in the first string of the pair and the new folder's
        // name in the second, so the name reaches the server by another road than in the uploads.
        const QByteArray body = multipartBody("zz", {{"_method=createdir&__filename=", kReserved.toUtf8()}});
        // Written by hand instead of through curl so that the status line, the header and the end
        // of the body can be compared byte for byte. Content-Length is taken from the finished
        // body, and "Connection: close" lets the reply end with the connection.
        const QByteArray reply = server.raw("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                                            "Content-Type: multipart/form-data; boundary=zz\r\nContent-Length: "
                                            + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        EXPECT_TRUE(reply.startsWith("HTTP/1.1 400 ")) << reply.constData();
        EXPECT_TRUE(reply.contains("Content-Type: text/plain; charset=utf-8\r\n")) << reply.constData();
        // The blank line right before the message and nothing after it means the body is the plain
        // text alone, without a page around it.
        EXPECT_TRUE(reply.endsWith("\r\n\r\n" + reservedText().toUtf8())) << reply.constData();
    }
    EXPECT_EQ(testsupport::entriesBelow(server.folder()), (QStringList{kLookAlike, QStringLiteral("sub")}));
    EXPECT_TRUE(sweptLaterStays(server.folder()));
}

TEST(PartialNames, TheFtpServerRefusesThemInBothLanguages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(testsupport::writeFile(dir.filePath(QStringLiteral("mine.txt")), "mine"));
    CFtpUseServer::Options options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    // Port 0 lets the system pick a free port, so parallel runs don't collide. The chosen one is
    // read back below and passed to the script.
    CFtpUseServer server(0, dir.path(), nullptr, options);
    ASSERT_TRUE(server.isListening());
    // Each command's reply code and text (after the name), as ftplib sees it.
    const QString script = QStringLiteral(R"(
import ftplib, io, sys
sys.stdout.reconfigure(encoding='utf-8')
reserved, alike = sys.argv[2], sys.argv[3]
ftp = ftplib.FTP(encoding='gb18030')
ftp.connect('127.0.0.1', int(sys.argv[1]), timeout=30)
ftp.login()
def attempt(run):
    try:
        return run()[:3]
    except ftplib.error_perm as e:
        return str(e)
for run in (lambda: ftp.storbinary('STOR ' + reserved, io.BytesIO(b'x')),
            lambda: ftp.mkd(reserved),
            lambda: ftp.mkd('new/' + reserved),
            lambda: ftp.rename('mine.txt', reserved),
            lambda: ftp.storbinary('STOR ' + alike, io.BytesIO(b'alike'))):
    print(attempt(run))
ftp.quit()
)");
    const QString port = QString::number(server.listeningPort());
    // The server is already listening when the language changes, so both rounds pass only if the
    // text is looked up per reply. The rounds share one folder: the second STOR of the look-alike
    // writes over the first, which keeps the expected listing the same.
    for (const int language : {2, 1}) {
        CLanguageManager::setGlobalLanguageType(language);
        SCOPED_TRACE(language);
        const testsupport::ProcessResult r = testsupport::python(script, {port, kReserved, kLookAlike});
        ASSERT_EQ(r.exitCode, 0) << r.err.constData();
        const QString refusal = QStringLiteral("553 %1: %2").arg(kReserved, reservedText());
        const QString newRefusal = QStringLiteral("553 new/%1: %2").arg(kReserved, reservedText());
        // The script prints one line per command: the whole error text for a refusal, the first
        // three characters of the reply for a success, hence the bare "226". The refusal repeats
        // the path as the client sent it, so the nested folder shows up with its "new/".
        EXPECT_EQ(QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                  (QStringList{refusal, refusal, newRefusal, refusal, QStringLiteral("226")}));
        // "mine.txt" is still here because the rename was refused at its target, and there is no
        // "new" because the refused nested folder left no parent behind.
        EXPECT_EQ(testsupport::entriesBelow(dir.path()), (QStringList{kLookAlike, QStringLiteral("mine.txt")}));
        EXPECT_EQ(testsupport::readFile(dir.filePath(kLookAlike)), "alike");
    }
    // The language is global to the process, so it is put back before other tests read it; the
    // loop ended on the other one.
    CLanguageManager::setGlobalLanguageType(2);
    EXPECT_TRUE(sweptLaterStays(dir.path()));
}
