/*
 * Runs the file manager's screen: one table that shows either a folder as a tree opening in place
 * or the flat hits of a search. currentRowCount() and getTheNode() choose between the two, so a
 * row number holds good only until the rows change. Changes alter the GIAccordion model first,
 * then call doReloadTable() and showFileNums() to bring the table and title in line. Move and copy
 * jobs report back through finishDoThings() or cancelDoThings(), while imports, sending and
 * zipping go to collaborators that share m_State.
 */
#include "files/screens/GIAccordionViewController.h"

#include "appearance/CCreateButton.h"
#include "appearance/CEffectManager.h"
#include "appearance/CImageManager.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CReInterface.h"
#include "appearance/CRefreshTableHeadView.h"
#include "appearance/CRefreshTableHeaderDelegate.h"
#include "appearance/CSkinManager.h"
#include "appearance/CTableJumpButtons.h"
#include "appearance/FPPopoverController.h"
#include "files/screens/CFileOperationJob.h"
#include "files/screens/CFileOperationNotice.h"
#include "files/screens/CFileSetController.h"
#include "files/screens/COpenFile.h"
#include "files/screens/GIAccordionImports.h"
#include "files/screens/GIAccordionRowPresses.h"
#include "files/screens/GIAccordionZipFlow.h"
#include "foundation/engine/CBaseGlobals.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CHardWare.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/core/ImageRendering.h"
#include "foundation/ui/CNotify.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/core/WorkQueue.h"
#include "platform/core/MainThread.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/SearchBar.h"
#include "platform/widgets/ScrollIndicators.h"
#include "platform/widgets/SidewaysWheel.h"
#include "platform/widgets/AlertController.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QWheelEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>

#include <algorithm>
#include <sys/stat.h>
#include <atomic>
#include <utility>

namespace {
// Rows of earlier searches still being freed off the main thread.
std::atomic<size_t> g_rowsToFree{0};

QString text(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

// The bar's pictures are shapes drawn in the theme's edge colour.
QImage barImage(const QString& name)
{
    // Template mode marks the picture as a shape to be tinted, so the same file serves whichever
    // colour the theme sets.
    return platform::ImageRendering::withMode(CImageManager::getOrCreateImage(name, true),
                                              platform::ImageRendering::Mode::Template);
}

constexpr int kBarHeight = 52;
// The property holding the text key of a bar button's tooltip.
constexpr const char* kTipKey = "tipKey";

// The footer: the path line across the table's width, however wide the
// table becomes, and a second path bar below it while the header's bar is
// out of sight (the rows fill more than the list shows).
class FooterView : public QWidget {
public:
    FooterView(platform::TableView* table, bool headerBar) : m_Table(table), m_HeaderBar(headerBar)
    {
        m_Label = new platform::Label(this);
        m_Label->setObjectName(QStringLiteral("pathLabel"));
        // The footer's own size does not tell it when the list's visible height changes, so it
        // listens to the viewport's resizes as well.
        table->viewport()->installEventFilter(this);
    }
    platform::Label* label() const { return m_Label; }
    void setBar(DTFolderBar* bar)
    {
        m_Bar = bar;
        showBarWhenNeeded();
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // The label's 65 and the bar's 44 add up to the 109 that heightForFooterInSection()
        // reports; the three have to change together.
        m_Label->setGeometry(0, 0, width(), 65);
        if (m_Bar)
            m_Bar->setGeometry(10, 65, qMax(0, width() - 20), 44);
        showBarWhenNeeded();
    }
    void showEvent(QShowEvent*) override { showBarWhenNeeded(); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            showBarWhenNeeded();
        // The event is only watched, not consumed, so the viewport still handles its own resize.
        return false;
    }

private:
    void showBarWhenNeeded()
    {
        if (!m_Bar || !m_Table)
            return;
        // With a header bar, content of 300 in a view of 500 keeps the header in sight and hides
        // this bar; content of 900 shows it. Without a header bar this one stays visible.
        const bool headerInSight = m_HeaderBar && m_Table->contentHeight() <= m_Table->visibleHeight();
        m_Bar->setVisible(!headerInSight);
    }

    QPointer<platform::TableView> m_Table;
    bool m_HeaderBar = false;
    platform::Label* m_Label = nullptr;
    DTFolderBar* m_Bar = nullptr;
};

// The header: a folder path bar across the table's width.
class HeaderView : public QWidget {
public:
    explicit HeaderView(DTFolderBarDelegate* delegate)
    {
        // The width of 100 is provisional: the first resize stretches the bar to the header's
        // width less 10 on each side.
        m_Bar = DTFolderBar::folderBarWithFrame(QRect(10, 0, 100, 44), delegate, this);
    }

protected:
    void resizeEvent(QResizeEvent*) override { m_Bar->setGeometry(10, 0, qMax(0, width() - 20), 44); }

private:
    DTFolderBar* m_Bar = nullptr;
};
} // namespace

// A QObject, so that the refresh header sees it go with the screen.
struct GIAccordionViewController::Delegates final : QObject,
                                                    CRefreshTableHeaderDelegate,
                                                    DTFolderBarDelegate,
                                                    COnePathAllFolderControllerDelegate,
                                                    CFileInfoControllerDelegate,
                                                    CPhpickImageBaseDelegate {
    // The pointer is plain because the screen owns this object through m_Delegates.
    explicit Delegates(GIAccordionViewController* screen) : m_Screen(screen) {}
    void egoRefreshTableHeaderDidTriggerRefresh(QWidget* view) override
    {
        m_Screen->egoRefreshTableHeaderDidTriggerRefresh(view);
    }
    bool egoRefreshTableHeaderDataSourceIsLoading(QWidget* view) override
    {
        return m_Screen->egoRefreshTableHeaderDataSourceIsLoading(view);
    }
    std::optional<QDateTime> egoRefreshTableHeaderDataSourceLastUpdated(QWidget* view) override
    {
        return m_Screen->egoRefreshTableHeaderDataSourceLastUpdated(view);
    }
    QString getFolderSubPath() override { return m_Screen->getFolderSubPath(); }
    void clickToPathArray(const QStringList& components) override { m_Screen->clickToPathArray(components); }
    void chooseOnePath(const QString& fullPath) override { m_Screen->chooseOnePath(fullPath); }
    void afterChangeFileNameDo(const QString& newFullPath, const QString& title, const QString& oldFullPath) override
    {
        m_Screen->afterChangeFileNameDo(newFullPath, title, oldFullPath);
    }
    void picker(CPhpickImageBase* picker, const QStringList& didFinishPicking) override
    {
        m_Screen->picker(picker, didFinishPicking);
    }

private:
    GIAccordionViewController* m_Screen;
};

GIAccordionViewController* GIAccordionViewController::createAccordionViewController(const QString& fullPath,
                                                                                    bool andIsEdit,
                                                                                    bool andIsEditText,
                                                                                    const QString& scrollToFileName)
{
    auto* screen =
        new GIAccordionViewController(CFunction::changeNibName(QStringLiteral("GIAccordionViewController")));
    screen->m_State.setShowsOperations(andIsEdit);
    screen->m_State.setEditsText(andIsEditText);
    screen->m_State.setScrollToName(scrollToFileName);
    // The tree is made here, not in the constructor, so a screen needs this call before its rows
    // are asked for. The flags above are in place before the view loads, when viewDidLoad() and
    // the bars read them.
    screen->initIvars(fullPath);
    return screen;
}

GIAccordionViewController::GIAccordionViewController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableViewSearch(nibName, parent), m_Delegates(std::make_unique<Delegates>(this)),
      m_Imports(std::make_unique<GIAccordionImports>(*this, m_State)),
      m_Sending(std::make_unique<GIAccordionSending>(*this, m_State)),
      m_ZipFlow(std::make_unique<GIAccordionZipFlow>(*this, m_State))
{
    // Hits come back through this callback in batches; showSearchHits() decides whether they are
    // still wanted.
    m_Search = std::make_unique<CFileSearch>(
        [this](CFileSearchBatches& batches, bool final) { showSearchHits(batches, final); });
    // The stored sort order has to be in m_State before the first tree is made, because
    // showFolderTree() builds the tree's descriptors from it.
    load();
    // One worker, so icon loads run one after another and the destructor has at most one running
    // load to wait for.
    m_OperationQueue = std::make_unique<platform::WorkQueue>(1);
}

GIAccordionViewController::~GIAccordionViewController()
{
    // Icon loads hold only weak references to the nodes; wait for the one
    // that runs so it never outlives the screen's queue.
    m_OperationQueue->clear();
    m_OperationQueue->waitForDone();
    stopAllThreads();
}

CPhpickImageBaseDelegate* GIAccordionViewController::imagePickerDelegate() const
{
    return m_Delegates.get();
}

void GIAccordionViewController::checkThePathCanWrite()
{
    m_State.setCanWrite(CFunction::checkOneFullPathWriteAble(m_State.folder()));
}

void GIAccordionViewController::initIvars(const QString& fullPath)
{
    showFolderTree(fullPath, GITreeNode::AllEntries);
}

// Replaces the whole tree, so open folders, ticks and search rows of the old one go with it. The
// table is not reloaded here: callers with rows on screen must do that next, as clickToPathArray()
// does.
void GIAccordionViewController::showFolderTree(const QString& fullPath, qint64 nodeType)
{
    m_State.setFolder(fullPath, CFunction::checkOneFullPathWriteAble(fullPath));
    m_AccordionTree = GIAccordion::createGIAccordion(fullPath, nodeType);
    createAndAddSortedDescriptor();
}

int GIAccordionViewController::searchNodeType() const
{
    return CFileSearch::kAllEntries;
}

std::vector<std::shared_ptr<GITreeNodeBase>> GIAccordionViewController::getNodeList()
{
    if (isInSearch())
        return m_AccordionTree->searchRows().nodes();
    const GITree::Rows& rows = m_AccordionTree->nodes();
    // A copy in both modes, so that callers can change the selection or the rows while they walk
    // it.
    return {rows.begin(), rows.end()};
}

int GIAccordionViewController::currentRowCount()
{
    return isInSearch() ? int(m_AccordionTree->searchRows().size()) : int(m_AccordionTree->nodes().size());
}

std::shared_ptr<GITreeNodeBase> GIAccordionViewController::getTheNode(const platform::IndexPath& indexPath)
{
    const int row = indexPath.row;
    // A row that no longer exists, or the -1 of no selection, gives null. Callers rely on this
    // instead of checking the range themselves.
    if (row < 0 || row >= currentRowCount())
        return nullptr;
    if (isInSearch())
        return m_AccordionTree->searchRows().at(size_t(row));
    return m_AccordionTree->nodes()[size_t(row)];
}

void GIAccordionViewController::viewDidLoad()
{
    CBaseViewControllerForTableViewSearch::viewDidLoad();
    CSkinManager* skin = CSkinManager::getSkinManager();
    platform::TableView* table = m_TableView();
    table->setRowHeight(64);
    table->setDataSource(this);
    table->setTableDelegate(this);
    table->setSeparatorColor(skin->textHardToSeeColor());
    m_RowPresses = new GIAccordionRowPresses(*this, table->viewport());
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // A reload clears and restores the selection itself. Taking those changes for the user's
        // would wipe the path that doReloadTable() is about to look for.
        if (m_IsReloading)
            return;
        const std::shared_ptr<GITreeNodeBase> node = getTheNode(m_TableView()->indexPathForSelectedRow());
        // Kept as a path and not as a row, because sorting, expanding and refreshing move rows
        // about.
        m_HighlightedPath = node ? node->absolutePath() : QString();
    });
    // Placed just above the content, from -650 to 0, so it comes into sight when the list is
    // pulled down.
    m_RefreshHead = new CRefreshTableHeadView(QRect(0, -650, table->width(), 650), m_Delegates.get());
    table->addContentView(m_RefreshHead);
    m_RefreshHead->followScrollView(table);
    m_RefreshHead->refreshLastUpdatedDate();
    m_SearchBar()->setPlaceholder(text("search"));
    // The button is made even when it is not shown, so the code that changes its text later has
    // one to work on.
    m_OperationBarButtonItem = CReInterface::createBarBorderButtonItemNormalSize(text("edit"), [this] { startOperation(); });
    if (m_State.showsOperations())
        m_NavigationItem()->setRightBarButtonItem(m_OperationBarButtonItem);
    showFileNums();
    createUpDownButtons();
}

