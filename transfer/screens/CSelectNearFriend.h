#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"
#include "transfer/screens/CPeerConnectivityBaseDelegate.h"
#include "transfer/screens/CSelectNearFriendDelegate.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <memory>

class CNearConnectionControls;
class CPeerConnectivityBase;
namespace platform {
class Button;
class Label;
class Switch;
}

// The connected nearby devices with check marks, above them the controls
// of the connection (advertising, Invite, Disconnect, the transfer-state
// page). "Send" hands the chosen devices to the delegate and then tells
// every peer that files come; with none chosen it does nothing.
class CSelectNearFriend : public CBaseViewControllerForTableView, public CPeerConnectivityBaseDelegate {
    Q_OBJECT
public:
    static CSelectNearFriend* createSelectNearFriend(CSelectNearFriendDelegate* delegate,
                                                     CPeerConnectivityBase* peerConnectivity);
    // A picker that sends the files (each named newFolderName + its path
    // below basePath) to the chosen devices and closes.
    static CSelectNearFriend* createSelectNearFriendForFiles(const QStringList& files, const QString& basePath,
                                                             const QString& newFolderName);
    CSelectNearFriend(CSelectNearFriendDelegate* delegate, CPeerConnectivityBase* peerConnectivity,
                      QObject* parent = nullptr);
    ~CSelectNearFriend() override;

    void viewDidLoad() override;
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return false; }
    void viewWillLayoutSubviews() override;

    void send();
    void selectOrCancelAll();
    void invertSelect();
    void serverSwitchChange();
    void startButtonClick();
    void stopButtonClick();
    void fileTransState();
    void peerIdChangesDo() override;
    QList<platform::PeerID> selectedPeers() const;
    bool isOnePeerSelect(const platform::PeerID& peer) const { return m_SelectState.value(peer.uid); }

    platform::Switch* m_ServerSwitch() const;
    platform::Button* m_ClientToServerButton() const;
    platform::Button* m_StopClientToServerButton() const;
    platform::Button* m_FileTransStateButton() const;
    platform::Label* m_OpenNoteLabel() const { return m_OpenNote; }
    platform::Label* m_ServerNoteLabel() const { return m_ServerNote; }
    platform::Label* m_ClientNoteLabel() const { return m_ClientNote; }

private:
    void reloadTable();

    CSelectNearFriendDelegate* m_SelectNearFriendDelegate = nullptr;
    std::unique_ptr<CSelectNearFriendDelegate> m_OwnedDelegate;
    QPointer<CPeerConnectivityBase> m_PeerConnnectivity;
    QHash<QString, bool> m_SelectState;
    CNearConnectionControls* m_Controls = nullptr;
    QWidget* m_ControlsView = nullptr;
    platform::Label* m_OpenNote = nullptr;
    platform::Label* m_ServerNote = nullptr;
    platform::Label* m_ClientNote = nullptr;
    QWidget* m_BottomBar = nullptr;
    // Shown over the list while no device is connected.
    platform::Label* m_NoPeerNote = nullptr;
};
