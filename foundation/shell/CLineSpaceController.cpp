/*
 * Shows a table of line spacings in which the row number is itself the spacing, so no lookup lies
 * between the two. The checked row is read from the skin manager at construction; a tap moves it,
 * stores it, redraws the table and then has the editors flush. The first layout pass that finds a
 * table also sets up the centring of the checked row.
 */
#include "foundation/shell/CLineSpaceController.h"

#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/widgets/NavigationBar.h"

#include <QScrollBar>

#include <algorithm>

CLineSpaceController* CLineSpaceController::createLineSpaceController()
{
    return new CLineSpaceController(CFunction::changeNibName(QStringLiteral("CLineSpaceController")));
}

CLineSpaceController::CLineSpaceController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableView(nibName, parent)
{
    // A stored spacing of 12 checks row 12; a value outside 0 to 30 would match no row.
    m_Selected = CSkinManager::getSkinManager()->getLineSpace();
}

void CLineSpaceController::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("lineSpace")),
                                                 m_NavigationItem());
    m_TableView()->reloadData();
}

void CLineSpaceController::viewDidLayoutSubviews()
{
    CBaseViewControllerForTableView::viewDidLayoutSubviews();
    platform::TableView* table = m_TableView();
    // The connections below must be made once, or each layout pass would add another pair. Without
    // a table the flag stays false, so a later pass tries again.
    if (m_Scrolled || !table)
        return;
    m_Scrolled = true;
    // The table sizes its scroll range after this pass: centre the row now
    // and again whenever the range grows, until the user scrolls.
    centreCheckedRow();
    connect(table->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (!m_UserScrolled)
            centreCheckedRow();
    });
    // One finished drag ends the re-centring for the rest of this page's life, as nothing clears
    // the flag.
    connect(table, &platform::TableView::didEndDragging, this, [this] { m_UserScrolled = true; });
}

void CLineSpaceController::centreCheckedRow()
{
    platform::TableView* table = m_TableView();
    // Before layout there is no height to centre in; a later range change calls this again.
    if (table->visibleHeight() <= 0)
        return;
    const qreal rowH = heightForRowAtIndexPath(table, {0, m_Selected});
    // With rows of 44 and a visible height of 400, row 20 gives 44 * 20.5 - 200 = 702. Row 2 gives
    // -90, which the clamp below raises to 0.
    const qreal middle = rowH * (m_Selected + 0.5) - table->visibleHeight() / 2;
    // Held at 0 or more because std::clamp needs its lower bound not to exceed the upper one,
    // which a table shorter than its view would break.
    const qreal most = qMax<qreal>(0, table->contentHeight() - table->visibleHeight());
    const qreal y = std::clamp<qreal>(middle, 0, most);
    // Already there: no scroll (and no scroll indicator).
    if (qAbs(table->contentOffset().y() - y) >= 0.5)
        table->setContentOffset(QPointF(0, y));
}

void CLineSpaceController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                 platform::TableViewCell& cell)
{
    CMyUseCell row;
    row.flushMyCellDo();
    row.text = QString::number(indexPath.row);
    row.setMarker(CSkinManager::getSkinManager()->textOrRandomColor());
    row.accessory = indexPath.row == m_Selected ? platform::TableViewCell::Accessory::Checkmark
                                                : platform::TableViewCell::Accessory::None;
    row.checkGeneralOrRemoveAccessoryView();
    cell = row;
}

void CLineSpaceController::didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    // Tapping the checked row saves nothing, and the range test keeps what is saved within 0 to
    // 30.
    if (indexPath.row == m_Selected || indexPath.row < 0 || indexPath.row >= kRowCount)
        return;
    m_Selected = indexPath.row;
    CSkinManager::getSkinManager()->setLineSpace(m_Selected, true);
    tableView->reloadData();
    CUserOpToFlush::flushHadChangeColorOrFont();
}
