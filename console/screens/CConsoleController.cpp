/*
 * Runs the console screen: the title bar buttons, the popup menu, the search bar, and one text
 * view that holds both what a run printed and what the user types. Starting and stopping pass
 * through m_Model, which can refuse, and then go to CUseScriptForConsole, the runner with which
 * this screen registers itself in viewDidLoad. The runner's getEnterStartCopyTextLeng gives the
 * offset at which typed input begins; the methods that edit or judge input measure from it. Saving
 * and PDF export happen in two steps: a request is noted or a job started, and a later callback
 * (alertAction, finishDoThings) completes it. Widgets are null until viewDidLoad has run, which is
 * why so many methods test them first.
 */
#include "console/screens/CConsoleController.h"

#include "appearance/CImageManager.h"
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CNotifyController.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "console/screens/CConsoleControllerForRunOnceCode.h"
#include "console/screens/CLineNumTextViewForConsole.h"
#include "console/screens/CUseScriptForConsole.h"
#include "console/screens/CUseTextPopView.h"

#include "editor/text/CAttributedText.h"
#include "editor/text/CInputAccessoryDock.h"
#include "editor/text/CTextSearchBar.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/KOKeyboardRow.h"
#include "foundation/shell/CBaseViewController.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "media/screens/CAudioPages.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/widgets/Keyboard.h"
#include "platform/widgets/MenuController.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/NotificationCenter.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTextCursor>

// The new screen is registered with CControllerManager before it is returned, so the caller needs
// no second step. It gets no parent here.
CConsoleController* CConsoleController::createConsoleControllerForRunOnceCode()
{
    auto* c = new CConsoleControllerForRunOnceCode;
    CControllerManager::setConsoleController(c);
    return c;
}

CConsoleController::CConsoleController(QObject* parent)
    : CBaseMainController(CFunction::changeNibName(QStringLiteral("CConsoleController")), parent)
{
}

// The runner's screen pointer is cleared only while it still points here. Another console may have
// registered itself since, in its own viewDidLoad, and an unconditional clear would cut that one
// off from the runner.
CConsoleController::~CConsoleController()
{
    closePopupPanelView();
    if (CUseScriptForConsole::getConsoleScreen() == this)
        CUseScriptForConsole::setConsoleScreen(nullptr);
}

// ---- layout and appearance ----

void CConsoleController::viewDidLoad()
{
    CBaseMainController::viewDidLoad();
    // The controller is the context object of each connection, so Qt drops the connection when the
    // controller is destroyed and no action runs on a dead object.
    auto makeButton = [this](const char* name, auto action) {
        auto* b = new platform::Button(view());
        b->setObjectName(QString::fromLatin1(name));
        QObject::connect(b, &QAbstractButton::clicked, this, action);
        return b;
    };
    m_Set = makeButton("m_SetButton", [this] { gotoSet(); });
    // One button serves for both stop and restart. The choice is made at the click by asking the
    // runner, not by the icon shown, so an icon that lags behind the run cannot cause the wrong
    // action.
    m_Reset = makeButton("m_ResetButton", [this] {
        if (isConsoleRunGoing())
            stopConsoleScriptRun();
        else
            reset();
    });
    // m_GoBack is read at the click and not captured, so setGoBack may replace it at any time
    // after the button is made.
    m_Back = makeButton("m_BackButton", [this] {
        if (m_GoBack)
            m_GoBack();
    });
    m_ShowAll = makeButton("m_ShowAllButton", [this] { showAllViews(); });
    m_Search = makeButton("m_SearchButton", [this] { startSearch(); });
    m_Title = makeButton("m_TitleButton", [this] { clickTitle(); });
    for (platform::Button* b : {m_Set, m_Reset, m_ShowAll, m_Search, m_Back})
        b->setFixedSize(36, 36);
    // setGoBack may have been called before the view was loaded, when there was no button to show;
    // its effect is made up for here. An empty function hides the button.
    m_Back->setVisible(bool(m_GoBack));
    // The title gives way to the buttons in a narrow pane (its text shrinks).
    m_Title->setFixedHeight(36);
    m_Title->setMinimumWidth(36);
    m_Title->setMaximumWidth(160);
    m_Title->resize(160, 36);

    // A bar item holding buttons side by side.
    auto row = [this](std::initializer_list<QWidget*> buttons) {
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        for (QWidget* b : buttons)
            layout->addWidget(b);
        auto* item = new platform::BarButtonItem(m_NavigationItem());
        item->setCustomView(box);
        return item;
    };
    m_NavigationItem()->setLeftBarButtonItem(row({m_Back, m_Search, m_ShowAll}));
    m_NavigationItem()->setRightBarButtonItem(row({m_Reset, m_Set}));
    m_NavigationItem()->setTitleView(m_Title);

    m_TextViewField = new CLineNumTextViewForConsole(m_ContentViewForAllInterface());
    m_TextViewField->setObjectName(QStringLiteral("m_EnterTextView"));
    m_TextViewField->setUseDelegate(this);
    KOKeyboardRow::applyToTextViewForEditCode(m_TextViewField->getTextView(), this);
    m_TextViewField->setAutoCompleteViewToInputView();
    refreshKOKeyBoardIsShow();
    // Ctrl+C reaches the screen before the text view copies (the screen
    // already hears the events of its view).
    m_TextViewField->getTextView()->installEventFilter(this);
    // Registered only after the text view exists, because addTheShowString drops text for which it
    // has no view.
    CUseScriptForConsole::setConsoleScreen(this);

    // The first labels, tints and icons come from the same methods that later serve a change of
    // language or colours. They need the buttons created above.
    changeLanguage();
    changeTextColorBase();
    m_Set->setTitle(QStringLiteral("▼"));
    m_Back->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("code/back.png"), true));
    changeResetButton();
    m_ShowAll->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/bigshare.png"), true));
    m_Search->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("code/search_button_icon.png"), true));
    countEnterTextViewHeight(0);
}

