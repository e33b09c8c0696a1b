/*
 * Shows the files sent to or received from each peer, one section per peer, and lets the user
 * open, share, locate or delete them. The records belong to the shared peer session; this screen
 * keeps just the list of peer ids that maps section numbers to them, rebuilt by doReloadTable.
 * Notifications and a timer that runs during transfers lead to that reload. Lookups go through
 * shownDatas, peerDatas and record, which give null when the session or entry is gone. Edit mode
 * stores its selection in the records themselves.
 */
#include "transfer/screens/CPeerFileStateController.h"

#include "appearance/CMBProgressHUD.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "files/screens/COpenFile.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/NotificationCenter.h"
#include "transfer/screens/CPeerConnectivityWithOpIns.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>

namespace {

QString stateText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// Serves as both the timer's interval and the delay that merges refreshes, so a tick reaches the
// table about a second later.
constexpr int kPeerStateRefreshMs = 1000;

} // namespace

CPeerFileStateController* CPeerFileStateController::createPeerFileStateController()
{
    return createPeerFileStateController(0);
}

CPeerFileStateController* CPeerFileStateController::createPeerFileStateController(int initSegment)
{
    return new CPeerFileStateController(initSegment);
}

CPeerFileStateController* CPeerFileStateController::createPeerFileStateControllerShowRecv()
{
    return createPeerFileStateController(1);
}

CPeerFileStateController::CPeerFileStateController(int initSegment, QObject* parent)
    : CBaseViewControllerForTableView(CFunction::changeNibName(QStringLiteral("CPeerFileStateController")), parent),
      m_Segment(initSegment == 1 ? 1 : 0)
{
    // The observers are set before the view is loaded, so doReloadTable has to cope with a missing
    // table. A new file reloads at once because the number of rows changes; a state change can
    // wait for the merged refresh.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("FileTransStateChange"), [this](const QVariantMap&) { requestRefresh(); });
    center.addObserver(this, QStringLiteral("FileTransFileChange"), [this](const QVariantMap&) {
        doReloadTable();
    });
}

CPeerFileStateController::~CPeerFileStateController()
{
    // The observers capture this object, so they must be gone before it is.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void CPeerFileStateController::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    m_SegmentedControl = new QTabBar;
    m_SegmentedControl->setObjectName(QStringLiteral("m_SegmentedControl"));
    m_SegmentedControl->addTab(stateText("send"));
    m_SegmentedControl->addTab(stateText("receive"));
    m_SegmentedControl->setExpanding(true);
    // The segment is set before the signal is connected; otherwise starting on the receive side
    // would run showControlTapped while the view is still being built.
    m_SegmentedControl->setCurrentIndex(m_Segment);
    const bool pad = platform::Device::isPad();
    m_SegmentedControl->setFixedSize(pad ? 240 : 180, pad ? 40 : 30);
    CSkinManager::changeNormalSegment(m_SegmentedControl);
    connect(m_SegmentedControl, &QTabBar::currentChanged, this, [this](int index) { showControlTapped(index); });
    m_NavigationItem()->setTitleView(m_SegmentedControl);
    m_NavigationItem()->setRightBarButtonItem(
        CReInterface::createBarBorderButtonItemNormalSize(stateText("edit"), [this] { changeSetEditing(); }));

    m_TableBottomView = new QWidget(m_ContentViewForAllInterface());
    m_TableBottomView->setObjectName(QStringLiteral("CPeerFileStateEditView"));
    auto* layout = new QHBoxLayout(m_TableBottomView);
    layout->setContentsMargins(8, 4, 8, 4);
    auto makeButton = [this, layout](const char* key, std::function<void()> action) {
        auto* button = new platform::Button(m_TableBottomView);
        CSkinManager::changeButtonToNormalBorderAndText(button, stateText(key));
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        layout->addWidget(button);
        return button;
    };
    m_SelectAllButton = makeButton("selectOrCancel", [this] { selectAll(); });
    m_DeleteAllSelectButton = makeButton("deleteName", [this] { deleteAllSelect(); });
    m_InvertSelecting = makeButton("invertSelect", [this] { invertSelect(); });
    m_TableBottomView->hide();
    // The viewport is remembered so that eventFilter can compare against it without asking for the
    // table.
    m_IconViewport = m_TableView()->viewport();
    m_IconViewport->installEventFilter(this);
    doReloadTable();
}

