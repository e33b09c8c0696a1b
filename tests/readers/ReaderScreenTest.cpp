// The PDF reader on a real file: turning pages by drag, strip taps, keys
// and the page bar with its timers; zoom drawn anew at its scale; the bars
// hiding and coming back with their fades; links; keyword hits; bookmarks
// and the reading position after reopening; the thumbnails grid; a locked
// file; strokes kept in the file after leaving; and the note view.
#include "app/CAppScreens.h"
#include "appearance/CNotifyController.h"
#include "appearance/HSCButton.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/shell/CUseOpForPubFuncs.h"
#include "appearance/CMBProgressHUD.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/Animation.h"
#include "platform/widgets/Button.h"
#include "platform/core/ColorContrast.h"
#include "platform/widgets/Label.h"
#include "platform/core/MainThread.h"
#include "platform/core/ModuleLoader.h"
#include "platform/core/PlatformPaths.h"
#include "platform/core/UserDefaults.h"
#include "platform/core/WorkQueue.h"
#include "platform/widgets/NavigationBar.h"
#include "readers/screens/CReadersScreens.h"
#include "readers/screens/NoteView.h"
#include "readers/screens/ReaderContentView.h"
#include "readers/engine/ReaderDocument.h"
#include "readers/engine/ReaderThumbCache.h"
#include "readers/screens/ReaderThumbsView.h"
#include "readers/screens/ReaderViewController.h"
#include "readers/screens/ThumbsViewController.h"
#include "tests/readers/PdfFixtures.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowInput.h"
#include "tests/support/Texts.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPointingDevice>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVariantAnimation>

#include <poppler-annotation.h>
#include <poppler-qt6.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

using Idiom = platform::Device::Idiom;

class ReaderScreenTest : public ::testing::TestWithParam<Idiom> {
protected:
    void SetUp() override
    {
        // An empty home with default settings, English texts and no pages.
        platform::UserDefaults::standard().reset();
        testsupport::resetHome();
        CGlobals::resetForTesting();
        CLanguageManager::setGlobalLanguageType(2);
        CScreenRegistry::clearForTesting();
        folder = platform::PlatformPaths::documents() + "/books";
        ASSERT_TRUE(QDir().mkpath(folder));
        pdf = folder + "/guide.pdf";
        ASSERT_TRUE(testsupport::writeTestPdf(pdf, 8));
        window = std::make_unique<testsupport::ScreenWindow>(GetParam());
    }
    void TearDown() override
    {
        window.reset();
        CScreenRegistry::clearForTesting();
    }
    bool isPad() const { return GetParam() == Idiom::Pad; }
    QString suffix() const { return isPad() ? "-pad" : "-phone"; }

    // Opens the reader on the file and waits for its page to be drawn.
    ReaderViewController* open(const QString& path)
    {
        ReaderViewController* reader = ReaderViewController::createReader(path);
        EXPECT_TRUE(reader);
        if (!reader)
            return nullptr;
        reader->setClockForTesting([this] { return clockMs; });
        window->present(reader);
        EXPECT_TRUE(waitDrawn(reader));
        return reader;
    }
    static bool waitDrawn(ReaderViewController* reader)
    {
        return testsupport::waitFor([reader] {
            return reader->currentPage() > 0 && reader->isPageDrawn(reader->currentPage())
                   && !reader->contentView()->image().isNull();
        });
    }
    void close(ReaderViewController* reader)
    {
        QPointer<ReaderViewController> guard = reader;
        reader->gotoBack();
        EXPECT_TRUE(testsupport::waitFor([&] { return !guard || !guard->isOnScreen(); }));
    }
    // A tap at a point of the page given in page points (612 x 792).
    static QPoint onPage(ReaderViewController* reader, const QPointF& points)
    {
        const QRectF r = reader->contentView()->pageRect();
        return QPointF(r.x() + points.x() / 612 * r.width(), r.y() + points.y() / 792 * r.height()).toPoint();
    }
    static void tap(QWidget* w, const QPoint& at)
    {
        testsupport::WindowFinger finger(w, at);
        finger.lift();
    }
    // A tap on the page some time after the last one; the single tap's wait
    // for a second one is cut short.
    void tapPage(ReaderViewController* reader, const QPoint& at, qint64 afterMs = 1000)
    {
        clockMs += afterMs;
        tap(reader->contentView(), at);
        testsupport::runDelayedNow(reader, QStringLiteral("singleTap"));
    }
    // Two fingers put on a widget and lifted, as touch events.
    static void twoFingerTap(QWidget* w, const QPoint& at)
    {
        testsupport::touchTapAt(w, {at - QPoint(20, 0), at + QPoint(20, 0)});
    }
    // A double tap with one finger (the mouse) or two (touches).
    void doubleTap(ReaderViewController* reader, const QPoint& at, int fingers)
    {
        QWidget* page = reader->contentView();
        for (int i = 0; i < 2; ++i) {
            clockMs += i == 0 ? 1000 : 100;
            if (fingers == 1)
                tap(page, at);
            else
                twoFingerTap(page, at);
        }
    }
    // The zoom tile covers what is in view and has a pixel for each pixel
    // of the screen there.
    static bool zoomIsSharp(ReaderViewController* reader)
    {
        ReaderContentView* view = reader->contentView();
        const QImage tile = view->zoomTile();
        const QRectF part = view->zoomTilePart();
        const QRectF page = view->pageRect();
        const qreal dpr = view->devicePixelRatioF();
        return !tile.isNull() && part.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(view->visiblePageRect())
               && qAbs(tile.width() - part.width() * page.width() * dpr) <= 1.5
               && qAbs(tile.height() - part.height() * page.height() * dpr) <= 1.5;
    }

