#pragma once
#include "files/engine/CFileBrowserState.h"
#include "files/screens/CFileInfoController.h"
#include "files/engine/CFileOperation.h"
#include "files/screens/CFileSearch.h"
#include "files/screens/CFileSort.h"
#include "files/screens/COnePathAllFolderController.h"
#include "files/screens/DTFolderBar.h"
#include "files/screens/GIAccordion.h"
#include "files/screens/GIAccordionSending.h"
#include "files/screens/GIAccordionViewCell.h"
#include "appearance/FPPopoverControllerDelegate.h"
#include "foundation/shell/CBaseViewControllerForTableViewSearch.h"
#include "foundation/ui/CNotifyDelegate.h"
#include "foundation/shell/CPhpickImageBase.h"
#include "foundation/ui/DoThingsResult.h"

#include <QDateTime>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

class CMBProgressHUD;
class CRefreshTableHeadView;
class CTableJumpButtons;
class GIAccordionImports;
class GIAccordionRowPresses;
class GIAccordionZipFlow;
class QScrollArea;
namespace platform {
class BarButtonItem;
class Button;
class Label;
}

// The file manager: one folder of the document area as an expandable tree,
// one row per visible entry. Files open in the page of their kind, folders
// open in place or as a new screen, entries can be multi-selected, sorted
// by four criteria and searched. Commands sit in a bar at the bottom whose
// content follows the mode (normal, multi-select, search, sort). Imports,
// sending and the zip flows are collaborators the screen owns and hands
// their commands and job answers to.
class GIAccordionViewController : public CBaseViewControllerForTableViewSearch,
                                  public GIAccordionViewCellDelegate,
                                  public FPPopoverControllerDelegate,
                                  public CNotifyDelegate,
                                  public CThreadForDoThingsDelegate {
public:
    // Rows of earlier searches not freed yet (they are freed off this thread).
    static size_t rowsToFreeForTesting();
    static GIAccordionViewController* createAccordionViewController(const QString& fullPath, bool andIsEdit,
                                                                    bool andIsEditText,
                                                                    const QString& scrollToFileName = QString());
    explicit GIAccordionViewController(const QString& nibName = QStringLiteral("GIAccordionViewController"),
                                       QObject* parent = nullptr);
    ~GIAccordionViewController() override;

    // Moves the screen to a folder: a new tree, no selection, no results.
    virtual void initIvars(const QString& fullPath);
    // Whether a row's icon and a long press offer the row's menus.
    virtual bool rowsOfferMenus() const { return true; }
    void checkThePathCanWrite();

    // The current rows: the search results in search mode, else the tree's.
    std::vector<std::shared_ptr<GITreeNodeBase>> getNodeList();
    int currentRowCount();
    // Whether search results are still coming: the walk runs, or its hits
    // wait to become rows or to be sorted.
    bool isMakingSearchRows() const;
    std::shared_ptr<GITreeNodeBase> getTheNode(const platform::IndexPath& indexPath);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void languageDidChange() override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void gotoBackDoSomething() override;

    // The title: "file(rows)", while editing "file(selected/rows)".
    virtual void showFileNums();
    QString titleText();

    void doReloadTable();
    // After every reload of the rows (the table keeps its selection by
    // position, not by entry).
    virtual void didReloadTable() {}
    // The row showing the entry at a path, or -1.
    int rowOfPath(const QString& path);
    void doRefleshTable(bool force);
    void doRefleshTable() { doRefleshTable(false); }
    void checkAndDoFlush();
    void addAndFleshOneFileName(const QString& name);
    void scrollToOneNameFile();
    void setAfterOpenWillScrollToFileName(const QString& name);
    void outAddOneFileAndRefresh(const QString& name);
    void stopAllThreads();

    void doChangeColorOrLanguage();
    void changeTextColor() { doChangeColorOrLanguage(); }
    void changeLanguage() { doChangeColorOrLanguage(); }

    void openOneFilePop(const std::shared_ptr<GITreeNodeBase>& node);
    virtual void openOneFile(const std::shared_ptr<GITreeNodeBase>& node) { openOneFilePop(node); }
    // A folder opened on a page of its own: a file manager of the same kind.
    virtual void openFolderPage(const QString& path);
    void infoOfFile(const std::shared_ptr<GITreeNodeBase>& node);

    // Table.
    int numberOfRowsInSection(platform::TableView* tableView, int section) override;
    qreal heightForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    bool rowsHaveOneHeight(platform::TableView*) override { return true; }
    void cellForRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath,
                               platform::TableViewCell& cell) override;
    // The row cell as filled for a row (hit tests and tests).
    virtual GIAccordionViewCell makeCell(const platform::IndexPath& indexPath);
    virtual bool deSelectRowWhenDidSelectRow() { return true; }
    void didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath) override;
    void accessoryButtonTappedForRowWithIndexPath(platform::TableView* tableView,
                                                  const platform::IndexPath& indexPath) override;
    qreal heightForFooterInSection(platform::TableView* tableView, int section) override;
    QWidget* viewForFooterInSection(platform::TableView* tableView, int section) override;
    bool checkIsShowHeadFolderBar();
    // The shown folder for display: root folders by their display names.
    QString getFolderSubPath();
    QStringList getSubPathsFromBase();
    // A display path (as the folder path bar lists it) back to a folder.
    QString getFullPathFromSubPathArray(const QStringList& components);
    void clickToPathArray(const QStringList& components);
    qreal heightForHeaderInSection(platform::TableView* tableView, int section) override;
    QWidget* viewForHeaderInSection(platform::TableView* tableView, int section) override;
    void onExpand(GIAccordionViewCell* cell) override;
    // A tap on the expand button of a row; false when the row has none.
    bool tapExpandButton(int row);

    // The scroll-to-top and scroll-to-bottom buttons: shown for a list
    // longer than twice the table, each while its end is out of sight.
    void checkUpOrDownButtonShow();
    void delayDoCheckUpOrDownButtonShow();
    void onUp();
    void onDown();
    platform::Button* btUp() const;
    platform::Button* btDown() const;

    // Pull to refresh: a forced re-sync 0.6 s after the pull.
    void egoRefreshTableHeaderDidTriggerRefresh(QWidget* view);
    bool egoRefreshTableHeaderDataSourceIsLoading(QWidget* view) { return m_IsLoading; }
    std::optional<QDateTime> egoRefreshTableHeaderDataSourceLastUpdated(QWidget* view);
    void doneLoadingTableViewData();
    CRefreshTableHeadView* m_RefreshHeadView() const { return m_RefreshHead; }

    // Sorting.
    void createAndAddSortedDescriptor();
    virtual void sortedDoBase() {}
    void finishSortedButtonDo();
    void changeSortedType(int* state);
    QImage getSortedByNameImage() const;
    QImage getSortedByDateImage() const;
    QImage getSortedByTypeImage() const;
    QImage getSortedBySizeImage() const;
    void createAndAddSortedDescriptorAndReresh();
    void sortedByNameAscend();
    void sortedByDateAscend();
    void sortedByTypeAscend();
    void sortedBySizeAscend();
    QScrollArea* getSortedMenuView();
    void save();
    void load();
    CFileSort::States sortStates() const;

    // Bars and multi-select.
    virtual int getMenuViewHeight();
    QWidget* getMenuView();
    void addMenuViewUse(QScrollArea* bar);
    virtual bool firstInseartOneButton(const QRect& frame) { return false; }
    virtual QScrollArea* getNormalMenuView();
    virtual QScrollArea* getSearchMenuView();
    virtual QScrollArea* getEditMenuView();
    void changeMenuView(bool editing);
    QScrollArea* shownMenuView() const;
    void sortedFolderAndFiles();
    virtual void startOperation();
    void setEditing(bool editing, bool animated);
    bool isEditing() const;
    void doSelectAll();
    void invertSelect();
    // Multi-select with exactly the named entries of the shown folder selected.
    void selectFileNames(const QStringList& names);

    // A long press on a row: the row becomes the only selection and a menu
    // offers what can be done with it.
    void longPiece(int row);
    QStringList longPressMenuKeys() const;
    void chooseOneMenuName(const QString& name) override;

    // Commands.
    virtual void createNewFolder();
    virtual void createNewFile();
    virtual void createNewFileRt();
    virtual void createNewProject();
    virtual void deleteAllFiles();
    virtual void deleteSelectFiles();
    virtual void deleteAllSearchFiles();
    virtual void moveToFolder();
    virtual void doCopyAllToFolder();
    virtual void fileSetDo();
    // The answer of a zip menu ("zipNOEncode" or "zipEncode") for what the
    // menu packs (the shown folder, the search results or the selection).
    virtual void zipSelectFiles(bool withPassword);
    virtual void phoneToPhoneSendFiles();
    virtual void sendMail();
    virtual void shareToAuthor();
    virtual void afterCreateOneFileDo(const QString&) {}

    // Imports into the shown folder: picked documents are copied at once,
    // pictures, videos and songs by worker jobs; nothing replaces a file.
    void showTheiCloudForGet();
    void documentPicker(const QStringList& didPickDocumentsAtURLs);
    void photoFromCamera();
    void videoStart();
    void photoFromLibrary();
    void getVedioFromLibrary();
    void getTheMusic();
    // Records from the microphone with the recording panel over the screen;
    // the recording becomes "recordvoice_N.wav" in the folder.
    void recordVoice();
    void realRecordVoice();
    void picker(CPhpickImageBase* picker, const QStringList& didFinishPicking);
    void mediaPicker(const QStringList& didPickMediaItems);

    // Sending: the Wi-Fi page for the folder, nearby devices, mail and the
    // open-in menu of a row's icon.
    using SendItem = GIAccordionSending::SendItem;
    // What a send of a type (1 every file below the folder, 2 the given
    // selection, 3 the given search results) hands over.
    static QList<SendItem> filesToSend(int sendType, const QString& shownFolder, const QStringList& paths,
                                       const QString& sendingFolderName);
    QList<SendItem> filesToSend(int sendType, const QString& sendingFolderName);
    // The localised "send" and the date-time text of now.
    static QString sendingFolderName();
    void showTheController();
    void showNearFriend(int sendType);
    void phoneToPhoneSendAllFiles();
    void phoneToPhoneSendSearchFiles();
    // The open-in menu of a row's entry, pointing at its icon.
    void handleTapPress(int row);

    // Answers of the alerts, the folder chooser, the information page and
    // the jobs.
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;
    void chooseOnePath(const QString& fullPath);
    void afterChangeFileNameDo(const QString& newFullPath, const QString& title, const QString& oldFullPath);
    void finishDoThings(const DoThingsResult& result) override;
    void threadInDoFlushTheData(const DoThingsResult& result) override;
    void cancelDoThings(const DoThingsResult& result) override;
    // The activity cover of a running job (null when none).
    CMBProgressHUD* progressHud() const;
    // The activity cover of a job, with a cancel button when asked for.
    void showJobHud(bool withCancel);
    // Hides the progress cover of a job (it is never reused).
    void hideJobHud();
    void cancelThreadDoThings();

    // Zip and unzip: the zip menu for the shown folder (1), the search
    // results (2) or the selection (3); password prompts; a tapped archive.
    void zipAllFiles(QWidget* sender);
    void zipAllSearchFiles(QWidget* sender);
    void zipAllSelectFiles(QWidget* sender);
    void createPassWordZipWithAlertView(platform::AlertController* alert);
    void createPassWordUNZipWithAlertView(platform::AlertController* alert);
    void openZipArchive(const QString& path);

    // Search: the search box starts a search of the shown folder; results
    // arrive through addSearchResults.
    void searchBarTextDidBeginEditing() override;
    void searchBarTextDidChange(const QString& text) override;
    void searchBarCancelButtonClicked() override;
    virtual void startSearch(const QString& text);
    void addSearchResults(const std::vector<std::shared_ptr<GITreeNodeBase>>& nodes);

    GIAccordion* m_Accordion() const { return m_AccordionTree.get(); }
    const QString& m_FullPath() const { return m_State.folder(); }
    // The folder, modes and order the screen shows.
    const CFileBrowserState& state() const { return m_State; }

    // The screen's mode: operations shown, files open for editing, the
    // shown folder writable, a refresh due on appearing, the last send type.
    bool m_IsShowOperationButtonItem() const { return m_State.showsOperations(); }
    bool m_IsEditText() const { return m_State.editsText(); }
    bool m_IsCanWriteInThisDir() const { return m_State.canWrite(); }
    bool m_ViewDidAppearNeedFresh() const { return m_State.refreshDue(); }
    int m_PhoneToPhoneSendFileType() const { return m_State.sendType(); }

