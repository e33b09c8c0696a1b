/*
 * Builds the settings list from a fixed table of text keys and turns taps and switches into stored
 * settings or opened pages. A row is known by its key: titles, switches and openRow all start from
 * it. The switches are not part of the cells but widgets laid over the list, so they must be
 * placed again when it scrolls, resizes or reloads. Their states are read from CGlobals and
 * written back when they are toggled. The reset only asks at first; alertAction does the work
 * after the answer.
 */
#include "foundation/shell/CSetControllerBase.h"

#include "appearance/CImageManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CNotifyController.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "appearance/HSCButton.h"
#include "foundation/shell/CControllerManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CLockUseOp.h"
#include "foundation/shell/CMainController.h"
#include "foundation/ui/CNotify.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUseOpForDoSomeThing.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "foundation/shell/CUseOpForSendMail.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/core/Bundle.h"
#include "platform/core/Device.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/Switch.h"

#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QUrl>

namespace {

QString setText(const QString& key)
{
    return CLanguageManager::getGlobalValueByKey(key);
}

QString setText(const char* key)
{
    return setText(QString::fromLatin1(key));
}

} // namespace

CSetControllerBase::CSetControllerBase(const QString& nibName, QObject* parent)
    : CBaseMainControllerForGroupTableView(nibName, parent)
{
}

const QList<QStringList>& CSetControllerBase::rowKeys()
{
    // The place in this table is the row's section and index, and the string is both its text key
    // and its identity. A new key needs an entry in switchForKey or a branch in openRow, or a tap
    // on its row opens nothing.
    static const QList<QStringList> keys = {
        {"autocomplete", "usekokeyboard", "signAutoComplete", "help", "passWord"},
        {"dressPersonality", "tarbarsetting", "interfaceChangeEffectUseGes", "interfaceChangeEffect",
         "chooseEffectIcon", "hideTopButton", "useRandomColor"},
        {"language", "voice", "Shortcutsymbols"},
        {"makeScore", "propose"},
        {"recommend", "persongo", "light", "counter", "md5"},
        {"vedioHelp", "moreApps", "about"},
    };
    return keys;
}

const QStringList& CSetControllerBase::headerKeys()
{
    // One entry for each of the six sections of rowKeys, in the same order. An empty entry means a
    // section without a header title.
    static const QStringList keys = {"usefull", "effect", "", "other2", "", ""};
    return keys;
}

QString CSetControllerBase::rowKey(const platform::IndexPath& indexPath)
{
    // Out of range, value() gives an empty result at both levels, so a wrong path yields an empty
    // key that matches no switch and no page.
    return rowKeys().value(indexPath.section).value(indexPath.row);
}

platform::IndexPath CSetControllerBase::indexPathForKey(const QString& key)
{
    const QList<QStringList>& keys = rowKeys();
    for (int s = 0; s < keys.size(); ++s) {
        // For "voice" this returns section 2, row 1.
        if (const qsizetype r = keys[s].indexOf(key); r >= 0)
            return {s, int(r)};
    }
    // The mark for an unknown key; rowKey turns it back into an empty string.
    return {-1, -1};
}

void CSetControllerBase::initData()
{
    // The titles are stored already translated, so a change of language has to rebuild them before
    // the table reloads.
    m_Values.clear();
    for (const QStringList& section : rowKeys()) {
        QStringList titles;
        for (const QString& key : section)
            titles << setText(key);
        m_Values << titles;
    }
}

// ---- building and showing --------------------------------------------------------

platform::Switch* CSetControllerBase::makeSwitch(const char* name,
                                                 void (CSetControllerBase::*action)(platform::Switch*))
{
    // The viewport is the parent, so the switches use the same coordinates as the row rectangles
    // in placeSwitches and are clipped with the list.
    auto* s = new platform::Switch(m_TableView()->viewport());
    s->setObjectName(QString::fromLatin1(name));
    s->setOnTintColor(CSkinManager::getSkinManager()->textEdgeColor());
    // toggled reports a change of state however it came about, unlike clicked, so a setOn in code
    // may reach the action too.
    connect(s, &QAbstractButton::toggled, this, [this, s, action] { (this->*action)(s); });
    return s;
}

