/*
 * Shows a table with one single-row section per text key and turns a tapped row back into its key
 * by comparing texts, so rows and lookup must be in the same language. Built-in material opens
 * directly, web rows open a page, and the user's three guarded folders pass through the lock: the
 * wanted folder is stored first and opened by showNeedControllers, either at once or after the key
 * was checked. The popup menu is built on demand and thrown away whenever its texts or colours may
 * be out of date.
 */
#include "tools/CLearnController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CPopupPanelRightView.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "editor/screens/CTextEditController.h"
#include "files/screens/GIAccordionViewController2.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CLockUseOp.h"
#include "foundation/ui/CNotifyForDoSetting.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/core/Bundle.h"
#include "platform/widgets/NavigationBar.h"

#include <QHash>
#include <QImage>
#include <QWidget>

#include <iterator>

namespace {

QString learnText(const QString& key)
{
    return CLanguageManager::getGlobalValueByKey(key);
}

// The keys in the order a tapped row's text is compared with them.
const QStringList& learnMatchOrder()
{
    // The first match wins: if two keys have the same text in some language, the earlier one here
    // decides what the row does. A key in rowKeys but not here gives a row that does nothing.
    static const QStringList keys = {"systemLearn", "englishTutorial", "iCloudFile", "myCode", "copyLearn",
                                     "other",       "codeModel",       "moreApps",   "inbox2", "standLib",
                                     "jptj",        "aicodes",         "helpword"};
    return keys;
}

// The position is the index that buttonClickIndex switches on, so a change of order here needs the
// same change there.
const char* const kLearnMenuKeys[] = {"shareApp", "newFunctions", "moreApps", "scanBarCode", "generalBarCode"};

} // namespace

CLearnController::CLearnController(const QString& nibName, QObject* parent)
    : CBaseMainControllerForGroupTableView(
          CFunction::changeNibName(nibName.isEmpty() ? QStringLiteral("CLearnController") : nibName), parent)
{
    m_IsShowButton = false;
    m_IsAddGestureForClose = false;
}

CLearnController::~CLearnController()
{
    closePopMenuRightView();
}

CNavigationController* CLearnController::createLearnController()
{
    auto* c = new CLearnController;
    CControllerManager::setLearnController(c);
    auto* nav = new CNavigationController(c);
    nav->setNavigationBarHidden(true);
    return nav;
}

QStringList CLearnController::rowKeys()
{
    QStringList keys = {"systemLearn", "englishTutorial", "iCloudFile", "myCode", "copyLearn",
                        "other",       "codeModel",       "moreApps",   "jptj",   "aicodes",
                        "helpword",    "inbox2",          "standLib"};
    // Without the folder the later rows move up by one: "myCode" is section 3 with it and section
    // 2 without.
    if (CFunction::getIcloundPath().isEmpty())
        keys.removeOne(QStringLiteral("iCloudFile"));
    return keys;
}

void CLearnController::initData()
{
    // Runs again on a language change, so the old rows have to go first. Each text is wrapped in a
    // list of its own, which makes it a section with one row.
    m_Values.clear();
    for (const QString& key : rowKeys())
        m_Values << QStringList{learnText(key)};
}

// ---- the tools menu ------------------------------------------------------------

CPopupPanelRightView* CLearnController::getPopMenuRightView()
{
    // m_Menu is a QPointer and turns null when the menu is deleted, so the next call builds a new
    // one with the texts of the current language.
    if (!m_Menu) {
        QStringList names;
        for (const char* key : kLearnMenuKeys)
            names << learnText(QString::fromLatin1(key));
        m_Menu = CPopupPanelRightView::createPopupPanelRightView(names, this);
    }
    return m_Menu.data();
}

void CLearnController::closePopMenuRightView()
{
    CPopupPanelViewBase::closeHeld(m_Menu);
}

void CLearnController::closePopupPanelView()
{
    closePopMenuRightView();
}

void CLearnController::startOperation()
{
    CPopupPanelRightView* menu = getPopMenuRightView();
    // setParent hides a widget, so show has to come after it; raise then puts the menu above the
    // view's other children.
    menu->setParent(view());
    menu->setGeometry(view()->rect());
    menu->show();
    menu->raise();
}

