/*
 * Shows a PDF page by page and turns touches, keys, wheel and bar actions into page turns, zoom,
 * search, drawing and sharing. loadDocument parses the file on a worker and documentLoaded takes
 * the result; buildReader then makes the view and the bars, and showDocumentPage changes the page.
 * Pictures, zoom tiles and search hits come back from m_Render later, so their callbacks compare
 * page, size or keyword with the present state first. Loading and the screen's appearance may
 * finish in either order, which m_Loading, m_Appeared and m_Built keep apart. Leaving sets m_Gone,
 * cancels the work and saves.
 */
#include "readers/screens/ReaderViewController.h"

#include "appearance/CControlPlaces.h"
#include "appearance/CEffectManager.h"
#include "appearance/CMBProgressHUD.h"
#include "appearance/CSkinManager.h"
#include "appearance/HSCButton.h"
#include "appearance/CNotifyController.h"
#include "appearance/CReInterface.h"
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CHardWare.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "media/screens/CDrawingCanvas.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Application.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/KeepsTouches.h"
#include "platform/widgets/Label.h"
#include "platform/core/MainThread.h"
#include "platform/core/WorkQueue.h"
#include "platform/widgets/NavigationBar.h"
#include "readers/screens/ReaderContentView.h"
#include "readers/engine/ReaderDocument.h"
#include "readers/engine/ReaderThumbCache.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QTouchEvent>
#include <QUrl>
#include <QWheelEvent>

#include <poppler-qt6.h>

namespace {

// Width of the zone along the view's edges: a tap in the left or right one turns the page, and a
// single finger landing in any of the four does not hide the bars.
constexpr int kReaderStrip = 48;
// A drag at least this long sideways turns the page.
constexpr int kReaderSwipe = 40;
// A finger that moves less than this taps; more, it moves a zoomed page.
constexpr int kReaderTapSlop = 10;
// The two taps of a double tap lie within this distance.
constexpr int kReaderDoubleTapReach = 40;
// The zoom tile reaches this much of the view's size past each side of it,
// so that small moves need no new drawing.
constexpr double kReaderTileMargin = 0.5;

QString readerText(const char* key)
{
    return CLanguageManager::getGlobalValueByKey(QString::fromLatin1(key));
}

} // namespace

// What the worker hands to the main thread. When pdf is null, state tells a missing password from
// a file that cannot be read.
struct ReaderViewController::Loaded {
    ReaderDocument::OpenState state = ReaderDocument::OpenState::Damaged;
    std::unique_ptr<Poppler::Document> pdf;
    QList<QSizeF> pagePoints;
};

// Gives null for a file that is not a PDF. Loading starts here, before the view exists, so the
// view may load before or after the document is ready; viewDidLoad and documentLoaded handle both
// orders.
ReaderViewController* ReaderViewController::createReader(const QString& fullPath)
{
    if (!ReaderDocument::isPDF(fullPath))
        return nullptr;
    auto* reader = new ReaderViewController;
    reader->m_Path = fullPath;
    reader->loadDocument(QString());
    return reader;
}

// Runs for the first opening and again for a password entered. Until documentLoaded has accepted a
// result m_Loading stays true, and usePassword ignores input meanwhile.
void ReaderViewController::loadDocument(const QString& password)
{
    // Opening can take long (seconds for a hostile file): on a worker, while
    // the page can be left.
    m_Loading = true;
    // Each load takes a new number; a result that carries an older one is dropped in
    // documentLoaded.
    const quint64 generation = ++m_LoadGeneration;
    const QString path = m_Path;
    const std::shared_ptr<ReaderDocument> stored = ReaderDocument::unarchiveFromFileName(path, password);
    const int startPage = stored ? stored->pageNumber() : 1;
    // The worker holds its own share of the flag, so it can still read it after the reader is
    // destroyed.
    std::shared_ptr<std::atomic<bool>> gone = m_Gone;
    platform::WorkQueue::shared().run(
        this,
        [path, password, startPage, gone, opening = openingForTests()] {
            if (opening)
                opening(path);
            auto loaded = std::make_shared<Loaded>();
            loaded->pdf = ReaderDocument::openPdf(path, password, &loaded->state);
            // The pages are read here too, not on the main thread.
            if (loaded->pdf)
                loaded->pagePoints = ReaderDocument::pageSizes(*loaded->pdf);
            // Freed here when nobody waits for it any more.
            if (gone->load())
                loaded->pdf.reset();
            return loaded;
        },
        [this, generation, password](const std::shared_ptr<Loaded>& loaded) {
            documentLoaded(generation, password, loaded);
        });
    if (isViewLoaded())
        showWaiting(true);
}

std::function<void(const QString&)>& ReaderViewController::openingForTests()
{
    static std::function<void(const QString&)> hook;
    return hook;
}

