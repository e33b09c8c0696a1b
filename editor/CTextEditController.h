#pragma once
#include "appearance/CPopupPanelViewDelegate.h"
#include "appearance/FPPopoverControllerDelegate.h"
#include "console/CUseTextPopViewDelegate.h"
#include "editor/CProgramTabDelegate.h"
#include "editor/CTxtToPdfJobs.h"
#include "foundation/CBaseMainController.h"
#include "foundation/DoThingsResult.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QTimer>

class CPopupPanelRightView;
class CProgramTab;
class FPPopoverController;
class QLineEdit;
class QProgressBar;
class QScrollArea;
namespace platform {
class Button;
class NavigationItem;
}

// The code editor: the middle pane of the IDE screen. Any number of files
// stay open, each in a tab with its own code view; texts load on a worker
// job, changed tabs are written every 10 s while the editor is on screen and
// before every run, and the open tabs come back at the next start.
class CTextEditController : public CBaseMainController,
                           public CProgramTabDelegate,
                           public CThreadForDoThingsDelegate,
                           public CPopupPanelViewDelegate,
                           public FPPopoverControllerDelegate,
                           public CUseTextPopViewDelegate {
    Q_OBJECT
public:
    static CTextEditController* createTextEditController();
    explicit CTextEditController(const QString& nibName = QString(), QObject* parent = nullptr);
    ~CTextEditController() override;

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
    static QString readModelContext();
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
    void saveTextToFile();
    void doAddOneTab();
    void finishDoThings(const DoThingsResult& result) override;
    void cancelDoThings(const DoThingsResult& result) override;

    // Opening.
    bool checkFullPathIsOpenAndSelectTab(const QString& fullPath);
    void changeTabEdit(bool isEdit);
    void checkAndAddNewTab(const QString& fullPath, bool isEdit);
    void chooseOneFullPath(const QString& fullPath, bool flesh) override;
    void changeOneFullPathNewTab(const QString& fullPath, bool isEdit);
    void changeOneFullPathNewTabAndFreshContent(const QString& fullPath, bool isEdit);
    void changeOneFullPath(const QString& fullPath, bool isEdit);
    void createFileWithFullPath(const QString& fullPath);
    void doChangeText();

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
    void showTheTextToSomeWhere();
    void doSaveTheSelectStrs();
    void shiftLeftAction();
    void shiftRightAction();
    void AddCommandStrAction();
    void DelCommandStrAction();
    void changeLeftViewButton(bool hidden);
    void changeRightViewButton(bool hidden);
    void changeShowAllButtonImage();
    void doShowText();
    void showTextDo();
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
    void doSaveTextToNewFile(const QString& text);
    const QMap<int, QString>& m_SaveShowTextOrSaveCodeDict() const { return m_SaveShowTextOrSaveCodeDictPtr; }
    bool canBecomeFirstResponder() override { return true; }
    QList<platform::KeyCommand> keyCommands() override;

    // Menu, popovers and appearance.
    // The editor menu, made on first use.
    CPopupPanelRightView* getPopMenuRightView();
    void closePopMenuRightView();
    void showShowTextButton();
    void changeTextColorBase();
    void showAllViews();
    void changeIsChangeTextParserUnitListYes() { m_IsChangeTextParserUnitList = true; }
    void changeIsChangeLineTextColorOrFontYes() { m_IsChangeLineTextColorOrFont = true; }
    void showSomeFuncs() override;
    void willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                   double duration) override;
    void didRotateFromInterfaceOrientation(platform::InterfaceOrientation from) override;
    void changeNavigationBarBack() override;
    void gotoSet();
    void clickTitle();
    void showFPPopView();
    void showOutLines();
    void afterScoreViewCloseDo();
    void closePopupPanelView() override;
    void buttonClickIndex(int index, platform::Button* button) override;
    void copyContents();
    // Writes the selected tab as a PDF on a worker job, then opens it.
    void txtToPdf();
    // Where the PDF of a tab goes: beside its file with the extension
    // "pdf", or in the other-files folder for the scratch tab (by its
    // title) and for tabs that are not editable.
    static QString getPdfFullPath(const QString& fullPath, const QString& title, bool isEdit);
    // The menu entries' keys in display order.
    static QStringList menuKeys();
    void popoverControllerDidDismissPopoverForFP(FPPopoverController* popoverController) override;
    void presentedNewPopoverController(FPPopoverController* newPopoverController,
                                       FPPopoverController* shouldDismissVisiblePopover) override;
    std::optional<platform::IndexPath> countIndexPath(const QStringList& names) override;
    void chooseOneParserUnit(const CParserUnit& unit) override;
    CPopupPanelRightView* m_PopupPanelRightView() const;
    FPPopoverController* shownPopover() const;
    platform::Button* m_OutLineButton() const { return m_OutLineButtonPtr; }
    platform::Button* m_SetButton() const { return m_SetButtonPtr; }
    platform::Button* m_SearchButton() const { return m_SearchButtonPtr; }
    QString m_TheCopyPdfUrl;
    bool m_IsChangeTextParserUnitList = false;
    bool m_IsChangeLineTextColorOrFont = false;
    // Edit menu and selection bar.
    bool canPerformAction(const QString& action, QObject* sender) override;
    void performAction(const QString& action, QObject* sender) override;
    void doSearchSelectText();
    platform::NavigationItem* createSelectTextDoNavigationItem();
    void changeTextSelectionDo();
    platform::NavigationItem* m_SelectTextDoItem() const { return m_SelectTextDoItemPtr; }
    int m_CheckAndStartShowSelectTextMenu() const { return m_CheckAndStartShowSelectTextMenuCount; }

    // Search and replace bar.
    enum class ReturnKeyType { Search, Next };
    platform::NavigationItem* getSearchNavigationItem() const;
    QLineEdit* getSearchTextField() const;
    void checkAndDoResearch();
    void closeStart();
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
    platform::NavigationItem* m_SearchNavigationItem() const { return m_SearchNavigationItemPtr; }
    platform::NavigationItem* m_SearchNavigationItemEdit() const { return m_SearchNavigationItemEditPtr; }
    QLineEdit* m_SearchTextFieldNoReplace() const { return m_SearchTextFieldNoReplacePtr; }
    QLineEdit* m_SearchTextField() const { return m_SearchTextFieldPtr; }
    QLineEdit* m_ReplaceTextField() const { return m_ReplaceTextFieldPtr; }

    // Fields.
    CProgramTab* selectedTab() const { return m_SelectedTab; }
    const QList<CProgramTab*>& tabs() const { return m_Tabs; }
    platform::Button* m_TitleButton() const { return m_TitleButtonPtr; }
    platform::Button* m_ShowTextButton() const { return m_ShowTextButtonPtr; }
    platform::Button* m_LeftViewButton() const { return m_LeftViewButtonPtr; }
    platform::Button* m_RightViewButton() const { return m_RightViewButtonPtr; }
    platform::Button* m_AllInScreenButton() const { return m_AllInScreenButtonPtr; }
    platform::Button* addTab() const { return m_AddTab; }
    platform::Button* closeAllButton() const { return m_CloseAllButton; }
    QWidget* m_BoxView() const { return m_BoxViewPtr; }
    QScrollArea* tabsView() const { return m_TabsView; }
    QProgressBar* m_ChromeBar() const { return m_ChromeBarPtr; }
    QTimer* m_Timer() const { return m_TimerPtr; }
    int m_NotifyType = 0;
    QString m_CopySaveText;

