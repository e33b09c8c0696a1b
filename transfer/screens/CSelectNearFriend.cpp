/*
 * Lets the user tick connected devices and hands the ticked ones to a delegate, which does the
 * actual sending. The device list is read afresh from the connection on each use; the picker
 * itself stores just a tick per device uid, so rows, selection and sending meet in those two
 * sources. The constructor registers the picker as the connection's delegate, and from then on
 * peerIdChangesDo() adjusts the ticks when devices come or go. The widgets exist only from
 * viewDidLoad() on, while change notices may arrive earlier. For a fixed list of files, a small
 * sender in this file plays the delegate and is owned by its picker.
 */
#include "transfer/screens/CSelectNearFriend.h"

#include "appearance/CEffectManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CSelfSettingData.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/Switch.h"
#include "transfer/screens/CNearConnectionControls.h"
#include "transfer/screens/CNetFileTran.h"
#include "transfer/screens/CPeerConnectivityWithOpInsUse.h"

#include <QGridLayout>
#include <QHBoxLayout>

namespace {

QString pickText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// Sends a fixed list of files to the chosen devices and closes the picker;
// once it is gone, the page it was shown over shows the transfers.
class NearFriendFileSender : public CSelectNearFriendDelegate {
public:
    NearFriendFileSender(QStringList files, QString basePath, QString folder)
        : m_Files(std::move(files)), m_BasePath(std::move(basePath)), m_Folder(std::move(folder))
    {
    }
    // Hands each file to the connection once, with the whole list of chosen devices, before the
    // picker closes. The picker owns this sender through m_OwnedDelegate, so after gotoBack() only
    // the local pointer is used and no member is touched.
    void sendToPeers(const QList<platform::PeerID>& peers, CSelectNearFriend* theSelf) override
    {
        if (CPeerConnectivityWithOpIns* connection = CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns())
            for (const QString& file : m_Files)
                connection->sendOneFile(file, m_BasePath, m_Folder, peers);
        // Looked up before gotoBack(), while the picker is still presented over that page. The
        // QPointer turns null if the page is destroyed in the meantime, and then no transfer page
        // is opened.
        const QPointer<platform::ViewController> below = CFunction::getPresentingViewController(theSelf);
        theSelf->gotoBack();
        // Presentations wait for the dismissal before them.
        if (below)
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
    // The picker gets the raw pointer first and the ownership afterwards. Moving the unique_ptr
    // does not move the object, so the pointer stored by the constructor stays valid for as long
    // as the picker lives.
    auto sender = std::make_unique<NearFriendFileSender>(files, basePath, newFolderName);
    CSelectNearFriend* picker =
        createSelectNearFriend(sender.get(), CPeerConnectivityWithOpInsUse::createPeerConnectivityWithOpIns(nullptr));
    picker->m_OwnedDelegate = std::move(sender);
    return picker;
}

// Devices that are already connected start ticked, so Send works at once without a tap. The
// delegate is kept as a plain pointer and must outlive its use here, unless m_OwnedDelegate holds
// it.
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
    // The connection may outlive the picker or have been given another delegate since. Only the
    // picker's own registration is removed, so a successor keeps receiving notices; the QPointer
    // is null if the connection went first.
    if (m_PeerConnnectivity && m_PeerConnnectivity->getTheDelegate() == this)
        m_PeerConnnectivity->setTheDelegate(nullptr);
}

void CSelectNearFriend::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    QWidget* content = m_ContentViewForAllInterface();
    CReInterface::changeNavigationBarTitleNormal(pickText("chooseNearFriend"), m_NavigationItem());
    m_NavigationItem()->setRightBarButtonItem(
        CReInterface::createBarBorderButtonItemNormalSize(pickText("send"), [this] { send(); }));

