#include "foundation/CHardWare.h"
#include "foundation/CLogFile.h"

#include <QHostAddress>

#include <gtest/gtest.h>

TEST(CHardWare, WifiAddressElseLastInterface)
{
    using List = QList<QPair<QString, QString>>;
    const std::pair<List, const char*> cases[] = {
        {{{"eth0", "10.0.0.2"}, {"wlan0", "192.168.1.5"}, {"docker0", "172.17.0.1"}}, "192.168.1.5"},
        {{{"wlp2s0", "192.168.7.9"}, {"wlan1", "192.168.8.1"}}, "192.168.7.9"},
        // Wi-Fi off: the cellular-like or wired interface answers.
        {{{"wwan0", "100.64.3.4"}}, "100.64.3.4"},
        {{{"eth0", "10.0.0.2"}, {"docker0", "172.17.0.1"}}, "172.17.0.1"},
        {{{"lo", "127.0.0.1"}}, nullptr},
        {{}, nullptr},
    };
    for (const auto& [list, answer] : cases) {
        const QString got = CHardWare::getWifilIpAddressStr(list);
        if (answer)
            EXPECT_EQ(got, QLatin1String(answer));
        else
            EXPECT_TRUE(got.isNull()) << got.toStdString();
    }
    const QString real = CHardWare::getWifilIpAddressStr();
    EXPECT_TRUE(real.isNull() || QHostAddress(real).protocol() == QAbstractSocket::IPv4Protocol) << real.toStdString();
    EXPECT_EQ(CHardWare::safeAreaTop(), 0);
    EXPECT_EQ(CHardWare::safeAreaBottom(), 0);
}

TEST(CLogFile, EntryPointsTakeAnyArgumentsAndDiscardThem)
{
    CLogFile::SIMLog("...%@ dealloc", "CBackView");
    CLogFile::ErrorLog(QStringLiteral("failed %1"), 3, 2.5);
    CLogFile::ImportLog();
}
