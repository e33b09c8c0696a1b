/*
 * Lets a finger scrub through a document's pages along a strip of thumbnails. The mouse handlers
 * turn an x into a page with pageAtX, preview it through showTracked, and ask the delegate to turn
 * there, either from the track timer or on release. The bar does not change the document's page
 * itself; updatePagebar reads it back from the document. m_TrackedPage holds the page under the
 * finger and is 0 between touches. The number box is a sibling widget, so the move, resize, show
 * and hide events carry it along.
 */
#include "readers/screens/ReaderMainPagebar.h"

#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/KeepsTouches.h"
#include "platform/widgets/Label.h"
#include "platform/core/MainThread.h"
#include "readers/engine/ReaderDocument.h"
#include "readers/engine/ReaderThumbCache.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Small thumbnails sit 24 apart, so a width of 22 leaves a gap of 2. The 24 in the track and page
// calculations must change together with this width.
constexpr QSize kReaderMiniThumb(22, 28);
constexpr QSize kReaderPageThumb(32, 42);

} // namespace

ReaderMainPagebar::ReaderMainPagebar(const QRect& frame, std::shared_ptr<ReaderDocument> document,
                                     ReaderMainPagebarDelegate* delegate, QWidget* parent)
    : UIXToolbarView(parent), m_Document(std::move(document)), m_Delegate(delegate)
{
    setObjectName(QStringLiteral("readerMainPagebar"));
    platform::setKeepsTouches(this);
    setGeometry(frame);
    changeBackGround();
    // The number box floats above the bar, so it lives beside it.
    m_NumberBox = new QWidget(parent);
    m_NumberBox->setObjectName(QStringLiteral("readerPageNumberView"));
    m_NumberBox->setAttribute(Qt::WA_StyledBackground);
    // Dark enough under white text on a white page.
    m_NumberBox->setStyleSheet(QStringLiteral("background: rgba(0,0,0,166); border-radius: 4px;"));
    m_PageNumberLabel = new platform::Label(m_NumberBox);
    m_PageNumberLabel->setObjectName(QStringLiteral("readerPageNumber"));
    m_PageNumberLabel->setTextColor(Qt::white);
    m_PageNumberLabel->setShadowColor(Qt::black);
    m_PageNumberLabel->setShadowOffset(QPointF(0, 1));
    m_PageNumberLabel->setAlignment(Qt::AlignCenter);
    m_PageNumberLabel->setAdjustsFontSizeToFitWidth(true);
    QFont font = m_PageNumberLabel->font();
    font.setPixelSize(16);
    m_PageNumberLabel->setFont(font);
    m_PageThumbView = new platform::ImageView(this);
    m_PageThumbView->setObjectName(QStringLiteral("readerPageThumb"));
    placeNumberBox();
    updatePageNumberText(m_Document->pageNumber());
    // Set last, since the fade needs the finished number box. The bar comes first in the list and
    // so owns the animation.
    m_Fade = ReaderBarFade({this, m_NumberBox.data()});
}

ReaderMainPagebar::~ReaderMainPagebar()
{
    // The parent owns the box too and may have deleted it already; the QPointer is then null and
    // the delete does nothing.
    delete m_NumberBox.data();
}

void ReaderMainPagebar::changeBackGround()
{
    changeTheBackGround();
}

QString ReaderMainPagebar::pageNumberText() const
{
    return m_PageNumberLabel->text();
}

void ReaderMainPagebar::updatePageNumberText(int page)
{
    if (page == m_ShownPage)
        return;
    m_ShownPage = page;
    QString format = CLanguageManager::getGlobalValueByKey(QStringLiteral("%d of %d"));
    // The first %d takes the page, and the next search then finds the second one for the count. A
    // translation must keep both, in that order.
    format.replace(format.indexOf(QLatin1String("%d")), 2, QString::number(page));
    format.replace(format.indexOf(QLatin1String("%d")), 2, QString::number(m_Document->pageCount()));
    m_PageNumberLabel->setText(format);
}

QRect ReaderMainPagebar::trackRect() const
{
    const int inset = width() - 8;
    // One slot per page, up to what fits. For a bar 320 wide and 100 pages, 312 / 24 gives 13
    // slots, a track of 24 * 13 - 2 = 310 and a left edge at 5.
    const int k = qMax(1, qMin(m_Document->pageCount(), inset / 24));
    const int w = 24 * k - 2;
    return QRect((width() - w) / 2, 0, w, 48);
}

