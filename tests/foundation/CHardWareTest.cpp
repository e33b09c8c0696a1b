/*
 * Checks three helpers: the choice of the machine's IPv4 address, MD5 digests of text, and log
 * calls that must have no effect. The address and route functions are fed literal tables, so
 * results do not depend on the host's network, apart from one loose check on the real machine. The
 * digests are compared with fixed values and with Python's hashlib. The log test records files,
 * streams and Qt messages around the calls and expects no difference.
 */
#include "foundation/engine/CHardWare.h"
#include "foundation/engine/CLogFile.h"
#include "foundation/engine/CMd5UseFuncs.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QHostAddress>
#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

TEST(CHardWare, DefaultRouteInterfaceElseFirstAddress)
{
    using List = QList<QPair<QString, QString>>;
    // Three addresses in a fixed order: the default interface decides, and the first entry is the
    // fallback. "wlp2s0" picks the second entry, while "tun0", which is not listed, falls back to
    // docker0's 172.17.0.1. Loopback is passed over even when it is named as the default, and a
    // list with nothing else gives null.
    const List three = {{"docker0", "172.17.0.1"}, {"wlp2s0", "192.168.1.5"}, {"eth0", "10.0.0.2"}};
    const struct {
        List list;
        const char* defaultInterface;
        const char* answer;
    } cases[] = {
        {three, "wlp2s0", "192.168.1.5"},
        {three, "eth0", "10.0.0.2"},
        // No default route, or one through an interface without IPv4.
        {three, "", "172.17.0.1"},
        {three, "tun0", "172.17.0.1"},
        {{{"lo", "127.0.0.1"}, {"eth0", "10.0.0.2"}}, "lo", "10.0.0.2"},
        {{{"lo", "127.0.0.1"}}, "", nullptr},
        {{}, "eth0", nullptr},
    };
    for (const auto& c : cases) {
        const QString got = CHardWare::getWifilIpAddressStr(c.list, QLatin1String(c.defaultInterface));
        if (c.answer)
            EXPECT_EQ(got, QLatin1String(c.answer)) << c.defaultInterface;
        else
            EXPECT_TRUE(got.isNull()) << got.toStdString();
    }
    // This overload reads the real machine, so either null or a well-formed IPv4 address is
    // accepted.
    const QString real = CHardWare::getWifilIpAddressStr();
    EXPECT_TRUE(real.isNull() || QHostAddress(real).protocol() == QAbstractSocket::IPv4Protocol) << real.toStdString();
    EXPECT_EQ(CHardWare::safeAreaTop(), 0);
    EXPECT_EQ(CHardWare::safeAreaBottom(), 0);
}

TEST(CHardWare, DefaultRouteIsTheUpDefaultWithTheLowestMetric)
{
    const QByteArray header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    // Builds one line in the layout of Linux's /proc/net/route, where numbers other than the
    // metric are mostly hexadecimal. Flag 1 means up and 2 means gateway, so "0003" is an active
    // route through a gateway.
    auto row = [](const char* iface, const char* dest, const char* flags, const char* metric, const char* mask) {
        return QByteArray(iface) + "\t" + dest + "\t0101A8C0\t" + flags + "\t0\t0\t" + metric + "\t" + mask
            + "\t0\t0\t0\n";
    };
    // In the first table eth0 has the lower metric, 0, but its destination and mask are not zero,
    // so it is no default route and wlp2s0 wins. In the second both are defaults, and 100 beats
    // 600 although it is listed later.
    const struct {
        QByteArray table;
        const char* answer;
    } cases[] = {
        {header + row("eth0", "0001A8C0", "0001", "0", "00FFFFFF") + row("wlp2s0", "00000000", "0003", "600", "00000000"),
         "wlp2s0"},
        {header + row("wlp2s0", "00000000", "0003", "600", "00000000") + row("eth0", "00000000", "0003", "100", "00000000"),
         "eth0"},
        // A route that is down does not count.
        {header + row("eth0", "00000000", "0002", "0", "00000000"), ""},
        {header, ""},
        {QByteArray(), ""},
        {"garbage\nmore garbage without columns\n", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CHardWare::defaultRouteInterface(c.table), QLatin1String(c.answer)) << c.table.toStdString();
}

TEST(CMd5UseFuncs, LowerCaseHexOfTheUtf8Bytes)
{
    const std::pair<QString, const char*> cases[] = {
        {QString(), "d41d8cd98f00b204e9800998ecf8427e"},
        {QStringLiteral("abc"), "900150983cd24fb0d6963f7d28e17f72"},
        {QStringLiteral("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6"},
    };
    for (const auto& [text, digest] : cases)
        EXPECT_EQ(CMd5UseFuncs::encodePassword(text), QLatin1String(digest)) << text.toStdString();
    // Non-ASCII text is hashed as UTF-8, as Python's hashlib does.
    const QString chinese = QStringLiteral("密码é😀");
    const auto r = testsupport::python(
        QStringLiteral("import hashlib,sys\nsys.stdout.write(hashlib.md5(sys.stdin.buffer.read()).hexdigest())"), {},
        chinese.toUtf8());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(CMd5UseFuncs::encodePassword(chinese), QString::fromLatin1(r.out));
}

namespace {
// Every file and folder under a folder, with its size.
QStringList treeOf(const QString& folder)
{
    // Sorted before returning because QDirIterator promises no order, and two listings are
    // compared for equality. The size in each entry makes a file that has grown show up as a
    // difference.
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries << it.filePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size());
    }
    entries.sort();
    return entries;
}

// Global because Qt's message handler is a plain function pointer, so the lambda installed below
// cannot capture a local counter.
int g_QtMessages = 0;
} // namespace

TEST(CLogFile, EntryPointsTakeAnyArgumentsAndDiscardThem)
{
    const QString home = testsupport::home();
    const QString current = QDir::currentPath();
    const QStringList homeBefore = treeOf(home);
    const QStringList currentBefore = treeOf(current);
    g_QtMessages = 0;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) { ++g_QtMessages; });
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();

    CLogFile::SIMLog("...%@ dealloc", "CBackView");
    CLogFile::ErrorLog(QStringLiteral("failed %1"), 3, 2.5);
    // A null pointer for %s would be undefined in printf, so this call also relies on the
    // arguments never being formatted.
    CLogFile::ErrorLog("%s %d", nullptr, -1);
    const QString message = QStringLiteral("kept");
    CLogFile::ImportLog(message, QByteArray("bytes"), &message);
    CLogFile::ImportLog();

    // Capturing ends and the old handler returns before the first check, so that failure reports
    // reach the real output.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    qInstallMessageHandler(previous);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(g_QtMessages, 0);
    EXPECT_EQ(message, QStringLiteral("kept"));
    EXPECT_EQ(treeOf(home), homeBefore);
    EXPECT_EQ(treeOf(current), currentBefore);
}
