/*
 * Runs a page that shows one text file and, when editable, saves it. Opening a file empties the
 * view, makes a fresh document and asks the store to load it; the store answers through
 * documentDidLoad or documentLoadFailed, and the view becomes editable only once the loaded text
 * may be written back. Changed text is saved on request, by the autosave timer or before another
 * file replaces it. Going back or opening the file list first asks about unsaved text, and
 * alertAction carries on with the step that was waiting. A global pointer names the current page.
 */
#include "editor/CEditFileController.h"

#include "appearance/CNotifyController.h"
#include "appearance/CImageManager.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "appearance/FPPopoverController.h"
#include "editor/CCodeDocument.h"
#include "editor/CDocumentStore.h"
#include "editor/CLineNumTextView.h"
#include "editor/CUITextViewHighlighting.h"
#include "files/CFileFunc.h"
#include "files/COpenFile.h"
#include "foundation/CFunction.h"
#include "foundation/CLanguageManager.h"
#include "foundation/CNotify.h"
#include "foundation/CUseOpForPubFuncs.h"
#include "foundation/CUserOpToFlush.h"
#include "platform/AlertController.h"
#include "platform/Button.h"
#include "platform/Device.h"

#include <QFileInfo>
#include <QTimer>

namespace {
// Turns null by itself when the page is destroyed, so the getter never returns a dangling page.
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

// Passing null also drops the page's registration for flush notices, so the pointer and the
// registration change together.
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
    CUserOpToFlush::registerPage(CUserOpToFlush::Page::EditFile, page, hooks);
}

CEditFileController* CEditFileController::createEditFileController(bool isEdit, const QString& andFilePath)
{
    auto* page = new CEditFileController();
    page->m_IsEditFlag = isEdit;
    page->m_FullPathText = andFilePath;
    // Must come after the edit flag is set, since createTimer starts autosave only on an editable
    // page.
    page->createTimer();
    setEditFileController(page);
    return page;
}

CEditFileController::CEditFileController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForAdShow(CFunction::changeNibName(nibName), parent)
{
    m_Store = new CDocumentStore(this, this);
}

CEditFileController::~CEditFileController()
{
    // The view belongs to the widget tree and may outlive this page, so it must stop calling back
    // here. The pointer is already null when the view went first.
    if (m_TextView)
        m_TextView->setUseDelegate(nullptr);
}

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
    m_Run = makeButton("m_ShowTextButton");
    m_TextView = new CLineNumTextView(content);
    m_TextView->setObjectName(QStringLiteral("m_EnterTextView"));
    m_TextView->setUseDelegate(this);
    connect(m_Latest, &QAbstractButton::clicked, this, [this] { gotoLastest(); });
    connect(m_Next, &QAbstractButton::clicked, this, [this] { gotoNext(); });
    connect(m_Title, &QAbstractButton::clicked, this, [this] { clickTitle(); });
    connect(m_Run, &QAbstractButton::clicked, this, [this] { doShowTextTo(); });
}

void CEditFileController::viewDidLoad()
{
    CBaseViewControllerForAdShow::viewDidLoad();
    m_Title->setTitle(getTitleName());
    m_Title->setTitleElideMode(Qt::ElideRight);
    m_Title->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/down.png"), true));
    m_Latest->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("button/gotoPrivate.png"), true));
    m_Next->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("button/gotoNext.png"), true));
    m_Run->setTitle(editFileText("go"));
    for (platform::Button* button : {m_Latest, m_Title, m_Next, m_Run})
        button->setTitleColor(CSkinManager::getSkinManager()->clickTextColor());
    CReInterface::changeNavigationBarTitleNormal(getTitleName(), m_NavigationItem());
    changeIsEdit();
    setFileContent();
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
    m_Run->setGeometry(width - runWidth, 0, runWidth, barHeight);
    // The title takes what the three buttons leave. On a phone with width 360 the run button
    // starts at 300, the next button at 264, and the title spans 36 to 264, which is 228 wide.
    m_Next->setGeometry(width - runWidth - side, 0, side, barHeight);
    m_Title->setGeometry(side, 0, qMax(0, width - runWidth - 2 * side), barHeight);
    m_TextView->setGeometry(0, barHeight, width, qMax(0, content->height() - barHeight));
}

void CEditFileController::viewDidAppear(bool animated)
{
    CBaseViewControllerForAdShow::viewDidAppear(animated);
    // New word lists call for a refresh of the parser and of colours and fonts, so this branch
    // covers both flags; the other one does the cheaper half alone.
    if (m_IsChangeTextParserUnitList) {
        m_TextView->refreshAllParserUnitList();
        m_TextView->refreshAllTextColorAndFont();
    } else if (m_IsChangeLineTextColorOrFont) {
        m_TextView->refreshAllTextColorAndFont();
    }
    m_IsChangeTextParserUnitList = false;
    m_IsChangeLineTextColorOrFont = false;
    // Another page may have become the current one while this one was covered, so showing again
    // takes the place back.
    setEditFileController(this);
}

