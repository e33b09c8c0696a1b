/*
 * Runs a two-section table page: section 0 holds two fixed rows, section 1 one row per connected
 * peer, read afresh from the shared connection at each reload. The switch and the client buttons
 * are not part of the cells; they float over the first two rows and are moved whenever the table
 * scrolls, lays out or reloads. Skin and language changes rebuild bar buttons and texts before
 * reloading. The left menu opens a folder chooser whose answer is only stored, then acted on when
 * the page next appears. loadView must have run before the handlers that use the controls.
 */
#include "transfer/screens/CBluetoothFriend.h"

#include "appearance/CEffectManager.h"
#include "appearance/CImageManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CPopupPanelView.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "appearance/FMTImageSet.h"
#include "appearance/ImageOps.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CSelfSettingData.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/ui/CFunction.h"
#include "platform/core/Device.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/Switch.h"
#include "transfer/screens/CNearConnectionControls.h"
#include "transfer/screens/CPeerConnectivityWithOpInsUse.h"

#include <QPainter>

namespace {

// Looks the text up at each call, so whatever is rebuilt after a language change gets the new
// words.
QString friendText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// A device's picture: the person in the colour given, cut round.
QImage personImage(const QColor& tint)
{
    // A missing picture comes back as a null image, before its height is used below.
    const QImage person = CImageManager::getOrCreateImage(QStringLiteral("heads/person.png"), true);
    if (person.isNull())
        return person;
    const QImage tinted = FMTImageSet::colorizeImage_withColor(person, tint);
    // The side is in logical pixels: a tinted picture 120 pixels high at ratio 2 gives 60, so the
    // corner radius is 30, half the side, which makes a circle of a square picture.
    const int side = int(tinted.height() / tinted.devicePixelRatio());
    return ImageOps::roundedCornerImage(tinted, side / 2, 0);
}

} // namespace

// Registers the new page with the controller manager before handing it to the caller.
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

// viewWillAppear makes this object the connection's delegate, so that is withdrawn here; otherwise
// peer changes could be reported to a destroyed page.
CBluetoothFriend::~CBluetoothFriend()
{
    closeMenus();
    CPeerConnectivityWithOpIns::clearPeerConnectivityOpInsDelegate(this);
}

void CBluetoothFriend::loadView()
{
    // The base call comes first because the table's viewport, used next, is the parent of the
    // floating controls.
    CBaseMainControllerForGroupTableView::loadView();
    QWidget* viewport = m_TableView()->viewport();
    // The callback has two uses: with make true it creates the connection with this page, with
    // false it only looks up the existing one, which may be null.
    m_Controls = new CNearConnectionControls(
        this,
        [this](bool make) -> CPeerConnectivityBase* {
            return make ? CPeerConnectivityWithOpInsUse::createPeerConnectivityWithOpIns(this)
                        : CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns();
        },
        viewport, viewport);
    m_ClientControllerView = m_Controls->m_ClientControllerView();
    m_LeftPopMenuButtonItem = new platform::BarButtonItem(this);
    m_RightPopMenuButtonItem = new platform::BarButtonItem(this);
    // The controls are children of the viewport, not of the rows, so scrolling has to move them by
    // hand.
    connect(m_TableView(), &platform::TableView::didScroll, this, [this] { placeControls(); });
}

void CBluetoothFriend::viewDidLoad()
{
    CBaseMainControllerForGroupTableView::viewDidLoad();
    changeLanguage();
    changeTextColor();
}

platform::Switch* CBluetoothFriend::serverSwitch() const
{
    return m_Controls ? m_Controls->m_ServerSwitch() : nullptr;
}

platform::Button* CBluetoothFriend::disconnectButton() const
{
    return m_Controls ? m_Controls->m_StopClientToServerButton() : nullptr;
}

