// Randomly damaged FTP command lines over a real socket: the session keeps
// answering and nothing outside the served folder is read, made or changed.
#include "tests/support/TestSupport.h"
#include "tests/transfer/FtpTestClient.h"
#include "transfer/CFtpUseServer.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <random>

namespace {

// Every path under `root` except the served folder, with file contents.
QStringList ftpDamageOutsideState(const QString& root, const QString& served)
{
    QStringList state;
    // Hidden and System bring in dot files and broken links too. Links to folders are listed but
    // not followed, so the walk cannot loop.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The slash matters: comparing with the bare path would also skip a neighbour such as
        // "served-2", and a change there would go unseen.
        if (path == served || path.startsWith(served + QLatin1Char('/')))
            continue;
        // Contents go in as hex, so "secret" becomes 736563726574 and any bytes fit into one
        // string.
        state << path + QLatin1Char(' ') + QString::fromLatin1(testsupport::readFile(path).toHex());
    }
    // The iterator promises no order, and the lists are compared element by element.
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
    // A link inside the served folder that points to its parent. Its name is also among the pieces
    // below, so damaged lines can try to walk out through it.
    ASSERT_TRUE(QFile::link(dir.path(), served + QStringLiteral("/dir-out")));
    const QStringList before = ftpDamageOutsideState(dir.path(), served);

    CFtpUseServer::Options options;
    options.listenAddress = QStringLiteral("127.0.0.1");
    // Port 0 lets the system choose a free one; the client asks listeningPort() for it.
    CFtpUseServer server(0, served, nullptr, options);
    ASSERT_TRUE(server.isListening());

    const QStringList valid{
        QStringLiteral("CWD sub"), QStringLiteral("CWD /sub/deeper"), QStringLiteral("CDUP"), QStringLiteral("SIZE sub/a.txt"),
        QStringLiteral("MLST sub/a.txt"), QStringLiteral("MKD sub/new"), QStringLiteral("DELE sub/a.txt"), QStringLiteral("RNFR sub/deeper"),
        QStringLiteral("RNTO sub/moved"), QStringLiteral("PORT 127,0,0,1,4,1"), QStringLiteral("EPRT |1|127.0.0.1|1025|"),
        QStringLiteral("LPRT 4,4,127,0,0,1,2,4,1"), QStringLiteral("TYPE I"), QStringLiteral("OPTS UTF8 ON"), QStringLiteral("MKD 文件/夹"),
    };
    // Pieces that mean something to a path or an address: parent steps, separators of PORT and
    // EPRT, a NUL, a negative number and one too large for 32 bits.
    const QStringList pieces{QStringLiteral(".."), QStringLiteral("/"), QStringLiteral("../"), QString(QChar(0)), QStringLiteral(","),
                             QStringLiteral("|"), QStringLiteral("-1"), QStringLiteral("99999999999"), QStringLiteral(" "),
                             QStringLiteral("dir-out"), QStringLiteral("中")};
    // Fixed, and the generator's sequence is laid down by the C++ standard, so a failing run
    // number comes back with the same line.
    const unsigned seed = 20261215;
    std::mt19937 random(seed);
    // Gives 0 to n - 1. The lower bound of 1 keeps the modulus from being zero.
    auto below = [&random](qsizetype n) { return qsizetype(random() % quint32(qMax<qsizetype>(1, n))); };
    auto client = std::make_unique<FtpTestClient>(server.listeningPort());
    const QString noop = QStringLiteral("200 NOOP command successful.");
    for (int run = 0; run < 1500; ++run) {
        QString line = valid[below(valid.size())];
        // One to four edits, the number being drawn once before the loop.
        for (int i = 0, n = 1 + int(below(4)); i < n; ++i) {
            // Lies between 4 and the end of the line, so the first four characters survive and the
            // server still sees a command. For "CWD sub", 7 long, that is 4 to 7; for "CDUP" it is
            // 4, where an insertion appends and a cut changes nothing.
            const qsizetype at = 4 + below(line.size() - 3);
            switch (random() % 4) {
            case 0: line.insert(at, pieces[below(pieces.size())]); break;
            case 1: line.insert(at, pieces[below(pieces.size())].repeated(1 + int(below(40)))); break;
            case 2: line.truncate(at); break;
            default: line.remove(at, 1 + below(3)); break;
            }
        }
        SCOPED_TRACE(testing::Message() << "seed " << seed << " run " << run << " line " << line.toStdString());
        // Any reply will do, an error included, because earlier lines may have moved or deleted
        // what this one names.
        const QString reply = client->command(line);
        ASSERT_FALSE(reply.isEmpty());
        // Runs 49, 99 and so on. NOOP must get exactly its own answer: one reply too many or too
        // few to an earlier line would shift the pairing and show up here.
        if (run % 50 == 49) {
            ASSERT_EQ(client->command(QStringLiteral("NOOP")), noop);
            ASSERT_EQ(ftpDamageOutsideState(dir.path(), served), before);
        }
    }
    EXPECT_EQ(client->command(QStringLiteral("NOOP")), noop);
    EXPECT_EQ(ftpDamageOutsideState(dir.path(), served), before);
}
