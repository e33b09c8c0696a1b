/*
 * Runs the editor page: a strip of open files, each with its own code view and document, under a
 * navigation bar whose buttons act on the selected one. Opening a path selects the tab that has it
 * or makes a new one and asks the document store for the text; the answer comes back through
 * documentDidLoad, goes into the view by steps, and tabTextLoaded then marks the document as
 * loaded. Manual save, autosave, closing and Run write through the same store. The strip holds the
 * tab list and the selection, and tabs() and selectedTab() still answer after it is gone.
 */
#include "editor/screens/CTextEditController.h"

#include "appearance/CCreateButton.h"
#include "appearance/CImageManager.h"
#include "appearance/CNotifyController.h"
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CSkinManager.h"
#include "editor/engine/CLessonDemoBlocks.h"
#include "editor/screens/DemoTableControllerForOutLine.h"
#include "appearance/FPPopoverController.h"
#include "appearance/FPPopoverView.h"
#include "editor/screens/CIDEViewController.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/screens/CFileTextLoad.h"
#include "editor/screens/CLoadingBar.h"
#include "editor/screens/CProgramTab.h"
#include "editor/text/CAttributedText.h"
#include "editor/text/CCodeDocument.h"
#include "editor/screens/CDocumentStore.h"
#include "editor/screens/CDocumentStoreAlerts.h"
#include "editor/screens/CDocumentStoreDelegate.h"
#include "editor/screens/CEditorPageDelegates.h"
#include "editor/screens/CProgramTabStrip.h"
#include "editor/screens/CSelectTextBar.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CInputAccessoryDock.h"
#include "editor/text/CYRTextStorage.h"
#include "appearance/CEffectManager.h"
#include "files/engine/CFileFunc.h"
#include "files/engine/CFileOperation.h"
#include "files/screens/CFileOperationNotice.h"
#include "files/screens/GIAccordionViewController2.h"
#include "files/screens/GIAccordionViewControllerForCreateFile.h"
#include "files/screens/GIAccordionViewControllerForCreateFileDelegate.h"
#include "files/screens/COpenFile.h"
#include "foundation/shell/CBaseViewController.h"
#include "foundation/shell/CCodeFontDelegate.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CHelpNoteOneRect.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "media/screens/CAudioPages.h"
#include "platform/core/AtomicFile.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/core/ImageRendering.h"
#include "platform/widgets/Keyboard.h"
#include "platform/core/MainThread.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/core/NotificationCenter.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>

namespace {
constexpr int kBoxHeight = CProgramTabStrip::kHeight;
constexpr int kTabHeight = CProgramTabStrip::kTabHeight;
constexpr int kStripButton = 32;
// The room the title keeps in the bar before the bar's buttons narrow.
constexpr int kTitleRoom = 100;
// Widths of the side-pane buttons and of the icon buttons in a narrow bar.
constexpr int kCompactSide = 24;
constexpr int kCompactIcon = 26;
const QString kCodeModel = QStringLiteral("codeModel");

QString text(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

platform::Button* barButton(QWidget* parent, const QString& name)
{
    auto* b = new platform::Button(parent);
    b->setObjectName(name);
    b->setShowsTouchWhenHighlighted(true);
    return b;
}

} // namespace

// The store, the file picker and the code pages get this object in place of the controller. It is
// held by a unique_ptr to an incomplete type in the class, so the constructor and destructor must
// stay in this file, where the type is complete.
struct CTextEditController::Delegates final : CEditorPageDelegates<CTextEditController> {
    using CEditorPageDelegates::CEditorPageDelegates;
};

CTextEditController::CTextEditController(const QString& nibName, QObject* parent)
    : CBaseMainController(CFunction::changeNibName(nibName.isEmpty() ? QStringLiteral("CTextEditController") : nibName),
                          parent),
      m_Delegates(std::make_unique<Delegates>(this))
{
    m_IsShowButton = false;
    m_IsAddGestureForClose = false;
    m_IsShowHelpNote = true;
    // The store takes the bare delegate pointer, so m_Delegates is made earlier, in the
    // initialiser list.
    m_DocumentStore = new CDocumentStore(m_Delegates.get(), this);
    m_DocumentAlerts = new CDocumentStoreAlerts(m_DocumentStore, this);
}

CTextEditController::~CTextEditController()
{
    // The strip's destroyed signal runs a lambda that writes to this object's members. It is cut
    // here, so that a strip dying later does not call into a controller that is already being
    // taken down.
    if (m_TabsView)
        m_TabsView->disconnect(this);
    timerStop();
}

void CTextEditController::setIDEController(CIDEViewController* ide)
{
    // A second call replaces the IDE: the old one's signals are dropped first, or both would move
    // the same buttons. Null is allowed and leaves the page without side panes.
    if (m_IDE)
        m_IDE->disconnect(this);
    m_IDE = ide;
    if (!ide)
        return;
    connect(ide, &CIDEViewController::leftPaneHiddenChanged, this, &CTextEditController::changeLeftViewButton);
    connect(ide, &CIDEViewController::rightPaneHiddenChanged, this, &CTextEditController::changeRightViewButton);
    connect(ide, &CIDEViewController::rootNeedsRedraw, this, [this] {
        doSomeThingForDrawLine();
        doCheckAndAddTheShowTextSaveButton();
    });
    connect(ide, &CIDEViewController::showAllRestored, this, &CTextEditController::changeShowAllButtonImage);
    connect(ide, &CIDEViewController::showAllNarrowedChanged, this, [this] {
        changeShowAllButtonImage();
        // The help shown points at what the layout has now.
        doChangeCHelpNoteOnerect();
    });
    connect(ide, &CIDEViewController::keyboardBackToRoot, this, &CTextEditController::letConsoleShowKeyBoard);
    // The IDE may keep the check longer than this page lives; the guarded pointer then makes it
    // answer false.
    QPointer<CTextEditController> self(this);
    ide->setRootKeyboardCheck([self] { return self && self->IsShowKeyBoard(); });
}

// Only pages made here are registered with CControllerManager; the plain constructor does not do
// it.
CTextEditController* CTextEditController::createTextEditController()
{
    auto* c = new CTextEditController;
    CControllerManager::setTextEditController(c);
    return c;
}

QString CTextEditController::getAutoSaveScriptFileName()
{
    return QStringLiteral("copyScript.txt");
}

QString CTextEditController::getAutoSaveScriptFullPath()
{
    return CFunction::getSaveTextOutPath(getAutoSaveScriptFileName());
}

// The name shown for a path: "/a/b.py" gives "b.py", while the scratch file's name gives the
// translated "codeModel" text. An empty path gives a null string.
QString CTextEditController::titleForPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QString name = QFileInfo(path).fileName();
    if (name == getAutoSaveScriptFileName())
        return CLanguageManager::getGlobalValueByKey(kCodeModel);
    return name;
}

QString CTextEditController::getTitleName() const
{
    if (!selectedTab() || selectedTab()->fullPath().isEmpty())
        return QString();
    return titleForPath(selectedTab()->fullPath());
}

// ---- interface ---------------------------------------------------------------

void CTextEditController::loadView()
{
    CBaseMainController::loadView();
    QWidget* content = m_ContentViewForAllInterface();

    // Never shown: this widget only holds the frame for the code views. layoutCodeArea computes
    // it, and new tabs copy it.
    m_EnterTextView = new QWidget(content);
    m_EnterTextView->setObjectName(QStringLiteral("m_EnterTextView"));
    m_EnterTextView->hide();

    m_BoxViewPtr = new QWidget(content);
    m_BoxViewPtr->setObjectName(QStringLiteral("m_BoxView"));
    m_BoxViewPtr->setAutoFillBackground(true);
    m_TabsView = new CProgramTabStrip(m_BoxViewPtr);
    // The view may go before the screen (its window closed): the autosave,
    // which walks the tabs, ends with it.
    connect(m_TabsView, &QObject::destroyed, this, [this] {
        m_TabsView = nullptr;
        timerStop();
    });
    m_AddTab = barButton(m_BoxViewPtr, QStringLiteral("addTab"));
    m_AddTab->setTitle(QStringLiteral("+"));
    connect(m_AddTab, &QAbstractButton::clicked, this, [this] { doAddOneTab(); });
    m_CloseAllButton = barButton(m_BoxViewPtr, QStringLiteral("closeAllButton"));
    m_CloseAllButton->setTitle(QStringLiteral("x"));
    connect(m_CloseAllButton, &QAbstractButton::clicked, this, [this] { closeAllTab(); });

    m_ChromeBarPtr = CLoadingBar::create(content);
    m_ChromeBarPtr->setObjectName(QStringLiteral("m_ChromeBar"));

    QWidget* bar = m_NavigationBar();
    m_TitleButtonPtr = barButton(bar, QStringLiteral("m_TitleButton"));
    m_TitleButtonPtr->setTitleElideMode(Qt::ElideMiddle);
    // Starts disabled on purpose: checkHaveTabAndChangeInterface reads this button's state to tell
    // that the first tab has come, and then enables the whole group.
    m_TitleButtonPtr->setEnabled(false);
    connect(m_TitleButtonPtr, &QAbstractButton::clicked, this, [this] { clickTitle(); });
    m_OutLineButtonPtr = barButton(bar, QStringLiteral("m_OutLineButton"));
    m_OutLineButtonPtr->setEnabled(false);
    connect(m_OutLineButtonPtr, &QAbstractButton::clicked, this, [this] { showOutLines(); });
    m_SearchButtonPtr = barButton(bar, QStringLiteral("m_SearchButton"));
    m_SearchButtonPtr->setEnabled(false);
    connect(m_SearchButtonPtr, &QAbstractButton::clicked, this, [this] { startSearch(); });
    m_SetButtonPtr = barButton(bar, QStringLiteral("m_SetButton"));
    m_SetButtonPtr->setEnabled(false);
    connect(m_SetButtonPtr, &QAbstractButton::clicked, this, [this] { gotoSet(); });
    m_LeftViewButtonPtr = barButton(bar, QStringLiteral("m_LeftViewButton"));
    connect(m_LeftViewButtonPtr, &QAbstractButton::clicked, this, [this] { showLeftView(); });
    m_AllInScreenButtonPtr = barButton(bar, QStringLiteral("m_AllInScreenButton"));
    connect(m_AllInScreenButtonPtr, &QAbstractButton::clicked, this, [this] { showAllViews(); });
    m_ShowTextButtonPtr = barButton(bar, QStringLiteral("m_ShowTextButton"));
    connect(m_ShowTextButtonPtr, &QAbstractButton::clicked, this, [this] { showTextDo(); });
    m_RightViewButtonPtr = barButton(bar, QStringLiteral("m_RightViewButton"));
    connect(m_RightViewButtonPtr, &QAbstractButton::clicked, this, [this] { showRightView(); });

    platform::NavigationItem* item = m_NavigationItem();
    // Bar button items take a custom view, so each button gets an item of its own, owned by this
    // controller.
    auto wrap = [this](platform::Button* b) {
        auto* it = new platform::BarButtonItem(this);
        it->setCustomView(b);
        return it;
    };
    QList<platform::BarButtonItem*> left{wrap(m_LeftViewButtonPtr)};
    // Where three panes are not offered the button still exists, only hidden and off the bar,
    // because the layout and colour methods use its pointer.
    if (CIDEViewController::canIDEShowAll())
        left << wrap(m_AllInScreenButtonPtr);
    else
        m_AllInScreenButtonPtr->hide();
    left << wrap(m_SearchButtonPtr) << wrap(m_OutLineButtonPtr);
    item->setLeftBarButtonItems(left);
    item->setRightBarButtonItems({wrap(m_RightViewButtonPtr), wrap(m_SetButtonPtr), wrap(m_ShowTextButtonPtr)});
    item->setTitleView(m_TitleButtonPtr);
}

