/*
 * Lists the peers found nearby and invites the one that is tapped. Rows are not stored: they are
 * read from the browser each time the table asks, and every change simply reloads the table.
 * m_Inviting remembers who was invited and has not answered, and the session's state signal takes
 * a peer out again. Browsing starts when the view appears and stops when the screen is closed.
 */
#include "transfer/screens/CPeerBrowserController.h"

#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/NavigationBar.h"
#include "transfer/screens/CPeerConnectivityBase.h"

namespace {

QString browserText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

} // namespace

CPeerBrowserController* CPeerBrowserController::createPeerBrowserController(CPeerConnectivityBase* connection)
{
    return new CPeerBrowserController(connection);
}

CPeerBrowserController::CPeerBrowserController(CPeerConnectivityBase* connection, QObject* parent)
    : CBaseViewControllerForTableView(CFunction::changeNibName(QStringLiteral("CPeerBrowserController")), parent),
      m_Connection(connection)
{
    // Without a connection no browser is made; the other methods test for that and show an empty
    // list.
    if (!connection)
        return;
    platform::PeerSession* session = connection->session();
    m_Browser = new platform::PeerBrowser(session->myPeerID(), CPeerConnectivityBase::kServiceType, session->network(), this);
    connect(m_Browser, &platform::PeerBrowser::foundPeer, this, [this] { reload(); });
    connect(m_Browser, &platform::PeerBrowser::lostPeer, this, [this] { reload(); });
    connect(session, &platform::PeerSession::peerChangedState, this,
            [this](const platform::PeerID& peer, platform::PeerSession::State state) {
                // Connecting is only a step on the way, so the peer stays marked as waiting. Any
                // other state settles the invitation: the row then reads as connected, or can be
                // invited again.
                if (state != platform::PeerSession::State::Connecting)
                    m_Inviting.removeAll(peer);
                reload();
            });
}

CPeerBrowserController::~CPeerBrowserController() = default;

void CPeerBrowserController::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(browserText("nearPeers"), m_NavigationItem());
}

void CPeerBrowserController::viewDidAppear(bool animated)
{
    CBaseViewControllerForTableView::viewDidAppear(animated);
    if (m_Browser)
        m_Browser->startBrowsingForPeers();
}

void CPeerBrowserController::gotoBackDoSomething()
{
    CBaseViewControllerForTableView::gotoBackDoSomething();
    if (m_Browser)
        m_Browser->stopBrowsingForPeers();
    // Forgets only the waiting marks; the links that were made stay as they are.
    m_Inviting.clear();
}

QList<platform::PeerID> CPeerBrowserController::foundPeers() const
{
    return m_Browser ? m_Browser->foundPeers() : QList<platform::PeerID>();
}

// Connected is tested before waiting, so a peer that is in both lists is shown as connected.
QString CPeerBrowserController::peerStateText(const platform::PeerID& peer) const
{
    if (m_Connection && m_Connection->connectedPeers().contains(peer))
        return browserText("nearConnected");
    if (m_Inviting.contains(peer))
        return browserText("nearWaiting");
    return browserText("nearInvite");
}

int CPeerBrowserController::numberOfRowsInSection(platform::TableView*, int)
{
    return int(foundPeers().size());
}

void CPeerBrowserController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                   platform::TableViewCell& cell)
{
    CMyUseCell row;
    row.flushMyCellDo();
    row.style = platform::TableViewCell::Style::Value1;
    row.accessory = platform::TableViewCell::Accessory::None;
    row.checkGeneralOrRemoveAccessoryView();
    // value() gives a default peer when the row is out of range, where at() would not allow it;
    // the list is read anew here and may have become shorter.
    const platform::PeerID peer = foundPeers().value(indexPath.row);
    row.text = peer.displayName;
    row.detailText = peerStateText(peer);
    row.detailTextColor = CSkinManager::getSkinManager()->textColor();
    cell = row;
}

void CPeerBrowserController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                     const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    invitePeerAtRow(indexPath.row);
}

// Returns true only when an invitation went out. A row outside the list, a peer already connected
// and one still waiting are turned down, so a second tap on the same row sends nothing.
bool CPeerBrowserController::invitePeerAtRow(int row)
{
    const QList<platform::PeerID> peers = foundPeers();
    if (!m_Connection || row < 0 || row >= peers.size())
        return false;
    const platform::PeerID peer = peers.at(row);
    if (m_Connection->connectedPeers().contains(peer) || m_Inviting.contains(peer))
        return false;
    if (!m_Connection->session()->invitePeer(peer))
        return false;
    // Marked only after invitePeer succeeded; otherwise a failed attempt would show as waiting and
    // block another try.
    m_Inviting.append(peer);
    reload();
    return true;
}

void CPeerBrowserController::reload()
{
    // The signals connected in the constructor can arrive before there is a table.
    if (m_TableView())
        m_TableView()->reloadData();
}