void GIAccordionViewController::viewWillAppear(bool animated)
{
    CBaseViewControllerForTableViewSearch::viewWillAppear(animated);
    // The bar is built at the first appearance; later ones find m_DownMenuView and keep the bar
    // that was showing.
    if (!m_DownMenuView && _isShowMenuView)
        changeMenuView(false);
    // The refresh comes before the scroll, so that a file added meanwhile already has a row when
    // its name is looked up.
    checkAndDoFlush();
    scrollToOneNameFile();
}

void GIAccordionViewController::viewDidAppear(bool animated)
{
    CBaseViewControllerForTableViewSearch::viewDidAppear(animated);
    platform::flashScrollIndicators(m_MenuBarNormalView);
}

void GIAccordionViewController::viewWillLayoutSubviews()
{
    CBaseViewControllerForTableViewSearch::viewWillLayoutSubviews();
    // Done here as well as at the end, because a screen without a bottom bar returns just below.
    layoutUpDownButtons();
    if (!m_DownMenuView)
        return;
    QWidget* content = m_ContentViewForAllInterface();
    const int h = getMenuViewHeight();
    m_DownMenuView->setGeometry(0, content->height() - h, content->width(), h);
    for (QScrollArea* bar : {m_MenuBarNormalView.data(), m_MenuBarEditView.data(), m_SearchBarNormalView.data(),
                             m_MenuBarSortedView.data()})
        if (bar)
            bar->setGeometry(0, 0, content->width(), kBarHeight);
    platform::TableView* table = m_TableView();
    // The list ends where the bar begins: with a content height of 700, a bar of 52 and the table
    // at 44, it gets 700 - 52 - 44 = 604. A very small window gives 0 and not a negative height.
    table->setGeometry(table->x(), table->y(), table->width(), qMax(0, content->height() - h - table->y()));
    if (m_NoSearchView())
        m_NoSearchView()->setGeometry(countNoSearchViewFrame());
    // Over the list as it is now, above the bar of buttons.
    layoutUpDownButtons();
}

void GIAccordionViewController::gotoBackDoSomething()
{
    CBaseViewControllerForTableViewSearch::gotoBackDoSomething();
    stopAllThreads();
}

QString GIAccordionViewController::titleText()
{
    const int rows = currentRowCount();
    // Twelve rows show as the word for file and (12); in multi-select with three ticked it reads
    // (3/12). The count is of shown rows, so expanding a folder raises it.
    if (isEditing())
        return QStringLiteral("%1(%2/%3)")
            .arg(text("file"))
            .arg(m_AccordionTree->selectedNodes().size())
            .arg(rows);
    return QStringLiteral("%1(%2)").arg(text("file")).arg(rows);
}

void GIAccordionViewController::showFileNums()
{
    CReInterface::changeNavigationBarTitleNormal(titleText(), m_NavigationItem());
}

int GIAccordionViewController::rowOfPath(const QString& path)
{
    // Compares row by row, so the cost grows with the list; doReloadTable() calls it only when
    // there is a highlight to restore. The first match wins, and -1 means the path has no row now.
    const int rows = currentRowCount();
    for (int row = 0; row < rows; ++row) {
        const std::shared_ptr<GITreeNodeBase> node = getTheNode({0, row});
        if (node && node->absolutePath() == path)
            return row;
    }
    return -1;
}

void GIAccordionViewController::doReloadTable()
{
    platform::TableView* table = m_TableView();
    // Stays set until the selection is restored and didReloadTable() has run, which keeps the
    // selection handler from viewDidLoad() quiet for the whole reload.
    m_IsReloading = true;
    table->reloadData();
    // Finds the highlighted entry again by path. When it has no row any more the path is
    // forgotten, so it does not light up again later. In multi-select no highlight is restored, as
    // the ticks show the choice there.
    if (!m_HighlightedPath.isEmpty() && !isEditing()) {
        const int row = rowOfPath(m_HighlightedPath);
        table->clearSelection();
        if (row >= 0)
            table->selectRowAtIndexPath({0, row});
        else
            m_HighlightedPath.clear();
    }
    didReloadTable();
    m_IsReloading = false;
    delayDoCheckUpOrDownButtonShow();
}

void GIAccordionViewController::doRefleshTable(bool force)
{
    // The model is checked first, since the reload and the title both read its rows.
    m_AccordionTree->checkAllShowNodes(force);
    doReloadTable();
    showFileNums();
}

void GIAccordionViewController::checkAndDoFlush()
{
    // m_State decides whether a refresh is due, which makes this cheap to call at each appearance.
    if (!m_State.armOrRefresh())
        return;
    // In search mode the table is reloaded here only if rows went at once. Hits that need a look
    // at the disk are checked on a worker, which reloads the table itself.
    if (!isInSearch())
        doRefleshTable();
    else if (dropVanishedSearchRows())
        doReloadTable();
}

void GIAccordionViewController::addAndFleshOneFileName(const QString& name)
{
    // Search rows come from the search alone, so a new file is not put among them.
    if (isInSearch())
        return;
    const int row = m_AccordionTree->addOneFileName(name);
    if (row < 0)
        return;
    // The table must know the new row before it can scroll down to it. In multi-select the list
    // stays where it is, so the user does not lose the place.
    doReloadTable();
    if (!isEditing())
        m_TableView()->scrollToBottom();
    showFileNums();
}

void GIAccordionViewController::scrollToOneNameFile()
{
    if (m_State.scrollToName().isEmpty())
        return;
    const QString name = m_State.takeScrollToName();
    // The name is looked up in the tree's rows; one that has no row ends here quietly.
    const int row = m_AccordionTree->getOneFileNameIndex(name);
    if (row < 0)
        return;
    m_TableView()->selectRowAtIndexPath({0, row});
    m_TableView()->scrollToRowAtIndexPath({0, row});
}

// Leaves both the refresh and the scroll to the next appearance, for a file made while another
// page covers this one. outAddOneFileAndRefresh() does the same work at once.
void GIAccordionViewController::setAfterOpenWillScrollToFileName(const QString& name)
{
    m_State.setRefreshDue(true);
    m_State.setScrollToName(name);
}

void GIAccordionViewController::outAddOneFileAndRefresh(const QString& name)
{
    m_State.setRefreshDue(true);
    // Refreshed before the name is set and looked up, or the new file would have no row to scroll
    // to.
    checkAndDoFlush();
    m_State.setScrollToName(name);
    scrollToOneNameFile();
}

void GIAccordionViewController::stopAllThreads()
{
    // Jobs are closed by their key, so a new kind of job needs its key in this list to be stopped
    // when the user goes back or cancels, or the screen is destroyed.
    for (const char* key : {"unzipfiles", "saveImage", "saveVedio", "zipselectfiles", "zipfiles", "moveSelectFiles",
                            "copySelectFiles", "saveManyImageNew", "saveManyMusic"})
        CThreadForDoThingsManager::closeOneThreadByKey(QString::fromLatin1(key));
}

void GIAccordionViewController::languageDidChange()
{
    CBaseViewControllerForTableViewSearch::languageDidChange();
    doChangeColorOrLanguage();
}

void GIAccordionViewController::doChangeColorOrLanguage()
{
    if (m_JumpButtons)
        m_JumpButtons->restyle(CSkinManager::getSkinManager()->clickTextColor());
    // The cells take colours and texts when they are made, so a reload is what brings the new ones
    // into the rows.
    doReloadTable();
    showFileNums();
    retranslateBars();
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_OperationBarButtonItem,
                                                           text(isEditing() ? "done" : "edit"),
                                                           [this] { startOperation(); });
}

void GIAccordionViewController::openOneFilePop(const std::shared_ptr<GITreeNodeBase>& node)
{
    if (!node || !node->nonCashedProperties())
        return;
    const QString path = node->absolutePath();
    if (node->isDirectory()) {
        if (CGlobals::getGlobals()->getOpenFoldRefresh()) {
            if (isInSearch())
                CBaseViewControllerForTableViewSearch::searchBarCancelButtonClicked();
            // Multi-select ends before the tree is replaced, so setEditing() clears the ticks of
            // the tree that is still shown.
            setEditing(false, false);
            initIvars(path);
            doReloadTable();
            showFileNums();
        } else {
            openFolderPage(path);
        }
        return;
    }
    // Archives are taken out before the general case, so they reach the unzip flow and not a
    // viewer.
    if (node->isFileZip()) {
        openZipArchive(path);
        return;
    }
    // Songs go to the live player, which plays on after its page closes.
    if (COpenFile::isFileAudio(COpenFile::fileExtension(path))) {
        CUseOpForPubFuncs::showAudioPlayerControllerNoClose(path, this);
        return;
    }
    COpenFile::openFile(path, this, m_State.editsText(), m_State.editsText());
}

