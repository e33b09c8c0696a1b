#include "transfer/screens/CBluetoothFriend.h"

#include "appearance/CEffectManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/Switch.h"
#include "transfer/screens/CPeerConnectivityWithOpInsUse.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>

namespace {

QString friendText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

} // namespace

CBluetoothFriend* CBluetoothFriend::createBluetoothFriendController()
{
    auto* c = new CBluetoothFriend;
    CControllerManager::setBluetoothFriend(c);
    return c;
}

CBluetoothFriend::CBluetoothFriend(QObject* parent)
    : CBaseMainControllerForGroupTableView(CFunction::changeNibName(QStringLiteral("CBluetoothFriend")), parent)
{
}

CBluetoothFriend::~CBluetoothFriend()
{
    CPeerConnectivityWithOpIns::clearPeerConnectivityOpInsDelegate(this);
}

void CBluetoothFriend::loadView()
{
    CBaseMainControllerForGroupTableView::loadView();
    QWidget* viewport = m_TableView()->viewport();
    m_ServerSwitch = new platform::Switch(viewport);
    m_ServerSwitch->setObjectName(QStringLiteral("m_ServerSwitch"));
    connect(m_ServerSwitch, &QAbstractButton::toggled, this, [this] { serverSwitchChange(); });
    m_ClientControllerView = new QWidget(viewport);
    m_ClientControllerView->setObjectName(QStringLiteral("m_ClientControllerView"));
    auto* layout = new QHBoxLayout(m_ClientControllerView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto makeButton = [this, layout](const char* name, std::function<void()> action) {
        auto* button = new platform::Button(m_ClientControllerView);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        layout->addWidget(button);
        return button;
    };
    m_ClientToServerButton = makeButton("m_ClientToServerButton", [this] { startButtonClick(); });
    m_StopClientToServerButton = makeButton("m_StopClientToServerButton", [this] { stopButtonClick(); });
    m_FileTransStateButton = makeButton("m_FileTransStateButton", [this] { fileTransState(); });
    connect(m_TableView(), &platform::TableView::didScroll, this, [this] { placeControls(); });
}

void CBluetoothFriend::viewDidLoad()
{
    CBaseMainControllerForGroupTableView::viewDidLoad();
    changeLanguage();
    changeTextColor();
}

void CBluetoothFriend::makeTexts()
{
    m_ControllerCellValues = {friendText("asAServer").arg(QCoreApplication::applicationName()), friendText("connectToOther")};
    CReInterface::changeNavigationBarTitleNormal(friendText("shenbinyou"), m_NavigationItem());
    m_NavigationItem()->setLeftBarButtonItem(
        CReInterface::createBarBorderButtonItemNormalSize(friendText("sendFiles"), [this] { sendFiles(); }));
    m_NavigationItem()->setRightBarButtonItem(
        CReInterface::createBarBorderButtonItemNormalSize(friendText("sendFilesState"), [this] { fileTransState(); }));
    if (m_ClientToServerButton) {
        CSkinManager::changeButtonToNormalBorderAndText(m_ClientToServerButton, friendText("nearInvite"));
        CSkinManager::changeButtonToNormalBorderAndText(m_StopClientToServerButton, friendText("nearDisconnect"));
        CSkinManager::changeButtonToNormalBorderAndText(m_FileTransStateButton, friendText("sendFilesState"));
    }
}

void CBluetoothFriend::viewWillAppear(bool animated)
{
    CBaseMainControllerForGroupTableView::viewWillAppear(animated);
    CPeerConnectivityWithOpIns* connection = CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns();
    {
        const QSignalBlocker block(m_ServerSwitch);
        m_ServerSwitch->setChecked(connection && connection->isOpenServer());
    }
    if (connection)
        connection->setTheDelegate(this);
    updateDisconnectButton();
    reloadTable();
}

void CBluetoothFriend::viewDidAppear(bool animated)
{
    CBaseMainControllerForGroupTableView::viewDidAppear(animated);
    if (m_SaveFullPath.isEmpty())
        return;
    const QString folder = m_SaveFullPath;
    m_SaveFullPath.clear();
    CUseOpForPubFuncs::showFileSystemForFileTran(folder, true, true, this);
}

void CBluetoothFriend::viewWillLayoutSubviews()
{
    CBaseMainControllerForGroupTableView::viewWillLayoutSubviews();
    placeControls();
}

void CBluetoothFriend::placeControls()
{
    if (!m_ServerSwitch)
        return;
    const QRect first = m_TableView()->rectForRowAtIndexPath({0, 0});
    const QRect second = m_TableView()->rectForRowAtIndexPath({0, 1});
    m_ServerSwitch->setVisible(first.isValid());
    m_ClientControllerView->setVisible(second.isValid());
    if (first.isValid()) {
        const QSize s = m_ServerSwitch->sizeHint();
        m_ServerSwitch->setGeometry(first.right() - 15 - s.width(), first.center().y() - s.height() / 2, s.width(),
                                    s.height());
        m_ServerSwitch->raise();
    }
    if (second.isValid()) {
        const QSize s = m_ClientControllerView->sizeHint();
        const int width = qMin(s.width(), second.width() - 30);
        m_ClientControllerView->setGeometry(second.right() - 15 - width, second.center().y() - s.height() / 2, width,
                                            s.height());
        m_ClientControllerView->raise();
    }
}

void CBluetoothFriend::changeTextColor()
{
    CBaseMainControllerForGroupTableView::changeTextColor();
    if (m_ServerSwitch)
        m_ServerSwitch->setOnTintColor(CSkinManager::getSkinManager()->textEdgeColor());
    makeTexts();
    reloadTable();
}

void CBluetoothFriend::changeLanguage()
{
    CBaseMainControllerForGroupTableView::changeLanguage();
    makeTexts();
    reloadTable();
}

int CBluetoothFriend::numberOfRowsInSection(platform::TableView*, int section)
{
    if (section == 0)
        return 2;
    CPeerConnectivityWithOpIns* connection = CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns();
    return connection ? int(connection->connectedPeers().size()) : 0;
}

void CBluetoothFriend::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                             platform::TableViewCell& cell)
{
    CMyUseCell row;
    row.flushMyCellDo();
    row.accessory = platform::TableViewCell::Accessory::None;
    row.checkGeneralOrRemoveAccessoryView();
    if (indexPath.section == 0) {
        row.setSwitchRow();
        row.text = m_ControllerCellValues.value(indexPath.row);
        row.selectable = false;
        // The text wraps beside the row's controls instead of running under them.
        QWidget* controls = indexPath.row == 0 ? static_cast<QWidget*>(m_ServerSwitch) : m_ClientControllerView;
        const int reserve = controls ? controls->sizeHint().width() + 15 + 8 : 0;
        row.replaceContent = true;
        row.paint = [text = row.text, font = row.font, color = row.textColor, reserve](QPainter& p, const QRect& r, bool) {
            p.setFont(font);
            p.setPen(color);
            p.drawText(r.adjusted(15, 0, -reserve, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
        };
    } else if (CPeerConnectivityWithOpIns* connection = CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns()) {
        row.text = connection->connectedPeers().value(indexPath.row).displayName;
        row.setMarker(CSkinManager::getSkinManager()->cellPointcolor(indexPath.row));
    }
    cell = row;
}

qreal CBluetoothFriend::heightForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    if (indexPath.section == 0)
        return (platform::Device::isPad() ? 128 : 100) + CSkinManager::addTheHeightUseTextSizeForCell();
    return CBaseMainControllerForGroupTableView::heightForRowAtIndexPath(tableView, indexPath);
}

QString CBluetoothFriend::titleForHeaderInSection(platform::TableView*, int section)
{
    return section == 0 ? friendText("opennode") : QString();
}

void CBluetoothFriend::didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
}

