/*
 * Runs the tabbed code editor: it opens files into tabs, loads and saves their text, and drives
 * the search, selection and run commands for the selected tab. A load goes from loadTab through a
 * queue to a worker, returns in finishDoThings and ends in applyLoadedText, which makes the tab
 * editable and savable. Most commands act on m_SelectedTab, which switchTabFrom sets before it
 * refreshes the title, bars and progress. Edits reach the disk through doSave, called by the
 * timer, by explicit saves and before a tab is closed. The search and selection bars are items
 * pushed on the navigation bar, and they are exchanged when the selected tab or its edit state
 * changes.
 */
#include "editor/CTextEditController.h"

#include "appearance/CCreateButton.h"
#include "appearance/CImageManager.h"
#include "appearance/CNotifyController.h"
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CSkinManager.h"
#include "editor/DemoTableControllerForOutLine.h"
#include "appearance/FPPopoverController.h"
#include "appearance/FPPopoverView.h"
#include "editor/CIDEViewController.h"
#include "editor/CLineNumTextView.h"
#include "editor/CProgramTab.h"
#include "editor/CReadBookMarkData.h"
#include "editor/CAttributedText.h"
#include "editor/CUITextViewHighlighting.h"
#include "editor/CYRTextStorage.h"
#include "files/CFileFunc.h"
#include "files/COpenFile.h"
#include "foundation/CControllerManager.h"
#include "foundation/CFunction.h"
#include "foundation/CGlobals.h"
#include "foundation/CLanguageManager.h"
#include "foundation/CNotify.h"
#include "foundation/CThreadForDoThingsManager.h"
#include "foundation/CUseOpForPubFuncs.h"
#include "media/CPlaySysSoundManager.h"
#include "platform/AtomicFile.h"
#include "platform/Button.h"
#include "platform/Device.h"
#include "platform/ImageRendering.h"
#include "platform/MainThread.h"
#include "platform/NavigationBar.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>

namespace {
constexpr int kBoxHeight = 38;
constexpr int kTabHeight = 34;
constexpr int kStripButton = 32;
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

// The worker function of "readOneFile": the text and whether it may be
// written back; invalid when the file cannot be read.
QVariant readOneFile(CThreadForDoThings&, const QVariant& parameters, const QString&)
{
    bool writeBack = false;
    const QString t = CFileFunc::readOneFileContent(parameters.toMap().value(QStringLiteral("path")).toString(),
                                                    &writeBack);
    // A null string means the file could not be read, while an empty file gives an empty string
    // that is not null. The invalid result lets finishDoThings tell the two apart through hasData.
    if (t.isNull())
        return {};
    return QVariantMap{{QStringLiteral("text"), t}, {QStringLiteral("writeBack"), writeBack}};
}

// Scrolls a code view so that the character at location is on its first line.
void scrollToLocation(CLineNumTextView* view, qint64 location)
{
    CUITextViewHighlighting* tv = view->getTextView();
    const QTextBlock block = tv->document()->findBlock(int(location));
    if (!block.isValid())
        return;
    // The scroll bar is set in displayed lines, not in paragraphs, so the wrapped lines of every
    // block before the target are added up. Blocks of 1, 3 and 1 lines before it give the value 5.
    // A block that reports no lines still counts as one.
    int line = 0;
    for (QTextBlock b = tv->document()->begin(); b.isValid() && b != block; b = b.next())
        line += qMax(1, b.lineCount());
    tv->verticalScrollBar()->setValue(line);
}
} // namespace

CTextEditController::CTextEditController(const QString& nibName, QObject* parent)
    : CBaseMainController(CFunction::changeNibName(nibName.isEmpty() ? QStringLiteral("CTextEditController") : nibName),
                          parent)
{
    m_IsShowButton = false;
    m_IsAddGestureForClose = false;
}

CTextEditController::~CTextEditController()
{
    // The timer and the read job both refer to this controller, so both are stopped before its
    // members are destroyed.
    timerStop();
    CThreadForDoThingsManager::closeOneThreadByKey(QString::fromLatin1(CThreadForDoThingsManager::kReadOneFile));
}

// Registers the new controller with CControllerManager, which a plain constructor call would not
// do.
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

// The scratch file is shown under a translated title instead of its file name. It is recognised by
// name alone, whatever its folder. The titles also serve as keys for the stored scroll positions,
// so reading and writing those must both use this mapping.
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
    if (!m_SelectedTab || m_SelectedTab->fullPath().isEmpty())
        return QString();
    return titleForPath(m_SelectedTab->fullPath());
}

QString CTextEditController::readModelContext()
{
    const QString t = CFileFunc::readOneFileContent(getAutoSaveScriptFullPath());
    // Callers get an empty string that is not null even when the scratch file is missing or
    // unreadable.
    return t.isNull() ? QStringLiteral("") : t;
}

// ---- interface ---------------------------------------------------------------

void CTextEditController::loadView()
{
    CBaseMainController::loadView();
    QWidget* content = m_ContentViewForAllInterface();

    // This widget stays hidden. Its geometry is the template for the text view of each tab, which
    // layoutCodeArea and addTabWithFullPath copy from it.
    m_EnterTextView = new QWidget(content);
    m_EnterTextView->setObjectName(QStringLiteral("m_EnterTextView"));
    m_EnterTextView->hide();

    m_BoxViewPtr = new QWidget(content);
    m_BoxViewPtr->setObjectName(QStringLiteral("m_BoxView"));
    m_BoxViewPtr->setAutoFillBackground(true);
    m_TabsView = new QScrollArea(m_BoxViewPtr);
    m_TabsView->setObjectName(QStringLiteral("tabsView"));
    m_TabsView->setFrameShape(QFrame::NoFrame);
    m_TabsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_TabsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip is not resized by the scroll area, so addTabWithFullPath and closeProgramTab set
    // its width by hand whenever the number of tabs changes.
    m_TabsView->setWidgetResizable(false);
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("tabsContent"));
    strip->setAutoFillBackground(false);
    m_TabsView->setWidget(strip);
    m_TabsView->viewport()->setAutoFillBackground(false);
    m_AddTab = barButton(m_BoxViewPtr, QStringLiteral("addTab"));
    m_AddTab->setTitle(QStringLiteral("+"));
    connect(m_AddTab, &QAbstractButton::clicked, this, [this] { doAddOneTab(); });
    m_CloseAllButton = barButton(m_BoxViewPtr, QStringLiteral("closeAllButton"));
    m_CloseAllButton->setTitle(QStringLiteral("x"));
    connect(m_CloseAllButton, &QAbstractButton::clicked, this, [this] { closeAllTab(); });

    m_ChromeBarPtr = new QProgressBar(content);
    m_ChromeBarPtr->setObjectName(QStringLiteral("m_ChromeBar"));
    m_ChromeBarPtr->setRange(0, 100);
    m_ChromeBarPtr->setTextVisible(false);
    m_ChromeBarPtr->setFixedHeight(2);
    m_ChromeBarPtr->hide();

    QWidget* bar = m_NavigationBar();
    m_TitleButtonPtr = barButton(bar, QStringLiteral("m_TitleButton"));
    m_TitleButtonPtr->setTitleElideMode(Qt::ElideMiddle);
    // The title, outline, search and settings buttons start disabled because there is no tab yet.
    // checkHaveTabAndChangeInterface enables them with the first tab, and it reads the state of
    // this button to know whether that has been done.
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
    auto wrap = [this](platform::Button* b) {
        auto* it = new platform::BarButtonItem(this);
        it->setCustomView(b);
        return it;
    };
    QList<platform::BarButtonItem*> left{wrap(m_LeftViewButtonPtr)};
    // The button exists in either case, so later code can style it without a check; where the IDE
    // cannot show all panes it is merely hidden and left out of the bar.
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
    // The tabs of the last session come first. Without any, the scratch file is opened and read
    // directly here, not through the load queue, so the editor has its text as soon as it appears.
    if (!openTheSaveFiles()) {
        CProgramTab* tab = addTabWithFullPath(getAutoSaveScriptFullPath(),
                                              CFunction::getSaveGroupPath(QStringLiteral("script")), true);
        const QString path = getAutoSaveScriptFullPath();
        // A scratch file that does not exist yet leaves this at true, so the empty tab can be
        // typed in and saved, which creates the file.
        bool writeBack = true;
        const QString t = QFileInfo::exists(path) ? CFileFunc::readOneFileContent(path, &writeBack) : QString();
        applyLoadedText(tab, t.isNull() ? QString() : t, writeBack);
    }
    for (platform::Button* b : {m_AddTab, m_CloseAllButton})
        b->setBorder(1, CSkinManager::getSkinManager()->clickTextColor(), 5);
    changeLanguage();
    changeTextColor();
    setButtonImages();
    if (!CIDEViewController::getIDEController()->rightViewController())
        m_RightViewButtonPtr->hide();
    changeShowAllButtonImage();
    // The bars are built after the first tabs. Until then these pointers are null, and the search
    // functions that adding a tab calls treat a null item as one that is not shown.
    m_SearchNavigationItemPtr = createSearchNavigationItem(false);
    m_SearchNavigationItemEditPtr = createSearchNavigationItem(true);
    m_SelectTextDoItemPtr = createSelectTextDoNavigationItem();
    layoutCodeArea();
}

void CTextEditController::viewWillAppear(bool animated)
{
    CBaseMainController::viewWillAppear(animated);
    CFunction::addUITextViewMenuController(QStringLiteral("showTheTextToSomeWhere"), QStringLiteral("doSaveTheSelectStrs"),
                                           QStringLiteral("doSearchSelectText"), QStringLiteral("shiftLeftAction"),
                                           QStringLiteral("shiftRightAction"), QStringLiteral("AddCommandStrAction"),
                                           QStringLiteral("DelCommandStrAction"));
    // The autosave timer runs from here until viewWillDisappear stops it.
    createTimer();
    layoutCodeArea();
    checkAndDoResearch();
}

void CTextEditController::viewDidAppear(bool animated)
{
    CBaseMainController::viewDidAppear(animated);
    // Applies changes of font, colour or parser settings that were flagged while the editor was
    // not in front, before the text gets the focus.
    refreshChangedTexts();
    becomeFirstResponder();
    letConsoleShowKeyBoard();
}

void CTextEditController::viewWillDisappear(bool animated)
{
    CBaseMainController::viewWillDisappear(animated);
    if (m_SelectedTab)
        m_SelectedTab->lineNumTextView()->resignFirstResponder();
    timerStop();
}