void GIAccordionViewController::openFolderPage(const QString& path)
{
    CUseOpForPubFuncs::showFileSystem(path, m_State.showsOperations(), m_State.editsText(), this);
}

void GIAccordionViewController::infoOfFile(const std::shared_ptr<GITreeNodeBase>& node)
{
    if (!node)
        return;
    CEffectManager::presentViewControllerEffect(
        CFileInfoController::createFileInfoController(node->absolutePath(), m_Delegates.get(), m_State.showsOperations()),
        this);
}

void GIAccordionViewController::afterChangeFileNameDo(const QString& newFullPath, const QString& title,
                                                      const QString& oldFullPath)
{
    // The page renamed the entry on disk; the rows showing it follow, and
    // so do search results below a renamed folder (tree rows below it take
    // their paths from it).
    const QString oldFolder = oldFullPath + QLatin1Char('/');
    // With /d/b renamed to /d/c, a hit whose parent is /d/b/x gets the parent /d/c/x. The slash at
    // the end of oldFolder keeps /d/bc from matching. Search rows hold their parent path
    // themselves, so each one has to be corrected.
    for (const auto& node : m_AccordionTree->searchRows().nodes()) {
        const QString parent = node->parentPath();
        if (node->absolutePath() == oldFullPath)
            node->changeFileNameOnly(title);
        else if (parent == oldFullPath || parent.startsWith(oldFolder))
            node->changeParentPathOnly(newFullPath + parent.mid(oldFullPath.size()));
    }
    for (const auto& node : m_AccordionTree->nodes())
        if (node->absolutePath() == oldFullPath)
            node->changeFileNameOnly(title);
    // The new name may belong elsewhere in the order, so the tree's sorted lists are dropped
    // before the reload. In search mode the hits keep their places.
    if (!isInSearch())
        m_AccordionTree->clearSortedNodes();
    doReloadTable();
    showFileNums();
}

int GIAccordionViewController::numberOfRowsInSection(platform::TableView*, int)
{
    return currentRowCount();
}

qreal GIAccordionViewController::heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath&)
{
    // 64 is the height at the normal text size; the skin adds what a larger text needs. The cell's
    // layout works from the height it is given and follows along.
    return CSkinManager::addTheHeightUseTextSizeForCell() + 64;
}

GIAccordionViewCell GIAccordionViewController::makeCell(const platform::IndexPath& indexPath)
{
    // Cells are throwaway values. Painting, the hit test for presses and the expand button each
    // make one here, so they agree as long as this method depends only on the screen's state.
    GIAccordionViewCell cell(QStringLiteral("MyCellIdentifier"), this);
    cell.row = indexPath.row;
    const std::shared_ptr<GITreeNodeBase> node = getTheNode(indexPath);
    // A row without a node gives a bare cell: it has its row number, but no expand button and no
    // texts.
    if (!node)
        return cell;
    CSkinManager* skin = CSkinManager::getSkinManager();
    cell.titleColor = skin->textColor();
    cell.detailColor = skin->textNoImportColor();
    cell.borderColor = skin->borderColor();
    cell.tintColor = skin->clickTextColor();
    cell.setTitle(node->filename(), false);
    const bool search = isInSearch();
    // Null for a node that is no tree node. Such a row counts as collapsed and is shown at level
    // 1.
    auto* treeNode = dynamic_cast<GITreeNode*>(node.get());
    // The icon gets the screen's own queue, on which slow pictures load in the background; the
    // destructor waits for it.
    cell.setIcon(node->getIconImage(m_OperationQueue.get()), node->isDirectory(),
                 !search && treeNode && treeNode->directoryIsExpanded(), search);
    cell.detailKept = QStringLiteral("     ") + COpenFile::getFileSize(node->fileSize());
    // The line must end with exactly the kept text, because the cell's shownDetail() checks for
    // that before it cuts the date first and leaves the size whole.
    cell.detail = CFunction::getDateTimeShort(node->modificationDate()) + cell.detailKept;
    // Search hits may come from any depth but are listed flat, so they are drawn at level 1, which
    // means no indent.
    cell.indentationLevel = search || !treeNode ? 1 : int(treeNode->depth());
    cell.indentationWidth = 25;
    // The mode goes before the tick: setTheSelected() ignores a cell that is not in multi-select.
    cell.setEditing(isEditing());
    cell.setTheSelected(m_AccordionTree->isSelected(node.get()));
    return cell;
}

void GIAccordionViewController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                      platform::TableViewCell& cell)
{
    makeCell(indexPath).fill(cell);
}

void GIAccordionViewController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                        const platform::IndexPath& indexPath)
{
    const std::shared_ptr<GITreeNodeBase> node = getTheNode(indexPath);
    if (!node)
        return;
    // In multi-select a tap ticks or unticks the row and opens nothing. The table's own highlight
    // is taken off again, so the choose box alone shows the state.
    if (isEditing()) {
        m_AccordionTree->toggleSelected(node);
        tableView->deselectRowAtIndexPath(indexPath);
        tableView->viewport()->update();
        showFileNums();
        return;
    }
    // An entry whose properties cannot be read afresh is not opened; the list is refreshed
    // instead, so it matches the disk again.
    if (!node->nonCashedProperties()) {
        doRefleshTable();
        return;
    }
    openOneFile(node);
    if (deSelectRowWhenDidSelectRow())
        tableView->deselectRowAtIndexPath(indexPath);
}

void GIAccordionViewController::accessoryButtonTappedForRowWithIndexPath(platform::TableView*,
                                                                         const platform::IndexPath& indexPath)
{
    const std::shared_ptr<GITreeNodeBase> node = getTheNode(indexPath);
    if (!node)
        return;
    if (!node->nonCashedProperties()) {
        doRefleshTable();
        return;
    }
    infoOfFile(node);
    // Takes back the refresh mark in m_State, which checkAndDoFlush() consults at the next
    // appearance. A rename on the information page comes back through afterChangeFileNameDo() and
    // needs no full refresh.
    m_State.setRefreshDue(false);
}

qreal GIAccordionViewController::heightForFooterInSection(platform::TableView*, int)
{
    return 109;
}

QWidget* GIAccordionViewController::viewForFooterInSection(platform::TableView* tableView, int)
{
    // The footer is told whether the header has a bar, because it shows its own only when that one
    // is missing or out of sight.
    auto* footer = new FooterView(tableView, checkIsShowHeadFolderBar());
    platform::Label* label = footer->label();
    label->setBackgroundColor(Qt::transparent);
    CSkinManager::changeNormalLabelNoImportColorText(label);
    label->setNumberOfLines(4);
    label->setAlignment(Qt::AlignCenter);
    QString line = QStringLiteral("%1 /%2").arg(text("path"), getFolderSubPath());
    if (!m_State.canWrite())
        line += QStringLiteral("(%1)").arg(text("permissionErrorNote"));
    label->setText(line);
    // The bar becomes a child of the footer and goes with it. Its width here is provisional, since
    // the resize on the next line sets the real one.
    footer->setBar(DTFolderBar::folderBarWithFrame(QRect(10, 65, 100, 44), m_Delegates.get(), footer));
    footer->resize(tableView->viewport()->width(), 109);
    return footer;
}

qreal GIAccordionViewController::heightForHeaderInSection(platform::TableView*, int)
{
    // Must agree with viewForHeaderInSection(): no height where there is no view, and 44 for the
    // bar.
    return checkIsShowHeadFolderBar() ? 44 : 0;
}

QWidget* GIAccordionViewController::viewForHeaderInSection(platform::TableView* tableView, int)
{
    if (!checkIsShowHeadFolderBar())
        return nullptr;
    auto* header = new HeaderView(m_Delegates.get());
    header->resize(tableView->viewport()->width(), 44);
    return header;
}

QString GIAccordionViewController::getFolderSubPath()
{
    const QString shown = CFunction::changeBaseRealPathToName(m_State.folder());
    // A folder that has no display path is shown by its own name, so the path line and the bar are
    // not left empty.
    return shown.isEmpty() ? QFileInfo(m_State.folder()).fileName() : shown;
}