void CTextEditController::viewDidLoad()
{
    CBaseMainController::viewDidLoad();
    // With nothing to restore the page starts on the scratch file, in an editable tab, so there is
    // a tab from the beginning.
    if (!openTheSaveFiles()) {
        addTabWithFullPath(getAutoSaveScriptFullPath(), CFunction::getSaveGroupPath(QStringLiteral("script")), true);
        setFileContent();
    }
    for (platform::Button* b : {m_AddTab, m_CloseAllButton})
        b->setBorder(1, CSkinManager::getSkinManager()->clickTextColor(), 5);
    changeLanguage();
    changeTextColor();
    setButtonImages();
    // Without a right pane there is no console to slide in, so its button goes.
    if (!m_IDE || !m_IDE->rightViewController())
        m_RightViewButtonPtr->hide();
    changeShowAllButtonImage();
    // The bars are made after the first tabs. Selecting those tabs already runs
    // checkAndChangeSearchBarItem, which is why it tests the bar pointers for null.
    createSearchNavigationItem(false);
    createSearchNavigationItem(true);
    m_SelectTextBar = createSelectTextDoNavigationItem();
    layoutCodeArea();
}

void CTextEditController::viewWillAppear(bool animated)
{
    CBaseMainController::viewWillAppear(animated);
    CLineNumTextView::installCodeEditMenu();
    // The autosave runs only while the page is on screen; viewWillDisappear stops it.
    createTimer();
    // A key row docked where a keyboard would be (a search field's) makes
    // the code view shorter while it covers its bottom.
    auto& center = platform::NotificationCenter::defaultCenter();
    // Both observers live from here to viewWillDisappear, which removes them again. The covered
    // height is kept in m_KeyBoardHeight, and layoutCodeArea takes it off the code view's height.
    center.addObserver(this, platform::Keyboard::kWillShowNotification, [this](const QVariantMap& info) {
        m_KeyBoardHeight = CInputAccessoryDock::coveredHeight(info, m_ContentViewForAllInterface());
        layoutCodeArea();
    });
    center.addObserver(this, platform::Keyboard::kWillHideNotification, [this](const QVariantMap&) {
        m_KeyBoardHeight = 0;
        layoutCodeArea();
    });
    layoutCodeArea();
    // The search bar may still be up from before the page was covered, so its search is done again
    // for the text as it is now.
    checkAndDoResearch();
    // Keys typed while the screen comes in (the start's opening transition,
    // a page closing over it) go where they will be once it is in: the
    // moving picture of the screen shows them.
    if (animated && view()->isVisible())
        takeKeys();
}

void CTextEditController::viewDidAppear(bool animated)
{
    CBaseMainController::viewDidAppear(animated);
    // Changes of colour, font or word lists made while another page was in front only set flags;
    // they are applied here, once the page is back.
    refreshChangedTexts();
    takeKeys();
    // The remembered widget counts for one return only; the next disappearance notes a new one.
    m_FocusBeforeHidden = nullptr;
}

void CTextEditController::takeKeys()
{
    // The widget that had the keyboard before a page covered the screen takes
    // it back; the editor takes it when it had it, or when nothing else can.
    QWidget* had = m_FocusBeforeHidden;
    // Only a widget outside this page, in the same window and still able to take focus, gets it
    // back. One inside the page falls through to the code view below.
    if (had && !view()->isAncestorOf(had) && had->window() == view()->window() && had->isVisible()
        && had->isEnabled() && had->focusPolicy() != Qt::NoFocus) {
        had->setFocus(Qt::OtherFocusReason);
        return;
    }
    becomeFirstResponder();
    letConsoleShowKeyBoard();
}

void CTextEditController::viewWillDisappear(bool animated)
{
    CBaseMainController::viewWillDisappear(animated);
    // Noted before resignFirstResponder below can take the focus away, since takeKeys needs to
    // know who had it.
    m_FocusBeforeHidden = QApplication::focusWidget();
    platform::NotificationCenter::defaultCenter().removeObserver(this, platform::Keyboard::kWillShowNotification);
    platform::NotificationCenter::defaultCenter().removeObserver(this, platform::Keyboard::kWillHideNotification);
    // With the observers gone no hide notification would reset this, and the code area would come
    // back too short.
    m_KeyBoardHeight = 0;
    if (selectedTab())
        selectedTab()->lineNumTextView()->resignFirstResponder();
    timerStop();
}

void CTextEditController::viewWillLayoutSubviews()
{
    CBaseMainController::viewWillLayoutSubviews();
    layoutCodeArea();
}

// Lays out the whole page from the content size. It is called on resizes, keyboard changes and
// appearance, and does nothing before loadView has made the strip.
void CTextEditController::layoutCodeArea()
{
    QWidget* content = m_ContentViewForAllInterface();
    if (!content || !m_BoxViewPtr)
        return;
    const int w = content->width();
    const int h = content->height();
    m_BoxViewPtr->setGeometry(0, 0, w, kBoxHeight);
    // Two buttons of 32 with 4 of room each, 72 together: at a width of 400 the strip gets 328,
    // the add button stands at 330 and the close button at 364.
    const int buttons = 2 * (kStripButton + 4);
    m_TabsView->setGeometry(0, 0, qMax(0, w - buttons), kBoxHeight);
    m_AddTab->setGeometry(w - buttons + 2, 2, kStripButton, kTabHeight);
    m_CloseAllButton->setGeometry(w - kStripButton - 4, 2, kStripButton, kTabHeight);
    m_ChromeBarPtr->setGeometry(0, kBoxHeight, w, 2);
    // The height left under the strip and above a docked key row: 600 high with 50 covered gives
    // 600 - 38 - 50 = 512. qMax keeps a tiny window from giving a negative height.
    m_EnterTextView->setGeometry(0, kBoxHeight, w, qMax(0, h - kBoxHeight - m_KeyBoardHeight));
    // The tabs that are not selected are resized too, so that selecting one later needs no layout.
    for (CProgramTab* tab : tabs())
        tab->lineNumTextView()->setGeometry(m_EnterTextView->geometry());
    // The loading bar lies over the top two pixels of the code views, so it has to be in front of
    // them.
    if (m_ChromeBarPtr->isVisible())
        m_ChromeBarPtr->raise();
    // The bar narrows the title where its buttons need the room.
    const int titleWidth = qBound(120, w / 3, 360);
    // A third of the page, held between 120 and 360: 600 gives 200, 300 gives 120, 1500 gives 360.
    // The small minimum lets the bar squeeze the title further.
    m_TitleButtonPtr->setMinimumSize(36, 30);
    m_TitleButtonPtr->setMaximumSize(titleWidth, 30);
    m_TitleButtonPtr->resize(titleWidth, 30);
    layoutBarButtons();
}