void ReaderViewController::documentLoaded(quint64 generation, const QString& password,
                                          const std::shared_ptr<Loaded>& loaded)
{
    // A later load, or a reader already left, makes this result worthless; no member may change
    // for it.
    if (generation != m_LoadGeneration || m_Gone->load())
        return;
    m_Loading = false;
    std::shared_ptr<ReaderDocument> doc;
    // The parsed document is passed by reference here: it must stay in loaded until it is moved to
    // the render queue below.
    if (loaded->pdf)
        doc = ReaderDocument::withOpenedPdf(m_Path, password, *loaded->pdf);
    if (!doc) {
        // Without a usable document the cause is either a needed password or, for anything else,
        // an unreadable file.
        m_NeedsPassword = loaded->state == ReaderDocument::OpenState::NeedsPassword;
        m_Unreadable = !m_NeedsPassword;
        if (isViewLoaded())
            showWaiting(false);
        // Before the screen has appeared the question waits for viewDidAppear. Once a password has
        // been asked for, m_AskedPassword is true and the next alert carries the error text.
        if (m_NeedsPassword && m_Appeared) {
            askPassword(m_AskedPassword);
            m_AskedPassword = true;
        }
        return;
    }
    m_NeedsPassword = false;
    m_Document = std::move(doc);
    m_PagePoints = loaded->pagePoints;
    // The document parsed on the worker draws the pages, and the
    // thumbnails too: one parse for all.
    m_Render = std::make_shared<ReaderRenderQueue>(m_Path, password, std::move(loaded->pdf));
    ReaderThumbCache::sharedInstance()->useQueue(m_Document->guid(), m_Render);
    ReaderThumbCache::touchThumbCacheWithGUID(m_Document->guid());
    if (!isViewLoaded())
        return;
    delete m_WaitMark;
    m_NavigationBar()->hide();
    buildReader();
    if (m_Appeared) {
        showDocument();
        m_ContentView->setFocus();
    }
}

// Removes the old mark first, then shows one of three states: the progress mark, the unreadable
// notice, or just the title when a password is needed.
void ReaderViewController::showWaiting(bool loading)
{
    CReInterface::changeNavigationBarTitleNormal(QFileInfo(m_Path).completeBaseName(), m_NavigationItem());
    m_NavigationBar()->show();
    delete m_WaitMark;
    QWidget* content = m_ContentViewForAllInterface();
    if (loading) {
        m_WaitMark = CMBProgressHUD::showHUDAddedTo(content, false);
    } else if (m_Unreadable) {
        auto* notice = new platform::Label(content);
        notice->setObjectName(QStringLiteral("pdfCannotRead"));
        notice->setText(readerText("pdfCannotRead"));
        notice->setAlignment(Qt::AlignCenter);
        notice->setNumberOfLines(0);
        CSkinManager::changeNormalLabelText(notice);
        notice->setGeometry(content->rect().adjusted(20, 0, -20, 0));
        notice->show();
        m_WaitMark = notice;
    }
}

ReaderViewController* ReaderViewController::initWithReaderDocument(std::shared_ptr<ReaderDocument> document)
{
    if (!document)
        return nullptr;
    // Opened on a worker like any other: the record is found again there.
    auto* reader = new ReaderViewController;
    // Path and password are all that is taken over from the given document; the reader loads an
    // object of its own.
    reader->m_Path = document->filePath();
    reader->loadDocument(document->password());
    return reader;
}

ReaderViewController::ReaderViewController(QObject* parent)
    : CBaseViewController(QStringLiteral("ReaderViewController"), parent)
{
    // The record is kept when the app steps back.
    connect(&platform::Application::shared(), &platform::Application::stateChanged, this,
            [this](platform::Application::State state) {
                if (m_Document && state != platform::Application::State::Active)
                    m_Document->saveReaderDocument();
            });
}

ReaderViewController::~ReaderViewController()
{
    m_Gone->store(true);
}

void ReaderViewController::viewDidLoad()
{
    CBaseViewController::viewDidLoad();
    if (!m_Document) {
        showWaiting(m_Loading);
        return;
    }
    m_NavigationBar()->hide();
    buildReader();
}

void ReaderViewController::buildReader()
{
    if (m_Built)
        return;
    m_Built = true;
    setTitle(QFileInfo(m_Document->fileName()).completeBaseName());
    QWidget* root = view();
    // The page lies in the screen's content view, which would otherwise
    // cover it, and its drags are its own (page turns), not the screen's
    // closing gestures.
    m_ContentView = new ReaderContentView(m_ContentViewForAllInterface());
    platform::setKeepsTouches(m_ContentView);
    m_ContentView->setAttribute(Qt::WA_AcceptTouchEvents);
    m_ContentView->installEventFilter(this);
    connect(m_ContentView, &ReaderContentView::zoomChanged, this, &ReaderViewController::requestZoomTile);
    m_LastHideTime = now();
    const int w = root->width();
    m_Toolbar = new ReaderMainToolbar(QRect(0, 0, w, countMainToolBarHeight()), m_Document->fileSize(), this, root);
    const int bottom = int(CHardWare::safeAreaBottom());
    m_Pagebar = new ReaderMainPagebar(QRect(0, root->height() - 48 - bottom, w, 48 + bottom), m_Document, this, root);
    // What floats over the page (the floating button) keeps clear of the bars.
    CControlPlaces::markAsControl(m_Toolbar);
    CControlPlaces::markAsControl(m_Pagebar);
    layoutReader();
    m_ContentView->show();
    m_Toolbar->show();
    m_Pagebar->show();
}

