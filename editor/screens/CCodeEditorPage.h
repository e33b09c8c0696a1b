#pragma once
#include "appearance/CPopupPanelViewDelegate.h"
#include "appearance/FPPopoverControllerDelegate.h"
#include "editor/text/CTextSearchBarDelegate.h"
#include "editor/text/KOKeyboardRawConDelegate.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class CAnimationViewController;
class CLineNumTextView;
class CParserUnit;
class CPopupPanelRightView;
class CSelectTextBar;
class CTextSearchBar;
namespace platform {
class Button;
class NavigationBar;
}

// The set-up the code editor and the single-file pages share around the code
// view they work on: the code-key row and the suggestion bar of an editable
// view (shown while the "Code key row" setting is on), the search and replace
// bar, the selection bar and the line commands, the edit menu's actions, the
// popup menu, the outline and the file list's title arrow. A page tells which
// view, search bar and menu entries are current; what one page has the other
// has.
class CCodeEditorPage : public KOKeyboardRawConDelegate,
                        public CTextSearchBarDelegate,
                        public CPopupPanelViewDelegate,
                        public FPPopoverControllerDelegate {
public:
    ~CCodeEditorPage() override;

    // The code-key row and the suggestion bar over an editable view: attached
    // once (the row tells the delegate of its edits), then shown or hidden with
    // the view's editability and the setting.
    static void attachCodeKeys(CLineNumTextView* view, KOKeyboardRawConDelegate* delegate);
    static void showCodeKeys(CLineNumTextView* view, bool editable);
    // The setting broadcasts: colours, key labels, rows made again.
    static void changeCodeKeysColor(const QList<CLineNumTextView*>& views);
    static void refreshCodeKeysLabels(const QList<CLineNumTextView*>& views);
    static void recreateCodeKeys(const QList<CLineNumTextView*>& views);

    // Line commands on the selected lines of an editable view.
    void shiftLeftAction();
    void shiftRightAction();
    void AddCommandStrAction();
    void DelCommandStrAction();
    // A selection saved as a new file, or searched for.
    virtual void doSaveTheSelectStrs();
    void doSearchSelectText();
    // The seven actions of the code edit menu: offered only for a selection
    // while the view has the keyboard, the line commands on an editable view;
    // none for other actions.
    std::optional<bool> canPerformCodeEditMenuAction(const QString& action) const;

    // The selection bar, made by the page; it follows the selection of an
    // editable view.
    CSelectTextBar* createSelectTextDoNavigationItem();
    void changeTextSelectionDo();
    void codeSelectionDidChange();
    // The search bars close first, then whatever bar lies on top.
    void closeStart();

    // The search bar delegate: the current view, replace only when editable;
    // a replacement marks the text changed, replace-all saves it.
    CYRTextViewForSearch* searchBarTextView(CTextSearchBar* bar) override;
    bool searchBarMayReplace(CTextSearchBar* bar) override;
    void searchBarDidReplace(CTextSearchBar* bar, bool all) override;

    // The popup menu, made on first use over the page.
    CPopupPanelRightView* getPopMenuRightView();
    void closePopMenuRightView();
    void closePopupPanelView() override;
    void gotoSet();
    CPopupPanelRightView* m_PopupPanelRightView() const;

    // The buttons by the code blocks of a read-only view, n a block: copy,
    // save as a new file, run in the execute panel and (the fourth) run in
    // the console; the tag of a button modulo n is its action.
    void placeCodeBlockButtons(int n);
    void clearCodeBlockButtons();
    void codeBlockButtonClick(int tag, int n);
    const QMap<int, QString>& m_SaveShowTextOrSaveCodeDict() const { return m_SaveShowTextOrSaveCodeDictValue; }

    // A scanned text goes at the end of the view as an undoable edit.
    void appendScannedText(const QString& text);
    // The outline's choice, the file list's row of the page's file, and the
    // title's arrow while the file list shows (the outline leaves it).
    void chooseOneParserUnit(const CParserUnit& unit) override;
    std::optional<platform::IndexPath> countIndexPath(const QStringList& names) override;
    void presentedNewPopoverController(FPPopoverController* popover, FPPopoverController* visible) override;
    void popoverControllerDidDismissPopoverForFP(FPPopoverController* popover) override;

protected:
    // The view the commands work on; null when there is none.
    virtual CLineNumTextView* codeView() const = 0;
    virtual bool isCodeEditable() const = 0;
    virtual CTextSearchBar* currentSearchBar() const = 0;
    // Every search bar of the page (shown or not).
    virtual QList<CTextSearchBar*> searchBars() const = 0;
    virtual platform::NavigationBar* codeNavigationBar() const = 0;
    // The widget the popup menu lies over, and its entries' text keys.
    virtual QWidget* codeMenuParent() = 0;
    virtual QStringList codeMenuKeys() const = 0;
    // The file list's title for the page's file, and the button that opens it.
    virtual QString codeTitleName() const = 0;
    virtual platform::Button* codeTitleButton() const = 0;
    virtual void saveTextToFile() = 0;
    virtual void doSaveTextToNewFile(const QString& text) = 0;
    virtual void showTheTextToSomeWhere() = 0;
    // The screen the execute panel opens over; a code block run in the console.
    virtual CAnimationViewController* codeScreen() = 0;
    virtual void runCodeBlockInConsole(const QString&) {}

    CSelectTextBar* m_SelectTextBar = nullptr;

private:
    void changeSelectedLines(int type, const QString& prefix);
    QPointer<CPopupPanelRightView> m_PopupPanelRightViewPtr;
    QMap<int, QString> m_SaveShowTextOrSaveCodeDictValue;
};
