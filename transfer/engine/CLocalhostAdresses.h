#pragma once
#include <QVariantMap>

// The IPv4 addresses of this machine's interfaces.
class CLocalhostAdresses {
public:
    static constexpr const char* kResolvedNotification = "ResolvedLocalhostAdressesNotification";
    // Interface name -> dotted address (a later address of an interface
    // replaces an earlier one), also posted as the notification's object.
    static QVariantMap list();
};