int ReaderViewController::countMainToolBarHeight() const
{
    return int(CHardWare::safeAreaTop()) + 44;
}

void ReaderViewController::layoutReader()
{
    if (!m_ContentView)
        return;
    QWidget* root = view();
    const int w = root->width();
    const int h = root->height();
    const int bottom = int(CHardWare::safeAreaBottom());
    // Taken before the geometry changes, to tell at the end whether the pages need drawing at
    // another size.
    const QSizeF before = m_ContentView->contentArea().size();
    // Without the navigation bar the content view takes the whole screen.
    layoutBarAndContent();
    QWidget* content = m_ContentViewForAllInterface();
    m_ContentView->setGeometry(content->rect());
    m_Toolbar->setGeometry(0, 0, w, countMainToolBarHeight());
    m_Pagebar->setGeometry(0, h - 48 - bottom, w, 48 + bottom);
    // The page lies between the top bar and the page number over the
    // bottom bar, whether the bars show or not: no part of it stays under
    // them, and hiding them does not move it.
    const int top = qMax(0, countMainToolBarHeight() - content->y());
    // Bottom of the content view minus top of the page bar: with the content ending at 800 and the
    // bar beginning at 752, the inset is 48 plus kNumberBoxReach.
    const int below = qMax(0, content->geometry().bottom() + 1 - m_Pagebar->y() + ReaderMainPagebar::kNumberBoxReach);
    m_ContentView->setContentInsets(QMargins(0, top, 0, below));
    m_Toolbar->raise();
    m_Pagebar->raise();
    if (HSCButton* floating = HSCButton::getHscButtonOnly(); floating && floating->parentWidget() == root)
        floating->raise();
    // While m_CurrentPage is 0 no page has been shown and nothing needs drawing again. Otherwise
    // the pictures must be dropped before requestPages runs, because it skips pages it finds in
    // m_Pages.
    if (before != m_ContentView->contentArea().size() && m_CurrentPage > 0) {
        // Another size: the pages are drawn again for it.
        m_Render->cancelDrawing();
        m_Pages.clear();
        m_ContentView->setBusy(true);
        requestPages();
    }
}

void ReaderViewController::viewWillLayoutSubviews()
{
    CBaseViewController::viewWillLayoutSubviews();
    if (auto* notice = qobject_cast<platform::Label*>(m_WaitMark.data()))
        notice->setGeometry(m_ContentViewForAllInterface()->rect().adjusted(20, 0, -20, 0));
    layoutReader();
}

void ReaderViewController::viewDidAppear(bool animated)
{
    CBaseViewController::viewDidAppear(animated);
    m_Appeared = true;
    if (!m_Document) {
        if (m_NeedsPassword && !m_AskedPassword) {
            m_AskedPassword = true;
            askPassword(false);
        }
        return;
    }
    // Just the first appearance opens the stored page; coming back from another screen keeps the
    // page shown.
    if (m_CurrentPage == 0)
        showDocument();
    m_ContentView->setFocus();
}

void ReaderViewController::askPassword(bool again)
{
    auto* alert = new platform::AlertController(readerText(again ? "passwordError" : "pleaseEnterPassWord"), QString());
    alert->addTextField([](QLineEdit* field) { field->setEchoMode(QLineEdit::Password); });
    // The actions hold a guarded pointer and test it when the posted step runs, since the reader
    // may be gone by then.
    QPointer<ReaderViewController> self = this;
    alert->addAction(readerText("cancel"), platform::AlertController::ActionStyle::Cancel, [self] {
        platform::MainThread::post([self] {
            if (self)
                self->gotoBack();
        });
    });
    alert->addAction(readerText("sure"), platform::AlertController::ActionStyle::Default, [self, alert] {
        const QList<QLineEdit*> fields = alert->textFields();
        // Read here and copied, so the posted step does not need the alert or its field.
        const QString password = fields.isEmpty() || !fields.first() ? QString() : fields.first()->text();
        platform::MainThread::post([self, password] {
            if (self)
                self->usePassword(password);
        });
    });
    presentViewController(alert, true);
}

void ReaderViewController::usePassword(const QString& password)
{
    if (m_Document || m_Loading)
        return;
    loadDocument(password);
}

void ReaderViewController::showDocument()
{
    if (!m_Document)
        return;
    showDocumentPage(m_Document->pageNumber());
    m_Document->setLastOpen(QDateTime::currentDateTimeUtc());
}

QSizeF ReaderViewController::pagePoints(int page) const
{
    // Pages count from 1, the list from 0. A page missing from the list gives an empty size and
    // falls back to 612 by 792, so later scaling has a shape to work with.
    const QSizeF points = m_PagePoints.value(page - 1);
    return points.isEmpty() ? QSizeF(612, 792) : points;
}

