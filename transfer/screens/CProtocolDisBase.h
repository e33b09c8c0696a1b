#pragma once
#include <QVariant>

// Runs the command of the packet in the process-wide reader.
class CProtocolDisBase {
public:
    // True when the command is known.
    static bool ns2cProtocolDistribution(const QVariant& peer);
};
