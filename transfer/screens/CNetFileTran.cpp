/*
 * Sends and receives one small notice through the static packet functions of
 * CPeerConnectivityWithOpIns, which are called in the order prepare, add, send.
 */
#include "transfer/screens/CNetFileTran.h"

#include "foundation/ui/CFunction.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "transfer/engine/CPeerConConstants.h"
#include "transfer/screens/CPeerConnectivityWithOpIns.h"

void CNetFileTran::sendFileTransFinish()
{
    CPeerConnectivityWithOpIns::packetPrepareIns(peercommand::kFilesSent);
    CPeerConnectivityWithOpIns::packetAddIIns(1, 4);
    CPeerConnectivityWithOpIns::packetSendIns();
}

void CNetFileTran::recvFileTransFinish()
{
    // The argument 4 matches the one used when sending; any value but 1 is ignored.
    if (CPeerConnectivityWithOpIns::analysisIntIns(4) == 1)
        CUseOpForPubFuncs::openPeerFileStateControllerForRecv(CFunction::getNeedUseViewController());
}
