/*
 * Picks the IPv4 address to offer to peers by joining two sources, the device's interface list and
 * the kernel's routing table. The overload without arguments gathers both and hands them on as
 * plain data, so the choice and the table parsing touch no system state themselves. The safe-area
 * insets are constants here.
 */
#include "foundation/engine/CHardWare.h"

#include "platform/core/Device.h"

#include <QFile>

#include <climits>

QString CHardWare::getWifilIpAddressStr()
{
    QFile routes(QStringLiteral("/proc/net/route"));
    // Stays empty when the file cannot be opened; the parser then finds no route and the choice
    // falls to the first usable address.
    QByteArray table;
    if (routes.open(QIODevice::ReadOnly))
        table = routes.readAll();
    return getWifilIpAddressStr(platform::Device::ipv4Interfaces(), defaultRouteInterface(table));
}

QString CHardWare::getWifilIpAddressStr(const QList<QPair<QString, QString>>& interfaces,
                                        const QString& defaultInterface)
{
    QString first;
    for (const auto& [name, address] : interfaces) {
        if (address.isEmpty() || address.startsWith(QLatin1String("127.")))
            continue;
        if (!defaultInterface.isEmpty() && name == defaultInterface)
            return address;
        // Only a fallback: the loop goes on, since the default route's interface may come later in
        // the list.
        if (first.isNull())
            first = address;
    }
    return first;
}

QString CHardWare::defaultRouteInterface(const QByteArray& routeTable)
{
    // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
    constexpr uint kRouteUp = 0x1;
    QString best;
    uint bestMetric = UINT_MAX;
    const QList<QByteArray> lines = routeTable.split('\n');
    // Starts at 1 to skip the heading line. The empty piece after the last newline has too few
    // fields and is skipped below.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines.at(i).simplified().split(' ');
        if (f.size() < 8)
            continue;
        bool ok = false;
        // A default route has destination and mask both zero. "eth0 00000000 0101A8C0 0003 0 0 100
        // 00000000" passes: flags 3 include bit 1, and the metric is 100.
        const uint destination = f.at(1).toUInt(&ok, 16);
        if (!ok || destination != 0)
            continue;
        const uint flags = f.at(3).toUInt(&ok, 16);
        if (!ok || !(flags & kRouteUp))
            continue;
        const uint mask = f.at(7).toUInt(&ok, 16);
        if (!ok || mask != 0)
            continue;
        const uint metric = f.at(6).toUInt(&ok, 10);
        if (!ok)
            continue;
        // The strict comparison keeps the earlier line when two metrics are equal.
        if (metric < bestMetric) {
            bestMetric = metric;
            best = QString::fromLocal8Bit(f.at(0));
        }
    }
    return best;
}

double CHardWare::safeAreaTop()
{
    return 0;
}

double CHardWare::safeAreaBottom()
{
    return 0;
}