int ReaderMainPagebar::pageAtX(int x) const
{
    const QRect track = trackRect();
    const int n = m_Document->pageCount();
    const double per = double(track.width()) / qMax(1, n);
    // On that track each page takes 3.1 points, so x 161 gives 156 / 3.1 = 50.3 and page 51.
    // Points beyond the ends give the first or last page.
    return qBound(1, int((x - track.x()) / per) + 1, n);
}

QList<int> ReaderMainPagebar::miniThumbPages() const
{
    const int n = m_Document->pageCount();
    const int k = qMax(1, qMin(n, (width() - 8) / 24));
    // Dividing by k - 1 puts the last thumbnail on the last page; the other branch avoids a
    // division by zero for one slot. With 13 slots and 100 pages the list starts 1, 9, and its
    // final 101 is cut to 100.
    const int divisor = k < 3 ? 1 : k - 1;
    QList<int> pages;
    for (int i = 0; i < k; ++i)
        pages.append(qMin(n, int(double(i) * n / divisor) + 1));
    return pages;
}

QWidget* ReaderMainPagebar::thumbView(int page, const QSize& size, bool high)
{
    auto* view = new platform::ImageView(this);
    view->setContentMode(platform::ImageView::ContentMode::ScaleAspectFit);
    view->setBackgroundColor(Qt::white);
    view->setBorder(1, QColor(0, 0, 0, 90));
    view->resize(size);
    // The picture may come after the view was deleted, as the large thumbnail is on each page
    // change, so the callback checks this guard.
    QPointer<platform::ImageView> guard = view;
    const QImage cached = ReaderThumbCache::sharedInstance()->thumbRequest(
        m_Document->filePath(), m_Document->password(), m_Document->guid(), page, size * 2, high, view,
        [guard](const QImage& image) {
            if (guard)
                guard->setImage(image);
        });
    if (!cached.isNull())
        view->setImage(cached);
    return view;
}

void ReaderMainPagebar::updatePagebarViews()
{
    const QRect track = trackRect();
    const QList<int> pages = miniThumbPages();
    // Thumbnails are kept by page number and reused. All are hidden first, because another width
    // can pick other pages.
    for (QWidget* view : std::as_const(m_MiniThumbViews))
        view->hide();
    const int y = (height() - kReaderMiniThumb.height()) / 2;
    for (int i = 0; i < pages.size(); ++i) {
        // This reference points into the hash, so thumbView must not add to or remove from
        // m_MiniThumbViews.
        QWidget*& view = m_MiniThumbViews[pages[i]];
        if (!view)
            view = thumbView(pages[i], kReaderMiniThumb, false);
        // The cap of 10 centres the thumbnail in the top 48 points, even on a taller bar.
        view->move(track.x() + i * 24, qMin(y, 10));
        view->show();
    }
    // Forgetting the page forces a new large thumbnail, which is then raised above any small ones
    // just made.
    m_PageThumbPage = 0;
    updatePageThumbView(m_Document->pageNumber());
}

void ReaderMainPagebar::updatePageThumbView(int page)
{
    const QRect track = trackRect();
    const int n = m_Document->pageCount();
    int x = track.x();
    if (n > 1)
        x += int(double(track.width() - kReaderPageThumb.width()) / (n - 1) * (page - 1));
    const int y = qMin((height() - kReaderPageThumb.height()) / 2, 3);
    if (page != m_PageThumbPage) {
        m_PageThumbPage = page;
        delete m_PageThumbView;
        m_PageThumbView = thumbView(page, kReaderPageThumb, true);
        m_PageThumbView->setObjectName(QStringLiteral("readerPageThumb"));
        m_PageThumbView->show();
    }
    m_PageThumbView->move(x, y);
    m_PageThumbView->raise();
}

void ReaderMainPagebar::updatePagebar()
{
    updatePageNumberText(m_Document->pageNumber());
    updatePageThumbView(m_Document->pageNumber());
}

void ReaderMainPagebar::hidePagebar()
{
    m_Fade.fadeOut();
}