    std::unique_ptr<testsupport::ScreenWindow> window;
    QString folder;
    QString pdf;
    qint64 clockMs = 100000;
};

TEST_P(ReaderScreenTest, PagesTurnByDragStripsKeysAndThePageBar)
{
    ReaderViewController* reader = open(pdf);
    ASSERT_TRUE(reader);
    ReaderContentView* page = reader->contentView();
    EXPECT_EQ(reader->currentPage(), 1);
    EXPECT_EQ(reader->mainPagebar()->pageNumberText(), "1 of 8");
    window->shot("pdf-reader" + suffix());
    const int w = page->width();
    const int midY = page->height() / 2;
    // Page 2 is drawn ahead while page 1 shows.
    EXPECT_TRUE(testsupport::waitFor([&] { return reader->isPageDrawn(2); }));

    struct Step {
        const char* name;
        std::function<void()> act;
        int page;
    };
    const Step steps[] = {
        {"drag left", [&] { testsupport::WindowFinger f(page, {w / 2 + 80, midY}); f.moveBy(-160, 10); f.lift(); }, 2},
        {"short drag stays", [&] { testsupport::WindowFinger f(page, {w / 2, midY}); f.moveBy(-20, 0); f.lift(); }, 2},
        {"right strip", [&] { tapPage(reader, {w - 10, midY}); }, 3},
        {"left strip", [&] { tapPage(reader, {10, midY}); }, 2},
        {"drag right", [&] { testsupport::WindowFinger f(page, {w / 2 - 80, midY}); f.moveBy(160, -10); f.lift(); }, 1},
        {"left strip on page 1", [&] { tapPage(reader, {10, midY}); }, 1},
        {"double tap in the right strip turns once", [&] { doubleTap(reader, {w - 10, midY}, 1); }, 2},
        {"left key", [&] { QTest::keyClick(page, Qt::Key_Left); }, 1},
        {"right key", [&] { QTest::keyClick(page, Qt::Key_Right); }, 2},
        {"end key", [&] { QTest::keyClick(page, Qt::Key_End); }, 8},
        {"right strip on the last page", [&] { tapPage(reader, {w - 10, midY}); }, 8},
        {"left key", [&] { QTest::keyClick(page, Qt::Key_Left); }, 7},
        {"page bar", [&] {
             // The touches on the page hid the bars; a later tap brings them back.
             if (!reader->barsShown())
                 tapPage(reader, {w / 2, midY});
             ASSERT_TRUE(reader->barsShown());
             ReaderMainPagebar* bar = reader->mainPagebar();
             // Press over the page-4 part of the track, slide to page 5, let go.
             int x4 = 0, x5 = 0;
             for (int px = 0; px < bar->width(); ++px) {
                 if (!x4 && bar->pageAtX(px) == 4)
                     x4 = px;
                 if (!x5 && bar->pageAtX(px) == 5)
                     x5 = px + 2;
             }
             testsupport::WindowFinger f(bar, {x4, 20});
             f.moveBy(x5 - x4, 0, 2);
             EXPECT_EQ(bar->pageNumberText(), "5 of 8");
             f.lift();
         }, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        // Drags on the page turn it and never close the reader.
        EXPECT_TRUE(reader->isOnScreen() && !reader->isBeingRemoved());
        EXPECT_EQ(reader->currentPage(), s.page);
        EXPECT_EQ(reader->document()->pageNumber(), s.page);
        EXPECT_EQ(reader->mainPagebar()->pageNumberText(), QString("%1 of 8").arg(s.page));
        EXPECT_TRUE(waitDrawn(reader));
    }
    close(reader);
}

TEST_P(ReaderScreenTest, TheBarsSpeakChinese)
{
    CLanguageManager::setGlobalLanguageType(1);
    ReaderViewController* reader = open(pdf);
    ASSERT_TRUE(reader);
    reader->showDocumentPage(2);
    EXPECT_EQ(reader->mainPagebar()->pageNumberText(), "第 2 页，共 8 页");
    EXPECT_TRUE(waitDrawn(reader));
    window->shot("pdf-reader-zh" + suffix());
    reader->mainToolbar()->thumbsButton()->click();
    auto* thumbs = qobject_cast<ThumbsViewController*>(reader->presentedViewController());
    ASSERT_TRUE(thumbs);
    ASSERT_TRUE(testsupport::waitFor([&] { return thumbs->isOnScreen(); }));
    EXPECT_EQ(thumbs->mainToolbar()->doneButton()->currentTitle(), testsupport::text("done"));
    window->shot("pdf-thumbs-zh" + suffix());
    thumbs->mainToolbar()->doneButton()->click();
    EXPECT_TRUE(testsupport::waitFor([&] { return !reader->presentedViewController(); }));
    close(reader);
}

TEST_P(ReaderScreenTest, LinksKeywordHitsAndBars)
{
    QStringList opened;
    ReaderViewController* reader = open(pdf);
    ASSERT_TRUE(reader);
    ReaderContentView* page = reader->contentView();
    // The web link goes outside (the platform's opener is not run here:
    // appOpenTheUrl is checked elsewhere); the page link turns to page 3.
    tapPage(reader, onPage(reader, testsupport::kPdfPageLinkArea.center()));
    EXPECT_EQ(reader->currentPage(), 3);

    // The keyword is on even pages only: from page 3 it leads to page 4 and
    // marks the hit there; again, to page 6.
    QLineEdit* field = reader->mainToolbar()->textField();
    field->setText(testsupport::kPdfWord);
    QTest::keyClick(field, Qt::Key_Return);
    // Searched on the worker: the page turns once the hit is found.
    EXPECT_TRUE(testsupport::waitFor([&] { return reader->currentPage() == 4 && !page->searchHits().isEmpty(); }));
    ASSERT_EQ(page->searchHits().size(), 1);
    const QRectF hit = page->searchHits().first();
    // "a needle": the word starts after "a " (13.3 points of Helvetica 16).
    EXPECT_NEAR(hit.x(), (72 + 13.3) / 612, 0.01);
    EXPECT_NEAR(hit.y() + hit.height(), (792 - 640.0) / 792, 0.03);
    EXPECT_TRUE(waitDrawn(reader));
    window->shot("pdf-reader-search" + suffix());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitFor([&] { return reader->currentPage() == 6 && !page->searchHits().isEmpty(); }));
    EXPECT_EQ(page->searchHits().size(), 1);
    // A word nowhere in the file changes nothing but the marks, and says so.
    field->setText("absent-word");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitFor([&] { return page->searchHits().isEmpty(); }));
    EXPECT_TRUE(testsupport::waitFor([&] {
        CNotifyController* toast = CNotifyController::getNotifyController();
        return toast->isShowing() && toast->m_NotifyLabel()->text() == testsupport::text("pdfNoMatch");
    }));
    EXPECT_EQ(reader->currentPage(), 6);
    close(reader);
}