    // The connection: advertising, then inviting and the transfer page.
    m_ControlsView = new QWidget(content);
    m_ControlsView->setObjectName(QStringLiteral("m_NearControlsView"));
    // The lambda reads m_PeerConnnectivity at each call, so the controls get null once the
    // connection is destroyed instead of a stale pointer.
    m_Controls = new CNearConnectionControls(
        this, [this](bool) -> CPeerConnectivityBase* { return m_PeerConnnectivity; }, m_ControlsView, m_ControlsView);
    auto makeLabel = [this](const char* name, const QString& text) {
        auto* label = new platform::Label(m_ControlsView);
        label->setObjectName(QString::fromLatin1(name));
        label->setNumberOfLines(0);
        CSkinManager::changeNormalLabelNormalColorText(label);
        label->setText(text);
        return label;
    };
    m_OpenNote = makeLabel("m_OpenNoteLabel", pickText("opennode"));
    CSkinManager::changeLabelTextNoImportColor(m_OpenNote, 1);
    // The device's own name fills the placeholder once, when the view loads; a later change of the
    // name does not reach this label.
    m_ServerNote = makeLabel("m_ServerNoteLabel", pickText("asAServer").arg(CSelfSettingData().getName()));
    m_ClientNote = makeLabel("m_ClientNoteLabel", pickText("connectToOther"));
    // The opening note spans both columns. Below it, each row pairs a note with its control, and
    // the stretch on column 0 gives spare width to the notes while the controls stay at the right
    // edge.
    auto* grid = new QGridLayout(m_ControlsView);
    grid->setContentsMargins(15, 10, 15, 10);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->addWidget(m_OpenNote, 0, 0, 1, 2);
    grid->addWidget(m_ServerNote, 1, 0);
    grid->addWidget(m_Controls->m_ServerSwitch(), 1, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(m_ClientNote, 2, 0);
    grid->addWidget(m_Controls->m_ClientControllerView(), 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(0, 1);
    m_Controls->changeTextColor(true);
    m_Controls->showServerState();

    m_BottomBar = new QWidget(content);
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
    m_NoPeerNote = new platform::Label(content);
    m_NoPeerNote->setObjectName(QStringLiteral("noNearFriendNote"));
    m_NoPeerNote->setNumberOfLines(0);
    m_NoPeerNote->setAlignment(Qt::AlignCenter);
    CSkinManager::changeNormalLabelNormalColorText(m_NoPeerNote);
    m_NoPeerNote->setText(pickText("noNearFriend"));
    // The note lies over the list area, so mouse events have to pass through it to what is
    // underneath.
    m_NoPeerNote->setAttribute(Qt::WA_TransparentForMouseEvents);
    reloadTable();
}

// Stacks controls, list and button bar from top to bottom. A layout pass before viewDidLoad() has
// built the bar ends early. The controls' height depends on the width, and the list takes the
// rest: with a height of 600 and controls of 120 it gets 600 - 120 - 50 = 430. In a very low
// window qMax stops it at 0 rather than going negative.
void CSelectNearFriend::viewWillLayoutSubviews()
{
    CBaseViewControllerForTableView::viewWillLayoutSubviews();
    if (!m_BottomBar || !m_TableView())
        return;
    const QRect area = m_ContentViewForAllInterface()->rect();
    const int top = m_ControlsView->heightForWidth(area.width());
    const int bar = 50;
    m_ControlsView->setGeometry(0, 0, area.width(), top);
    const QRect list(0, top, area.width(), qMax(0, area.height() - top - bar));
    m_TableView()->setGeometry(list);
    m_BottomBar->setGeometry(0, area.height() - bar, area.width(), bar);
    m_NoPeerNote->setGeometry(list.adjusted(20, 0, -20, 0));
}

// Null until viewDidLoad() has created the controls, as with the three button getters that follow.
platform::Switch* CSelectNearFriend::m_ServerSwitch() const
{
    return m_Controls ? m_Controls->m_ServerSwitch() : nullptr;
}

platform::Button* CSelectNearFriend::m_ClientToServerButton() const
{
    return m_Controls ? m_Controls->m_ClientToServerButton() : nullptr;
}

platform::Button* CSelectNearFriend::m_StopClientToServerButton() const
{
    return m_Controls ? m_Controls->m_StopClientToServerButton() : nullptr;
}

platform::Button* CSelectNearFriend::m_FileTransStateButton() const
{
    return m_Controls ? m_Controls->m_FileTransStateButton() : nullptr;
}

// Walks the connected devices rather than the stored ticks, so a tick left from a departed device
// never selects it, and the result keeps the connection's order. A uid without an entry counts as
// not ticked.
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
    // value() yields an empty PeerID for a row beyond the end, so a list that shrank before the
    // table reloaded gives a blank row instead of an invalid access.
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
    // A tap can refer to a row whose device has just left; it is ignored.
    if (!m_PeerConnnectivity || indexPath.row >= m_PeerConnnectivity->connectedPeers().size())
        return;
    const QString uid = m_PeerConnnectivity->connectedPeers().at(indexPath.row).uid;
    m_SelectState[uid] = !m_SelectState.value(uid);
    tableView->reloadData();
}

// The delegate may close this picker inside sendToPeers(), so the call after it is a static one
// that needs no member. The devices are collected beforehand for the same selection the user sees.
void CSelectNearFriend::send()
{
    const QList<platform::PeerID> peers = selectedPeers();
    if (!m_SelectNearFriendDelegate || peers.isEmpty())
        return;
    m_SelectNearFriendDelegate->sendToPeers(peers, this);
    CNetFileTran::sendFileTransFinish();
}

// Clears the ticks only if every connected device has one; otherwise it ticks them all. With 2 of
// 3 ticked the result is 3, and a second call gives 0. An empty list changes no tick.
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

// Needs viewDidLoad() to have run, since that creates m_Controls; the same holds for the three
// forwarding methods below.
void CSelectNearFriend::serverSwitchChange()
{
    m_Controls->serverSwitchChange();
}

void CSelectNearFriend::startButtonClick()
{
    m_Controls->startButtonClick();
}

void CSelectNearFriend::stopButtonClick()
{
    m_Controls->stopButtonClick();
}

void CSelectNearFriend::fileTransState()
{
    m_Controls->fileTransState();
}

void CSelectNearFriend::peerIdChangesDo()
{
    // A device that left forgets its tick, so that it comes back like a
    // newcomer; then a change of the connected devices flips the selection
    // between all and none.
    if (m_PeerConnnectivity) {
        // Rebuilding the map from the connected devices drops departed uids and enters newcomers
        // as unticked. This has to precede selectOrCancelAll(), which compares counts: with A and
        // B ticked, a joining C makes 2 of 3, so all become ticked; if B leaves instead, A is 1 of
        // 1 and is cleared.
        QHash<QString, bool> kept;
        for (const platform::PeerID& peer : m_PeerConnnectivity->connectedPeers())
            kept.insert(peer.uid, m_SelectState.value(peer.uid));
        m_SelectState = kept;
    }
    selectOrCancelAll();
}

// Both widgets are checked because the connection can report a change as soon as the constructor
// has registered the picker, before the view is loaded.
void CSelectNearFriend::reloadTable()
{
    if (m_TableView())
        m_TableView()->reloadData();
    if (m_NoPeerNote)
        m_NoPeerNote->setVisible(!m_PeerConnnectivity || m_PeerConnnectivity->connectedPeers().isEmpty());
}