// A new layout reuses the stored keyboard height, so resizing the pane keeps the room made for a
// docked key row.
void CConsoleController::viewWillLayoutSubviews()
{
    CBaseMainController::viewWillLayoutSubviews();
    countEnterTextViewHeight(m_KeyBoardHeight);
}

// The height is stored before the widgets are tested, so a value given too early still counts at
// the next layout. Negative heights become 0. With content 600 high and 40 covered, the text view
// gets 560; with 700 covered it gets 1, as the height never falls below one pixel.
void CConsoleController::countEnterTextViewHeight(int keyBoardHeigth)
{
    m_KeyBoardHeight = qMax(0, keyBoardHeigth);
    if (!m_TextViewField || !m_ContentViewForAllInterface())
        return;
    const QRect content = m_ContentViewForAllInterface()->rect();
    // The overlap is what is docked where a keyboard would be (the text
    // view's own key row lies inside it and covers nothing).
    m_TextViewField->setGeometry(0, 0, content.width(), qMax(1, content.height() - m_KeyBoardHeight));
}

void CConsoleController::changeTextColorBase()
{
    closePopupPanelView();
    // The console's edit-menu items are a subset of the code editor's: on a
    // pad both panes share one menu, so they go in only when no screen has
    // set any.
    if (platform::MenuController::sharedMenuController()->menuItems().isEmpty())
        CFunction::addShowTextMenuController(QStringLiteral("showTheTextToSomeWhere"),
                                             QStringLiteral("doSaveTheSelectStrs"), QStringLiteral("doSearchSelectText"));
    // The title is the last button viewDidLoad creates, so once it exists the others do too. The
    // loop below relies on that and tests none of them; keep the title last when adding a button.
    if (!m_Title)
        return;
    CSkinManager::changeButtonText(m_Title, 4, 0);
    const QColor tint = CSkinManager::getSkinManager()->clickTextColor();
    for (platform::Button* b : {m_Title, m_Search, m_ShowAll, m_Set, m_Reset, m_Back})
        b->setTintColor(tint);
}

void CConsoleController::changeTextColor()
{
    CBaseMainController::changeTextColor();
    changeTextColorBase();
    if (m_Set)
        m_Set->setTitle(QStringLiteral("▼"));
    changeInputAccessoryViewColor();
    if (m_TextViewField)
        m_TextViewField->changeTextColor();
}

