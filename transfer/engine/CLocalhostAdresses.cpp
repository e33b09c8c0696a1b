/*
 * Gathers the interface addresses into a map sorted by interface name, posts that map under the
 * key "object", then returns the same map.
 */
#include "transfer/engine/CLocalhostAdresses.h"

#include "platform/core/Device.h"
#include "platform/core/NotificationCenter.h"

QVariantMap CLocalhostAdresses::list()
{
    QVariantMap addresses;
    for (const auto& [name, address] : platform::Device::ipv4Interfaces())
        addresses.insert(name, address);
    platform::NotificationCenter::defaultCenter().post(QString::fromLatin1(kResolvedNotification),
                                                       {{QStringLiteral("object"), addresses}});
    return addresses;
}