TEST_P(ReaderScreenTest, ZoomDrawsThePartInViewAnewAtItsScale)
{
    ReaderViewController* reader = open(pdf);
    ASSERT_TRUE(reader);
    ReaderContentView* page = reader->contentView();
    // Zoom about the lines of text on the page.
    const QPoint centre = onPage(reader, QPointF(120, 280));
    const double step = ReaderContentView::kZoomStep;
    struct ZoomStep {
        const char* name;
        std::function<void()> act;
        double zoom;
    };
    const ZoomStep steps[] = {
        {"double tap", [&] { doubleTap(reader, centre, 1); }, step},
        {"ctrl and the wheel", [&] {
             testsupport::wheelAt(page, centre, 2, Qt::ControlModifier);
         }, step * step * step},
        {"ctrl and minus", [&] { QTest::keyClick(page, Qt::Key_Minus, Qt::ControlModifier); }, step * step},
        {"two-finger double tap", [&] { doubleTap(reader, centre, 2); }, step},
        {"ctrl and plus", [&] { QTest::keyClick(page, Qt::Key_Equal, Qt::ControlModifier); }, step * step},
    };
    for (const ZoomStep& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_NEAR(page->zoomScale(), s.zoom, 1e-9);
        EXPECT_TRUE(platform::MainThread::pendingDelayed(reader, QStringLiteral("singleTap")).isEmpty());
        // What shows is drawn at the zoomed scale, not the fitted picture
        // blown up.
        EXPECT_TRUE(testsupport::waitFor([&] { return zoomIsSharp(reader); }));
    }
    window->shot("pdf-reader-zoomed" + suffix());

    // A drag moves the zoomed page instead of turning it; a move past the
    // tile's margin brings a new tile.
    const QRectF before = page->pageRect();
    const QImage tileBefore = page->zoomTile();
    {
        testsupport::WindowFinger f(page, centre);
        f.moveBy(-page->width() * 0.6, -page->height() * 0.6, 6);
        f.lift();
    }
    EXPECT_EQ(reader->currentPage(), 1);
    EXPECT_LT(page->pageRect().x(), before.x());
    EXPECT_LT(page->pageRect().y(), before.y());
    EXPECT_TRUE(testsupport::waitFor([&] { return zoomIsSharp(reader) && page->zoomTile() != tileBefore; }));
    window->shot("pdf-reader-zoomed-moved" + suffix());

    // Turning the page fits the next one again; so does Ctrl and 0.
    QTest::keyClick(page, Qt::Key_Right);
    EXPECT_EQ(reader->currentPage(), 2);
    EXPECT_FALSE(page->isZoomed());
    EXPECT_TRUE(page->zoomTile().isNull());
    doubleTap(reader, centre, 1);
    EXPECT_TRUE(page->isZoomed());
    QTest::keyClick(page, Qt::Key_0, Qt::ControlModifier);
    EXPECT_FALSE(page->isZoomed());
    // Zoom stops at its bounds.
    for (int i = 0; i < 10; ++i)
        page->zoomIncrement();
    EXPECT_EQ(page->zoomScale(), ReaderContentView::kMaxZoom);
    for (int i = 0; i < 10; ++i)
        page->zoomDecrement();
    EXPECT_EQ(page->zoomScale(), 1.0);
    close(reader);
}

