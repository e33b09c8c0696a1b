#pragma once
#include "files/screens/COnePathAllFolderController.h"
#include "foundation/shell/CBaseMainControllerForGroupTableView.h"
#include "transfer/screens/CPeerConnectivityBaseDelegate.h"

#include <QHash>
#include <QPointer>
#include <QStringList>

class QAbstractButton;
namespace platform {
class Button;
class Switch;
}

// The nearby-friends tab: advertising on or off, inviting other devices,
// the connected devices, sending files and the transfer-state page.
class CBluetoothFriend : public CBaseMainControllerForGroupTableView,
                         public CPeerConnectivityBaseDelegate,
                         public COnePathAllFolderControllerDelegate {
    Q_OBJECT
public:
    static CBluetoothFriend* createBluetoothFriendController();
    explicit CBluetoothFriend(QObject* parent = nullptr);
    ~CBluetoothFriend() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void changeTextColor() override;
    void changeLanguage() override;

    int numberOfSectionsInTableView(platform::TableView*) override { return 2; }
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    qreal heightForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    QString titleForHeaderInSection(platform::TableView* tableView, int section) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;

    void serverSwitchChange();
    void startButtonClick();
    void stopButtonClick();
    void fileTransState();
    void sendFiles();
    void chooseOnePath(const QString& fullPath) override;
    void peerIdChangesDo() override;

    platform::Switch* serverSwitch() const { return m_ServerSwitch; }
    platform::Button* disconnectButton() const { return m_StopClientToServerButton; }
    QString saveFullPath() const { return m_SaveFullPath; }

private:
    void placeControls();
    void reloadTable();
    void makeTexts();

    platform::Switch* m_ServerSwitch = nullptr;
    QWidget* m_ClientControllerView = nullptr;
    platform::Button* m_ClientToServerButton = nullptr;
    platform::Button* m_StopClientToServerButton = nullptr;
    // Disconnect serves while the page is no server, and on either side
    // while a link is up.
    void updateDisconnectButton();
    platform::Button* m_FileTransStateButton = nullptr;
    QStringList m_ControllerCellValues;
    QString m_SaveFullPath;
};
