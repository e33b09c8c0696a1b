/*
 * Shows a settings table of three one-row sections: two rows open the suffix screens and the third
 * carries a switch for the open-fold refresh setting. The switch is no part of its cell but a
 * single widget laid over the table's viewport, so it has to be moved whenever layout or scrolling
 * moves the row. Its state is read from the globals once the view has loaded and written back on
 * each toggle.
 */
#include "files/screens/CFileSetController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "files/screens/CFiltSuffixController.h"
#include "files/screens/CTextSuffixController.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/Switch.h"

namespace {
QString fileSetText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QLatin1String(key));
}
} // namespace

CFileSetController::CFileSetController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForGroupTableView(nibName, parent)
{
}

CFileSetController* CFileSetController::createFileSetController()
{
    return new CFileSetController(CFunction::changeNibName(QStringLiteral("CFileSetController")));
}

void CFileSetController::initData()
{
    // One inner list per section, in the order that the section numbers tested below rely on; a
    // new row also needs the counts in the header changed.
    m_Values = {{fileSetText("textSuffix")}, {fileSetText("filtSuffix")}, {fileSetText("fleshFold")}};
}

void CFileSetController::loadView()
{
    initData();
    CBaseViewControllerForGroupTableView::loadView();
    auto* onOff = new platform::Switch(m_TableView()->viewport());
    onOff->setOnTintColor(CSkinManager::getSkinManager()->textEdgeColor());
    m_Switch = onOff;
    m_Switch->setObjectName(QStringLiteral("m_OpenFoldSwitch"));
    // Connected before the stored state is loaded, which is why changeOpenFoldType() blocks
    // signals.
    connect(m_Switch, &QAbstractButton::toggled, this, [this] { changeOpenFoldSwich(m_Switch); });
    connect(m_TableView(), &platform::TableView::didScroll, this, [this] { placeSwitch(); });
}

void CFileSetController::viewDidLoad()
{
    CBaseViewControllerForGroupTableView::viewDidLoad();
    changeOpenFoldType();
    CReInterface::changeNavigationBarTitleNormal(fileSetText("setTitle"), m_NavigationItem());
    m_TableView()->setBackgroundColor(Qt::transparent);
    m_TableView()->reloadData();
}

void CFileSetController::viewWillLayoutSubviews()
{
    CBaseViewControllerForGroupTableView::viewWillLayoutSubviews();
    placeSwitch();
}

void CFileSetController::placeSwitch()
{
    // Layout or a scroll may come before loadView() has made the switch.
    if (!m_Switch)
        return;
    const QRect row = m_TableView()->rectForRowAtIndexPath({2, 0});
    if (!row.isValid()) {
        m_Switch->hide();
        return;
    }
    const QSize s = m_Switch->sizeHint();
    // With a row's right() at 319 and a switch 51 wide, x is 319 - 15 - 51 = 253, leaving a margin
    // of 15 at the right.
    m_Switch->setGeometry(row.right() - 15 - s.width(), row.center().y() - s.height() / 2, s.width(), s.height());
    m_Switch->show();
    m_Switch->raise();
}

void CFileSetController::changeOpenFoldType()
{
    // Without the blocker, setChecked() would emit toggled and store the value just read.
    const QSignalBlocker block(m_Switch);
    m_Switch->setChecked(CGlobals::getGlobals()->getOpenFoldRefresh());
}

void CFileSetController::changeOpenFoldSwich(QAbstractButton* sender)
{
    if (sender)
        CGlobals::getGlobals()->setOpenFoldRefresh(sender->isChecked());
}

void CFileSetController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                               platform::TableViewCell& cell)
{
    CSkinManager* skin = CSkinManager::getSkinManager();
    CMyUseCell row;
    row.flushMyCellDo();
    // The switch row has the switch in place of the arrow.
    if (indexPath.section == 2)
        row.setSwitchRow();
    row.setMarker(skin->cellPointcolor(indexPath.row));
    // value() yields an empty text for an index out of range, where operator[] would not be
    // allowed.
    row.text = m_Values.value(indexPath.section).value(indexPath.row);
    cell = row;
}

void CFileSetController::didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    // A tap on section 2 does nothing more than this; only the switch itself changes the setting.
    tableView->deselectRowAtIndexPath(indexPath);
    if (indexPath.section == 0)
        CEffectManager::presentViewControllerEffect(CTextSuffixController::createTextSuffixController(), this);
    else if (indexPath.section == 1)
        CEffectManager::presentViewControllerEffect(CFiltSuffixController::createFiltSuffixController(), this);
}
