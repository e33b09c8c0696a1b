/*
 * Switches on the command held by the shared connection class, not on the argument: kNothing
 * counts as known without any action, and kFilesSent goes on to CNetFileTran.
 */
#include "transfer/screens/CProtocolDisBase.h"

#include "transfer/screens/CNetFileTran.h"
#include "transfer/engine/CPeerConConstants.h"
#include "transfer/screens/CPeerConnectivityWithOpIns.h"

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
