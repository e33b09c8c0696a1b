#pragma once
#include "appearance/CPopupPanelRightView.h"
#include "console/engine/CConsoleInput.h"
#include "console/engine/CConsoleModel.h"
#include "console/screens/CConsoleScreenDelegate.h"
#include "editor/text/CLineNumTextViewBase.h"
#include "editor/text/CTextSearchBar.h"
#include "editor/text/CTextSearchBarDelegate.h"
#include "editor/text/CUITextView.h"
#include "editor/text/KOKeyboardRawConDelegate.h"
#include "foundation/shell/CBaseMainController.h"
#include "foundation/shell/CCodeFontDelegate.h"
#include "foundation/ui/CNotifyDelegate.h"
#include "editor/text/CTxtToPdfJobs.h"
#include "foundation/shell/CSysScanControllerDelegate.h"
#include "foundation/ui/DoThingsResult.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>

class CLineNumTextViewForConsole;
namespace platform {
class Button;
class NavigationItem;
}

// The console screen: the run's output and the user's input in one text
// view, with restart or re-run, the console-type title, search, and the
// menu (save as script, copy and the pages of the text). What it keeps
// beside the text is its model (CConsoleModel); the runner keeps the
// history and the run.
class CConsoleController : public CBaseMainController,
                           public CConsoleInput,
                           public CConsoleScreenDelegate,
                           public CLineNumTextViewBaseDelegate,
                           public CNotifyDelegate,
                           public CPopupPanelViewDelegate,
                           public CTextSearchBarDelegate,
                           public CThreadForDoThingsDelegate,
                           public KOKeyboardRawConDelegate,
                           public CSysScanControllerDelegate {
    Q_OBJECT
public:
    // The screen the app makes; registered as the console controller.
    static CConsoleController* createConsoleControllerForRunOnceCode();
    explicit CConsoleController(QObject* parent = nullptr);
    ~CConsoleController() override;

    // Code from the editor: run once (type 2) or sent to the interactive
    // interpreter (types 1 and 3).
    void askMeToShowText(const QString& code, const QString& fullPath) override;
    void startConsoleScriptRun();
    void stopConsoleScriptRun();
    // A run of the console goes on (CUseTextPopBase::isRunGoing): the reset
    // button is a stop button meanwhile, and Ctrl+C without a selection
    // stops the run.
    bool isConsoleRunGoing() const;
    // The way back while the console lies over the editor (null while it
    // does not): a back button in the console's bar and Escape call it.
    void setGoBack(std::function<void()> goBack);
    bool IsShowKeyBoard() const;
    Q_INVOKABLE void doSomeThingForDrawLine();

    // Runner side.
    void addTheShowString(const QString& text) override;
    void dropShownOutput(qint64 passedOverLines) override;
    void consoleOutputWaiting(bool waiting) override;
    QString getShowString() const override;
    qint64 getShowStringLength() const override;
    Q_INVOKABLE void letConsoleShowKeyBoard() override;
    void letConsoleHideKeyBoard() override;
    void consoleRunGoingChanged(bool going) override;
    // Code-key row hooks of the console: history recall replaces the input
    // after the prompt; keys insert only after the prompt.
    std::optional<int> koKeyBoardType() const override { return 1; }
    std::optional<bool> isInseartChar() const override;
    bool changeToKOKeyboardLastValue() override;
    bool changeToKOKeyboardNextValue() override;
    // The rows of the text view and the search field: colours, labels,
    // rebuilding, shown by the setting.
    void changeInputAccessoryViewColor();
    void refreshKOKeyBoardRow() override;
    void recreateKOKeyBoardRow() override;
    void refreshKOKeyBoardIsShow() override;
    void changeNavigationBarBack() override;

    // Screen actions.
    void gotoSet();
    virtual void reset();
    void showAllViews();
    void startSearch();
    virtual void clickTitle() {}
    void saveTextToFile();
    void doSaveTheSelectStrs();
    void doSearchSelectText();
    void copyContents();
    // Writes the console text as a PDF in the script folder on a worker job,
    // then opens it.
    void txtToPdf();
    void finishDoThings(const DoThingsResult& result) override;
    void cancelDoThings(const DoThingsResult& result) override;
    // The last PDF the console wrote.
    const QString& m_TheCopyPdfUrl() const { return m_Model.lastPdfPath(); }
    // The menu panel.
    void buttonClickIndex(int index, platform::Button* button) override;
    // A scanned text joins the input as if typed, as one line the user
    // still has to end (so nothing runs by itself), then the scanner closes.
    void sysScanController(CBaseViewController* scanner, const QString& didScanResult) override;
    void sysScanControllerDidCancel(CBaseViewController*) override {}
    void closePopupPanelView() override;
    CPopupPanelRightView* m_PopupPanelRightView() const { return m_Menu; }
    // Saves text under the name in the user's script folder; answers the
    // path written, or a null string (the notice tells why).
    QString saveTextAsScript(const QString& name, const QString& text);
    void alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex) override;

    // Search bar.
    void searchReturnPressed();
    void searchTextEdited();
    void closeSearch();
    void checkAndDoResearch();
    QLineEdit* searchTextField() const;
    bool isSearchBarShown() const;
    CTextSearchBar* searchBar() const { return m_SearchBar; }
    CYRTextViewForSearch* searchBarTextView(CTextSearchBar* bar) override;

    // Edit menu: "save" and "hilightall" of a selection while the text view
    // has the keyboard ("execute" is never offered here).
    bool canPerformAction(const QString& action, QObject* sender) override;
    void performAction(const QString& action, QObject* sender) override;

    // Text view delegate.
    void textViewTextDidChangeDo() override;

    // Appearance hooks.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void changeTextColor() override;
    void changeLanguage() override;
    void showSomeFuncs() override;
    void changeIsChangeTextParserUnitListYes() override { m_IsChangeTextParserUnitList = true; }
    void changeIsChangeLineTextColorOrFontYes() override { m_IsChangeLineTextColorOrFont = true; }
    void countEnterTextViewHeight(int keyBoardHeigth);

    CLineNumTextViewForConsole* m_EnterTextView() const { return m_TextViewField; }
    platform::Button* m_ResetButton() const { return m_Reset; }
    platform::Button* m_BackButton() const { return m_Back; }
    platform::Button* m_TitleButton() const { return m_Title; }
    platform::Button* m_SetButton() const { return m_Set; }
    bool m_IsStartConsole() const { return m_Model.isStarted(); }
    int m_NotifyType() const { return m_Model.savePurpose(); }
    const CConsoleModel& model() const { return m_Model; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    virtual void changeTitleName();
    // The reset button as a stop button while a run goes on, else as restart
    // or re-run.
    void changeResetButton();
    void changeTextColorBase();
    void emptyText();
    void setStarted(bool started) { m_Model.setStarted(started); }
    void playTipSound();

    bool m_ViewWillAppearShowText = true;
    bool m_IsViewDidAppear = false;

private:
    void replaceInputWith(const QString& text);
    void createSearchItem();

    CLineNumTextViewForConsole* m_TextViewField = nullptr;
    platform::Button* m_Set = nullptr;
    platform::Button* m_Reset = nullptr;
    platform::Button* m_ShowAll = nullptr;
    platform::Button* m_Search = nullptr;
    platform::Button* m_Title = nullptr;
    platform::Button* m_Back = nullptr;
    std::function<void()> m_GoBack;
    int m_KeyBoardHeight = 0;
    CConsoleModel m_Model;
    bool m_IsChangeTextParserUnitList = false;
    bool m_IsChangeLineTextColorOrFont = false;
    QPointer<CPopupPanelRightView> m_Menu;
    QPointer<CTextSearchBar> m_SearchBar;
    CTxtToPdfJobs m_PdfJobs;
    // What the font page changes from here: the code font.
    CCodeFontDelegate m_CodeFont;
};
