/*
 * Shows one text file as a page of its own, to edit or only to read, and steps through the other
 * files of its folder. openDocument makes a new document for each file; its text comes from the
 * store through documentDidLoad, or through borrow from another open document of the same file.
 * Both ways feed m_TextLoad, which fills the view, and end in textLoaded, which marks the document
 * loaded and so opens an editable page for typing. A borrowed text goes back through handBack
 * before the page lets its document go.
 */
#include "editor/screens/CEditFileController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CNotifyController.h"
#include "appearance/CImageManager.h"
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "appearance/FPPopoverController.h"
#include "editor/engine/CLessonDemoBlocks.h"
#include "editor/text/CAttributedText.h"
#include "editor/text/CCodeDocument.h"
#include "editor/screens/CDocumentStore.h"
#include "editor/screens/CDocumentStoreAlerts.h"
#include "editor/screens/CDocumentStoreDelegate.h"
#include "editor/screens/CEditorPageDelegates.h"
#include "editor/screens/CLoadingBar.h"
#include "editor/text/CLineNumTextView.h"
#include "editor/screens/CSelectTextBar.h"
#include "editor/screens/CTextEditController.h"
#include "editor/text/CTextSearchBar.h"
#include "editor/text/CUITextViewHighlighting.h"
#include "editor/text/CYRTextStorage.h"
#include "editor/screens/DemoTableControllerForOutLine.h"
#include "files/engine/CFileFunc.h"
#include "files/engine/CFileOperation.h"
#include "files/screens/CFileOperationNotice.h"
#include "files/screens/COpenFile.h"
#include "files/screens/GIAccordionViewControllerForCreateFile.h"
#include "files/screens/GIAccordionViewControllerForCreateFileDelegate.h"
#include "foundation/shell/CBaseViewController.h"
#include "foundation/shell/CCodeFontDelegate.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/core/Device.h"
#include "platform/widgets/NavigationBar.h"

#include <QFileInfo>
#include <QImage>
#include <QProgressBar>
#include <QTextDocument>
#include <QTimer>

#include <utility>

namespace {
// The page shown last. It reads null once that page is left or destroyed, so callers of
// getEditFileController have to expect null.
QPointer<CEditFileController> g_EditFilePage;

QString editFileText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QLatin1String(key));
}

// Which question the page asks before its text may go.
enum EditFileAlert { kEditFileNoAlert = 0, kEditFileAlertBack = 1, kEditFileAlertChoose = 2 };
} // namespace

CEditFileController* CEditFileController::getEditFileController()
{
    return g_EditFilePage.data();
}

// Runs when a page is created, again each time it appears, and with null when the current page is
// left. Null clears both the pointer and the registered hooks.
void CEditFileController::setEditFileController(CEditFileController* page)
{
    g_EditFilePage = page;
    if (!page) {
        CUserOpToFlush::removePage(CUserOpToFlush::Page::EditFile);
        return;
    }
    // Changed word lists, colours or fonts reach the current page; it applies
    // them when it shows again.
    CUserOpToFlush::Hooks hooks;
    hooks.parserUnitLists = [page] { page->changeIsChangeTextParserUnitListYes(); };
    hooks.colorOrFont = [page] { page->changeIsChangeLineTextColorOrFontYes(); };
    // The key row hooks act on the page at once, unlike the two above, which leave their work to
    // viewDidAppear.
    hooks.keyRowLabels = [page] { page->refreshKOKeyBoardRow(); };
    hooks.keyRowRecreate = [page] { page->recreateKOKeyBoardRow(); };
    hooks.keyRowIsShow = [page] { page->refreshKOKeyBoardIsShow(); };
    CUserOpToFlush::registerPage(CUserOpToFlush::Page::EditFile, page, hooks);
}

// The order counts: createTimer starts autosave only when m_IsEditFlag is set, so setEditAndPath
// has to run before it.
CEditFileController* CEditFileController::createEditFileController(bool isEdit, const QString& andFilePath)
{
    auto* page = new CEditFileController();
    page->setEditAndPath(isEdit, andFilePath);
    page->createTimer();
    setEditFileController(page);
    return page;
}

// One object serves as delegate of the store, of the create-file screen and of the pages that
// change how the code looks. It is defined here, where the page's methods are known.
struct CEditFileController::Delegates final : CEditorPageDelegates<CEditFileController> {
    using CEditorPageDelegates::CEditorPageDelegates;
};

CEditFileController::CEditFileController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForAdShow(CFunction::changeNibName(nibName), parent),
      m_Delegates(std::make_unique<Delegates>(this)), m_TextLoad(new CFileTextLoad(this))
{
    // The store is given the delegates' pointer, so m_Delegates has to be built first; the alerts
    // helper in turn needs the store.
    m_Store = new CDocumentStore(m_Delegates.get(), this);
    m_StoreAlerts = new CDocumentStoreAlerts(m_Store, this);
}

// A file that is an app resource opens read-only even when isEdit is true. Autosave, doSave and
// the key row all follow m_IsEditFlag, so this one line keeps such a file from being written.
void CEditFileController::setEditAndPath(bool isEdit, const QString& fullPath)
{
    m_IsEditFlag = isEdit && !CFunction::isAppResource(fullPath);
    m_FullPathText = fullPath;
}

GIAccordionViewControllerForCreateFileDelegate* CEditFileController::createFileDelegate() const
{
    return m_Delegates.get();
}