void CPeerFileStateController::viewDidAppear(bool animated)
{
    CBaseViewControllerForTableView::viewDidAppear(animated);
    // gotoBackDoSomething stops the timer, so it is started again here if the shown direction is
    // still transferring.
    checkTimer();
}

void CPeerFileStateController::viewWillLayoutSubviews()
{
    CBaseViewControllerForTableView::viewWillLayoutSubviews();
    // Layout can run before viewDidLoad has made the bar.
    if (!m_TableBottomView || !m_TableView())
        return;
    const QRect area = m_ContentViewForAllInterface()->rect();
    // The bar takes its height from the table: in an area 600 high, edit mode gives the table 550
    // and puts the bar at y = 550. Outside edit mode the table fills the area.
    const int barHeight = m_Editing ? 50 : 0;
    m_TableView()->setGeometry(area.adjusted(0, 0, 0, -barHeight));
    m_TableBottomView->setGeometry(0, area.height() - barHeight, area.width(), barHeight);
    m_TableBottomView->setVisible(m_Editing);
}

void CPeerFileStateController::gotoBackDoSomething()
{
    CBaseViewControllerForTableView::gotoBackDoSomething();
    if (m_Timer)
        m_Timer->stop();
}

// Gives the session's own list for the chosen segment, not a copy, so changes made through it are
// changes to the records. The pointer is for immediate use, since the session can be deleted.
QList<COnePeerDatas>* CPeerFileStateController::shownDatas()
{
    CPeerConnectivityWithOpIns* connection = CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns();
    if (!connection)
        return nullptr;
    return m_Segment == 0 ? &connection->sendDatas() : &connection->receiveDatas();
}

COnePeerDatas* CPeerFileStateController::peerDatas(int section)
{
    QList<COnePeerDatas>* all = shownDatas();
    if (!all || section < 0 || section >= m_SortedKeys.size())
        return nullptr;
    // The section is resolved through its peer id, not by position, because the session's list can
    // change between two reloads. A peer whose entry has been dropped since then gives null.
    for (COnePeerDatas& datas : *all)
        if (datas.peerId == m_SortedKeys.at(section))
            return &datas;
    return nullptr;
}

COneFileObj* CPeerFileStateController::record(const platform::IndexPath& indexPath)
{
    COnePeerDatas* datas = peerDatas(indexPath.section);
    // Rows follow sortedKeys, so the row is checked against that list's current size; an outdated
    // index path gives null.
    if (!datas || indexPath.row < 0 || indexPath.row >= datas->sortedKeys().size())
        return nullptr;
    return datas->getOneFileObj(datas->sortedKeys().at(indexPath.row));
}

int CPeerFileStateController::numberOfSectionsInTableView(platform::TableView*)
{
    return int(m_SortedKeys.size());
}

int CPeerFileStateController::numberOfRowsInSection(platform::TableView*, int section)
{
    COnePeerDatas* datas = peerDatas(section);
    // A collapsed section reports no rows but keeps its header, whose title still shows the
    // counts.
    return datas && datas->isExpend ? datas->getFileObjsNum() : 0;
}

QString CPeerFileStateController::sectionTitle(int section)
{
    COnePeerDatas* datas = peerDatas(section);
    if (!datas)
        return {};
    // Two complete files out of five read as "ann@box [2/5]".
    return QStringLiteral("%1 [%2/%3]").arg(datas->peerId.displayName).arg(datas->getFileCompleteNum()).arg(datas->getFileObjsNum());
}