// Chooses between normal and compact bar buttons by adding up what the buttons would like to have.
// It sums the natural widths and not the current ones, so the answer does not depend on the mode
// the bar is in and cannot swing back and forth.
void CTextEditController::layoutBarButtons()
{
    QWidget* bar = m_NavigationBar();
    if (!bar)
        return;
    const QList<platform::Button*> side{m_LeftViewButtonPtr, m_RightViewButtonPtr};
    const QList<platform::Button*> icons{m_AllInScreenButtonPtr, m_SearchButtonPtr, m_OutLineButtonPtr};
    // The pane, layout and Run buttons are at least 36 wide; the others use their hint as it is. A
    // hint of 20 becomes 36 for a pane button and stays 20 for the search button.
    auto natural = [&](platform::Button* b) {
        const int hint = b->sizeHint().width();
        return side.contains(b) || b == m_AllInScreenButtonPtr || b == m_ShowTextButtonPtr ? qMax(36, hint) : hint;
    };
    // A narrow bar (the middle of three panes in a narrow window) narrows
    // its side and icon buttons, so that the title keeps a readable start of
    // the file name.
    platform::NavigationItem* item = m_NavigationItem();
    int used = 2 * platform::NavigationBar::kMargin;
    // Items whose widget is not one of our buttons are left out of the sum.
    for (const auto& items : {item->leftBarButtonItems(), item->rightBarButtonItems()})
        for (platform::BarButtonItem* i : items)
            if (auto* b = qobject_cast<platform::Button*>(i->widget()))
                used += natural(b) + platform::NavigationBar::kItemGap;
    // With 390 used of a 500 wide bar, 110 is left and the buttons stay normal; with 410 used, 90
    // is below kTitleRoom and they shrink.
    const bool compact = bar->width() - used < kTitleRoom;
    // The old mode is read off the left button before it is resized. Its natural width is never
    // below 36, so a minimum of 24 can only come from the compact mode.
    const bool wasCompact = m_LeftViewButtonPtr->minimumWidth() == kCompactSide;
    for (platform::Button* b : side)
        b->setFixedSize(compact ? kCompactSide : natural(b), 30);
    m_ShowTextButtonPtr->setFixedSize(natural(m_ShowTextButtonPtr), 30);
    for (platform::Button* b : icons) {
        if (compact) {
            b->setFixedSize(kCompactIcon, 30);
        } else if (b == m_AllInScreenButtonPtr) {
            b->setFixedSize(natural(b), 30);
        } else {
            // Undoes an earlier setFixedSize, which would otherwise hold the button at its compact
            // width for good.
            b->setMinimumSize(0, 0);
            b->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
    }
    // Reported only when the mode flips, so that ordinary resizes do not announce a change of the
    // item.
    if (compact != wasCompact)
        Q_EMIT item->changed();
}

void CTextEditController::changeTextColor()
{
    CBaseMainController::changeTextColor();
    // The colours can be asked for before loadView has run; there is nothing to paint then.
    if (!m_BoxViewPtr)
        return;
    changeTextColorBase();
    // Bar buttons are borderless texts in the skin's style; their texts stay.
    for (platform::Button* b : {m_SetButtonPtr, m_LeftViewButtonPtr, m_RightViewButtonPtr}) {
        CSkinManager::changeButtonToNoBorderAndText(b, QString());
        b->setBorder(0, QColor(), 0);
    }
    const QColor click = CSkinManager::getSkinManager()->clickTextColor();
    for (platform::Button* b : {m_AddTab, m_CloseAllButton}) {
        b->setTitleColor(click);
        b->setBorder(1, click, 5);
    }
    changeInputAccessoryViewColor();
    // The tabs colour their own code views; the strip is told after them for the parts it draws
    // itself.
    for (CProgramTab* tab : tabs())
        tab->changeTextColor();
    m_TabsView->changeColor();
    changeSearchNavigationColor();
}

void CTextEditController::changeLanguage()
{
    CBaseMainController::changeLanguage();
    // The last button made before the bar items stands for all of them: without it the interface
    // is not built yet.
    if (!m_ShowTextButtonPtr)
        return;
    showShowTextButton();
    // An open menu still shows the old language, so it is closed instead of being translated.
    closePopMenuRightView();
    // Icon and sign buttons are named by their tooltips.
    const std::pair<platform::Button*, const char*> tips[] = {
        {m_LeftViewButtonPtr, "learn"},   {m_AllInScreenButtonPtr, "sideBySide"}, {m_SearchButtonPtr, "search"},
        {m_OutLineButtonPtr, "outline"},  {m_SetButtonPtr, "menu"},             {m_RightViewButtonPtr, "console"},
        {m_AddTab, "newtab"},             {m_CloseAllButton, "closeAllTabs"}};
    for (const auto& [button, key] : tips)
        button->setToolTip(text(key));
    for (CProgramTab* tab : tabs()) {
        // Only the scratch tab's title depends on the language, but all are worked out again
        // through the same path.
        tab->setTitle(titleForPath(tab->fullPath()));
        tab->lineNumTextView()->changeLanguange();
    }
    m_TitleButtonPtr->setTitle(getTitleName());
    for (CTextSearchBar* bar : {m_SearchBar, m_SearchBarEdit}) {
        if (bar)
            bar->changeLanguage();
    }
}

void CTextEditController::changeShowAllButtonImage()
{
    if (!m_AllInScreenButtonPtr)
        return;
    m_AllInScreenButtonPtr->setTitle(QString());
    // A window too narrow for three panes has only the sliding layout.
    m_AllInScreenButtonPtr->setEnabled(!m_IDE || !m_IDE->isShowAllNarrowed());
    m_AllInScreenButtonPtr->setImage(CImageManager::getOrCreatePubColorImage(
        m_IDE && m_IDE->m_ISShowAllViews() ? QStringLiteral("button/fullscreen_alt.png")
                                            : QStringLiteral("button/fullscreen_exit_alt.png"),
        true));
}

void CTextEditController::dismissChromBar()
{
    m_ChromeBarPtr->hide();
}

// The bar shows stages and not a measured progress: 40 here when the load is asked for, 70 when
// the text has arrived, 95 when it is in the view, and then it is hidden.
void CTextEditController::showChromeBar()
{
    CLoadingBar::show(m_ChromeBarPtr, 40);
}

// ---- loading -----------------------------------------------------------------

void CTextEditController::setFileContent()
{
    // A tab without a path has no file to read and stays as it is.
    if (selectedTab() && !selectedTab()->fullPath().isEmpty())
        loadTab(selectedTab());
}

void CTextEditController::loadTab(CProgramTab* tab)
{
    // Until its text arrives the tab is read-only and never saved.
    m_DocumentStore->load(tab->document(), tab->fullPath() == getAutoSaveScriptFullPath());
    // A load in another tab leaves the bar alone, since the bar speaks for the selected tab only.
    if (tab == selectedTab())
        showChromeBar();
}

// The store answers by document, possibly after its tab was closed. The answer is null then, and
// the load callbacks drop the result.
CProgramTab* CTextEditController::tabForDocument(const CCodeDocument* document) const
{
    for (CProgramTab* tab : tabs()) {
        if (tab->document() == document)
            return tab;
    }
    return nullptr;
}

// Results of several kinds of background jobs may arrive here; the key picks out the PDF ones and
// the rest are ignored.
void CTextEditController::finishDoThings(const DoThingsResult& result)
{
    if (result.key == QLatin1String(CThreadForDoThingsManager::kTxtToPdf))
        finishTxtToPdf(result);
}

// A cancelled job also goes to m_PdfJobs.finish, so that its end is noted there; no page opens
// unless that gives a path.
void CTextEditController::cancelDoThings(const DoThingsResult& result)
{
    if (result.key == QLatin1String(CThreadForDoThingsManager::kTxtToPdf))
        finishTxtToPdf(result);
}

void CTextEditController::documentDidLoad(CCodeDocument* document, const QString& t, bool writeBack)
{
    CProgramTab* tab = tabForDocument(document);
    if (!tab)
        return;
    // The selected tab alone moves the bar, as several tabs can be loading at once after a
    // restart.
    if (tab == selectedTab())
        m_ChromeBarPtr->setValue(70);
    // The loaded text is no edit to undo (markLoaded clears the stacks): the
    // insertion records none. A long text goes in by steps; until the last
    // one the tab is read-only and never saved.
    QPointer<CTextEditController> self = this;
    // The callback keeps the bare tab pointer, so a running load has to be stopped before its tab
    // is deleted; closeProgramTab does that. The page itself is covered by the guarded pointer.
    tab->textLoad()->start(tab->lineNumTextView(), document, t, [self, tab, writeBack] {
        if (self)
            self->tabTextLoaded(tab, writeBack);
    });
}

void CTextEditController::tabTextLoaded(CProgramTab* tab, bool writeBack)
{
    CLineNumTextView* view = tab->lineNumTextView();
    // Keys typed while the text went in go in now, at the caret the view
    // showed: it stays there.
    const bool typed = writeBack && view->getTextView()->hasHeldKeys();
    tab->document()->markLoaded(writeBack);
    if (tab == selectedTab()) {
        // Whether the replace fields may be offered depends on isWriteBackSafe, which the finished
        // load can change, so an open search bar may have to be swapped.
        checkAndChangeSearchBarItem();
        m_ChromeBarPtr->setValue(95);
        platform::MainThread::after(this, 100, [this] { doCheckAndAddTheShowTextSaveButton(); });
        dismissChromBar();
    }
    // Moving to the remembered reading position would pull the view away from the caret the user
    // is typing at.
    if (!typed)
        view->showReadingPosition(titleForPath(tab->fullPath()));
}

void CTextEditController::documentLoadFailed(CCodeDocument* document, CDocumentStore::ReadError error)
{
    // The alert comes before the tab is closed, while the document is still an open one.
    m_DocumentAlerts->showLoadFailure(document, error);
    CProgramTab* tab = tabForDocument(document);
    if (!tab)
        return;
    if (tab == selectedTab())
        dismissChromBar();
    // A tab that never had its file's text goes; one that had keeps it.
    if (!document->isLoaded())
        tab->closeThisTab();
}

void CTextEditController::documentSaveFailed(CCodeDocument* document)
{
    m_DocumentAlerts->showSaveFailure(document);
}

void CTextEditController::documentChangedElsewhere(CCodeDocument* document)
{
    m_DocumentAlerts->askOverwrite(document);
}

// ---- saving ------------------------------------------------------------------

bool CTextEditController::doSave(CProgramTab* tab)
{
    // No tab counts as not saved, so callers can pass selectedTab() without testing it.
    return tab && m_DocumentStore->save(tab->document());
}

void CTextEditController::saveTextToFile()
{
    // A tab whose text is still coming in has nothing to save yet; the alert object tells the user
    // so and ends the command.
    if (!selectedTab() || m_DocumentAlerts->tellStillOpening(selectedTab()->document()))
        return;
    // Drops the mark that an error was already shown, so that a save the user asked for can report
    // its failure again, even after an autosave has done so.
    selectedTab()->document()->setSaveErrorShown(false);
    if (doSave(selectedTab()))
        CNotifyController::notify(text("saveSuccess"));
}

// Saves the open tabs in one go on the calling thread and shows a single notice for all of them.
// Answers whether anything was written.
bool CTextEditController::doAutoSave()
{
    QList<CCodeDocument*> documents;
    for (CProgramTab* tab : tabs())
        documents << tab->document();
    const bool wrote = m_DocumentStore->saveAll(documents);
    if (wrote)
        CNotifyController::notify(text("autoSave"));
    return wrote;
}

QTimer* CTextEditController::m_Timer() const
{
    return m_DocumentStore->autoSaveTimer();
}

void CTextEditController::createTimer()
{
    // The tick writes on the writer thread: a long file does not stop the typing.
    m_DocumentStore->startAutoSave(10000, [this] {
        // The list is made at each tick and not when the timer starts, so tabs opened or closed in
        // between are taken into account.
        QList<CCodeDocument*> documents;
        for (CProgramTab* tab : tabs())
            documents << tab->document();
        m_DocumentStore->saveAllInBackground(documents, [] { CNotifyController::notify(text("autoSave")); });
    });
}

void CTextEditController::timerStop()
{
    m_DocumentStore->stopAutoSave();
}

// ---- opening -----------------------------------------------------------------

bool CTextEditController::checkFullPathIsOpenAndSelectTab(const QString& path)
{
    QString fullPath = path;
    // The title popover lists the scratch file under its translated title, joined to the current
    // folder. A path ending in that title is therefore turned back into the scratch file's real
    // path before the tabs are searched.
    if (fullPath.endsWith(CLanguageManager::getGlobalValueByKey(kCodeModel)))
        fullPath = getAutoSaveScriptFullPath();
    CProgramTab* tab = m_TabsView ? m_TabsView->tabList().tabForPath(fullPath) : nullptr;
    if (!tab)
        return false;
    // Selecting the tab again would only repeat the bar changes and tell the browser twice; the
    // answer is true either way.
    if (tab != selectedTab())
        selectProgramTab(tab);
    return true;
}

void CTextEditController::changeTabEdit(bool isEdit)
{
    if (!selectedTab())
        return;
    selectedTab()->setIsEdit(isEdit);
    // The buttons over code blocks belong to read-only tabs. They are cleared after setIsEdit,
    // because clearShowTextSaveButtons acts only on a tab that is already editable.
    if (isEdit)
        clearShowTextSaveButtons();
    // The mode decides between the plain search bar and the one with replace, so an open bar is
    // checked again.
    checkAndChangeSearchBarItem();
}

// The common way to open a file: an open tab is selected and loaded again, otherwise a new one is
// made. isEdit is used only for the new tab; one that is already open keeps its mode.
void CTextEditController::checkAndAddNewTab(const QString& fullPath, bool isEdit, bool flesh)
{
    // Kept to tell afterwards whether the selection moved, because selectProgramTab refreshes the
    // browser itself.
    CProgramTab* before = selectedTab();
    if (checkFullPathIsOpenAndSelectTab(fullPath)) {
        // The file's text again, unless that would throw away unsaved edits.
        if (selectedTab() && !selectedTab()->lineNumTextView()->getIsChangeText())
            setFileContent();
        // A tab that became selected has told the browser already.
        if (flesh && selectedTab() && selectedTab() == before)
            afterCreateFileRefreshGIAccordion(selectedTab()->fullPath());
        return;
    }
    changeOneFullPathNewTabAndFreshContent(fullPath, isEdit);
    if (flesh && selectedTab())
        afterCreateFileRefreshGIAccordion(selectedTab()->fullPath());
}

void CTextEditController::chooseOneFullPath(const QString& fullPath, bool flesh)
{
    // A file is editable when its folder can be written: "/docs/a.py" depends on "/docs", not on
    // the file's own rights.
    checkAndAddNewTab(fullPath, CFunction::checkOneFullPathWriteAble(QFileInfo(fullPath).absolutePath()), flesh);
}

void CTextEditController::afterCreateFileRefreshGIAccordion(const QString& fullPath)
{
    if (fullPath.isEmpty())
        return;
    GIAccordionViewController2* browser = GIAccordionViewController2::getAccordionViewController2();
    if (!browser)
        return;
    // The same folder, however either path was written.
    auto folderKey = [](const QString& path) {
        // The canonical path resolves links, so two spellings of one folder compare equal. It is
        // empty for a path that does not exist; the cleaned text is compared then, with "/a/./b"
        // becoming "/a/b".
        const QString canonical = QFileInfo(path).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
    };
    const QFileInfo file(fullPath);
    // A browser showing another folder has no row for this file and is left alone.
    if (folderKey(browser->getTheFullPath()) != folderKey(file.absolutePath()))
        return;
    // A browser visible beside the editor gets the new row at once; a hidden one only notes the
    // name and scrolls to it when it is opened.
    if (CIDEViewController::isIDEShowAllView() && CIDEViewController::isIDEHaveLeftViewSuperView())
        browser->outAddOneFileAndRefresh(file.fileName());
    else
        browser->setAfterOpenWillScrollToFileName(file.fileName());
}

void CTextEditController::changeOneFullPathNewTab(const QString& fullPath, bool isEdit)
{
    const QString scratch = getAutoSaveScriptFullPath();
    // The scratch file's base folder is the user's script folder and not the place where the
    // scratch file lies, so new files and the title popover start among the scripts.
    if (fullPath == scratch || fullPath.endsWith(CLanguageManager::getGlobalValueByKey(kCodeModel)))
        addTabWithFullPath(scratch, CFunction::getSaveGroupPath(QStringLiteral("script")), isEdit);
    else
        addTabWithFullPath(fullPath, QFileInfo(fullPath).absolutePath(), isEdit);
}

void CTextEditController::changeOneFullPathNewTabAndFreshContent(const QString& fullPath, bool isEdit)
{
    // The new tab comes back selected, which is why the next two lines can work on selectedTab().
    changeOneFullPathNewTab(fullPath, isEdit);
    selectedTab()->setIsEdit(isEdit);
    setFileContent();
}

void CTextEditController::changeOneFullPath(const QString& fullPath, bool isEdit)
{
    // The tab being left is saved first; with no tab open this does nothing.
    doSave(selectedTab());
    checkAndAddNewTab(fullPath, isEdit);
    if (m_IDE)
        m_IDE->hideSideViewController(true);
}

void CTextEditController::createFileWithFullPath(const QString& fullPath)
{
    // Read and reset in one step, so the flag counts for one creation even when the write below
    // fails.
    const bool scratchSave = std::exchange(m_SaveScratchAsNew, false);
    // A new file starts as a copy of the scratch file; a saved text holds
    // that text.
    QByteArray bytes;
    // The kind was set when the picker was opened; any other kind means there is nothing to
    // create.
    if (m_NotifyType == NotifyType::SaveText)
        bytes = m_CopySaveText.toUtf8();
    else if (m_NotifyType == NotifyType::NewFile)
        bytes = readModelContext().toUtf8();
    else
        return;
    // The picker's folder and name; nothing that is there is replaced.
    const CFileOperation::Result written = CFileOperation::writeNewFile(fullPath, bytes);
    // On failure no tab opens, and a text waiting in m_CopySaveText is kept.
    if (!written.ok()) {
        CNotifyController::notify(CFileOperationNotice::noticeText(written));
        return;
    }
    // Opened as editable, with the browser told, so the new file shows up in its folder's list.
    checkAndAddNewTab(fullPath, true, true);
    // The text is in its file now, so the copy is let go.
    if (m_NotifyType == NotifyType::SaveText)
        m_CopySaveText.clear();
    if (scratchSave)
        CNotifyController::notify(text("saveSuccess"));
}

QString CTextEditController::readModelContext() const
{
    // The text the scratch tab shows, saved or not; else the file's.
    const QString scratch = getAutoSaveScriptFullPath();
    // The isLoaded test matters: while a load is running the view may hold only part of the text,
    // and a new file made from it would be cut short.
    for (CProgramTab* tab : tabs())
        if (tab->fullPath() == scratch && tab->isLoaded())
            return tab->lineNumTextView()->text();
    return CFileOperation::readModelContext();
}

void CTextEditController::doAddOneTab()
{
    // Set before the picker opens, since createFileWithFullPath reads both fields when the picker
    // answers.
    m_NotifyType = NotifyType::NewFile;
    m_SaveScratchAsNew = false;
    createNewFileInTabFolder();
}

void CTextEditController::doSaveTextToNewFile(const QString& t)
{
    // Null means there is no text to save; an empty but not null text still makes an empty file.
    if (t.isNull())
        return;
    m_NotifyType = NotifyType::SaveText;
    // Reset for the general case; saveCode sets it again after this method has returned.
    m_SaveScratchAsNew = false;
    m_CopySaveText = t;
    if (selectedTab())
        selectedTab()->lineNumTextView()->resignFirstResponder();
    createNewFileInTabFolder();
}

void CTextEditController::createNewFileInTabFolder()
{
    // New files go beside the selected one if that can be edited, else into the script folder,
    // because a read-only folder could not take them.
    const QString folder = selectedTab() && selectedTab()->isEdit() ? selectedTab()->baseFullPath()
                                                                     : CFunction::getSaveGroupPath(QStringLiteral("script"));
    CEffectManager::presentViewControllerEffect(
        GIAccordionViewControllerForCreateFile::createAccordionViewControllerForCreateFile(folder, m_Delegates.get()), this);
}

void CTextEditController::doChangeText()
{
    // This is the mark of unsaved edits that checkAndAddNewTab and closeProgramTab look at.
    if (selectedTab())
        selectedTab()->lineNumTextView()->setIsChangeText(true);
}

// ---- tabs --------------------------------------------------------------------

const QList<CProgramTab*>& CTextEditController::tabs() const
{
    // The method returns a reference, so it needs a list that outlives the call for the time after
    // the strip is gone.
    static const QList<CProgramTab*> none;
    return m_TabsView ? m_TabsView->tabs() : none;
}

CProgramTab* CTextEditController::selectedTab() const
{
    return m_TabsView ? m_TabsView->selectedTab() : nullptr;
}

QRect CTextEditController::getOneTabFrame(int index) const
{
    return CProgramTabStrip::tabFrame(index);
}

QSize CTextEditController::getTabsViewContentSize() const
{
    return CProgramTabStrip::contentSize(int(tabs().size()));
}

// Hands the page over from one tab to another. from may be null, as for the first tab; to must not
// be.
void CTextEditController::switchTabFrom(CProgramTab* from, CProgramTab* to)
{
    if (!tabs().isEmpty() && from && from != to)
        from->deselect();
    to->select();
    // The strip has to know the new selection before the lines below, because getTitleName and the
    // search bar check go by selectedTab().
    m_TabsView->setSelectedTab(to);
    m_TitleButtonPtr->setTitle(getTitleName());
    m_TitleButtonPtr->setToolTip(to->fullPath());
    checkAndChangeSearchBarItem();
    doSomeThingForDrawLine();
    doCheckAndAddTheShowTextSaveButton();
    // The bar follows the tab now in front: coming back to one that is still loading shows it
    // again.
    if (to->isLoaded())
        dismissChromBar();
    else
        showChromeBar();
}

CProgramTab* CTextEditController::addTabWithFullPath(const QString& fullPath, const QString& baseFullPath, bool isEdit)
{
    // Called for its effect: it builds the page if that has not happened, so that the strip and
    // the frame used below exist.
    view();
    QWidget* gestureView = m_IDE ? m_IDE->view() : view();
    // The number of tabs before adding is the new tab's index: with three open, the new one gets
    // the frame of index 3.
    CProgramTab* tab = CProgramTab::createOneProgramTab(getOneTabFrame(int(tabs().size())),
                                                        m_EnterTextView->geometry(), m_ContentViewForAllInterface(),
                                                        gestureView, this, fullPath, baseFullPath, isEdit);
    tab->lineNumTextView()->setGeometry(m_EnterTextView->geometry());
    // At this point the tab is not in the list yet. That is why it is selected in the strip once
    // more after appendTab, when it has a place there.
    switchTabFrom(selectedTab(), tab);
    m_TabsView->appendTab(tab);
    m_TabsView->setSelectedTab(tab);
    attachCodeKeys(tab->lineNumTextView(), this);
    tab->applyEditable();
    tab->changeTextColor();
    tab->select();
    // The new tab is the selected one by now, so the page title is its own title.
    tab->setTitle(getTitleName());
    checkHaveTabAndChangeInterface();
    return tab;
}

void CTextEditController::closeAllTab()
{
    // Walks a copy, because closing takes tabs out of the real list. A tab whose save fails stays
    // open.
    for (CProgramTab* tab : QList<CProgramTab*>(tabs()))
        tab->closeThisTab();
}

void CTextEditController::selectProgramTab(CProgramTab* tab)
{
    // A tab that is no longer in the list is ignored, as a late click on a closing one could be.
    if (!tab || !tabs().contains(tab))
        return;
    switchTabFrom(selectedTab(), tab);
    afterCreateFileRefreshGIAccordion(tab->fullPath());
}

// Switches the bar between having tabs and having none. The last close and every added tab lead
// here.
void CTextEditController::checkHaveTabAndChangeInterface()
{
    const bool have = !tabs().isEmpty();
    // The editor's own item is the bottom one, so bars are closed until a single item is left.
    if (!have) {
        if (m_TabsView)
            m_TabsView->setSelectedTab(nullptr);
        // Bars over the editor have nothing to work on.
        while (m_NavigationBar() && m_NavigationBar()->items().size() > 1)
            closeStart();
    }
    // The buttons are touched only when the state changes: no tab is left, or one has come while
    // the title is still disabled.
    if (!have || !m_TitleButtonPtr->isEnabled()) {
        for (platform::Button* b : {m_TitleButtonPtr, m_OutLineButtonPtr, m_ShowTextButtonPtr, m_SetButtonPtr,
                                    m_SearchButtonPtr})
            b->setEnabled(have);
        if (!have)
            m_TitleButtonPtr->setTitle(QString());
    }
}

// Saves, and closes only if no edits are left unsaved. The document is forgotten and the load
// stopped before the tab leaves the strip, so that neither can answer for a tab being deleted.
void CTextEditController::closeProgramTab(CProgramTab* tab)
{
    if (!tabs().contains(tab))
        return;
    doSave(tab);
    if (tab->lineNumTextView()->getIsChangeText() && !tab->textLoad()->isRunning()) {
        // A failed save keeps the tab and its edits (a text still going in
        // has none).
        tab->lineNumTextView()->setParent(m_ContentViewForAllInterface());
        // Changing a widget's parent hides it and can move it, so the frame is set again and the
        // selected tab is selected once more to show its view.
        tab->lineNumTextView()->setGeometry(m_EnterTextView->geometry());
        if (tab == selectedTab())
            tab->select();
        return;
    }
    m_DocumentStore->forget(tab->document());
    tab->textLoad()->stop();
    // The index is kept because the successor is chosen by where the closed tab stood.
    const qsizetype i = m_TabsView->removeTab(tab);
    tab->hide();
    // Deleted later and not at once, since the call can come from one of the tab's own methods,
    // which still has to return.
    tab->deleteLater();
    if (tabs().isEmpty()) {
        checkHaveTabAndChangeInterface();
        dismissChromBar();
    } else {
        selectProgramTab(m_TabsView->tabList().successorOfRemoved(i));
    }
}

void CTextEditController::scrollEndDo()
{
    if (!selectedTab())
        return;
    // Stored under the same title that tabTextLoaded uses to find the position again.
    selectedTab()->lineNumTextView()->keepReadingPosition(getTitleName());
}

void CTextEditController::scrollEndCheckContentHeighDo()
{
    doCheckAndAddTheShowTextSaveButton();
}

void CTextEditController::tabMoved(CProgramTab* tab)
{
    m_TabsView->tabMoved(tab);
}

void CTextEditController::tabMovedEnd(CProgramTab* tab)
{
    m_TabsView->tabMovedEnd(tab);
}

void CTextEditController::saveTheTagPaths()
{
    CDocumentStore::rememberOpenFiles(m_TabsView ? m_TabsView->tabList().paths() : QStringList());
}

// Opens the remembered files in order, so the last one ends up selected. Answers false when there
// was none, and viewDidLoad then opens the scratch file.
bool CTextEditController::openTheSaveFiles()
{
    bool opened = false;
    for (const QString& path : CDocumentStore::openFilesToRestore()) {
        // Worked out anew on each start, because a folder's rights may have changed since the list
        // was stored.
        const bool editable = CFunction::checkOneFullPathWriteAble(QFileInfo(path).absolutePath());
        changeOneFullPathNewTab(path, editable);
        // Through the load queue like every other load.
        setFileContent();
        changeTabEdit(editable);
        opened = true;
    }
    return opened;
}

// ---- run and editing commands ------------------------------------------------

void CTextEditController::showTextToSomeWhere(const QString& code, const QString& fullPath)
{
    // The pane is shown before it is asked to run the code. Empty code only opens the pane, and
    // without an IDE nothing but the sound is left.
    if (m_IDE) {
        m_IDE->showRightViewController(true, true);
        if (!code.isEmpty())
            m_IDE->askRightViewControllerDo(code, fullPath);
    }
    CAudioPages::playSysSound(CGlobals::getGlobals()->getUseVoiceName());
}

void CTextEditController::showTheTextToSomeWhere()
{
    if (selectedTab())
        showTextToSomeWhere(selectedTab()->lineNumTextView()->getSelectText(), QString());
}

int CTextEditController::getCodeNormalButtonNum() const
{
    // The fourth button needs the right pane. The same count is used to place the buttons and to
    // read the tag of a click, so both must ask here, or a tag would point at the wrong block.
    return m_IDE && m_IDE->rightViewController() ? 4 : 3;
}

void CTextEditController::doCheckAndAddTheShowTextSaveButton()
{
    if (selectedTab() && !selectedTab()->isEdit())
        placeCodeBlockButtons(getCodeNormalButtonNum());
}

void CTextEditController::clearShowTextSaveButtons()
{
    if (selectedTab() && selectedTab()->isEdit())
        clearCodeBlockButtons();
}

void CTextEditController::showTextOrSaveButtonClick(int tag)
{
    codeBlockButtonClick(tag, getCodeNormalButtonNum());
}

void CTextEditController::changeLeftViewButton(bool hidden)
{
    // The arrow shows which way the left pane will move: to the right when it is hidden, to the
    // left when it is shown. The right pane's button is the mirror image.
    if (m_LeftViewButtonPtr)
        m_LeftViewButtonPtr->setTitle(hidden ? QStringLiteral("》") : QStringLiteral("《"));
}

void CTextEditController::changeRightViewButton(bool hidden)
{
    if (m_RightViewButtonPtr)
        m_RightViewButtonPtr->setTitle(hidden ? QStringLiteral("《") : QStringLiteral("》"));
}

// Collects what a Run would execute, without starting it. any is false only when no tab is open;
// an empty text still counts as a request.
CTextEditController::RunRequest CTextEditController::runRequest() const
{
    if (!selectedTab())
        return {};
    // The scratch tab's file is the app's own: a run of it goes by the tab's name.
    const QString path = selectedTab()->fullPath();
    const QString text = selectedTab()->lineNumTextView()->text();
    // A lesson in a read-only tab runs its code blocks, under its name.
    const CLessonDemoBlocks lesson = selectedTab()->isEdit() ? CLessonDemoBlocks() : CLessonDemoBlocks::find(text);
    // One mark is enough to make the text a lesson: program() then picks the code out of it, and
    // the file name alone is passed along instead of the full path.
    if (!lesson.marks().empty())
        return {true, lesson.program(text), QFileInfo(path).fileName()};
    return {true, text, path == getAutoSaveScriptFullPath() ? titleForPath(path) : path};
}

// Runs at once and saves nothing, unlike showTextDo, which writes the open tabs first.
void CTextEditController::doShowText()
{
    if (selectedTab() && m_DocumentAlerts->tellStillOpening(selectedTab()->document()))
        return;
    const RunRequest run = runRequest();
    if (run.any)
        showTextToSomeWhere(run.code, run.name);
}

void CTextEditController::showTextDo()
{
    // The first click's Run waits for its saves; another click adds none.
    if (m_RunWaitsForSaves)
        return;
    if (selectedTab() && m_DocumentAlerts->tellStillOpening(selectedTab()->document()))
        return;
    // Taken at the click, before the saves, so that typing or changing tabs meanwhile does not
    // alter what runs.
    const RunRequest run = runRequest();
    QList<CCodeDocument*> documents;
    for (CProgramTab* tab : tabs())
        documents << tab->document();
    // Names this Run. If the click makes it 5 and stopRun raises it to 6, the callback still
    // holding 5 sees the difference and drops the Run.
    const quint64 serial = ++m_RunSerial;
    m_RunWaitsForSaves = true;
    // All open tabs are written and not only the selected one, since a script may read or import
    // another open file.
    m_DocumentStore->saveAllThen(
        documents, [] { CNotifyController::notify(text("autoSave")); },
        [this, serial, run](bool) {
            if (serial != m_RunSerial)
                return; // stopped meanwhile
            m_RunWaitsForSaves = false;
            // A failed write has said so; the clicked text runs all the same.
            if (run.any)
                showTextToSomeWhere(run.code, run.name);
        });
}

void CTextEditController::stopRun()
{
    // A Run still waiting for its saves has not reached the console, so it is called off by
    // changing the serial. The flag is cleared too, or the next click would be ignored.
    if (m_RunWaitsForSaves) {
        m_RunWaitsForSaves = false;
        ++m_RunSerial;
    }
    // Sent in either case, as an earlier Run may still be going on.
    CUseOpForPubFuncs::stopConsoleExecute();
}

void CTextEditController::showLeftView()
{
    if (m_IDE)
        m_IDE->showLeftViewController(true);
}

void CTextEditController::showRightView()
{
    if (m_IDE)
        m_IDE->showRightViewController(true, false);
}

// The area from the top of the page to the end of the code view: a 500 high view gives 538 with
// the strip, plus the navigation bar when that is shown. Without a tab it is an empty rectangle.
QRect CTextEditController::getShowViewFrame()
{
    if (!selectedTab())
        return QRect();
    const QRect f = selectedTab()->lineNumTextView()->geometry();
    int h = f.height() + m_BoxViewPtr->height();
    if (m_NavigationBar() && !m_NavigationBar()->isHidden())
        h += platform::NavigationBar::kHeight;
    return QRect(f.x(), 0, f.width(), h);
}

bool CTextEditController::IsShowKeyBoard() const
{
    return selectedTab() && selectedTab()->lineNumTextView()->isFirstResponder();
}

// Despite the name, the focus goes to the selected tab's code view. A view that already has it is
// left alone.
void CTextEditController::letConsoleShowKeyBoard()
{
    if (selectedTab() && !selectedTab()->lineNumTextView()->isFirstResponder())
        selectedTab()->lineNumTextView()->getTextView()->setFocus(Qt::OtherFocusReason);
}

void CTextEditController::doSomeThingForDrawLine()
{
    if (selectedTab())
        selectedTab()->lineNumTextView()->getTextView()->viewport()->update();
}

QWidget* CTextEditController::keyCommandsView()
{
    // With an IDE the keys hang on its view, which holds all the panes; on the page's own view
    // they would work in the middle one only.
    return m_IDE ? m_IDE->view() : view();
}

QList<platform::KeyCommand> CTextEditController::keyCommands()
{
    // Guarded, because a returned command may be kept after the IDE is gone; Ctrl+2 then does
    // nothing.
    QPointer<CIDEViewController> ide = m_IDE;
    auto run = [this] { showTextDo(); };
    // The pane and Run keys work from every pane of the IDE screen; the
    // keys that act on the selected tab's text only while the editor is
    // shown and has the keyboard.
    constexpr auto onText = platform::KeyCommand::Scope::Text;
    return {
        {QKeySequence(QStringLiteral("Ctrl+1")), [this] { showLeftView(); }, {}},
        {QKeySequence(QStringLiteral("Ctrl+2")), [ide] {
             if (ide)
                 ide->hideSideViewController(true);
         }, {}},
        {QKeySequence(QStringLiteral("Ctrl+3")), [this] { showRightView(); }, {}},
        {QKeySequence(QStringLiteral("Ctrl+4")), run, {}},
        {QKeySequence(QStringLiteral("Ctrl+5")), run, {}},
        {QKeySequence(QStringLiteral("Ctrl+6")), run, {}},
        {QKeySequence(QStringLiteral("Ctrl+.")), [this] { stopRun(); }, text("stop")},
        {QKeySequence(QStringLiteral("Ctrl+7")), [this] { gotoPrivate(); }, {}, onText},
        {QKeySequence(QStringLiteral("Ctrl+8")), [this] { gotoNext(); }, {}, onText},
        {QKeySequence(QStringLiteral("Ctrl+9")), [this] { AddCommandStrAction(); }, {}, onText},
        {QKeySequence(QStringLiteral("Ctrl+0")), [this] { DelCommandStrAction(); }, {}, onText},
        {QKeySequence(QStringLiteral("Ctrl+J")), [this] { shiftLeftAction(); }, {}, onText},
        {QKeySequence(QStringLiteral("Ctrl+L")), [this] { shiftRightAction(); }, {}, onText},
        {QKeySequence(QStringLiteral("Ctrl+F")), [this] { startSearch(); }, {}, onText},
        {QKeySequence(QStringLiteral("Ctrl+S")), [this] { saveTextToFile(); }, {}, onText},
    };
}

// ---- menu, popovers and appearance ------------------------------------------

QStringList CTextEditController::menuKeys()
{
    // buttonClickIndex turns a menu row back into a key by its position here, so the menu must
    // list its rows in this order.
    return {QStringLiteral("newFile"),     QStringLiteral("saveCode"),     QStringLiteral("generalBarCode"),
            QStringLiteral("shareCode"),   QStringLiteral("sharefile"),    QStringLiteral("copyContents"),
            QStringLiteral("txttopdf"),    QStringLiteral("textFont"),     QStringLiteral("codeColor"),
            QStringLiteral("lineSpace"),   QStringLiteral("scanBarCode")};
}

FPPopoverController* CTextEditController::shownPopover() const
{
    return m_Popover;
}

void CTextEditController::buttonClickIndex(int index, platform::Button*)
{
    const QStringList keys = menuKeys();
    // An index outside the list gives an empty key: the menu closes and nothing else happens.
    const QString key = index >= 0 && index < keys.size() ? keys.at(index) : QString();
    closePopMenuRightView();
    if (key.isEmpty())
        return;
    // These commands look after a missing tab themselves. The remaining keys are offered to
    // showCodeLookPage first, and only those it does not take go on to shareOrShowTab, which needs
    // a selected tab.
    if (key == QLatin1String("newFile"))
        doAddOneTab();
    else if (key == QLatin1String("saveCode"))
        saveCode();
    else if (key == QLatin1String("copyContents"))
        copyContents();
    else if (key == QLatin1String("txttopdf"))
        txtToPdf();
    else if (key == QLatin1String("scanBarCode"))
        CUseOpForPubFuncs::showScanBarCodeController(this);
    else if (!CUseOpForPubFuncs::showCodeLookPage(key, this, m_Delegates.get()) && selectedTab())
        shareOrShowTab(key);
}

void CTextEditController::sysScanController(CBaseViewController* scanner, const QString& didScanResult)
{
    // The result goes in on a new line, and the scanner page closes after it.
    appendScannedText(QLatin1Char('\n') + didScanResult);
    scanner->gotoBack();
}

// The caller has to make sure a tab is selected; it is used here without a test.
void CTextEditController::shareOrShowTab(const QString& key)
{
    const QString code = selectedTab()->lineNumTextView()->text();
    if (key == QLatin1String("generalBarCode")) {
        CUseOpForPubFuncs::showGeneralQrCodeController(code, this);
    } else if (key == QLatin1String("shareCode")) {
        CUseOpForPubFuncs::shareImage(QImage(), code, this, m_RightViewButtonPtr);
    } else if (key == QLatin1String("sharefile")) {
        // The file as the tab shows it.
        doSave(selectedTab());
        CUseOpForPubFuncs::shareFile(selectedTab()->fullPath(), m_RightViewButtonPtr);
    }
}

void CTextEditController::saveCode()
{
    if (!selectedTab())
        return;
    // An ordinary file is simply saved in place; only the scratch file goes through the picker
    // below.
    if (selectedTab()->fullPath() != getAutoSaveScriptFullPath()) {
        saveTextToFile();
        return;
    }
    // The scratch tab keeps its own text and saves a copy as a new script
    // among the user's code, opened in a tab of its own.
    doSave(selectedTab());
    const QString code = selectedTab()->lineNumTextView()->text();
    doSaveTextToNewFile(code);
    // Set after doSaveTextToNewFile, which clears it. createFileWithFullPath uses it to show the
    // success notice once the picker has answered.
    m_SaveScratchAsNew = true;
}

void CTextEditController::copyContents()
{
    if (!selectedTab())
        return;
    CUseOpForPubFuncs::copyContents(selectedTab()->lineNumTextView()->text());
}

// Where the PDF of a tab goes. For an editable "/docs/a.py" it is "/docs/a.pdf"; a read-only one
// puts "a.pdf" into the folder for other files. The scratch tab is known by its title and is named
// after it.
QString CTextEditController::getPdfFullPath(const QString& fullPath, const QString& title, bool isEdit)
{
    if (!title.isEmpty() && title == CLanguageManager::getGlobalValueByKey(kCodeModel))
        return CFunction::getSaveOtherFilesPath(QStringLiteral("%1.pdf").arg(title));
    const QFileInfo info(fullPath);
    QString name = info.fileName();
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 does not count: ".profile" becomes ".profile.pdf", "a.tar.gz" becomes
    // "a.tar.pdf", and a name without a dot gets the ending added.
    if (dot > 0)
        name = name.left(dot) + QStringLiteral(".pdf");
    else
        name += QStringLiteral(".pdf");
    if (!isEdit)
        return CFunction::getSaveOtherFilesPath(name);
    return info.absolutePath() + QLatin1Char('/') + name;
}

void CTextEditController::txtToPdf()
{
    // Cleared first, so that a job that fails or never starts cannot lead to an earlier PDF being
    // shown.
    m_TheCopyPdfUrlValue.clear();
    if (!selectedTab())
        return;
    CUITextViewHighlighting* tv = selectedTab()->lineNumTextView()->getTextView();
    if (tv->document()->isEmpty())
        return;
    // The text with its colours is taken out of the view here, before the job starts, so later
    // typing does not get into the PDF.
    const CAttributedText attributed = CAttributedText::fromTextView(tv);
    const QString path = getPdfFullPath(selectedTab()->fullPath(), getTitleName(), selectedTab()->isEdit());
    m_PdfJobs.setHudView(view());
    m_PdfJobs.start(attributed, path, this);
}

void CTextEditController::finishTxtToPdf(const DoThingsResult& result)
{
    const QString path = m_PdfJobs.finish(result);
    // No path means there is no PDF to show from this result.
    if (path.isNull())
        return;
    m_TheCopyPdfUrlValue = path;
    afterScoreViewCloseDo();
}

void CTextEditController::afterScoreViewCloseDo()
{
    if (!m_TheCopyPdfUrlValue.isEmpty())
        CUseOpForPubFuncs::showPdfController(this, m_TheCopyPdfUrlValue);
}

void CTextEditController::clickTitle()
{
    // Saved before the list of files appears, as the next step is likely to be a move to another
    // file.
    doSave(selectedTab());
    showFPPopView();
}

void CTextEditController::showFPPopView()
{
    if (!selectedTab())
        return;
    const QString folder = selectedTab()->baseFullPath();
    // The scratch file always comes first, under its translated title. If the folder cannot be
    // listed, value_or leaves it as the only entry.
    QStringList names{CLanguageManager::getGlobalValueByKey(kCodeModel)};
    names << CFileFunc::getOneFullPathFiles(folder, COpenFile::getFileTxtExtension()).value_or(QStringList());
    m_Popover = FPPopoverController::createPopoverControlerAndShow(names, folder, m_TitleButtonPtr, this);
}

void CTextEditController::showOutLines()
{
    if (!selectedTab())
        return;
    // The outline is made from the units the text storage holds at this moment; the list shown
    // does not follow later edits.
    const QList<CParserUnit> units =
        selectedTab()->lineNumTextView()->getTextView()->syntaxTextStorage()->getClassMethonList();
    auto* list = DemoTableControllerForOutLine::createDemoTableControllerForOutLine(units, this);
    m_Popover = FPPopoverController::createPopoverControlerAndShowForOutLine(list, m_OutLineButtonPtr, this);
}

void CTextEditController::showShowTextButton()
{
    if (!m_ShowTextButtonPtr)
        return;
    CSkinManager::changeButtonToNoBorderAndText(m_ShowTextButtonPtr, text("go"));
    m_ShowTextButtonPtr->setBorder(0, QColor(), 0);
    m_ShowTextButtonPtr->setToolTip(text("execute"));
}

void CTextEditController::setButtonImages()
{
    m_SetButtonPtr->setTitle(QStringLiteral("▼"));
    CSkinManager::changeButtonToNoBorderAndImage_andTempImage(
        m_OutLineButtonPtr, CImageManager::getOrCreatePubColorImage(QStringLiteral("code/classmethodlist.png"), true));
    m_SearchButtonPtr->setImage(
        CImageManager::getOrCreatePubColorImage(QStringLiteral("code/search_button_icon.png"), true));
    m_TitleButtonPtr->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/down.png"), true));
    changeShowAllButtonImage();
}

void CTextEditController::changeTextColorBase()
{
    closePopMenuRightView();
    showShowTextButton();
    // The Run button is dealt with above by a method that tests for itself; the rest needs the
    // bar's buttons to exist.
    if (!m_TitleButtonPtr)
        return;
    CSkinManager* skin = CSkinManager::getSkinManager();
    CSkinManager::changeButtonText(m_TitleButtonPtr, 2, 0);
    m_TitleButtonPtr->setAdjustsFontSizeToFitWidth(false);
    // Replaces the middle elision set in loadView: from the first colouring on, a long name keeps
    // its start and loses its end.
    m_TitleButtonPtr->setTitleElideMode(Qt::ElideRight);
    const QColor click = skin->clickTextColor();
    for (platform::Button* b : {m_TitleButtonPtr, m_SearchButtonPtr, m_OutLineButtonPtr, m_AllInScreenButtonPtr})
        b->setTintColor(click);
    changeBoxViewBack();
    CLoadingBar::applyColors(m_ChromeBarPtr);
}

void CTextEditController::showAllViews()
{
    if (m_IDE)
        m_IDE->changeShowAllViews();
    // Refreshed here as well, so the picture is right whether or not the IDE has sent its own
    // signal.
    changeShowAllButtonImage();
}

void CTextEditController::createCHelpNoteOneRect()
{
    CBaseMainController::createCHelpNoteOneRect();
    if (!m_ShowTextButtonPtr || !isViewLoaded())
        return;
    QWidget* screen = view();
    // Goes through global coordinates, because the buttons sit in the navigation bar while the
    // help covers the whole page.
    auto areaOf = [screen](const QWidget* w) {
        return QRect(screen->mapFromGlobal(w->mapToGlobal(QPoint(0, 0))), w->size());
    };
    // A window too narrow for three panes has only the sliding layout, and
    // its three-pane button is greyed: the help tells of the sliding.
    const bool pad = CIDEViewController::canIDEShowAll();
    const bool threePanes = pad && !(m_IDE && m_IDE->isShowAllNarrowed());
    // With all panes side by side nothing slides, so the hint about dragging is left out.
    const bool sideBySide = threePanes && CGlobals::getGlobals()->getIpadAllInScreen();
    const QString drag = sideBySide ? QString() : text("noteUseDraw");
    CHelpNoteOneRect* note =
        CHelpNoteOneRect::addHelpViewTo(screen, areaOf(m_ShowTextButtonPtr), text("noteUseRun"), drag, QString());
    // Null means no help was put up, so there is nothing to add to or to remember.
    if (!note)
        return;
    if (threePanes)
        note->addOneRect(areaOf(m_AllInScreenButtonPtr), text("noteUseModel"));
    setM_CHelpNoteOneRect(note);
}

void CTextEditController::showSomeFuncs()
{
    CBaseMainController::showSomeFuncs();
    closePopMenuRightView();
    showShowTextButton();
}

void CTextEditController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                                   double duration)
{
    CBaseMainController::willAnimateRotationToInterfaceOrientation(orientation, duration);
    if (m_PopupPanelRightView())
        m_PopupPanelRightView()->changeBackImage();
}

