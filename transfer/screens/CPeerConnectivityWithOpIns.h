#pragma once
#include "transfer/screens/CPeerConnectivityWithOp.h"

#include <memory>

// The process-wide peer session, reached through class methods. Without
// it the packet operations do nothing, reads give 0 or null and the
// command is -1.
class CPeerConnectivityWithOpIns : public CPeerConnectivityWithOp {
    Q_OBJECT
public:
    using CPeerConnectivityWithOp::CPeerConnectivityWithOp;

    static CPeerConnectivityWithOpIns* createPeerConnectivityWithOpIns(CPeerConnectivityBaseDelegate* delegate);
    static CPeerConnectivityWithOpIns* getPeerConnectivityWithOpIns();
    // Stores the instance only when none is stored (takes it either way).
    static void setPeerconnectivityOpIns(CPeerConnectivityWithOpIns* connection);
    static void setPeerConnectivityOpInsDelegate(CPeerConnectivityBaseDelegate* delegate);
    static void clearPeerConnectivityOpInsDelegate();
    // Clears the delegate only when it is still this one.
    static void clearPeerConnectivityOpInsDelegate(CPeerConnectivityBaseDelegate* delegate);
    static void clearPeerConnectivityWithOpIns();

    static void analysisPrepareIns(const QByteArray& bytes);
    static quint64 analysisIntIns(int width);
    static QString analysisStrIns();
    static QByteArray analysisBinaryIns();
    static int getCommondIns();
    static void packetPrepareIns(quint16 command);
    static void packetAddIIns(quint64 value, int andSize);
    static void packetAddStrIns(const QString& text);
    static bool packetSendIns();
};
