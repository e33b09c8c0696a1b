/*
 * Gives a code editing page its shared behaviour: the key row, line commands, selection and search
 * bars, popup menu, code-block buttons and title arrow. The page's parts are reached through
 * methods such as codeView() and codeNavigationBar(), and many steps do nothing when these answer
 * null. A selection change goes to the selection bar, which calls back to learn whether to show;
 * the bar's buttons then run the line commands. Commands that change lines also ask
 * isCodeEditable(), while copying out or searching the selection does not.
 */
#include "editor/screens/CCodeEditorPage.h"

#include "appearance/CImageManager.h"
#include "appearance/CPopupPanelRightView.h"
#include "appearance/FPPopoverController.h"
#include "editor/engine/CParserUnit.h"
#include "editor/screens/CSelectTextBar.h"
#include "editor/screens/DemoTableControllerForOutLine.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/text/CTextSearchBar.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/KOKeyboardRow.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/NavigationBar.h"

#include <QTextDocument>

CCodeEditorPage::~CCodeEditorPage() = default;

// ---- code-key row and suggestion bar -------------------------------------------

void CCodeEditorPage::attachCodeKeys(CLineNumTextView* view, KOKeyboardRawConDelegate* delegate)
{
    if (!view)
        return;
    CUITextViewHighlighting* inner = view->getTextView();
    // The key row is attached even when the setting is off, and then only hidden, because
    // showCodeKeys just shows or hides and builds nothing.
    KOKeyboardRow::applyToTextViewForEditCode(inner, delegate);
    view->setAutoCompleteViewToInputView();
    if (!CGlobals::getGlobals()->getIsUseKOKeyboard())
        inner->hiddeenInputAccessView();
}

void CCodeEditorPage::showCodeKeys(CLineNumTextView* view, bool editable)
{
    if (!view)
        return;
    CUITextViewHighlighting* inner = view->getTextView();
    // Both conditions must hold: a read-only view hides the row even when the setting is on.
    if (editable && CGlobals::getGlobals()->getIsUseKOKeyboard())
        inner->showInputAccessView();
    else
        inner->hiddeenInputAccessView();
}

void CCodeEditorPage::changeCodeKeysColor(const QList<CLineNumTextView*>& views)
{
    // The list must hold no null views, as each one is used unchecked; the same goes for the two
    // methods below.
    for (CLineNumTextView* view : views)
        for (KOKeyboardRow* row : KOKeyboardRow::rowsOf(view->getTextView()))
            row->changeTextOrBackColor();
}

void CCodeEditorPage::refreshCodeKeysLabels(const QList<CLineNumTextView*>& views)
{
    for (CLineNumTextView* view : views)
        for (KOKeyboardRow* row : KOKeyboardRow::rowsOf(view->getTextView()))
            row->refreshKeysForLabels();
}

void CCodeEditorPage::recreateCodeKeys(const QList<CLineNumTextView*>& views)
{
    for (CLineNumTextView* view : views)
        for (KOKeyboardRow* row : KOKeyboardRow::rowsOf(view->getTextView()))
            KOKeyboardRow::reCreateKoKeyboardRow(row);
}

// ---- line commands and the edit menu -------------------------------------------

void CCodeEditorPage::changeSelectedLines(int type, const QString& prefix)
{
    // Every line command passes here, so on a read-only page they all do nothing. The actions
    // below pass 1 with the prefix to shift right or comment, and 0 with the same prefix to undo
    // that.
    if (CLineNumTextView* view = codeView(); view && isCodeEditable())
        view->changeSelectedLines(type, prefix);
}

void CCodeEditorPage::shiftLeftAction()
{
    changeSelectedLines(0, QStringLiteral("    "));
}

void CCodeEditorPage::shiftRightAction()
{
    changeSelectedLines(1, QStringLiteral("    "));
}

void CCodeEditorPage::AddCommandStrAction()
{
    changeSelectedLines(1, QStringLiteral("#"));
}

void CCodeEditorPage::DelCommandStrAction()
{
    changeSelectedLines(0, QStringLiteral("#"));
}

void CCodeEditorPage::doSaveTheSelectStrs()
{
    // A missing view counts as an empty selection, so one test covers both and no empty file is
    // made.
    const QString selected = codeView() ? codeView()->getSelectText() : QString();
    if (!selected.isEmpty())
        doSaveTextToNewFile(selected);
}