// The biggest size in device pixels that fits the content area and keeps the page's shape. With an
// area of 400 by 600, a pixel ratio of 2 and a 612 by 792 page this is 800 by 1035.
QSize ReaderViewController::drawSize(int page) const
{
    QSizeF points = pagePoints(page);
    points.scale(m_ContentView->contentArea().size() * m_ContentView->devicePixelRatioF(), Qt::KeepAspectRatio);
    return points.toSize().expandedTo(QSize(1, 1));
}

// Asks for one page on either side but keeps up to two: on page 10, pages 8 to 12 stay, so going
// back and forth finds pictures that were already drawn.
void ReaderViewController::requestPages()
{
    const int p = m_CurrentPage;
    const int n = m_Document->pageCount();
    // The shown page first, then the next and the previous one.
    for (int page : {p, p + 1, p - 1}) {
        // On page 1 this asks for 1 and 2 and skips 0. Pages with a picture in m_Pages are not
        // asked for again.
        if (page < 1 || page > n || m_Pages.contains(page))
            continue;
        const QSize size = drawSize(page);
        m_Render->requestPage(page, size, page == p, this,
                              [this, page, size](const QImage& image, const QList<ReaderPageLink>& links) {
                                  pageDrawn(page, size, image, links);
                              });
    }
    // Only the neighbourhood is kept.
    for (auto it = m_Pages.begin(); it != m_Pages.end();)
        it = qAbs(it.key() - p) > 2 ? m_Pages.erase(it) : std::next(it);
    for (auto it = m_Links.begin(); it != m_Links.end();)
        it = qAbs(it.key() - p) > 2 ? m_Links.erase(it) : std::next(it);
}

void ReaderViewController::pageDrawn(int page, const QSize& size, const QImage& image,
                                     const QList<ReaderPageLink>& links)
{
    // Stored before the size check, so the links are there even when the picture is out of date.
    m_Links.insert(page, links);
    if (size != drawSize(page))
        return;
    if (image.isNull()) {
        // Nothing came: no mark keeps turning over the stand-in.
        if (page == m_CurrentPage)
            m_ContentView->setBusy(false);
        return;
    }
    m_Pages.insert(page, image);
    if (page == m_CurrentPage) {
        m_ContentView->setImage(image);
        m_ContentView->setBusy(false);
    }
}

// Page changes end here. The callers pass numbers without checking them, such as m_CurrentPage - 1
// on page 1, and this range check is what stops them at both ends.
void ReaderViewController::showDocumentPage(int page)
{
    if (!m_Document || page == m_CurrentPage || page < 1 || page > m_Document->pageCount())
        return;
    // Set before any request goes out: the callbacks compare their page with m_CurrentPage and
    // drop what no longer matches.
    m_CurrentPage = page;
    m_Document->setPageNumber(page);
    const QSizeF points = pagePoints(page);
    QImage shown = m_Pages.value(page);
    if (shown.isNull()) {
        // The page's thumbnail stands in while the page is drawn.
        shown = ReaderThumbCache::sharedInstance()->thumbRequest(
            m_Document->filePath(), m_Document->password(), m_Document->guid(), page, QSize(64, 84), true, nullptr,
            {});
    }
    m_ContentView->showPage(page, points, shown);
    // Until the page is drawn at its size, a mark says it is coming.
    m_ContentView->setBusy(!m_Pages.contains(page));
    if (!m_SearchKey.isEmpty()) {
        // The keyword's places on this page come from the worker.
        m_ContentView->setSearchKey({});
        // Searches this single page; turning the page before the answer comes makes the answer
        // void.
        m_Render->search(m_SearchKey, page, 1, this, [this, page](int, const QList<QRectF>& hits) {
            if (page == m_CurrentPage)
                m_ContentView->setSearchKey(hits);
        });
    }
    if (const ReaderPageStrokes* strokes = m_Document->onePageAnnotations(page))
        m_ContentView->changeAnnotationsAndRefresh(*strokes);
    requestPages();
    m_Pagebar->updatePagebar();
    updateToolbarBookmarkIcon();
}

void ReaderViewController::incrementPageNumber()
{
    showDocumentPage(m_CurrentPage + 1);
}

void ReaderViewController::decrementPageNumber()
{
    showDocumentPage(m_CurrentPage - 1);
}

void ReaderViewController::updateToolbarBookmarkIcon()
{
    m_Toolbar->setBookmarkState(m_Document->isBookmarked(m_CurrentPage));
}