void CConsoleController::changeLanguage()
{
    CBaseMainController::changeLanguage();
    closePopupPanelView();
    changeTitleName();
    // Icon and sign buttons are named by their tooltips.
    const std::pair<platform::Button*, const char*> tips[] = {
        {m_Search, "search"}, {m_ShowAll, "shareCode"}, {m_Set, "menu"}};
    for (const auto& [button, key] : tips)
        if (button)
            button->setToolTip(CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key)));
    changeResetButton();
    if (m_Back)
        m_Back->setToolTip(CLanguageManager::getGlobalValueByKey(QStringLiteral("goBack")));
    if (m_TextViewField)
        m_TextViewField->changeLanguange();
    if (m_SearchBar)
        m_SearchBar->changeLanguage();
}

void CConsoleController::changeTitleName()
{
    if (m_Title)
        m_Title->setTitle(CLanguageManager::getGlobalValueByKey(QStringLiteral("console")));
}

void CConsoleController::showSomeFuncs()
{
    CBaseMainController::showSomeFuncs();
    closePopupPanelView();
}

// The keyboard observers live from here to viewWillDisappear, so a screen that is not shown does
// not resize itself for a keyboard used elsewhere.
void CConsoleController::viewWillAppear(bool animated)
{
    CBaseMainController::viewWillAppear(animated);
    // A key row docked where a keyboard would be (the search field's)
    // covers the bottom of the screen: the text view makes room for it.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, platform::Keyboard::kWillShowNotification, [this](const QVariantMap& info) {
        countEnterTextViewHeight(CInputAccessoryDock::coveredHeight(info, m_ContentViewForAllInterface()));
    });
    center.addObserver(this, platform::Keyboard::kWillHideNotification,
                       [this](const QVariantMap&) { countEnterTextViewHeight(0); });
    checkAndDoResearch();
    // With this flag set, every appearance asks for a run. startConsoleScriptRun does nothing when
    // m_Model.start() says no.
    if (m_ViewWillAppearShowText)
        startConsoleScriptRun();
}

// Applies the changes of parser units, colours or font that were flagged earlier. Parser units are
// refreshed before the colours, and either flag leads to a full refresh of colour and font.
// Without a text view the method returns before the flags are cleared, so the work is kept for a
// later appearance.
void CConsoleController::viewDidAppear(bool animated)
{
    CBaseMainController::viewDidAppear(animated);
    m_IsViewDidAppear = true;
    if (!m_TextViewField)
        return;
    if (m_IsChangeTextParserUnitList)
        m_TextViewField->refreshAllParserUnitList();
    else if (m_IsChangeLineTextColorOrFont)
        m_TextViewField->getTextView()->clearSearch();
    if (m_IsChangeTextParserUnitList || m_IsChangeLineTextColorOrFont)
        m_TextViewField->refreshAllTextColorAndFont();
    m_IsChangeTextParserUnitList = false;
    m_IsChangeLineTextColorOrFont = false;
}

void CConsoleController::viewWillDisappear(bool animated)
{
    CBaseMainController::viewWillDisappear(animated);
    platform::NotificationCenter::defaultCenter().removeObserver(this, platform::Keyboard::kWillShowNotification);
    platform::NotificationCenter::defaultCenter().removeObserver(this, platform::Keyboard::kWillHideNotification);
    // With the observers gone, no hide notification can give the covered space back, so the text
    // view is returned to full height here.
    countEnterTextViewHeight(0);
    m_IsViewDidAppear = false;
}

// ---- starting and stopping ----

void CConsoleController::startConsoleScriptRun()
{
    CUseTextPopView::closeUsePopViewFunc();
    // The model decides whether a start is due. On false nothing else happens: the button keeps
    // its state and the runner is not touched.
    if (!m_Model.start())
        return;
    if (m_Reset)
        m_Reset->setEnabled(true);
    CUseScriptForConsole::startConsole();
}

// This goes by the model's state, while isConsoleRunGoing asks the runner. They are two separate
// sources, so a change to one path has to keep the other in mind.
void CConsoleController::stopConsoleScriptRun()
{
    if (!m_Model.stop())
        return;
    CUseScriptForConsole::closeUseScriptForConsole();
}

