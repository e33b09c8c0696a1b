/*
 * Tells the peer that files were sent and reacts to the same message on arrival. The value 1 under
 * number 4 must match on both sides.
 */
#include "transfer/CNetFileTran.h"

#include "foundation/CFunction.h"
#include "foundation/CUseOpForPubFuncs.h"
#include "transfer/CPeerConConstants.h"
#include "transfer/CPeerConnectivityWithOpIns.h"

void CNetFileTran::sendFileTransFinish()
{
    CPeerConnectivityWithOpIns::packetPrepareIns(peercommand::kFilesSent);
    CPeerConnectivityWithOpIns::packetAddIIns(1, 4);
    CPeerConnectivityWithOpIns::packetSendIns();
}

void CNetFileTran::recvFileTransFinish()
{
    if (CPeerConnectivityWithOpIns::analysisIntIns(4) == 1)
        CUseOpForPubFuncs::openPeerFileStateControllerForRecv(CFunction::getNeedUseViewController());
}
