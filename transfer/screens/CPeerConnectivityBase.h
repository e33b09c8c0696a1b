#pragma once
#include "platform/core/PeerSession.h"
#include "transfer/engine/COnePeerDatas.h"

#include <QList>
#include <QObject>
#include <QPointer>

class CPeerConnectivityBaseDelegate;
class CPeerBrowserController;
namespace platform {
class ViewController;
}

// The peer session of this device with the records of every file sent to
// and received from each peer. Lives on the main thread.
class CPeerConnectivityBase : public QObject {
    Q_OBJECT
public:
    static inline const QString kServiceType = QStringLiteral("TarnvelServer");

    explicit CPeerConnectivityBase(const platform::PeerNetwork& network = platform::PeerNetwork::fromEnvironment(),
                                   QObject* parent = nullptr);
    ~CPeerConnectivityBase() override;

    // The name other devices list, unless TARNVEL_PEER_NAME names the
    // device: the user, the host and a short mark of the home folder, so
    // that two apps on one machine tell apart ("ann@box · 3f2a").
    static QString deviceName();
    static QString deviceName(const QString& user, const QString& host, const QString& home);

    platform::PeerSession* session() const { return m_Session; }
    const platform::PeerID& peelId() const { return m_Session->myPeerID(); }
    void setTheDelegate(CPeerConnectivityBaseDelegate* delegate) { theDelegate = delegate; }
    CPeerConnectivityBaseDelegate* getTheDelegate() const { return theDelegate; }

    // Advertising; invitations are answered in an alert.
    void serverStart();
    void serverStop();
    bool isOpenServer() const;
    // Presents the list of nearby advertisers, each with an Invite button.
    void clientStart(platform::ViewController* controller);
    void clientStop();

    const QList<platform::PeerID>& connectedPeers() const { return usePeers; }
    bool isInSend() const { return InSendDataNum > 0; }
    bool isInReceive() const { return InReceiveDataNum > 0; }
    QList<COnePeerDatas>& sendDatas() { return m_SendDatas; }
    QList<COnePeerDatas>& receiveDatas() { return m_ReceiveDatas; }
    COnePeerDatas& getOnePeerSendData(const platform::PeerID& peer);
    COnePeerDatas& getOnePeerReceiveData(const platform::PeerID& peer);
    void checkDeleteSendAndRecvDatas();

    bool sendData(const QByteArray& bytes, const QList<platform::PeerID>& toPeers);
    bool sendDataToAll(const QByteArray& bytes);
    // Sends a file under newFolderName + its path below basePath to each
    // peer and records it; false without a session.
    bool sendOneFile(const QString& filePath, const QString& basePath, const QString& newFolderName,
                     const QList<platform::PeerID>& toPeers);

    void addOneSendFileData(const QString& subPath, const QString& fullPath, int state, const platform::PeerID& peerId,
                            platform::PeerProgress* progress);
    void addOneReceiveFileData(const QString& name, const QString& fullPath, int state, const platform::PeerID& peerId,
                               platform::PeerProgress* progress);
    void checkScreenLight();

protected:
    virtual void didReceiveDataFromPeer(const QByteArray& data, const platform::PeerID& peer);
    virtual void didStartReceivingResource(const QString& name, const platform::PeerID& peer,
                                           platform::PeerProgress* progress);
    virtual void didFinishReceivingResource(const QString& name, const platform::PeerID& peer,
                                            const QString& localPath, const QString& error);
    // Where a received resource lands, or empty with the reason.
    virtual QString receiveTarget(const QString& name, qint64 size, QString* error);
    void showInvitation(const platform::PeerID& from, const std::function<void(bool)>& answer);

private:
    void peerChangedState(const platform::PeerID& peer, platform::PeerSession::State state);
    void doRefreshPeerIdChange();
    static COnePeerDatas& peerDatas(QList<COnePeerDatas>& all, const platform::PeerID& peer);
    void addRecord(QList<COnePeerDatas>& all, int& counter, const QString& key, const QString& fullPath, int state,
                   const platform::PeerID& peer, platform::PeerProgress* progress);

    platform::PeerSession* m_Session = nullptr;
    QList<platform::PeerID> usePeers;
    QList<COnePeerDatas> m_ReceiveDatas;
    QList<COnePeerDatas> m_SendDatas;
    int InSendDataNum = 0;
    int InReceiveDataNum = 0;
    CPeerConnectivityBaseDelegate* theDelegate = nullptr;
    QPointer<CPeerBrowserController> browser;
};