void CCodeEditorPage::doSearchSelectText()
{
    const QString selected = codeView() ? codeView()->getSelectText() : QString();
    if (CTextSearchBar* bar = currentSearchBar(); bar && !selected.isEmpty())
        bar->searchFor(selected);
}

// The answer has three states: true or false for the code menu's own actions, and nullopt for an
// action that isn't one of them, which leaves the decision to the caller. Actions that need a
// selection are tested first; they also need focus, but not an editable page.
std::optional<bool> CCodeEditorPage::canPerformCodeEditMenuAction(const QString& action) const
{
    if (CLineNumTextView::codeEditMenuActionNeedsSelection(action))
        return codeView() && codeView()->selectedLength() > 0 && codeView()->isFirstResponder();
    if (CLineNumTextView::codeEditMenuActions().contains(action))
        return isCodeEditable();
    return std::nullopt;
}

// ---- selection bar and the bars over the navigation bar ------------------------

CSelectTextBar* CCodeEditorPage::createSelectTextDoNavigationItem()
{
    // The actions capture this page, so the bar must not call them after the page is gone. The bar
    // is only returned here; the selection methods below do nothing until m_SelectTextBar is set.
    CSelectTextBar::Actions actions;
    actions.shiftLeft = [this] { shiftLeftAction(); };
    actions.shiftRight = [this] { shiftRightAction(); };
    actions.addComment = [this] { AddCommandStrAction(); };
    actions.delComment = [this] { DelCommandStrAction(); };
    actions.run = [this] { showTheTextToSomeWhere(); };
    actions.close = [this] { closeStart(); };
    return new CSelectTextBar(codeNavigationBar(), actions);
}

void CCodeEditorPage::codeSelectionDidChange()
{
    // The bar gets a callback instead of the present state, so changeTextSelectionDo reads the
    // selection and the editable state anew whenever the bar runs it.
    if (m_SelectTextBar && isCodeEditable())
        m_SelectTextBar->selectionDidChange([this] { changeTextSelectionDo(); });
}

void CCodeEditorPage::changeTextSelectionDo()
{
    if (m_SelectTextBar && codeView())
        m_SelectTextBar->follow(isCodeEditable() && codeView()->selectedLength() > 0);
}

void CCodeEditorPage::closeStart()
{
    platform::NavigationBar* bar = codeNavigationBar();
    // The last item is the page's own and must stay, so nothing is closed when only one is left.
    if (!bar || bar->items().size() <= 1)
        return;
    // A closed search bar takes its highlighting along.
    for (CTextSearchBar* search : searchBars()) {
        // Only a search bar on top is closed this way; one lying under another item stays, and the
        // top item is popped instead.
        if (search && search->isTop()) {
            search->close();
            return;
        }
    }
    bar->popNavigationItem();
}

CYRTextViewForSearch* CCodeEditorPage::searchBarTextView(CTextSearchBar*)
{
    return codeView() ? codeView()->getTextView() : nullptr;
}

bool CCodeEditorPage::searchBarMayReplace(CTextSearchBar*)
{
    return isCodeEditable();
}

void CCodeEditorPage::searchBarDidReplace(CTextSearchBar*, bool all)
{
    doChangeText();
    // Only a replace-all saves at once; a single replacement just reports the change.
    if (all)
        saveTextToFile();
}

// ---- popup menu ------------------------------------------------------------------

CPopupPanelRightView* CCodeEditorPage::getPopMenuRightView()
{
    // The labels are looked up when the panel is built, in the order of codeMenuKeys(). As long as
    // the panel is held, the same one comes back with those labels.
    if (!m_PopupPanelRightViewPtr) {
        QStringList names;
        for (const QString& key : codeMenuKeys())
            names << CLanguageManager::getGlobalValueByKey(key);
        m_PopupPanelRightViewPtr = CPopupPanelRightView::createPopupPanelRightView(names, this);
    }
    return m_PopupPanelRightViewPtr;
}

CPopupPanelRightView* CCodeEditorPage::m_PopupPanelRightView() const
{
    // May be null: unlike getPopMenuRightView(), this builds nothing.
    return m_PopupPanelRightViewPtr;
}

void CCodeEditorPage::closePopMenuRightView()
{
    CPopupPanelViewBase::closeHeld(m_PopupPanelRightViewPtr);
}

void CCodeEditorPage::closePopupPanelView()
{
    closePopMenuRightView();
}

