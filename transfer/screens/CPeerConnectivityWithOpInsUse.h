#pragma once
#include "transfer/screens/CPeerConnectivityWithOpIns.h"

// The process-wide peer session that is actually made: it dispatches
// received packets and tells the user about received files.
class CPeerConnectivityWithOpInsUse : public CPeerConnectivityWithOpIns {
    Q_OBJECT
public:
    using CPeerConnectivityWithOpIns::CPeerConnectivityWithOpIns;

    static CPeerConnectivityWithOpIns* createPeerConnectivityWithOpIns(CPeerConnectivityBaseDelegate* delegate);

protected:
    void didReceiveDataFromPeer(const QByteArray& data, const platform::PeerID& peer) override;
    void didFinishReceivingResource(const QString& name, const platform::PeerID& peer, const QString& localPath,
                                    const QString& error) override;
};