void CTextEditController::viewWillLayoutSubviews()
{
    CBaseMainController::viewWillLayoutSubviews();
    layoutCodeArea();
}

// Places the strip, its two buttons, the progress bar and all text views. With w = 400 the buttons
// take 72, so the tabs get 0 to 327, the add button starts at 330 and the close button at 364.
// With h = 600 the text area is 562 high, below the 38 of the strip. It returns early when called
// before loadView has built the widgets.
void CTextEditController::layoutCodeArea()
{
    QWidget* content = m_ContentViewForAllInterface();
    if (!content || !m_BoxViewPtr)
        return;
    const int w = content->width();
    const int h = content->height();
    m_BoxViewPtr->setGeometry(0, 0, w, kBoxHeight);
    const int buttons = 2 * (kStripButton + 4);
    m_TabsView->setGeometry(0, 0, qMax(0, w - buttons), kBoxHeight);
    m_AddTab->setGeometry(w - buttons + 2, 2, kStripButton, kTabHeight);
    m_CloseAllButton->setGeometry(w - kStripButton - 4, 2, kStripButton, kTabHeight);
    m_ChromeBarPtr->setGeometry(0, kBoxHeight, w, 2);
    m_EnterTextView->setGeometry(0, kBoxHeight, w, qMax(0, h - kBoxHeight));
    for (CProgramTab* tab : m_Tabs)
        tab->lineNumTextView()->setGeometry(m_EnterTextView->geometry());
    // The progress bar lies over the top two pixels of the text area, so it has to be above the
    // text views to be seen.
    if (m_ChromeBarPtr->isVisible())
        m_ChromeBarPtr->raise();
    // A third of the width, but at least 120 and at most 360: a width of 400 gives 133, and 300
    // gives 120 instead of 100.
    const int titleWidth = qBound(120, w / 3, 360);
    m_TitleButtonPtr->setFixedSize(titleWidth, 30);
    for (platform::Button* b : {m_LeftViewButtonPtr, m_AllInScreenButtonPtr, m_ShowTextButtonPtr, m_RightViewButtonPtr})
        b->setFixedSize(qMax(36, b->sizeHint().width()), 30);
}

void CTextEditController::changeTextColor()
{
    CBaseMainController::changeTextColor();
    // Skins can change before the view is loaded; there is nothing to colour then.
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
    for (CProgramTab* tab : m_Tabs)
        tab->changeTextColor();
    changeSearchNavigationColor();
}

void CTextEditController::changeLanguage()
{
    CBaseMainController::changeLanguage();
    if (!m_ShowTextButtonPtr)
        return;
    showShowTextButton();
    // The menu holds texts in the old language, so it is closed and not relabelled.
    closePopMenuRightView();
    for (CProgramTab* tab : m_Tabs) {
        // Titles are derived again from the paths because the scratch file's title is a translated
        // text.
        tab->setTitle(titleForPath(tab->fullPath()));
        tab->lineNumTextView()->changeLanguange();
    }
    m_TitleButtonPtr->setTitle(getTitleName());
    // The fields carry the key of their placeholder as a property, set by createSearchField, so
    // they can be translated again without knowing which is which. Fields not created yet are
    // skipped.
    for (QLineEdit* field : {m_SearchTextFieldNoReplacePtr, m_SearchTextFieldPtr, m_ReplaceTextFieldPtr}) {
        if (field)
            field->setPlaceholderText(
                CLanguageManager::getGlobalValueByKey(field->property("placeholderKey").toString()));
    }
}

void CTextEditController::changeShowAllButtonImage()
{
    if (!m_AllInScreenButtonPtr)
        return;
    m_AllInScreenButtonPtr->setTitle(QString());
    m_AllInScreenButtonPtr->setImage(CImageManager::getOrCreatePubColorImage(
        CIDEViewController::isIDEShowAllView() ? QStringLiteral("button/fullscreen_alt.png")
                                               : QStringLiteral("button/fullscreen_exit_alt.png"),
        true));
}

void CTextEditController::dismissChromBar()
{
    m_ChromeBarPtr->hide();
}

void CTextEditController::showChromeBar()
{
    // The values 40, 70 and 95 are fixed steps of a load, not a measured progress: started, text
    // received, text applied.
    m_ChromeBarPtr->setValue(40);
    m_ChromeBarPtr->show();
    m_ChromeBarPtr->raise();
}

// ---- loading -----------------------------------------------------------------

void CTextEditController::setFileContent()
{
    // Reads the selected tab's file again from disk. The text in the view is replaced when the
    // read ends, so callers check for unsaved edits first.
    if (m_SelectedTab && !m_SelectedTab->fullPath().isEmpty())
        loadTab(m_SelectedTab);
}

void CTextEditController::loadTab(CProgramTab* tab)
{
    // Until its text arrives the tab is read-only and never saved.
    tab->setLoaded(false);
    applyTabEditable(tab);
    if (tab == m_SelectedTab)
        showChromeBar();
    // Removing the tab before appending it keeps it in the queue once, however often a reload is
    // asked for. It then waits behind the tabs already queued.
    m_PendingLoads.removeAll(tab);
    m_PendingLoads.append(tab);
    startNextLoad();
}

// Lets one read run at a time, with m_LoadingTab as the lock. finishDoThings and requeueLoadingTab
// clear the lock and call this again, which is what keeps the queue moving; a path that ends a
// read without doing both would stop all later loads.
void CTextEditController::startNextLoad()
{
    if (m_LoadingTab)
        return;
    while (!m_PendingLoads.isEmpty()) {
        QPointer<CProgramTab> tab = m_PendingLoads.takeFirst();
        // The queue can hold tabs that were deleted while they waited, and those are passed over.
        if (!tab)
            continue;
        m_LoadingTab = tab;
        CThreadForDoThingsManager::createNewThreadForDoThings(
            QVariantMap{{QStringLiteral("path"), tab->fullPath()}},
            QString::fromLatin1(CThreadForDoThingsManager::kReadOneFile), this, readOneFile);
        return;
    }
}

// Receives the results of both worker jobs and tells them apart by key. A PDF result goes to
// finishTxtToPdf. A read result belongs to m_LoadingTab, since only one read runs at a time, and
// other keys are ignored.
void CTextEditController::finishDoThings(const DoThingsResult& result)
{
    if (result.key == QLatin1String(CThreadForDoThingsManager::kTxtToPdf)) {
        finishTxtToPdf(result);
        return;
    }
    if (result.key != QLatin1String(CThreadForDoThingsManager::kReadOneFile))
        return;
    // A result whose object fails checkFunc is handled like a cancelled read: its data is not used
    // and the tab is queued again.
    if (result.obj && !result.obj->checkFunc()) {
        requeueLoadingTab();
        return;
    }
    // The lock is released before the text is applied, and the local copy keeps the target.
    QPointer<CProgramTab> tab = m_LoadingTab;
    m_LoadingTab = nullptr;
    // The tab may have been closed during the read, and then the text is dropped. Without data the
    // tab stays unloaded, which keeps it read-only and makes doSave pass over it, so the file is
    // not overwritten with an empty text.
    if (tab && m_Tabs.contains(tab) && result.hasData()) {
        const QVariantMap m = result.data.toMap();
        if (tab == m_SelectedTab)
            m_ChromeBarPtr->setValue(70);
        applyLoadedText(tab, m.value(QStringLiteral("text")).toString(), m.value(QStringLiteral("writeBack")).toBool());
        if (tab == m_SelectedTab) {
            m_ChromeBarPtr->setValue(95);
            // The buttons over the code are added a little later than the text, not in the same
            // step.
            platform::MainThread::after(this, 100, [this] { doCheckAndAddTheShowTextSaveButton(); });
            dismissChromBar();
        }
    }
    // Start the next load once this report has returned.
    platform::MainThread::after(this, 0, [this] { startNextLoad(); });
}

void CTextEditController::cancelDoThings(const DoThingsResult& result)
{
    // A cancelled PDF job still goes through finishTxtToPdf so that m_PdfJobs can close it, while
    // a cancelled read is tried again.
    if (result.key == QLatin1String(CThreadForDoThingsManager::kTxtToPdf))
        finishTxtToPdf(result);
    else if (result.key == QLatin1String(CThreadForDoThingsManager::kReadOneFile))
        requeueLoadingTab();
}

// A stopped load goes back to the front of the queue, then the queue moves on.
void CTextEditController::requeueLoadingTab()
{
    QPointer<CProgramTab> tab = m_LoadingTab;
    m_LoadingTab = nullptr;
    // A tab that was deleted, or that got its text in another way, needs no second read.
    if (tab && !tab->isLoaded())
        m_PendingLoads.prepend(tab);
    platform::MainThread::after(this, 0, [this] { startNextLoad(); });
}

// Puts a text into a tab and opens the tab for use. The change flag is cleared after setText so
// that the loaded text counts as saved, and the loaded and write-back marks are set before
// applyTabEditable, which reads both. The stored scroll position is looked up by title, the same
// key that scrollEndDo writes.
void CTextEditController::applyLoadedText(CProgramTab* tab, const QString& t, bool writeBack)
{
    CLineNumTextView* view = tab->lineNumTextView();
    view->setText(t);
    view->setIsChangeText(false);
    tab->setLoaded(true);
    tab->setWriteBackSafe(writeBack);
    applyTabEditable(tab);
    if (tab == m_SelectedTab)
        checkAndChangeSearchBarItem();
    const platform::TextRange r = CReadBookMarkData::getOneFileRange(titleForPath(tab->fullPath()));
    scrollToLocation(view, r.location);
    if (r.location > 0) {
        // The layout of a fresh text settles at the next turn.
        QPointer<CLineNumTextView> guard = view;
        const qint64 location = r.location;
        platform::MainThread::after(view, 0, [guard, location] {
            if (guard)
                scrollToLocation(guard, location);
        });
    }
}

// A tab can be typed in only if editing is wanted, its text has arrived and the text may be
// written back. The wish is kept apart in isEdit, so a tab opened for editing is locked during its
// load and unlocks when applyLoadedText calls this again. Call it after changing one of the three.
void CTextEditController::applyTabEditable(CProgramTab* tab)
{
    const bool editable = tab->isEdit() && tab->isLoaded() && tab->isWriteBackSafe();
    tab->lineNumTextView()->setEditable(editable);
    CUITextViewHighlighting* tv = tab->lineNumTextView()->getTextView();
    // An editable tab with the keyboard setting off gets neither call, so its input view stays as
    // it was.
    if (editable && CGlobals::getGlobals()->getIsUseKOKeyboard())
        tv->showInputAccessView();
    else if (!editable)
        tv->hiddeenInputAccessView();
}

