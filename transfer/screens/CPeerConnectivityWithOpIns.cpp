/*
 * Keeps one peer session for the whole process and forwards static calls to it. Callers create or
 * store the instance first, then build, send and read packets through the forwarding methods,
 * which share its one writer and one reader. Each of them tests for the instance, so they may be
 * called before creation and after clearing.
 */
#include "transfer/screens/CPeerConnectivityWithOpIns.h"

#include "transfer/screens/CPeerConnectivityBaseDelegate.h"

namespace {

// Returns a reference to the stored pointer, so callers can assign through it as well as read it.
CPeerConnectivityWithOpIns*& peerInstance()
{
    static CPeerConnectivityWithOpIns* instance = nullptr;
    return instance;
}

} // namespace

CPeerConnectivityWithOpIns* CPeerConnectivityWithOpIns::createPeerConnectivityWithOpIns(
    CPeerConnectivityBaseDelegate* delegate)
{
    // An existing instance is kept, whatever its subclass, and just gets the new delegate.
    if (!peerInstance())
        peerInstance() = new CPeerConnectivityWithOpIns;
    peerInstance()->setTheDelegate(delegate);
    return peerInstance();
}

CPeerConnectivityWithOpIns* CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns()
{
    return peerInstance();
}

void CPeerConnectivityWithOpIns::setPeerconnectivityOpIns(CPeerConnectivityWithOpIns* connection)
{
    // Ownership passes to this call: a second instance is deleted, so the caller must not use its
    // pointer afterwards. Passing the stored instance again changes nothing.
    if (!peerInstance())
        peerInstance() = connection;
    else if (connection != peerInstance())
        delete connection;
}

void CPeerConnectivityWithOpIns::setPeerConnectivityOpInsDelegate(CPeerConnectivityBaseDelegate* delegate)
{
    if (peerInstance())
        peerInstance()->setTheDelegate(delegate);
}

void CPeerConnectivityWithOpIns::clearPeerConnectivityOpInsDelegate()
{
    setPeerConnectivityOpInsDelegate(nullptr);
}

void CPeerConnectivityWithOpIns::clearPeerConnectivityOpInsDelegate(CPeerConnectivityBaseDelegate* delegate)
{
    // A screen that closes late thus cannot remove the delegate that a newer screen has set.
    if (peerInstance() && peerInstance()->getTheDelegate() == delegate)
        peerInstance()->setTheDelegate(nullptr);
}

void CPeerConnectivityWithOpIns::clearPeerConnectivityWithOpIns()
{
    delete peerInstance();
    // Without this reset the forwarding methods would use the deleted object, and no new instance
    // could be created.
    peerInstance() = nullptr;
}

void CPeerConnectivityWithOpIns::analysisPrepareIns(const QByteArray& bytes)
{
    if (peerInstance())
        peerInstance()->analysisPrepare(bytes);
}

quint64 CPeerConnectivityWithOpIns::analysisIntIns(int width)
{
    return peerInstance() ? peerInstance()->analysisInt(width) : 0;
}

QString CPeerConnectivityWithOpIns::analysisStrIns()
{
    return peerInstance() ? peerInstance()->analysisStr() : QString();
}

QByteArray CPeerConnectivityWithOpIns::analysisBinaryIns()
{
    return peerInstance() ? peerInstance()->analysisBinary() : QByteArray();
}

int CPeerConnectivityWithOpIns::getCommondIns()
{
    return peerInstance() ? peerInstance()->getCommond() : -1;
}

void CPeerConnectivityWithOpIns::packetPrepareIns(quint16 command)
{
    if (peerInstance())
        peerInstance()->packetPrepare(command);
}

void CPeerConnectivityWithOpIns::packetAddIIns(quint64 value, int andSize)
{
    if (peerInstance())
        peerInstance()->packetAddI(value, andSize);
}

void CPeerConnectivityWithOpIns::packetAddStrIns(const QString& text)
{
    if (peerInstance())
        peerInstance()->packetAddStr(text);
}

bool CPeerConnectivityWithOpIns::packetSendIns()
{
    return peerInstance() && peerInstance()->packetSend();
}
