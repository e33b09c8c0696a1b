/*
 * Picks one IPv4 address out of the device's interface list and reports zero safe-area insets.
 */
#include "foundation/CHardWare.h"

#include "platform/Device.h"

namespace {

// Wireless interfaces are named "wl..." by systemd (wlp2s0) and "wlan0" by
// older systems.
bool isWifiName(const QString& name)
{
    return name.startsWith(QLatin1String("wl"));
}

} // namespace

QString CHardWare::getWifilIpAddressStr()
{
    return getWifilIpAddressStr(platform::Device::ipv4Interfaces());
}

QString CHardWare::getWifilIpAddressStr(const QList<QPair<QString, QString>>& interfaces)
{
    QString answer;
    for (const auto& [name, address] : interfaces) {
        if (address.isEmpty() || address.startsWith(QLatin1String("127.")))
            continue;
        // A later non-Wi-Fi address replaces an earlier one, and only a Wi-Fi match ends the scan:
        // eth0, wlan0, tun0 gives wlan0's address, while eth0, tun0 gives tun0's.
        answer = address;
        if (isWifiName(name))
            break;
    }
    return answer;
}

double CHardWare::safeAreaTop()
{
    return 0;
}

double CHardWare::safeAreaBottom()
{
    return 0;
}