// No part of a page stays under the bars: fitted, the page lies clear of
// the top bar, the page bar and the page number over it; zoomed in, the
// wheel and a drag bring each of its edges out from under them.
TEST_P(ReaderScreenTest, EveryPartOfThePageCanBeBroughtIntoView)
{
    ReaderViewController* reader = open(pdf);
    ASSERT_TRUE(reader);
    ReaderContentView* page = reader->contentView();
    auto* number = window->window->findChild<platform::Label*>(QStringLiteral("readerPageNumber"));
    ASSERT_TRUE(number && number->parentWidget());
    auto inPage = [page](QWidget* w) {
        return QRectF(QPointF(page->mapFromGlobal(w->mapToGlobal(QPoint(0, 0)))), QSizeF(w->size()));
    };
    const QRectF top = inPage(reader->mainToolbar());
    const QRectF bar = inPage(reader->mainPagebar());
    const QRectF box = inPage(number->parentWidget());
    ASSERT_TRUE(reader->barsShown());
    // The area no bar covers reaches from under the top bar to above the
    // page number.
    const qreal clearTop = top.bottom();
    const qreal clearBottom = qMin(bar.top(), box.top());
    auto clear = [&](const QRectF& r) {
        return r.top() >= clearTop - 0.5 && r.bottom() <= clearBottom + 0.5 && r.left() >= -0.5
               && r.right() <= page->width() + 0.5;
    };
    EXPECT_TRUE(clear(page->pageRect())) << "fitted page " << page->pageRect().top() << ".." << page->pageRect().bottom()
                                         << " between " << clearTop << " and " << clearBottom;

    auto wheel = [page](QPoint delta) { testsupport::wheelAt(page, page->rect().center(), delta); };
    for (int i = 0; i < 10; ++i)
        page->zoomIncrement();
    ASSERT_EQ(page->zoomScale(), ReaderContentView::kMaxZoom);
    // Scrolled down and right as far as it goes: the bottom right corner
    // shows above the page number.
    for (int i = 0; i < 200; ++i)
        wheel(QPoint(-240, -240));
    QRectF r = page->pageRect();
    EXPECT_NEAR(r.bottom(), clearBottom, 0.5);
    EXPECT_NEAR(r.right(), page->width(), 0.5);
    // Dragged down and right as far as it goes: the top left corner shows
    // below the top bar.
    for (int i = 0; i < 10; ++i) {
        testsupport::WindowFinger f(page, QPoint(page->width() / 4, page->height() / 3));
        f.moveBy(page->width() / 2.0, page->height() / 3.0, 6);
        f.lift();
    }
    r = page->pageRect();
    EXPECT_NEAR(r.top(), clearTop, 0.5);
    EXPECT_NEAR(r.left(), 0, 0.5);
    // Back at the fit, the page is clear of the bars again.
    page->zoomReset();
    EXPECT_TRUE(clear(page->pageRect()));
    close(reader);
}

// A page shown before it is drawn carries a turning mark until it is.
TEST_P(ReaderScreenTest, APageNotYetDrawnShowsAMarkUntilItIs)
{
    ReaderViewController* reader = open(pdf);
    ASSERT_TRUE(reader);
    ReaderContentView* page = reader->contentView();
    EXPECT_FALSE(page->isBusy());
    // The last page is no neighbour of the first: it is drawn only now.
    QTest::keyClick(page, Qt::Key_End);
    ASSERT_EQ(reader->currentPage(), 8);
    ASSERT_FALSE(reader->isPageDrawn(8));
    EXPECT_TRUE(page->isBusy());
    ASSERT_TRUE(waitDrawn(reader));
    EXPECT_FALSE(page->isBusy());
    // A neighbour drawn ahead of time shows at once, without the mark.
    ASSERT_TRUE(testsupport::waitFor([&] { return reader->isPageDrawn(7); }));
    QTest::keyClick(page, Qt::Key_Left);
    EXPECT_FALSE(page->isBusy());
    close(reader);
}

TEST_P(ReaderScreenTest, ThePageNumberReadsOverAWhitePage)
{
    ReaderViewController* reader = open(pdf);
    ASSERT_TRUE(reader);
    auto* label = window->window->findChild<platform::Label*>(QStringLiteral("readerPageNumber"));
    ASSERT_TRUE(label && label->isVisible());
    ASSERT_FALSE(label->text().isEmpty());
    const QImage shot = window->window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor back =
        testsupport::commonestColour(shot, QRect(label->mapTo(window->window.get(), QPoint()), label->size()));
    EXPECT_GE(platform::ColorContrast::ratio(label->textColor(), back), platform::ColorContrast::kText)
        << label->textColor().name().toStdString() << " on " << back.name().toStdString();
    close(reader);
}

