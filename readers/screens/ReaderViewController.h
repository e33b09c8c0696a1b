#pragma once
#include "foundation/shell/CBaseViewController.h"
#include "media/screens/ACEViewController.h"
#include "readers/screens/ReaderMainPagebar.h"
#include "readers/screens/ReaderMainToolbar.h"
#include "readers/screens/ThumbsViewController.h"
#include "readers/engine/ReaderThumbCache.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSizeF>

#include <atomic>
#include <memory>

class ReaderContentView;
class ReaderDocument;

// The PDF reader: one page at a time fitted into the screen, turned by a
// sideways drag, a tap in the 48-point strips at the sides, the arrow and
// page keys, the page bar and the thumbnails page. A double tap zooms in, a
// two-finger double tap out (also Ctrl with the wheel or plus and minus);
// the zoomed part in view is drawn anew at its scale on the worker, and a
// drag moves the zoomed page. A touch on the page hides the bars, a later
// tap brings them back. The top bar holds back,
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
    // The reader on a file: null when the file is no PDF. The document opens
    // on a worker while the page shows a turning mark and its back button;
    // a locked file gets a reader that asks for the password once shown, a
    // damaged one a notice.
    static ReaderViewController* createReader(const QString& fullPath);
    static ReaderViewController* initWithReaderDocument(std::shared_ptr<ReaderDocument> document);
    explicit ReaderViewController(QObject* parent = nullptr);
    ~ReaderViewController() override;

    std::shared_ptr<ReaderDocument> document() const { return m_Document; }
    int currentPage() const { return m_CurrentPage; }
    ReaderMainToolbar* mainToolbar() const { return m_Toolbar; }
    ReaderMainPagebar* mainPagebar() const { return m_Pagebar; }
    ReaderContentView* contentView() const { return m_ContentView; }
    bool isWaitingForPassword() const { return m_NeedsPassword && !m_Document; }
    // The document is being opened on the worker.
    bool isLoading() const { return m_Loading; }
    // The document could not be read: the page shows a notice.
    bool isUnreadable() const { return m_Unreadable; }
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
    // A double tap with one finger (zoom in) or two (zoom out).
    void handleDoubleTap(const QPointF& point, int fingers);
    // Fingers put down on the page: the bars hide.
    void contentView_touchesBegan(const QList<QPointF>& points);
    // A tap waits this long for a second one before it counts as single.
    static int doubleTapMs();
    // A tap closer than this to the hiding of the bars leaves them hidden.
    static constexpr qint64 kBarsShowGuardMs = 750;
    // Milliseconds of a steady clock (the taps' and the bars' times).
    void setClockForTesting(std::function<qint64()> clock) { m_Clock = std::move(clock); }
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

    // Tests: called on the worker with the path before the document opens.
    static std::function<void(const QString& path)>& openingForTests();

    // Told when the strokes were burnt into the file (or could not be).
    std::function<void(bool ok)> onAnnotationsSaved;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Loaded;
    void loadDocument(const QString& password);
    void documentLoaded(quint64 generation, const QString& password, const std::shared_ptr<Loaded>& loaded);
    // The bar with its back button and a mark while the document opens or
    // cannot be read.
    void showWaiting(bool loading);
    void buildReader();
    void askPassword(bool again);
    void usePassword(const QString& password);
    void requestPages();
    void pageDrawn(int page, const QSize& size, const QImage& image, const QList<ReaderPageLink>& links);
    // The page's size in points (the letter size when not known).
    QSizeF pagePoints(int page) const;
    QSize drawSize(int page) const;
    void openDrawPage(int type, QImage page);
    void layoutReader();
    qint64 now() const;
    void requestZoomTile();
    QSize zoomedPageSize() const;
    void touchDown(const QList<QPointF>& points, bool first);
    void touchMoved(const QPointF& point);
    void touchUp(const QPointF& point);
    void tapped(const QPointF& point, int fingers);

    QString m_Path;
    std::shared_ptr<ReaderDocument> m_Document;
    // The pages' sizes in points, read where the document was opened; the
    // document itself is used by the render queue's worker alone.
    QList<QSizeF> m_PagePoints;
    std::shared_ptr<ReaderRenderQueue> m_Render;
    // The links of the pages drawn, which come with their pictures.
    QHash<int, QList<ReaderPageLink>> m_Links;
    ReaderMainToolbar* m_Toolbar = nullptr;
    ReaderMainPagebar* m_Pagebar = nullptr;
    ReaderContentView* m_ContentView = nullptr;
    int m_CurrentPage = 0;
    QHash<int, QImage> m_Pages;
    QString m_SearchKey;
    // The touch on the page: mouse or fingers.
    bool m_Touching = false;
    int m_TouchFingers = 0;
    QPointF m_TouchStart;
    QPointF m_TouchLast;
    qreal m_TouchTravel = 0;
    bool m_TouchPanned = false;
    // The last tap, waiting for a second one.
    int m_LastTapFingers = 0;
    qint64 m_LastTapAt = 0;
    QPointF m_LastTapPoint;
    qint64 m_LastHideTime = 0;
    std::function<qint64()> m_Clock;
    // The zoom tile asked of the worker: the zoomed page's size in pixels
    // and the part; and the same of the tile shown.
    QSize m_TileAskedSize;
    QRectF m_TileAskedPart;
    QSize m_TileShownSize;
    int m_EditOnePagePdfType = 0;
    QPointer<ACEViewController> m_DrawPage;
    QPointer<ThumbsViewController> m_Thumbs;
    bool m_Built = false;
    bool m_AskedPassword = false;
    bool m_NeedsPassword = false;
    bool m_Loading = false;
    bool m_Unreadable = false;
    bool m_Appeared = false;
    quint64 m_LoadGeneration = 0;
    // Set when the page goes: a document opened after that is dropped on
    // the worker.
    std::shared_ptr<std::atomic<bool>> m_Gone = std::make_shared<std::atomic<bool>>(false);
    QPointer<QWidget> m_WaitMark;
};