QStringList GIAccordionViewController::getSubPathsFromBase()
{
    return getFolderSubPath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool GIAccordionViewController::checkIsShowHeadFolderBar()
{
    // One component, such as A, leaves nowhere to go up to and gets no header bar; A/b has two and
    // gets one.
    return getSubPathsFromBase().size() > 1;
}

QString GIAccordionViewController::getFullPathFromSubPathArray(const QStringList& components)
{
    if (components.isEmpty())
        return QString();
    // The reverse of getFolderSubPath(): the first component is a display name standing for a real
    // folder. It is compared with texts in the current language, so components made before a
    // language change may not match. One that matches nothing is used as it stands.
    const QString first = components.first();
    QString path;
    if (first == text("other"))
        path = CFunction::getSaveOtherFilesPath();
    else if (first == text("copyLearn"))
        path = CFunction::getSaveGroupPath(QStringLiteral("book"));
    else if (first == text("myCode"))
        path = CFunction::getSaveGroupPath(QStringLiteral("script"));
    else if (first == text("inbox"))
        path = CFunction::getDocumentsSaveInBox();
    else if (first == text("iCloudFile"))
        path = CFunction::getIcloundPath();
    else if (first == QFileInfo(CFunction::getScriptLibPath()).fileName())
        path = CFunction::getScriptLibPath();
    else if (first == QFileInfo(CFunction::getSysTutorialFullPath()).fileName())
        path = CFunction::getSysTutorialFullPath();
    else if (first == QFileInfo(CFunction::getSysBookFullPath()).fileName())
        path = CFunction::getSysBookFullPath();
    else
        path = first;
    // Starts at 1, because the first component has already become the base folder. The text for
    // other followed by a and b gives the path of that folder plus /a/b.
    for (qsizetype i = 1; i < components.size(); ++i)
        path += QLatin1Char('/') + components.at(i);
    return path;
}

void GIAccordionViewController::clickToPathArray(const QStringList& components)
{
    const QString path = getFullPathFromSubPathArray(components);
    if (path.isEmpty())
        return;
    // The new folder is shown in this same screen, not on a further page, so going back leaves the
    // screen and does not return to the folder shown before.
    initIvars(path);
    doReloadTable();
    showFileNums();
}

void GIAccordionViewController::onExpand(GIAccordionViewCell* cell)
{
    const platform::IndexPath path{0, cell->row};
    // The node decides, not the cell's flag: the cell has already flipped its own copy and is
    // thrown away after the call. Search hits do not expand.
    auto node = std::dynamic_pointer_cast<GITreeNode>(getTheNode(path));
    if (!node || !node->isDirectory() || isInSearch())
        return;
    // The folder is still being read for an earlier tap. Starting again would list it twice, so
    // this tap is ignored.
    if (std::find(m_Listing.begin(), m_Listing.end(), node.get()) != m_Listing.end())
        return;
    if (node->directoryIsExpanded()) {
        m_AccordionTree->collapseNodeAtIndex(cell->row);
    } else if (m_AccordionTree->expandNeedsListing(cell->row)) {
        // A folder that has to be read first is opened later, from the worker's answer, which does
        // its own reload. The other two cases are finished at once and share the reload below.
        expandAfterListing(node);
        return;
    } else {
        m_AccordionTree->expandNodeAtIndex(cell->row);
    }
    // The table has no row animations: the changed range shows at reload.
    doReloadTable();
    showFileNums();
}

void GIAccordionViewController::expandAfterListing(const GITreeNode::Ptr& node)
{
    m_Listing.push_back(node.get());
    const QString path = node->absolutePath();
    const qint64 nodeType = node->nodeType();
    // What the worker needs is copied beforehand, so it touches neither the node nor the tree,
    // which stay with the main thread.
    const QStringList hidden = COpenFile::getFileExtension();
    const QList<CFileSort::Descriptor> by = m_AccordionTree->sortDescriptors();
    // Weak, because the tree may be replaced while the folder is read; the listing must not keep
    // an old node alive.
    const std::weak_ptr<GITreeNode> weak = node;
    // Serves to find the entry in m_Listing and is not dereferenced, so it does not matter that
    // the node may be gone by then.
    const GITreeNode* key = node.get();
    platform::WorkQueue::shared().run(
        this,
        [path, nodeType, hidden, by] {
            // The stamp is taken before the folder is read. Taken afterwards, it could cover a
            // change made during the reading that the listing lacks.
            const qint64 stamp = GITreeNode::listingStamp(path);
            return std::make_pair(stamp, GITree::listSorted(path, nodeType, hidden, by));
        },
        [this, weak, key, by, hidden](std::pair<qint64, GITreeNode::Children> listing) {
            // Removed before the node is checked. Left behind for a dead node, the address could
            // later block a new node that happens to get the same one.
            m_Listing.erase(std::remove(m_Listing.begin(), m_Listing.end(), key), m_Listing.end());
            const GITreeNode::Ptr listed = weak.lock();
            if (!listed)
                return;
            // Asked before expanding, since that changes the answer. If the children were loaded
            // in the meantime this listing is not the one adopted, and its stamp must not be
            // recorded for them.
            const bool adopts = !listed->isChildrenLoad();
            m_AccordionTree->expandWithChildren(listed, std::move(listing.second), by);
            if (adopts)
                listed->rememberListing(listing.first, hidden);
            doReloadTable();
            showFileNums();
        });
}

bool GIAccordionViewController::tapExpandButton(int row)
{
    // The cell is made only to ask for the button and to run its action. It lives until onExpand()
    // returns, which is long enough because the screen reads the row from it and does not keep it.
    GIAccordionViewCell cell = makeCell({0, row});
    if (!cell.expandButtonShown())
        return false;
    cell.onExpand();
    return true;
}

// ---- long-press menu ------------------------------------------------------------

QStringList GIAccordionViewController::longPressMenuKeys() const
{
    // The order here is the order in the menu. chooseOneMenuName() uses the same list to turn a
    // chosen text back into its key, so a new entry needs a branch there as well.
    if (m_State.showsOperations())
        return {QStringLiteral("move"), QStringLiteral("filetrans"), QStringLiteral("zipNOEncode"),
                QStringLiteral("zipEncode"), QStringLiteral("delete"), QStringLiteral("mail"),
                QStringLiteral("shareToAuthor"), QStringLiteral("preview"), QStringLiteral("open")};
    return {QStringLiteral("mail"), QStringLiteral("shareToAuthor"), QStringLiteral("preview"), QStringLiteral("open")};
}

void GIAccordionViewController::longPiece(int row)
{
    const std::shared_ptr<GITreeNodeBase> node = getTheNode({0, row});
    if (!node)
        return;
    // The menu's actions work on the selection, so the pressed row becomes the whole of it.
    // Earlier ticks are given up, in multi-select too.
    m_AccordionTree->selectedNodes() = {node};
    m_ZipFlow->setMenuType(GIAccordionZipFlow::kZipMenuSelection);
    m_TableView()->viewport()->update();
    showFileNums();
    QStringList texts;
    for (const QString& key : longPressMenuKeys())
        texts << CLanguageManager::getGlobalValueByKey(key);
    // The menu points at the pressed row.
    FPPopoverController::createPopoverControlerAndShowForMenu(
        texts, menuAnchorAt(m_TableView()->rectForRowAtIndexPath({0, row})), this);
}

QWidget* GIAccordionViewController::menuAnchorAt(const QRect& rect)
{
    // One anchor is kept and moved for each menu. It is a child of the viewport, so the rectangles
    // passed in are in viewport coordinates, as the table gives them.
    if (!m_MenuAnchor) {
        m_MenuAnchor = new QWidget(m_TableView()->viewport());
        // The anchor lies over a row and stays there after the menu closes; without this it would
        // catch the presses meant for that row.
        m_MenuAnchor->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_MenuAnchor->setGeometry(rect);
    m_MenuAnchor->show();
    return m_MenuAnchor;
}

void GIAccordionViewController::chooseOneMenuName(const QString& name)
{
    QString key;
    // The menu reports the shown text, not the key, so the texts are translated again and
    // compared. If two keys shared one text the later would win; a text that matches none leaves
    // the key empty and nothing happens.
    for (const QString& k : longPressMenuKeys())
        if (CLanguageManager::getGlobalValueByKey(k) == name)
            key = k;
    // Preview and open take the first picked node, so they are tried only when there is one. The
    // other actions are called without that check here.
    const auto& picked = m_AccordionTree->selectedNodes();
    if (key == QLatin1String("move"))
        moveToFolder();
    else if (key == QLatin1String("filetrans"))
        phoneToPhoneSendFiles();
    else if (key == QLatin1String("zipNOEncode") || key == QLatin1String("zipEncode"))
        zipSelectFiles(key == QLatin1String("zipEncode"));
    else if (key == QLatin1String("delete"))
        deleteSelectFiles();
    else if (key == QLatin1String("mail"))
        sendMail();
    else if (key == QLatin1String("shareToAuthor"))
        shareToAuthor();
    else if (key == QLatin1String("preview") && !picked.empty())
        CUseOpForPubFuncs::openFileUseSysBrowser(picked.front()->absolutePath(), this);
    else if (key == QLatin1String("open") && !picked.empty())
        openOneFilePop(picked.front());
}

void GIAccordionViewController::egoRefreshTableHeaderDidTriggerRefresh(QWidget*)
{
    m_IsLoading = true;
    // The list is read when the 600 ms are over, so the header stays open long enough to be seen
    // even when the reading is quick.
    platform::MainThread::after(this, 600, [this] { doneLoadingTableViewData(); },
                                QStringLiteral("doneLoadingTableViewData"));
}

std::optional<QDateTime> GIAccordionViewController::egoRefreshTableHeaderDataSourceLastUpdated(QWidget*)
{
    return QDateTime::currentDateTime();
}

void GIAccordionViewController::doneLoadingTableViewData()
{
    m_IsLoading = false;
    // A pull in search mode reads nothing again, but the header still has to be told to close and
    // the inset taken back.
    if (!isInSearch())
        doRefleshTable(true);
    m_RefreshHead->egoRefreshScrollViewDataSourceDidFinishedLoading(m_TableView());
    m_TableView()->setContentInset(QMargins());
}

// ---- sorting ------------------------------------------------------------------

CFileSort::States GIAccordionViewController::sortStates() const
{
    return m_State.sortStates();
}

void GIAccordionViewController::createAndAddSortedDescriptor()
{
    // Appends only. The list must be empty beforehand, as in a new tree or after the clear() in
    // createAndAddSortedDescriptorAndReresh(), or the old criteria would stay in front.
    m_AccordionTree->sortDescriptors().append(CFileSort::descriptors(sortStates()));
}

void GIAccordionViewController::finishSortedButtonDo()
{
    changeMenuView(isEditing());
}

// The pointer leads into m_State, so the step takes effect there at once and is written out
// straight away for the screens opened later.
void GIAccordionViewController::changeSortedType(int* state)
{
    *state = CFileSort::nextState(*state);
    save();
}

namespace {
// The picture of a criterion's state; a state outside 0-2 shows as off.
QImage statePicture(int state, const char* off, const char* ascending, const char* descending)
{
    return barImage(QString::fromLatin1(state == 1 ? ascending : state == 2 ? descending : off));
}
} // namespace

QImage GIAccordionViewController::getSortedByNameImage() const
{
    return statePicture(m_State.sortStates().name, "SortAZZASelected.png", "SortAZSelected.png", "SortZASelected.png");
}

QImage GIAccordionViewController::getSortedByDateImage() const
{
    return statePicture(m_State.sortStates().date, "NewOldSelectedOldNew.png", "OldNewSelected.png", "NewOldSelected.png");
}

QImage GIAccordionViewController::getSortedByTypeImage() const
{
    return statePicture(m_State.sortStates().type, "LowHighSelectedHighLow.png", "LowHighSelected.png", "HighLowSelected.png");
}

QImage GIAccordionViewController::getSortedBySizeImage() const
{
    return statePicture(m_State.sortStates().size, "SizeBigToSmallSmallToBig.png", "SizeSmallToBig.png", "SizeBigToSmall.png");
}

void GIAccordionViewController::createAndAddSortedDescriptorAndReresh()
{
    // The old criteria go first, because the next call only adds to the list.
    m_AccordionTree->sortDescriptors().clear();
    createAndAddSortedDescriptor();
    // Hits already shown are sorted in place, while the tree drops its sorted lists. If the search
    // still runs, showSearchHits() notices at the end that the order has changed and sorts again.
    if (isInSearch())
        m_AccordionTree->searchRows().sort(m_AccordionTree->sortDescriptors());
    else
        m_AccordionTree->clearSortedNodes();
    doReloadTable();
    showFileNums();
}

void GIAccordionViewController::stepSortCriterion(int* state, platform::Button* button,
                                                  QImage (GIAccordionViewController::*picture)() const)
{
    sortedDoBase();
    // The state moves on before the picture is asked for, since the picture is chosen from the
    // state. The button is null as long as the sort bar has not been built.
    changeSortedType(state);
    if (button)
        button->setImage((this->*picture)());
    createAndAddSortedDescriptorAndReresh();
}

void GIAccordionViewController::sortedByNameAscend()
{
    stepSortCriterion(&m_State.sortStates().name, m_SortedByNameButton, &GIAccordionViewController::getSortedByNameImage);
}

void GIAccordionViewController::sortedByDateAscend()
{
    stepSortCriterion(&m_State.sortStates().date, m_SortedByDateButton, &GIAccordionViewController::getSortedByDateImage);
}

void GIAccordionViewController::sortedByTypeAscend()
{
    stepSortCriterion(&m_State.sortStates().type, m_SortedByTypeButton, &GIAccordionViewController::getSortedByTypeImage);
}

void GIAccordionViewController::sortedBySizeAscend()
{
    stepSortCriterion(&m_State.sortStates().size, m_SortedBySizeButton, &GIAccordionViewController::getSortedBySizeImage);
}

QScrollArea* GIAccordionViewController::getSortedMenuView()
{
    if (!m_MenuBarSortedView) {
        // The four sort pictures named here are placeholders; the ones for the stored states
        // replace them below.
        m_MenuBarSortedView = makeBar({{QStringLiteral("finishSortedBack.png"), "tipSortDone", [this] { finishSortedButtonDo(); }},
                                       {QStringLiteral("LowHighSelected.png"), "tipSortType", [this] { sortedByTypeAscend(); }},
                                       {QStringLiteral("SortAZSelected.png"), "tipSortName", [this] { sortedByNameAscend(); }},
                                       {QStringLiteral("OldNewSelected.png"), "tipSortDate", [this] { sortedByDateAscend(); }},
                                       {QStringLiteral("SizeSmallToBig.png"), "tipSortSize", [this] { sortedBySizeAscend(); }}});
        // The buttons are told apart by position alone: 0 leaves the bar, then come type, name,
        // date and size, as in the list above. Reordering that list means changing these indices
        // too.
        const QList<platform::Button*> buttons = m_MenuBarSortedView->widget()->findChildren<platform::Button*>(
            QString(), Qt::FindDirectChildrenOnly);
        if (buttons.size() == 5) {
            m_SortedByTypeButton = buttons[1];
            m_SortedByNameButton = buttons[2];
            m_SortedByDateButton = buttons[3];
            m_SortedBySizeButton = buttons[4];
            m_SortedByTypeButton->setImage(getSortedByTypeImage());
            m_SortedByNameButton->setImage(getSortedByNameImage());
            m_SortedByDateButton->setImage(getSortedByDateImage());
            m_SortedBySizeButton->setImage(getSortedBySizeImage());
        }
    }
    return m_MenuBarSortedView;
}

void GIAccordionViewController::save()
{
    CFileSort::save(sortStates()); // a failed write leaves the states in force
}

void GIAccordionViewController::load()
{
    const CFileSort::States s = CFileSort::load();
    m_State.sortStates() = s;
}

// ---- bars and multi-select ----------------------------------------------------

int GIAccordionViewController::getMenuViewHeight()
{
    // Includes the strip at the bottom that the device keeps for itself; the buttons use only the
    // upper kBarHeight of it.
    return int(CHardWare::safeAreaBottom() + kBarHeight);
}

QWidget* GIAccordionViewController::getMenuView()
{
    if (!_isShowMenuView)
        return nullptr;
    if (!m_DownMenuView) {
        m_DownMenuView = new QWidget(m_ContentViewForAllInterface());
        m_DownMenuView->setObjectName(QStringLiteral("m_DownMenuView"));
        m_DownMenuView->show();
        // Gives the new area its place and shortens the list to match. The call cannot come back
        // here to build a second one, as m_DownMenuView is already set.
        viewWillLayoutSubviews();
    }
    return m_DownMenuView;
}

QScrollArea* GIAccordionViewController::makeBar(const QList<BarButton>& buttons, int startX)
{
    auto* strip = new QWidget;
    int x = startX;
    for (const BarButton& b : buttons) {
        platform::Button* button = CCreateButton::createOneMenuButton(QRect(x, 6, 50, 40), barImage(b.image), b.action,
                                                                      strip);
        button->setObjectName(b.image);
        // The key is kept beside the text, so that retranslateBars() can ask for the tooltip again
        // in another language without rebuilding the bar.
        button->setProperty(kTipKey, QString::fromLatin1(b.tip));
        button->setToolTip(text(b.tip));
        // 50 for the button and 10 for the gap: from 10, three buttons stand at 10, 70 and 130,
        // and the strip becomes 190 wide.
        x += 60;
    }
    strip->setFixedSize(x, kBarHeight - 2);
    return makeBarArea(strip);
}

void GIAccordionViewController::retranslateBars()
{
    for (QScrollArea* bar : {m_MenuBarNormalView.data(), m_MenuBarEditView.data(), m_SearchBarNormalView.data(),
                             m_MenuBarSortedView.data()}) {
        // A bar that has not been built yet is skipped; it takes the current language when it is
        // made.
        if (!bar || !bar->widget())
            continue;
        for (platform::Button* button : bar->widget()->findChildren<platform::Button*>()) {
            const QString key = button->property(kTipKey).toString();
            if (!key.isEmpty())
                button->setToolTip(CLanguageManager::getGlobalValueByKey(key));
        }
    }
}

QScrollArea* GIAccordionViewController::makeBarArea(QWidget* strip)
{
    auto* bar = new QScrollArea;
    bar->setFrameShape(QFrame::NoFrame);
    bar->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scrolled by dragging, as a strip of a touch screen, or by the wheel;
    // a thin bar under the buttons shows that more of them are out of sight.
    bar->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QScroller::grabGesture(bar->viewport(), QScroller::LeftMouseButtonGesture);
    platform::SidewaysWheel::install(bar);
    const QColor thumb = CSkinManager::getSkinManager()->textNoImportColor();
    bar->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"
                                      "QScrollBar:horizontal { height: 4px; background: transparent; margin: 0; }"
                                      "QScrollBar::handle:horizontal { background: %1; border-radius: 2px; min-width: 20px; }"
                                      "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
                                      "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }")
                           .arg(thumb.name()));
    bar->viewport()->setAutoFillBackground(false);
    bar->setWidget(strip);
    strip->setAutoFillBackground(false); // setWidget turns it on
    return bar;
}