// Both buttons show the same "▼", so the tooltip is what tells them apart for the user. Called
// again on each skin or language change, which also refreshes those tooltips.
void CBluetoothFriend::setBarButtons()
{
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_LeftPopMenuButtonItem, QStringLiteral("▼"),
                                                           [this] { leftPopMenuDown(); });
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_RightPopMenuButtonItem, QStringLiteral("▼"),
                                                           [this] { rightPopMenuDown(); });
    const QList<QPair<platform::BarButtonItem*, const char*>> items = {
        {m_LeftPopMenuButtonItem, "sendFiles"}, {m_RightPopMenuButtonItem, "sendFilesState"}};
    for (const auto& [item, key] : items) {
        // The object name and tooltip go on the button widget inside the bar item, so an item
        // without one is skipped.
        if (QWidget* button = item->customView()) {
            button->setObjectName(item == m_LeftPopMenuButtonItem ? QStringLiteral("m_LeftPopMenuButtonItem")
                                                                  : QStringLiteral("m_RightPopMenuButtonItem"));
            button->setToolTip(friendText(key));
        }
    }
    m_NavigationItem()->setLeftBarButtonItem(m_LeftPopMenuButtonItem);
    m_NavigationItem()->setRightBarButtonItem(m_RightPopMenuButtonItem);
}

// The order of the list matches the rows of section 0. The first text has a place marker that
// arg() fills with this device's own name.
void CBluetoothFriend::makeTexts()
{
    m_ControllerCellValues = {friendText("asAServer").arg(CSelfSettingData().getName()), friendText("connectToOther")};
    CReInterface::changeNavigationBarTitleNormal(friendText("shenbinyou"), m_NavigationItem());
}

void CBluetoothFriend::viewWillAppear(bool animated)
{
    CBaseMainControllerForGroupTableView::viewWillAppear(animated);
    m_Controls->showServerState();
    // Only an existing connection is given the delegate; appearing does not create one. The reload
    // afterwards picks up peers that came or went while the page was hidden.
    if (CPeerConnectivityWithOpIns* connection = CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns())
        connection->setTheDelegate(this);
    reloadTable();
}

void CBluetoothFriend::viewDidAppear(bool animated)
{
    CBaseMainControllerForGroupTableView::viewDidAppear(animated);
    if (m_SaveFullPath.isEmpty())
        return;
    // The path is copied and cleared before the file page opens, so returning from that page does
    // not open it a second time.
    const QString folder = m_SaveFullPath;
    m_SaveFullPath.clear();
    CUseOpForPubFuncs::showFileSystemForFileTran(folder, true, true, this);
}

void CBluetoothFriend::viewWillLayoutSubviews()
{
    CBaseMainControllerForGroupTableView::viewWillLayoutSubviews();
    placeControls();
    // An open menu covers the whole view and must follow its size; a closed one is null here and
    // is skipped.
    for (QWidget* menu : {static_cast<QWidget*>(m_LeftMenu.data()), static_cast<QWidget*>(m_RightMenu.data())})
        if (menu)
            menu->setGeometry(view()->rect());
}

void CBluetoothFriend::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                                 double duration)
{
    CBaseMainControllerForGroupTableView::willAnimateRotationToInterfaceOrientation(orientation, duration);
    if (m_LeftMenu)
        m_LeftMenu->changeBackImage();
    if (m_RightMenu)
        m_RightMenu->changeBackImage();
}