private:
    void layoutCodeArea();
    void startNextLoad();
    void requeueLoadingTab();
    void loadTab(CProgramTab* tab);
    void applyLoadedText(CProgramTab* tab, const QString& text, bool writeBack);
    void applyTabEditable(CProgramTab* tab);
    void reportSaveFailure(CProgramTab* tab);
    QWidget* tabsContent() const;
    void runLineCommand(int type, const QString& prefix);

    QWidget* m_EnterTextView = nullptr;
    platform::Button* m_TitleButtonPtr = nullptr;
    platform::Button* m_LeftViewButtonPtr = nullptr;
    platform::Button* m_ShowTextButtonPtr = nullptr;
    platform::Button* m_RightViewButtonPtr = nullptr;
    platform::Button* m_AllInScreenButtonPtr = nullptr;
    QWidget* m_BoxViewPtr = nullptr;
    QScrollArea* m_TabsView = nullptr;
    platform::Button* m_AddTab = nullptr;
    platform::Button* m_CloseAllButton = nullptr;
    QProgressBar* m_ChromeBarPtr = nullptr;
    CProgramTab* m_SelectedTab = nullptr;
    QList<CProgramTab*> m_Tabs;
    QPointer<QTimer> m_TimerPtr;
    // Loads wait in order; one runs at a time and its result goes to its tab.
    QList<QPointer<CProgramTab>> m_PendingLoads;
    QPointer<CProgramTab> m_LoadingTab;
    QMap<int, QString> m_SaveShowTextOrSaveCodeDictPtr;
    // Writes a new file in the folder of the selected tab and opens it.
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
    QPointer<CPopupPanelRightView> m_PopupPanelRightViewPtr;
    QPointer<FPPopoverController> m_Popover;
    CTxtToPdfJobs m_PdfJobs;

    // Search bars and selection bar.
    bool isSelectedTabEditable() const;
    bool isNavigationItemShown(platform::NavigationItem* item) const;
    // Takes the selection bar off the navigation bar, wherever it stands.
    void removeSelectTextBar();
    QLineEdit* createSearchField(QWidget* parent, const QString& placeholderKey);
    platform::NavigationItem* m_SearchNavigationItemPtr = nullptr;
    platform::NavigationItem* m_SearchNavigationItemEditPtr = nullptr;
    platform::NavigationItem* m_SelectTextDoItemPtr = nullptr;
    QLineEdit* m_SearchTextFieldNoReplacePtr = nullptr;
    QLineEdit* m_SearchTextFieldPtr = nullptr;
    QLineEdit* m_ReplaceTextFieldPtr = nullptr;
    int m_CheckAndStartShowSelectTextMenuCount = 0;
};
