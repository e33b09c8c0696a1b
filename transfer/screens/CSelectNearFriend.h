#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"
#include "transfer/screens/CPeerConnectivityBaseDelegate.h"
#include "transfer/screens/CSelectNearFriendDelegate.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <memory>

class CPeerConnectivityBase;
namespace platform {
class Button;
class Label;
}

// The connected nearby devices with check marks; "Send" hands the chosen
// ones (perhaps none) to the delegate and then, when there were any, tells
// every peer that files come.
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
    void startButtonClick();
    void peerIdChangesDo() override;
    QList<platform::PeerID> selectedPeers() const;
    bool isOnePeerSelect(const platform::PeerID& peer) const { return m_SelectState.value(peer.uid); }

private:
    void reloadTable();

    CSelectNearFriendDelegate* m_SelectNearFriendDelegate = nullptr;
    std::unique_ptr<CSelectNearFriendDelegate> m_OwnedDelegate;
    QPointer<CPeerConnectivityBase> m_PeerConnnectivity;
    QHash<QString, bool> m_SelectState;
    QWidget* m_BottomBar = nullptr;
    platform::Label* m_OpenNoteLabel = nullptr;
};