// A null runner counts as no run, so this can be asked before anything was started.
bool CConsoleController::isConsoleRunGoing() const
{
    const CUseScriptForConsole* runner = CUseScriptForConsole::existing();
    return runner && runner->isRunGoing();
}

// The reported value is ignored on purpose of a single source: changeResetButton asks the runner
// again, so the button shows the state at this moment.
void CConsoleController::consoleRunGoingChanged(bool)
{
    changeResetButton();
}

// A going run takes precedence over the console type: the key is "stop" while it lasts, otherwise
// "rerun" for type 2 and "restart" for the other types. The button is switched on for a going run
// so that it can be stopped, but is never switched off here; reset() does that.
void CConsoleController::changeResetButton()
{
    if (!m_Reset)
        return;
    const bool going = isConsoleRunGoing();
    const QString key = going                                          ? QStringLiteral("stop")
                        : CGlobals::getGlobals()->getConsoleType() == 2 ? QStringLiteral("rerun")
                                                                        : QStringLiteral("restart");
    m_Reset->setImage(CImageManager::getOrCreatePubColorImage(
        going ? QStringLiteral("code/stop.png") : QStringLiteral("code/reset.png"), true));
    const QString label = CLanguageManager::getGlobalValueByKey(key);
    m_Reset->setToolTip(label);
    m_Reset->setAccessibleName(label);
    if (going)
        m_Reset->setEnabled(true);
}

void CConsoleController::setGoBack(std::function<void()> goBack)
{
    m_GoBack = std::move(goBack);
    if (m_Back)
        m_Back->setVisible(bool(m_GoBack));
    // Escape reaches the console while the keyboard is in it.
    if (m_GoBack && m_TextViewField) {
        // The keyboard moves to the text view only when it is outside this screen's view or
        // nowhere. A widget inside the view that already has it, such as one the user is typing
        // in, keeps it.
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !view()->isAncestorOf(focus))
            m_TextViewField->getTextView()->setFocus(Qt::OtherFocusReason);
    }
}

bool CConsoleController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && m_TextViewField) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Ctrl+C without a selection stops the run, as in a terminal.
        if (watched == m_TextViewField->getTextView() && key->matches(QKeySequence::Copy)
            && m_TextViewField->selectedLength() == 0 && isConsoleRunGoing()) {
            stopConsoleScriptRun();
            // Returning true keeps the key from the text view, so its own copy does not run as
            // well. With text selected the test above fails and Ctrl+C copies as usual, even
            // during a run.
            return true;
        }
        // Escape that no part of the console took.
        if (watched == view() && key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && m_GoBack) {
            m_GoBack();
            return true;
        }
    }
    return CBaseMainController::eventFilter(watched, event);
}

void CConsoleController::emptyText()
{
    if (m_TextViewField)
        m_TextViewField->clearText();
}

void CConsoleController::playTipSound()
{
    CAudioPages::playSysSound(CGlobals::getGlobals()->getUseVoiceName());
}

// The order matters: the old run is stopped before the text is emptied, and the text is emptied
// before the new run starts, so the new run's first output is not wiped. The button is switched on
// again at the end because startConsoleScriptRun leaves it alone when the model refuses.
void CConsoleController::reset()
{
    if (m_Reset)
        m_Reset->setEnabled(false);
    playTipSound();
    stopConsoleScriptRun();
    emptyText();
    startConsoleScriptRun();
    if (m_Reset)
        m_Reset->setEnabled(true);
}

// The start comes first so that the commands have a run to go to. When the model refuses the
// start, the code is still handed to the runner. The second argument is unused.
void CConsoleController::askMeToShowText(const QString& code, const QString&)
{
    startConsoleScriptRun();
    CUseScriptForConsole::addCommandsWithStr(code);
}

bool CConsoleController::IsShowKeyBoard() const
{
    return m_TextViewField && m_TextViewField->isFirstResponder();
}

void CConsoleController::doSomeThingForDrawLine()
{
    if (m_TextViewField)
        m_TextViewField->getTextView()->viewport()->update();
}

// ---- console text ----