protected:
    // A bottom bar: the strip of buttons in a transparent, dragged strip.
    static QScrollArea* makeBarArea(QWidget* strip);
    // Shows a folder as a tree of entries of the node type (GITreeNode).
    void showFolderTree(const QString& fullPath, qint64 nodeType);
    // What a search lists (CFileSearch::NodeType).
    virtual int searchNodeType() const;

    CFileBrowserState m_State;
    bool _isShowMenuView = true;
    platform::BarButtonItem* m_OperationBarButtonItem = nullptr;
    // Icon loads of the rows, one at a time.
    std::unique_ptr<platform::WorkQueue> m_OperationQueue;

private:
    // The collaborators reach the picker's answers, the password prompt
    // and the menu anchor below.
    friend class GIAccordionImports;
    friend class GIAccordionSending;
    friend class GIAccordionZipFlow;

    // The answers of the pull-to-refresh header, the path bars, the folder
    // chooser, the information page and the photo picker: one small object
    // that hands each to the method of the same name above.
    struct Delegates;
    std::unique_ptr<Delegates> m_Delegates;
    CPhpickImageBaseDelegate* imagePickerDelegate() const;

    struct BarButton {
        QString image;
        const char* tip; // the text key of its tooltip
        std::function<void()> action;
    };
    QScrollArea* makeBar(const QList<BarButton>& buttons, int startX = 10);
    // The bar buttons' tooltips in the current language.
    void retranslateBars();
    // A password prompt whose answer goes to the zip (false) or unzip flow.
    void askPassword(bool unzip, const QString& title);
    // An invisible widget over a rect of the table's rows, for a menu to
    // point at.
    QWidget* menuAnchorAt(const QRect& rect);
    void askName(CFileOperation::NewKind kind);
    void confirmDelete(int notifyType, CFileOperation::DeleteKind kind);
    void createFromAlert(CFileOperation::NewKind kind, platform::AlertController* alert);
    void removeAndResync(const QStringList& paths);
    void deleteSelectionNow();
    void deleteEverythingNow();
    void deleteSearchResultsNow();
    void showSearchHits(CFileSearchBatches& batches, bool final);
    void dropSearchRows();
    // Removes the search rows whose files are gone (some after a worker's look).
    bool dropVanishedSearchRows();
    // Lists and sorts a large folder on the work queue, then expands it.
    void expandAfterListing(const GITreeNode::Ptr& node);
    void stepSortCriterion(int* state, platform::Button* button, QImage (GIAccordionViewController::*picture)() const);

    // The row of the entry at that path now, or -1.

    std::unique_ptr<GIAccordion> m_AccordionTree;
    // The entry the list's highlight is on: rows put in above it or taken
    // out move the highlight with it.
    QString m_HighlightedPath;
    bool m_IsReloading = false;
    QPointer<QWidget> m_DownMenuView;
    QPointer<QScrollArea> m_MenuBarNormalView;
    QPointer<QScrollArea> m_MenuBarEditView;
    QPointer<QScrollArea> m_SearchBarNormalView;
    QPointer<QScrollArea> m_MenuBarSortedView;
    QPointer<QScrollArea> m_ShownBar;
    platform::Button* m_SortedByTypeButton = nullptr;
    platform::Button* m_SortedByNameButton = nullptr;
    platform::Button* m_SortedByDateButton = nullptr;
    platform::Button* m_SortedBySizeButton = nullptr;
    CRefreshTableHeadView* m_RefreshHead = nullptr;
    bool m_IsLoading = false;
    // The presses on the rows (a child of the screen).
    GIAccordionRowPresses* m_RowPresses = nullptr;
    QPointer<QWidget> m_MenuAnchor;
    std::unique_ptr<CFileSearch> m_Search;
    // Folders being listed to expand; a tap on one meanwhile does nothing.
    std::vector<const GITreeNode*> m_Listing;
    int m_NotifyType = 0;
    int m_CopyOrMoveFileType = 0;
    QPointer<CMBProgressHUD> m_Hud;
    CTableJumpButtons* m_JumpButtons = nullptr;
    std::unique_ptr<GIAccordionImports> m_Imports;
    std::unique_ptr<GIAccordionSending> m_Sending;
    std::unique_ptr<GIAccordionZipFlow> m_ZipFlow;
    void createUpDownButtons();
    void layoutUpDownButtons();
};