void GIAccordionViewController::addMenuViewUse(QScrollArea* bar)
{
    QWidget* area = getMenuView();
    // Without an area or a bar the one shown stays. That is the case for multi-select on a screen
    // without operations, where getEditMenuView() returns null.
    if (!area || !bar)
        return;
    // The other bars are hidden and not deleted. They are kept by the screen and come back with
    // their scroll position when needed.
    for (QScrollArea* other : area->findChildren<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly))
        if (other != bar)
            other->hide();
    bar->setParent(area);
    // The bar takes the top 52 of the area and leaves the rest free: in an area 86 high the bottom
    // edge moves up by 34.
    bar->setGeometry(area->rect().adjusted(0, 0, 0, -(area->height() - kBarHeight)));
    // Qt hides a widget that gets a new parent, so it has to be shown again explicitly.
    bar->show();
    m_ShownBar = bar;
}

QScrollArea* GIAccordionViewController::getNormalMenuView()
{
    if (!m_MenuBarNormalView) {
        QList<BarButton> buttons;
        const bool ops = m_State.showsOperations();
        const bool writable = m_State.canWrite();
        if (ops && writable) {
            buttons.append({QStringLiteral("foldernew.png"), "createDir", [this] { createNewFolder(); }});
            buttons.append({QStringLiteral("newfile.png"), "newFile", [this] { createNewFile(); }});
            buttons.append({QStringLiteral("newproject.png"), "tipNewProject", [this] { createNewProject(); }});
        }
        if (writable) {
            buttons.append({QStringLiteral("wifi.png"), "computeToManation", [this] { showTheController(); }});
            buttons.append({QStringLiteral("phonetophone.png"), "filetrans", [this] { phoneToPhoneSendAllFiles(); }});
            buttons.append({QStringLiteral("button/icloudget.png"), "documentPicker", [this] { showTheiCloudForGet(); }});
            buttons.append({QStringLiteral("move_to_folder.png"), "tipCopyAllTo", [this] { doCopyAllToFolder(); }});
        }
        if (ops && writable) {
            buttons.append({QStringLiteral("newfilert.png"), "tipNewRtFile", [this] { createNewFileRt(); }});
            buttons.append({QStringLiteral("getimagefromphoto.png"), "tipTakePhoto", [this] { photoFromCamera(); }});
            buttons.append({QStringLiteral("getimagefromlibrary.png"), "photoLibrary", [this] { photoFromLibrary(); }});
            buttons.append({QStringLiteral("recordVoice.png"), "tipRecordVoice", [this] { recordVoice(); }});
            buttons.append({QStringLiteral("video_camera.png"), "tipRecordVideo", [this] { videoStart(); }});
            buttons.append({QStringLiteral("videos_alt.png"), "videoLibrary", [this] { getVedioFromLibrary(); }});
            buttons.append({QStringLiteral("getmusic.png"), "tipImportSongs", [this] { getTheMusic(); }});
            // The action looks up the bar when it is pressed, not now: m_MenuBarNormalView is set
            // only after the whole list has been made.
            buttons.append({QStringLiteral("zip_select_all.png"), "tipZipFolder", [this] { zipAllFiles(GIAccordionZipFlow::zipButtonOf(m_MenuBarNormalView)); }});
        }
        if (ops)
            buttons.append({QStringLiteral("delete_select.png"), "tipDeleteAll", [this] { deleteAllFiles(); }});
        // Sorting and the file settings change nothing in the folder, so they are offered whatever
        // the rights are.
        buttons.append({QStringLiteral("foler_sorted.png"), "tipSort", [this] { sortedFolderAndFiles(); }});
        buttons.append({QStringLiteral("file_see_setting.png"), "tipFileSettings", [this] { fileSetDo(); }});
        // A subclass or helper may take the first place, from 10 to 60, for a button of its own.
        // The others then start at 70 and otherwise at 10.
        m_MenuBarNormalView = makeBar(buttons, firstInseartOneButton(QRect(10, 6, 50, 40)) ? 70 : 10);
    }
    return m_MenuBarNormalView;
}