void ReaderMainPagebar::showPagebar()
{
    if (m_Fade.isShown())
        return;
    // The page may have changed while the bar was hidden, so everything is brought up to date
    // before it fades in.
    updatePagebarViews();
    updatePagebar();
    m_Fade.fadeIn();
    raise();
    if (m_NumberBox)
        m_NumberBox->raise();
}

void ReaderMainPagebar::cancelTimers()
{
    platform::MainThread::cancelDelayed(this);
    // The cancelled calls may include the one that ends the pause after a turn; without this line
    // the bar would go on ignoring presses.
    m_TrackEnabled = true;
}

void ReaderMainPagebar::placeNumberBox()
{
    if (!m_NumberBox)
        return;
    // The box is 30 high and starts 50 above the bar, which leaves 20 between them.
    m_NumberBox->setGeometry(x() + (width() - 96) / 2, y() - kNumberBoxReach, 96, 30);
    m_PageNumberLabel->setGeometry(m_NumberBox->rect().adjusted(4, 2, -4, -2));
    m_NumberBox->raise();
}

void ReaderMainPagebar::paintEvent(QPaintEvent* event)
{
    UIXToolbarView::paintEvent(event);
    QPainter p(this);
    p.fillRect(QRect(0, 0, width(), 1), QColor(0, 0, 0, 50));
}

void ReaderMainPagebar::resizeEvent(QResizeEvent*)
{
    placeNumberBox();
    changeBackGround();
    updatePagebarViews();
}

void ReaderMainPagebar::moveEvent(QMoveEvent*)
{
    placeNumberBox();
}

void ReaderMainPagebar::hideEvent(QHideEvent*)
{
    if (m_NumberBox)
        m_NumberBox->hide();
}

void ReaderMainPagebar::showEvent(QShowEvent*)
{
    if (m_NumberBox) {
        m_NumberBox->show();
        placeNumberBox();
    }
}

void ReaderMainPagebar::showTracked(int page)
{
    updatePageNumberText(page);
    updatePageThumbView(page);
}

void ReaderMainPagebar::restartTrackTimer()
{
    const QString key = QStringLiteral("trackTimer");
    // Cancelling first restarts the wait, so the delay counts from the latest change of page.
    platform::MainThread::cancelDelayed(this, key);
    platform::MainThread::after(
        this, kTrackMs,
        [this] {
            // The page is read when the timer fires, not when it starts, so mousePressEvent may
            // set m_TrackedPage after starting it.
            if (m_TrackedPage > 0 && m_TrackedPage != m_Document->pageNumber())
                m_Delegate->pagebar_gotoPage(this, m_TrackedPage);
        },
        key);
}

void ReaderMainPagebar::mousePressEvent(QMouseEvent* event)
{
    if (!m_TrackEnabled || event->button() != Qt::LeftButton)
        return;
    m_Tracking = true;
    const int page = pageAtX(int(event->position().x()));
    if (page != m_Document->pageNumber()) {
        showTracked(page);
        restartTrackTimer();
    }
    m_TrackedPage = page;
}

void ReaderMainPagebar::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_Tracking)
        return;
    const int page = pageAtX(int(event->position().x()));
    // Moves within one page leave the timer running, so a slightly trembling finger still counts
    // as resting.
    if (page != m_TrackedPage) {
        showTracked(page);
        m_TrackedPage = page;
        restartTrackTimer();
    }
}

void ReaderMainPagebar::mouseReleaseEvent(QMouseEvent*)
{
    if (!m_Tracking)
        return;
    m_Tracking = false;
    // Without this the timer could still fire after the finger has lifted.
    platform::MainThread::cancelDelayed(this, QStringLiteral("trackTimer"));
    const int page = m_TrackedPage;
    m_TrackedPage = 0;
    if (page > 0 && page != m_Document->pageNumber()) {
        // A moment without touches keeps a second turn from a bouncing finger.
        m_TrackEnabled = false;
        m_Delegate->pagebar_gotoPage(this, page);
        platform::MainThread::after(
            this, kEnableMs, [this] { m_TrackEnabled = true; }, QStringLiteral("enableTimer"));
    } else {
        // Puts the number and thumbnail back on the document's page, which is also the path taken
        // when the timer has already turned there.
        updatePagebar();
    }
}