void CBluetoothFriend::serverSwitchChange()
{
    const bool on = m_ServerSwitch->isChecked();
    CPeerConnectivityWithOpIns* connection = CPeerConnectivityWithOpInsUse::createPeerConnectivityWithOpIns(this);
    if (on)
        connection->serverStart();
    else
        connection->serverStop();
    updateDisconnectButton();
}

void CBluetoothFriend::startButtonClick()
{
    CPeerConnectivityWithOpInsUse::createPeerConnectivityWithOpIns(this)->clientStart(this);
}

void CBluetoothFriend::stopButtonClick()
{
    if (CPeerConnectivityWithOpIns* connection = CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns())
        connection->clientStop();
}

void CBluetoothFriend::fileTransState()
{
    CUseOpForPubFuncs::openPeerFileStateController(this);
}

void CBluetoothFriend::sendFiles()
{
    CEffectManager::presentViewControllerEffect(COnePathAllFolderController::createOnePathAllFolderController(this),
                                                this);
}

void CBluetoothFriend::chooseOnePath(const QString& fullPath)
{
    m_SaveFullPath = fullPath;
}

void CBluetoothFriend::peerIdChangesDo()
{
    reloadTable();
    updateDisconnectButton();
}

void CBluetoothFriend::updateDisconnectButton()
{
    if (!m_StopClientToServerButton || !m_ServerSwitch)
        return;
    CPeerConnectivityWithOpIns* connection = CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns();
    // Only a link that is up can be ended; on either side.
    const bool linked = connection && !connection->connectedPeers().isEmpty();
    m_StopClientToServerButton->setEnabled(linked);
}

void CBluetoothFriend::reloadTable()
{
    if (m_TableView())
        m_TableView()->reloadData();
    placeControls();
}