void CConsoleController::addTheShowString(const QString& text)
{
    if (!m_TextViewField)
        return;
    m_TextViewField->appendOutput(text);
    CUITextView* tv = m_TextViewField->getTextView();
    // A caret at the end stays there as output comes: placing it again
    // would lay the last paragraph out only to scroll to it.
    const qint64 end = m_TextViewField->textLength();
    // The end was measured after the append, so it includes the new text. Position and anchor must
    // both be there: a selection that merely ends at the end is also collapsed. With a length of
    // 120, a caret at 120 stays and the view only scrolls, while a caret at 40 is moved to 120.
    const QTextCursor caret = tv->textCursor();
    if (caret.position() != end || caret.anchor() != end) {
        tv->setSelectedRange(end, 0);
        if (!tv->hasFocus())
            m_TextViewField->scrollToEndSoon();
    } else {
        m_TextViewField->scrollToEndSoon();
    }
}

void CConsoleController::dropShownOutput(qint64 passedOverLines)
{
    if (m_TextViewField)
        m_TextViewField->dropAllOutput(passedOverLines);
}

void CConsoleController::consoleOutputWaiting(bool waiting)
{
    if (m_TextViewField)
        m_TextViewField->setOutputWaiting(waiting);
}

QString CConsoleController::getShowString() const
{
    return m_TextViewField ? m_TextViewField->text() : QString();
}

qint64 CConsoleController::getShowStringLength() const
{
    return m_TextViewField ? m_TextViewField->textLength() : 0;
}

// Returns early when the text view already has the keyboard, since going on would throw away the
// user's caret or selection by moving it to the end.
void CConsoleController::letConsoleShowKeyBoard()
{
    if (!m_TextViewField || m_TextViewField->isFirstResponder())
        return;
    CUITextView* tv = m_TextViewField->getTextView();
    tv->setFocus(Qt::OtherFocusReason);
    tv->setSelectedRange(m_TextViewField->textLength(), 0);
}

void CConsoleController::letConsoleHideKeyBoard()
{
    if (m_TextViewField)
        m_TextViewField->resignFirstResponder();
}

// True when the selection begins at or behind the start of the input. With that start at 120, a
// caret at 120 may insert and one at 119 may not. Without a text view the answer is false, not an
// empty optional.
std::optional<bool> CConsoleController::isInseartChar() const
{
    return m_TextViewField && m_TextViewField->selectedLocation() >= CUseScriptForConsole::getEnterStartCopyTextLeng();
}

void CConsoleController::replaceInputWith(const QString& text)
{
    if (!m_TextViewField)
        return;
    // Capped at the text's length so that the count below cannot be negative. With the input
    // starting at 120 and a length of 125, the last 5 characters are replaced; if the text is only
    // 100 long, nothing is removed and the new text goes to the end.
    const qint64 boundary = std::min(CUseScriptForConsole::getEnterStartCopyTextLeng(), m_TextViewField->textLength());
    CUITextView* tv = m_TextViewField->getTextView();
    tv->replaceRange_withText(boundary, m_TextViewField->textLength() - boundary, text);
}

// Puts the value the runner gives in place of the whole typed input; the shown output before it
// stays. The result is true even without a runner, and the same holds for
// changeToKOKeyboardNextValue.
bool CConsoleController::changeToKOKeyboardLastValue()
{
    if (CUseScriptForConsole* runner = CUseScriptForConsole::existing())
        replaceInputWith(runner->getLastValue());
    return true;
}

bool CConsoleController::changeToKOKeyboardNextValue()
{
    if (CUseScriptForConsole* runner = CUseScriptForConsole::existing())
        replaceInputWith(runner->getNextValue());
    return true;
}

void CConsoleController::changeInputAccessoryViewColor()
{
    if (m_TextViewField)
        for (KOKeyboardRow* row : KOKeyboardRow::rowsOf(m_TextViewField->getTextView()))
            row->changeTextOrBackColor();
    if (m_SearchBar)
        m_SearchBar->changeKeyRowColor();
}

void CConsoleController::refreshKOKeyBoardRow()
{
    if (m_TextViewField)
        for (KOKeyboardRow* row : KOKeyboardRow::rowsOf(m_TextViewField->getTextView()))
            row->refreshKeysForLabels();
}

void CConsoleController::recreateKOKeyBoardRow()
{
    if (m_TextViewField)
        for (KOKeyboardRow* row : KOKeyboardRow::rowsOf(m_TextViewField->getTextView()))
            KOKeyboardRow::reCreateKoKeyboardRow(row);
}