void CEditFileController::changeIsEdit()
{
    // Until the file's text has arrived nothing may be typed over it.
    const bool editable = m_IsEditFlag && m_Document && m_Document->isLoaded() && m_Document->isWriteBackSafe();
    // A loaded text that is not marked fit for writing back stays read-only as well.
    m_TextView->setEditable(editable);
}

QString CEditFileController::getTitleName() const
{
    return QFileInfo(m_FullPathText).fileName();
}

QString CEditFileController::getTitlePath() const
{
    return QFileInfo(m_FullPathText).absolutePath();
}

// Replaces the current document with a new one for the path. The store forgets the old document
// before it is scheduled for deletion, and deleteLater keeps the object valid until control is
// back in the event loop.
void CEditFileController::openDocument(const QString& fullPath)
{
    if (m_Document) {
        m_Store->forget(m_Document);
        m_Document->deleteLater();
        m_Document = nullptr;
    }
    m_FullPathText = fullPath;
    m_TextView->setTextFullPath(fullPath);
    // The view is emptied first: the text of another file must never be
    // saved under this path.
    m_TextView->setText(QString());
    // The document reads its text through this guarded pointer, so a view that is already gone
    // gives an empty string instead of a dangling access.
    QPointer<CLineNumTextView> view = m_TextView;
    m_Document = new CCodeDocument(fullPath, m_TextView->getTextView()->document(),
                                   [view] { return view ? view->text() : QString(); }, this);
    // Connected before the load starts, so that each change of the load state updates whether the
    // view can be edited.
    connect(m_Document, &CCodeDocument::loadStateChanged, this, [this] { changeIsEdit(); });
    changeIsEdit();
    loadDocument(m_Document);
}

void CEditFileController::loadDocument(CCodeDocument* document)
{
    m_Store->load(document);
}

void CEditFileController::setFileContent()
{
    if (m_FullPathText.isEmpty())
        return;
    openDocument(m_FullPathText);
}

void CEditFileController::documentDidLoad(CCodeDocument* document, const QString& text, bool writeBack)
{
    // A result for a document that has since been replaced is dropped; otherwise its text would
    // appear under the new file's path.
    if (document != m_Document)
        return;
    // The text goes in before markLoaded, which clears the undo history and the modified flag. In
    // the reverse order, filling the view could make a freshly opened file count as changed.
    m_TextView->setText(text);
    document->markLoaded(writeBack);
    changeIsEdit();
}

void CEditFileController::documentLoadFailed(CCodeDocument* document)
{
    // The user has been told; the empty view stays read-only.
    if (document == m_Document)
        changeIsEdit();
}

// ---- saving ------------------------------------------------------------------

QTimer* CEditFileController::m_Timer() const
{
    return m_Store->autoSaveTimer();
}

void CEditFileController::createTimer()
{
    // A read-only page never starts the timer.
    if (m_IsEditFlag)
        m_Store->startAutoSave(kAutoSaveMs, [this] { doAutoSave(); });
}

void CEditFileController::timerStop()
{
    m_Store->stopAutoSave();
}

bool CEditFileController::doSave()
{
    // The edit flag is tested first, so a read-only page never reaches the store.
    return m_IsEditFlag && m_Store->save(m_Document);
}

bool CEditFileController::doAutoSave()
{
    const bool wrote = doSave();
    // Only a real write is announced, so timer ticks with nothing to save stay silent.
    if (wrote)
        CNotifyController::notify(editFileText("autoSave"));
    return wrote;
}

void CEditFileController::saveTextToFile()
{
    if (!m_Document)
        return;
    // A save the user asks for starts with the error mark cleared; autosave leaves the mark as it
    // is.
    m_Document->setSaveErrorShown(false);
    if (doSave())
        CNotifyController::notify(editFileText("saveSuccess"));
}

void CEditFileController::doChangeText()
{
    // Changes made before the load has finished, such as emptying the view in openDocument, do not
    // count as edits.
    if (m_Document && m_Document->isLoaded())
        m_Document->setModified(true);
}

// ---- leaving -----------------------------------------------------------------

void CEditFileController::askIsSave(int alertType)
{
    // Kept until alertAction reads it to learn which step the question was holding up.
    m_AlertTypeValue = alertType;
    CNotify::notifyWithSureOrCancel(editFileText("isSave"), this);
}

