#pragma once
#include <QList>
#include <QPair>
#include <QString>

// Facts about the device: the Wi-Fi IPv4 address for the transfer servers'
// links and the window's safe-area insets.
class CHardWare {
public:
    // The IPv4 address of the Wi-Fi interface, else of the last non-loopback
    // IPv4 interface; null when there is none.
    static QString getWifilIpAddressStr();
    // The same rule over a list of (interface name, IPv4 address) in
    // interface order.
    static QString getWifilIpAddressStr(const QList<QPair<QString, QString>>& interfaces);
    // A desktop window has no safe-area insets.
    static double safeAreaTop();
    static double safeAreaBottom();
};
