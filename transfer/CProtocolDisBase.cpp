/*
 * Dispatches on the command held by CPeerConnectivityWithOpIns, not on its argument, and returns
 * false for a command it has no case for.
 */
#include "transfer/CProtocolDisBase.h"

#include "transfer/CNetFileTran.h"
#include "transfer/CPeerConConstants.h"
#include "transfer/CPeerConnectivityWithOpIns.h"

bool CProtocolDisBase::ns2cProtocolDistribution(const QVariant&)
{
    switch (CPeerConnectivityWithOpIns::getCommondIns()) {
    case peercommand::kNothing:
        return true;
    case peercommand::kFilesSent:
        CNetFileTran::recvFileTransFinish();
        return true;
    default:
        return false;
    }
}