void CLearnController::buttonClickIndex(int index, platform::Button*)
{
    switch (index) {
    case 0:
        CUseOpForPubFuncs::shareImage(QImage(), QString(), this, view());
        break;
    case 1:
        CUseOpForPubFuncs::showNewFuncsController(this);
        break;
    case 2:
        CUseOpForPubFuncs::showWebViewPopController(this, CGlobals::getGlobals()->getMainUrl());
        break;
    case 3:
        CUseOpForPubFuncs::showScanBarCodeController(this);
        break;
    case 4:
        CUseOpForPubFuncs::showGeneralQrCodeController(QString(), this);
        break;
    default:
        break;
    }
    // Runs after the action for every index, also one without a case.
    closePopMenuRightView();
}

// ---- building and showing --------------------------------------------------------

void CLearnController::loadView()
{
    // Fills the rows first, so they are there if the table asks for them while it is being built.
    initData();
    CBaseMainControllerForGroupTableView::loadView();
    m_OperationItem = new platform::BarButtonItem(this);
}

void CLearnController::setTitleAndBar()
{
    CReInterface::changeNavigationBarTitleNormal(learnText(QStringLiteral("learn")), m_NavigationItem());
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_OperationItem, QStringLiteral("▼"),
                                                           [this] { startOperation(); });
    // The item may have no custom view, and then there is no tooltip.
    if (QWidget* button = m_OperationItem->customView())
        button->setToolTip(learnText(QStringLiteral("menu")));
    m_NavigationItem()->setLeftBarButtonItem(nullptr);
    m_NavigationItem()->setRightBarButtonItem(m_OperationItem);
}

void CLearnController::viewDidLoad()
{
    CBaseMainControllerForGroupTableView::viewDidLoad();
    setTitleAndBar();
    m_TableView()->reloadData();
}

void CLearnController::willAnimateRotationToInterfaceOrientation(platform::InterfaceOrientation orientation,
                                                                 double duration)
{
    CBaseMainControllerForGroupTableView::willAnimateRotationToInterfaceOrientation(orientation, duration);
    if (m_Menu)
        m_Menu->changeBackImage();
}

// The texts are renewed even before the view exists. The menu is closed because its names were
// fixed when it was made. The rest needs a loaded view: until loadView has run, m_OperationItem is
// null and setTitleAndBar would use it.
void CLearnController::changeLanguage()
{
    CBaseMainControllerForGroupTableView::changeLanguage();
    initData();
    closePopMenuRightView();
    if (!isViewLoaded())
        return;
    setTitleAndBar();
    m_TableView()->reloadData();
}

void CLearnController::changeTextColor()
{
    CBaseMainControllerForGroupTableView::changeTextColor();
    closePopMenuRightView();
    if (!isViewLoaded())
        return;
    // The texts stay the same; reloading makes cellForRowAtIndexPath fetch the marker colour
    // again.
    m_TableView()->reloadData();
    changeTableSeparatorLine();
    setTitleAndBar();
}

int CLearnController::numberOfSectionsInTableView(platform::TableView*)
{
    return int(m_Values.size());
}

int CLearnController::numberOfRowsInSection(platform::TableView*, int section)
{
    // value() gives an empty list for a section out of range, so the count is then 0.
    return int(m_Values.value(section).size());
}

void CLearnController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                             platform::TableViewCell& cell)
{
    CMyUseCell row;
    row.flushMyCellDo();
    row.setMarker(CSkinManager::getSkinManager()->cellPointcolor());
    row.text = m_Values.value(indexPath.section).value(indexPath.row);
    cell = row;
}

void CLearnController::didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    didClickOneCellDoForFile(indexPath);
    tableView->deselectRowAtIndexPath(indexPath);
}

// ---- performing rows -------------------------------------------------------------

QString CLearnController::webRowUrl(const QString& key)
{
    static const QHash<QString, QString> infoKeys = {{QStringLiteral("jptj"), QStringLiteral("TarnvelFeaturedUrl")},
                                                     {QStringLiteral("aicodes"), QStringLiteral("TarnvelCodeGalleryUrl")},
                                                     {QStringLiteral("helpword"), QStringLiteral("TarnvelHelpUrl")}};
    // A key outside the table gives an empty address, and the bundle is not asked.
    const QString infoKey = infoKeys.value(key);
    return infoKey.isEmpty() ? QString() : platform::Bundle::infoValue(infoKey).toString();
}