CEditFileController::~CEditFileController()
{
    // Comes first, while the document, the view, the store and the alerts helper still exist: a
    // borrowed text and a question open about it are passed on from them.
    handBack();
    stopTextLoad();
    if (m_TextView) {
        // Without this, the view's destroyed signal could still run the lambda of loadView, which
        // uses the store and the document, on a page already half gone.
        m_TextView->disconnect(this);
        m_TextView->setUseDelegate(nullptr);
    }
    // No load result may reach the page while its bases are destroyed.
    delete m_Store;
    // isLoadingText tests this pointer, so a late call to it during the rest of the destruction
    // finds no store instead of a deleted one.
    m_Store = nullptr;
    closePopMenuRightView();
}

// Only creates and connects the widgets. Titles, images and the file come in viewDidLoad, sizes in
// viewWillLayoutSubviews.
void CEditFileController::loadView()
{
    CBaseViewControllerForAdShow::loadView();
    QWidget* content = m_ContentViewForAllInterface();
    m_FileBar = new QWidget(content);
    m_FileBar->setObjectName(QStringLiteral("EditFileBar"));
    auto makeButton = [this](const char* name) {
        auto* button = new platform::Button(m_FileBar);
        button->setObjectName(QLatin1String(name));
        return button;
    };
    m_Latest = makeButton("m_LatestButton");
    m_Title = makeButton("m_TitleButton");
    m_Next = makeButton("m_NextButton");
    m_Outline = makeButton("m_ClassMethodListButton");
    m_Run = makeButton("m_ShowTextButton");
    m_TextView = new CLineNumTextView(content);
    m_TextView->setObjectName(QStringLiteral("m_EnterTextView"));
    m_TextView->setUseDelegate(this);
    m_LoadingBar = CLoadingBar::create(content);
    m_LoadingBar->setObjectName(QStringLiteral("m_LoadingBar"));
    // The view may go before the page (its window closed): the load still
    // running is dropped then, so its text never reaches a dead view.
    connect(m_TextView, &QObject::destroyed, this, [this] {
        // Its text is gone with it: the tab keeps its own.
        if (m_Lender)
            std::exchange(m_Lender, nullptr)->lendTo(nullptr);
        stopTextLoad();
        if (m_Document)
            m_Store->forget(m_Document);
    });
    connect(m_Latest, &QAbstractButton::clicked, this, [this] { gotoLastest(); });
    connect(m_Next, &QAbstractButton::clicked, this, [this] { gotoNext(); });
    connect(m_Title, &QAbstractButton::clicked, this, [this] { clickTitle(); });
    connect(m_Run, &QAbstractButton::clicked, this, [this] { doShowTextTo(); });
    connect(m_Outline, &QAbstractButton::clicked, this, [this] { showClassMethod(); });
}

void CEditFileController::viewDidLoad()
{
    CBaseViewControllerForAdShow::viewDidLoad();
    m_Title->setTitle(getTitleName());
    m_Title->setTitleElideMode(Qt::ElideRight);
    m_Title->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/down.png"), true));
    m_Latest->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("button/gotoPrivate.png"), true));
    m_Next->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("button/gotoNext.png"), true));
    m_Outline->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("code/classmethodlist.png"), true));
    m_Outline->setToolTip(editFileText("outline"));
    m_Latest->setToolTip(editFileText("previousFile"));
    m_Next->setToolTip(editFileText("nextFile"));
    m_Run->setTitle(editFileText("go"));
    for (platform::Button* button : {m_Latest, m_Title, m_Next, m_Run, m_Outline})
        button->setTitleColor(CSkinManager::getSkinManager()->clickTextColor());
    CReInterface::changeNavigationBarTitleNormal(getTitleName(), m_NavigationItem());
    m_SetItem = CReInterface::createBarButtonItem(QStringLiteral("▼"), [this] { gotoSet(); }, 2, QString(), 0);
    m_NavigationItem()->setRightBarButtonItem(m_SetItem);
    // The code-key row and the suggestion bar of an editable page, as in the
    // editor's tabs.
    if (m_IsEditFlag)
        attachCodeKeys(m_TextView, this);
    // No document exists yet, so this makes the view read-only. It stays so when the path is
    // empty, since setFileContent then opens nothing.
    changeIsEdit();
    setFileContent();
    createSearchNavigationItem();
    if (m_IsEditFlag)
        m_SelectTextBar = createSelectTextDoNavigationItem();
}

void CEditFileController::viewWillLayoutSubviews()
{
    CBaseViewControllerForAdShow::viewWillLayoutSubviews();
    const QWidget* content = m_ContentViewForAllInterface();
    const int barHeight = platform::Device::isPad() ? 44 : 36;
    const int width = content->width();
    m_FileBar->setGeometry(0, 0, width, barHeight);
    const int side = barHeight;
    const int runWidth = platform::Device::isPad() ? 80 : 60;
    m_Latest->setGeometry(0, 0, side, barHeight);
    m_Outline->setGeometry(side, 0, side, barHeight);
    m_Run->setGeometry(width - runWidth, 0, runWidth, barHeight);
    m_Next->setGeometry(width - runWidth - side, 0, side, barHeight);
    // The title takes what the four buttons leave. On a pad 800 wide, side is 44 and runWidth 80:
    // the title starts at 88 and is 800 - 80 - 132 = 588 wide, so it ends at 676, just where the
    // next button starts. On a very narrow page the width stops at 0 instead of going negative.
    m_Title->setGeometry(2 * side, 0, qMax(0, width - runWidth - 3 * side), barHeight);
    m_TextView->setGeometry(0, barHeight, width, qMax(0, content->height() - barHeight));
    m_LoadingBar->setGeometry(0, barHeight, width, m_LoadingBar->height());
    // The bar lies over the top edge of the text view, which would hide it if it were stacked
    // higher.
    if (m_LoadingBar->isVisible())
        m_LoadingBar->raise();
}

