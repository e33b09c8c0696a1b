#include "transfer/screens/CSelectNearFriend.h"

#include "appearance/CEffectManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "transfer/screens/CNetFileTran.h"
#include "transfer/screens/CPeerConnectivityWithOpInsUse.h"

#include <QHBoxLayout>

namespace {

QString pickText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// Sends a fixed list of files to the chosen devices and closes the picker;
// once it is gone, the page it was shown over shows the transfers. With no
// device chosen it only closes.
class NearFriendFileSender : public CSelectNearFriendDelegate {
public:
    NearFriendFileSender(QStringList files, QString basePath, QString folder)
        : m_Files(std::move(files)), m_BasePath(std::move(basePath)), m_Folder(std::move(folder))
    {
    }
    void sendToPeers(const QList<platform::PeerID>& peers, CSelectNearFriend* theSelf) override
    {
        CPeerConnectivityWithOpIns* connection = CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns();
        if (connection && !peers.isEmpty())
            for (const QString& file : m_Files)
                connection->sendOneFile(file, m_BasePath, m_Folder, peers);
        const QPointer<platform::ViewController> below = CFunction::getPresentingViewController(theSelf);
        theSelf->gotoBack();
        // Presentations wait for the dismissal before them.
        if (!peers.isEmpty() && below)
            CUseOpForPubFuncs::openPeerFileStateController(below);
    }

private:
    QStringList m_Files;
    QString m_BasePath;
    QString m_Folder;
};

} // namespace

CSelectNearFriend* CSelectNearFriend::createSelectNearFriend(CSelectNearFriendDelegate* delegate,
                                                             CPeerConnectivityBase* peerConnectivity)
{
    return new CSelectNearFriend(delegate, peerConnectivity);
}

CSelectNearFriend* CSelectNearFriend::createSelectNearFriendForFiles(const QStringList& files, const QString& basePath,
                                                                     const QString& newFolderName)
{
    auto sender = std::make_unique<NearFriendFileSender>(files, basePath, newFolderName);
    CSelectNearFriend* picker =
        createSelectNearFriend(sender.get(), CPeerConnectivityWithOpInsUse::createPeerConnectivityWithOpIns(nullptr));
    picker->m_OwnedDelegate = std::move(sender);
    return picker;
}

CSelectNearFriend::CSelectNearFriend(CSelectNearFriendDelegate* delegate, CPeerConnectivityBase* peerConnectivity,
                                     QObject* parent)
    : CBaseViewControllerForTableView(CFunction::changeNibName(QStringLiteral("CSelectNearFriend")), parent),
      m_SelectNearFriendDelegate(delegate), m_PeerConnnectivity(peerConnectivity)
{
    if (peerConnectivity) {
        peerConnectivity->setTheDelegate(this);
        for (const platform::PeerID& peer : peerConnectivity->connectedPeers())
            m_SelectState.insert(peer.uid, true);
    }
}

CSelectNearFriend::~CSelectNearFriend()
{
    if (m_PeerConnnectivity && m_PeerConnnectivity->getTheDelegate() == this)
        m_PeerConnnectivity->setTheDelegate(nullptr);
}

void CSelectNearFriend::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(pickText("chooseNearFriend"), m_NavigationItem());
    m_NavigationItem()->setRightBarButtonItem(
        CReInterface::createBarBorderButtonItemNormalSize(pickText("send"), [this] { send(); }));
    m_BottomBar = new QWidget(m_ContentViewForAllInterface());
    m_BottomBar->setObjectName(QStringLiteral("m_SelectNearFriendBar"));
    auto* layout = new QHBoxLayout(m_BottomBar);
    layout->setContentsMargins(8, 4, 8, 4);
    auto makeButton = [this, layout](const char* key, std::function<void()> action) {
        auto* button = new platform::Button(m_BottomBar);
        CSkinManager::changeButtonToNormalBorderAndText(button, pickText(key));
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        layout->addWidget(button);
    };
    makeButton("selectOrCancel", [this] { selectOrCancelAll(); });
    makeButton("invertSelect", [this] { invertSelect(); });
    makeButton("connectToOther", [this] { startButtonClick(); });
    m_OpenNoteLabel = new platform::Label(m_ContentViewForAllInterface());
    m_OpenNoteLabel->setObjectName(QStringLiteral("noNearFriendNote"));
    m_OpenNoteLabel->setNumberOfLines(0);
    m_OpenNoteLabel->setAlignment(Qt::AlignCenter);
    CSkinManager::changeNormalLabelNormalColorText(m_OpenNoteLabel);
    m_OpenNoteLabel->setText(pickText("noNearFriend"));
    reloadTable();
}