// ---- saving ------------------------------------------------------------------

bool CTextEditController::doSave(CProgramTab* tab)
{
    // False means that nothing was written, which covers an unchanged text as well as a failed
    // write. A caller that must tell them apart looks at getIsChangeText afterwards: it is still
    // true after a failure. Tabs that are not loaded or not safe to write back are refused here
    // for all callers, the timer included.
    if (!tab || !tab->isLoaded() || !tab->isWriteBackSafe() || !tab->lineNumTextView()->getIsChangeText())
        return false;
    if (!platform::AtomicFile::write(tab->fullPath(), tab->lineNumTextView()->text().toUtf8())) {
        reportSaveFailure(tab);
        return false;
    }
    // Cleared only after the write succeeded, so the timer tries again after a failure.
    tab->lineNumTextView()->setIsChangeText(false);
    tab->setSaveErrorShown(false);
    return true;
}

void CTextEditController::reportSaveFailure(CProgramTab* tab)
{
    // Told once until a save of the tab works again; the edits stay.
    if (tab->saveErrorShown())
        return;
    tab->setSaveErrorShown(true);
    CNotify::notifyWithOk(text("saveFailed") + QStringLiteral("\n") + tab->fullPath(), nullptr);
}

void CTextEditController::saveTextToFile()
{
    if (!m_SelectedTab)
        return;
    // A save asked for by the user reports a failure again, even if the autosave has already told
    // of it.
    m_SelectedTab->setSaveErrorShown(false);
    if (doSave(m_SelectedTab))
        CNotifyController::notify(text("saveSuccess"));
}

bool CTextEditController::doAutoSave()
{
    bool wrote = false;
    // The loop runs over a copy of the list. doSave stands first in the expression so that it runs
    // for each tab; with wrote in front, the first success would short-circuit the rest and leave
    // the other tabs unsaved.
    for (CProgramTab* tab : QList<CProgramTab*>(m_Tabs))
        wrote = doSave(tab) || wrote;
    if (wrote)
        CNotifyController::notify(text("autoSave"));
    return wrote;
}

void CTextEditController::createTimer()
{
    // viewWillAppear can come more than once, and a second timer would save twice as often.
    if (m_TimerPtr)
        return;
    m_TimerPtr = new QTimer(this);
    // Ten seconds, in milliseconds. Unchanged tabs cost nothing since doSave returns at once.
    m_TimerPtr->setInterval(10000);
    connect(m_TimerPtr, &QTimer::timeout, this, [this] { doAutoSave(); });
    m_TimerPtr->start();
}

void CTextEditController::timerStop()
{
    if (!m_TimerPtr)
        return;
    m_TimerPtr->stop();
    // Deleting the timer turns the guarded pointer null, which is what allows createTimer to make
    // a new one.
    delete m_TimerPtr.data();
}

// ---- opening -----------------------------------------------------------------

bool CTextEditController::checkFullPathIsOpenAndSelectTab(const QString& path)
{
    QString fullPath = path;
    // The title popover lists the scratch file under its translated title, so a path ending in
    // that title stands for the real scratch path.
    if (fullPath.endsWith(CLanguageManager::getGlobalValueByKey(kCodeModel)))
        fullPath = getAutoSaveScriptFullPath();
    for (CProgramTab* tab : m_Tabs) {
        if (tab->fullPath() == fullPath) {
            // The tab already selected is left alone, which spares the refresh of title and bars.
            // True is returned in both cases.
            if (tab != m_SelectedTab)
                selectProgramTab(tab);
            return true;
        }
    }
    return false;
}

// Changes the wish to edit and everything that depends on it: whether the text accepts typing, the
// buttons over the code, which belong to read-only tabs, and the kind of search bar, since only
// the editable one has a replace field.
void CTextEditController::changeTabEdit(bool isEdit)
{
    if (!m_SelectedTab)
        return;
    m_SelectedTab->setIsEdit(isEdit);
    applyTabEditable(m_SelectedTab);
    if (isEdit)
        clearShowTextSaveButtons();
    checkAndChangeSearchBarItem();
}

void CTextEditController::checkAndAddNewTab(const QString& fullPath, bool isEdit)
{
    if (checkFullPathIsOpenAndSelectTab(fullPath)) {
        // The file's text again, unless that would throw away unsaved edits.
        if (m_SelectedTab && !m_SelectedTab->lineNumTextView()->getIsChangeText())
            setFileContent();
        return;
    }
    // A file that is not open gets a tab of its own and is then loaded through the queue.
    changeOneFullPathNewTabAndFreshContent(fullPath, isEdit);
}

void CTextEditController::chooseOneFullPath(const QString& fullPath, bool flesh)
{
    // Whether the file opens for editing depends on the folder being writable, not on the file
    // itself.
    checkAndAddNewTab(fullPath, CFunction::checkOneFullPathWriteAble(QFileInfo(fullPath).absolutePath()));
}

void CTextEditController::changeOneFullPathNewTab(const QString& fullPath, bool isEdit)
{
    const QString scratch = getAutoSaveScriptFullPath();
    // The scratch file can arrive by its real path or by its translated title. Both lead to one
    // path, so it is not opened as a second document, and its base folder is the script folder.
    if (fullPath == scratch || fullPath.endsWith(CLanguageManager::getGlobalValueByKey(kCodeModel)))
        addTabWithFullPath(scratch, CFunction::getSaveGroupPath(QStringLiteral("script")), isEdit);
    else
        addTabWithFullPath(fullPath, QFileInfo(fullPath).absolutePath(), isEdit);
}

void CTextEditController::changeOneFullPathNewTabAndFreshContent(const QString& fullPath, bool isEdit)
{
    changeOneFullPathNewTab(fullPath, isEdit);
    // addTabWithFullPath has made the new tab the selected one, so m_SelectedTab is set here and
    // is the tab that setFileContent loads.
    m_SelectedTab->setIsEdit(isEdit);
    setFileContent();
}

void CTextEditController::changeOneFullPath(const QString& fullPath, bool isEdit)
{
    // The text being left is saved before the switch. If that fails, its tab stays open with the
    // edits, so nothing is lost by going on. doSave accepts null when no tab is selected.
    doSave(m_SelectedTab);
    checkAndAddNewTab(fullPath, isEdit);
    CIDEViewController::getIDEController()->hideSideViewController(true);
}

// Creates the file and opens it, with m_NotifyType choosing the first content: 1 copies the
// scratch file as it is on disk, and 3 writes the text kept in m_CopySaveText. An existing file is
// not touched; the user gets a notice instead.
void CTextEditController::createFileWithFullPath(const QString& fullPath)
{
    if (QFileInfo::exists(fullPath)) {
        CNotifyController::notify(text("fileExits"));
        return;
    }
    QByteArray bytes;
    if (m_NotifyType == 1)
        bytes = readModelContext().toUtf8();
    else if (m_NotifyType == 3)
        bytes = m_CopySaveText.toUtf8();
    if (m_NotifyType == 1 || m_NotifyType == 3)
        platform::AtomicFile::write(fullPath, bytes);
    // Runs after the write because the tab reads its text back from the disk.
    checkAndAddNewTab(fullPath, true);
    if (m_NotifyType == 3)
        m_CopySaveText.clear();
}

void CTextEditController::doAddOneTab()
{
    m_NotifyType = 1;
    createNewFileInTabFolder();
}

void CTextEditController::doSaveTextToNewFile(const QString& t)
{
    // Null stands for no text at all, while an empty text that is not null still creates an empty
    // file.
    if (t.isNull())
        return;
    // The mode and the text have to be set before createNewFileInTabFolder, since
    // createFileWithFullPath reads both.
    m_NotifyType = 3;
    m_CopySaveText = t;
    if (m_SelectedTab)
        m_SelectedTab->lineNumTextView()->resignFirstResponder();
    createNewFileInTabFolder();
}

void CTextEditController::createNewFileInTabFolder()
{
    // The create-file picker belongs to the file manager; until it is here a
    // new file gets the next free "untitled" name in the folder.
    const QString folder = m_SelectedTab && m_SelectedTab->isEdit() ? m_SelectedTab->baseFullPath()
                                                                     : CFunction::getSaveGroupPath(QStringLiteral("script"));
    const QString base = CLanguageManager::getGlobalValueByKey(QStringLiteral("untitled"));
    QString path;
    // Counts up from 1 and takes the first free number: if the base name is abc and abc1.py and
    // abc2.py exist, the result is abc3.py. A gap left by a deleted file is filled first.
    for (int i = 1;; ++i) {
        path = folder + QStringLiteral("/%1%2.py").arg(base).arg(i);
        if (!QFileInfo::exists(path))
            break;
    }
    createFileWithFullPath(path);
}

void CTextEditController::doChangeText()
{
    // For edits made by code, such as a replace. Without the mark, doSave would take the text as
    // unchanged and skip it.
    if (m_SelectedTab)
        m_SelectedTab->lineNumTextView()->setIsChangeText(true);
}

// ---- tabs --------------------------------------------------------------------

QWidget* CTextEditController::tabsContent() const
{
    return m_TabsView->widget();
}

// The slot of a tab in the strip, from its index alone. With a tab width of 100, index 0 starts at
// 2 and index 3 at 302. Dragging and closing use the same slots to put tabs back in place.
QRect CTextEditController::getOneTabFrame(int index) const
{
    const int w = CProgramTab::tabWidth();
    return QRect(2 + index * w, 2, w, kTabHeight);
}

QSize CTextEditController::getTabsViewContentSize() const
{
    // Two pixels in front of the first tab and three behind the last: three tabs of width 100 need
    // 305. The callers take the width from here and use kBoxHeight as the height.
    return QSize(int(m_Tabs.size()) * CProgramTab::tabWidth() + 5, 23);
}

// Makes a tab the current one. m_SelectedTab is set before the title, the search bar and the code
// buttons are refreshed, as all of these read it. The new tab need not be in m_Tabs yet:
// addTabWithFullPath calls this before appending it.
void CTextEditController::switchTabFrom(CProgramTab* from, CProgramTab* to)
{
    if (!m_Tabs.isEmpty() && from && from != to)
        from->deselect();
    to->select();
    m_SelectedTab = to;
    m_TitleButtonPtr->setTitle(getTitleName());
    m_TitleButtonPtr->setToolTip(to->fullPath());
    checkAndChangeSearchBarItem();
    doSomeThingForDrawLine();
    doCheckAndAddTheShowTextSaveButton();
    // The progress bar belongs to the selected tab, so it follows the switch: shown while that tab
    // still waits for its text, hidden otherwise.
    if (to->isLoaded())
        dismissChromBar();
    else
        showChromeBar();
}