void CEditFileController::viewWillAppear(bool animated)
{
    CBaseViewControllerForAdShow::viewWillAppear(animated);
    CLineNumTextView::installCodeEditMenu();
    checkAndDoResearch();
}

void CEditFileController::viewDidAppear(bool animated)
{
    CBaseViewControllerForAdShow::viewDidAppear(animated);
    // New word lists also need the colours applied again, so this branch does the work of the next
    // one too and the two exclude each other.
    if (m_IsChangeTextParserUnitList) {
        m_TextView->refreshAllParserUnitList();
        m_TextView->refreshAllTextColorAndFont();
        doCheckAndAddTheShowTextSaveButton();
    } else if (m_IsChangeLineTextColorOrFont) {
        m_TextView->getTextView()->clearSearch();
        m_TextView->refreshAllTextColorAndFont();
        doCheckAndAddTheShowTextSaveButton();
    }
    // The key rows take the skin's colours too.
    if (m_IsChangeTextParserUnitList || m_IsChangeLineTextColorOrFont) {
        changeCodeKeysColor({m_TextView});
        if (m_LoadingBar)
            CLoadingBar::applyColors(m_LoadingBar);
        if (m_SearchBar)
            m_SearchBar->changeKeyRowColor();
    }
    // Cleared only here, because both blocks above read the flags.
    m_IsChangeTextParserUnitList = false;
    m_IsChangeLineTextColorOrFont = false;
    // A page opened over this one through createEditFileController became the current page, and
    // clears the slot when it is left. Coming back to the screen, this page has to register again
    // or the hooks would no longer reach it.
    setEditFileController(this);
    becomeFirstResponder();
}

void CEditFileController::didRotateFromInterfaceOrientation(platform::InterfaceOrientation from)
{
    CBaseViewControllerForAdShow::didRotateFromInterfaceOrientation(from);
    m_TextView->getTextView()->viewport()->update();
    doCheckAndAddTheShowTextSaveButton();
    checkAndDoResearch();
}

// Brings the view, the key row and the loading bar in line with the document's state, so it has to
// run after each change of that state. While an editable page waits for its text, the view is
// read-only but holds typed keys; a loaded text that is not safe to write back is read-only and
// holds none.
void CEditFileController::changeIsEdit()
{
    // Until the file's text has arrived nothing may be typed over it.
    const bool editable = isTextEditable();
    // Keys typed while the text goes in wait for it.
    m_TextView->setEditable(editable, m_IsEditFlag && m_Document && !m_Document->isLoaded());
    showCodeKeys(m_TextView, editable);
    showLoadingSign();
}

QProgressBar* CEditFileController::loadingBar() const
{
    return m_LoadingBar;
}

// Loading has two stages: the store reads the file, then m_TextLoad puts the text into the view.
// Either one counts, and a borrowed text goes through the second.
bool CEditFileController::isLoadingText() const
{
    return m_Document && ((m_Store && m_Store->isLoading(m_Document)) || m_TextLoad->isRunning());
}

// Whatever reads the file (the store or the page itself), the user hears
// that it is still opening.
bool CEditFileController::tellStillOpening()
{
    if (!m_Document || !isLoadingText())
        return false;
    m_StoreAlerts->showStillOpening(m_Document);
    // True tells the caller to drop its action: saveTextToFile and doShowTextTo both return then,
    // so half a text is neither saved nor run.
    return true;
}

// The tab editor's sign: the file is read (40), its text goes in (70).
void CEditFileController::showLoadingSign()
{
    if (!m_LoadingBar)
        return;
    if (!isLoadingText()) {
        m_LoadingBar->hide();
        return;
    }
    CLoadingBar::show(m_LoadingBar, m_TextLoad->isRunning() ? 70 : 40);
}

void CEditFileController::refreshKOKeyBoardRow()
{
    refreshCodeKeysLabels({m_TextView});
}

void CEditFileController::recreateKOKeyBoardRow()
{
    recreateCodeKeys({m_TextView});
}

void CEditFileController::refreshKOKeyBoardIsShow()
{
    showCodeKeys(m_TextView, isTextEditable());
}

QString CEditFileController::getTitleName() const
{
    return QFileInfo(m_FullPathText).fileName();
}

// For /a/b/demo.py this is /a/b, without a slash at the end; gotoLastest and gotoNext add the
// slash when they build a path.
QString CEditFileController::getTitlePath() const
{
    return QFileInfo(m_FullPathText).absolutePath();
}

