#pragma once
#include "console/screens/CUseTextPopViewDelegate.h"
#include "editor/screens/CCodeEditorPage.h"
#include "editor/screens/CDocumentStore.h"
#include "editor/screens/CProgramTabDelegate.h"
#include "editor/text/CTextSearchBar.h"
#include "editor/text/CTxtToPdfJobs.h"
#include "foundation/shell/CBaseMainController.h"
#include "foundation/shell/CSysScanControllerDelegate.h"
#include "foundation/ui/DoThingsResult.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QTimer>

#include <memory>

class CCodeDocument;
class CDocumentStoreAlerts;
class CIDEViewController;
class CPopupPanelRightView;
class CProgramTab;
class CProgramTabStrip;
class CSelectTextBar;
class FPPopoverController;
class QLineEdit;
class QProgressBar;
namespace platform {
class Button;
class NavigationItem;
}

// The code editor: the middle pane of the IDE screen. Any number of files
// stay open, each in a tab with its own code view and document; the
// document store loads and saves them (changed tabs are written every 10 s
// while the editor is on screen and before every run, and the open tabs come
// back at the next start), the tab strip shows the tabs, and the search and
// selection bars go over the navigation bar.
class CTextEditController : public CBaseMainController,
                           public CCodeEditorPage,
                           public CProgramTabDelegate,
                           public CThreadForDoThingsDelegate,
                           public CUseTextPopViewDelegate,
                           public CSysScanControllerDelegate {
    Q_OBJECT
public:
    static CTextEditController* createTextEditController();
    explicit CTextEditController(const QString& nibName = QString(), QObject* parent = nullptr);
    ~CTextEditController() override;
    // The IDE screen the editor is the middle pane of: it shows the side
    // panes and hands code to the console; the editor follows its panes.
    void setIDEController(CIDEViewController* ide);

    static QString getAutoSaveScriptFileName();
    // The scratch file's full path.
    static QString getAutoSaveScriptFullPath();
    QString getTitleName() const;
    // The title a path shows under (the scratch file's is "codeModel").
    static QString titleForPath(const QString& path);

    void dismissChromBar();
    void showChromeBar();
    void setFileContent();
    bool doAutoSave();
    void createTimer();
    void timerStop();
    bool openTheSaveFiles();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void changeTextColor() override;
    void changeLanguage() override;

    bool doSave(CProgramTab* tab);
    void saveTextToFile() override;
    void doAddOneTab();
    void finishDoThings(const DoThingsResult& result) override;
    void cancelDoThings(const DoThingsResult& result) override;

    // Opening.
    bool checkFullPathIsOpenAndSelectTab(const QString& fullPath);
    void changeTabEdit(bool isEdit);
    // Opens the path in its tab or a new one; with flesh the file browser
    // of the left pane is told about it.
    void checkAndAddNewTab(const QString& fullPath, bool isEdit, bool flesh = false);
    void chooseOneFullPath(const QString& fullPath, bool flesh) override;
    // The file browser that shows the file's folder lists the file and
    // selects it: now when it is on screen beside the editor, else when it
    // next appears.
    void afterCreateFileRefreshGIAccordion(const QString& fullPath);
    void changeOneFullPathNewTab(const QString& fullPath, bool isEdit);
    void changeOneFullPathNewTabAndFreshContent(const QString& fullPath, bool isEdit);
    void changeOneFullPath(const QString& fullPath, bool isEdit);
    void createFileWithFullPath(const QString& fullPath);
    // The scratch file's current text: its tab's when open, else the file's
    // ("" without the file). A new file starts as a copy of it.
    QString readModelContext() const;
    void doChangeText() override;

    // Tabs.
    void switchTabFrom(CProgramTab* from, CProgramTab* to);
    QRect getOneTabFrame(int index) const;
    QSize getTabsViewContentSize() const;
    CProgramTab* addTabWithFullPath(const QString& fullPath, const QString& baseFullPath, bool isEdit);
    void closeAllTab();
    void selectProgramTab(CProgramTab* tab) override;
    void checkHaveTabAndChangeInterface();
    void closeProgramTab(CProgramTab* tab) override;
    void scrollEndDo() override;
    void scrollEndCheckContentHeighDo() override;
    void textViewDidChangeSelectionDo() override;
    void textViewTextDidChangeDo() override;
    void tabMoved(CProgramTab* tab) override;
    void tabMovedEnd(CProgramTab* tab) override;
    void saveTheTagPaths();

    // Run and editing commands.
    void showTextToSomeWhere(const QString& text, const QString& fullPath);
    void showTheTextToSomeWhere() override;
    void changeLeftViewButton(bool hidden);
    void changeRightViewButton(bool hidden);
    void changeShowAllButtonImage();
    void doShowText();
    // Run: the changed tabs are written on the writer thread, and the text
    // the selected tab showed at the click runs once they have landed
    // (nothing runs when one could not be written).
    void showTextDo();
    // A Run waits for its saves.
    bool isRunWaitingForSaves() const { return m_RunWaitsForSaves; }
    // Stop: a Run waiting for its saves never starts; the console's run stops.
    void stopRun();
    void showLeftView();
    void showRightView();
    QRect getShowViewFrame() override;
    bool IsShowKeyBoard() const;
    void letConsoleShowKeyBoard();
    void doSomeThingForDrawLine();
    int getCodeNormalButtonNum() const;
    void doCheckAndAddTheShowTextSaveButton();
    void clearShowTextSaveButtons();
    void showTextOrSaveButtonClick(int tag);
    void doSaveTextToNewFile(const QString& text) override;
    bool canBecomeFirstResponder() override { return true; }
    QList<platform::KeyCommand> keyCommands() override;
    // The editor's pane and Run keys act wherever the focus is in the IDE
    // screen (the lessons pane, the console); its text keys in the editor.
    QWidget* keyCommandsView() override;

    // Menu, popovers and appearance.
    void showShowTextButton();
    void changeTextColorBase();
    void showAllViews();
    // The one-time help over the Run button (and the three-pane button on a pad).
    void createCHelpNoteOneRect() override;
    void changeIsChangeTextParserUnitListYes() override { m_IsChangeTextParserUnitList = true; }
    void changeIsChangeLineTextColorOrFontYes() override { m_IsChangeLineTextColorOrFont = true; }
    void showSomeFuncs() override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                   double duration) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;
    void changeNavigationBarBack() override;
    // Code-key rows: colours, labels, rebuilding, shown by the setting.
    void changeInputAccessoryViewColor();
    void refreshKOKeyBoardRow() override;
    void recreateKOKeyBoardRow() override;
    void refreshKOKeyBoardIsShow() override;
    void clickTitle();
    void showFPPopView();
    void showOutLines();
    void afterScoreViewCloseDo();
    void buttonClickIndex(int index, platform::Button* button) override;
    // A scanned text goes after a line break at the end of the selected
    // tab, as an undoable edit; then the scanner closes.
    void sysScanController(CBaseViewController* scanner, const QString& didScanResult) override;
    void sysScanControllerDidCancel(CBaseViewController*) override {}
    // Menu "saveCode": saves the selected tab now; on the scratch tab also
    // saves its text as a new script in the script folder and opens it.
    void saveCode();
    void copyContents();
    // Writes the selected tab as a PDF on a worker job, then opens it.
    void txtToPdf();
    // Where the PDF of a tab goes: beside its file with the extension
    // "pdf", or in the other-files folder for the scratch tab (by its
    // title) and for tabs that are not editable.
    static QString getPdfFullPath(const QString& fullPath, const QString& title, bool isEdit);
    // The menu entries' keys in display order.
    static QStringList menuKeys();
    FPPopoverController* shownPopover() const;
    platform::Button* m_OutLineButton() const { return m_OutLineButtonPtr; }
    platform::Button* m_SetButton() const { return m_SetButtonPtr; }
    platform::Button* m_SearchButton() const { return m_SearchButtonPtr; }
    // The last PDF the editor wrote (empty while an export runs or failed).
    const QString& m_TheCopyPdfUrl() const { return m_TheCopyPdfUrlValue; }
    // Edit menu and selection bar.
    bool canPerformAction(const QString& action, QObject* sender) override;
    void performAction(const QString& action, QObject* sender) override;
    platform::NavigationItem* m_SelectTextDoItem() const;
    int m_CheckAndStartShowSelectTextMenu() const;

    // Search and replace bar.
    using ReturnKeyType = CTextSearchBar::ReturnKeyType;
    platform::NavigationItem* getSearchNavigationItem() const;
    QLineEdit* getSearchTextField() const;
    // The bar that fits the selected tab: with replace on an editable one.
    CTextSearchBar* currentSearchBar() const override;
    void checkAndDoResearch();
    void replaceAll();
    void replace();
    void startToSet();
    void gotoNext();
    void gotoPrivate();
    void changeSearchNavigationColor();
    platform::NavigationItem* createSearchNavigationItem(bool withReplace);
    void changeNavigationItemFrame(platform::NavigationItem* item);
    void startSearch();
    void changeTextFieldRetunName(QLineEdit* field, ReturnKeyType type);
    static ReturnKeyType returnKeyType(const QLineEdit* field);
    bool textFieldShouldReturn(QLineEdit* field);
    void checkAndChangeSearchBarItem();
    CTextSearchBar* searchBar() const { return m_SearchBar; }
    CTextSearchBar* searchBarEdit() const { return m_SearchBarEdit; }
    platform::NavigationItem* m_SearchNavigationItem() const;
    platform::NavigationItem* m_SearchNavigationItemEdit() const;
    QLineEdit* m_SearchTextFieldNoReplace() const;
    QLineEdit* m_SearchTextField() const;
    QLineEdit* m_ReplaceTextField() const;

    // Fields.
    // The selected tab; null when no tab is open.
    CProgramTab* selectedTab() const;
    const QList<CProgramTab*>& tabs() const;
    platform::Button* m_TitleButton() const { return m_TitleButtonPtr; }
    platform::Button* m_ShowTextButton() const { return m_ShowTextButtonPtr; }
    platform::Button* m_LeftViewButton() const { return m_LeftViewButtonPtr; }
    platform::Button* m_RightViewButton() const { return m_RightViewButtonPtr; }
    platform::Button* m_AllInScreenButton() const { return m_AllInScreenButtonPtr; }
    platform::Button* addTab() const { return m_AddTab; }
    platform::Button* closeAllButton() const { return m_CloseAllButton; }
    QWidget* m_BoxView() const { return m_BoxViewPtr; }
    CProgramTabStrip* tabsView() const { return m_TabsView; }
    QProgressBar* m_ChromeBar() const { return m_ChromeBarPtr; }
    QTimer* m_Timer() const;
    CDocumentStore* documentStore() const { return m_DocumentStore; }
    // Purpose of the pending new-file request.
    enum class NotifyType { None = 0, NewFile = 1, SaveText = 3 };

    // Document store.
    void documentDidLoad(CCodeDocument* document, const QString& text, bool writeBack);
    void documentLoadFailed(CCodeDocument* document, CDocumentStore::ReadError error);
    void documentSaveFailed(CCodeDocument* document);
    void documentChangedElsewhere(CCodeDocument* document);

