/*
 * Forwards to CProtocolDisBase and drops its result.
 */
#include "transfer/CProtocolDistribution.h"

#include "transfer/CProtocolDisBase.h"

void CProtocolDistribution::ns2cProtocolDistribution(const QVariant& peer)
{
    CProtocolDisBase::ns2cProtocolDistribution(peer);
}