// Lays the switch over row 0 and the client buttons over row 1, each 15 pixels from the right edge
// and centred vertically. Must run after anything that moves the rows. Before loadView there are
// no controls and nothing happens.
void CBluetoothFriend::placeControls()
{
    if (!m_Controls)
        return;
    platform::Switch* serverSwitch = m_Controls->m_ServerSwitch();
    const QRect first = m_TableView()->rectForRowAtIndexPath({0, 0});
    const QRect second = m_TableView()->rectForRowAtIndexPath({0, 1});
    // A row without a valid rectangle has no place for its control, so the control is hidden
    // rather than left at its old position.
    serverSwitch->setVisible(first.isValid());
    m_ClientControllerView->setVisible(second.isValid());
    if (first.isValid()) {
        const QSize s = serverSwitch->sizeHint();
        // For a row spanning x 0 to 399 and a switch 51 wide, the left edge is 399 - 15 - 51 =
        // 333.
        serverSwitch->setGeometry(first.right() - 15 - s.width(), first.center().y() - s.height() / 2, s.width(),
                                  s.height());
        serverSwitch->raise();
    }
    if (second.isValid()) {
        const QSize s = m_ClientControllerView->sizeHint();
        // The width is capped to leave 15 pixels on both sides: in a row 320 wide, a hint of 350
        // becomes 290.
        const int width = qMin(s.width(), second.width() - 30);
        m_ClientControllerView->setGeometry(second.right() - 15 - width, second.center().y() - s.height() / 2, width,
                                            s.height());
        m_ClientControllerView->raise();
    }
}

void CBluetoothFriend::changeTextColor()
{
    CBaseMainControllerForGroupTableView::changeTextColor();
    // Menus are closed even when the controls do not exist yet; the rest needs what loadView
    // makes.
    closeMenus();
    if (!m_Controls)
        return;
    m_Controls->changeTextColor(false);
    // The cached pictures carry the old skin's tint. They must go before the reload, which asks
    // peerImage for new ones.
    m_PeerImages.clear();
    setBarButtons();
    makeTexts();
    reloadTable();
}

void CBluetoothFriend::changeLanguage()
{
    CBaseMainControllerForGroupTableView::changeLanguage();
    closeMenus();
    if (!m_Controls)
        return;
    m_Controls->changeLanguage();
    setBarButtons();
    // The rows copy their text from this list, so it has to be rebuilt before the reload.
    makeTexts();
    reloadTable();
}

int CBluetoothFriend::numberOfRowsInSection(platform::TableView*, int section)
{
    if (section == 0)
        return 2;
    // No connection simply means an empty peer section.
    CPeerConnectivityWithOpIns* connection = CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns();
    return connection ? int(connection->connectedPeers().size()) : 0;
}

void CBluetoothFriend::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                             platform::TableViewCell& cell)
{
    // The row is assembled in a local cell and copied to the table's cell at the end, after
    // flushMyCellDo and the accessory settings have been applied.
    CMyUseCell row;
    row.flushMyCellDo();
    row.accessory = platform::TableViewCell::Accessory::None;
    row.checkGeneralOrRemoveAccessoryView();
    if (indexPath.section == 0) {
        row.setSwitchRow();
        row.text = m_ControllerCellValues.value(indexPath.row);
        row.selectable = false;
        // The text wraps beside the row's controls instead of running under them.
        QWidget* controls = !m_Controls          ? nullptr
                            : indexPath.row == 0 ? static_cast<QWidget*>(m_Controls->m_ServerSwitch())
                                                 : m_ClientControllerView;
        // Space kept free on the right: the control's width, the 15 pixel margin used by
        // placeControls and an 8 pixel gap. A switch 51 wide reserves 74.
        const int reserve = controls ? controls->sizeHint().width() + 15 + 8 : 0;
        row.replaceContent = true;
        // Text, font and colour are captured by value because painting happens after this
        // function's local row is gone.
        row.paint = [text = row.text, font = row.font, color = row.textColor, reserve](QPainter& p, const QRect& r, bool) {
            p.setFont(font);
            p.setPen(color);
            p.drawText(r.adjusted(15, 0, -reserve, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text);
        };
    } else if (CPeerConnectivityWithOpIns* connection = CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns()) {
        // value() yields a default entry for an index past the end, so a peer that has just left
        // gives an empty row instead of a bad access.
        row.text = connection->connectedPeers().value(indexPath.row).displayName;
        row.image = peerImage(connection->connectedPeers().value(indexPath.row).uid);
    }
    cell = row;
}

qreal CBluetoothFriend::heightForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    // The control rows are taller, to hold the floating controls and wrapped text; peer rows keep
    // the base class's height.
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
    // Rows lead nowhere, so a tap only drops the highlight.
    tableView->deselectRowAtIndexPath(indexPath);
}