CProgramTab* CTextEditController::addTabWithFullPath(const QString& fullPath, const QString& baseFullPath, bool isEdit)
{
    // Asking for the view loads it if needed; the strip and the text area used below exist only
    // after that.
    view();
    CIDEViewController* ide = CIDEViewController::getIDEController();
    // The number of tabs before the append is the index of the new one, so this is the slot behind
    // the last tab.
    CProgramTab* tab = CProgramTab::createOneProgramTab(getOneTabFrame(int(m_Tabs.size())),
                                                        m_EnterTextView->geometry(), m_ContentViewForAllInterface(),
                                                        ide->view(), this, fullPath, baseFullPath, isEdit);
    tab->lineNumTextView()->setGeometry(m_EnterTextView->geometry());
    switchTabFrom(m_SelectedTab, tab);
    tab->setParent(tabsContent());
    // Qt hides a widget when its parent changes, so the tab has to be shown again.
    tab->show();
    m_Tabs.append(tab);
    const QSize size = getTabsViewContentSize();
    tabsContent()->resize(size.width(), kBoxHeight);
    // Scrolls to the right end so that the new tab can be seen. A strip 505 wide in a view of 328
    // is scrolled to 177.
    if (size.width() > m_TabsView->width())
        m_TabsView->horizontalScrollBar()->setValue(size.width() - m_TabsView->width());
    tab->lineNumTextView()->setAutoCompleteViewToInputView();
    tab->changeTextColor();
    tab->select();
    applyTabEditable(tab);
    tab->setTitle(getTitleName());
    checkHaveTabAndChangeInterface();
    return tab;
}

void CTextEditController::closeAllTab()
{
    // Closing a tab can take it out of m_Tabs, so the loop runs over a copy. A tab whose save
    // fails stays open, and the list need not be empty afterwards.
    for (CProgramTab* tab : QList<CProgramTab*>(m_Tabs))
        tab->closeThisTab();
}

void CTextEditController::selectProgramTab(CProgramTab* tab)
{
    if (!tab || !m_Tabs.contains(tab))
        return;
    switchTabFrom(m_SelectedTab, tab);
    // Brings a tab that is scrolled out of sight back into the strip, by no more than is needed.
    m_TabsView->ensureWidgetVisible(tab, 0, 0);
}

// Brings the bar into line with whether any tab is open. The last item is the editor's own and is
// left on the navigation bar, while search and selection bars above it are popped. m_SelectedTab
// is cleared first, so closeStart does not reach for a tab that is gone.
void CTextEditController::checkHaveTabAndChangeInterface()
{
    const bool have = !m_Tabs.isEmpty();
    if (!have) {
        m_SelectedTab = nullptr;
        // Bars over the editor have nothing to work on.
        while (m_NavigationBar() && m_NavigationBar()->items().size() > 1)
            closeStart();
    }
    // With tabs open, an enabled title button means the others are enabled too, so adding a
    // further tab skips the loop.
    if (!have || !m_TitleButtonPtr->isEnabled()) {
        for (platform::Button* b : {m_TitleButtonPtr, m_OutLineButtonPtr, m_ShowTextButtonPtr, m_SetButtonPtr,
                                    m_SearchButtonPtr})
            b->setEnabled(have);
        if (!have)
            m_TitleButtonPtr->setTitle(QString());
    }
}

// Closes a tab in an order that protects its text: save, check, and only then remove. The tabs to
// the right are shifted at the start, so a refused close has to move them back to their slots. A
// tab that is not in the list is ignored.
void CTextEditController::closeProgramTab(CProgramTab* tab)
{
    const qsizetype i = m_Tabs.indexOf(tab);
    if (i < 0)
        return;
    for (qsizetype j = i + 1; j < m_Tabs.size(); ++j)
        m_Tabs[j]->incrementOffset();
    doSave(tab);
    // doSave answers false for an unchanged text too, so the flag is what shows that edits are
    // left over.
    if (tab->lineNumTextView()->getIsChangeText()) {
        // A failed save keeps the tab and its edits.
        tab->lineNumTextView()->setParent(m_ContentViewForAllInterface());
        tab->lineNumTextView()->setGeometry(m_EnterTextView->geometry());
        for (qsizetype j = i + 1; j < m_Tabs.size(); ++j)
            m_Tabs[j]->move(getOneTabFrame(int(j)).topLeft());
        if (tab == m_SelectedTab)
            tab->select();
        return;
    }
    // A waiting load is dropped here. A load already running is not stopped; finishDoThings finds
    // the tab missing from m_Tabs and discards its text.
    m_PendingLoads.removeAll(tab);
    m_Tabs.removeAt(i);
    if (m_SelectedTab == tab)
        m_SelectedTab = nullptr;
    tab->hide();
    // Deleted from the event loop, since this call may have come through the tab itself, which
    // must still exist when it returns.
    tab->deleteLater();
    if (m_Tabs.isEmpty()) {
        checkHaveTabAndChangeInterface();
        dismissChromBar();
    } else {
        // After the removal, index i is the right neighbour. When the last tab was closed it is
        // past the end and the new last tab is taken: closing index 2 of three leaves two, so
        // index 1 is selected.
        selectProgramTab(m_Tabs.at(qMin<qsizetype>(i, m_Tabs.size() - 1)));
    }
    tabsContent()->resize(getTabsViewContentSize().width(), kBoxHeight);
}

void CTextEditController::scrollEndDo()
{
    if (!m_SelectedTab)
        return;
    // The pair holds location and length. It is stored under the title, and applyLoadedText
    // scrolls back to it when the file is opened again.
    const auto r = m_SelectedTab->lineNumTextView()->getTextView()->visibleRangeConsideringInsets(true);
    CReadBookMarkData::addOneBookMarkData(getTitleName(), platform::TextRange{r.first, r.second});
}

void CTextEditController::scrollEndCheckContentHeighDo()
{
    // The buttons over the code are placed again when the content height has changed.
    doCheckAndAddTheShowTextSaveButton();
}

// Reorders the tabs while one is dragged. The list and the neighbours change at once, but the
// dragged tab keeps following the pointer until tabMovedEnd. With a width of 100 and tabs at 2,
// 102 and 202, dragging the last one to a centre of 140 passes the middle tab, whose centre is
// 151: the two swap and the middle tab moves to 202. The first, with its centre at 51, stays.
void CTextEditController::tabMoved(CProgramTab* tab)
{
    const int w = CProgramTab::tabWidth();
    const int c = tab->geometry().center().x();
    const qsizetype i = m_Tabs.indexOf(tab);
    if (i < 0)
        return;
    const QRect slot = getOneTabFrame(int(i));
    const int mid = slot.x() + slot.width() / 2;
    QScrollBar* sb = m_TabsView->horizontalScrollBar();
    if (c < mid && i > 0) {
        // The dragged tab has passed the left edge of the visible part, so the strip is scrolled
        // to show the slot before it.
        if (sb->value() > tab->x())
            m_TabsView->ensureVisible(getOneTabFrame(int(i - 1)).x(), 0, 0, 0);
        // k follows the index of the dragged tab while neighbours are swapped past it, as more
        // than one can be passed between two calls.
        qsizetype k = i;
        for (qsizetype j = i - 1; j >= 0; --j) {
            CProgramTab* other = m_Tabs[j];
            if (c < other->geometry().center().x()) {
                m_Tabs.swapItemsAt(k, j);
                other->move(other->x() + w, other->y());
            }
            --k;
        }
    } else if (c >= mid && i < m_Tabs.size() - 1) {
        // The same for the right edge: the strip is scrolled until the end of the next slot can be
        // seen.
        if (sb->value() + m_TabsView->width() < tab->geometry().right())
            m_TabsView->ensureVisible(getOneTabFrame(int(i + 1)).right(), 0, 0, 0);
        qsizetype k = i;
        for (qsizetype l = i + 1; l < m_Tabs.size(); ++l) {
            CProgramTab* other = m_Tabs[l];
            if (c > other->geometry().center().x()) {
                m_Tabs.swapItemsAt(k, l);
                other->move(other->x() - w, other->y());
            }
            k = l;
        }
    }
}

void CTextEditController::tabMovedEnd(CProgramTab* tab)
{
    const qsizetype i = m_Tabs.indexOf(tab);
    // The list already has its final order, so letting go only snaps the tab into the slot of its
    // index.
    if (i >= 0)
        tab->setGeometry(getOneTabFrame(int(i)));
}

void CTextEditController::saveTheTagPaths()
{
    // With no tab open the stored list is left as it was and not replaced by an empty one.
    if (m_Tabs.isEmpty())
        return;
    QStringList paths;
    for (CProgramTab* tab : m_Tabs)
        paths << tab->fullPath();
    CReadBookMarkData::setNeedAutoOpenPath(paths);
}

// Opens the tabs of the stored list and answers whether there were any, which decides whether
// viewDidLoad opens the scratch file. Files that are gone are skipped. The texts are read
// directly, one after the other, and not through the worker, so they are there when this returns.
bool CTextEditController::openTheSaveFiles()
{
    bool opened = false;
    for (const QString& path : CReadBookMarkData::getNeedAutoOpenPath()) {
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        const bool editable = CFunction::checkOneFullPathWriteAble(QFileInfo(path).absolutePath());
        changeOneFullPathNewTab(path, editable);
        bool writeBack = true;
        const QString t = CFileFunc::readOneFileContent(path, &writeBack);
        // addTabWithFullPath has selected the new tab, so the text goes into the right one. A file
        // that cannot be read keeps its tab, but unloaded and therefore read-only.
        if (!t.isNull())
            applyLoadedText(m_SelectedTab, t, writeBack);
        changeTabEdit(editable);
        opened = true;
    }
    return opened;
}

// ---- run and editing commands ------------------------------------------------

void CTextEditController::showTextToSomeWhere(const QString& code, const QString& fullPath)
{
    CIDEViewController* ide = CIDEViewController::getIDEController();
    ide->showRightViewController(true, true);
    // The right view is shown before the code is handed to it. Without code it is still opened,
    // and nothing is run.
    if (!code.isEmpty())
        ide->askRightViewControllerDo(code, fullPath);
    CPlaySysSoundManager::playSysSound(CGlobals::getGlobals()->getUseVoiceName());
}