void CSetControllerBase::loadView()
{
    // The titles come before the base's loadView, since the table takes its counts and texts from
    // m_Values. The switches come after it, since they need the table's viewport.
    initData();
    CBaseMainControllerForGroupTableView::loadView();
    m_AutoComplete = makeSwitch("m_IsNeedAutoComplete", &CSetControllerBase::changeIsNeedAutoCompleteSwich);
    m_KOKeyBoard = makeSwitch("m_IsNeedKOKeyBoard", &CSetControllerBase::changeIsNeedKOKeyboardSwich);
    m_SignAutoComplete =
        makeSwitch("m_IsNeedSignAutoComplete", &CSetControllerBase::changeIsNeedSignAutoCompleteSwich);
    m_Help = makeSwitch("m_IsOpenHelp", &CSetControllerBase::changeIsNeedHelpSwich);
    m_Gesture =
        makeSwitch("m_IsUseGestureToChangeInterface", &CSetControllerBase::changeIsUseGestureToChangeInterface);
    m_TopButton = makeSwitch("m_IsNeedTopButton", &CSetControllerBase::changeIsNeedTopButtonSwitch);
    m_RandomColor = makeSwitch("m_RandomColorSwitch", &CSetControllerBase::changeIsNeedRandomColorSwitch);
    connect(m_TableView(), &platform::TableView::didScroll, this, [this] { placeSwitches(); });
    // The list is sized after the screen's own layout pass, the first time
    // when it is first shown.
    m_SwitchRows = m_TableView()->viewport();
    m_SwitchRows->installEventFilter(this);
    m_ResetItem = new platform::BarButtonItem(this);
    m_LockItem = new platform::BarButtonItem(this);
}

void CSetControllerBase::viewDidLoad()
{
    CBaseMainControllerForGroupTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(setText("setTitle"), m_NavigationItem());
    changeResetItem();
    changeSetLockButtonImage();
    m_NavigationItem()->setLeftBarButtonItem(m_ResetItem);
    m_NavigationItem()->setRightBarButtonItem(m_LockItem);
    // The switches must exist by now: apart from changeIsNeedHelp, these methods use their
    // pointers unchecked.
    changeIsNeedAutoComplete();
    changeIsNeedSignAutoComplete();
    changeIsNeedHelp();
    changeIsNeedKOKeyBoard();
    changeIsNeedTopButton();
    changeIsNeedRandomColor();
    setIsUseGestureToChangeInterface();
    m_TableView()->reloadData();
    // Placed after the reload, because the positions are taken from the row rectangles.
    placeSwitches();
}

void CSetControllerBase::viewWillAppear(bool animated)
{
    CBaseMainControllerForGroupTableView::viewWillAppear(animated);
    // The image is read from the setting again, so a change made while this screen was hidden
    // shows up.
    changeSetLockButtonImage();
    placeSwitches();
}

void CSetControllerBase::viewWillLayoutSubviews()
{
    CBaseMainControllerForGroupTableView::viewWillLayoutSubviews();
    placeSwitches();
}

// Null stands for a row without a switch. The cell style, the tap handling and the placing all
// rely on this one answer to tell the two kinds of row apart.
platform::Switch* CSetControllerBase::switchForKey(const QString& key) const
{
    const std::pair<const char*, platform::Switch*> rows[] = {
        {"autocomplete", m_AutoComplete},   {"usekokeyboard", m_KOKeyBoard},
        {"signAutoComplete", m_SignAutoComplete}, {"help", m_Help},
        {"interfaceChangeEffectUseGes", m_Gesture}, {"hideTopButton", m_TopButton},
        {"useRandomColor", m_RandomColor},
    };
    for (const auto& [rowName, onOff] : rows) {
        if (key == QLatin1String(rowName))
            return onOff;
    }
    return nullptr;
}

bool CSetControllerBase::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only watches: the event still goes on to the base and is not consumed here.
    if (watched == m_SwitchRows && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeSwitchesSoon();
    return CBaseMainControllerForGroupTableView::eventFilter(watched, event);
}