void CTextEditController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation from)
{
    CBaseMainController::didRotateFromInterfaceOrientation(from);
    // The rest redraws the selected view for its new size; without a tab there is none.
    if (!selectedTab())
        return;
    CUITextViewHighlighting* tv = selectedTab()->lineNumTextView()->getTextView();
    tv->viewport()->update();
    tv->changeLayoutManagerSelectRage();
    tv->gutter()->update();
    doCheckAndAddTheShowTextSaveButton();
    // Done last, after the view has been brought up to date for the new size.
    checkAndDoResearch();
}

void CTextEditController::changeNavigationBarBack()
{
    CBaseMainController::changeNavigationBarBack();
    changeInputAccessoryViewColor();
    const QColor back = CSkinManager::getSkinManager()->specialBackColor2();
    // The key area of each tab is painted through its palette, so tabs in the background match
    // when they are selected.
    for (CProgramTab* tab : tabs()) {
        QWidget* area = tab->lineNumTextView()->getTextView()->inputAccessoryView();
        QPalette p = area->palette();
        p.setColor(QPalette::Window, back);
        area->setPalette(p);
    }
    changeBoxViewBack();
}

void CTextEditController::changeInputAccessoryViewColor()
{
    changeCodeKeysColor(tabViews());
    for (CTextSearchBar* bar : {m_SearchBar, m_SearchBarEdit})
        if (bar)
            bar->changeKeyRowColor();
}

