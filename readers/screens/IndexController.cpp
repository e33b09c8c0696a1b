/*
 * Lists the entries of a CHM index in a table and filters them by a search text. m_Listed points
 * at the tree on show, either the index or the latest search result, and isGrouped decides from it
 * whether the table's answers are two-level or flat. After construction only showList changes
 * m_Listed, and it refreshes the side strip, the table and the layout with it. The views exist
 * from loadView on, so a search must not be run before that.
 */
#include "readers/screens/IndexController.h"

#include "appearance/CEffectManager.h"
#include "appearance/CMyUseCell.h"
#include "appearance/CReInterface.h"
#include "appearance/CSkinManager.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/SearchBar.h"
#include "platform/widgets/TableView.h"
#include "readers/screens/CHMBrowserController.h"
#include "readers/engine/CHMLinkItem.h"
#include "readers/screens/CHMSectionIndexView.h"

// A null source is replaced by an empty item, so m_IndexSource is never null. m_Listed is declared
// after the sources in the class and so is initialised after them, which its use of m_IndexSource
// needs.
IndexController::IndexController(CHMBrowserController* browser, std::shared_ptr<CHMLinkItem> idxSource)
    : CBaseViewControllerForTableView(QStringLiteral("IndexController")), m_Browser(browser),
      m_IndexSource(idxSource ? std::move(idxSource) : std::make_shared<CHMLinkItem>(QString(), QString())),
      m_SearchSource(std::make_shared<CHMLinkItem>(QStringLiteral("root"), QStringLiteral("/"))),
      m_Listed(m_IndexSource.get())
{
}

bool IndexController::isGrouped() const
{
    // Search results are a tree of their own and stay flat. An index without groups counts as flat
    // too: one section with no rows.
    return m_Listed == m_IndexSource.get() && m_IndexSource->numberOfChildren() > 0;
}

void IndexController::loadView()
{
    CBaseViewControllerForTableView::loadView();
    m_SearchBar = new platform::SearchBar(m_ContentViewForAllInterface());
    m_SearchBar->setObjectName(QStringLiteral("searchBar"));
    m_SideIndex = new CHMSectionIndexView(m_ContentViewForAllInterface());
    m_SideIndex->setObjectName(QStringLiteral("sectionIndex"));
    m_SideIndex->setOnChoose([this](int section) {
        m_TableView()->scrollToRowAtIndexPath({section, 0});
    });
    connect(m_SearchBar, &platform::SearchBar::textDidBeginEditing, this, [this] {
        m_SearchBar->setShowsCancelButton(true, true);
        // Hides the strip from the first tap in the search field until cancelSearch, even while
        // the whole index is still listed.
        m_SideIndexOut = true;
        placeViews();
    });
    connect(m_SearchBar, &platform::SearchBar::textDidChange, this, [this](const QString& text) { search(text); });
    connect(m_SearchBar, &platform::SearchBar::cancelButtonClicked, this, [this] { cancelSearch(); });
}

void IndexController::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    CReInterface::changeNavigationBarTitleNormal(CLanguageManager::getGlobalValueByKey(QStringLiteral("index")),
                                                 m_NavigationItem());
    const QColor text = CSkinManager::getSkinManager()->textColor();
    CFunction::deleteSearchBarBack(m_SearchBar, text);
    CSkinManager::changeSearchBar(m_SearchBar);
    m_SearchBar->setCancelTitle(CLanguageManager::getGlobalValueByKey(QStringLiteral("cancel")));
    m_SearchBar->setPlaceholder(CLanguageManager::getGlobalValueByKey(QStringLiteral("searchIndex")));
    m_SideIndex->setTextColor(text);
    showList(m_IndexSource.get());
}

void IndexController::viewWillLayoutSubviews()
{
    CBaseViewControllerForTableView::viewWillLayoutSubviews();
    placeViews();
}

void IndexController::placeViews()
{
    QWidget* content = m_ContentViewForAllInterface();
    if (!content || !m_SearchBar)
        return;
    const int w = content->width();
    const int h = content->height();
    const int bar = platform::SearchBar::kHeight;
    m_SearchBar->setGeometry(0, 0, w, bar);
    const bool side = isGrouped() && !m_SideIndexOut;
    const int sideWidth = side ? CHMSectionIndexView::kWidth : 0;
    // The table gives up the strip's width only while the strip shows. qMax keeps the height from
    // going negative: with a bar of 44, say, and a content height of 30 it is 0, not -14.
    m_TableView()->setGeometry(0, bar, w - sideWidth, qMax(0, h - bar));
    m_SideIndex->setGeometry(w - CHMSectionIndexView::kWidth, bar, CHMSectionIndexView::kWidth, qMax(0, h - bar));
    m_SideIndex->setVisible(side);
    m_SideIndex->raise();
}