void CBluetoothFriend::serverSwitchChange()
{
    m_Controls->serverSwitchChange();
}

void CBluetoothFriend::startButtonClick()
{
    m_Controls->startButtonClick();
}

void CBluetoothFriend::stopButtonClick()
{
    m_Controls->stopButtonClick();
}

void CBluetoothFriend::fileTransState()
{
    m_Controls->fileTransState();
}

// ---- the two menus ---------------------------------------------------------------

void CBluetoothFriend::showMenu(QWidget* menu)
{
    // setParent hides a widget, so show() has to follow it; raise() then puts the menu above the
    // page's other widgets.
    menu->setParent(view());
    menu->setGeometry(view()->rect());
    menu->show();
    menu->raise();
}

void CBluetoothFriend::leftPopMenuDown()
{
    // Closing both first means at most one menu is open. The type set next tells buttonClickIndex
    // and closePopupPanelView which one that is.
    closeMenus();
    m_PopMenuViewType = 1;
    m_LeftMenu = CPopupPanelView::createPopupPanelView({friendText("sendFiles")}, this);
    showMenu(m_LeftMenu);
}

void CBluetoothFriend::rightPopMenuDown()
{
    closeMenus();
    m_PopMenuViewType = 2;
    m_RightMenu = CPopupPanelRightView::createPopupPanelRightView({friendText("sendFilesState")}, this);
    showMenu(m_RightMenu);
}

void CBluetoothFriend::buttonClickIndex(int index, platform::Button*)
{
    // Each menu has a single entry, so only index 0 has an action.
    if (index != 0)
        return;
    if (m_PopMenuViewType == 1) {
        // This page is the chooser's delegate; the chosen path arrives in chooseOnePath.
        CEffectManager::presentViewControllerEffect(COnePathAllFolderController::createOnePathAllFolderController(this),
                                                    this);
    } else if (m_PopMenuViewType == 2) {
        fileTransState();
    }
    closePopupPanelView();
}

void CBluetoothFriend::closePopupPanelView()
{
    if (m_PopMenuViewType == 1)
        CPopupPanelViewBase::closeHeld(m_LeftMenu);
    else if (m_PopMenuViewType == 2)
        CPopupPanelViewBase::closeHeld(m_RightMenu);
}

void CBluetoothFriend::closeMenus()
{
    // Closes both whatever the recorded type says, since that type keeps its last value after a
    // menu is closed.
    CPopupPanelViewBase::closeHeld(m_LeftMenu);
    CPopupPanelViewBase::closeHeld(m_RightMenu);
}

void CBluetoothFriend::chooseOnePath(const QString& fullPath)
{
    // Nothing opens yet: viewDidAppear shows the folder once this page is back in front.
    m_SaveFullPath = fullPath;
}

QImage CBluetoothFriend::peerImage(const QString& uid)
{
    // Each device keeps its colour while the skin stays: the text colour,
    // or with random colours on a random one that reads on the background.
    auto found = m_PeerImages.constFind(uid);
    if (found != m_PeerImages.constEnd())
        return *found;
    CSkinManager* skin = CSkinManager::getSkinManager();
    const QColor tint = CGlobals::getGlobals()->getIsNeedRandomColor()
                            ? skin->readableRandomColor(skin->specialBackColor2())
                            : skin->textColor();
    const QImage image = personImage(tint);
    // A null picture is stored too, so a missing file is not looked for again until the skin
    // changes and the cache is cleared.
    m_PeerImages.insert(uid, image);
    return image;
}

void CBluetoothFriend::peerIdChangesDo()
{
    // The peer section reads its count and names from the connection, so a reload is all a change
    // needs.
    reloadTable();
}

void CBluetoothFriend::reloadTable()
{
    if (m_TableView())
        m_TableView()->reloadData();
    // Reloading can shift the rows, so the controls are placed again afterwards.
    placeControls();
}