void CConsoleController::refreshKOKeyBoardIsShow()
{
    if (!m_TextViewField)
        return;
    CUITextView* tv = m_TextViewField->getTextView();
    if (CGlobals::getGlobals()->getIsUseKOKeyboard())
        tv->showInputAccessView();
    else
        tv->hiddeenInputAccessView();
}

void CConsoleController::changeNavigationBarBack()
{
    CBaseMainController::changeNavigationBarBack();
    changeInputAccessoryViewColor();
    if (!m_TextViewField)
        return;
    QWidget* area = m_TextViewField->getTextView()->inputAccessoryView();
    // A copy is changed and set again, because palette() gives a const reference and only
    // setPalette makes the widget take the new colour.
    QPalette p = area->palette();
    p.setColor(QPalette::Window, CSkinManager::getSkinManager()->specialBackColor2());
    area->setPalette(p);
}

void CConsoleController::textViewTextDidChangeDo()
{
    if (m_SearchBar)
        m_SearchBar->textDidChange();
}

// ---- menu ----

namespace {
// The order here is the order of the menu, and buttonClickIndex turns a clicked row back into its
// key by the same index: row 4 is "copyContents". A new key therefore needs its own branch there,
// or it falls through to showCodeLookPage.
const char* const kMenuKeys[] = {"saveCode", "generalBarCode", "scanBarCode", "shareCode", "copyContents",
                                 "txttopdf", "textFont", "codeColor", "lineSpace"};
// Looked up each time the menu opens, so the names follow a change of language.
QStringList menuNames()
{
    QStringList names;
    for (const char* key : kMenuKeys)
        names << CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
    return names;
}
} // namespace

// A menu still open is closed first, so m_Menu holds one at most. The new one covers the whole
// view and is raised above the text view, which gives up the keyboard.
void CConsoleController::gotoSet()
{
    closePopupPanelView();
    m_Menu = CPopupPanelRightView::createPopupPanelRightView(menuNames(), this);
    m_Menu->setParent(view());
    m_Menu->setGeometry(view()->rect());
    m_Menu->show();
    m_Menu->raise();
    if (m_TextViewField)
        m_TextViewField->resignFirstResponder();
}

void CConsoleController::closePopupPanelView()
{
    CPopupPanelViewBase::closeHeld(m_Menu);
}

// The menu is closed before the action, since several actions open another page. An index outside
// the table is ignored. The last branch takes the three keys not named above it: "textFont",
// "codeColor" and "lineSpace".
void CConsoleController::buttonClickIndex(int index, platform::Button*)
{
    closePopupPanelView();
    if (index < 0 || index >= int(std::size(kMenuKeys)))
        return;
    const QString key = QString::fromLatin1(kMenuKeys[index]);
    if (key == QLatin1String("saveCode"))
        saveTextToFile();
    else if (key == QLatin1String("copyContents"))
        copyContents();
    else if (key == QLatin1String("txttopdf"))
        txtToPdf();
    else if (key == QLatin1String("generalBarCode"))
        CUseOpForPubFuncs::showGeneralQrCodeController(getShowString(), this);
    else if (key == QLatin1String("scanBarCode"))
        CUseOpForPubFuncs::showScanBarCodeController(this); // the result comes to sysScanController
    else if (key == QLatin1String("shareCode"))
        CUseOpForPubFuncs::shareImage(QImage(), getShowString(), this);
    else
        CUseOpForPubFuncs::showCodeLookPage(key, this, &m_CodeFont);
}

void CConsoleController::sysScanController(CBaseViewController* scanner, const QString& didScanResult)
{
    // A line end would hand what stands before it over to the run: the
    // text joins the input as one line, and the user ends it.
    QString text = didScanResult;
    // The pair must be replaced before the single characters: "a\r\nb" becomes "a b", whereas the
    // other order would leave two spaces.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QChar::ParagraphSeparator, QLatin1Char(' '));
    text.replace(QChar::LineSeparator, QLatin1Char(' '));
    text = text.trimmed();
    if (m_TextViewField && !text.isEmpty()) {
        CUITextView* view = m_TextViewField->getTextView();
        // QTextDocument counts the closing paragraph separator as a character, so the last caret
        // position is one less: an empty document has a count of 1 and its end at 0.
        const qint64 end = view->document()->characterCount() - 1;
        view->setSelectedRange(end, 0);
        view->userChange(end, 0, text);
    }
    // The scanner is left in any case, also when the scan held nothing but blanks and no text was
    // added.
    scanner->gotoBack();
}

