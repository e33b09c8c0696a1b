#pragma once
#include "platform/core/PeerSession.h"

#include <QList>

class CSelectNearFriend;

class CSelectNearFriendDelegate {
public:
    virtual ~CSelectNearFriendDelegate() = default;
    // The chosen connected devices; dismissing the picker is the delegate's.
    virtual void sendToPeers(const QList<platform::PeerID>& peers, CSelectNearFriend* theSelf) = 0;
};