void CTextEditController::refreshKOKeyBoardRow()
{
    refreshCodeKeysLabels(tabViews());
}

void CTextEditController::recreateKOKeyBoardRow()
{
    recreateCodeKeys(tabViews());
}

void CTextEditController::refreshKOKeyBoardIsShow()
{
    for (CProgramTab* tab : tabs())
        tab->applyEditable();
}

QList<CLineNumTextView*> CTextEditController::tabViews() const
{
    QList<CLineNumTextView*> views;
    for (CProgramTab* tab : tabs())
        views << tab->lineNumTextView();
    return views;
}

CLineNumTextView* CTextEditController::codeView() const
{
    return selectedTab() ? selectedTab()->lineNumTextView() : nullptr;
}

void CTextEditController::changeBoxViewBack()
{
    if (!m_BoxViewPtr)
        return;
    CSkinManager* skin = CSkinManager::getSkinManager();
    QPalette p = m_BoxViewPtr->palette();
    // With a background image the strip turns transparent and lets the picture through; otherwise
    // it takes the navigation bar's colour.
    p.setColor(QPalette::Window, skin->getBackGroundUseImage() ? QColor(Qt::transparent) : skin->navigationBarcolor());
    m_BoxViewPtr->setPalette(p);
}

void CTextEditController::refreshChangedTexts()
{
    // Nothing is redone unless one of the two flags was set, because going through all texts is
    // costly for long files.
    if (!m_IsChangeTextParserUnitList && !m_IsChangeLineTextColorOrFont)
        return;
    for (CProgramTab* tab : tabs()) {
        CLineNumTextView* view = tab->lineNumTextView();
        // Changed word lists need the text parsed again; a mere change of colour or font only has
        // the search marks cleared. Both then get their colours and font anew.
        if (m_IsChangeTextParserUnitList)
            view->refreshAllParserUnitList();
        else
            view->getTextView()->clearSearch();
        view->refreshAllTextColorAndFont();
    }
    doCheckAndAddTheShowTextSaveButton();
    // Cleared after all tabs are done, so the next appearance does not repeat the work.
    m_IsChangeTextParserUnitList = false;
    m_IsChangeLineTextColorOrFont = false;
}