void CPeerFileStateController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                     platform::TableViewCell& cell)
{
    CMyUseCell row;
    row.flushMyCellDo();
    row.style = platform::TableViewCell::Style::Subtitle;
    // Outside edit mode the row carries the detail button that leads to the file's folder. In edit
    // mode that place is free for the checkmark of a selected row.
    row.accessory = m_Editing ? platform::TableViewCell::Accessory::None
                              : platform::TableViewCell::Accessory::DetailButton;
    if (const COneFileObj* obj = record(indexPath)) {
        row.text = obj->sFileName;
        row.detailText = obj->getStateName();
        row.image = COpenFile::getImageFromfileExtension(QFileInfo(obj->sFileName).suffix().toLower(), false);
        row.imageSide = 40;
        if (m_Editing && obj->isSelect)
            row.accessory = platform::TableViewCell::Accessory::Checkmark;
    }
    row.checkGeneralOrRemoveAccessoryView();
    cell = row;
}

qreal CPeerFileStateController::heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath&)
{
    return 60 + CSkinManager::addTheHeightUseTextSizeForCell();
}

qreal CPeerFileStateController::heightForHeaderInSection(platform::TableView*, int)
{
    return platform::Device::isPad() ? 45 : 35;
}

QWidget* CPeerFileStateController::viewForHeaderInSection(platform::TableView* tableView, int section)
{
    COnePeerDatas* datas = peerDatas(section);
    if (!datas)
        return nullptr;
    const QRect frame(0, 0, tableView->width(), int(heightForHeaderInSection(tableView, section)));
    // The header gets the negated flag, and the two callbacks negate it back: its "closed"
    // callback sets isExpend to true and the rows appear, its "opened" callback hides them.
    // Changing one of the three places alone would reverse the toggle.
    return CExpandSectionView::createExpandSectionView(frame, sectionTitle(section), section, !datas->isExpend, this);
}

void CPeerFileStateController::sectionHeaderView_sectionClosed(CExpandSectionView*, long section)
{
    // The flag is kept in the peer's data, so the section keeps its state across reloads.
    if (COnePeerDatas* datas = peerDatas(int(section)))
        datas->isExpend = true;
    m_TableView()->reloadData();
}

void CPeerFileStateController::sectionHeaderView_sectionOpened(CExpandSectionView*, long section)
{
    if (COnePeerDatas* datas = peerDatas(int(section)))
        datas->isExpend = false;
    m_TableView()->reloadData();
}

void CPeerFileStateController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                       const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    COneFileObj* obj = record(indexPath);
    if (!obj)
        return;
    if (m_Editing) {
        // The mark is set in the record, so the reload draws the checkmark and isBarButtonEnable
        // counts it.
        obj->isSelect = !obj->isSelect;
        tableView->reloadData();
        isBarButtonEnable();
        return;
    }
    const QString path = openableFile(obj);
    if (!path.isEmpty())
        COpenFile::openFile(path, this);
}

// Gives the path of a file that can be opened now, or shows a message and gives an empty string;
// callers just stop on empty.
QString CPeerFileStateController::openableFile(const COneFileObj* obj)
{
    // A received file is incomplete until its transfer ends. A sent file is already whole on this
    // device, so it can be opened while it is being sent.
    if (m_Segment == 1 && !obj->isFinishTrans()) {
        CMBProgressHUD::showHudAutoHideWithText(stateText(obj->state == COneFileObj::kFailed ? "transFailed" : "fileIsInTran"));
        return {};
    }
    if (!QFileInfo(obj->sFullPath).isFile()) {
        // The record stays; the file it names was deleted or moved since.
        CMBProgressHUD::showHudAutoHideWithText(stateText("fileMissing").arg(QFileInfo(obj->sFullPath).fileName()));
        return {};
    }
    return obj->sFullPath;
}