// Replaces the shown file. The caller has to save or ask about unsaved changes first, since the
// old text is dropped here without a question.
void CEditFileController::openDocument(const QString& fullPath)
{
    // The file left keeps where it was read.
    if (m_Document && m_Document->isLoaded())
        m_TextView->keepReadingPosition(getTitleName());
    // The order matters: the running insert stops, then handBack takes the text out of the view
    // for the lender, and only after that are the old document dropped and the view emptied.
    stopTextLoad();
    handBack();
    if (m_Document) {
        m_Store->forget(m_Document);
        // The object lives on until the event loop runs again, so a call still on the stack that
        // uses it can finish.
        m_Document->deleteLater();
        m_Document = nullptr;
    }
    m_FullPathText = fullPath;
    m_TextView->setTextFullPath(fullPath);
    // The view is emptied first: the text of another file must never be
    // saved under this path.
    m_TextView->setText(QString());
    // The document may outlive the view, whose window can close first. Its text function then
    // gives a null string instead of touching a deleted view.
    QPointer<CLineNumTextView> view = m_TextView;
    m_Document = new CCodeDocument(fullPath, m_TextView->getTextView()->document(),
                                   [view] { return view ? view->fileText() : QString(); }, this);
    // Connected before loading starts, so that no change of state is missed.
    connect(m_Document, &CCodeDocument::loadStateChanged, this, [this] { changeIsEdit(); });
    loadDocument(m_Document);
    // Puts the view into its waiting state, with keys held and the bar shown, even if no signal
    // has come yet.
    changeIsEdit();
}

// An open document is tried before the file, because it may hold edits that were not written yet;
// reading the file would show an older text.
void CEditFileController::loadDocument(CCodeDocument* document)
{
    if (!borrow(document))
        m_Store->load(document);
}

// Takes the text of another open document of the same file and returns true, or returns false and
// leaves everything as it was, so that the caller loads the file. Read-only pages do not borrow.
bool CEditFileController::borrow(CCodeDocument* document)
{
    // A write still on its way would change the lender's stamp and state.
    if (!m_IsEditFlag || CCodeDocument::hasBackgroundSaves())
        return false;
    CCodeDocument* lender = nullptr;
    // The first document that fits is taken. It has to hold its whole text, be lent to no other
    // page and not be behind its file, or the page would start from a partial or old text and
    // could save it.
    for (CCodeDocument* other : CCodeDocument::openDocuments()) {
        if (other != document && other->isLendable() && CCodeDocument::isSameFile(other->fullPath(), document->fullPath())
            && other->isLoaded() && !other->isLent() && !other->isOutdated() && other->isWriteBackSafe()
            && !other->isAppResource() && other->textDocument()) {
            lender = other;
            break;
        }
    }
    if (!lender)
        return false;
    // The page does not read the file itself here, so what a reading would have found has to come
    // from the lender. A later save then compares and writes as the tab's own would.
    document->setFileStamp(lender->fileStamp());
    document->setEncoding(lender->encoding());
    document->setByteOrderMark(lender->hasByteOrderMark());
    // Lent from now on: the tab neither saves nor checks its text while a
    // long one still goes in here, and keeps it if the page goes before.
    lender->lendTo(document);
    m_Lender = lender;
    // Stands in for load: the store is to look after the document, but its text does not come from
    // the file.
    m_Store->adopt(document);
    // Read now and put back after textLoaded, so that edits not yet saved in the tab still count
    // as unsaved here once the document is marked loaded.
    const bool modified = lender->isModified();
    m_TextLoad->start(m_TextView, document, lender->text(), [this, document, modified] {
        textLoaded(document, true);
        if (modified)
            document->setModified(true);
    });
    return true;
}

// Gives a borrowed text back to its tab with everything that belongs to it; without a lender it
// does nothing. An alerts helper that goes along with an open question then belongs to the tab's
// store, so the page makes itself a new one.
void CEditFileController::handBack()
{
    // Emptied at once, so a second call finds nothing to do: leaving the page calls this, and the
    // destructor calls it again.
    CCodeDocument* lender = std::exchange(m_Lender, nullptr);
    if (!lender)
        return;
    // Comes before the checks below, so the tab is free again even when the page has no text to
    // give back.
    lender->lendTo(nullptr);
    if (!m_Document || !m_TextView || !lender->textDocument())
        return;
    if (!m_Document->isLoaded()) {
        // Reading the file again (its version taken, or a save elsewhere
        // followed): the tab takes the file too. A borrowed text not yet
        // all in stays the tab's own.
        if (m_Document->wasLoaded()) {
            lender->setOutdated(false);
            lender->setModified(false);
            emit lender->savedElsewhere();
        }
        return;
    }
    // The text goes first and its state after it: whatever replacing the text does to the tab's
    // flags, they have to end up as the page's were.
    lender->replaceText(m_Document->text());
    // A write of the page's still on its way leaves its stamp where the tab
    // reads it: the tab never takes the app's own write for a change made
    // elsewhere.
    lender->shareFileStamp(m_Document);
    lender->setEncoding(m_Document->encoding());
    lender->setByteOrderMark(m_Document->hasByteOrderMark());
    lender->setOutdated(m_Document->isOutdated());
    lender->setModified(m_Document->isModified());
    // A question open about the text is the tab's now: its answer goes to
    // the tab's store, and should its alert go with the page, it comes
    // again over the tab.
    if (m_StoreAlerts->handOverQuestion(m_Document, CDocumentStore::following(lender), lender))
        m_StoreAlerts = new CDocumentStoreAlerts(m_Store, this);
}

void CEditFileController::setFileContent()
{
    // Without a path no document is made and m_Document stays null, which is why so many methods
    // here test it.
    if (m_FullPathText.isEmpty())
        return;
    openDocument(m_FullPathText);
}