protected:
    CLineNumTextView* codeView() const override;
    bool isCodeEditable() const override { return isSelectedTabEditable(); }
    QList<CTextSearchBar*> searchBars() const override { return {m_SearchBar, m_SearchBarEdit}; }
    platform::NavigationBar* codeNavigationBar() const override { return m_NavigationBar(); }
    QWidget* codeMenuParent() override { return view(); }
    QStringList codeMenuKeys() const override { return menuKeys(); }
    QString codeTitleName() const override { return getTitleName(); }
    platform::Button* codeTitleButton() const override { return m_TitleButtonPtr; }
    CAnimationViewController* codeScreen() override { return this; }
    void runCodeBlockInConsole(const QString& code) override { showTextToSomeWhere(code, QString()); }

private:
    // The views of the open tabs.
    QList<CLineNumTextView*> tabViews() const;
    // The tab's file text is all in its view.
    void tabTextLoaded(CProgramTab* tab, bool writeBack);
    // The answers of the document store and the new-file dialog, and the
    // font page's code font: one small object that hands each answer to the
    // method of the same name above.
    struct Delegates;
    std::unique_ptr<Delegates> m_Delegates;

    // The menu entries that take the selected tab's text or file.
    void shareOrShowTab(const QString& key);
    void layoutCodeArea();
    void layoutBarButtons();
    void loadTab(CProgramTab* tab);
    CProgramTab* tabForDocument(const CCodeDocument* document) const;
    // What Run hands to the console: the selected tab's text (a lesson's code
    // blocks) and the name it runs under; none without a tab.
    struct RunRequest {
        bool any = false;
        QString code;
        QString name;
    };
    RunRequest runRequest() const;
    bool m_RunWaitsForSaves = false;
    // Each Run takes the next number; a waiting Run starts only while its
    // number is the last (Stop takes one too).
    quint64 m_RunSerial = 0;

    QWidget* m_EnterTextView = nullptr;
    platform::Button* m_TitleButtonPtr = nullptr;
    platform::Button* m_LeftViewButtonPtr = nullptr;
    platform::Button* m_ShowTextButtonPtr = nullptr;
    platform::Button* m_RightViewButtonPtr = nullptr;
    platform::Button* m_AllInScreenButtonPtr = nullptr;
    QWidget* m_BoxViewPtr = nullptr;
    CProgramTabStrip* m_TabsView = nullptr;
    platform::Button* m_AddTab = nullptr;
    platform::Button* m_CloseAllButton = nullptr;
    QProgressBar* m_ChromeBarPtr = nullptr;
    CDocumentStore* m_DocumentStore = nullptr;
    CDocumentStoreAlerts* m_DocumentAlerts = nullptr;
    // Asks for the new file's folder and name, starting in the folder of the
    // selected tab (the script folder for a read-only tab).
    void createNewFileInTabFolder();
    void setButtonImages();
    void finishTxtToPdf(const DoThingsResult& result);
    // The bar over the code views: clear over a background image, else the
    // navigation bar's colour.
    void changeBoxViewBack();
    // Re-parses or re-colours every tab after the word lists, colours or
    // font changed while the editor was away.
    void refreshChangedTexts();

    platform::Button* m_OutLineButtonPtr = nullptr;
    platform::Button* m_SetButtonPtr = nullptr;
    platform::Button* m_SearchButtonPtr = nullptr;
    QPointer<FPPopoverController> m_Popover;
    CTxtToPdfJobs m_PdfJobs;

    // Search bars and selection bar.
    bool isSelectedTabEditable() const;
    bool isNavigationItemShown(platform::NavigationItem* item) const;
    CTextSearchBar* m_SearchBar = nullptr;
    CTextSearchBar* m_SearchBarEdit = nullptr;

    QPointer<CIDEViewController> m_IDE;
    QString m_TheCopyPdfUrlValue;
    bool m_IsChangeTextParserUnitList = false;
    bool m_IsChangeLineTextColorOrFont = false;
    // The height of the code view's bottom that a docked key row covers.
    int m_KeyBoardHeight = 0;
    // Where the keyboard was when the editor was last covered or hidden.
    QPointer<QWidget> m_FocusBeforeHidden;
    // Gives the keys back to where they were, else to the code view.
    void takeKeys();
    NotifyType m_NotifyType = NotifyType::None;
    QString m_CopySaveText;
    // The pending new file is the scratch tab saved as a script: "Saved" follows.
    bool m_SaveScratchAsNew = false;
};