TEST_P(ReaderScreenTest, TheFloatingButtonRestsClearOfTheBarsAndOverThem)
{
    ReaderViewController* reader = open(pdf);
    ASSERT_TRUE(reader);
    HSCButton* floating = HSCButton::getHscButton(reader->view(), reader);
    ASSERT_TRUE(floating && floating->isResting());
    QWidget* top = window->window.get();
    const auto inWindow = [top](QWidget* w) { return QRect(w->mapTo(top, QPoint()), w->size()); };
    ASSERT_TRUE(testsupport::waitFor([&] { return !inWindow(floating).intersects(inWindow(reader->mainPagebar())); }))
        << floating->x() << "," << floating->y();
    EXPECT_FALSE(inWindow(floating).intersects(inWindow(reader->mainToolbar())));
    // Nothing of the page lies over it: a tap at its middle reaches it.
    EXPECT_EQ(top->childAt(inWindow(floating).center()), floating);
    HSCButton::clearHscButton();
    close(reader);
}

TEST_P(ReaderScreenTest, BarsHideOnATouchOfThePageAndComeBackOnALaterTap)
{
    ReaderViewController* reader = open(pdf);
    ASSERT_TRUE(reader);
    ReaderContentView* page = reader->contentView();
    ReaderMainToolbar* toolbar = reader->mainToolbar();
    ReaderMainPagebar* pagebar = reader->mainPagebar();
    const QPoint centre(page->width() / 2, page->height() / 2);
    const int midY = page->height() / 2;
    struct BarStep {
        const char* name;
        std::function<void()> act;
        bool shown;
    };
    const BarStep steps[] = {
        {"one finger near an edge leaves them", [&] { tapPage(reader, {10, midY}); }, true},
        {"a touch on the page hides them, its tap leaves them", [&] { tapPage(reader, centre); }, false},
        {"a tap soon after", [&] { tapPage(reader, centre, ReaderViewController::kBarsShowGuardMs - 100); }, false},
        {"a later tap", [&] { tapPage(reader, centre, ReaderViewController::kBarsShowGuardMs + 100); }, true},
        {"hidden again", [&] { tapPage(reader, centre); }, false},
        {"a tap in the side strip turns and leaves them", [&] { tapPage(reader, {page->width() - 10, midY}); }, false},
    };
    for (const BarStep& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(reader->barsShown(), s.shown);
        EXPECT_EQ(toolbar->isVisible(), s.shown);
        EXPECT_EQ(pagebar->isVisible(), s.shown);
    }

    // The fades: linear, a quarter of a second, driven here by hand.
    platform::Animation::setEnabled(true);
    auto checkFade = [](QWidget* bar, QVariantAnimation* fade, bool visibleAfter) {
        ASSERT_TRUE(fade);
        EXPECT_EQ(fade->duration(), 250);
        EXPECT_EQ(fade->easingCurve().type(), QEasingCurve::Linear);
        fade->setCurrentTime(125);
        EXPECT_NEAR(platform::viewAlpha(bar), 0.5, 0.01);
        EXPECT_TRUE(bar->isVisible());
        fade->setCurrentTime(250);
        EXPECT_EQ(platform::viewAlpha(bar), visibleAfter ? 1.0 : 0.0);
        EXPECT_EQ(bar->isVisible(), visibleAfter);
    };
    tapPage(reader, centre, ReaderViewController::kBarsShowGuardMs + 100);
    EXPECT_TRUE(reader->barsShown());
    checkFade(toolbar, toolbar->fadeAnimation(), true);
    checkFade(pagebar, pagebar->fadeAnimation(), true);
    tapPage(reader, centre);
    EXPECT_FALSE(reader->barsShown());
    checkFade(toolbar, toolbar->fadeAnimation(), false);
    checkFade(pagebar, pagebar->fadeAnimation(), false);
    platform::Animation::setEnabled(false);
    close(reader);
}

TEST_P(ReaderScreenTest, ThePageBarTurnsOnceTheFingerRestsAndThenWaits)
{
    ReaderViewController* reader = open(pdf);
    ASSERT_TRUE(reader);
    ReaderMainPagebar* bar = reader->mainPagebar();
    auto xOf = [bar](int page) {
        for (int px = 0; px < bar->width(); ++px)
            if (bar->pageAtX(px) == page)
                return px + 2;
        return -1;
    };
    auto timer = [bar](const char* key) {
        const QList<QTimer*> pending = platform::MainThread::pendingDelayed(bar, QString::fromLatin1(key));
        return pending.size() == 1 ? pending.first()->interval() : -pending.size();
    };
    {
        // Resting on page 4 turns there while the finger stays down.
        testsupport::WindowFinger f(bar, {xOf(4), 20});
        EXPECT_EQ(bar->pageNumberText(), "4 of 8");
        EXPECT_EQ(reader->currentPage(), 1);
        EXPECT_EQ(timer("trackTimer"), ReaderMainPagebar::kTrackMs);
        EXPECT_EQ(testsupport::runDelayedNow(bar, QStringLiteral("trackTimer")), 1);
        EXPECT_EQ(reader->currentPage(), 4);
        // Sliding on starts the wait again; lifting turns at once.
        f.moveBy(xOf(6) - xOf(4), 0, 2);
        EXPECT_EQ(bar->pageNumberText(), "6 of 8");
        EXPECT_EQ(timer("trackTimer"), ReaderMainPagebar::kTrackMs);
        f.liftWithNoTurnAfter();
    }
    EXPECT_EQ(reader->currentPage(), 6);
    EXPECT_EQ(timer("trackTimer"), 0);
    // For a moment after, the bar takes no touch. The moment is a timer:
    // no turn of the event loop runs until it is started by hand.
    EXPECT_FALSE(bar->isTrackEnabled());
    EXPECT_EQ(timer("enableTimer"), ReaderMainPagebar::kEnableMs);
    testsupport::tapWithNoTurn(bar, {xOf(2), 20});
    EXPECT_EQ(reader->currentPage(), 6);
    EXPECT_EQ(bar->pageNumberText(), "6 of 8");
    EXPECT_EQ(testsupport::runDelayedNow(bar, QStringLiteral("enableTimer")), 1);
    EXPECT_TRUE(bar->isTrackEnabled());
    tap(bar, {xOf(2), 20});
    EXPECT_EQ(reader->currentPage(), 2);
    close(reader);
}