// ---- edit menu and selection bar ---------------------------------------------

bool CTextEditController::canPerformAction(const QString& action, QObject* sender)
{
    // An empty optional means the action is not one of the code menu's, and the base class's
    // answer is used. value_or evaluates its argument each time, so the base class is asked in
    // both cases.
    return canPerformCodeEditMenuAction(action).value_or(CBaseMainController::canPerformAction(action, sender));
}

void CTextEditController::performAction(const QString& action, QObject*)
{
    CLineNumTextView::performCodeEditMenuAction(this, action);
}

bool CTextEditController::isSelectedTabEditable() const
{
    return selectedTab() && selectedTab()->isEditable();
}

bool CTextEditController::isNavigationItemShown(platform::NavigationItem* item) const
{
    return item && m_NavigationBar() && m_NavigationBar()->items().contains(item);
}

platform::NavigationItem* CTextEditController::m_SelectTextDoItem() const
{
    return m_SelectTextBar ? m_SelectTextBar->navigationItem() : nullptr;
}

int CTextEditController::m_CheckAndStartShowSelectTextMenu() const
{
    return m_SelectTextBar ? m_SelectTextBar->deferredChecks() : 0;
}

void CTextEditController::changeNavigationItemFrame(platform::NavigationItem* item)
{
    if (!item || !item->titleView() || !m_NavigationBar())
        return;
    QWidget* v = item->titleView();
    // The width follows the bar, which may have been resized while the item was off it; the height
    // stays.
    v->setGeometry(0, 0, m_NavigationBar()->width(), v->height());
}

