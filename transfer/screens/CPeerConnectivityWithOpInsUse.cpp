/*
 * Creates the shared session as this subclass and reacts to what arrives. A received packet is
 * loaded into the reader and then dispatched; a received file is recorded by the base class before
 * the user is notified.
 */
#include "transfer/screens/CPeerConnectivityWithOpInsUse.h"

#include "appearance/CNotifyController.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForBaseAll.h"

CPeerConnectivityWithOpIns* CPeerConnectivityWithOpInsUse::createPeerConnectivityWithOpIns(
    CPeerConnectivityBaseDelegate* delegate)
{
    // The instance has to be stored before the delegate is set, because the delegate call does
    // nothing without one.
    if (!getPeerConnectivityWithOpIns())
        setPeerconnectivityOpIns(new CPeerConnectivityWithOpInsUse);
    setPeerConnectivityOpInsDelegate(delegate);
    return getPeerConnectivityWithOpIns();
}

void CPeerConnectivityWithOpInsUse::didReceiveDataFromPeer(const QByteArray& data, const platform::PeerID& peer)
{
    // One packet is read whole before the next is prepared.
    analysisPrepare(data);
    // Only the peer's uid is passed on; the packet's content stays in the reader.
    CUseOpForBaseAll::ns2cProtocolDistribution(QVariant(peer.uid));
}

void CPeerConnectivityWithOpInsUse::didFinishReceivingResource(const QString& name, const platform::PeerID& peer,
                                                               const QString& localPath, const QString& error)
{
    CPeerConnectivityWithOpIns::didFinishReceivingResource(name, peer, localPath, error);
    const QString key = error.isEmpty() ? QStringLiteral("receiveFile") : QStringLiteral("receiveFileFail");
    CNotifyController::notify(CLanguageManager::getGlobalValueByKey(key).arg(name));
}