void CTextEditController::showTheTextToSomeWhere()
{
    // Runs the selection only. It goes without a path, because it is not the content of the file.
    if (m_SelectedTab)
        showTextToSomeWhere(m_SelectedTab->lineNumTextView()->getSelectText(), QString());
}

void CTextEditController::doSaveTheSelectStrs()
{
    if (!m_SelectedTab)
        return;
    const QString t = m_SelectedTab->lineNumTextView()->getSelectText();
    if (!t.isEmpty())
        doSaveTextToNewFile(t);
}

int CTextEditController::getCodeNormalButtonNum() const
{
    // The fourth button runs the code in the right view, so it is offered only when there is one.
    // The number also decodes the tags in showTextOrSaveButtonClick, so both places have to use
    // this function.
    return CIDEViewController::getIDEController()->rightViewController() ? 4 : 3;
}

void CTextEditController::doCheckAndAddTheShowTextSaveButton()
{
    // These buttons belong to read-only tabs that have text; an editable tab has them removed by
    // clearShowTextSaveButtons.
    if (!m_SelectedTab || m_SelectedTab->isEdit() || m_SelectedTab->lineNumTextView()->text().isEmpty())
        return;
    // The old codes are dropped first, and the text view gets the address of the map to fill it
    // again. A click later looks its code up there by tag.
    m_SaveShowTextOrSaveCodeDictPtr.clear();
    m_SelectedTab->lineNumTextView()->getTextView()->showShowTextAndSaveButtonOnLearn(
        [this](int tag) { showTextOrSaveButtonClick(tag); }, &m_SaveShowTextOrSaveCodeDictPtr,
        getCodeNormalButtonNum());
}

void CTextEditController::clearShowTextSaveButtons()
{
    if (!m_SelectedTab || !m_SelectedTab->isEdit())
        return;
    m_SaveShowTextOrSaveCodeDictPtr.clear();
    m_SelectedTab->lineNumTextView()->getTextView()->clearShowTextViews();
}

void CTextEditController::showTextOrSaveButtonClick(int tag)
{
    const QString code = m_SaveShowTextOrSaveCodeDictPtr.value(tag);
    // The remainder selects the action and the whole tag selects the code. Tag 6 means action 2
    // with four buttons per block, but action 0 with three.
    switch (tag % getCodeNormalButtonNum()) {
    case 0:
        CUseOpForPubFuncs::copyContents(code);
        break;
    case 1:
        doSaveTextToNewFile(code);
        break;
    case 2:
        CUseOpForPubFuncs::showTheTextToSomeWhere(code, this, QString());
        break;
    default:
        showTextToSomeWhere(code, QString());
        break;
    }
}

// Shared by the indent and comment commands: type 1 puts the prefix in front of the selected
// lines, type 0 takes it away. It asks for an editable, loaded tab because the menu, the selection
// bar and the keys call it without checking.
void CTextEditController::runLineCommand(int type, const QString& prefix)
{
    if (!m_SelectedTab || !m_SelectedTab->isEdit() || !m_SelectedTab->isLoaded() || !m_SelectedTab->isWriteBackSafe())
        return;
    CLineNumTextView* view = m_SelectedTab->lineNumTextView();
    const QString old = view->text();
    const auto edit = CFunction::changeTextToSelectLineInText(old, int(view->selectedLocation()),
                                                              int(view->selectedLength()), type, prefix);
    // A command that changes nothing leaves the tab unmarked, so no save follows.
    if (!edit || edit->text == old)
        return;
    // The whole text is exchanged and the selection is then set to the range that the edit
    // reports, so the same lines stay selected and the command can be repeated.
    view->getTextView()->replaceRange_withText(0, old.size(), edit->text);
    view->setSelectedRange(edit->start, edit->length);
    view->setIsChangeText(true);
}

void CTextEditController::shiftLeftAction()
{
    runLineCommand(0, QStringLiteral("    "));
}

void CTextEditController::shiftRightAction()
{
    runLineCommand(1, QStringLiteral("    "));
}

void CTextEditController::AddCommandStrAction()
{
    runLineCommand(1, QStringLiteral("#"));
}

void CTextEditController::DelCommandStrAction()
{
    runLineCommand(0, QStringLiteral("#"));
}

void CTextEditController::changeLeftViewButton(bool hidden)
{
    // The arrow points the way the pane will move: to the right when the hidden left pane would
    // come in, to the left when it would go. The right pane has the two signs the other way round.
    if (m_LeftViewButtonPtr)
        m_LeftViewButtonPtr->setTitle(hidden ? QStringLiteral("》") : QStringLiteral("《"));
}

void CTextEditController::changeRightViewButton(bool hidden)
{
    if (m_RightViewButtonPtr)
        m_RightViewButtonPtr->setTitle(hidden ? QStringLiteral("《") : QStringLiteral("》"));
}

void CTextEditController::doShowText()
{
    if (m_SelectedTab)
        showTextToSomeWhere(m_SelectedTab->lineNumTextView()->text(), m_SelectedTab->fullPath());
}

void CTextEditController::showTextDo()
{
    // Saved before running, so the files on disk match the text that is run, including other open
    // tabs that it may use.
    doAutoSave();
    doShowText();
}

void CTextEditController::showLeftView()
{
    CIDEViewController::getIDEController()->showLeftViewController(true);
}

void CTextEditController::showRightView()
{
    CIDEViewController::getIDEController()->showRightViewController(true, false);
}

QRect CTextEditController::getShowViewFrame()
{
    if (!m_SelectedTab)
        return QRect();
    const QRect f = m_SelectedTab->lineNumTextView()->geometry();
    // The frame starts at the top and covers the strip as well as the text: a text 562 high and a
    // strip of 38 give 600, plus the navigation bar if that is shown.
    int h = f.height() + m_BoxViewPtr->height();
    if (m_NavigationBar() && !m_NavigationBar()->isHidden())
        h += platform::NavigationBar::kHeight;
    return QRect(f.x(), 0, f.width(), h);
}

bool CTextEditController::IsShowKeyBoard() const
{
    return m_SelectedTab && m_SelectedTab->lineNumTextView()->isFirstResponder();
}

void CTextEditController::letConsoleShowKeyBoard()
{
    // Focus that is already in the text is left alone.
    if (m_SelectedTab && !m_SelectedTab->lineNumTextView()->isFirstResponder())
        m_SelectedTab->lineNumTextView()->getTextView()->setFocus(Qt::OtherFocusReason);
}

void CTextEditController::doSomeThingForDrawLine()
{
    if (m_SelectedTab)
        m_SelectedTab->lineNumTextView()->getTextView()->viewport()->update();
}

QList<platform::KeyCommand> CTextEditController::keyCommands()
{
    CIDEViewController* ide = CIDEViewController::getIDEController();
    auto run = [this] { showTextDo(); };
    return {
        {QKeySequence(QStringLiteral("Ctrl+1")), [this] { showLeftView(); }, {}},
        {QKeySequence(QStringLiteral("Ctrl+2")), [ide] { ide->hideSideViewController(true); }, {}},
        {QKeySequence(QStringLiteral("Ctrl+3")), [this] { showRightView(); }, {}},
        {QKeySequence(QStringLiteral("Ctrl+4")), run, {}},
        {QKeySequence(QStringLiteral("Ctrl+5")), run, {}},
        {QKeySequence(QStringLiteral("Ctrl+6")), run, {}},
        {QKeySequence(QStringLiteral("Ctrl+.")), [] { CUseOpForPubFuncs::stopConsoleExecute(); }, text("stop")},
        {QKeySequence(QStringLiteral("Ctrl+7")), [this] { gotoPrivate(); }, {}},
        {QKeySequence(QStringLiteral("Ctrl+8")), [this] { gotoNext(); }, {}},
        {QKeySequence(QStringLiteral("Ctrl+9")), [this] { AddCommandStrAction(); }, {}},
        {QKeySequence(QStringLiteral("Ctrl+0")), [this] { DelCommandStrAction(); }, {}},
        {QKeySequence(QStringLiteral("Ctrl+J")), [this] { shiftLeftAction(); }, {}},
        {QKeySequence(QStringLiteral("Ctrl+L")), [this] { shiftRightAction(); }, {}},
        {QKeySequence(QStringLiteral("Ctrl+F")), [this] { startSearch(); }, {}},
    };
}

// ---- menu, popovers and appearance ------------------------------------------

QStringList CTextEditController::menuKeys()
{
    // The order is that of the menu. A click is matched against the translated texts of these
    // keys, so a new entry needs a key here and a branch in buttonClickIndex unless a placeholder
    // will do.
    return {QStringLiteral("newFile"),     QStringLiteral("saveCode"),     QStringLiteral("generalBarCode"),
            QStringLiteral("shareCode"),   QStringLiteral("sharefile"),    QStringLiteral("copyContents"),
            QStringLiteral("txttopdf"),    QStringLiteral("textFont"),     QStringLiteral("codeColor"),
            QStringLiteral("lineSpace"),   QStringLiteral("scanBarCode")};
}

CPopupPanelRightView* CTextEditController::m_PopupPanelRightView() const
{
    return m_PopupPanelRightViewPtr;
}

FPPopoverController* CTextEditController::shownPopover() const
{
    return m_Popover;
}

CPopupPanelRightView* CTextEditController::getPopMenuRightView()
{
    // Built on first use, with its texts in the language of that moment. That is why
    // changeLanguage closes it.
    if (!m_PopupPanelRightViewPtr) {
        QStringList names;
        for (const QString& key : menuKeys())
            names << CLanguageManager::getGlobalValueByKey(key);
        m_PopupPanelRightViewPtr = CPopupPanelRightView::createPopupPanelRightView(names, this);
    }
    return m_PopupPanelRightViewPtr;
}

void CTextEditController::closePopMenuRightView()
{
    CPopupPanelViewBase::closeHeld(m_PopupPanelRightViewPtr);
}

void CTextEditController::closePopupPanelView()
{
    closePopMenuRightView();
}

void CTextEditController::gotoSet()
{
    CPopupPanelRightView* menu = getPopMenuRightView();
    menu->setParent(view());
    menu->setGeometry(view()->rect());
    menu->show();
    menu->raise();
    if (m_SelectedTab)
        m_SelectedTab->lineNumTextView()->resignFirstResponder();
}