void CTextEditController::textViewDidChangeSelectionDo()
{
    codeSelectionDidChange();
}

// ---- search and replace bar --------------------------------------------------

platform::NavigationItem* CTextEditController::createSearchNavigationItem(bool withReplace)
{
    // A reference to the member itself, so that one piece of code can delete and replace either
    // bar. Calling it again makes a fresh bar, and pointers to the old one's fields must not be
    // kept.
    CTextSearchBar*& bar = withReplace ? m_SearchBarEdit : m_SearchBar;
    delete bar;
    bar = new CTextSearchBar(this, m_NavigationBar(), withReplace,
                             withReplace ? QStringLiteral("searchReplaceBar") : QStringLiteral("searchBar"), this);
    return bar->navigationItem();
}

CTextSearchBar* CTextEditController::currentSearchBar() const
{
    // Replace is offered only if the tab is editable and its text can be written back. Otherwise
    // the plain bar is used, also when no tab is open.
    const bool withReplace = selectedTab() && selectedTab()->isEdit() && selectedTab()->isWriteBackSafe();
    return withReplace ? m_SearchBarEdit : m_SearchBar;
}

platform::NavigationItem* CTextEditController::getSearchNavigationItem() const
{
    CTextSearchBar* bar = currentSearchBar();
    return bar ? bar->navigationItem() : nullptr;
}