void CCodeEditorPage::gotoSet()
{
    // The keyboard (and the key row over it) goes before the menu comes.
    if (codeView())
        codeView()->resignFirstResponder();
    QWidget* over = codeMenuParent();
    CPopupPanelRightView* menu = getPopMenuRightView();
    // Qt hides a widget when its parent is set, so show() has to come after this, and raise() then
    // puts the menu above its siblings. The geometry is set each time because the parent's size
    // may have changed.
    menu->setParent(over);
    menu->setGeometry(over->rect());
    menu->show();
    menu->raise();
}

// ---- code-block buttons -----------------------------------------------------------

void CCodeEditorPage::placeCodeBlockButtons(int n)
{
    if (!codeView() || codeView()->text().isEmpty())
        return;
    // The map is emptied before the view fills it again, so no tag from an earlier layout can lead
    // to old code. The view is given its address, and the click handler keeps the n of this layout
    // because tags are decoded with it.
    m_SaveShowTextOrSaveCodeDictValue.clear();
    codeView()->getTextView()->showShowTextAndSaveButtonOnLearn(
        [this, n](int tag) { codeBlockButtonClick(tag, n); }, &m_SaveShowTextOrSaveCodeDictValue, n);
}

void CCodeEditorPage::clearCodeBlockButtons()
{
    m_SaveShowTextOrSaveCodeDictValue.clear();
    if (codeView())
        codeView()->getTextView()->clearShowTextViews();
}

void CCodeEditorPage::codeBlockButtonClick(int tag, int n)
{
    const QString code = m_SaveShowTextOrSaveCodeDictValue.value(tag);
    // The remainder picks the button within its block, while the whole tag finds the code. With n
    // = 4, tag 6 gives 2 and shows the code elsewhere, and tag 7 gives 3 and runs it. With n = 3
    // the run case is never reached. n must not be 0.
    switch (tag % n) {
    case 0:
        CUseOpForPubFuncs::copyContents(code);
        break;
    case 1:
        doSaveTextToNewFile(code);
        break;
    case 2:
        CUseOpForPubFuncs::showTheTextToSomeWhere(code, codeScreen(), QString());
        break;
    default:
        runCodeBlockInConsole(code);
        break;
    }
}

// ---- scanner, outline and file list ------------------------------------------------

void CCodeEditorPage::appendScannedText(const QString& text)
{
    if (!codeView())
        return;
    CUITextView* view = codeView()->getTextView();
    // characterCount() includes the final paragraph separator, so the end of the text is one less.
    // The length of 0 means that nothing is replaced.
    const qint64 end = view->document()->characterCount() - 1;
    view->setSelectedRange(end, 0);
    view->userChange(end, 0, text);
}

void CCodeEditorPage::chooseOneParserUnit(const CParserUnit& unit)
{
    if (codeView())
        codeView()->selectAndShowRange(unit.location(), unit.length());
}

std::optional<platform::IndexPath> CCodeEditorPage::countIndexPath(const QStringList& names)
{
    // A name that occurs twice gives its first row. For the names a, b, c and the title b the path
    // is {0, 1}.
    const qsizetype row = names.indexOf(codeTitleName());
    if (row < 0)
        return std::nullopt;
    return platform::IndexPath{0, int(row)};
}

namespace {
// The outline's popover leaves the title's arrow alone.
bool isOutlinePopover(FPPopoverController* popover)
{
    // The cast gives null for any other controller, so such popovers do move the arrow.
    return popover && qobject_cast<DemoTableControllerForOutLine*>(popover->viewController());
}

void setTitleArrow(platform::Button* title, bool up)
{
    if (title)
        title->setImage(
            CImageManager::getOrCreatePubColorImage(up ? QStringLiteral("node/up.png") : QStringLiteral("node/down.png"),
                                                    true));
}
} // namespace

void CCodeEditorPage::presentedNewPopoverController(FPPopoverController* popover, FPPopoverController*)
{
    // The up arrow set here is turned down again by the dismissal below. Both must skip the same
    // popovers, or the arrow would stop matching what is open.
    if (!isOutlinePopover(popover))
        setTitleArrow(codeTitleButton(), true);
}

void CCodeEditorPage::popoverControllerDidDismissPopoverForFP(FPPopoverController* popover)
{
    if (!isOutlinePopover(popover))
        setTitleArrow(codeTitleButton(), false);
}