TEST_P(ReaderScreenTest, BookmarksAndPositionComeBackOnReopening)
{
    ReaderViewController* reader = open(pdf);
    ASSERT_TRUE(reader);
    platform::Button* mark = reader->mainToolbar()->markButton();
    for (int page : {2, 7, 5}) {
        reader->showDocumentPage(page);
        if (page != 5)
            mark->click();
    }
    EXPECT_TRUE(reader->document()->isBookmarked(2));
    EXPECT_FALSE(reader->mainToolbar()->bookmarkState());
    const QString guid = reader->document()->guid();
    close(reader);

    ReaderViewController* again = open(pdf);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->document()->guid(), guid);
    EXPECT_EQ(again->currentPage(), 5);
    EXPECT_EQ(again->document()->bookmarks(), (std::set<int>{2, 7}));
    again->showDocumentPage(7);
    EXPECT_TRUE(again->mainToolbar()->bookmarkState());
    again->mainToolbar()->markButton()->click();
    EXPECT_FALSE(again->document()->isBookmarked(7));
    close(again);
}

TEST_P(ReaderScreenTest, TheThumbnailGridShowsMarksAndTurnsTheReader)
{
    ReaderViewController* reader = open(pdf);
    ASSERT_TRUE(reader);
    reader->document()->toggleBookmark(6);
    reader->mainToolbar()->thumbsButton()->click();
    auto* thumbs = qobject_cast<ThumbsViewController*>(reader->presentedViewController());
    ASSERT_TRUE(thumbs);
    ASSERT_TRUE(testsupport::waitFor([&] { return thumbs->isOnScreen(); }));
    ReaderThumbsView* grid = thumbs->thumbsView();
    QWidget* cells = grid->widget();
    // The thumbnails are drawn on workers and kept on disk under the record.
    const QString cache = ReaderThumbCache::thumbFolder(reader->document()->guid());
    const QSize cell = grid->maximumContentSize() * grid->devicePixelRatioF();
    const QString cellFiles = QString("*-%1x%2.png").arg(cell.width()).arg(cell.height());
    ASSERT_TRUE(testsupport::waitFor([&] { return QDir(cache).entryList({cellFiles}).size() == 8; }))
        << QDir(cache).entryList().join(",").toStdString();
    window->shot("pdf-thumbs" + suffix());

    // A long press marks page 3; the other view shows the marked pages.
    const QPoint third = grid->cellRect(2).center();
    {
        testsupport::WindowFinger finger(cells, third);
        ASSERT_TRUE(testsupport::waitFor([&] { return reader->document()->isBookmarked(3); }));
        finger.lift();
    }
    EXPECT_TRUE(thumbs->isOnScreen()); // a long press is no click
    thumbs->mainToolbar()->segmentButton(1)->click();
    EXPECT_TRUE(thumbs->showBookmarked());
    EXPECT_EQ(grid->count(), 2);
    EXPECT_EQ(thumbs->pageOfIndex(1), 6);
    window->shot("pdf-thumbs-marked" + suffix());
    // A click on the second marked page turns the reader to page 6.
    tap(cells, grid->cellRect(1).center());
    EXPECT_TRUE(testsupport::waitFor([&] { return !reader->presentedViewController(); }));
    EXPECT_EQ(reader->currentPage(), 6);
    EXPECT_TRUE(reader->mainToolbar()->bookmarkState());
    close(reader);
}

