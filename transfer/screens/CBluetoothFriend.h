/*
 * Declares a page that is at once a table controller and the delegate of three helpers: the peer
 * connection, the popup menus and the folder chooser. Their callbacks arrive through
 * peerIdChangesDo, buttonClickIndex with closePopupPanelView, and chooseOnePath. The view-related
 * pointers stay null until loadView, while the menus exist only as long as they are open.
 */
#pragma once
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CPopupPanelView.h"
#include "appearance/CPopupPanelViewDelegate.h"
#include "files/screens/COnePathAllFolderController.h"
#include "foundation/shell/CBaseMainControllerForGroupTableView.h"
#include "transfer/screens/CPeerConnectivityBaseDelegate.h"

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QStringList>

class CNearConnectionControls;
namespace platform {
class BarButtonItem;
class Button;
class Switch;
}

// The nearby-friends tab: advertising on or off, inviting other devices,
// the connected devices, and two "▼" menus: sending files and the
// transfer-state page.
class CBluetoothFriend : public CBaseMainControllerForGroupTableView,
                         public CPeerConnectivityBaseDelegate,
                         public CPopupPanelViewDelegate,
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
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                   double duration) override;
    void changeTextColor() override;
    void changeLanguage() override;

    // Section 0 is the fixed control rows, section 1 the connected peers.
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
    void leftPopMenuDown();
    void rightPopMenuDown();
    // Acts on the menu named by m_PopMenuViewType, then closes it; an index other than 0 is
    // ignored and leaves the menu open.
    void buttonClickIndex(int index, platform::Button* button) override;
    void closePopupPanelView() override;
    void chooseOnePath(const QString& fullPath) override;
    void peerIdChangesDo() override;

    platform::Switch* serverSwitch() const;
    platform::Button* disconnectButton() const;
    // Empty unless a folder was chosen and the page has not yet appeared again to show it.
    QString saveFullPath() const { return m_SaveFullPath; }
    // The open menus (null when closed).
    CPopupPanelView* m_PopMenuView() const { return m_LeftMenu; }
    CPopupPanelRightView* m_RightPopMenuView() const { return m_RightMenu; }

private:
    void placeControls();
    void reloadTable();
    void makeTexts();
    void setBarButtons();
    void closeMenus();
    void showMenu(QWidget* menu);
    // Returns the cached picture for the uid, making it on first use.
    QImage peerImage(const QString& uid);

    platform::BarButtonItem* m_LeftPopMenuButtonItem = nullptr;
    platform::BarButtonItem* m_RightPopMenuButtonItem = nullptr;
    // Null until loadView; placeControls and the skin and language handlers check for that, the
    // click handlers do not.
    CNearConnectionControls* m_Controls = nullptr;
    // Obtained from m_Controls, and laid over the second row by placeControls.
    QWidget* m_ClientControllerView = nullptr;
    // QPointer turns null by itself when a menu is deleted elsewhere, so no stale pointer is
    // resized or redrawn.
    QPointer<CPopupPanelView> m_LeftMenu;
    QPointer<CPopupPanelRightView> m_RightMenu;
    // 1 the left menu, 2 the right one.
    int m_PopMenuViewType = 0;
    // Texts of the two control rows, in row order; rebuilt by makeTexts.
    QStringList m_ControllerCellValues;
    // The round picture of each device listed, by its uid.
    QHash<QString, QImage> m_PeerImages;
    // Set by chooseOnePath, read and cleared by viewDidAppear, so each choice is shown once.
    QString m_SaveFullPath;
};