void CSetControllerBase::placeSwitchesSoon()
{
    // Joins several events into one placing. When a Show and two Resizes arrive in a row, the
    // first queues the call and the other two return here.
    if (m_PlacingSoon)
        return;
    m_PlacingSoon = true;
    // Queued, so that the placing runs after the current event has been handled. With this screen
    // as the context object, the call is dropped if the screen is destroyed first.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the placing, so an event raised during it can queue another pass.
        m_PlacingSoon = false;
        placeSwitches();
    }, Qt::QueuedConnection);
}

// Each switch sits at the right end of its row, over the painted cell.
void CSetControllerBase::placeSwitches()
{
    // m_SwitchRows is set late in loadView, so a scroll reported before that does nothing.
    if (!m_TableView() || !m_SwitchRows)
        return;
    const QRect visible = m_TableView()->viewport()->rect();
    const QList<QStringList>& keys = rowKeys();
    for (int s = 0; s < keys.size(); ++s) {
        for (int r = 0; r < keys[s].size(); ++r) {
            platform::Switch* onOff = switchForKey(keys[s][r]);
            if (!onOff)
                continue;
            const QRect row = m_TableView()->rectForRowAtIndexPath({s, r});
            // A row fully out of view hides its switch; one that is partly visible keeps it.
            if (!row.isValid() || !row.intersects(visible)) {
                onOff->hide();
                continue;
            }
            const QSize size = onOff->sizeHint();
            // Example: a row at x 0, y 100, 320 wide and 44 high, with a switch of 50 by 30.
            // right() is 319, which gives x = 319 - 15 - 50 = 254; the centre is at 121, which
            // gives y = 121 - 15 = 106.
            onOff->setGeometry(row.right() - 15 - size.width(), row.center().y() - size.height() / 2, size.width(),
                               size.height());
            onOff->show();
            // Keeps the switch above the other children of the viewport.
            onOff->raise();
        }
    }
}

void CSetControllerBase::changeResetItem()
{
    // The same item is styled again at each call, so this can be repeated after a change of
    // language or colours.
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_ResetItem, setText("reSet"),
                                                           [this] { allSetChangeToNormal(); });
}

void CSetControllerBase::changeSetLockButtonImage()
{
    // The image shows the present state and the tooltip the action: while rotation is allowed, the
    // image is the open lock and the text is "lockRotation".
    const QString name = CGlobals::getGlobals()->getAutoRotate() ? QStringLiteral("node/unlock.png")
                                                                 : QStringLiteral("node/lock.png");
    CReInterface::changeBarBorderButtonItemWithImage(m_LockItem, CImageManager::getOrCreatePubImage(name, false),
                                                     [this] { changeSetLockButton(); });
    // An item without a widget just goes without the tooltip.
    if (QWidget* button = m_LockItem->widget())
        button->setToolTip(setText(CGlobals::getGlobals()->getAutoRotate() ? "lockRotation" : "unlockRotation"));
}

void CSetControllerBase::changeSetLockButton()
{
    CGlobals* g = CGlobals::getGlobals();
    // Flipped before the button is refreshed, since image and tooltip are derived from the
    // setting.
    g->setAutoRotate(!g->getAutoRotate());
    changeSetLockButtonImage();
}

// ---- table -----------------------------------------------------------------------

int CSetControllerBase::numberOfSectionsInTableView(platform::TableView*)
{
    return int(m_Values.size());
}

int CSetControllerBase::numberOfRowsInSection(platform::TableView*, int section)
{
    return int(m_Values.value(section).size());
}

void CSetControllerBase::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                               platform::TableViewCell& cell)
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    CMyUseCell row;
    row.flushMyCellDo();
    if (switchForKey(rowKey(indexPath)))
        row.setSwitchRow();
    // Rows are numbered through the sections, so each keeps a colour of its own.
    int number = indexPath.row;
    // Example: for section 2, row 1 the sections before hold 5 and 7 rows, so the number is 5 + 7
    // + 1 = 13.
    for (int s = 0; s < indexPath.section; ++s)
        number += int(m_Values.value(s).size());
    row.setMarker(skin->cellPointcolor(number));
    row.text = m_Values.value(indexPath.section).value(indexPath.row);
    cell = row;
}

