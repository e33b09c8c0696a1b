#pragma once
#include "foundation/shell/CBaseViewControllerForTableView.h"
#include "platform/core/PeerSession.h"

#include <QPointer>

class CPeerConnectivityBase;

// The nearby advertisers of the app's service: a tap on a row (its
// "Invite") invites that device into the session.
class CPeerBrowserController : public CBaseViewControllerForTableView {
    Q_OBJECT
public:
    static CPeerBrowserController* createPeerBrowserController(CPeerConnectivityBase* connection);
    explicit CPeerBrowserController(CPeerConnectivityBase* connection, QObject* parent = nullptr);
    ~CPeerBrowserController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void gotoBackDoSomething() override;
    void clearPeerConnectivity() { m_Connection = nullptr; }

    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    bool canEditRowAtIndexPath(platform::TableView*, const platform::IndexPath&) override { return false; }

    // Invites the found device of the row; false when it cannot be asked.
    bool invitePeerAtRow(int row);
    QList<platform::PeerID> foundPeers() const;
    // "Invite", "Waiting…" or "Connected" for a found device.
    QString peerStateText(const platform::PeerID& peer) const;

private:
    void reload();

    QPointer<CPeerConnectivityBase> m_Connection;
    platform::PeerBrowser* m_Browser = nullptr;
    QList<platform::PeerID> m_Inviting;
};
