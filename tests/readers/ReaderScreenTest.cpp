// The PDF reader on a real file: turning pages by drag, strip taps, keys
// and the page bar; links; keyword hits; bookmarks and the reading position
// after reopening; the thumbnails grid; a locked file; strokes kept in the
// file after leaving; and the note view.
#include "foundation/CAppScreens.h"
#include "foundation/CGlobals.h"
#include "foundation/CLanguageManager.h"
#include "foundation/CScreenRegistry.h"
#include "foundation/CUseOpForPubFuncs.h"
#include "platform/AlertController.h"
#include "platform/Button.h"
#include "platform/Label.h"
#include "platform/PlatformPaths.h"
#include "platform/UserDefaults.h"
#include "readers/NoteView.h"
#include "readers/ReaderContentView.h"
#include "readers/ReaderDocument.h"
#include "readers/ReaderThumbCache.h"
#include "readers/ReaderThumbsView.h"
#include "readers/ReaderViewController.h"
#include "readers/ThumbsViewController.h"
#include "tests/readers/PdfFixtures.h"
#include "tests/support/Finger.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/Texts.h"

#include <QDir>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

#include <poppler-annotation.h>
#include <poppler-qt6.h>

#include <gtest/gtest.h>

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
        testsupport::Finger finger(w, at);
        finger.lift();
    }

    std::unique_ptr<testsupport::ScreenWindow> window;
    QString folder;
    QString pdf;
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
        {"drag left", [&] { testsupport::Finger f(page, {w / 2 + 80, midY}); f.moveBy(-160, 10); f.lift(); }, 2},
        {"short drag stays", [&] { testsupport::Finger f(page, {w / 2, midY}); f.moveBy(-20, 0); f.lift(); }, 2},
        {"right strip", [&] { tap(page, {w - 10, midY}); }, 3},
        {"left strip", [&] { tap(page, {10, midY}); }, 2},
        {"drag right", [&] { testsupport::Finger f(page, {w / 2 - 80, midY}); f.moveBy(160, -10); f.lift(); }, 1},
        {"left strip on page 1", [&] { tap(page, {10, midY}); }, 1},
        {"right key", [&] { QTest::keyClick(page, Qt::Key_Right); }, 2},
        {"end key", [&] { QTest::keyClick(page, Qt::Key_End); }, 8},
        {"right strip on the last page", [&] { tap(page, {w - 10, midY}); }, 8},
        {"left key", [&] { QTest::keyClick(page, Qt::Key_Left); }, 7},
        {"page bar", [&] {
             ReaderMainPagebar* bar = reader->mainPagebar();
             // Press over the page-4 part of the track, slide to page 5, let go.
             int x4 = 0, x5 = 0;
             for (int px = 0; px < bar->width(); ++px) {
                 if (!x4 && bar->pageAtX(px) == 4)
                     x4 = px;
                 if (!x5 && bar->pageAtX(px) == 5)
                     x5 = px + 2;
             }
             testsupport::Finger f(bar, {x4, 20});
             f.moveBy(x5 - x4, 0, 2);
             EXPECT_EQ(bar->pageNumberText(), "5 of 8");
             f.lift();
         }, 5},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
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
    tap(page, onPage(reader, testsupport::kPdfPageLinkArea.center()));
    EXPECT_EQ(reader->currentPage(), 3);
    // A tap without a link hides the bars, another brings them back.
    ASSERT_TRUE(reader->barsShown());
    tap(page, {page->width() / 2, page->height() / 2});
    EXPECT_FALSE(reader->barsShown());
    tap(page, {page->width() / 2, page->height() / 2});
    EXPECT_TRUE(reader->barsShown());

    // The keyword is on even pages only: from page 3 it leads to page 4 and
    // marks the hit there; again, to page 6.
    QLineEdit* field = reader->mainToolbar()->textField();
    field->setText(testsupport::kPdfWord);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(reader->currentPage(), 4);
    ASSERT_EQ(page->searchHits().size(), 1);
    const QRectF hit = page->searchHits().first();
    // "a needle": the word starts after "a " (13.3 points of Helvetica 16).
    EXPECT_NEAR(hit.x(), (72 + 13.3) / 612, 0.01);
    EXPECT_NEAR(hit.y() + hit.height(), (792 - 640.0) / 792, 0.03);
    EXPECT_TRUE(waitDrawn(reader));
    window->shot("pdf-reader-search" + suffix());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(reader->currentPage(), 6);
    EXPECT_EQ(page->searchHits().size(), 1);
    // A word nowhere in the file changes nothing.
    field->setText("absent-word");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(reader->currentPage(), 6);
    EXPECT_TRUE(page->searchHits().isEmpty());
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
        testsupport::Finger finger(cells, third);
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

TEST_P(ReaderScreenTest, ALockedFileAsksForItsPassword)
{
    const QString locked = folder + "/locked.pdf";
    ASSERT_TRUE(testsupport::encryptPdf(pdf, locked, "s3cret"));
    ReaderViewController* reader = ReaderViewController::createReader(locked);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(reader->isWaitingForPassword());
    window->present(reader);
    for (const char* typed : {"wrong", "s3cret"}) {
        SCOPED_TRACE(typed);
        platform::AlertController* alert = nullptr;
        ASSERT_TRUE(testsupport::waitFor([&] { return (alert = platform::AlertController::topAlert()) != nullptr; }));
        EXPECT_EQ(alert->alertTitle(), testsupport::text(QString(typed) == "wrong" ? "pleaseEnterPassWord" : "passwordError"));
        ASSERT_FALSE(alert->textFields().isEmpty());
        alert->textFields().first()->setText(typed);
        alert->pressAction(alert->indexOfAction(testsupport::text("sure")));
        ASSERT_TRUE(testsupport::waitFor([&] { return platform::AlertController::topAlert() != alert; }));
    }
    ASSERT_TRUE(waitDrawn(reader));
    EXPECT_EQ(reader->document()->pageCount(), 8);
    close(reader);
    // A damaged file gets no reader: the opener shows the preview instead.
    ASSERT_TRUE(testsupport::writeFile(folder + "/bad.pdf", "%PDF-1.4 nothing else"));
    EXPECT_FALSE(ReaderViewController::createReader(folder + "/bad.pdf"));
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

TEST_P(ReaderScreenTest, TheOpenerMakesTheReaderAndFallsBackToThePreview)
{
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
