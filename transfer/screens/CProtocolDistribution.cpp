/*
 * Passes the packet on to CProtocolDisBase and discards its known-or-unknown result.
 */
#include "transfer/screens/CProtocolDistribution.h"

#include "transfer/screens/CProtocolDisBase.h"

void CProtocolDistribution::ns2cProtocolDistribution(const QVariant& peer)
{
    CProtocolDisBase::ns2cProtocolDistribution(peer);
}