QWidget* CSetControllerBase::viewForHeaderInSection(platform::TableView*, int section)
{
    const QString key = headerKeys().value(section);
    // heightForHeaderInSection tests the same key, so a section without a title view also gets the
    // plain height.
    return key.isEmpty() ? nullptr : CReInterface::getSectionView(setText(key));
}

qreal CSetControllerBase::heightForHeaderInSection(platform::TableView* tableView, int section)
{
    if (headerKeys().value(section).isEmpty())
        return countHeadSectionHeight(tableView, section);
    // A titled header starts from 20, or 30 on a pad, and grows with the text size of the skin.
    return (platform::Device::isPad() ? 30 : 20) + CSkinManager::addTheHeightUseTextSizeForTableSection();
}

qreal CSetControllerBase::heightForFooterInSection(platform::TableView*, int section)
{
    // Sections 0 and 2 get a real gap below them: 16 and 15, or 31 and 30 on a pad. The others
    // keep a footer of 1.
    if (section != 0 && section != 2)
        return 1;
    const qreal h = platform::Device::isPad() ? 30 : 15;
    return section == 0 ? h + 1 : h;
}

void CSetControllerBase::didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    const QString key = rowKey(indexPath);
    // A tap on the cell of a switch row opens nothing; the setting changes through the switch
    // itself.
    if (switchForKey(key))
        return;
    openRow(key);
    tableView->deselectRowAtIndexPath(indexPath);
}

// The keys must match those in rowKeys letter for letter, odd spellings included. An unknown key
// runs through all the branches without effect.
void CSetControllerBase::openRow(const QString& key)
{
    if (key == QLatin1String("passWord")) {
        // With no password set, the lock page opens directly. Otherwise the lock screen comes
        // first, and finishOneKey opens the page once the drawn pattern has been checked.
        if (getPassword().isEmpty())
            openPasswordSetController();
        else
            CLockUseOp::showEnterLockController(true, this);
    } else if (key == QLatin1String("dressPersonality")) {
        CUseOpForPubFuncs::showThemeController(this);
    } else if (key == QLatin1String("tarbarsetting")) {
        CUseOpForPubFuncs::showInterfaceSetController(this);
    } else if (key == QLatin1String("interfaceChangeEffect")) {
        CUseOpForPubFuncs::showInterfaceChangeEffectController(this);
    } else if (key == QLatin1String("chooseEffectIcon")) {
        CUseOpForPubFuncs::showChooseEffectIconController(this);
    } else if (key == QLatin1String("language")) {
        CUseOpForPubFuncs::showLanguangController(this);
    } else if (key == QLatin1String("voice")) {
        CUseOpForPubFuncs::showVoiceController(this);
    } else if (key == QLatin1String("Shortcutsymbols")) {
        CUseOpForPubFuncs::showKoKeyEditController(this);
    } else if (key == QLatin1String("propose")) {
        CUseOpForSendMail::showMailCompose(setText("propose"), {CUseOpForSendMail::authorMailAddress()}, {}, {},
                                           QString(), false, this);
    } else if (key == QLatin1String("makeScore")) {
        CUseOpForDoSomeThing::useToMakeScore(this);
    } else if (key == QLatin1String("recommend")) {
        CUseOpForPubFuncs::showMyAppController(this);
    } else if (key == QLatin1String("persongo")) {
        CUseOpForPubFuncs::showFileSystem(CFunction::getSysArticleFullPath(), false, false, this);
    } else if (key == QLatin1String("light")) {
        CUseOpForPubFuncs::showLightController(this);
    } else if (key == QLatin1String("counter")) {
        CUseOpForPubFuncs::showCounterController(this);
    } else if (key == QLatin1String("md5")) {
        CUseOpForPubFuncs::showYourNameController(this);
    } else if (key == QLatin1String("vedioHelp")) {
        CUseOpForPubFuncs::showWebViewPopController(this, vedioHelpUrl());
    } else if (key == QLatin1String("moreApps")) {
        CUseOpForPubFuncs::showWebViewPopController(this, CGlobals::getGlobals()->getMainUrl());
    } else if (key == QLatin1String("about")) {
        CUseOpForPubFuncs::showAboutController(this);
    }
}

