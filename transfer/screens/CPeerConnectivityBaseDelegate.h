#pragma once

// Told when the connected peers change (on the main thread).
class CPeerConnectivityBaseDelegate {
public:
    virtual ~CPeerConnectivityBaseDelegate() = default;
    virtual void peerIdChangesDo() {}
};
