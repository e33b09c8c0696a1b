/*
 * Collects the device's IPv4 addresses keyed by interface name, posts them as a notification and
 * returns the same map, even when it is empty.
 */
#include "transfer/CLocalhostAdresses.h"

#include "platform/Device.h"
#include "platform/NotificationCenter.h"

QVariantMap CLocalhostAdresses::list()
{
    QVariantMap addresses;
    for (const auto& [name, address] : platform::Device::ipv4Interfaces())
        addresses.insert(name, address);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kResolvedNotification),
                                                       {{QStringLiteral("object"), addresses}});
    return addresses;
}