QString CSetControllerBase::vedioHelpUrl()
{
    // The address is read from the bundle's information; a value that is no text gives an empty
    // string or its text form.
    return platform::Bundle::infoValue(QStringLiteral("TarnvelHelpVideoUrl")).toString();
}

void CSetControllerBase::openPasswordSetController()
{
    CUseOpForPubFuncs::showSetPassWordController(this);
}

void CSetControllerBase::finishOneKey(const QString& key, DrawPatternLockViewController* controller)
{
    QPointer<CSetControllerBase> self(this);
    // CLockUseOp does the comparing, and the page opens only from its callback. The guarded
    // pointer covers a screen that has gone before the callback runs.
    CLockUseOp::checkPassWord(key, this, controller, [self] {
        if (self)
            self->openPasswordSetController();
    });
}

QString CSetControllerBase::getPassword() const
{
    return CGlobals::getGlobals()->getPassword();
}

// ---- switches ----------------------------------------------------------------------

void CSetControllerBase::changeIsNeedAutoComplete()
{
    // This group copies stored settings into the switches. The methods with "Swich" or "Switch" in
    // their names go the other way.
    m_AutoComplete->setOn(CGlobals::getGlobals()->getIsUseAutoComplete());
}

void CSetControllerBase::changeIsNeedSignAutoComplete()
{
    m_SignAutoComplete->setOn(CGlobals::getGlobals()->getIsUseSignAutoComplete());
}

void CSetControllerBase::changeIsNeedHelp()
{
    // Unlike its neighbours, this one may be called before loadView has made the switch.
    if (m_Help)
        m_Help->setOn(CGlobals::getGlobals()->getIsHelp());
}

void CSetControllerBase::changeIsNeedKOKeyBoard()
{
    m_KOKeyBoard->setOn(CGlobals::getGlobals()->getIsUseKOKeyboard());
}

void CSetControllerBase::changeIsNeedTopButton()
{
    m_TopButton->setOn(CGlobals::getGlobals()->getIsNeedTopButton());
}

void CSetControllerBase::changeIsNeedRandomColor()
{
    m_RandomColor->setOn(CGlobals::getGlobals()->getIsNeedRandomColor());
}

void CSetControllerBase::setIsUseGestureToChangeInterface()
{
    m_Gesture->setOn(CGlobals::getGlobals()->getIsUseGestureForEffect());
}

void CSetControllerBase::changeIsNeedAutoCompleteSwich(platform::Switch* sender)
{
    CGlobals::getGlobals()->setIsUseAutoComplete(sender->isChecked());
}

void CSetControllerBase::changeIsNeedSignAutoCompleteSwich(platform::Switch* sender)
{
    CGlobals::getGlobals()->setIsUseSignAutoComplete(sender->isChecked());
}

void CSetControllerBase::changeIsNeedHelpSwich(platform::Switch* sender)
{
    CGlobals::getGlobals()->setIsNeedHelp(sender->isChecked(), true);
}

void CSetControllerBase::changeIsNeedKOKeyboardSwich(platform::Switch* sender)
{
    // Stored before the flush, so code that reads the setting during the flush finds the new
    // value.
    CGlobals::getGlobals()->setIsUseKOKeyboard(sender->isChecked());
    CUserOpToFlush::flushTheKOKeyBoardIsShow();
}

void CSetControllerBase::changeIsNeedTopButtonSwitch(platform::Switch* sender)
{
    CGlobals::getGlobals()->setIsNeedTopButton(sender->isChecked());
    showOrHideTopButton();
}

void CSetControllerBase::changeIsNeedRandomColorSwitch(platform::Switch* sender)
{
    // The same order as for the keyboard: first the setting, then the broadcast of the colours.
    CGlobals::getGlobals()->setIsNeedRandomColor(sender->isChecked());
    CUserOpToFlush::flushTextColor();
}

void CSetControllerBase::changeIsUseGestureToChangeInterface(platform::Switch* sender)
{
    const bool on = sender->isChecked();
    CGlobals::getGlobals()->setIsUseGestureForEffect(on, true);
    // The two directions differ in reach: switching on passes this screen along, while switching
    // off passes null instead of a single screen.
    if (on)
        CUserOpToFlush::flushChangeInterfaceAnimation(false, this);
    else
        CUserOpToFlush::clearChangeInterfaceGestures(nullptr);
}