QScrollArea* GIAccordionViewController::getSearchMenuView()
{
    if (!m_SearchBarNormalView) {
        QList<BarButton> buttons = {
            {QStringLiteral("foler_sorted.png"), "tipSort", [this] { sortedFolderAndFiles(); }},
            {QStringLiteral("move_to_folder.png"), "tipCopyAllTo", [this] { doCopyAllToFolder(); }}};
        // Sorting and copying are offered on any screen, sending and deleting only with
        // operations, and zipping only if the folder can be written as well.
        if (m_State.showsOperations()) {
            if (m_State.canWrite())
                buttons.append({QStringLiteral("zip_select_all.png"), "tipZipResults", [this] { zipAllSearchFiles(GIAccordionZipFlow::zipButtonOf(m_SearchBarNormalView)); }});
            buttons.append({QStringLiteral("phonetophone.png"), "tipSendResults", [this] { phoneToPhoneSendSearchFiles(); }});
            buttons.append({QStringLiteral("delete_select.png"), "tipDeleteResults", [this] { deleteAllSearchFiles(); }});
        }
        m_SearchBarNormalView = makeBar(buttons);
    }
    return m_SearchBarNormalView;
}

QScrollArea* GIAccordionViewController::getEditMenuView()
{
    // Null tells addMenuViewUse() to leave the bar as it is.
    if (!m_State.showsOperations())
        return nullptr;
    if (!m_MenuBarEditView) {
        QList<BarButton> buttons = {
            {QStringLiteral("move_to_folder.png"), "tipMoveSelection", [this] { moveToFolder(); }},
            {QStringLiteral("phonetophone.png"), "tipSendSelection", [this] { phoneToPhoneSendFiles(); }}};
        if (m_State.canWrite())
            buttons.append({QStringLiteral("zip_select_all.png"), "tipZipSelection", [this] { zipAllSelectFiles(GIAccordionZipFlow::zipButtonOf(m_MenuBarEditView)); }});
        buttons.append({{QStringLiteral("delete_select.png"), "tipDeleteSelection", [this] { deleteSelectFiles(); }},
                        {QStringLiteral("file_share_mail.png"), "mail", [this] { sendMail(); }},
                        {QStringLiteral("selectall.png"), "selectall", [this] { doSelectAll(); }},
                        {QStringLiteral("othersel.png"), "invertSelect", [this] { invertSelect(); }},
                        {QStringLiteral("fileshare.png"), "shareToAuthor", [this] { shareToAuthor(); }}});
        m_MenuBarEditView = makeBar(buttons);
    }
    return m_MenuBarEditView;
}

void GIAccordionViewController::changeMenuView(bool editing)
{
    if (!_isShowMenuView)
        return;
    // Multi-select goes before search: while rows are being ticked among the hits, the bar for the
    // selection is shown.
    if (editing)
        addMenuViewUse(getEditMenuView());
    else if (isInSearch())
        addMenuViewUse(getSearchMenuView());
    else
        addMenuViewUse(getNormalMenuView());
}

QScrollArea* GIAccordionViewController::shownMenuView() const
{
    return m_ShownBar;
}

void GIAccordionViewController::sortedFolderAndFiles()
{
    // Covers whichever bar was there. finishSortedButtonDo() does not remember that one but has
    // changeMenuView() choose again from the current mode.
    addMenuViewUse(getSortedMenuView());
}

bool GIAccordionViewController::isEditing() const
{
    // The table may not exist yet when this is asked, and that counts as not editing.
    return m_TableView() && m_TableView()->isEditing();
}

void GIAccordionViewController::startOperation()
{
    const bool editing = !isEditing();
    // The mode is switched first, because the cells made by the reload below read it to decide on
    // choose boxes and indents.
    setEditing(editing, true);
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_OperationBarButtonItem, text(editing ? "done" : "edit"),
                                                           [this] { startOperation(); });
    doReloadTable();
    changeMenuView(editing);
}

void GIAccordionViewController::setEditing(bool editing, bool)
{
    // Leaving multi-select drops the ticks, so a later action cannot work on rows that no longer
    // look chosen. Entering it keeps the selection as it is. The title is renewed because it
    // counts the ticks.
    m_TableView()->setEditing(editing);
    if (!editing)
        m_AccordionTree->selectedNodes().clear();
    showFileNums();
}

void GIAccordionViewController::doSelectAll()
{
    // Takes the rows shown now, so files inside closed folders are not ticked themselves. An empty
    // list leaves the selection alone.
    const auto rows = getNodeList();
    if (!rows.empty())
        m_AccordionTree->selectedNodes() = rows;
    doReloadTable();
    showFileNums();
}

void GIAccordionViewController::selectFileNames(const QStringList& names)
{
    if (isInSearch())
        CBaseViewControllerForTableViewSearch::searchBarCancelButtonClicked();
    // New files need rows before they can be ticked, so search mode is left and a due refresh is
    // done first.
    checkAndDoFlush();
    if (!isEditing())
        startOperation();
    // The given names replace the ticks made before. Names without a row are passed over.
    auto& selected = m_AccordionTree->selectedNodes();
    selected.clear();
    int first = -1;
    const auto rows = getNodeList();
    for (int i = 0; i < int(rows.size()); ++i) {
        // Compared by name and not by path: with a folder open, both x.txt and sub/x.txt are
        // ticked. The first match is remembered so the list can scroll to it.
        if (!names.contains(rows[size_t(i)]->filename()))
            continue;
        selected.push_back(rows[size_t(i)]);
        if (first < 0)
            first = i;
    }
    doReloadTable();
    showFileNums();
    if (first >= 0)
        m_TableView()->scrollToRowAtIndexPath({0, first});
}

void GIAccordionViewController::invertSelect()
{
    // Walks a copy of the rows and flips each one, so of five rows with two ticked the other three
    // end up ticked.
    for (const auto& node : getNodeList())
        m_AccordionTree->toggleSelected(node);
    doReloadTable();
    showFileNums();
}

// ---- new entries, deleting, moving and copying -----------------------------

namespace {
// The alert purposes; the confirmed alert runs the action of its purpose.
enum NotifyType {
    // The four values for new entries must equal those of CFileOperation::NewKind: askName()
    // stores the kind as a number, and alertAction() turns the same number back into a kind.
    kNotifyNewFile = 1,
    kNotifyDeleteSelection = 2,
    kNotifyDeleteAll = 3,
    kNotifyNewFolder = 4,
    kNotifyDeleteSearch = 5,
    kNotifyZipPassword = 7,
    kNotifyUnzipPassword = 8,
    kNotifyNewRtFile = 9,
    kNotifyNewProject = 10,
};
constexpr int kCopy = 1;
constexpr int kMove = 2;
} // namespace

void GIAccordionViewController::askName(CFileOperation::NewKind kind)
{
    // Remembered until the answer arrives in alertAction(), because the alert itself does not say
    // what it was opened for.
    m_NotifyType = int(kind);
    CNotify::notifyWithSureOrCancelWithText(CFileOperationNotice::alertTitle(kind), CFileOperationNotice::alertPlaceholder(kind),
                                            this);
}

void GIAccordionViewController::createNewFolder() { askName(CFileOperation::NewKind::Folder); }
void GIAccordionViewController::createNewFile() { askName(CFileOperation::NewKind::File); }
void GIAccordionViewController::createNewFileRt() { askName(CFileOperation::NewKind::RtFile); }
void GIAccordionViewController::createNewProject() { askName(CFileOperation::NewKind::Project); }

void GIAccordionViewController::createFromAlert(CFileOperation::NewKind kind, platform::AlertController* alert)
{
    // An alert without a text field counts as an empty name. Whether a name will do is decided by
    // CFileOperation::create(), and its notice tells the user.
    const QList<QLineEdit*> fields = alert ? alert->textFields() : QList<QLineEdit*>();
    const QString typed = fields.isEmpty() || !fields.first() ? QString() : fields.first()->text();
    const CFileOperation::Result result = CFileOperation::create(kind, m_State.folder(), typed);
    if (!result.ok()) {
        CMBProgressHUD::showHudAutoHideWithText(CFileOperationNotice::noticeText(result));
        return;
    }
    // The row is added under the name the operation reports, not the one typed, as the two can
    // differ.
    addAndFleshOneFileName(result.name);
    if (kind == CFileOperation::NewKind::File)
        afterCreateOneFileDo(result.path);
}

void GIAccordionViewController::confirmDelete(int notifyType, CFileOperation::DeleteKind kind)
{
    m_NotifyType = notifyType;
    // The count is for the question's text: entries in the folder for deleting all, hits for a
    // search. A selection passes -1 and so gives no number.
    const int count = kind == CFileOperation::DeleteKind::All ? CFileOperation::countEntries(m_State.folder())
        : kind == CFileOperation::DeleteKind::SearchResults   ? int(m_AccordionTree->searchRows().size())
                                                              : -1;
    CNotify::notifyWithSureOrCancel(CFileOperationNotice::deleteConfirmText(kind, count), this);
}

void GIAccordionViewController::askPassword(bool unzip, const QString& title)
{
    m_NotifyType = unzip ? kNotifyUnzipPassword : kNotifyZipPassword;
    CNotify::notifyWithSureOrCancelWithPassWord(title, this);
}

void GIAccordionViewController::deleteAllFiles()
{
    if (currentRowCount() == 0) {
        CMBProgressHUD::showHudAutoHideWithText(text("noFile"));
        return;
    }
    confirmDelete(kNotifyDeleteAll, CFileOperation::DeleteKind::All);
}

void GIAccordionViewController::deleteSelectFiles()
{
    // Nothing is deleted yet. The paths are gathered from the selection only after the user
    // confirms, in deleteSelectionNow().
    confirmDelete(kNotifyDeleteSelection, CFileOperation::DeleteKind::Selection);
}