void CSelectNearFriend::viewWillLayoutSubviews()
{
    CBaseViewControllerForTableView::viewWillLayoutSubviews();
    if (!m_BottomBar || !m_TableView())
        return;
    const QRect area = m_ContentViewForAllInterface()->rect();
    m_TableView()->setGeometry(area.adjusted(0, 0, 0, -50));
    m_BottomBar->setGeometry(0, area.height() - 50, area.width(), 50);
    m_OpenNoteLabel->setGeometry(area.adjusted(20, 0, -20, -50));
}

QList<platform::PeerID> CSelectNearFriend::selectedPeers() const
{
    QList<platform::PeerID> peers;
    if (m_PeerConnnectivity)
        for (const platform::PeerID& peer : m_PeerConnnectivity->connectedPeers())
            if (m_SelectState.value(peer.uid))
                peers.append(peer);
    return peers;
}

int CSelectNearFriend::numberOfRowsInSection(platform::TableView*, int)
{
    return m_PeerConnnectivity ? int(m_PeerConnnectivity->connectedPeers().size()) : 0;
}

void CSelectNearFriend::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                              platform::TableViewCell& cell)
{
    CMyUseCell row;
    row.flushMyCellDo();
    const platform::PeerID peer = m_PeerConnnectivity ? m_PeerConnnectivity->connectedPeers().value(indexPath.row)
                                                      : platform::PeerID();
    row.text = peer.displayName;
    row.accessory = isOnePeerSelect(peer) ? platform::TableViewCell::Accessory::Checkmark
                                          : platform::TableViewCell::Accessory::None;
    row.checkGeneralOrRemoveAccessoryView();
    cell = row;
}

void CSelectNearFriend::didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    if (!m_PeerConnnectivity || indexPath.row >= m_PeerConnnectivity->connectedPeers().size())
        return;
    const QString uid = m_PeerConnnectivity->connectedPeers().at(indexPath.row).uid;
    m_SelectState[uid] = !m_SelectState.value(uid);
    tableView->reloadData();
}

void CSelectNearFriend::send()
{
    const QList<platform::PeerID> peers = selectedPeers();
    if (!m_SelectNearFriendDelegate)
        return;
    // No device ticked: the delegate only closes the picker.
    m_SelectNearFriendDelegate->sendToPeers(peers, this);
    if (!peers.isEmpty())
        CNetFileTran::sendFileTransFinish();
}

void CSelectNearFriend::selectOrCancelAll()
{
    if (!m_PeerConnnectivity)
        return;
    const QList<platform::PeerID>& peers = m_PeerConnnectivity->connectedPeers();
    const bool all = !peers.isEmpty() && selectedPeers().size() == peers.size();
    for (const platform::PeerID& peer : peers)
        m_SelectState.insert(peer.uid, !all);
    reloadTable();
}

void CSelectNearFriend::invertSelect()
{
    if (m_PeerConnnectivity)
        for (const platform::PeerID& peer : m_PeerConnnectivity->connectedPeers())
            m_SelectState.insert(peer.uid, !m_SelectState.value(peer.uid));
    reloadTable();
}

void CSelectNearFriend::startButtonClick()
{
    if (m_PeerConnnectivity)
        m_PeerConnnectivity->clientStart(this);
}

void CSelectNearFriend::peerIdChangesDo()
{
    // A change of the connected devices flips the selection between all and none.
    selectOrCancelAll();
}

void CSelectNearFriend::reloadTable()
{
    if (m_TableView())
        m_TableView()->reloadData();
    if (m_OpenNoteLabel)
        m_OpenNoteLabel->setVisible(!m_PeerConnnectivity || m_PeerConnnectivity->connectedPeers().isEmpty());
}