// ---- reset -------------------------------------------------------------------------

void CSetControllerBase::allSetChangeToNormal()
{
    // Nothing is reset yet; the answer arrives in alertAction, where button 0 means yes.
    CNotify::notifyWithSureOrCancel(setText("judgeReSet"), this);
}

void CSetControllerBase::removeAllSaveFiles()
{
    // A file that cannot be removed stays; the reset goes on.
    const QString tabs = CFunction::getDocumentsFullPath(QStringLiteral("globaltabbars.plist"));
    // A missing file is normal and leaves nothing to do.
    if (QFile::exists(tabs))
        QFile::remove(tabs);
    const QString back = CFunction::getSaveImagePath(CFunction::changeBackImage());
    if (QFile::exists(back))
        QFile::remove(back);
}

void CSetControllerBase::changeBackImageResult()
{
    CUserOpToFlush::flushBackView();
}

void CSetControllerBase::alertAction(platform::AlertController*, qint64 clickedButtonAtIndex)
{
    // Any button other than the first leaves all settings as they are.
    if (clickedButtonAtIndex != 0)
        return;
    CGlobals* g = CGlobals::getGlobals();
    // The files go before the refreshes below, so a refresh cannot read the old ones again. The
    // switches for completion, signs, help, keyboard and gestures are not set in this method.
    removeAllSaveFiles();
    // An empty function tests as false. The skin manager then goes back to the first theme by
    // itself.
    if (const auto& beginTheme = CScreenRegistry::pages().beginTheme)
        beginTheme();
    else
        CSkinManager::getSkinManager()->changeToBeginTheme(true);
    changeBackImageResult();
    // The desktop has no status bar to restyle.
    g->setIsNeedRandomColor(true);
    // The setting was written first, so if setOn triggers the switch's action, it only stores the
    // same value once more.
    m_RandomColor->setOn(true);
    CUserOpToFlush::flushTextColor();
    g->setIsNeedTopButton(true);
    m_TopButton->setOn(true);
    showOrHideTopButton();
    g->setIsSliderToClose(true, true);
    g->setShowBackAnimation(false, true);
    CUserOpToFlush::flushAnimation();
    g->setUseVoice(QString(), false);
    // The empty list replaces the stored tab names before the main controller is told to change
    // its screens.
    g->setTabbarNames({}, false);
    // The last step, and nothing of this screen is used after it. Without a main controller only
    // the stored values change.
    if (CMainController* main = CControllerManager::getMainController())
        main->changeControllers();
}

// ---- broadcasts --------------------------------------------------------------------

void CSetControllerBase::changeLanguage()
{
    CBaseMainControllerForGroupTableView::changeLanguage();
    // The titles are rebuilt even while the view is not loaded; the steps after the check touch
    // widgets and need it.
    initData();
    if (!isViewLoaded())
        return;
    CReInterface::changeNavigationBarTitleNormal(setText("setTitle"), m_NavigationItem());
    changeResetItem();
    m_TableView()->reloadData();
    placeSwitches();
}

void CSetControllerBase::changeTextColor()
{
    HSCButton::changeHscButtonColor();
    CBaseMainControllerForGroupTableView::changeTextColor();
    // The switches and bar items used below exist only once loadView has run.
    if (!isViewLoaded())
        return;
    m_TableView()->reloadData();
    changeTableSeparatorLine();
    changeResetItem();
    CReInterface::changeNavigationBarTitleNormal(setText("setTitle"), m_NavigationItem());
    changeSetLockButtonImage();
    const QColor on = CSkinManager::getSkinManager()->textEdgeColor();
    // The switches keep the tint they were made with, so a new one has to join this list too, or
    // it stays in the old colour.
    for (platform::Switch* onOff :
         {m_AutoComplete, m_KOKeyBoard, m_SignAutoComplete, m_Help, m_Gesture, m_TopButton, m_RandomColor})
        onOff->setOnTintColor(on);
    // The reload may have moved the rows, so the positions are taken afresh.
    placeSwitches();
}