void CConsoleController::showAllViews()
{
    CUseOpForPubFuncs::shareImage(QImage(), getShowString(), this, m_ShowAll);
}

void CConsoleController::copyContents()
{
    CUseOpForPubFuncs::copyContents(getShowString());
}

void CConsoleController::txtToPdf()
{
    if (!m_TextViewField || getShowString().isEmpty())
        return;
    // The text is taken with its attributes before the job starts; the rest is finished in
    // finishDoThings. The date and time in the file name tell one export from another.
    const CAttributedText attributed = CAttributedText::fromTextView(m_TextViewField->getTextView());
    const QString path = CFunction::getSaveGroupPath(
        QStringLiteral("script"), CLanguageManager::getGlobalValueByKey(QStringLiteral("console"))
                                      + CFunction::getDateTime(QDateTime::currentDateTime()) + QStringLiteral(".pdf"));
    m_PdfJobs.setHudView(view());
    m_PdfJobs.start(attributed, path, this);
}

// Results of other kinds of job are ignored. A null path from m_PdfJobs means there is no PDF to
// show; otherwise the path is remembered in the model and the file is opened.
void CConsoleController::finishDoThings(const DoThingsResult& result)
{
    if (result.key != QLatin1String(CThreadForDoThingsManager::kTxtToPdf))
        return;
    const QString path = m_PdfJobs.finish(result);
    if (path.isNull())
        return;
    m_Model.setLastPdfPath(path);
    CUseOpForPubFuncs::showPdfController(this, path);
}

// A cancelled job takes the same way, so that m_PdfJobs hears of its end too.
void CConsoleController::cancelDoThings(const DoThingsResult& result)
{
    finishDoThings(result);
}

// ---- saving as a script ----

namespace {
// QString::arg puts ".py" at the place marker of the translated prompt; the target folder's name
// follows after a slash.
QString saveAlertTitle()
{
    return CLanguageManager::getGlobalValueByKey(QStringLiteral("pleaseEnterTile")).arg(QStringLiteral(".py")) + QLatin1Char(' ') + CLanguageManager::getGlobalValueByKey(QStringLiteral("saveTo")) + QLatin1Char('/')
        + CLanguageManager::getGlobalValueByKey(QStringLiteral("myCode"));
}
} // namespace

void CConsoleController::saveTextToFile()
{
    // Only the purpose is noted now. alertAction reads the text when the user confirms, so output
    // that arrives while the alert is open is saved as well.
    m_Model.askToSaveWholeText();
    CNotify::notifyWithSureOrCancelWithText(saveAlertTitle(), CLanguageManager::getGlobalValueByKey(QStringLiteral("untitled")) + QStringLiteral(".py"), this);
}

void CConsoleController::doSaveTheSelectStrs()
{
    if (!m_TextViewField)
        return;
    // Unlike the whole text, the selection is copied at once, before the keyboard and the alert
    // can change it.
    m_Model.askToSaveSelection(m_TextViewField->getSelectText());
    m_TextViewField->resignFirstResponder();
    CNotify::notifyWithSureOrCancelWithText(saveAlertTitle(), CLanguageManager::getGlobalValueByKey(QStringLiteral("untitled")) + QStringLiteral(".py"), this);
}

// Both actions need a selection in a text view that has the keyboard. As the edit menu may be
// shared with another pane, this keeps the console from answering for a selection made there.
bool CConsoleController::canPerformAction(const QString& action, QObject*)
{
    if (action != QLatin1String("doSaveTheSelectStrs") && action != QLatin1String("doSearchSelectText"))
        return false;
    return m_TextViewField && m_TextViewField->isFirstResponder() && m_TextViewField->selectedLength() > 0;
}

void CConsoleController::performAction(const QString& action, QObject*)
{
    if (action == QLatin1String("doSaveTheSelectStrs"))
        doSaveTheSelectStrs();
    else if (action == QLatin1String("doSearchSelectText"))
        doSearchSelectText();
}