void IndexController::showList(CHMLinkItem* listed)
{
    // Set first, because the titles, the table's answers and the layout below all read it through
    // isGrouped.
    m_Listed = listed;
    m_SideIndex->setTitles(sectionIndexTitlesForTableView(m_TableView()));
    m_TableView()->reloadData();
    placeViews();
}

void IndexController::search(const QString& text)
{
    // This frees the previous result tree, which m_Listed may still point at until showList below.
    // Nothing in between may read m_Listed.
    m_SearchSource = std::make_shared<CHMLinkItem>(QStringLiteral("root"), QStringLiteral("/"));
    // An empty text gives an empty list, not the whole index; cancelSearch brings the index back.
    if (!text.isEmpty()) {
        for (const auto& group : m_IndexSource->children()) {
            for (const auto& entry : group->children()) {
                // Only entry names are matched, not group names. Hits are added as copies, so the
                // index tree stays as it is.
                if (entry->name().contains(text, Qt::CaseInsensitive))
                    m_SearchSource->appendChild(std::make_shared<CHMLinkItem>(entry->name(), entry->path()));
            }
        }
    }
    showList(m_SearchSource.get());
}

void IndexController::cancelSearch()
{
    m_SearchBar->resignFirstResponder();
    m_SearchBar->setText(QString());
    m_SearchBar->setShowsCancelButton(false, true);
    m_SideIndexOut = false;
    // Comes last so that the index ends up listed even if clearing the text above has started a
    // search for nothing.
    showList(m_IndexSource.get());
}

int IndexController::numberOfSectionsInTableView(platform::TableView*)
{
    return isGrouped() ? m_Listed->numberOfChildren() : 1;
}

int IndexController::numberOfRowsInSection(platform::TableView*, int section)
{
    if (isGrouped()) {
        const CHMLinkItem* group = m_Listed->childAtIndex(section);
        return group ? group->numberOfChildren() : 0;
    }
    return m_Listed->numberOfChildren();
}

CHMLinkItem* IndexController::itemAt(const platform::IndexPath& indexPath) const
{
    // Grouped, the path {2, 5} means child 5 of group 2; in search results it is child 5 of the
    // root and the section plays no part.
    if (isGrouped()) {
        const CHMLinkItem* group = m_Listed->childAtIndex(indexPath.section);
        return group ? group->childAtIndex(indexPath.row) : nullptr;
    }
    return m_Listed->childAtIndex(indexPath.row);
}

void IndexController::cellForRowAtIndexPath(platform::TableView*, const platform::IndexPath& indexPath,
                                            platform::TableViewCell& cell)
{
    const CHMLinkItem* item = itemAt(indexPath);
    CMyUseCell row;
    row.flushMyCellDo();
    row.text = item ? item->name() : QString();
    row.accessory = platform::TableViewCell::Accessory::None;
    row.checkGeneralOrRemoveAccessoryView();
    cell = row;
}

QString IndexController::titleForHeaderInSection(platform::TableView*, int section)
{
    if (!isGrouped())
        return {};
    const CHMLinkItem* group = m_Listed->childAtIndex(section);
    return group ? group->name() : QString();
}

qreal IndexController::heightForHeaderInSection(platform::TableView*, int)
{
    // A height of 0 leaves no empty header band above a flat list.
    return isGrouped() ? 24 : 0;
}

QStringList IndexController::sectionIndexTitlesForTableView(platform::TableView*)
{
    QStringList titles;
    if (isGrouped()) {
        for (const auto& group : m_Listed->children())
            titles << group->name();
    }
    return titles;
}

void IndexController::didSelectRowAtIndexPath(platform::TableView* tableView, const platform::IndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    const CHMLinkItem* item = itemAt(indexPath);
    if (!item || !m_Browser)
        return;
    // An entry without a path loads nothing, yet the index still closes.
    if (!item->path().isEmpty())
        m_Browser->loadPath(item->path());
    CEffectManager::dismissViewControllerEffect(this, m_Browser);
}