void CTextEditController::buttonClickIndex(int, platform::Button* button)
{
    // The title is read before the menu is closed, because the button is part of the menu. The key
    // is found through the translated text and not the index; if two entries had the same text,
    // the first would win.
    const QString title = button ? button->title() : QString();
    QString key;
    if (!title.isEmpty()) {
        for (const QString& k : menuKeys()) {
            if (CLanguageManager::getGlobalValueByKey(k) == title) {
                key = k;
                break;
            }
        }
    }
    closePopMenuRightView();
    if (key.isEmpty())
        return;
    if (key == QLatin1String("newFile"))
        doAddOneTab();
    else if (key == QLatin1String("saveCode"))
        saveTextToFile();
    else if (key == QLatin1String("copyContents"))
        copyContents();
    else if (key == QLatin1String("txttopdf"))
        txtToPdf();
    else
        // Pages that come with later work: a notice names them.
        CUseOpForPubFuncs::showPagePlaceholder(key, this);
}

void CTextEditController::copyContents()
{
    if (!m_SelectedTab)
        return;
    CUseOpForPubFuncs::copyContents(m_SelectedTab->lineNumTextView()->text());
}

// Decides name and folder of the PDF. "a.b.py" becomes "a.b.pdf", "notes" becomes "notes.pdf" and
// ".profile" becomes ".profile.pdf". An editable file gets its PDF beside it, while a read-only
// one and the scratch file use the folder for other files, the scratch file under its translated
// title.
QString CTextEditController::getPdfFullPath(const QString& fullPath, const QString& title, bool isEdit)
{
    if (!title.isEmpty() && title == CLanguageManager::getGlobalValueByKey(kCodeModel))
        return CFunction::getSaveOtherFilesPath(QStringLiteral("%1.pdf").arg(title));
    const QFileInfo info(fullPath);
    QString name = info.fileName();
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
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
    if (!m_SelectedTab)
        return;
    CUITextViewHighlighting* tv = m_SelectedTab->lineNumTextView()->getTextView();
    if (tv->document()->isEmpty())
        return;
    // The text and its styling are taken from the view now, before the job starts. The result
    // comes back through finishDoThings or cancelDoThings to finishTxtToPdf.
    const CAttributedText attributed = CAttributedText::fromTextView(tv);
    const QString path = getPdfFullPath(m_SelectedTab->fullPath(), getTitleName(), m_SelectedTab->isEdit());
    m_PdfJobs.setHudView(view());
    m_PdfJobs.start(attributed, path, this);
}

void CTextEditController::finishTxtToPdf(const DoThingsResult& result)
{
    const QString path = m_PdfJobs.finish(result);
    // A null path means there is no document to show.
    if (path.isNull())
        return;
    m_TheCopyPdfUrl = path;
    afterScoreViewCloseDo();
}

void CTextEditController::afterScoreViewCloseDo()
{
    if (!m_TheCopyPdfUrl.isEmpty())
        CUseOpForPubFuncs::showPdfController(this, m_TheCopyPdfUrl);
}

void CTextEditController::clickTitle()
{
    // Saved before the list of files opens, since choosing one there leaves this tab.
    doSave(m_SelectedTab);
    showFPPopView();
}

void CTextEditController::showFPPopView()
{
    if (!m_SelectedTab)
        return;
    const QString folder = m_SelectedTab->baseFullPath();
    // The scratch file heads the list whatever the folder. The text files of the tab's folder
    // follow, and a folder that cannot be listed adds none.
    QStringList names{CLanguageManager::getGlobalValueByKey(kCodeModel)};
    names << CFileFunc::getOneFullPathFiles(folder, COpenFile::getFileTxtExtension()).value_or(QStringList());
    m_Popover = FPPopoverController::createPopoverControlerAndShow(names, folder, m_TitleButtonPtr, this);
}

std::optional<platform::IndexPath> CTextEditController::countIndexPath(const QStringList& names)
{
    // The popover shows the same titles, so the row of the open file is found by its title. No row
    // is marked when the file is not in the list.
    const qsizetype row = names.indexOf(getTitleName());
    if (row < 0)
        return std::nullopt;
    return platform::IndexPath{0, int(row)};
}

void CTextEditController::presentedNewPopoverController(FPPopoverController*, FPPopoverController*)
{
    m_TitleButtonPtr->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/up.png"), true));
}

void CTextEditController::popoverControllerDidDismissPopoverForFP(FPPopoverController*)
{
    m_TitleButtonPtr->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/down.png"), true));
}

void CTextEditController::showOutLines()
{
    if (!m_SelectedTab)
        return;
    const QList<CParserUnit> units =
        m_SelectedTab->lineNumTextView()->getTextView()->syntaxTextStorage()->getClassMethonList();
    auto* list = DemoTableControllerForOutLine::createDemoTableControllerForOutLine(units, this);
    m_Popover = FPPopoverController::createPopoverControlerAndShowForOutLine(list, m_OutLineButtonPtr, this);
}

void CTextEditController::chooseOneParserUnit(const CParserUnit& unit)
{
    if (!m_SelectedTab)
        return;
    CUITextViewHighlighting* tv = m_SelectedTab->lineNumTextView()->getTextView();
    // A document counts one closing separator as a character, so the text "abc" has a count of 4
    // and a length of 3.
    const qint64 length = tv->document()->characterCount() - 1;
    // The outline was made from the text at the time it was opened. A unit that no longer fits
    // into the present text is ignored, as selecting it would go past the end.
    if (unit.location() < 0 || unit.end() > length)
        return;
    tv->setSelectedRange(unit.location(), unit.length());
    tv->ensureCursorVisible();
    tv->setFocus(Qt::OtherFocusReason);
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
    // The menu and the run button can be handled before this, but the colours below need the
    // widgets of loadView.
    if (!m_TitleButtonPtr)
        return;
    CSkinManager* skin = CSkinManager::getSkinManager();
    CSkinManager::changeButtonText(m_TitleButtonPtr, 2, 0);
    m_TitleButtonPtr->setAdjustsFontSizeToFitWidth(false);
    m_TitleButtonPtr->setTitleElideMode(Qt::ElideRight);
    const QColor click = skin->clickTextColor();
    for (platform::Button* b : {m_TitleButtonPtr, m_SearchButtonPtr, m_OutLineButtonPtr, m_AllInScreenButtonPtr})
        b->setTintColor(click);
    changeBoxViewBack();
    m_ChromeBarPtr->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; }"
                                                 "QProgressBar::chunk { background: %2; }")
                                      .arg(skin->specialBackColor().name(QColor::HexArgb), click.name(QColor::HexArgb)));
}

void CTextEditController::showAllViews()
{
    CIDEViewController::getIDEController()->changeShowAllViews();
    // The picture shows the state of the IDE, so it is set after the change.
    changeShowAllButtonImage();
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
    if (m_PopupPanelRightViewPtr)
        m_PopupPanelRightViewPtr->changeBackImage();
}

void CTextEditController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation from)
{
    CBaseMainController::didRotateFromInterfaceOrientation(from);
    if (!m_SelectedTab)
        return;
    CUITextViewHighlighting* tv = m_SelectedTab->lineNumTextView()->getTextView();
    tv->viewport()->update();
    // A rotation changes the width and with it the wrapping of lines, so what was placed for the
    // old layout is done again: selection, gutter, code buttons and search marks.
    tv->changeLayoutManagerSelectRage();
    tv->gutter()->update();
    doCheckAndAddTheShowTextSaveButton();
    checkAndDoResearch();
}

void CTextEditController::changeNavigationBarBack()
{
    CBaseMainController::changeNavigationBarBack();
    changeBoxViewBack();
}

void CTextEditController::changeBoxViewBack()
{
    if (!m_BoxViewPtr)
        return;
    CSkinManager* skin = CSkinManager::getSkinManager();
    QPalette p = m_BoxViewPtr->palette();
    // With a picture as the skin's background the strip is transparent and lets it show through;
    // otherwise it takes the colour of the navigation bar.
    p.setColor(QPalette::Window, skin->getBackGroundUseImage() ? QColor(Qt::transparent) : skin->navigationBarcolor());
    m_BoxViewPtr->setPalette(p);
}

// Applies flagged settings to all tabs in one pass. A changed parser list needs the units built
// again, while a new font or colour only has the search marks cleared; both then restyle the text.
// The flags are reset at the end, after the last tab, so the next viewDidAppear finds nothing to
// do.
void CTextEditController::refreshChangedTexts()
{
    if (!m_IsChangeTextParserUnitList && !m_IsChangeLineTextColorOrFont)
        return;
    for (CProgramTab* tab : m_Tabs) {
        CLineNumTextView* view = tab->lineNumTextView();
        if (m_IsChangeTextParserUnitList)
            view->refreshAllParserUnitList();
        else
            view->getTextView()->clearSearch();
        view->refreshAllTextColorAndFont();
    }
    doCheckAndAddTheShowTextSaveButton();
    m_IsChangeTextParserUnitList = false;
    m_IsChangeLineTextColorOrFont = false;
}

// ---- edit menu and selection bar ---------------------------------------------

namespace {
const QString kSelectionCheck = QStringLiteral("changeTextSelectionDo");
const char* const kReturnKeyProperty = "returnKeyType";

// Actions of the shared edit menu, by name.
const QStringList& editMenuActions()
{
    // performAction uses the position in this list as an index into its handlers, so both must
    // keep the same order and length. viewWillAppear registers the same names.
    static const QStringList actions{QStringLiteral("showTheTextToSomeWhere"), QStringLiteral("doSaveTheSelectStrs"),
                                     QStringLiteral("doSearchSelectText"),     QStringLiteral("shiftLeftAction"),
                                     QStringLiteral("shiftRightAction"),       QStringLiteral("AddCommandStrAction"),
                                     QStringLiteral("DelCommandStrAction")};
    return actions;
}

// The title view of a bar pushed over the editor's navigation bar: as wide
// as the navigation bar (its width follows the bar's before the bar lays its
// items out), laying its children out again whenever its width changes.
class BarTitleView : public QWidget {
public:
    explicit BarTitleView(QWidget* bar) : QWidget(bar) { bar->installEventFilter(this); }
    void setLayoutFunction(std::function<void(int width)> layout)
    {
        m_Layout = std::move(layout);
        // Run at once as well, because the view may have its width already and no resize would
        // follow.
        if (m_Layout)
            m_Layout(width());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Counts only while the bar is still the parent; events of other watched objects are let
        // through.
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            resize(static_cast<QResizeEvent*>(event)->size().width(), height());
        // The bar has to handle its own resize too, so the event is not swallowed.
        return false;
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (m_Layout)
            m_Layout(width());
    }

private:
    std::function<void(int)> m_Layout;
};
} // namespace

