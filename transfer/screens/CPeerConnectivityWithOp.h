/*
 * Adds a packet writer and a packet reader to the peer session. A packet is begun with
 * packetPrepare, filled by the add calls and handed to the session by one of the send calls; a
 * received one goes to analysisPrepare and is then taken apart by the read calls.
 */
#pragma once
#include "transfer/engine/CPeerConConstants.h"
#include "transfer/engine/CPeerConAnalysisBase.h"
#include "transfer/engine/CPeerConPacketBase.h"
#include "transfer/screens/CPeerConnectivityBase.h"

// The peer session with one packet writer and one packet reader.
class CPeerConnectivityWithOp : public CPeerConnectivityBase {
public:
    using CPeerConnectivityBase::CPeerConnectivityBase;

    // The single reader holds one packet at a time, so finish reading before preparing the next.
    void analysisPrepare(const QByteArray& bytes) { m_Analysis.analysisPrepare(bytes); }
    quint64 analysisInt(int width) { return m_Analysis.analysisInt(width); }
    QString analysisStr() { return m_Analysis.analysisStr(); }
    QByteArray analysisBinary() { return m_Analysis.analysisBinary(); }
    int getCommond() const { return m_Analysis.getCommond(); }
    void packetPrepare(quint16 command) { m_Packet.packetPrepare(command); }
    void packetAddI(quint64 value, int andSize) { m_Packet.packetAddI(value, andSize); }
    bool packetAddS(const QByteArray& bytes) { return m_Packet.packetAddS(bytes); }
    bool packetAddStr(const QString& text) { return m_Packet.packetAddStr(text); }
    // To every connected peer, or to the given ones.
    bool packetSend() { return sendDataToAll(m_Packet.getData()); }
    // The peers given here need not match the connected list that packetSend uses.
    bool packetSendWhos(const QList<platform::PeerID>& peers) { return sendData(m_Packet.getData(), peers); }

private:
    CPeerConPacketBase m_Packet;
    CPeerConAnalysisBase m_Analysis;
};
