/*
 * Lists theme records, applies the one tapped and fetches further pages when the list is pulled
 * down. A pull goes through egoRefreshTableHeaderDidTriggerRefresh to the server and comes back in
 * pageArrived, which puts the new rows on top and shifts the scroll offset to suit. m_Loading
 * covers the time between the two, m_Page is the page to ask for next, and m_NoData stops requests
 * once the last page was reported. Applying a theme restyles this page first and then passes the
 * change on to the opener, or flushes the colours itself when there is none.
 */
#include "themes/screens/CSystemThemeController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CRefreshTableHeadView.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "appearance/CTableJumpButtons.h"
#include "appearance/HSCButton.h"
#include "appearance/MyNavigationBar.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUserOpToFlush.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/core/MainThread.h"
#include "platform/widgets/NavigationBar.h"
#include "platform/widgets/SearchBar.h"
#include "platform/widgets/TableView.h"
#include "themes/engine/COneColorData.h"
#include "themes/screens/CThemePageSupport.h"
#include "themes/screens/CThemeServer.h"
#include "themes/engine/CUsedThemeDatas.h"

#include <QPointer>

#include <cmath>

namespace {
QString sharedThemeText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}
} // namespace

CSystemThemeController::CSystemThemeController(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableViewSearch(nibName, parent)
{
}

// The delegate is kept as a plain pointer and is not owned. It may be null; changeTextColor then
// does the flushing itself.
CSystemThemeController* CSystemThemeController::createSystemThemeController(CSysThemeControllerDelegate* delegate)
{
    auto* page = new CSystemThemeController(CFunction::changeNibName(QStringLiteral("CSystemThemeController")));
    page->m_Delegate = delegate;
    return page;
}

void CSystemThemeController::loadView()
{
    CBaseViewControllerForTableViewSearch::loadView();
    // The built-in themes, theme 5 on top.
    for (const QString& record : COneColorData::builtInThemeRecords())
        if (std::unique_ptr<COneColorData> d = COneColorData::generalOneColorData(record))
            m_Rows.prepend(std::shared_ptr<COneColorData>(std::move(d)));
    platform::TableView* table = m_TableView();
    table->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    // The head is 650 high and starts at -650, so it ends exactly at the top of the rows and comes
    // into sight only when the list is pulled down.
    m_RefreshHead = new CRefreshTableHeadView(QRect(0, -650, table->width(), 650), this);
    table->addContentView(m_RefreshHead);
    m_RefreshHead->followScrollView(table);
    m_RefreshHead->refreshLastUpdatedDate();
    m_OperationItem = new platform::BarButtonItem(this);
    // The row count is passed as a function, so the buttons see rows that arrive later.
    m_JumpButtons = new CTableJumpButtons(table, m_ContentViewForAllInterface(),
                                          CSkinManager::getSkinManager()->textEdgeColor(),
                                          [this] { return int(m_Rows.size()); });
    connect(table, &platform::TableView::didScroll, this, [this] { m_SearchBar()->resignFirstResponder(); });
}

void CSystemThemeController::viewWillLayoutSubviews()
{
    CBaseViewControllerForTableViewSearch::viewWillLayoutSubviews();
    HSCButton::leaveBandUnder(m_TableView(), m_IsShowButton);
    m_JumpButtons->placeFromRight(10);
    m_JumpButtons->delayCheck();
}

void CSystemThemeController::viewDidLoad()
{
    CBaseViewControllerForTableViewSearch::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(sharedThemeText("systheme"), m_NavigationItem());
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_OperationItem, sharedThemeText("usedTheme"),
                                                           [this] { openUsedThemes(); });
    m_NavigationItem()->setRightBarButtonItem(m_OperationItem);
    m_TableView()->reloadData();
}

int CSystemThemeController::numberOfRowsInSection(platform::TableView*, int)
{
    return int(m_Rows.size());
}

void CSystemThemeController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                                   platform::TableViewCell& cell)
{
    CThemePageSupport::fillPreviewCell(cell, m_Rows.value(indexPath.row), &m_Previews);
}

qreal CSystemThemeController::heightForRowAtIndexPath(platform::TableView*, const platform::IndexPath&)
{
    return CThemePageSupport::kPreviewRowHeight;
}

void CSystemThemeController::didSelectRowAtIndexPath(platform::TableView* tableView,
                                                     const platform::IndexPath& indexPath)
{
    const std::shared_ptr<COneColorData> record = m_Rows.value(indexPath.row);
    tableView->deselectRowAtIndexPath(indexPath);
    // A row outside the list yields a null record. A theme that could not be applied is neither
    // recorded as used nor followed by a refresh.
    if (!record || !CThemePageSupport::applyTheme(record->oneThemeData.get()))
        return;
    CUsedThemeDatas::addOneTheme(record->allDatas);
    refreshTheInterface();
}

// Runs after a tap here and also serves as the delegate call of the used-themes page opened by
// openUsedThemes, so a theme chosen there restyles this page and its opener too.
void CSystemThemeController::refreshTheInterface()
{
    changeBackImageResult();
    changeTextColor();
}

void CSystemThemeController::changeBackImageResult()
{
    view()->update();
    MyNavigationBar::didChangeBackImageForIOS7(m_NavigationBar());
    CUserOpToFlush::flushBackView();
}