// Callers pass false for both flags for the built-in books, tutorials and library, and true for
// the user's own folders.
void CLearnController::pushBrowser(const QString& fullPath, bool isEdit, bool isEditText)
{
    CEffectManager::presentViewControllerEffectPush(
        GIAccordionViewController2::createAccordionViewController2(fullPath, isEdit, isEditText), this);
}

// Works from the row's text, not its section number, because the numbers shift when the iCloud row
// is absent. An index out of range gives an empty text and ends here; a text that matches no key
// does nothing.
void CLearnController::didClickOneCellDoForFile(const platform::IndexPath& indexPath)
{
    const QString text = m_Values.value(indexPath.section).value(indexPath.row);
    if (text.isEmpty())
        return;
    QString key;
    for (const QString& candidate : learnMatchOrder()) {
        if (learnText(candidate) == text) {
            key = candidate;
            break;
        }
    }
    if (key == QLatin1String("systemLearn")) {
        pushBrowser(CFunction::getSysBookFullPath(), false, false);
    } else if (key == QLatin1String("englishTutorial")) {
        pushBrowser(CFunction::getSysTutorialFullPath(), false, false);
    } else if (key == QLatin1String("iCloudFile")) {
        // Asked again at the tap, since the folder may have gone after the rows were built; the
        // user then gets a note instead.
        const QString cloud = CFunction::getIcloundPath();
        if (!cloud.isEmpty())
            pushBrowser(cloud, true, true);
        else
            CNotifyForDoSetting::doNotifyForSetting(learnText(QStringLiteral("iCloudOpenNote")));
    } else if (key == QLatin1String("myCode")) {
        openGuardedFolder(NeedMyCode);
    } else if (key == QLatin1String("copyLearn")) {
        openGuardedFolder(NeedCopyLearn);
    } else if (key == QLatin1String("other")) {
        openGuardedFolder(NeedOther);
    } else if (key == QLatin1String("codeModel")) {
        // Without a text editor the tap does nothing.
        if (CTextEditController* editor = CControllerManager::getTextEditController())
            editor->changeOneFullPath(text, true);
    } else if (key == QLatin1String("moreApps")) {
        CUseOpForPubFuncs::showWebViewPopController(this, CGlobals::getGlobals()->getMainUrl());
    } else if (key == QLatin1String("inbox2")) {
        CUseOpForPubFuncs::showFileSystem(CFunction::getDocumentsSaveInBox(), true, false, this, QString(), [] {});
    } else if (key == QLatin1String("standLib")) {
        pushBrowser(CFunction::getScriptLibPath(), false, false);
    } else if (!key.isEmpty()) {
        // Only "jptj", "aicodes" and "helpword" get this far, the same three that webRowUrl knows.
        // A new key without a branch of its own would arrive here with an empty address.
        CUseOpForPubFuncs::showWebViewPopController(this, webRowUrl(key));
    }
}

void CLearnController::openGuardedFolder(int folder)
{
    // Stored before the lock is asked, because finishOneKey is not told which folder is meant and
    // showNeedControllers reads it from here.
    m_PendingFolder = folder;
    bool shown = false;
    if (folder == NeedCopyLearn)
        shown = CLockUseOp::showEnterLockControllerForOpenMyLearn(true, this);
    else if (folder == NeedMyCode)
        shown = CLockUseOp::showEnterLockControllerForOpenMyCode(true, this);
    else
        shown = CLockUseOp::showEnterLockControllerForOpenMyFile(true, this);
    // No lock screen appeared, so no key will come and the folder opens now. Otherwise it waits
    // for finishOneKey.
    if (!shown)
        showNeedControllers();
}

void CLearnController::finishOneKey(const QString& key, DrawPatternLockViewController* controller)
{
    // The folder is looked up when the callback runs, so it is the one requested last.
    CLockUseOp::checkPassWord(key, this, controller, [this] { showNeedControllers(); });
}

// Another guarded folder needs a path here and a choice of lock in openGuardedFolder, which sends
// any value it does not name to the lock for "my file".
void CLearnController::showNeedControllers()
{
    switch (m_PendingFolder) {
    case NeedCopyLearn:
        pushBrowser(CFunction::getSaveGroupPath(QStringLiteral("book")), true, true);
        break;
    case NeedMyCode:
        pushBrowser(CFunction::getSaveGroupPath(QStringLiteral("script")), true, true);
        break;
    case NeedOther:
        pushBrowser(CFunction::getSaveOtherFilesPath(), true, true);
        break;
    default:
        break;
    }
}
