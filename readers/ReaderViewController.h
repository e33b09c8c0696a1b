#pragma once
#include "foundation/CBaseViewController.h"
#include "media/ACEViewController.h"
#include "readers/ReaderMainPagebar.h"
#include "readers/ReaderMainToolbar.h"
#include "readers/ThumbsViewController.h"

#include <QDateTime>
#include <QHash>
#include <QPointer>

#include <memory>

class ReaderContentView;
class ReaderDocument;
class ReaderRenderQueue;
namespace Poppler {
class Document;
}

// The PDF reader: one page at a time fitted into the screen, turned by a
// sideways drag, a tap in the 48-point strips at the sides, the arrow and
// page keys, the page bar and the thumbnails page. The top bar holds back,
// thumbnails, the keyword field, share, draw and bookmark. Pages are drawn
// on a worker, the neighbours of the shown page ahead of time. The reading
// position and bookmarks live in the record; strokes drawn on pages are
// burnt into the file when the reader is left.
class ReaderViewController : public CBaseViewController,
                             public ReaderMainToolbarDelegate,
                             public ReaderMainPagebarDelegate,
                             public ThumbsViewControllerDelegate,
                             public ACEViewControllerDelegate {
    Q_OBJECT
public:
    // The reader on a file: null when the file is no PDF or is damaged. A
    // locked file gets a reader that asks for the password once shown.
    static ReaderViewController* createReader(const QString& fullPath);
    static ReaderViewController* initWithReaderDocument(std::shared_ptr<ReaderDocument> document);
    explicit ReaderViewController(QObject* parent = nullptr);
    ~ReaderViewController() override;

    std::shared_ptr<ReaderDocument> document() const { return m_Document; }
    int currentPage() const { return m_CurrentPage; }
    ReaderMainToolbar* mainToolbar() const { return m_Toolbar; }
    ReaderMainPagebar* mainPagebar() const { return m_Pagebar; }
    ReaderContentView* contentView() const { return m_ContentView; }
    bool isWaitingForPassword() const { return m_Document == nullptr; }
    QString searchedKey() const { return m_SearchKey; }
    // Where the pages this reader has been shown were drawn, for tests.
    bool isPageDrawn(int page) const { return m_Pages.contains(page); }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void addTheBackViewGesture() override {}
    QList<platform::KeyCommand> keyCommands() override;
    void gotoBackDoSomething() override;

    void showDocument();
    void showDocumentPage(int page);
    void incrementPageNumber();
    void decrementPageNumber();
    void updateToolbarBookmarkIcon();
    // A tap on the page at a point of the content view.
    void handleSingleTap(const QPointF& point);
    void showEditImageViewType(int type);
    int countMainToolBarHeight() const;
    void showBars(bool shown);
    bool barsShown() const;

    // Delegates.
    void tappedInToolbar_doneButton(ReaderMainToolbar* toolbar, platform::Button* button) override;
    void tappedInToolbar_thumbsButton(ReaderMainToolbar* toolbar, platform::Button* button) override;
    void tappedInToolbar_emailButton(ReaderMainToolbar* toolbar, platform::Button* button) override;
    void tappedInToolbar_markButton(ReaderMainToolbar* toolbar, platform::Button* button) override;
    void tappedInToolbar_editButton(ReaderMainToolbar* toolbar, platform::Button* button) override;
    void searchKey(const QString& key) override;
    void pagebar_gotoPage(ReaderMainPagebar* pagebar, int gotoPage) override;
    void thumbsViewController_gotoPage(ThumbsViewController* viewController, int gotoPage) override;
    void dismissThumbsViewController(ThumbsViewController* viewController) override;
    void imageDrawProcessDone(const QImage& image, const QList<CDrawingStroke>& path) override;

    // Told when the strokes were burnt into the file (or could not be).
    std::function<void(bool ok)> onAnnotationsSaved;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildReader();
    void askPassword(bool again);
    void usePassword(const QString& password);
    void requestPages();
    void pageDrawn(int page, const QSize& size, const QImage& image);
    QSize drawSize(int page) const;
    QList<QRectF> hitsOnPage(int page, const QString& key) const;
    void layoutReader();

    QString m_Path;
    std::shared_ptr<ReaderDocument> m_Document;
    std::unique_ptr<Poppler::Document> m_Pdf;
    std::unique_ptr<ReaderRenderQueue> m_Render;
    ReaderMainToolbar* m_Toolbar = nullptr;
    ReaderMainPagebar* m_Pagebar = nullptr;
    ReaderContentView* m_ContentView = nullptr;
    int m_CurrentPage = 0;
    QHash<int, QImage> m_Pages;
    QString m_SearchKey;
    QPointF m_PressAt;
    bool m_Pressed = false;
    int m_EditOnePagePdfType = 0;
    QPointer<ACEViewController> m_DrawPage;
    QPointer<ThumbsViewController> m_Thumbs;
    bool m_Built = false;
    bool m_AskedPassword = false;
};