bool CTextEditController::canPerformAction(const QString& action, QObject* sender)
{
    // Running, saving and searching a selection need selected text and the focus in the editor.
    // The line commands also work on the line of the cursor, so they are offered by name alone,
    // and runLineCommand checks the tab itself.
    if (action == QLatin1String("showTheTextToSomeWhere") || action == QLatin1String("doSaveTheSelectStrs")
        || action == QLatin1String("doSearchSelectText")) {
        return m_SelectedTab && m_SelectedTab->lineNumTextView()->selectedLength() > 0
               && m_SelectedTab->lineNumTextView()->isFirstResponder();
    }
    return editMenuActions().contains(action);
}

void CTextEditController::performAction(const QString& action, QObject*)
{
    const std::function<void()> handlers[] = {
        [this] { showTheTextToSomeWhere(); }, [this] { doSaveTheSelectStrs(); }, [this] { doSearchSelectText(); },
        [this] { shiftLeftAction(); },        [this] { shiftRightAction(); },    [this] { AddCommandStrAction(); },
        [this] { DelCommandStrAction(); }};
    const qsizetype i = editMenuActions().indexOf(action);
    // Unknown names have the index -1 and do nothing.
    if (i >= 0)
        handlers[i]();
}

void CTextEditController::doSearchSelectText()
{
    if (!m_SelectedTab)
        return;
    const QString selected = m_SelectedTab->lineNumTextView()->getSelectText();
    if (selected.isEmpty())
        return;
    m_SelectedTab->lineNumTextView()->getTextView()->startSearch(selected);
    // Setting the text by code does not raise textEdited, so the field is not put back to the
    // Search state and the marks just made stay.
    if (QLineEdit* field = getSearchTextField())
        field->setText(selected);
}

bool CTextEditController::isSelectedTabEditable() const
{
    // The same three conditions as in applyTabEditable. Commands that change text ask here, so
    // they agree with what typing is allowed to do.
    return m_SelectedTab && m_SelectedTab->isEdit() && m_SelectedTab->isLoaded() && m_SelectedTab->isWriteBackSafe();
}

bool CTextEditController::isNavigationItemShown(platform::NavigationItem* item) const
{
    return item && m_NavigationBar() && m_NavigationBar()->items().contains(item);
}

platform::NavigationItem* CTextEditController::createSelectTextDoNavigationItem()
{
    auto* item = new platform::NavigationItem(this);
    item->setHidesBackButton(true);
    auto* view = new BarTitleView(m_NavigationBar());
    view->setObjectName(QStringLiteral("selectTextBar"));
    view->hide();
    const QString hash = QStringLiteral("#");
    const QList<std::pair<QString, std::function<void()>>> specs{
        {QStringLiteral("⇠"), [this] { shiftLeftAction(); }},
        {QStringLiteral("⇢"), [this] { shiftRightAction(); }},
        {QStringLiteral("+\"%1\"").arg(hash), [this] { AddCommandStrAction(); }},
        {QStringLiteral("-\"%1\"").arg(hash), [this] { DelCommandStrAction(); }},
        {QStringLiteral("▶︎"), [this] { showTheTextToSomeWhere(); }},
        {QString(), [this] { closeStart(); }},
    };
    QList<platform::Button*> buttons;
    for (const auto& [title, action] : specs) {
        platform::Button* b =
            title.isNull() ? CCreateButton::createOneMenuButtonAutoresizing(
                                 QRect(), CImageManager::getOrCreatePubColorImage(QStringLiteral("button/close_for_button.png"), true),
                                 action, view)
                           : CCreateButton::createOneMenuButtonAutoresizing(QRect(), title, action, view);
        b->setObjectName(QStringLiteral("selectTextButton%1").arg(100 + buttons.size()));
        buttons << b;
    }
    // Six equal buttons, 40 high at y = 2, across the whole bar.
    view->setLayoutFunction([buttons](int width) {
        // Each edge is computed from the full width, so rounding leaves no gap: at 400 the six
        // buttons start at 0, 66, 133, 200, 266 and 333 and are 66 or 67 wide, ending exactly at
        // 400.
        const int n = int(buttons.size());
        for (int i = 0; i < n; ++i)
            buttons[i]->setGeometry(i * width / n, 2, (i + 1) * width / n - i * width / n, 40);
    });
    view->resize(m_NavigationBar()->width(), platform::NavigationBar::kHeight);
    item->setTitleView(view);
    return item;
}

void CTextEditController::changeNavigationItemFrame(platform::NavigationItem* item)
{
    if (!item || !item->titleView() || !m_NavigationBar())
        return;
    QWidget* v = item->titleView();
    // A bar that is not shown may have missed a change of width, so it is fitted before it is
    // pushed.
    v->setGeometry(0, 0, m_NavigationBar()->width(), v->height());
}

void CTextEditController::textViewDidChangeSelectionDo()
{
    if (!isSelectedTabEditable())
        return;
    // At most one check is waiting: a newer change of the selection replaces the one before it, so
    // dragging a selection does not flicker the bar.
    platform::MainThread::cancelDelayed(this, kSelectionCheck);
    if (m_CheckAndStartShowSelectTextMenuCount > 9) {
        changeTextSelectionDo();
        return;
    }
    ++m_CheckAndStartShowSelectTextMenuCount;
    platform::MainThread::after(this, 100, [this] { changeTextSelectionDo(); }, kSelectionCheck);
}

// Compares what is selected with what is shown and acts only on a difference, so repeated calls do
// not push the bar twice.
void CTextEditController::changeTextSelectionDo()
{
    if (!isSelectedTabEditable() || !m_SelectTextDoItemPtr)
        return;
    const bool selected = m_SelectedTab->lineNumTextView()->selectedLength() > 0;
    const bool shown = isNavigationItemShown(m_SelectTextDoItemPtr);
    platform::NavigationBar* bar = m_NavigationBar();
    if (selected && !shown) {
        changeNavigationItemFrame(m_SelectTextDoItemPtr);
        bar->pushNavigationItem(m_SelectTextDoItemPtr);
    } else if (!selected && shown) {
        removeSelectTextBar();
    }
}

void CTextEditController::removeSelectTextBar()
{
    platform::NavigationBar* bar = m_NavigationBar();
    if (!isNavigationItemShown(m_SelectTextDoItemPtr))
        return;
    // On top of the stack it can simply be popped.
    if (bar->topItem() == m_SelectTextDoItemPtr) {
        closeStart();
        return;
    }
    // Under a search bar: it leaves without taking the search bar along.
    QList<platform::NavigationItem*> items = bar->items();
    items.removeAll(m_SelectTextDoItemPtr);
    bar->setItems(items);
}

// ---- search and replace bar --------------------------------------------------

platform::NavigationItem* CTextEditController::getSearchNavigationItem() const
{
    // The bar with the replace field is for tabs that may be edited and written back. Whether the
    // text has arrived is left out on purpose of isSelectedTabEditable's rule: the bar keeps its
    // kind during a load, and replace and replaceAll check for the load themselves.
    const bool withReplace = m_SelectedTab && m_SelectedTab->isEdit() && m_SelectedTab->isWriteBackSafe();
    return withReplace ? m_SearchNavigationItemEditPtr : m_SearchNavigationItemPtr;
}

// The two bars have separate search fields. Callers have to ask here for the one that belongs to
// the selected tab, and it is null until viewDidLoad has built the bars.
QLineEdit* CTextEditController::getSearchTextField() const
{
    platform::NavigationItem* item = getSearchNavigationItem();
    if (!item)
        return nullptr;
    return item == m_SearchNavigationItemEditPtr ? m_SearchTextFieldPtr : m_SearchTextFieldNoReplacePtr;
}

QLineEdit* CTextEditController::createSearchField(QWidget* parent, const QString& placeholderKey)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(placeholderKey == QLatin1String("search") ? QStringLiteral("searchField")
                                                                    : QStringLiteral("replaceField"));
    field->setClearButtonEnabled(true);
    field->setPlaceholderText(CLanguageManager::getGlobalValueByKey(placeholderKey));
    // Kept so that changeLanguage can translate the placeholder again.
    field->setProperty("placeholderKey", placeholderKey);
    CSkinManager::changeTExtFieldToNormal(field);
    // Return first starts a search. After a match the state turns to Next, and Return then goes
    // from match to match.
    field->setProperty(kReturnKeyProperty, int(ReturnKeyType::Search));
    connect(field, &QLineEdit::returnPressed, this, [this, field] { textFieldShouldReturn(field); });
    // Typing or clearing (the clear button reports an edit too).
    connect(field, &QLineEdit::textEdited, this, [this, field] { changeTextFieldRetunName(field, ReturnKeyType::Search); });
    return field;
}

