#pragma once
#include "foundation/shell/CBaseViewController.h"
#include "readers/screens/ThumbsMainToolbar.h"

#include <QList>
#include <QPoint>

#include <memory>

class ReaderDocument;
class ReaderThumbsView;
class ThumbsViewController;

class ThumbsViewControllerDelegate {
public:
    virtual ~ThumbsViewControllerDelegate() = default;
    virtual void thumbsViewController_gotoPage(ThumbsViewController* viewController, int gotoPage) = 0;
    virtual void dismissThumbsViewController(ThumbsViewController* viewController) = 0;
};

// The reader's page grid: all pages or the bookmarked ones; a click turns the
// reader to the page and closes the grid, a long press bookmarks the page or
// takes its bookmark away. Thumbnails are drawn on workers and kept on disk.
class ThumbsViewController : public CBaseViewController, public ThumbsMainToolbarDelegate {
    Q_OBJECT
public:
    static ThumbsViewController* initWithReaderDocument(std::shared_ptr<ReaderDocument> document);
    explicit ThumbsViewController(QObject* parent = nullptr);

    ThumbsViewControllerDelegate* delegate = nullptr;
    ThumbsMainToolbar* mainToolbar() const { return m_Toolbar; }
    ReaderThumbsView* thumbsView() const { return m_ThumbsView; }
    bool showBookmarked() const { return m_ShowBookmarked; }
    // The page a grid index shows.
    int pageOfIndex(int index) const;

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void addTheBackViewGesture() override {}
    int countMainToolBarHeight() const;

    void tappedInToolbar_doneButton(ThumbsMainToolbar* toolbar, platform::Button* button) override;
    void tappedInToolbar_showControl(ThumbsMainToolbar* toolbar, int segment) override;

private:
    std::shared_ptr<ReaderDocument> m_Document;
    ThumbsMainToolbar* m_Toolbar = nullptr;
    ReaderThumbsView* m_ThumbsView = nullptr;
    QList<int> m_Bookmarked;
    bool m_UpdateBookmarked = true;
    QPoint m_ThumbsOffset;
    QPoint m_MarkedOffset;
    bool m_ShowBookmarked = false;
};