void CEditFileController::documentDidLoad(CCodeDocument* document, const QString& text, bool writeBack)
{
    // A result for a file the page has already moved on from must not fill the view that now
    // belongs to another file.
    if (document != m_Document)
        return;
    // The callback keeps the bare document pointer. openDocument therefore calls stopTextLoad
    // before it lets a document go, and that order has to stay.
    m_TextLoad->start(m_TextView, document, text, [this, document, writeBack] { textLoaded(document, writeBack); });
    showLoadingSign();
}

// Ends a stepped insert where it is (what is in the view stays unsaved).
void CEditFileController::stopTextLoad()
{
    m_TextLoad->stop();
}

void CEditFileController::textLoaded(CCodeDocument* document, bool writeBack)
{
    // Keys typed while the text went in go in now, at the caret the view
    // showed: it stays there.
    const bool typed = writeBack && m_IsEditFlag && m_TextView->getTextView()->hasHeldKeys();
    // Marking the document loaded reaches changeIsEdit through loadStateChanged, and the held keys
    // go in once the view is editable. That is why typed is worked out before this line:
    // afterwards there may be no held keys left to ask about.
    document->markLoaded(writeBack);
    changeIsEdit();
    if (!typed)
        m_TextView->showReadingPosition(getTitleName());
    doCheckAndAddTheShowTextSaveButton();
}

void CEditFileController::documentLoadFailed(CCodeDocument* document, CDocumentStore::ReadError error)
{
    m_StoreAlerts->showLoadFailure(document, error);
    // The empty view stays read-only; keys typed for the text go.
    if (document == m_Document) {
        changeIsEdit();
        if (!document->isLoaded())
            m_TextView->getTextView()->dropHeldKeys();
    }
}

void CEditFileController::documentSaveFailed(CCodeDocument* document)
{
    m_StoreAlerts->showSaveFailure(document);
}

// The answer goes to the alertAction of the alerts helper, not to the one of this page, which
// handles just the save question.
void CEditFileController::documentChangedElsewhere(CCodeDocument* document)
{
    m_StoreAlerts->askOverwrite(document);
}

// ---- saving ------------------------------------------------------------------

QTimer* CEditFileController::m_Timer() const
{
    return m_Store->autoSaveTimer();
}

// Only an editable page gets the timer. Each tick looks up m_Document afresh, so moving to another
// file needs no new timer; gotoBackDoSomething stops it.
void CEditFileController::createTimer()
{
    if (m_IsEditFlag)
        m_Store->startAutoSave(kAutoSaveMs, [this] {
            if (m_IsEditFlag)
                m_Store->saveAllInBackground({m_Document}, [] { CNotifyController::notify(editFileText("autoSave")); });
        });
}

void CEditFileController::timerStop()
{
    m_Store->stopAutoSave();
}

// False can mean that the write failed or that there was nothing to write. Callers that must tell
// the two apart also ask canSave, which is still true after a failure.
bool CEditFileController::doSave()
{
    return m_IsEditFlag && m_Store->save(m_Document);
}

bool CEditFileController::doAutoSave()
{
    const bool wrote = doSave();
    if (wrote)
        CNotifyController::notify(editFileText("autoSave"));
    return wrote;
}

void CEditFileController::saveTextToFile()
{
    if (!m_Document || tellStillOpening())
        return;
    // A failed save is told once until a save works again. A save the user asks for starts afresh,
    // so its failure is told even when an autosave already reported one.
    m_Document->setSaveErrorShown(false);
    if (doSave())
        CNotifyController::notify(editFileText("saveSuccess"));
}

// Changes in the view before the text is loaded come from emptying and filling it, not from the
// user. Counting them would mark an untouched file as changed.
void CEditFileController::doChangeText()
{
    if (m_Document && m_Document->isLoaded())
        m_Document->setModified(true);
}

// ---- leaving -----------------------------------------------------------------

void CEditFileController::askIsSave(int alertType)
{
    // The answer comes back as a button number only, so alertAction needs this to know whether to
    // leave the page or to show the file list.
    m_AlertTypeValue = alertType;
    CNotify::notifyWithSaveDontSaveOrCancel(editFileText("isSaveText"), this);
}

void CEditFileController::gotoBack()
{
    // A text borrowed from a tab goes back to it, changed or not.
    if (m_IsEditFlag && m_Document && m_Document->canSave() && !m_Lender) {
        askIsSave(kEditFileAlertBack);
        return;
    }
    doGotoBack();
}

// Leaves without asking. gotoBack comes here when nothing needs a question, alertAction once the
// question is answered.
void CEditFileController::doGotoBack()
{
    CBaseViewControllerForAdShow::gotoBack();
    emit wentBack();
}

void CEditFileController::gotoBackDoSomething()
{
    CBaseViewControllerForAdShow::gotoBackDoSomething();
    // A text only partly in the view has no meaningful position, and keeping it would replace the
    // one remembered from before.
    if (m_Document && m_Document->isLoaded())
        m_TextView->keepReadingPosition(getTitleName());
    CThreadForDoThingsManager::closeOneThreadByKey(QString::fromLatin1(CThreadForDoThingsManager::kTxtToPdf));
    closePopMenuRightView();
    stopTextLoad();
    timerStop();
    // A Run still waiting for its save does not start over the page left.
    m_RunWaitsForSaves = false;
    // The callback of a waiting Run compares this number with its own and gives up when they
    // differ.
    ++m_RunSerial;
    // Comes after stopTextLoad: a text still going in is then not loaded, and handBack leaves the
    // tab its own text rather than part of it.
    handBack();
    if (m_Document)
        m_Store->forget(m_Document);
    // A page made later may have taken the slot already, and its hooks must not be removed by this
    // one.
    if (g_EditFilePage == this)
        setEditFileController(nullptr);
}