void GIAccordionViewController::deleteAllSearchFiles()
{
    confirmDelete(kNotifyDeleteSearch, CFileOperation::DeleteKind::SearchResults);
}

void GIAccordionViewController::alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex)
{
    const int type = m_NotifyType;
    // Cleared before anything runs. An action may open a further alert and set a new purpose,
    // which a reset afterwards would wipe out; and a second answer to the same alert finds 0 and
    // does nothing.
    m_NotifyType = 0;
    // Button 0 confirms; any other answer ends here with the purpose already forgotten.
    if (clickedButtonAtIndex != 0)
        return;
    switch (type) {
    case kNotifyNewFile:
    case kNotifyNewFolder:
    case kNotifyNewRtFile:
    case kNotifyNewProject:
        createFromAlert(CFileOperation::NewKind(type), alert);
        break;
    case kNotifyDeleteSelection:
        deleteSelectionNow();
        break;
    case kNotifyDeleteAll:
        deleteEverythingNow();
        break;
    case kNotifyDeleteSearch:
        deleteSearchResultsNow();
        break;
    case kNotifyZipPassword:
        m_ZipFlow->createPassWordZipWithAlertView(alert);
        break;
    case kNotifyUnzipPassword:
        m_ZipFlow->createPassWordUNZipWithAlertView(alert);
        break;
    default:
        break;
    }
}

namespace {
// Removes each path; the notice of the first failure, null when none failed.
QString removeEach(const QStringList& paths)
{
    // A failure does not stop the loop: the remaining paths are still tried, and only the first
    // notice is kept, so the user sees one message and not a row of them.
    QString notice;
    for (const QString& path : paths) {
        const CFileOperation::Result r = CFileOperation::removeItem(path);
        // A file inside a folder removed before it is gone already.
        if (!r.ok() && notice.isEmpty() && QFileInfo(path).exists())
            notice = CFileOperationNotice::noticeText(r);
    }
    return notice;
}
} // namespace

void GIAccordionViewController::removeAndResync(const QStringList& paths)
{
    const QString notice = removeEach(paths);
    // The ticks point at nodes whose files may be gone, so they are dropped before the rows are
    // checked.
    m_AccordionTree->selectedNodes().clear();
    dropVanishedSearchRows();
    // The tree is brought up to date even while hits are shown, so it is right when the search
    // ends.
    m_AccordionTree->checkAllShowNodes(false);
    doReloadTable();
    showFileNums();
    if (!notice.isEmpty())
        CMBProgressHUD::showHudAutoHideWithText(notice);
}

void GIAccordionViewController::deleteSelectionNow()
{
    // The paths are copied out first, because removeAndResync() empties the selection they come
    // from.
    QStringList paths;
    for (const auto& node : m_AccordionTree->selectedNodes())
        paths << node->absolutePath();
    removeAndResync(paths);
}

void GIAccordionViewController::deleteEverythingNow()
{
    // Works on the folder on the disk and not on the rows. The list is read again even after a
    // failure, since some entries may have been deleted before it.
    const CFileOperation::Result r = CFileOperation::deleteAll(m_State.folder());
    m_AccordionTree->selectedNodes().clear();
    doRefleshTable(true);
    if (!r.ok())
        CMBProgressHUD::showHudAutoHideWithText(CFileOperationNotice::noticeText(r));
}

void GIAccordionViewController::deleteSearchResultsNow()
{
    removeAndResync(m_AccordionTree->allSearchPaths());
}

void GIAccordionViewController::moveToFolder()
{
    m_CopyOrMoveFileType = kMove;
    // An empty selection ends before the chooser opens, as there would be nothing to move to the
    // folder picked there.
    if (m_AccordionTree->selectedNodes().empty()) {
        CMBProgressHUD::showHudAutoHideWithText(text("pleaseChooseFiles"));
        return;
    }
    CEffectManager::presentViewControllerEffect(
        COnePathAllFolderController::createOnePathAllFolderController(m_State.canWrite() ? m_State.folder() : QString(),
                                                                      m_Delegates.get()),
        this);
    // Opening the chooser is no reason to refresh on return; when a folder is picked, the job's
    // end brings the list up to date.
    m_State.setRefreshDue(false);
}

void GIAccordionViewController::doCopyAllToFolder()
{
    doSelectAll();
    moveToFolder();
    // Has to follow moveToFolder(), which sets the type to move. That is early enough, since the
    // type is read only in chooseOnePath(), after the user has picked a folder.
    m_CopyOrMoveFileType = kCopy;
}

void GIAccordionViewController::chooseOnePath(const QString& fullPath)
{
    // The paths are taken over as text, so the job does not depend on nodes that a refresh may
    // replace while it runs.
    QStringList sources;
    for (const auto& node : m_AccordionTree->selectedNodes())
        sources << node->absolutePath();
    const bool copy = m_CopyOrMoveFileType == kCopy;
    // A move puts the entries into the picked folder itself; copying everything goes to a target
    // worked out from the shown and the picked folder.
    const QString target = copy ? CFileOperation::copyAllTargetFolder(m_State.folder(), fullPath) : fullPath;
    // An activity indicator without a cancel button covers the screen
    // while the job runs; going back stops it.
    showJobHud(false);
    CFileOperationJob::startMoveOrCopy(copy, sources, target, this);
}

void GIAccordionViewController::showJobHud(bool withCancel)
{
    // One indicator at a time: a second call keeps the one that is showing, with or without its
    // cancel button.
    if (m_Hud)
        return;
    // Up at once, without a fade in: the job has begun.
    m_Hud = CMBProgressHUD::showHUDAddedTo(m_ContentViewForAllInterface(), false);
    if (!withCancel)
        return;
    platform::Button* cancel = CCreateButton::createOneMenuButton(
        QRect(0, 20, 80, 40), text("cancel"), [this] { cancelThreadDoThings(); }, m_Hud);
    cancel->setObjectName(QStringLiteral("hudCancel"));
    cancel->setBackgroundColor(CSkinManager::getSkinManager()->specialBackColor2());
    cancel->show();
}

CMBProgressHUD* GIAccordionViewController::progressHud() const
{
    return m_Hud;
}

void GIAccordionViewController::hideJobHud()
{
    // Gone as the job ends, without a fade out: the list is the user's again
    // at once, not after an animation.
    if (m_Hud)
        m_Hud->hide(false);
    // Forgotten at once, so that the next job gets an indicator of its own.
    m_Hud = nullptr;
}

void GIAccordionViewController::cancelThreadDoThings()
{
    // The jobs are told to stop before the list is read again. What they finished up to then stays
    // on the disk, and the forced refresh shows it.
    stopAllThreads();
    hideJobHud();
    m_AccordionTree->selectedNodes().clear();
    doRefleshTable(true);
}

void GIAccordionViewController::cancelDoThings(const DoThingsResult& result)
{
    // The true marks the job as cancelled. Imports are asked first and zipping next; once one of
    // them claims the result, the rest is skipped.
    if (m_Imports->finishImportJob(result, true) || m_ZipFlow->answerZipJob(result, true))
        return;
    hideJobHud();
}

void GIAccordionViewController::threadInDoFlushTheData(const DoThingsResult& result)
{
    // A result whose object fails its own check is dropped here, before it can change the
    // indicator; finishDoThings() does the same.
    if (result.obj && !result.obj->checkFunc())
        return;
    if (m_Imports->importJobProgress(result))
        return;
    m_ZipFlow->showZipProgress(result);
}

void GIAccordionViewController::finishDoThings(const DoThingsResult& result)
{
    if (result.obj && !result.obj->checkFunc())
        return;
    // Asked before the indicator is hidden, so an import decides for itself what happens to it. A
    // zip job is asked only after it has gone.
    if (m_Imports->finishImportJob(result, false))
        return;
    hideJobHud();
    if (m_ZipFlow->answerZipJob(result, false))
        return;
    // Any other finished job gets a plain reload. Only moving and copying need the ticks cleared,
    // the tree checked and a report shown.
    if (result.key != QLatin1String(CThreadForDoThingsManager::kMoveSelectFiles) &&
        result.key != QLatin1String(CThreadForDoThingsManager::kCopySelectFiles)) {
        doReloadTable();
        return;
    }
    m_AccordionTree->selectedNodes().clear();
    // The hits may point at files that have moved, so the search is ended. The tree is checked
    // first, because the cancel goes straight on to show it.
    if (isInSearch()) {
        m_AccordionTree->checkAllShowNodes(false);
        searchBarCancelButtonClicked();
    } else {
        doRefleshTable(true);
    }
    // Shown last, so the message appears over the list as it now is. An empty text means there is
    // nothing to tell.
    const QString notice = CFileOperationNotice::noticeText(CFileOperationJob::reportFromResult(result));
    if (!notice.isEmpty())
        CMBProgressHUD::showHudAutoHideWithText(notice);
}

void GIAccordionViewController::fileSetDo()
{
    CEffectManager::presentViewControllerEffect(CFileSetController::createFileSetController(), this);
}

// ---- search -------------------------------------------------------------------

void GIAccordionViewController::searchBarTextDidBeginEditing()
{
    CBaseViewControllerForTableViewSearch::searchBarTextDidBeginEditing();
    // Ticks made on tree rows must not be carried into the search, where the same actions would
    // work on rows the user cannot see.
    m_AccordionTree->selectedNodes().clear();
    m_Search->resetRefreshTime();
    if (!isEditing())
        changeMenuView(false);
}

void GIAccordionViewController::searchBarTextDidChange(const QString& searchText)
{
    CBaseViewControllerForTableViewSearch::searchBarTextDidChange(searchText);
    // The old hits go before the new search starts, because showSearchHits() appends to the rows
    // that are there. Otherwise hits for two texts would be mixed.
    dropSearchRows();
    m_AccordionTree->selectedNodes().clear();
    if (isInSearch())
        startSearch(searchText);
    if (!isEditing())
        changeMenuView(false);
    doReloadTable();
    showFileNums();
}

void GIAccordionViewController::searchBarCancelButtonClicked()
{
    CBaseViewControllerForTableViewSearch::searchBarCancelButtonClicked();
    // Stops the walk before its rows are dropped, as there is no list left to take further hits.
    m_Search->cancel();
    dropSearchRows();
    m_AccordionTree->selectedNodes().clear();
    if (!isEditing())
        changeMenuView(false);
    doReloadTable();
    showFileNums();
}