QList<platform::KeyCommand> ReaderViewController::keyCommands()
{
    QList<platform::KeyCommand> keys = CBaseViewController::keyCommands();
    auto add = [&keys](Qt::Key key, std::function<void()> action) {
        keys.append(platform::KeyCommand{QKeySequence(key), std::move(action), {}});
    };
    add(Qt::Key_Right, [this] { incrementPageNumber(); });
    add(Qt::Key_PageDown, [this] { incrementPageNumber(); });
    add(Qt::Key_Left, [this] { decrementPageNumber(); });
    add(Qt::Key_PageUp, [this] { decrementPageNumber(); });
    add(Qt::Key_Home, [this] { showDocumentPage(1); });
    add(Qt::Key_End, [this] { showDocumentPage(m_Document ? m_Document->pageCount() : 0); });
    // These steps have no pointer position, so no point is passed. The view is checked when the
    // key is pressed, since it is built after the document has loaded.
    auto zoom = [this, &keys](const QKeySequence& seq, void (ReaderContentView::*step)(std::optional<QPointF>)) {
        keys.append(platform::KeyCommand{seq, [this, step] {
                                             if (m_ContentView)
                                                 (m_ContentView->*step)(std::nullopt);
                                         },
                                         {}});
    };
    zoom(QKeySequence(Qt::CTRL | Qt::Key_Plus), &ReaderContentView::zoomIncrement);
    // Plus shares its key with the equals sign on many keyboards, so the unshifted key zooms in
    // too.
    zoom(QKeySequence(Qt::CTRL | Qt::Key_Equal), &ReaderContentView::zoomIncrement);
    zoom(QKeySequence(Qt::CTRL | Qt::Key_Minus), &ReaderContentView::zoomDecrement);
    keys.append(platform::KeyCommand{QKeySequence(Qt::CTRL | Qt::Key_0), [this] {
                                         if (m_ContentView)
                                             m_ContentView->zoomReset();
                                     },
                                     {}});
    return keys;
}

// Brings mouse and touch input to one path: touchDown, touchMoved, touchUp. The events of the page
// view handled here return true and go no further.
bool ReaderViewController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_ContentView)
        return CBaseViewController::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The second press of a double click is a press like the first;
        // the taps' own clock tells single from double.
        if (mouse->button() == Qt::LeftButton && !m_Touching)
            touchDown({mouse->position()}, true);
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_Touching && (mouse->buttons() & Qt::LeftButton))
            touchMoved(mouse->position());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_Touching && mouse->button() == Qt::LeftButton)
            touchUp(mouse->position());
        return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        auto* touch = static_cast<QTouchEvent*>(event);
        event->accept();
        // A cancelled touch ends with neither a tap nor a page turn, because touchUp is not
        // called.
        if (event->type() == QEvent::TouchCancel || touch->points().isEmpty()) {
            m_Touching = false;
            return true;
        }
        // Places from the screen's position: right for events made by hand
        // too, which carry no position in the view.
        QList<QPointF> down;
        // The list down gathers the fingers still on the screen; pressed says that one has just
        // landed, which can raise the finger count of the touch under way.
        bool pressed = false;
        for (const QEventPoint& p : touch->points()) {
            if (p.state() != QEventPoint::Released)
                down.append(m_ContentView->mapFromGlobal(p.globalPosition()));
            pressed = pressed || p.state() == QEventPoint::Pressed;
        }
        const QPointF first = m_ContentView->mapFromGlobal(touch->points().first().globalPosition());
        // An update without a known beginning starts a new touch. When all points are already
        // released, the first one stands in for the empty list.
        if (event->type() == QEvent::TouchBegin || !m_Touching)
            touchDown(down.isEmpty() ? QList<QPointF>{first} : down, true);
        else if (pressed)
            touchDown(down, false);
        if (event->type() == QEvent::TouchEnd)
            touchUp(first);
        else
            touchMoved(first);
        return true;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            // One wheel notch is usually 120, so 240 makes two zoom steps around the pointer.
            const int steps = wheel->angleDelta().y() / 120;
            for (int i = 0; i < qAbs(steps); ++i) {
                if (steps > 0)
                    m_ContentView->zoomIncrement(wheel->position());
                else
                    m_ContentView->zoomDecrement(wheel->position());
            }
        } else if (m_ContentView->isZoomed()) {
            // Pixel deltas are used as they come; otherwise a notch of 120 moves the page by 60.
            const QPoint by = wheel->pixelDelta().isNull() ? wheel->angleDelta() / 2 : wheel->pixelDelta();
            m_ContentView->panBy(QPointF(by));
        }
        return true;
    }
    default:
        return CBaseViewController::eventFilter(watched, event);
    }
}

qint64 ReaderViewController::now() const
{
    if (m_Clock)
        return m_Clock();
    static QElapsedTimer steady = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return steady.elapsed();
}