// Controls that were given their colours earlier are styled again one by one, and the reload has
// the rows built anew. The opener comes last; when there is one, further refreshing is left to it.
void CSystemThemeController::changeTextColor()
{
    changeTheBackOrCloseButton();
    // The page's own search field takes the new colours at once.
    CSkinManager::changeSearchBar(m_SearchBar());
    HSCButton::changeHscButtonColor();
    m_JumpButtons->restyle(CSkinManager::getSkinManager()->textEdgeColor());
    m_TableView()->reloadData();
    m_TableView()->setSeparatorStyle(platform::TableView::SeparatorStyle::None);
    CReInterface::changeNavigationBarTitleNormal(sharedThemeText("systheme"), m_NavigationItem());
    CReInterface::changeInterfaceBarBorderButtonItemNormal(m_OperationItem, sharedThemeText("usedTheme"),
                                                           [this] { openUsedThemes(); });
    if (m_Delegate)
        m_Delegate->refreshTheInterface();
    else
        CUserOpToFlush::flushTextColor();
}

void CSystemThemeController::openUsedThemes()
{
    CEffectManager::presentViewControllerEffect(CUsedThemeController::createUsedThemeController(this), this);
}

// ---- paging ---------------------------------------------------------------------

void CSystemThemeController::egoRefreshTableHeaderDidTriggerRefresh(QWidget*)
{
    // Set on both paths, because the head learns through egoRefreshTableHeaderDataSourceIsLoading
    // whether a load is running.
    m_Loading = true;
    // After the last page no request is sent. The delayed doneLoading still has to run, or the
    // page would stay in its loading state.
    if (m_NoData) {
        platform::MainThread::after(this, 600, [this] { doneLoading(); }, QStringLiteral("doneLoading"));
        return;
    }
    CThemeServer::requestPage(m_Page, this, [this](const QByteArray& body) { pageArrived(body); });
}

std::optional<QDateTime> CSystemThemeController::egoRefreshTableHeaderDataSourceLastUpdated(QWidget*)
{
    return QDateTime::currentDateTime();
}

// An unlisted state gives an empty text, which is still a value and not the same as returning
// nullopt.
std::optional<QString> CSystemThemeController::stateLabelText(int state)
{
    switch (state) {
    case 0:
        return sharedThemeText("loosenToGetNextPage");
    case 1:
        return sharedThemeText("pulldowntoGetNextPage");
    case 2:
        return sharedThemeText("loading");
    default:
        return QString();
    }
}

// Ends a load that brought no rows: a failed request, or a pull after the last page. The flag is
// cleared first, so the head gets the new state if it asks.
void CSystemThemeController::doneLoading()
{
    m_Loading = false;
    m_RefreshHead->egoRefreshScrollViewDataSourceDidFinishedLoading(m_TableView());
    m_JumpButtons->delayCheck();
}

void CSystemThemeController::pageArrived(const QByteArray& body)
{
    CMBProgressHUD::hideHUDForView(view(), true);
    if (body.isEmpty()) {
        // The same page is asked for at the next pull.
        CMBProgressHUD::showHudAutoHideWithText3s(sharedThemeText("noterefresh"));
        doneLoading();
        return;
    }
    // The head is closed without animation and the inset removed before the heights are compared,
    // because the offset is set directly further down.
    if (m_Loading) {
        m_Loading = false;
        m_RefreshHead->egoRefreshScrollViewDataSourceDidFinishedLoadingNoAnimation(m_TableView());
        m_TableView()->setContentInset(QMargins());
    }
    bool last = false;
    const QList<std::shared_ptr<COneColorData>> records =
        COneColorData::recordsOfThemePage(QString::fromUtf8(body), &last);
    // Records that come with the last-page mark are not added, and m_Page stays where it is.
    if (last) {
        m_NoData = true;
    } else {
        ++m_Page;
        // Prepending one at a time reverses the page: records a, b, c end up as c, b, a above the
        // older rows.
        for (const std::shared_ptr<COneColorData>& record : records)
            m_Rows.prepend(record);
    }
    platform::TableView* table = m_TableView();
    // Has to be read before reloadData, since the growth in height tells how far the old rows
    // moved down.
    const qreal before = table->contentHeight();
    table->reloadData();
    if (const std::optional<qreal> y = offsetAfterNewRows(before, table->contentHeight(), table->visibleHeight()))
        table->setContentOffset(QPointF(0, *y));
}

// Leaves at least 65 of the new rows showing above the old ones. With 500 visible and 900 after, a
// height before of 400 leaves a gap of 100 and gives 400, the very bottom; 470 leaves a gap of 30
// and gives 900 - 500 - 35 = 365. A list that already filled the view, 600 growing to 1000, gives
// 335: the old top now lies at 400, which is 65 below the upper edge.
std::optional<qreal> CSystemThemeController::offsetAfterNewRows(qreal before, qreal after, qreal visible)
{
    if (after <= visible)
        return std::nullopt;
    if (before < visible) {
        const qreal gap = std::trunc(visible - before);
        return gap < 65 ? after - visible - (65 - gap) : after - visible;
    }
    return after - before - 65;
}