// Searches with the text view itself and neither opens nor fills the search bar.
void CConsoleController::doSearchSelectText()
{
    if (!m_TextViewField)
        return;
    const QString selected = m_TextViewField->getSelectText();
    if (!selected.isEmpty())
        m_TextViewField->getTextView()->startSearch(selected);
}

// Gives the path of the written file, or a null string after telling the user why nothing was
// saved. alertAction tests for null before it opens the editor.
QString CConsoleController::saveTextAsScript(const QString& typed, const QString& text)
{
    const std::optional<QString> name = CConsoleModel::scriptFileName(typed, [] {
        return CLanguageManager::getGlobalValueByKey(QStringLiteral("untitled"))
            + QString::number(CGlobals::getGlobals()->getVoiceNum());
    });
    if (!name) {
        CNotifyController::notify(CLanguageManager::getGlobalValueByKey(QStringLiteral("fileNameError")));
        return QString();
    }
    const QString path = CFunction::getSaveGroupPath(QStringLiteral("script"), *name);
    switch (CConsoleModel::writeScript(path, text)) {
    case CConsoleModel::WriteResult::Written:
        return path;
    case CConsoleModel::WriteResult::Exists:
        // A file of that name gets its own message, so the user knows to choose another name;
        // other failures share the one below the switch.
        CNotifyController::notify(CLanguageManager::getGlobalValueByKey(QStringLiteral("fileExits")));
        return QString();
    case CConsoleModel::WriteResult::Failed:
        break;
    }
    CNotifyController::notify(CLanguageManager::getGlobalValueByKey(QStringLiteral("saveFailed")));
    return QString();
}

void CConsoleController::alertAction(platform::AlertController* alert, qint64 clickedButtonAtIndex)
{
    // Button 0 is the confirming one; the request is taken from the model only after this test.
    if (clickedButtonAtIndex != 0 || !alert)
        return;
    const QList<QLineEdit*> fields = alert->textFields();
    const QString typed = fields.isEmpty() ? QString() : fields.first()->text();
    // Tells which of the two save commands opened the alert. With neither purpose set, the method
    // returns without writing a file.
    const CConsoleModel::SaveRequest request = m_Model.takeSaveRequest();
    QString text;
    if (request.purpose == CConsoleModel::kSaveWholeText)
        text = getShowString();
    else if (request.purpose == CConsoleModel::kSaveSelection)
        text = request.selection;
    else
        return;
    const QString path = saveTextAsScript(typed, text);
    if (!path.isNull())
        CUseOpForPubFuncs::showEditFileController(true, path, this);
}

// ---- search bar ----

void CConsoleController::createSearchItem()
{
    // Made at the first search and then kept, so the bar can be null in each method that uses it.
    // startSearch goes through here first and needs no test.
    if (!m_SearchBar)
        m_SearchBar = new CTextSearchBar(this, m_NavigationBar(), false, QStringLiteral("consoleSearchBar"), this);
}

CYRTextViewForSearch* CConsoleController::searchBarTextView(CTextSearchBar*)
{
    return m_TextViewField ? m_TextViewField->getTextView() : nullptr;
}

QLineEdit* CConsoleController::searchTextField() const
{
    return m_SearchBar ? m_SearchBar->searchField() : nullptr;
}

void CConsoleController::startSearch()
{
    createSearchItem();
    m_SearchBar->show();
}

bool CConsoleController::isSearchBarShown() const
{
    return m_SearchBar && m_SearchBar->isTop();
}

void CConsoleController::closeSearch()
{
    if (m_SearchBar)
        m_SearchBar->close();
}

void CConsoleController::searchReturnPressed()
{
    if (m_SearchBar)
        m_SearchBar->returnPressed();
}

void CConsoleController::searchTextEdited()
{
    if (m_SearchBar)
        m_SearchBar->textDidChange();
}

void CConsoleController::checkAndDoResearch()
{
    // Repeats the search only while the text view does not have the keyboard, so a user typing in
    // the console is not disturbed.
    if (m_SearchBar && m_TextViewField && !m_TextViewField->isFirstResponder())
        m_SearchBar->research();
}