// Parsing may take seconds: the file is parsed once for everything the
// reader shows (its pages and their links, the thumbnail standing in for a
// page, the thumbnail grid, a search).
TEST_P(ReaderScreenTest, TheFileIsParsedOnceForPagesThumbnailsLinksAndSearch)
{
    std::atomic<int> parsed{0};
    ReaderDocument::parsingForTests() = [&](const QString& path) {
        if (path == pdf)
            ++parsed;
    };
    struct Unhook {
        ~Unhook()
        {
            platform::WorkQueue::shared().waitForDone(testsupport::kHangGuardMs);
            ReaderDocument::parsingForTests() = nullptr;
        }
    } unhook;
    ReaderViewController* reader = open(pdf);
    ASSERT_TRUE(reader);
    const QString cache = ReaderThumbCache::thumbFolder(reader->document()->guid());
    ReaderContentView* page = reader->contentView();
    // Page 8 is drawn anew, its thumbnail standing in meanwhile.
    QTest::keyClick(page, Qt::Key_End);
    ASSERT_TRUE(waitDrawn(reader));
    EXPECT_TRUE(testsupport::waitFor(
        [&] { return QFileInfo::exists(cache + "/1-64x84.png") && QFileInfo::exists(cache + "/8-64x84.png"); }))
        << QDir(cache).entryList().join(",").toStdString();
    // Page 1's link to page 3.
    QTest::keyClick(page, Qt::Key_Home);
    ASSERT_TRUE(waitDrawn(reader));
    tapPage(reader, onPage(reader, testsupport::kPdfPageLinkArea.center()));
    EXPECT_EQ(reader->currentPage(), 3);
    QLineEdit* field = reader->mainToolbar()->textField();
    field->setText(testsupport::kPdfWord);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitFor([&] { return reader->currentPage() == 4 && !page->searchHits().isEmpty(); }));
    reader->mainToolbar()->thumbsButton()->click();
    auto* thumbs = qobject_cast<ThumbsViewController*>(reader->presentedViewController());
    ASSERT_TRUE(thumbs);
    ASSERT_TRUE(testsupport::waitFor([&] { return thumbs->isOnScreen(); }));
    const QSize cell = thumbs->thumbsView()->maximumContentSize() * thumbs->thumbsView()->devicePixelRatioF();
    const QString cellFiles = QString("*-%1x%2.png").arg(cell.width()).arg(cell.height());
    EXPECT_TRUE(testsupport::waitFor([&] { return QDir(cache).entryList({cellFiles}).size() == 8; }))
        << QDir(cache).entryList().join(",").toStdString();
    thumbs->mainToolbar()->doneButton()->click();
    EXPECT_TRUE(testsupport::waitFor([&] { return !reader->presentedViewController(); }));
    close(reader);
    EXPECT_TRUE(platform::WorkQueue::shared().waitForDone(testsupport::kHangGuardMs));
    EXPECT_EQ(parsed.load(), 1);
}

TEST_P(ReaderScreenTest, ALockedFileAsksForItsPassword)
{
    const QString locked = folder + "/locked.pdf";
    ASSERT_TRUE(testsupport::encryptPdf(pdf, locked, "s3cret"));
    ReaderViewController* reader = ReaderViewController::createReader(locked);
    ASSERT_TRUE(reader);
    window->present(reader);
    for (const char* typed : {"wrong", "s3cret"}) {
        SCOPED_TRACE(typed);
        platform::AlertController* alert = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] { return (alert = platform::AlertController::topAlert()) != nullptr; }));
        EXPECT_TRUE(reader->isWaitingForPassword());
        EXPECT_EQ(alert->alertTitle(), testsupport::text(QString(typed) == "wrong" ? "pleaseEnterPassWord" : "passwordError"));
        ASSERT_FALSE(alert->textFields().isEmpty());
        alert->textFields().first()->setText(typed);
        alert->pressAction(alert->indexOfAction(testsupport::text("sure")));
        ASSERT_TRUE(testsupport::waitFor([&] { return platform::AlertController::topAlert() != alert; }));
    }
    ASSERT_TRUE(waitDrawn(reader));
    EXPECT_EQ(reader->document()->pageCount(), 8);
    close(reader);
    // A damaged file gets the page with a notice in place of pages, and a
    // way back.
    ASSERT_TRUE(testsupport::writeFile(folder + "/bad.pdf", "%PDF-1.4 nothing else"));
    ReaderViewController* bad = ReaderViewController::createReader(folder + "/bad.pdf");
    ASSERT_TRUE(bad);
    window->present(bad);
    ASSERT_TRUE(testsupport::waitFor([&] { return bad->isUnreadable(); }));
    auto* notice = bad->view()->findChild<platform::Label*>("pdfCannotRead");
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), testsupport::text("pdfCannotRead"));
    EXPECT_FALSE(bad->isLoading());
    EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
    close(bad);
    // A file that is no PDF gets no reader: the opener shows the preview instead.
    ASSERT_TRUE(testsupport::writeFile(folder + "/plain.pdf", "just some text"));
    EXPECT_FALSE(ReaderViewController::createReader(folder + "/plain.pdf"));
}

// The document opens on a worker: while it opens, the page shows a turning
// mark under its bar, and Escape or the back button, through the window,
// leave it; a document that opens after that is dropped.
TEST_P(ReaderScreenTest, ThePageCanBeLeftWhileTheDocumentOpens)
{
    for (const char* way : {"Escape", "back button"}) {
        SCOPED_TRACE(way);
        std::mutex lock;
        std::condition_variable wake;
        bool release = false;
        std::atomic<int> opened{0};
        ReaderViewController::openingForTests() = [&](const QString&) {
            ++opened;
            std::unique_lock<std::mutex> held(lock);
            wake.wait(held, [&] { return release; });
        };
        QPointer<ReaderViewController> reader = ReaderViewController::createReader(pdf);
        ASSERT_TRUE(reader);
        window->present(reader.data());
        ASSERT_TRUE(testsupport::waitFor([&] { return opened.load() == 1; }));
        EXPECT_TRUE(reader->isLoading());
        auto* mark = reader->view()->findChild<CMBProgressHUD*>();
        ASSERT_TRUE(mark);
        EXPECT_TRUE(mark->isVisible());
        EXPECT_TRUE(reader->m_NavigationBar()->isVisible());
        window->shot(QString("pdf-opening-%1").arg(way == QString("Escape") ? "escape" : "back") + suffix());
        QWindow* handle = window->window->windowHandle();
        if (QString(way) == "Escape") {
            QTest::keyClick(handle, Qt::Key_Escape);
        } else {
            QAbstractButton* back = nullptr;
            for (QAbstractButton* b : reader->m_NavigationBar()->findChildren<QAbstractButton*>())
                if (b->isVisible())
                    back = b;
            ASSERT_TRUE(back);
            const QPoint at = back->mapTo(window->window.get(), back->rect().center());
            QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, at);
        }
        const bool left = testsupport::waitFor([&] { return !reader || !reader->isOnScreen(); });
        {
            std::lock_guard<std::mutex> held(lock);
            release = true;
        }
        wake.notify_all();
        ASSERT_TRUE(left);
        EXPECT_TRUE(platform::WorkQueue::shared().waitForDone(testsupport::kHangGuardMs));
        EXPECT_TRUE(testsupport::drainPosted());
        if (reader) {
            EXPECT_EQ(reader->document(), nullptr);
            EXPECT_EQ(reader->contentView(), nullptr);
        }
        ReaderViewController::openingForTests() = nullptr;
    }
}