void CPeerFileStateController::handleTapPress(const platform::IndexPath& indexPath)
{
    const COneFileObj* obj = record(indexPath);
    if (!obj)
        return;
    const QString path = openableFile(obj);
    if (path.isEmpty())
        return;
    platform::TableView* table = m_TableView();
    if (!m_MenuAnchor) {
        m_MenuAnchor = new QWidget(table->viewport());
        m_MenuAnchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_MenuAnchor->setGeometry(table->imageRectForRowAtIndexPath(indexPath));
    m_MenuAnchor->show();
    CUseOpForPubFuncs::shareFile(path, m_MenuAnchor);
}

bool CPeerFileStateController::eventFilter(QObject* watched, QEvent* event)
{
    // Only mouse presses and releases on the rows: other events also come
    // while the table is being torn down.
    const QEvent::Type type = event->type();
    platform::TableView* table = nullptr;
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) && watched == m_IconViewport)
        table = m_TableView();
    if (table) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        const platform::IndexPath path = table->indexPathForRowAtPoint(pos);
        // In edit mode the icon does not count, so a click there falls through to the table and
        // toggles the selection like the rest of the row.
        const bool onIcon = !m_Editing && mouse->button() == Qt::LeftButton && path.isValid()
            && table->imageRectForRowAtIndexPath(path).contains(pos);
        if (type == QEvent::MouseButtonPress) {
            // A press on the icon is remembered and swallowed, which keeps the table from treating
            // it as a row tap. A press elsewhere clears the memory and goes on to the table.
            m_PressedIcon = onIcon ? path : platform::IndexPath{-1, -1};
            if (onIcon)
                return true;
        } else if (m_PressedIcon.isValid()) {
            // The memory is cleared before the menu opens, so events that arrive meanwhile find no
            // pending press.
            const platform::IndexPath pressed = m_PressedIcon;
            m_PressedIcon = {-1, -1};
            // Press and release must hit the same row's icon; dragging off it cancels the action.
            if (onIcon && path == pressed)
                handleTapPress(pressed);
            // The table did not see the press, so it does not get the release either.
            return true;
        }
    }
    return CBaseViewControllerForTableView::eventFilter(watched, event);
}

void CPeerFileStateController::accessoryButtonTappedForRowWithIndexPath(platform::TableView*,
                                                                        const platform::IndexPath& indexPath)
{
    const COneFileObj* obj = record(indexPath);
    // A file still being received has no path yet, so there is no folder to show.
    if (!obj || obj->sFullPath.isEmpty())
        return;
    const QFileInfo info(obj->sFullPath);
    CUseOpForPubFuncs::showFileSystem(info.absolutePath(), true, true, this, info.fileName());
}

void CPeerFileStateController::showControlTapped(int segment)
{
    m_Segment = segment == 1 ? 1 : 0;
    // Setting the index emits currentChanged, which calls this method again. m_Segment is already
    // updated by then and the comparison ends the loop.
    if (m_SegmentedControl && m_SegmentedControl->currentIndex() != m_Segment)
        m_SegmentedControl->setCurrentIndex(m_Segment);
    setEditing(false);
    doReloadTable();
}

void CPeerFileStateController::changeSetEditing()
{
    setEditing(!m_Editing);
}

void CPeerFileStateController::setEditing(bool editing)
{
    // Without this early return, each segment change would rebuild the button and the layout even
    // outside edit mode.
    if (m_Editing == editing)
        return;
    m_Editing = editing;
    // The item's button is made anew: it is sized to its title.
    if (platform::BarButtonItem* item = m_NavigationItem()->rightBarButtonItem())
        CReInterface::changeInterfaceBarBorderButtonItemNormal(item, stateText(editing ? "done" : "edit"),
                                                               [this] { changeSetEditing(); });
    isBarButtonEnable();
    // Called directly so that the bar appears or goes at once; m_Editing must already have its new
    // value because the layout reads it.
    viewWillLayoutSubviews();
    m_TableView()->reloadData();
}

// Counts over the records and not the visible rows, so selected files in collapsed sections are
// included, and they are deleted too.
int CPeerFileStateController::selectedCount()
{
    int count = 0;
    if (QList<COnePeerDatas>* all = shownDatas())
        for (const COnePeerDatas& datas : *all)
            for (const COneFileObj& obj : datas.fileObjs)
                count += obj.isSelect ? 1 : 0;
    return count;
}