void GIAccordionViewController::startSearch(const QString& searchText)
{
    // An empty text walks too: it lists every entry below the folder.
    m_Search->start(m_State.folder(), searchText, searchNodeType(), {}, m_AccordionTree->sortDescriptors());
}

void GIAccordionViewController::showSearchHits(CFileSearchBatches& batches, bool final)
{
    // A report may still arrive after the user has left the search; its hits are not wanted and
    // are let go.
    if (!isInSearch())
        return;
    // Each report holds only the hits found since the last one; they show in
    // the order found until the walk ends with the sorted order of them all.
    GISearchRows& rows = m_AccordionTree->searchRows();
    // The hits are moved out of the batches, which hold nothing of use to the caller afterwards.
    for (CFileSearchHits& hits : batches)
        rows.append(std::move(hits));
    if (final) {
        const QList<CFileSort::Descriptor>& by = m_AccordionTree->sortDescriptors();
        // Rows removed or the order changed meanwhile: sorted here.
        if (m_Search->sortedBy() != by || !rows.applyFoundOrder(m_Search->takeSortedOrder()))
            rows.sort(by);
    }
    // No nodes to add: the call is made for its reload and its title.
    addSearchResults({});
}

bool GIAccordionViewController::isMakingSearchRows() const
{
    return m_Search->isRunning();
}

// Search rows whose files went from the disk behind the list's back go:
// the rows made so far at once, the others after a look at the disk on a
// worker (a million hits hold the main thread for seconds).
bool GIAccordionViewController::dropVanishedSearchRows()
{
    GISearchRows& rows = m_AccordionTree->searchRows();
    // Covers only the rows removed right now. Hits found to be gone later are handled by the
    // worker's answer, which does its own reload, so callers need not wait for it.
    const bool removed = m_AccordionTree->checkAndRemoveTheSearchFiles();
    if (rows.allMade() || rows.empty())
        return removed;
    QPointer<GIAccordionViewController> self(this);
    // The worker gets the batches and the id of the rows as they are now, and does not touch the
    // list itself.
    platform::WorkQueue::shared().start([self, id = rows.id(), batches = rows.hitBatches()] {
        std::vector<quint32> gone;
        quint32 index = 0;
        for (const CFileSearchHits& hits : batches) {
            // The index runs on across batches: after a first batch of three hits, the first of
            // the next one is 3. removeHits() gets these numbers.
            for (size_t i = 0; i < hits.size(); ++i, ++index) {
                QString path = hits.folderAt(i);
                path.append(QLatin1Char('/')).append(hits.nameAt(i));
                struct stat st {};
                // lstat looks at the entry itself and does not follow links, so a link whose
                // target is missing still counts as present.
                if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
                    gone.push_back(index);
            }
        }
        if (gone.empty())
            return;
        // The rows may be changed only on the main thread. The screen is checked there too, since
        // it may have closed or left the search in the meantime.
        platform::MainThread::post([self, id, gone = std::move(gone)] {
            if (!self || !self->isInSearch())
                return;
            GISearchRows& now = self->m_AccordionTree->searchRows();
            // Another id means the rows belong to a newer search, where the collected numbers
            // would point at the wrong hits.
            if (now.id() != id || !now.removeHits(gone))
                return;
            self->doReloadTable();
            self->showFileNums();
        });
    });
    return removed;
}

// The rows of an earlier search: freed on another thread (a million hits
// hold the main thread up to a second).
void GIAccordionViewController::dropSearchRows()
{
    GISearchRows& rows = m_AccordionTree->searchRows();
    if (rows.empty())
        return;
    // Counted before takeAll() empties the list, and added to the total before the worker starts.
    // The counter is unsigned, so a worker subtracting first would wrap it round to a huge number.
    const size_t n = rows.size();
    g_rowsToFree += n;
    platform::WorkQueue::shared().start([held = rows.takeAll(), n]() mutable {
        // Freed explicitly, so that the counter goes down after the memory is released and not
        // before.
        held.reset();
        g_rowsToFree -= n;
    });
}

size_t GIAccordionViewController::rowsToFreeForTesting()
{
    return g_rowsToFree;
}

void GIAccordionViewController::addSearchResults(const std::vector<std::shared_ptr<GITreeNodeBase>>& nodes)
{
    if (!isInSearch())
        return;
    // Nodes given here are added behind the existing rows without sorting.
    if (!nodes.empty()) {
        auto& rows = m_AccordionTree->searchRows().nodes();
        rows.insert(rows.end(), nodes.begin(), nodes.end());
    }
    doReloadTable();
    showFileNums();
}

// ---- scroll-to-top and scroll-to-bottom buttons ---------------------------------

void GIAccordionViewController::createUpDownButtons()
{
    // Made once; a second call would put another pair of buttons over the list.
    if (m_JumpButtons)
        return;
    // The count is asked for through a function because it changes with each refresh and between
    // tree and search.
    m_JumpButtons = new CTableJumpButtons(m_TableView(), m_ContentViewForAllInterface(),
                                          CSkinManager::getSkinManager()->clickTextColor(),
                                          [this] { return currentRowCount(); });
    layoutUpDownButtons();
}

void GIAccordionViewController::layoutUpDownButtons()
{
    // In the strip a long list leaves free at its right.
    if (m_JumpButtons)
        m_JumpButtons->placeFromRight(0);
}

platform::Button* GIAccordionViewController::btUp() const
{
    return m_JumpButtons ? m_JumpButtons->up() : nullptr;
}

platform::Button* GIAccordionViewController::btDown() const
{
    return m_JumpButtons ? m_JumpButtons->down() : nullptr;
}

void GIAccordionViewController::delayDoCheckUpOrDownButtonShow()
{
    // Called after each reload, when the number of rows may have changed and with it the need for
    // the buttons.
    if (m_JumpButtons)
        m_JumpButtons->delayCheck();
}

void GIAccordionViewController::checkUpOrDownButtonShow()
{
    if (m_JumpButtons)
        m_JumpButtons->check();
}

void GIAccordionViewController::onUp()
{
    if (m_JumpButtons)
        m_JumpButtons->onUp();
}

void GIAccordionViewController::onDown()
{
    if (m_JumpButtons)
        m_JumpButtons->onDown();
}

// ---- imports, sending and zipping: the collaborators do the work ----------------

void GIAccordionViewController::showTheiCloudForGet() { m_Imports->showTheiCloudForGet(); }
void GIAccordionViewController::documentPicker(const QStringList& didPickDocumentsAtURLs)
{
    m_Imports->documentPicker(didPickDocumentsAtURLs);
}
void GIAccordionViewController::photoFromCamera() { m_Imports->photoFromCamera(); }
void GIAccordionViewController::videoStart() { m_Imports->videoStart(); }
void GIAccordionViewController::photoFromLibrary() { m_Imports->photoFromLibrary(); }
void GIAccordionViewController::getVedioFromLibrary() { m_Imports->getVedioFromLibrary(); }
void GIAccordionViewController::getTheMusic() { m_Imports->getTheMusic(); }
void GIAccordionViewController::recordVoice() { m_Imports->recordVoice(); }
void GIAccordionViewController::realRecordVoice() { m_Imports->realRecordVoice(); }
void GIAccordionViewController::picker(CPhpickImageBase* picker, const QStringList& didFinishPicking)
{
    m_Imports->picker(picker, didFinishPicking);
}
void GIAccordionViewController::mediaPicker(const QStringList& didPickMediaItems)
{
    m_Imports->mediaPicker(didPickMediaItems);
}

QList<GIAccordionViewController::SendItem> GIAccordionViewController::filesToSend(int sendType,
                                                                                  const QString& shownFolder,
                                                                                  const QStringList& paths,
                                                                                  const QString& sendingFolderName)
{
    // The static form works on the folder and paths it is given and needs no screen.
    return GIAccordionSending::filesToSend(sendType, shownFolder, paths, sendingFolderName);
}
QList<GIAccordionViewController::SendItem> GIAccordionViewController::filesToSend(int sendType,
                                                                                  const QString& sendingFolderName)
{
    // This form takes the folder, and for types 2 and 3 the selection or the hits, from the screen
    // as it is at the time of the call.
    return m_Sending->filesToSend(sendType, sendingFolderName);
}
QString GIAccordionViewController::sendingFolderName() { return GIAccordionSending::sendingFolderName(); }
void GIAccordionViewController::showTheController() { m_Sending->showTheController(); }
void GIAccordionViewController::showNearFriend(int sendType) { m_Sending->showNearFriend(sendType); }
void GIAccordionViewController::phoneToPhoneSendAllFiles() { m_Sending->phoneToPhoneSendAllFiles(); }
void GIAccordionViewController::phoneToPhoneSendFiles() { m_Sending->phoneToPhoneSendFiles(); }
void GIAccordionViewController::phoneToPhoneSendSearchFiles() { m_Sending->phoneToPhoneSendSearchFiles(); }
void GIAccordionViewController::sendMail() { m_Sending->sendMail(); }
void GIAccordionViewController::shareToAuthor() { m_Sending->shareToAuthor(); }
// Reached from GIAccordionRowPresses when a press and its release both land on the same row's
// icon.
void GIAccordionViewController::handleTapPress(int row) { m_Sending->handleTapPress(row); }

void GIAccordionViewController::zipAllFiles(QWidget* sender) { m_ZipFlow->zipAllFiles(sender); }
void GIAccordionViewController::zipAllSearchFiles(QWidget* sender) { m_ZipFlow->zipAllSearchFiles(sender); }
void GIAccordionViewController::zipAllSelectFiles(QWidget* sender) { m_ZipFlow->zipAllSelectFiles(sender); }
void GIAccordionViewController::zipSelectFiles(bool withPassword) { m_ZipFlow->zipSelectFiles(withPassword); }
// alertAction() goes to the zip flow directly; this and the unzip counterpart offer the same step
// to callers that hold only the screen.
void GIAccordionViewController::createPassWordZipWithAlertView(platform::AlertController* alert)
{
    m_ZipFlow->createPassWordZipWithAlertView(alert);
}
void GIAccordionViewController::createPassWordUNZipWithAlertView(platform::AlertController* alert)
{
    m_ZipFlow->createPassWordUNZipWithAlertView(alert);
}
// openOneFilePop() comes here for a zip entry, so an archive is handled by the same flow that
// makes them.
void GIAccordionViewController::openZipArchive(const QString& path) { m_ZipFlow->openZipArchive(path); }
