#pragma once
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Facts about the device: the IPv4 address for the transfer servers' links
// and the window's safe-area insets.
class CHardWare {
public:
    // The IPv4 address peers on the local network reach this machine at: the
    // address of the default route's interface, else the first non-loopback
    // IPv4 address; null when there is none.
    static QString getWifilIpAddressStr();
    // The same rule over a list of (interface name, IPv4 address) in
    // interface order and the name of the default route's interface (may be
    // empty).
    static QString getWifilIpAddressStr(const QList<QPair<QString, QString>>& interfaces,
                                        const QString& defaultInterface);
    // The interface of the default IPv4 route with the lowest metric in the
    // text of /proc/net/route; empty when there is none.
    static QString defaultRouteInterface(const QByteArray& routeTable);
    // A desktop window has no safe-area insets.
    static double safeAreaTop();
    static double safeAreaBottom();
};