void CPeerFileStateController::isBarButtonEnable()
{
    // The button exists only after viewDidLoad.
    if (!m_DeleteAllSelectButton)
        return;
    const int count = selectedCount();
    m_DeleteAllSelectButton->setEnabled(count > 0);
    // With three files selected the title ends in "(3)"; with none the count is left out and the
    // button is disabled.
    m_DeleteAllSelectButton->setTitle(count > 0 ? QStringLiteral("%1(%2)").arg(stateText("deleteName")).arg(count)
                                                : stateText("deleteName"));
}

void CPeerFileStateController::selectAll()
{
    QList<COnePeerDatas>* all = shownDatas();
    if (!all)
        return;
    int total = 0;
    for (const COnePeerDatas& datas : *all)
        total += datas.getFileObjsNum();
    // Selects everything unless everything is selected already: two of five selected becomes five,
    // and five of five becomes none. An empty list gives 0 against 0 and changes nothing.
    const bool select = selectedCount() != total;
    for (COnePeerDatas& datas : *all)
        for (COneFileObj& obj : datas.fileObjs)
            obj.isSelect = select;
    m_TableView()->reloadData();
    isBarButtonEnable();
}

void CPeerFileStateController::invertSelect()
{
    // Collapsed sections are inverted too: two of five selected becomes three.
    if (QList<COnePeerDatas>* all = shownDatas())
        for (COnePeerDatas& datas : *all)
            for (COneFileObj& obj : datas.fileObjs)
                obj.isSelect = !obj.isSelect;
    m_TableView()->reloadData();
    isBarButtonEnable();
}

void CPeerFileStateController::deleteAllSelect()
{
    QList<COnePeerDatas>* all = shownDatas();
    if (!all)
        return;
    for (COnePeerDatas& datas : *all)
        datas.deleteAllSelect();
    // Peers left without records are dropped, or they would stay as empty sections. The session
    // exists here, since shownDatas gave a list. This moves entries, so the section keys are
    // rebuilt right after.
    CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns()->checkDeleteSendAndRecvDatas();
    doReloadTable();
    isBarButtonEnable();
}

bool CPeerFileStateController::isTimerRunning() const
{
    return m_Timer && m_Timer->isActive();
}

void CPeerFileStateController::checkTimer()
{
    CPeerConnectivityWithOpIns* connection = CPeerConnectivityWithOpIns::getPeerConnectivityWithOpIns();
    // Only the shown direction counts: a running receive does not keep the timer going while the
    // send list is shown.
    const bool busy = connection && (m_Segment == 0 ? connection->isInSend() : connection->isInReceive());
    if (busy && !isTimerRunning()) {
        // addRecord posts when a record is added or updated, not as bytes move, so progress within
        // a transfer reaches the rows through this timer. It is made on first need and reused.
        if (!m_Timer) {
            m_Timer = new QTimer(this);
            m_Timer->setInterval(kPeerStateRefreshMs);
            connect(m_Timer, &QTimer::timeout, this, [this] { requestRefresh(); });
        }
        m_Timer->start();
    } else if (!busy && m_Timer) {
        m_Timer->stop();
    }
}

void CPeerFileStateController::requestRefresh()
{
    // Requests in between are merged into one refresh a second later.
    if (m_IsSendToRefresh)
        return;
    m_IsSendToRefresh = true;
    // Passing this object as context cancels the call if the screen is deleted within that second.
    QTimer::singleShot(kPeerStateRefreshMs, this, [this] {
        // Cleared before the reload, so a request raised from here on schedules a refresh of its
        // own.
        m_IsSendToRefresh = false;
        doReloadTable();
    });
}

void CPeerFileStateController::doReloadTable()
{
    // The keys are rebuilt before the table asks for its sections. They follow the order of the
    // session's list, so a newly recorded peer appears at the end.
    m_SortedKeys.clear();
    if (QList<COnePeerDatas>* all = shownDatas())
        for (const COnePeerDatas& datas : *all)
            m_SortedKeys.append(datas.peerId);
    if (m_TableView())
        m_TableView()->reloadData();
    // This also ends the timer: the first reload after the last transfer finds nothing running and
    // stops it.
    checkTimer();
}