void CEditFileController::gotoBack()
{
    // With unsaved text the page stays for now, and alertAction calls doGotoBack once the answer
    // allows it.
    if (m_IsEditFlag && m_Document && m_Document->canSave()) {
        askIsSave(kEditFileAlertBack);
        return;
    }
    doGotoBack();
}

void CEditFileController::doGotoBack()
{
    CBaseViewControllerForAdShow::gotoBack();
    emit wentBack();
}

// Ends the page's work when it leaves: autosave stops, then the store lets go of the document.
void CEditFileController::gotoBackDoSomething()
{
    CBaseViewControllerForAdShow::gotoBackDoSomething();
    timerStop();
    if (m_Document)
        m_Store->forget(m_Document);
    // A newer page may already hold the place of the current one, and its registration must
    // survive this page's leaving.
    if (g_EditFilePage == this)
        setEditFileController(nullptr);
}

void CEditFileController::alertAction(platform::AlertController*, qint64 clickedButtonAtIndex)
{
    const int type = m_AlertTypeValue;
    // Reset before anything else, so that each question is acted on once and an early return
    // leaves none pending.
    m_AlertTypeValue = kEditFileNoAlert;
    if (type != kEditFileAlertBack && type != kEditFileAlertChoose)
        return;
    // Button 0 saves and any other button gives the changes up. doSave also returns false when
    // there was nothing to write, so canSave is asked again to tell a failed write from that case.
    if (clickedButtonAtIndex == 0) {
        m_Document->setSaveErrorShown(false);
        // A failed save keeps the text and the page: the question comes
        // again on the next try.
        if (!doSave() && m_Document->canSave())
            return;
    } else {
        // Only the flag is cleared; the text stays in the view until the page goes or another file
        // is opened.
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
    // A folder that gives no list counts as empty, which makes the previous and next buttons
    // switch themselves off when clicked.
    return CFileFunc::getOneFullPathFiles(getTitlePath(), COpenFile::getFileTxtExtension()).value_or(QStringList());
}

void CEditFileController::chooseOneFullPath(const QString& fullPath, bool flesh)
{
    // The last canSave is asked after the save attempt: if it still holds, the write failed and
    // the switch is called off.
    if (m_Document && m_Document->canSave() && !doAutoSave() && m_Document->canSave())
        return; // the changed text could not be written: it stays on screen
    openDocument(fullPath);
    m_Title->setTitle(getTitleName());
    CReInterface::changeNavigationBarTitleNormal(getTitleName(), m_NavigationItem());
    // Callers passing false set the two buttons themselves, as gotoLastest and gotoNext do from
    // the position in the list.
    if (flesh) {
        m_Latest->setEnabled(true);
        m_Next->setEnabled(true);
    }
}

void CEditFileController::gotoLastest()
{
    const QStringList names = theFileNames();
    // The list is read anew on each click, so the position fits the folder as it is now. From
    // index 2 the file at 1 opens and the button stays on; from index 1 the file at 0 opens and it
    // goes off. A file not in the list gives -1 and also switches it off.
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
        // Tests whether a file follows the one just opened at i + 1. With four names, going on
        // from index 1 gives 3 < 4 and the button stays on; from index 2 it gives 4 < 4 and it
        // goes off.
        m_Next->setEnabled(i + 2 < names.size());
        m_Latest->setEnabled(true);
    } else {
        m_Next->setEnabled(false);
    }
}

void CEditFileController::clickTitle()
{
    // Choosing another file would replace the text, so unsaved changes are asked about before the
    // list opens.
    if (m_IsEditFlag && m_Document && m_Document->canSave()) {
        askIsSave(kEditFileAlertChoose);
        return;
    }
    showFileList();
}

void CEditFileController::showFileList()
{
    m_Popover = FPPopoverController::createPopoverControlerAndShow(theFileNames(), getTitlePath(), m_Title, this);
}

std::optional<platform::IndexPath> CEditFileController::countIndexPath(const QStringList& names)
{
    const qsizetype row = names.indexOf(getTitleName());
    // The open file may be missing from the names, and then there is no row to point at.
    if (row < 0)
        return std::nullopt;
    return platform::IndexPath{0, int(row)};
}

void CEditFileController::presentedNewPopoverController(FPPopoverController*, FPPopoverController*)
{
    m_Title->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/up.png"), true));
}

void CEditFileController::popoverControllerDidDismissPopoverForFP(FPPopoverController*)
{
    m_Title->setImage(CImageManager::getOrCreatePubColorImage(QStringLiteral("node/down.png"), true));
}

void CEditFileController::doShowTextTo()
{
    // Changes are written before the run, but the run takes its text straight from the view, so a
    // save that fails or has nothing to write does not hold it up.
    if (m_IsEditFlag)
        doSave();
    CUseOpForPubFuncs::showTheTextToSomeWhere(m_TextView->text(), this, m_FullPathText);
}
