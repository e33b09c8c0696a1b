/*
 * Puts a search bar above the page's table and dims the table while a search has no text yet. Both
 * the start of editing and each text change go to showOrCloseTheView, which decides by whether the
 * field is empty. The bar's Cancel and a tap on the dimmed area share
 * searchBarCancelButtonClicked, which returns the page to its state before the search.
 */
#include "foundation/shell/CBaseViewControllerForTableViewSearch.h"

#include "appearance/CSkinManager.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/SearchBar.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// Black at half opacity over the table; a tap on it acts as Cancel.
class DimmingView : public QWidget {
public:
    DimmingView(QWidget* parent, std::function<void()> tap) : QWidget(parent), m_Tap(std::move(tap))
    {
        setObjectName(QStringLiteral("m_NoSearchView"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 128));
    }
    // Accepting the press keeps Qt from passing it to the parent and brings the matching release
    // to this widget.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A finger that slides off before lifting does not cancel the search.
        if (rect().contains(e->position().toPoint()) && m_Tap)
            m_Tap();
    }

private:
    std::function<void()> m_Tap;
};
} // namespace

CBaseViewControllerForTableViewSearch::CBaseViewControllerForTableViewSearch(const QString& nibName, QObject* parent)
    : CBaseViewControllerForTableView(nibName, parent)
{
}

void CBaseViewControllerForTableViewSearch::loadView()
{
    CBaseViewControllerForTableView::loadView();
    m_Search = new platform::SearchBar(m_ContentViewForAllInterface());
    m_Search->setObjectName(QStringLiteral("m_SearchBar"));
}

void CBaseViewControllerForTableViewSearch::viewDidLoad()
{
    CBaseViewControllerForTableView::viewDidLoad();
    m_Search->setCancelTitle(CLanguageManager::getGlobalValueByKey(QStringLiteral("cancel")));
    m_Search->setPlaceholder(CLanguageManager::getGlobalValueByKey(QStringLiteral("search")));
    connect(m_Search, &platform::SearchBar::textDidBeginEditing, this,
            &CBaseViewControllerForTableViewSearch::searchBarTextDidBeginEditing);
    connect(m_Search, &platform::SearchBar::textDidChange, this,
            &CBaseViewControllerForTableViewSearch::searchBarTextDidChange);
    connect(m_Search, &platform::SearchBar::cancelButtonClicked, this,
            &CBaseViewControllerForTableViewSearch::searchBarCancelButtonClicked);
}

void CBaseViewControllerForTableViewSearch::languageDidChange()
{
    CBaseViewControllerForTableView::languageDidChange();
    // The bar keeps the texts it was given in viewDidLoad, so both must be looked up again.
    m_Search->setCancelTitle(CLanguageManager::getGlobalValueByKey(QStringLiteral("cancel")));
    m_Search->setPlaceholder(CLanguageManager::getGlobalValueByKey(QStringLiteral("search")));
}

void CBaseViewControllerForTableViewSearch::viewWillAppear(bool animated)
{
    CBaseViewControllerForTableView::viewWillAppear(animated);
    // Done at each appearance, so a skin changed while the page was away is picked up.
    CSkinManager::changeSearchBar(m_Search);
}

void CBaseViewControllerForTableViewSearch::viewWillLayoutSubviews()
{
    // The base stretches the table over the whole content, so the bar's share is taken off
    // afterwards: a bar of 50 in a content 600 high leaves 550. The lower bound of 0 covers a
    // content shorter than the bar.
    CBaseViewControllerForTableView::viewWillLayoutSubviews();
    QWidget* content = m_ContentViewForAllInterface();
    m_Search->setGeometry(0, 0, content->width(), platform::SearchBar::kHeight);
    m_TableView()->setGeometry(0, platform::SearchBar::kHeight, content->width(),
                               qMax(0, content->height() - platform::SearchBar::kHeight));
    // Comes last because the frame is computed from the new positions of bar and table.
    if (m_NoSearch)
        m_NoSearch->setGeometry(countNoSearchViewFrame());
}

void CBaseViewControllerForTableViewSearch::willAnimateRotationToInterfaceOrientation(
    platform::InterfaceOrientation orientation, double duration)
{
    CBaseViewControllerForTableView::willAnimateRotationToInterfaceOrientation(orientation, duration);
    if (m_NoSearch)
        m_NoSearch->setGeometry(countNoSearchViewFrame());
}

void CBaseViewControllerForTableViewSearch::searchBarTextDidBeginEditing()
{
    m_Search->setShowsCancelButton(true, true);
    m_IsInSearch = true;
    showOrCloseTheView();
}

void CBaseViewControllerForTableViewSearch::searchBarTextDidChange(const QString&)
{
    showOrCloseTheView();
}

void CBaseViewControllerForTableViewSearch::showOrCloseTheView()
{
    QWidget* dim = getTheViewByFrame(countNoSearchViewFrame());
    if (m_Search->text().isEmpty()) {
        // An existing view may still have the frame of an earlier layout, so the frame is set
        // again before showing.
        dim->setGeometry(countNoSearchViewFrame());
        dim->show();
        dim->raise();
    } else {
        dim->hide();
    }
}

QWidget* CBaseViewControllerForTableViewSearch::getTheViewByFrame(const QRect& frame)
{
    if (!m_NoSearch) {
        // Built at first use as a child of the page's view, not of the content, which is why its
        // frame has to be in page coordinates.
        m_NoSearch = new DimmingView(view(), [this] { doViewTap(); });
        m_NoSearch->setGeometry(frame);
        m_NoSearch->hide();
    }
    return m_NoSearch;
}

QRect CBaseViewControllerForTableViewSearch::countNoSearchViewFrame() const
{
    // The table's area below the search bar, in the page's coordinates.
    platform::TableView* table = m_TableView();
    QWidget* content = m_ContentViewForAllInterface();
    if (!table || !content)
        return {};
    // The bar's position is relative to the content, so the content's own offset is added: content
    // at y 64 with a bar of height 50 at its top gives 114.
    return QRect(table->x(), content->y() + m_Search->y() + m_Search->height(), table->width(), table->height());
}

void CBaseViewControllerForTableViewSearch::doViewTap()
{
    searchBarCancelButtonClicked();
}

void CBaseViewControllerForTableViewSearch::searchBarCancelButtonClicked()
{
    m_Search->resignFirstResponder();
    m_Search->setShowsCancelButton(false, true);
    m_Search->setText(QString());
    m_IsInSearch = false;
    // Hidden after the text is cleared: should clearing it report a text change,
    // showOrCloseTheView would find an empty field and show the dimming again.
    if (m_NoSearch)
        m_NoSearch->hide();
}