void CEditFileController::alertAction(platform::AlertController*, qint64 clickedButtonAtIndex)
{
    const int type = m_AlertTypeValue;
    // Reset before acting, so an answer that belongs to no question of this page finds no type and
    // does nothing.
    m_AlertTypeValue = kEditFileNoAlert;
    // Cancel stays on the page with the changed text.
    if ((type != kEditFileAlertBack && type != kEditFileAlertChoose) || clickedButtonAtIndex == 2)
        return;
    // Button 0 saves, 1 gives the changes up and 2, handled above, cancels.
    if (clickedButtonAtIndex == 0) {
        m_Document->setSaveErrorShown(false);
        // A failed save keeps the text and the page: the question comes
        // again on the next try.
        if (!doSave() && m_Document->canSave())
            return;
    } else if (!m_Lender) {
        // The text stays in the view but no longer counts as changed, so opening another file from
        // the list does not write it after all. A borrowed text keeps its flag, which goes back to
        // the tab with it.
        m_Document->setModified(false);
    }
    m_TextView->resignFirstResponder();
    if (type == kEditFileAlertBack)
        doGotoBack();
    else
        showFileList();
}

// ---- other files of the folder -------------------------------------------------

QStringList CEditFileController::theFileNames() const
{
    // When no list can be had, the result is empty; the current file is then not found in it and
    // the arrow that was clicked switches itself off.
    return CFileFunc::getOneFullPathFiles(getTitlePath(), COpenFile::getFileTxtExtension()).value_or(QStringList());
}

// Opens another file in this same page, saving the current one first. canSave is asked again after
// the save because doAutoSave also returns false when nothing was written; only changes that are
// still unsaved keep the page where it is.
void CEditFileController::chooseOneFullPath(const QString& fullPath, bool flesh)
{
    // A borrowed text goes back to its tab unsaved.
    if (!m_Lender && m_Document && m_Document->canSave() && !doAutoSave() && m_Document->canSave())
        return; // the changed text could not be written: it stays on screen
    openDocument(fullPath);
    m_Title->setTitle(getTitleName());
    CReInterface::changeNavigationBarTitleNormal(getTitleName(), m_NavigationItem());
    if (flesh) {
        // The new file's place in its folder is not looked up here. Both arrows are switched on,
        // and the next click finds out whether there is a neighbour.
        m_Latest->setEnabled(true);
        m_Next->setEnabled(true);
    }
    m_TextView->getTextView()->clearSearch();
}

// The folder is listed anew at each click, so files added or removed since are taken into account.
// With a, b and c and b shown, i is 1: a opens, and since 1 - 1 is not above 0 this arrow goes
// off.
void CEditFileController::gotoLastest()
{
    const QStringList names = theFileNames();
    const qsizetype i = names.indexOf(getTitleName());
    if (i > 0) {
        chooseOneFullPath(getTitlePath() + QLatin1Char('/') + names.at(i - 1), false);
        m_Latest->setEnabled(i - 1 > 0);
        m_Next->setEnabled(true);
    } else {
        m_Latest->setEnabled(false);
    }
}

void CEditFileController::gotoNext()
{
    const QStringList names = theFileNames();
    const qsizetype i = names.indexOf(getTitleName());
    if (i >= 0 && i < names.size() - 1) {
        chooseOneFullPath(getTitlePath() + QLatin1Char('/') + names.at(i + 1), false);
        // With three files and the first shown, i is 0 and 2 < 3 keeps the arrow on; from the
        // second, 3 < 3 fails and it goes off, as the last file is now open.
        m_Next->setEnabled(i + 2 < names.size());
        m_Latest->setEnabled(true);
    } else {
        m_Next->setEnabled(false);
    }
}

void CEditFileController::clickTitle()
{
    if (m_IsEditFlag && m_Document && m_Document->canSave() && !m_Lender) {
        askIsSave(kEditFileAlertChoose);
        return;
    }
    showFileList();
}

void CEditFileController::showFileList()
{
    m_Popover = FPPopoverController::createPopoverControlerAndShow(theFileNames(), getTitlePath(), m_Title, this);
}

void CEditFileController::doShowTextTo()
{
    // The first click's Run waits for its save; another click adds none.
    if (m_RunWaitsForSaves || tellStillOpening())
        return;
    // Taken at the click and copied into run, so what runs is the text as it was then, even if
    // typing goes on while the save is under way.
    QString text = m_TextView->text();
    QString name = m_FullPathText;
    // A lesson runs its code blocks, under the lesson's name: its prose is
    // not code, and where the app keeps its lessons is not the learner's.
    const CLessonDemoBlocks lesson = m_IsEditFlag ? CLessonDemoBlocks() : CLessonDemoBlocks::find(text);
    if (!lesson.marks().empty()) {
        text = lesson.program(text);
        name = QFileInfo(m_FullPathText).fileName();
    }
    auto run = [this, text, name] { CUseOpForPubFuncs::showTheTextToSomeWhere(text, this, name); };
    // There is nothing to save on a read-only page, so it runs straight away.
    if (!m_IsEditFlag || !m_Document) {
        run();
        return;
    }
    // Ties the callback to this click. If it starts as 4 and the page is left before the save
    // ends, m_RunSerial is 5 by then and the callback does nothing.
    const quint64 serial = ++m_RunSerial;
    // Set before the save starts, because the callback clears it; the other way round, a callback
    // that came at once would leave Run blocked.
    m_RunWaitsForSaves = true;
    m_Store->saveAllThen({m_Document}, {}, [this, serial, run](bool) {
        if (serial != m_RunSerial)
            return; // the page has gone meanwhile
        m_RunWaitsForSaves = false;
        run(); // a failed write has said so
    });
}