int ReaderViewController::doubleTapMs()
{
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

void ReaderViewController::touchDown(const QList<QPointF>& points, bool first)
{
    if (first) {
        m_Touching = true;
        m_TouchFingers = int(points.size());
        m_TouchStart = points.value(0);
        m_TouchLast = m_TouchStart;
        m_TouchTravel = 0;
        m_TouchPanned = false;
    } else {
        // The highest count wins: lifting one of two fingers before the other leaves this a
        // two-finger touch.
        m_TouchFingers = qMax(m_TouchFingers, int(points.size()));
    }
    contentView_touchesBegan(points);
}

void ReaderViewController::touchMoved(const QPointF& point)
{
    // The farthest distance, not the last one, so a finger that wanders off and returns is no tap.
    // The length is the sum of both axes: 6 across and 5 down is 11, past the slop of 10.
    m_TouchTravel = qMax(m_TouchTravel, (point - m_TouchStart).manhattanLength());
    // One finger moves a zoomed page.
    if (m_TouchFingers == 1 && m_ContentView->isZoomed() && m_TouchTravel >= kReaderTapSlop) {
        // Moves by the step since the last event. What was travelled before the slop is not made
        // up: with three steps of 4, just the third moves the page.
        m_ContentView->panBy(point - m_TouchLast);
        m_TouchPanned = true;
    }
    m_TouchLast = point;
}

void ReaderViewController::touchUp(const QPointF& point)
{
    // Counts the last stretch first; it may itself turn the touch into a pan, which then gives no
    // swipe and no tap.
    touchMoved(point);
    m_Touching = false;
    if (m_TouchPanned)
        return;
    // A move of 50 left and 20 down turns the page; 50 left and 60 down does nothing, being
    // steeper than wide and too long for a tap.
    const QPointF d = point - m_TouchStart;
    if (m_TouchFingers == 1 && !m_ContentView->isZoomed() && qAbs(d.x()) >= kReaderSwipe
        && qAbs(d.x()) > qAbs(d.y())) {
        // Dragging the page to the left brings the next one.
        if (d.x() < 0)
            incrementPageNumber();
        else
            decrementPageNumber();
    } else if (m_TouchTravel < kReaderTapSlop && m_TouchFingers <= 2) {
        tapped(m_TouchFingers == 1 ? point : m_TouchStart, m_TouchFingers);
    }
}

void ReaderViewController::tapped(const QPointF& point, int fingers)
{
    const qint64 at = now();
    const bool second = fingers == m_LastTapFingers && at - m_LastTapAt <= doubleTapMs()
                        && (point - m_LastTapPoint).manhattanLength() <= kReaderDoubleTapReach;
    if (second) {
        // No tap has 0 fingers, so a third quick tap starts a new pair instead of making another
        // double tap.
        m_LastTapFingers = 0;
        platform::MainThread::cancelDelayed(this, QStringLiteral("singleTap"));
        handleDoubleTap(point, fingers);
        return;
    }
    m_LastTapFingers = fingers;
    m_LastTapAt = at;
    m_LastTapPoint = point;
    // A single tap counts once no second tap has come in time.
    if (fingers == 1) {
        // A tap too far away to pair with the waiting one replaces it, so the earlier one is not
        // handled.
        platform::MainThread::cancelDelayed(this, QStringLiteral("singleTap"));
        platform::MainThread::after(this, doubleTapMs(), [this, point] { handleSingleTap(point); },
                                    QStringLiteral("singleTap"));
    }
}

void ReaderViewController::contentView_touchesBegan(const QList<QPointF>& points)
{
    if (!m_Toolbar || (!m_Toolbar->isBarShown() && !m_Pagebar->isBarShown()))
        return;
    // One finger near an edge is a page turn, not a touch on the page.
    const QRectF inner = QRectF(m_ContentView->rect()).adjusted(kReaderStrip, kReaderStrip, -kReaderStrip,
                                                                 -kReaderStrip);
    if (points.size() == 1 && !inner.contains(points.first()))
        return;
    showBars(false);
    m_LastHideTime = now();
}

void ReaderViewController::handleDoubleTap(const QPointF& point, int fingers)
{
    if (!m_Document || !m_ContentView)
        return;
    const QRectF inner = QRectF(m_ContentView->rect()).adjusted(kReaderStrip, kReaderStrip, -kReaderStrip,
                                                                 -kReaderStrip);
    // Inside the strips the tap zooms. The corners belong to the left and right strips; elsewhere
    // along the top or bottom edge a double tap does nothing.
    if (inner.contains(point)) {
        if (fingers == 2)
            m_ContentView->zoomDecrement(point);
        else
            m_ContentView->zoomIncrement(point);
    } else if (point.x() < kReaderStrip) {
        decrementPageNumber();
    } else if (point.x() > m_ContentView->width() - kReaderStrip) {
        incrementPageNumber();
    }
}

// In device pixels for the whole zoomed page; also the stamp that tells whether a tile fits the
// present zoom.
QSize ReaderViewController::zoomedPageSize() const
{
    return (m_ContentView->pageRect().size() * m_ContentView->devicePixelRatioF()).toSize();
}

// Runs on zoomChanged and draws just a clip of the zoomed page, not all of it. Parts are kept as
// fractions of the page from 0 to 1, while clips are whole pixels at the zoomed size.
void ReaderViewController::requestZoomTile()
{
    if (!m_Render || !m_ContentView->isZoomed() || m_CurrentPage < 1) {
        m_TileAskedSize = {};
        m_TileShownSize = {};
        return;
    }
    const QSize full = zoomedPageSize();
    const QRectF seen = m_ContentView->visiblePageRect();
    // The tiny allowance absorbs rounding, as the parts come from dividing whole pixels.
    auto covers = [&seen](const QRectF& part) { return part.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(seen); };
    // Nothing to do while the tile shown, or the one already asked for, is of this zoom and covers
    // the view. The tile under way counts too, or each small move would ask again.
    if ((full == m_TileShownSize && covers(m_ContentView->zoomTilePart()))
        || (full == m_TileAskedSize && covers(m_TileAskedPart)))
        return;
    // The part in view and a margin around it, in whole pixels of the
    // zoomed page.
    const QRectF wide = seen.adjusted(-seen.width() * kReaderTileMargin, -seen.height() * kReaderTileMargin,
                                      seen.width() * kReaderTileMargin, seen.height() * kReaderTileMargin)
                            .intersected(QRectF(0, 0, 1, 1));
    // With 0.4 to 0.6 of the width in view the margin is 0.1 a side, so 0.3 to 0.7 is wanted; at a
    // zoomed width of 2000 that is pixels 600 to 1400. Rounding goes outwards and the page's edges
    // limit it.
    const QRect clip = QRectF(wide.x() * full.width(), wide.y() * full.height(), wide.width() * full.width(),
                              wide.height() * full.height())
                           .toAlignedRect()
                           .intersected(QRect(QPoint(0, 0), full));
    if (clip.isEmpty())
        return;
    // Worked out again from the rounded clip, so that the tile is placed where its pixels really
    // belong.
    const QRectF part(double(clip.x()) / full.width(), double(clip.y()) / full.height(),
                      double(clip.width()) / full.width(), double(clip.height()) / full.height());
    m_TileAskedSize = full;
    m_TileAskedPart = part;
    const int page = m_CurrentPage;
    m_Render->request(
        page, full, true, this,
        [this, page, full, part](const QImage& image) {
            // A page turn or another zoom since the request makes the tile useless.
            if (image.isNull() || page != m_CurrentPage || full != zoomedPageSize())
                return;
            m_TileShownSize = full;
            m_ContentView->setZoomTile(image, part);
        },
        clip);
}

// Tries the edge strips first, then the page's links, and turns to the bars when neither took the
// tap.
void ReaderViewController::handleSingleTap(const QPointF& point)
{
    if (!m_Document)
        return;
    const qreal w = m_ContentView->width();
    if (point.x() < kReaderStrip) {
        decrementPageNumber();
        return;
    }
    if (point.x() > w - kReaderStrip) {
        incrementPageNumber();
        return;
    }
    if (const std::optional<QPointF> at = m_ContentView->pagePoint(point); at) {
        for (const ReaderPageLink& link : m_Links.value(m_CurrentPage)) {
            if (!link.area.contains(*at))
                continue;
            if (link.page > 0) {
                showDocumentPage(link.page);
                return;
            }
            QUrl url(link.url);
            // An address that starts with www and has no scheme would fail the test below, so http
            // is put before it. Other addresses without a scheme are passed over.
            if (url.scheme().isEmpty() && link.url.startsWith(QLatin1String("www")))
                url = QUrl(QStringLiteral("http://%1").arg(link.url));
            if (url.isValid() && !url.scheme().isEmpty()) {
                CFunction::appOpenTheUrl(url);
                return;
            }
        }
    }
    // The tap that follows the touch which hid the bars leaves them hidden.
    if (now() - m_LastHideTime > kBarsShowGuardMs && (!m_Toolbar->isBarShown() || !m_Pagebar->isBarShown()))
        showBars(true);
}

bool ReaderViewController::barsShown() const
{
    return m_Toolbar && m_Toolbar->isBarShown();
}

void ReaderViewController::showBars(bool shown)
{
    if (shown) {
        m_Toolbar->showToolbar();
        m_Pagebar->showPagebar();
    } else {
        m_Toolbar->hideToolbar();
        m_Pagebar->hidePagebar();
    }
}

void ReaderViewController::tappedInToolbar_doneButton(ReaderMainToolbar*, platform::Button*)
{
    gotoBack();
}

void ReaderViewController::tappedInToolbar_thumbsButton(ReaderMainToolbar*, platform::Button*)
{
    // The grid gets the same document object, and dismissThumbsViewController reads the bookmark
    // again in case it was changed there.
    ThumbsViewController* thumbs = ThumbsViewController::initWithReaderDocument(m_Document);
    if (!thumbs)
        return;
    thumbs->delegate = this;
    thumbs->setTitle(title());
    m_Thumbs = thumbs;
    presentViewController(thumbs, false);
}

void ReaderViewController::thumbsViewController_gotoPage(ThumbsViewController*, int gotoPage)
{
    showDocumentPage(gotoPage);
}

void ReaderViewController::dismissThumbsViewController(ThumbsViewController*)
{
    updateToolbarBookmarkIcon();
    dismissViewControllerAnimated(false);
}

void ReaderViewController::tappedInToolbar_markButton(ReaderMainToolbar*, platform::Button*)
{
    m_Toolbar->setBookmarkState(m_Document->toggleBookmark(m_CurrentPage));
}

void ReaderViewController::tappedInToolbar_editButton(ReaderMainToolbar*, platform::Button*)
{
    showEditImageViewType(2);
}

void ReaderViewController::tappedInToolbar_emailButton(ReaderMainToolbar*, platform::Button*)
{
    showEditImageViewType(1);
}

void ReaderViewController::searchKey(const QString& key)
{
    const int n = m_Document ? m_Document->pageCount() : 0;
    if (key.isEmpty() || !m_Render || n < 1)
        return;
    // The same keyword again goes on to the next page that holds it. The
    // pages are searched on the worker, the shown one first.
    const bool again = key == m_SearchKey;
    m_SearchKey = key;
    // A repeated keyword starts behind the shown page and wraps: of 10 pages, page 3 leads to 4
    // and page 10 to 10 % 10 + 1 = 1.
    const int from = again ? m_CurrentPage % n + 1 : m_CurrentPage;
    m_Render->search(key, from, n, this, [this, key](int page, const QList<QRectF>& hits) {
        if (key != m_SearchKey)
            return;
        if (page == 0) {
            m_ContentView->setSearchKey({});
            CNotifyController::notify(readerText("pdfNoMatch"));
            return;
        }
        // Comes before the hits are set, because turning the page clears the marks. When the page
        // is already shown this does nothing and just the hits change.
        showDocumentPage(page);
        m_ContentView->setSearchKey(hits);
    });
}

void ReaderViewController::pagebar_gotoPage(ReaderMainPagebar*, int gotoPage)
{
    showDocumentPage(gotoPage);
}

// Type 2 keeps the strokes drawn on the page, type 1 shares the picture; imageDrawProcessDone
// tells them apart when drawing ends.
void ReaderViewController::showEditImageViewType(int type)
{
    if (!m_ContentView || m_CurrentPage < 1)
        return;
    const QImage page = m_Pages.value(m_CurrentPage);
    if (!page.isNull()) {
        openDrawPage(type, page);
        return;
    }
    // Not drawn yet: drawn on the worker first.
    const int at = m_CurrentPage;
    m_Render->request(at, drawSize(at), true, this, [this, type, at](const QImage& image) {
        // By the time the picture comes the page may have been turned or a drawing screen opened;
        // then it is dropped.
        if (!image.isNull() && at == m_CurrentPage && !m_DrawPage)
            openDrawPage(type, image);
    });
}

// The picture is passed by value, so painting the strokes leaves the one in m_Pages untouched.
void ReaderViewController::openDrawPage(int type, QImage page)
{
    // The strokes of this visit are part of the picture drawn on.
    if (const ReaderPageStrokes* strokes = m_Document->onePageAnnotations(m_CurrentPage)) {
        QPainter painter(&page);
        // Strokes are in the units of the picture they were drawn on: made on one 800 wide and
        // painted on one 1600 wide, they are scaled by 2.
        painter.scale(page.width() / strokes->imageSize.width(), page.height() / strokes->imageSize.height());
        for (const CDrawingStroke& s : strokes->strokes)
            CDrawingCanvas::paintStroke(painter, s);
    }
    m_EditOnePagePdfType = type;
    ACEViewController* draw = ACEViewController::createACEViewController(this, page, ACEViewController::ScrollMode);
    m_DrawPage = draw;
    CEffectManager::presentViewControllerEffect(draw, this);
}

void ReaderViewController::imageDrawProcessDone(const QImage& image, const QList<CDrawingStroke>& path)
{
    QPointer<ACEViewController> page = m_DrawPage;
    if (m_EditOnePagePdfType == 2) {
        if (!path.isEmpty()) {
            // The picture's size goes along, as openDrawPage needs it to scale the strokes. An
            // empty list does not come here and leaves earlier strokes as they are.
            m_Document->addOnePage(m_CurrentPage, ReaderPageStrokes{QSizeF(image.size()), path});
            if (const ReaderPageStrokes* strokes = m_Document->onePageAnnotations(m_CurrentPage))
                m_ContentView->changeAnnotationsAndRefresh(*strokes);
        }
        if (page)
            page->gotoBack();
    } else if (m_EditOnePagePdfType == 1) {
        if (page)
            page->gotoBack();
        if (!image.isNull())
            CUseOpForPubFuncs::shareImage(image, QString(), this);
    }
}

void ReaderViewController::gotoBackDoSomething()
{
    CBaseViewController::gotoBackDoSomething();
    // Set before the rest is stopped, so a load that ends now is dropped by documentLoaded.
    m_Gone->store(true);
    // A reader left while loading, or before a password was given, has nothing to save.
    if (!m_Document)
        return;
    // A single tap may still be waiting out the double-tap time; run after this point, it would
    // act on a reader being closed.
    platform::MainThread::cancelDelayed(this);
    m_Pagebar->cancelTimers();
    if (m_Render)
        m_Render->cancelAll();
    m_Document->saveReaderDocument();
    if (m_Document->hasAnnotations()) {
        // Copied, and the callback below captures no reader, because saving may end after the
        // reader is gone.
        auto told = onAnnotationsSaved;
        m_Document->saveAnnotationsToDoc([told](bool ok, const QString&) {
            if (!ok)
                CNotifyController::notify(readerText("pdfSaveDrawingFailed"));
            if (told)
                told(ok);
        });
    }
    ReaderThumbCache::sharedInstance()->cancelOperationsWithGUID(m_Document->guid());
    ReaderThumbCache::sharedInstance()->removeAllObjects();
}
