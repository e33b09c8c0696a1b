/*
 * Lists the stored used themes as preview rows, where a tap applies a theme or, in editing mode,
 * marks it for deletion. buildRows turns the stored records into m_Rows, which the table, the
 * empty label and the edit button all read. The selection holds record texts rather than row
 * numbers, so equal records are marked together. Changes to the rows or the selection must be
 * followed by refreshEditBar and a table reload, since neither watches the data. loadView creates
 * the widgets that changeTextColor and the layout methods use, so it has to run first.
 */
#include "themes/screens/CUsedThemeController.h"

#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "appearance/CTableJumpButtons.h"
#include "appearance/HSCButton.h"
#include "appearance/MyNavigationBar.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/SearchBar.h"
#include "platform/widgets/TableView.h"
#include "themes/engine/COneColorData.h"
#include "themes/screens/CThemePageSupport.h"
#include "themes/engine/CUsedThemeDatas.h"

namespace {
QString usedThemeText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}
} // namespace

CUsedThemeController::CUsedThemeController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableViewSearch(nibName, parent)
{
}

CUsedThemeController* CUsedThemeController::createUsedThemeController(CUsedThemeControllerDelegate* delegate)
{
    // The page is created without a parent, so the caller has to see to its lifetime.
    auto* page = new CUsedThemeController(CFunction::changeNibName(QStringLiteral("CUsedThemeController")));
    page->m_Delegate = delegate;
    return page;
}

void CUsedThemeController::buildRows()
{
    // Records that generalOneColorData cannot turn into a theme are left out, so a row number need
    // not match the record's position in the stored list.
    m_Rows.clear();
    for (const QString& record : CUsedThemeDatas::allUsedThemes())
        if (std::unique_ptr<COneColorData> d = COneColorData::generalOneColorData(record))
            m_Rows.append(std::shared_ptr<COneColorData>(std::move(d)));
}

void CUsedThemeController::loadView()
{
    CBaseViewControllerForTableViewSearch::loadView();
    // Rows are read once here and again after a deletion; a theme stored in between does not
    // appear until then.
    buildRows();
    m_TableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    // The edit bar: select all, invert, delete.
    m_EditBar = new QWidget(m_ContentViewForAllInterface());
    m_EditBar->setObjectName(QStringLiteral("CUsedThemeEditView"));
    // As children of the bar, the three buttons show, hide and move with it.
    m_SelectAll = new platform::Button(m_EditBar);
    m_Invert = new platform::Button(m_EditBar);
    m_Delete = new platform::Button(m_EditBar);
    connect(m_SelectAll, &QAbstractButton::clicked, this, [this] { selectAll(); });
    connect(m_Invert, &QAbstractButton::clicked, this, [this] { invertSelect(); });
    connect(m_Delete, &QAbstractButton::clicked, this, [this] { deleteSelected(); });
    m_EditBar->hide();
    m_Empty = new platform::Label(m_ContentViewForAllInterface());
    m_Empty->setObjectName(QStringLiteral("m_EmptyLabel"));
    m_Empty->setAlignment(Qt::AlignCenter);
    m_Empty->setNumberOfLines(0);
    // The label covers the table's area, so it must let mouse events through to what lies below.
    m_Empty->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_EditBarItem = new platform::BarButtonItem(this);
    // The row count is passed as a function, so the jump buttons see the current number after a
    // deletion without being told.
    m_JumpButtons = new CTableJumpButtons(m_TableView(), m_ContentViewForAllInterface(),
                                          CSkinManager::getSkinManager()->textEdgeColor(),
                                          [this] { return int(m_Rows.size()); });
    connect(m_TableView(), &platform::TableView::didScroll, this, [this] { m_SearchBar()->resignFirstResponder(); });
}

void CUsedThemeController::viewDidLoad()
{
    CBaseViewControllerForTableViewSearch::viewDidLoad();
    m_NavigationItem()->setRightBarButtonItem(m_EditBarItem);
    changeTextColor();
}

void CUsedThemeController::viewWillLayoutSubviews()
{
    CBaseViewControllerForTableViewSearch::viewWillLayoutSubviews();
    // The order counts: the band under the table is taken first, the edit bar then divides what is
    // left, and the empty label copies the table's final geometry.
    HSCButton::leaveBandUnder(m_TableView(), m_IsShowButton);
    layoutEditBar();
    refreshEmpty();
    m_JumpButtons->placeFromRight(10);
    m_JumpButtons->delayCheck();
}