QLineEdit* CTextEditController::getSearchTextField() const
{
    CTextSearchBar* bar = currentSearchBar();
    return bar ? bar->searchField() : nullptr;
}

platform::NavigationItem* CTextEditController::m_SearchNavigationItem() const
{
    // Null until viewDidLoad has made the bars, like the other getters of items and fields here.
    return m_SearchBar ? m_SearchBar->navigationItem() : nullptr;
}

platform::NavigationItem* CTextEditController::m_SearchNavigationItemEdit() const
{
    return m_SearchBarEdit ? m_SearchBarEdit->navigationItem() : nullptr;
}

QLineEdit* CTextEditController::m_SearchTextFieldNoReplace() const
{
    return m_SearchBar ? m_SearchBar->searchField() : nullptr;
}

QLineEdit* CTextEditController::m_SearchTextField() const
{
    return m_SearchBarEdit ? m_SearchBarEdit->searchField() : nullptr;
}

QLineEdit* CTextEditController::m_ReplaceTextField() const
{
    return m_SearchBarEdit ? m_SearchBarEdit->replaceField() : nullptr;
}

void CTextEditController::changeSearchNavigationColor()
{
    for (CTextSearchBar* bar : {m_SearchBar, m_SearchBarEdit}) {
        if (bar)
            bar->changeColor();
    }
}

void CTextEditController::startSearch()
{
    CTextSearchBar* bar = currentSearchBar();
    if (!bar || !selectedTab())
        return;
    // The bar is shown before the search, so the selected text has a field to go into.
    bar->show();
    doSearchSelectText();
}

// Keeps the open search bar in step with the selected tab. An open plain bar on a tab that can be
// edited is closed and the replace bar opened, and the other way round; if no search bar is open,
// none is opened.
void CTextEditController::checkAndChangeSearchBarItem()
{
    // Taken off first, because it can lie above a search bar, and closeStart should then meet the
    // search bar.
    if (m_SelectTextBar)
        m_SelectTextBar->remove();
    const bool plain = m_SearchBar && m_SearchBar->isShown();
    const bool edit = m_SearchBarEdit && m_SearchBarEdit->isShown();
    if (!plain && !edit)
        return;
    const bool editable = currentSearchBar() == m_SearchBarEdit;
    if ((editable && plain) || (!editable && edit))
        closeStart();
    // Reached with no bar shown only after the wrong one was closed above, so startSearch brings
    // up the right one.
    if (!currentSearchBar()->isShown())
        startSearch();
}

CTextEditController::ReturnKeyType CTextEditController::returnKeyType(const QLineEdit* field)
{
    return CTextSearchBar::returnKeyType(field);
}

void CTextEditController::changeTextFieldRetunName(QLineEdit* field, ReturnKeyType type)
{
    CTextSearchBar* bar = currentSearchBar();
    // Fields other than the search field of the bar in use, such as the replace field, are left as
    // they are.
    if (bar && field && field == bar->searchField())
        bar->setReturnKeyType(type);
}

bool CTextEditController::textFieldShouldReturn(QLineEdit* field)
{
    CTextSearchBar* bar = currentSearchBar();
    if (bar && field && field == bar->searchField())
        bar->returnPressed();
    // True whether or not the field was ours; only the current search field starts anything.
    return true;
}

void CTextEditController::textViewTextDidChangeDo()
{
    // The bar is told of each edit of the text, as the places it found may have moved.
    if (CTextSearchBar* bar = currentSearchBar())
        bar->textDidChange();
}

void CTextEditController::gotoNext()
{
    if (CTextSearchBar* bar = currentSearchBar())
        bar->gotoNext();
}

void CTextEditController::gotoPrivate()
{
    if (CTextSearchBar* bar = currentSearchBar())
        bar->gotoPrivate();
}

void CTextEditController::replace()
{
    if (CTextSearchBar* bar = currentSearchBar())
        bar->replace();
}

void CTextEditController::replaceAll()
{
    if (CTextSearchBar* bar = currentSearchBar())
        bar->replaceAll();
}

void CTextEditController::startToSet()
{
    if (CTextSearchBar* bar = currentSearchBar())
        bar->openOptions();
}

void CTextEditController::checkAndDoResearch()
{
    // Skipped while the code view has the keyboard, so that a layout change or a return to the
    // page does not start a search under the user's typing.
    if (!selectedTab() || selectedTab()->lineNumTextView()->isFirstResponder())
        return;
    if (CTextSearchBar* bar = currentSearchBar())
        bar->research();
}