platform::NavigationItem* CTextEditController::createSearchNavigationItem(bool withReplace)
{
    auto* item = new platform::NavigationItem(this);
    item->setHidesBackButton(true);
    auto* view = new BarTitleView(m_NavigationBar());
    view->setObjectName(withReplace ? QStringLiteral("searchReplaceBar") : QStringLiteral("searchBar"));
    view->hide();
    const bool pad = platform::Device::isPad();
    // Buttons are s wide, e is their distance from the top, m the space between them and o the
    // step from one to the next: 48 on a pad and 37 on a phone.
    const int s = pad ? 40 : 36;
    const int e = pad ? 2 : 4;
    const int m = pad ? 8 : 1;
    const int o = s + m;
    struct Spec {
        int tag;
        const char* image;
        std::function<void()> action;
    };
    // The order is from the right edge to the left, so the close button sits outermost and the
    // replace buttons come last, next to the fields.
    QList<Spec> specs{{100, "button/close_for_button.png", [this] { closeStart(); }},
                      {101, "button/set_button_image.png", [this] { startToSet(); }},
                      {110, "button/gotoNext.png", [this] { gotoNext(); }},
                      {111, "button/gotoPrivate.png", [this] { gotoPrivate(); }}};
    if (withReplace) {
        specs << Spec{102, "button/replace_all.png", [this] { replaceAll(); }}
              << Spec{103, "button/replace.png", [this] { replace(); }};
    }
    QList<platform::Button*> buttons;
    for (const Spec& spec : specs) {
        platform::Button* b = CCreateButton::createOneMenuButton(
            QRect(0, e, s, s), CImageManager::getOrCreatePubColorImage(QString::fromLatin1(spec.image), true),
            spec.action, view);
        b->setObjectName(QStringLiteral("searchButton%1").arg(spec.tag));
        // changeSearchNavigationColor tints the buttons that carry this property.
        b->setProperty("tag", spec.tag);
        buttons << b;
    }
    QWidget* box = nullptr;
    QLineEdit* search = nullptr;
    QLineEdit* replaceField = nullptr;
    if (withReplace) {
        box = new QWidget(view);
        box->setObjectName(QStringLiteral("fieldBox"));
        search = createSearchField(box, QStringLiteral("search"));
        replaceField = createSearchField(box, QStringLiteral("replase"));
        replaceField->setProperty(kReturnKeyProperty, int(ReturnKeyType::Next));
        m_SearchTextFieldPtr = search;
        m_ReplaceTextFieldPtr = replaceField;
    } else {
        search = createSearchField(view, QStringLiteral("search"));
        m_SearchTextFieldNoReplacePtr = search;
    }
    // The buttons keep their distance to the right edge; the fields stretch.
    view->setLayoutFunction([=](int w) {
        for (int i = 0; i < buttons.size(); ++i)
            buttons[i]->move(w - s - i * o, e);
        // l is where the fourth button from the right starts. On a pad with w = 800 that is 616,
        // so a lone search field is 608 wide. With replace, two more buttons start at 568 and 520,
        // the box is 512 wide, and each field gets 252 with 8 between them. In a very narrow bar
        // the widths stop at 0.
        const int l = w - s - 3 * o;
        if (box) {
            const int boxWidth = qMax(0, l - 2 * o - m);
            box->setGeometry(0, e, boxWidth, s);
            const int h = qMax(0, (boxWidth - m) / 2);
            search->setGeometry(0, 0, h, s);
            replaceField->setGeometry(m + h, 0, h, s);
        } else {
            search->setGeometry(0, e, qMax(0, l - m), s);
        }
    });
    view->resize(m_NavigationBar()->width(), platform::NavigationBar::kHeight);
    item->setTitleView(view);
    return item;
}

void CTextEditController::changeSearchNavigationColor()
{
    const QColor click = CSkinManager::getSkinManager()->clickTextColor();
    // This runs with changeTextColor, also before the bars are built, so null items are passed
    // over.
    for (platform::NavigationItem* item : {m_SearchNavigationItemPtr, m_SearchNavigationItemEditPtr}) {
        if (!item || !item->titleView())
            continue;
        for (platform::Button* b : item->titleView()->findChildren<platform::Button*>()) {
            if (b->property("tag").isValid())
                b->setTintColor(click);
        }
    }
}

void CTextEditController::startSearch()
{
    platform::NavigationItem* item = getSearchNavigationItem();
    platform::NavigationBar* bar = m_NavigationBar();
    if (!item || !bar || !m_SelectedTab)
        return;
    changeNavigationItemFrame(item);
    // A bar that is already open is only focused again. A second push would leave a copy behind
    // after closing.
    if (!bar->items().contains(item))
        bar->pushNavigationItem(item);
    getSearchTextField()->setFocus(Qt::OtherFocusReason);
    // Selected text becomes the search text; without a selection the field keeps what it had.
    doSearchSelectText();
}

void CTextEditController::closeStart()
{
    platform::NavigationBar* bar = m_NavigationBar();
    // The last item is the editor's own navigation item and must stay.
    if (!bar || bar->items().size() <= 1)
        return;
    platform::NavigationItem* top = bar->topItem();
    bar->popNavigationItem();
    // A closed search bar takes its highlighting along.
    if (m_SelectedTab && (top == m_SearchNavigationItemPtr || top == m_SearchNavigationItemEditPtr))
        m_SelectedTab->lineNumTextView()->getTextView()->clearSearch();
}

// Called whenever the selected tab or its edit state changes. With no search bar open it only
// removes the selection bar. Otherwise it exchanges the bar if it is of the wrong kind: going from
// a read-only tab to an editable one pops the plain bar, and startSearch pushes the one with the
// replace field.
void CTextEditController::checkAndChangeSearchBarItem()
{
    // This has to come first. closeStart pops whatever is on top, and with the selection bar still
    // there it would take that one instead of the search bar.
    removeSelectTextBar();
    const bool plain = isNavigationItemShown(m_SearchNavigationItemPtr);
    const bool edit = isNavigationItemShown(m_SearchNavigationItemEditPtr);
    if (!plain && !edit)
        return;
    const bool editable = getSearchNavigationItem() == m_SearchNavigationItemEditPtr;
    if ((editable && plain) || (!editable && edit))
        closeStart();
    if (!isNavigationItemShown(getSearchNavigationItem()))
        startSearch();
}

CTextEditController::ReturnKeyType CTextEditController::returnKeyType(const QLineEdit* field)
{
    // A field without the property, or with another value, counts as Search.
    return field && field->property(kReturnKeyProperty).toInt() == int(ReturnKeyType::Next) ? ReturnKeyType::Next
                                                                                          : ReturnKeyType::Search;
}

// Moves the current search field between its two states. Going to Next adds the mark, and going to
// Search removes it and clears the highlighting, as the old matches no longer belong to the
// field's text. Other fields and repeated calls change nothing.
void CTextEditController::changeTextFieldRetunName(QLineEdit* field, ReturnKeyType type)
{
    if (!field || field != getSearchTextField() || returnKeyType(field) == type)
        return;
    field->setProperty(kReturnKeyProperty, int(type));
    // No on-screen return key here: the field shows the Next state itself,
    // and a click on the mark goes to the next match as Return does.
    const QString markName = QStringLiteral("nextMark");
    for (QAction* a : field->actions()) {
        if (a->objectName() == markName) {
            field->removeAction(a);
            a->deleteLater();
        }
    }
    if (type == ReturnKeyType::Next) {
        QImage image = CImageManager::getOrCreatePubColorImage(QStringLiteral("button/gotoNext.png"), true);
        image = platform::ImageRendering::tinted(image, CSkinManager::getSkinManager()->clickTextColor());
        QAction* mark = field->addAction(QIcon(QPixmap::fromImage(image)), QLineEdit::TrailingPosition);
        mark->setObjectName(markName);
        mark->setToolTip(text("next"));
        connect(mark, &QAction::triggered, this, [this, field] { textFieldShouldReturn(field); });
    } else if (m_SelectedTab) {
        m_SelectedTab->lineNumTextView()->getTextView()->clearSearch();
    }
}

// One key with two meanings: in the Search state it starts a search and turns to Next if there is
// a match to go to, and in the Next state it moves on. The replace field is not the search field,
// so Return there has no effect.
bool CTextEditController::textFieldShouldReturn(QLineEdit* field)
{
    if (!field || field != getSearchTextField() || !m_SelectedTab)
        return true;
    CUITextViewHighlighting* tv = m_SelectedTab->lineNumTextView()->getTextView();
    if (returnKeyType(field) == ReturnKeyType::Next) {
        tv->gotoNext();
    } else if (!field->text().isEmpty()) {
        tv->startSearch(field->text());
        if (tv->hasNextSearchResult())
            changeTextFieldRetunName(field, ReturnKeyType::Next);
    }
    return true;
}

void CTextEditController::textViewTextDidChangeDo()
{
    // An edit makes the found positions out of date, so the next Return has to search again.
    changeTextFieldRetunName(getSearchTextField(), ReturnKeyType::Search);
}

void CTextEditController::gotoNext()
{
    QLineEdit* field = getSearchTextField();
    // Uses the matches of the search already made; an empty field has none to go to.
    if (m_SelectedTab && field && !field->text().isEmpty())
        m_SelectedTab->lineNumTextView()->getTextView()->gotoNext();
}

void CTextEditController::gotoPrivate()
{
    QLineEdit* field = getSearchTextField();
    if (m_SelectedTab && field && !field->text().isEmpty())
        m_SelectedTab->lineNumTextView()->getTextView()->gotoPrivate();
}

void CTextEditController::replace()
{
    QLineEdit* field = getSearchTextField();
    if (!isSelectedTabEditable() || !field || field->text().isEmpty())
        return;
    // An empty field may hand out a null string, and the replacement has to be an empty text that
    // deletes the match.
    const QString with = m_ReplaceTextFieldPtr->text().isNull() ? QStringLiteral("") : m_ReplaceTextFieldPtr->text();
    CUITextViewHighlighting* tv = m_SelectedTab->lineNumTextView()->getTextView();
    // Makes sure the matches belong to the present text of the field, which may have been edited
    // since the last search.
    tv->checkAndStartSearch(field->text());
    if (tv->replaceOnePrimaryStringWithStr(with)) {
        // After a replacement this acts as Return: it goes to the next match, or searches again
        // when the field is in the Search state. Repeated clicks thus work through the text one
        // match at a time.
        textFieldShouldReturn(field);
        doChangeText();
    }
}

void CTextEditController::replaceAll()
{
    QLineEdit* field = getSearchTextField();
    if (!isSelectedTabEditable() || !field || field->text().isEmpty())
        return;
    const QString with = m_ReplaceTextFieldPtr->text().isNull() ? QStringLiteral("") : m_ReplaceTextFieldPtr->text();
    if (m_SelectedTab->lineNumTextView()->getTextView()->replaceAllString(field->text(), with)) {
        doChangeText();
        // Replacing all is written to disk at once, while a single replacement waits for the next
        // save. Nothing is saved when there was no match.
        saveTextToFile();
    }
}

void CTextEditController::startToSet()
{
    CUseOpForPubFuncs::openSearchSetController(this);
    // The search settings may change what matches, so the field goes back to Search and drops the
    // old marks.
    changeTextFieldRetunName(getSearchTextField(), ReturnKeyType::Search);
}

void CTextEditController::checkAndDoResearch()
{
    // The search is repeated only while the text does not have the focus, so a user who is typing
    // is not disturbed. It also needs the search bar on top and a text in its field.
    if (!m_SelectedTab || m_SelectedTab->lineNumTextView()->isFirstResponder())
        return;
    QLineEdit* field = getSearchTextField();
    if (m_NavigationBar() && m_NavigationBar()->topItem() == getSearchNavigationItem() && field
        && !field->text().isEmpty())
        m_SelectedTab->lineNumTextView()->getTextView()->checkAndDoReSearch(field->text());
}