QList<platform::KeyCommand> CEditFileController::keyCommands()
{
    QList<platform::KeyCommand> commands = CBaseViewControllerForAdShow::keyCommands();
    for (const char* keys : {"Ctrl+4", "Ctrl+5", "Ctrl+6"})
        commands.append({QKeySequence(QString::fromLatin1(keys)), [this] { doShowTextTo(); }, {}});
    commands.append({QKeySequence(QStringLiteral("Ctrl+F")), [this] { startSearch(); }, {}});
    // The desktop's save, as the menu's "save" of an editable page.
    commands.append({QKeySequence(QStringLiteral("Ctrl+S")), [this] {
                         if (m_IsEditFlag)
                             saveTextToFile();
                     }, {}});
    return commands;
}

// The one rule for typing, shared by the view and the key row, so the two cannot disagree.
bool CEditFileController::isTextEditable() const
{
    return m_IsEditFlag && m_Document && m_Document->isLoaded() && m_Document->isWriteBackSafe();
}

// ---- menu ----------------------------------------------------------------------

QStringList CEditFileController::menuKeys(bool isEdit)
{
    // The order is a contract with buttonClickIndex, which turns the clicked index back into a key
    // with this same list. Index 0 is saveFile on an editable page but search on a read-only one,
    // and index 9, scanBarCode, exists only on the first.
    QStringList keys{QStringLiteral("search"),   QStringLiteral("sharecontent"), QStringLiteral("copyContents"),
                     QStringLiteral("generalBarCode"), QStringLiteral("textFont"), QStringLiteral("codeColor"),
                     QStringLiteral("lineSpace"), QStringLiteral("txttopdf")};
    if (isEdit) {
        keys.prepend(QStringLiteral("saveFile"));
        keys.append(QStringLiteral("scanBarCode"));
    }
    return keys;
}

FPPopoverController* CEditFileController::shownPopover() const
{
    return m_Popover;
}

void CEditFileController::buttonClickIndex(int index, platform::Button*)
{
    const QStringList keys = menuKeys(m_IsEditFlag);
    // An index outside the list gives an empty key, which matches no branch below, so the click
    // only closes the menu. Keys without a branch of their own, such as textFont or codeColor,
    // open the page for the code's look.
    const QString key = index >= 0 && index < keys.size() ? keys.at(index) : QString();
    closePopMenuRightView();
    const QString code = m_TextView->text();
    if (key == QLatin1String("saveFile"))
        saveTextToFile();
    else if (key == QLatin1String("search"))
        startSearch();
    else if (key == QLatin1String("sharecontent"))
        CUseOpForPubFuncs::shareImage(QImage(), code, this, m_SetItem ? m_SetItem->widget() : nullptr);
    else if (key == QLatin1String("copyContents"))
        CUseOpForPubFuncs::copyContents(code);
    else if (key == QLatin1String("generalBarCode"))
        CUseOpForPubFuncs::showGeneralQrCodeController(code, this);
    else if (key == QLatin1String("txttopdf"))
        txtToPdf();
    else if (key == QLatin1String("scanBarCode"))
        CUseOpForPubFuncs::showScanBarCodeController(this);
    else if (!key.isEmpty())
        CUseOpForPubFuncs::showCodeLookPage(key, this, m_Delegates.get());
}

void CEditFileController::sysScanController(CBaseViewController* scanner, const QString& didScanResult)
{
    appendScannedText(didScanResult);
    scanner->gotoBack();
}

void CEditFileController::txtToPdf()
{
    CUITextViewHighlighting* tv = m_TextView->getTextView();
    if (tv->document()->isEmpty())
        return;
    const QString path = CTextEditController::getPdfFullPath(m_FullPathText, getTitleName(), m_IsEditFlag);
    m_PdfJobs.setHudView(view());
    // The result comes back later, to finishDoThings or cancelDoThings. Leaving the page closes
    // the thread that goes by the same key.
    m_PdfJobs.start(CAttributedText::fromTextView(tv), path, this);
}

void CEditFileController::finishDoThings(const DoThingsResult& result)
{
    // Results are told apart by their key; those of other jobs are not for m_PdfJobs.
    if (result.key != QLatin1String(CThreadForDoThingsManager::kTxtToPdf))
        return;
    const QString path = m_PdfJobs.finish(result);
    // A null path means there is no PDF to show.
    if (path.isNull())
        return;
    m_TheCopyPdfUrlValue = path;
    CUseOpForPubFuncs::showPdfController(this, path);
}

// A cancelled job has to be finished in m_PdfJobs as well; the path it returns is of no use here.
void CEditFileController::cancelDoThings(const DoThingsResult& result)
{
    if (result.key == QLatin1String(CThreadForDoThingsManager::kTxtToPdf))
        m_PdfJobs.finish(result);
}

