/*
 * Shows a document's pages as a grid of thumbnails, from which the user can go to a page, toggle
 * its bookmark or narrow the grid to bookmarked pages. The grid asks for its contents through
 * callbacks set in viewDidLoad, which turn a grid index into a page number by the current mode.
 * The bookmarked pages are a snapshot, rebuilt on switching to them only after a change. Each mode
 * keeps its own scroll offset, so that switching back returns to the same place.
 */
#include "readers/screens/ThumbsViewController.h"

#include "foundation/engine/CHardWare.h"
#include "platform/core/Device.h"
#include "platform/widgets/NavigationBar.h"
#include "readers/engine/ReaderDocument.h"
#include "readers/engine/ReaderThumbCache.h"
#include "readers/screens/ReaderThumbsView.h"

#include <QFileInfo>
#include <QPointer>

ThumbsViewController* ThumbsViewController::initWithReaderDocument(std::shared_ptr<ReaderDocument> document)
{
    // No controller is made without a document, as the other methods use m_Document without
    // testing it.
    if (!document)
        return nullptr;
    auto* page = new ThumbsViewController;
    page->m_Document = std::move(document);
    return page;
}

ThumbsViewController::ThumbsViewController(QObject* parent)
    : CBaseViewController(QStringLiteral("ThumbsViewController"), parent)
{
}

int ThumbsViewController::countMainToolBarHeight() const
{
    // The toolbar places its controls in its bottom 44 pixels, so the safe area above them stays
    // free: an inset of 20 gives a height of 64.
    return int(CHardWare::safeAreaTop()) + 44;
}

int ThumbsViewController::pageOfIndex(int index) const
{
    // Pages count from 1, and 0 means no page. With pages 3 and 8 bookmarked, index 1 gives 8 and
    // index 2 gives 0.
    if (m_ShowBookmarked)
        return index >= 0 && index < m_Bookmarked.size() ? m_Bookmarked[index] : 0;
    return index + 1;
}

void ThumbsViewController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    m_NavigationBar()->hide();
    QWidget* root = view();
    m_ThumbsView = new ReaderThumbsView(root);
    m_ThumbsView->setThumbSize(platform::Device::isPad() ? QSize(256, 256) : QSize(160, 160));
    m_Toolbar = new ThumbsMainToolbar(QRect(0, 0, root->width(), countMainToolBarHeight()),
                                      QFileInfo(m_Document->fileName()).completeBaseName(), this, root);
    // The callbacks read the mode when they are called, so a change of mode needs only a reload of
    // the grid.
    m_ThumbsView->count = [this] {
        return m_ShowBookmarked ? int(m_Bookmarked.size()) : m_Document->pageCount();
    };
    m_ThumbsView->fill = [this](int index) {
        ReaderThumbsView::Cell cell;
        const int page = pageOfIndex(index);
        cell.text = QString::number(page);
        cell.bookmark = m_Document->isBookmarked(page);
        QPointer<ReaderThumbsView> grid = m_ThumbsView;
        const bool bookmarkedView = m_ShowBookmarked;
        // The size is multiplied by the device pixel ratio to keep thumbnails sharp on dense
        // screens.
        cell.image = ReaderThumbCache::sharedInstance()->thumbRequest(
            m_Document->filePath(), m_Document->password(), m_Document->guid(), page,
            m_ThumbsView->maximumContentSize() * m_ThumbsView->devicePixelRatioF(), true, m_ThumbsView,
            [this, grid, index, bookmarkedView](const QImage& image) {
                // An image may come after the grid is gone or the mode has changed. The same index
                // can then stand for another page, so such an image is dropped.
                if (grid && bookmarkedView == m_ShowBookmarked)
                    grid->showImage(index, image);
            });
        return cell;
    };
    m_ThumbsView->didSelect = [this](int index) {
        const int page = pageOfIndex(index);
        if (delegate && page > 0) {
            delegate->thumbsViewController_gotoPage(this, page);
            delegate->dismissThumbsViewController(this);
        }
    };
    m_ThumbsView->didPress = [this](int index) {
        const int page = pageOfIndex(index);
        if (page < 1)
            return;
        m_Document->toggleBookmark(page);
        // The snapshot is only marked as stale. A page whose bookmark is removed in the bookmarked
        // grid keeps its cell until the next switch, so indexes do not shift and a second press
        // can bring the bookmark back.
        m_UpdateBookmarked = true;
        m_ThumbsView->refreshThumbWithIndex(index);
    };
    m_ThumbsView->show();
    m_Toolbar->show();
}

void ThumbsViewController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    if (!m_Toolbar)
        return;
    QWidget* root = view();
    const int top = countMainToolBarHeight();
    m_Toolbar->setGeometry(0, 0, root->width(), top);
    m_Toolbar->changeTheBackGround();
    m_ThumbsView->setGeometry(0, top, root->width(), root->height() - top);
    m_Toolbar->raise();
}

void ThumbsViewController::viewWillAppear(bool animated)
{
    CBaseViewController::viewWillAppear(animated);
    // The grid gets its size before it is centred on the current page, whose index is one less
    // than its number.
    viewWillLayoutSubviews();
    m_ThumbsView->reloadThumbsCenterOnIndex(m_Document->pageNumber() - 1);
}

void ThumbsViewController::tappedInToolbar_doneButton(ThumbsMainToolbar*, platform::Button*)
{
    if (delegate)
        delegate->dismissThumbsViewController(this);
}

void ThumbsViewController::tappedInToolbar_showControl(ThumbsMainToolbar*, int segment)
{
    if (segment == 1) {
        m_ShowBookmarked = true;
        // Saved while the grid still shows all pages. The toolbar ignores a click on the selected
        // part, which keeps this from being overwritten with the bookmarked grid's offset.
        m_ThumbsOffset = m_ThumbsView->insetContentOffset();
        // True at the start, so the first switch fills the list. A rebuilt list begins at the top,
        // because the old offset belonged to other contents.
        if (m_UpdateBookmarked) {
            m_Bookmarked.clear();
            for (int page : m_Document->bookmarks())
                m_Bookmarked.append(page);
            m_MarkedOffset = QPoint();
            m_UpdateBookmarked = false;
        }
        m_ThumbsView->reloadThumbsContentOffset(m_MarkedOffset);
    } else {
        m_ShowBookmarked = false;
        m_MarkedOffset = m_ThumbsView->insetContentOffset();
        m_ThumbsView->reloadThumbsContentOffset(m_ThumbsOffset);
    }
}