TEST_P(ReaderScreenTest, StrokesDrawnOnAPageAreInTheFileAfterLeaving)
{
    ReaderViewController* reader = open(pdf);
    ASSERT_TRUE(reader);
    reader->showDocumentPage(2);
    ASSERT_TRUE(waitDrawn(reader));
    reader->mainToolbar()->editButton()->click();
    auto* draw = qobject_cast<ACEViewController*>(reader->presentedViewController());
    ASSERT_TRUE(draw);
    ASSERT_TRUE(testsupport::waitFor([&] { return draw->isOnScreen(); }));
    const QImage shown = reader->contentView()->image();
    CDrawingStroke stroke;
    stroke.tool = CDrawingCanvas::Pen;
    stroke.color = Qt::blue;
    stroke.width = 4;
    stroke.points = {{10, 10}, {shown.width() / 2.0, shown.height() / 2.0}};
    // What the drawing page hands over when the user confirms.
    reader->imageDrawProcessDone(shown, {stroke});
    EXPECT_TRUE(testsupport::waitFor([&] { return !reader->presentedViewController(); }));
    ASSERT_TRUE(reader->document()->onePageAnnotations(2));
    std::optional<bool> saved;
    reader->onAnnotationsSaved = [&](bool ok) { saved = ok; };
    close(reader);
    ASSERT_TRUE(testsupport::waitFor([&] { return saved.has_value(); }));
    EXPECT_TRUE(*saved);
    std::unique_ptr<Poppler::Document> back = Poppler::Document::load(pdf);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->page(1)->annotations({Poppler::Annotation::AInk}).size(), 1u);
    // The file changed, so the next visit starts a new record at page 1.
    ReaderViewController* again = open(pdf);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->currentPage(), 1);
    close(again);
}

// The readers' entry, for this program, which links their library: loading
// the module as well would put a second copy of every reader class in it.
static void registerLinkedReaders(CScreenRegistry::Pages* pages, std::function<platform::ViewController*()>* webTab)
{
    CReadersScreens::registerInto(*pages, *webTab);
}

TEST_P(ReaderScreenTest, TheOpenerMakesTheReaderAndFallsBackToThePreview)
{
    platform::ModuleLoader::provide(QStringLiteral("readers"), "tarnvel_readers_register",
                           reinterpret_cast<void*>(&registerLinkedReaders));
    CAppScreens::registerAll();
    CUseOpForPubFuncs::showPdfController(window->root, pdf);
    ASSERT_TRUE(testsupport::waitFor(
        [&] { return qobject_cast<ReaderViewController*>(window->root->presentedViewController()) != nullptr; }));
    auto* reader = qobject_cast<ReaderViewController*>(window->root->presentedViewController());
    ASSERT_TRUE(waitDrawn(reader));
    close(reader);
}

INSTANTIATE_TEST_SUITE_P(Idioms, ReaderScreenTest, ::testing::Values(Idiom::Phone, Idiom::Pad),
                         [](const auto& info) { return info.param == Idiom::Pad ? std::string("Pad") : std::string("Phone"); });

TEST(NoteViewTest, RulesRunToTheBottomAndStopShortOfTheSides)
{
    testsupport::ScreenWindow window;
    NoteView note(window.view());
    note.resize(300, 400);
    note.setPlainText("one line");
    note.show();
    const QList<qreal> lines = note.ruleLines();
    ASSERT_GT(lines.size(), 5);
    const qreal leading = QFontMetricsF(note.font()).lineSpacing();
    EXPECT_GT(lines.last(), note.viewport()->height() - leading - 1);
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_NEAR(lines[i] - lines[i - 1], leading, 0.01);
    EXPECT_TRUE(note.font().bold());
    EXPECT_EQ(note.palette().color(QPalette::Base), QColor(Qt::white));
    const QImage shot = note.viewport()->grab().toImage();
    const int y = int(lines.last());
    EXPECT_EQ(shot.pixelColor(5, y), QColor(Qt::white));
    EXPECT_NE(shot.pixelColor(note.viewport()->width() / 2, y), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(note.viewport()->width() - 5, y), QColor(Qt::white));
}

} // namespace