// Over the list's place, while it has no rows.
void CUsedThemeController::refreshEmpty()
{
    if (!m_Empty)
        return;
    m_Empty->setGeometry(m_TableView()->geometry().adjusted(20, 0, -20, 0));
    m_Empty->setVisible(m_Rows.isEmpty());
    m_Empty->raise();
}

// In editing mode the bar sits at the top of the content and the table
// below it.
void CUsedThemeController::layoutEditBar()
{
    if (!m_EditBar || !m_Editing)
        return;
    platform::TableView* table = m_TableView();
    const int h = 30 + CSkinManager::addTheHeightUseTextSizeForButton() + 16;
    // Joining the table with the visible bar recovers the whole area, so repeated layouts do not
    // shrink the table. If h is 46, an area 600 high gives a table of 554 starting at 46, and the
    // next pass joins them to 600 again.
    const QRect full = table->geometry().united(m_EditBar->isVisible() ? m_EditBar->geometry() : QRect());
    m_EditBar->setGeometry(full.x(), full.y(), full.width(), h);
    // The height is held at 0 or more for a content area lower than the bar.
    table->setGeometry(full.x(), full.y() + h, full.width(), std::max(0, full.height() - h));
    // The 40 points are four gaps of 10. A width of 320 gives buttons of 93 at 10, 113 and 216,
    // the last ending at 309.
    const int w = (full.width() - 40) / 3;
    m_SelectAll->setGeometry(10, 8, w, h - 16);
    m_Invert->setGeometry(20 + w, 8, w, h - 16);
    m_Delete->setGeometry(30 + 2 * w, 8, w, h - 16);
}

// Switches the mode and moves the table to match. An empty list blocks only entering: leaving must
// still work, because deleteSelected calls this after the last row has gone.
void CUsedThemeController::setEditing(bool editing)
{
    // Nothing to edit in an empty list.
    if (editing == m_Editing || (editing && m_Rows.isEmpty()))
        return;
    m_Editing = editing;
    if (editing) {
        // An empty rectangle at the table's corner replaces the bar's old geometry, which
        // layoutEditBar would otherwise join to the table once the bar is visible.
        m_EditBar->setGeometry(m_TableView()->geometry().x(), m_TableView()->geometry().y(), 0, 0);
        m_EditBar->show();
        m_EditBar->raise();
        layoutEditBar();
    } else {
        // Undoes layoutEditBar: the table goes back up to the bar's top and regains its height,
        // 554 + 46 = 600. Without this it would stay short until the next layout pass.
        const QRect bar = m_EditBar->geometry();
        const QRect table = m_TableView()->geometry();
        m_EditBar->hide();
        m_TableView()->setGeometry(table.x(), bar.y(), table.width(), table.height() + bar.height());
        // Marks do not outlive the mode, so the next editing starts with a count of 0.
        m_Selected.clear();
    }
    refreshEditBar();
    m_TableView()->reloadData();
    refreshEmpty();
    m_JumpButtons->placeFromRight(10);
    m_JumpButtons->delayCheck();
}

void CUsedThemeController::refreshEditBar()
{
    // The handler reads m_Editing when pressed, not when set, so it flips whichever mode is
    // current. The flag must be changed before this call for the title to fit.
    CReInterface::changeInterfaceBarBorderButtonItemNormal(
        m_EditBarItem, usedThemeText(m_Editing ? "done" : "edit"), [this] { setEditing(!m_Editing); });
    m_EditBarItem->setEnabled(!m_Rows.isEmpty());
    CSkinManager::changeButtonToNormalBorderAndText(m_SelectAll, usedThemeText("selectOrCancel"));
    CSkinManager::changeButtonToNormalBorderAndText(m_Invert, usedThemeText("invertSelect"));
    // The number counts distinct records, so it can be lower than the number of marked rows when
    // equal records are listed.
    CSkinManager::changeButtonToNormalBorderAndText(
        m_Delete, QStringLiteral("%1(%2)").arg(usedThemeText("deleteName")).arg(m_Selected.size()));
}

