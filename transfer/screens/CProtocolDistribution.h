#pragma once
#include <QVariant>

// Where received peer packets go; unknown commands are dropped.
class CProtocolDistribution {
public:
    static void ns2cProtocolDistribution(const QVariant& peer);
};