// ---- search and replace bar ----------------------------------------------------

CTextSearchBar* CEditFileController::createSearchNavigationItem()
{
    // Deleting first keeps a second call from leaving two bars on the page.
    delete m_SearchBar;
    m_SearchBar = new CTextSearchBar(this, m_NavigationBar(), m_IsEditFlag,
                                     m_IsEditFlag ? QStringLiteral("searchReplaceBar") : QStringLiteral("searchBar"),
                                     this);
    return m_SearchBar;
}

void CEditFileController::startSearch()
{
    if (m_SearchBar)
        m_SearchBar->show();
}

void CEditFileController::gotoNextStr()
{
    if (m_SearchBar)
        m_SearchBar->gotoNext();
}

void CEditFileController::gotoPrivateStr()
{
    if (m_SearchBar)
        m_SearchBar->gotoPrivate();
}

void CEditFileController::replace()
{
    if (m_SearchBar)
        m_SearchBar->replace();
}

void CEditFileController::replaceAll()
{
    if (m_SearchBar)
        m_SearchBar->replaceAll();
}

void CEditFileController::startToSet()
{
    if (m_SearchBar)
        m_SearchBar->openOptions();
}

// The search is not repeated while the text view has the focus, so it does not disturb someone who
// is typing there.
void CEditFileController::checkAndDoResearch()
{
    if (m_SearchBar && m_TextView && !m_TextView->isFirstResponder())
        m_SearchBar->research();
}

// ---- selection bar and edit menu -----------------------------------------------

void CEditFileController::textViewDidChangeSelectionDo()
{
    codeSelectionDidChange();
}

void CEditFileController::textViewTextDidChangeDo()
{
    if (m_SearchBar)
        m_SearchBar->textDidChange();
}

void CEditFileController::scrollEndDo() {}

void CEditFileController::scrollEndCheckContentHeighDo()
{
    doCheckAndAddTheShowTextSaveButton();
}

bool CEditFileController::canPerformAction(const QString& action, QObject* sender)
{
    // An empty answer means the action is not one of the code edit menu, and the base class
    // decides. Its method is called in either case, since the argument of value_or is worked out
    // first.
    return canPerformCodeEditMenuAction(action).value_or(CBaseViewControllerForAdShow::canPerformAction(action, sender));
}

void CEditFileController::performAction(const QString& action, QObject* sender)
{
    if (!CLineNumTextView::performCodeEditMenuAction(this, action))
        CBaseViewControllerForAdShow::performAction(action, sender);
}

void CEditFileController::showTheTextToSomeWhere()
{
    const QString selected = m_TextView->getSelectText();
    if (!selected.isEmpty())
        CUseOpForPubFuncs::showTheTextToSomeWhere(selected, this, QString());
}

// ---- a text as a new file --------------------------------------------------------

void CEditFileController::doSaveTextToNewFile(const QString& text)
{
    // Only a null text is turned away; an empty one still makes an empty file.
    if (text.isNull())
        return;
    // The name is chosen on another screen, so the text waits here until createFileWithFullPath is
    // called with the path.
    m_CopySaveTextValue = text;
    doSaveTextToNewFile2();
}

void CEditFileController::doSaveTextToNewFile2()
{
    m_TextView->resignFirstResponder();
    // From an editable page the new file goes beside the open one. A read-only page may show a
    // file from the app's own resources, so its copies go to the script folder.
    const QString folder = m_IsEditFlag ? getTitlePath() : CFunction::getSaveGroupPath(QStringLiteral("script"));
    CEffectManager::presentViewControllerEffect(
        GIAccordionViewControllerForCreateFile::createAccordionViewControllerForCreateFile(folder, m_Delegates.get()), this);
}

void CEditFileController::createFileWithFullPath(const QString& fullPath)
{
    // Nothing that is there is replaced; the text stays for another name.
    const CFileOperation::Result written = CFileOperation::writeNewFile(fullPath, m_CopySaveTextValue.toUtf8());
    if (!written.ok()) {
        CNotifyController::notify(CFileOperationNotice::noticeText(written));
        return;
    }
    // Cleared only after a successful write. An editable page then moves on to the new file
    // itself, while a read-only one stays as it is and opens an editable page for it.
    m_CopySaveTextValue.clear();
    if (m_IsEditFlag)
        chooseOneFullPath(fullPath, true);
    else
        CUseOpForPubFuncs::showEditFileController(true, fullPath, this);
}

// ---- learning buttons and outline ------------------------------------------------

void CEditFileController::doCheckAndAddTheShowTextSaveButton()
{
    // Only a read-only page has buttons at its code blocks. showTextOrSaveButtonClick passes the
    // same 3, so the two have to be changed together.
    if (!m_IsEditFlag)
        placeCodeBlockButtons(3);
}

void CEditFileController::showTextOrSaveButtonClick(int tag)
{
    codeBlockButtonClick(tag, 3);
}

void CEditFileController::showClassMethod()
{
    // Read at each click, so the outline follows the edits made since it was last shown.
    const QList<CParserUnit> units = m_TextView->getTextView()->syntaxTextStorage()->getClassMethonList();
    auto* list = DemoTableControllerForOutLine::createDemoTableControllerForOutLine(units, this);
    m_Popover = FPPopoverController::createPopoverControlerAndShowForOutLine(list, m_Outline, this);
}