// Works as a toggle. For rows A, B, A the distinct records are A and B: with only A marked both
// become marked, and a second press clears them.
void CUsedThemeController::selectAll()
{
    QStringList all;
    for (const auto& row : std::as_const(m_Rows))
        if (!all.contains(row->allDatas))
            all << row->allDatas;
    bool every = !all.isEmpty();
    for (const QString& r : std::as_const(all))
        every = every && m_Selected.contains(r);
    m_Selected = every ? QStringList() : all;
    refreshEditBar();
    m_TableView()->reloadData();
}

// Builds the new selection from the rows, so each record enters once: rows A, B, A with A marked
// leave just B.
void CUsedThemeController::invertSelect()
{
    QStringList next;
    for (const auto& row : std::as_const(m_Rows))
        if (!m_Selected.contains(row->allDatas) && !next.contains(row->allDatas))
            next << row->allDatas;
    m_Selected = next;
    refreshEditBar();
    m_TableView()->reloadData();
}

void CUsedThemeController::deleteSelected()
{
    if (m_Selected.isEmpty())
        return;
    // The store is changed first and the rows are then read back from it, so the list shows what
    // was really kept.
    CUsedThemeDatas::deleteSelectThemes(m_Selected);
    buildRows();
    m_Selected.clear();
    if (m_Rows.isEmpty()) {
        // Leaving editing mode refreshes the bar, table and empty label itself, hence the early
        // return. The rows are already empty here, which also disables the edit button.
        setEditing(false);
        return;
    }
    refreshEditBar();
    m_TableView()->reloadData();
    refreshEmpty();
}

int CUsedThemeController::numberOfRowsInSection(platform::TableView*, int)
{
    return int(m_Rows.size());
}

void CUsedThemeController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                 platform::TableViewCell& cell)
{
    // value() gives a null pointer for a row out of range, and the check on row keeps allDatas
    // from being read through it.
    const std::shared_ptr<COneColorData> row = m_Rows.value(indexPath.row);
    CThemePageSupport::fillPreviewCell(cell, row, &m_Previews,
                                       m_Editing && row && m_Selected.contains(row->allDatas));
}

qreal CUsedThemeController::heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath&)
{
    return CThemePageSupport::kPreviewRowHeight;
}

void CUsedThemeController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                   const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    // The shared pointer is a copy, so the theme stays alive through the calls below even if the
    // rows were rebuilt meanwhile.
    const std::shared_ptr<COneColorData> row = m_Rows.value(indexPath.row);
    if (!row)
        return;
    if (m_Editing) {
        if (m_Selected.contains(row->allDatas))
            m_Selected.removeAll(row->allDatas);
        else
            m_Selected << row->allDatas;
        refreshEditBar();
        tableView->reloadData();
        return;
    }
    // When the theme is not applied, nothing is restyled and the delegate hears nothing.
    if (!CThemePageSupport::applyTheme(row->oneThemeData.get()))
        return;
    // This page's background and bar are redrawn before other screens are told, and its text
    // colours likewise before flushTextColor. The delegate comes last, when the new theme is in
    // place.
    view()->update();
    MyNavigationBar::didChangeBackImageForIOS7(m_NavigationBar());
    CUserOpToFlush::flushBackView();
    changeTextColor();
    CUserOpToFlush::flushTextColor();
    if (m_Delegate)
        m_Delegate->refreshTheInterface();
}

// Restyles the page from the current skin, both at first load and after a theme was applied. Texts
// are looked up again here too, and the reload lets the cells be filled anew.
void CUsedThemeController::changeTextColor()
{
    changeTheBackOrCloseButton();
    // The page's own search field takes the new colours at once.
    CSkinManager::changeSearchBar(m_SearchBar());
    HSCButton::changeHscButtonColor();
    m_JumpButtons->restyle(CSkinManager::getSkinManager()->textEdgeColor());
    m_TableView()->reloadData();
    m_TableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    CReInterface::changeNavigationBarTitleNormal(usedThemeText("usedTheme"), m_NavigationItem());
    m_Empty->setText(usedThemeText("noUsedThemes"));
    CSkinManager::changeCellGreyLabelText(m_Empty);
    refreshEditBar();
    refreshEmpty();
}
