// The crop, filter and blur pages, opened on a picture the way the image
// page opens them: what they show, what the mouse does, and the picture
// they hand back.
#include "foundation/ui/CFunction.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CChooseColorControllerDelegate.h"
#include "foundation/shell/CScreenRegistry.h"
#include "foundation/ui/CThreadForDoThingsManager.h"
#include "media/screens/BJImageCropper.h"
#include "media/screens/CBlurEditController.h"
#include "media/screens/CBlurEditRender.h"
#include "media/engine/CImageCropGeometry.h"
#include "media/screens/CImageEditPages.h"
#include "media/screens/CropTestViewController.h"
#include "media/screens/ImageFilterProcessViewController.h"
#include "media/engine/ImageUtil.h"
#include "platform/widgets/AlertController.h"
#include "platform/widgets/BarButtonItem.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ImageView.h"
#include "platform/widgets/LayerShadow.h"
#include "platform/widgets/ScrollIndicators.h"
#include "tests/support/Finger.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Texts.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QSlider>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

// A picture whose every pixel differs from its neighbours.
QImage editPicture(int w, int h)
{
    // Red steps by 7 along a row and green by 5 down a column, so a cut that is off by one pixel
    // anywhere compares unequal. At (40, 60) red is 280 % 256 = 24, green 300 % 256 = 44 and blue
    // 100. qRgb gives full alpha, so the premultiplied format keeps these values as they are.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x + y) % 256));
    return image;
}

// Compares the four sides within a millionth, because crop rectangles are doubles that have been
// through scaling. EXPECT rather than ASSERT lets one failure report all the sides that are off,
// each with the step's name.
void expectRectNear(const QRectF& got, const QRectF& want, const char* what)
{
    EXPECT_NEAR(got.x(), want.x(), 1e-6) << what;
    EXPECT_NEAR(got.y(), want.y(), 1e-6) << what;
    EXPECT_NEAR(got.width(), want.width(), 1e-6) << what;
    EXPECT_NEAR(got.height(), want.height(), 1e-6) << what;
}

// A window with a root screen, an editing page opened over it and the
// pictures the page handed back.
class EditPageScreen {
public:
    // The window is built for the given idiom before the body runs, so a page opened later is laid
    // out for that device.
    explicit EditPageScreen(platform::Device::Idiom idiom = platform::Device::Idiom::Phone) : screen(idiom)
    {
        // The tests press alert buttons by their translated text, so the language is set before
        // any page builds its titles.
        CGlobals::getGlobals()->setLanguageType(2, false);
    }

    // Runs one of the CImageEditPages openers, which share this signature, and waits until its
    // page is on screen. A page of another type comes back as null, and the EXPECT inside does not
    // stop the test, so callers assert on the returned pointer before using it.
    template <typename Page>
    Page* open(platform::ViewController* (*opener)(const QImage&, platform::ViewController*, CImageEditPages::Done),
               const QImage& picture)
    {
        // The callback keeps a pointer to this object, so an EditPageScreen has to stay where it
        // is for as long as its page can still hand something back.
        auto* page = qobject_cast<Page*>(opener(picture, screen.root, [this](const QImage& image) {
            returned.push_back(image);
        }));
        // The null test stands first, so the wait never dereferences a failed cast.
        EXPECT_TRUE(page && testsupport::waitFor([&] { return page->isOnScreen(); }));
        return page;
    }
    // Waits until the root screen presents nothing, and gives false if that does not happen in
    // time. Tests call it after confirming or leaving and before they count what was returned.
    bool closed() { return testsupport::waitFor([&] { return !screen.root->presentedViewController(); }); }

    testsupport::ScreenWindow screen;
    // One entry for each call of the page's callback, in order, so its size also shows a page that
    // hands back twice or not at all.
    std::vector<QImage> returned;
};

// The parameter is the device kind. The body works out its expectations from the live widgets, so
// the same steps hold for both sizes.
class CropPageOnEachDevice : public ::testing::TestWithParam<platform::Device::Idiom> {};

// One page is taken through all the steps, and each drag starts from the rectangle the previous
// step left. Steps can't be reordered or dropped without changing the later expectations.
TEST_P(CropPageOnEachDevice, RatioButtonsMouseDragsAndTheCutPicture)
{
    EditPageScreen s(GetParam());
    const QImage picture = editPicture(1600, 1200);
    auto* page = s.open<CropTestViewController>(&CImageEditPages::openCropPage, picture);
    ASSERT_TRUE(page);
    BJImageCropper* cropper = page->imageCropper();
    ASSERT_TRUE(cropper);

    // The picture fills the free area above the ratio row, centred.
    QWidget* content = page->m_MenuBarView()->parentWidget();
    // The ratio row lies inside the content view, so its height is taken off to get the area the
    // picture may fill.
    const QSizeF free(content->width(), content->height() - page->m_MenuBarView()->height());
    // The expected size and scale come from the geometry function itself. What is checked here is
    // that the page passes it the right area and applies its result, not the arithmetic inside it.
    const auto fit = CImageCropGeometry::calcFrameWithImage(QSizeF(picture.size()), free);
    EXPECT_EQ(QSizeF(cropper->size()), fit.frame.size().toSize());
    EXPECT_DOUBLE_EQ(cropper->imageScale(), fit.scale);
    // Integer division matches whole widget positions: a cropper 374 wide in a view 375 wide
    // stands at 0, not at 0.5.
    EXPECT_EQ(cropper->pos(), QPoint((content->width() - cropper->width()) / 2,
                                     (int(free.height()) - cropper->height()) / 2));
    // QRect::bottom() is top plus height minus one, so a row that touches the lower edge ends at
    // height - 1.
    EXPECT_EQ(page->m_MenuBarView()->geometry().bottom(), content->height() - 1);
    const platform::LayerShadow* shadow = platform::LayerShadow::of(cropper);
    ASSERT_TRUE(shadow);
    EXPECT_EQ(shadow->radius(), 3);
    EXPECT_EQ(shadow->offset(), QPointF(1, 1));
    // The ratio row scrolls, and says so, where the screen is narrower than it.
    EXPECT_EQ(platform::scrollIndicatorFlashes(page->m_MenuBarView()),
              page->m_MenuBarView()->width() < 620 ? 1 : 0);
    // The arrow has to exist on both devices; only its visibility depends on the width. A missing
    // child therefore fails on the pad too.
    const QWidget* more = page->m_MenuBarView()->findChild<QWidget*>(QStringLiteral("scrollEdgeHintRight"));
    EXPECT_TRUE(more && more->isVisible() == (page->m_MenuBarView()->width() < 620)) << "an arrow where it goes on";

    // Each ratio button sets the largest centred rectangle; it starts at the
    // screen's.
    const QSizeF view(cropper->size());
    // The list of ratios and the list of button widgets run in the same order, so one index serves
    // both below.
    const auto buttons = CropTestViewController::ratioButtons();
    expectRectNear(cropper->unscaledCrop(), CImageCropGeometry::ratioRect(view, buttons.first().ratio), "start");
    ASSERT_EQ(page->ratioButtonViews().size(), buttons.size());
    // Begins at size() - 2 to leave out the last button, which asks a question instead of setting
    // a ratio. Going down means button 0, the start ratio, is clicked when another ratio is in
    // force, so its click has something to change.
    for (int i = buttons.size() - 2; i >= 0; --i) {
        page->ratioButtonViews().at(i)->click();
        expectRectNear(cropper->unscaledCrop(), CImageCropGeometry::ratioRect(view, buttons[i].ratio),
                       buttons[i].title.toUtf8().constData());
    }
    // The first title is made from the screen's own size, so it is put together here from CGlobals
    // instead of being written out.
    EXPECT_EQ(page->ratioButtonViews().first()->currentTitle(),
              QStringLiteral("%1:%2").arg(CGlobals::getGlobals()->getScreenFrame().width())
                  .arg(CGlobals::getGlobals()->getScreenFrame().height()));

    // "?:?" asks for a number: 0.5 is taken, 101 is not.
    for (const char* typed : {"0.5", "101"}) {
        // Each round opens a new question, since pressing its button closes the one before.
        page->ratioButtonViews().last()->click();
        platform::AlertController* alert = platform::AlertController::topAlert();
        ASSERT_TRUE(alert && alert->textFields().size() == 1);
        alert->textFields().first()->setText(QString::fromLatin1(typed));
        alert->pressAction(alert->indexOfAction(testsupport::text("sure")));
        // Both rounds expect 0.5: the first sets it, and the second shows that the refused 101
        // leaves it standing.
        expectRectNear(cropper->unscaledCrop(), CImageCropGeometry::ratioRect(view, 0.5), typed);
    }

    // Mouse drags: from inside the rectangle it moves; from its right side
    // that side follows, up to the picture's edge; never under 20 points.
    page->ratioButtonViews().at(1)->click(); // 1:1
    // The picture is 4:3, so the largest square is as tall as the view and has an eighth of the
    // width free on each side. In a view of 320 by 240 that is 40 points, room enough for the move
    // of 15 to the left.
    QRectF r = cropper->unscaledCrop();
    {
        // Each finger lives in its own block, so one touch is over before the next begins.
        testsupport::Finger finger(cropper, r.center().toPoint());
        finger.moveBy(-15, 0);
        finger.lift();
    }
    // Only the x position may change; a drag inside the rectangle must not resize it.
    expectRectNear(cropper->unscaledCrop(), r.translated(-15, 0), "moved");
    // Read again, because the side drags below start from where the rectangle is now.
    r = cropper->unscaledCrop();
    {
        // Starts two points outside the right side, which shows that a side can be taken hold of
        // from slightly beyond it.
        testsupport::Finger finger(cropper, QPoint(int(r.right()) + 2, int(r.center().y())));
        // A whole cropper width is more than the room left, so the side has to stop at the
        // picture's edge.
        finger.moveBy(cropper->width(), 0);
        finger.lift();
    }
    EXPECT_NEAR(cropper->unscaledCrop().right(), cropper->width(), 1e-6);
    // The left side stayed where it was, which tells a resize from a move.
    EXPECT_NEAR(cropper->unscaledCrop().left(), r.left(), 1e-6);
    {
        // The left side is dragged far past the right one. It has to stop with 20 points left
        // between them instead of turning the rectangle inside out.
        testsupport::Finger finger(cropper, QPoint(int(r.left()) - 2, int(r.center().y())));
        finger.moveBy(cropper->width(), 0);
        finger.lift();
    }
    EXPECT_NEAR(cropper->unscaledCrop().width(), 20, 1e-6);
    EXPECT_NEAR(cropper->unscaledCrop().right(), cropper->width(), 1e-6);
    EXPECT_TRUE(cropper->m_SuperViewGestures().isEmpty()); // given back when the touch ended

    s.screen.shot(QStringLiteral("crop-page-") + (GetParam() == platform::Device::Idiom::Pad ? "pad" : "phone"));
    // crop() is in the picture's pixels, while unscaledCrop() is in the view's points. It is read
    // before confirming, because the page closes after that.
    const QRectF cut = cropper->crop();
    page->m_OperationButtonItem()->trigger();
    ASSERT_TRUE(s.closed());
    ASSERT_EQ(s.returned.size(), 1u);
    // QImage's comparison also looks at the format, so both sides are brought to RGB32 and only
    // the pixels decide. The cut is taken from the full picture, so a crop of the scaled view
    // would fail.
    EXPECT_EQ(s.returned.front().convertToFormat(QImage::Format_RGB32),
              picture.copy(cut.toRect()).convertToFormat(QImage::Format_RGB32));
}

// The last argument names the runs Phone and Pad instead of 0 and 1, so a failure tells the device
// and a filter can pick one. Such names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Idioms, CropPageOnEachDevice,
                         ::testing::Values(platform::Device::Idiom::Phone, platform::Device::Idiom::Pad),
                         [](const auto& info) {
                             return info.param == platform::Device::Idiom::Pad ? std::string("Pad")
                                                                               : std::string("Phone");
                         });

// Leaving the crop page asks once when the rectangle was changed and not
// handed over; an untouched page, or one just confirmed, goes at once.
TEST(CropPage, LeavingAChangedCropAsksOnceWhetherToKeepIt)
{
    struct Case {
        const char* name;
        bool move;           // drag the rectangle first
        const char* answer;  // the button pressed on the question; null: no question
        // Whether one picture has come back once the page is closed. In the cancel case that is
        // after the second question has been answered with save.
        bool handsBack;
    };
    const Case cases[] = {
        {"untouched goes at once", false, nullptr, false},
        {"changed, don't save leaves without it", true, "dontSave", false},
        {"changed, save keeps the cut", true, "save", true},
        {"changed, cancel stays with it, then save keeps it", true, "cancel", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new screen for each case starts with nothing returned and no page left open.
        EditPageScreen s;
        const QImage picture = editPicture(800, 600);
        auto* page = s.open<CropTestViewController>(&CImageEditPages::openCropPage, picture);
        ASSERT_TRUE(page);
        BJImageCropper* cropper = page->imageCropper();
        ASSERT_TRUE(cropper);
        page->ratioButtonViews().at(1)->click(); // 1:1, then back to the start
        page->ratioButtonViews().at(0)->click();
        // Two buttons were pressed, but the rectangle is back where it began. Being unsaved thus
        // depends on where the rectangle ends, not on whether something was clicked.
        EXPECT_FALSE(page->hasUnsavedCrop());
        if (c.move) {
            testsupport::Finger finger(cropper, cropper->unscaledCrop().center().toPoint());
            finger.moveBy(-15, 0);
            finger.lift();
        }
        // Taken before leaving, to be compared with the rectangle after cancel and with the
        // picture after save.
        const QRectF cut = cropper->crop();
        page->gotoBack();
        if (c.answer) {
            platform::AlertController* alert = platform::AlertController::topAlert();
            ASSERT_TRUE(alert);
            EXPECT_EQ(alert->message(), testsupport::text("isKeepPictureEdit"));
            // The page is still presented while its question is open; nothing closes before the
            // answer.
            EXPECT_TRUE(s.screen.root->presentedViewController());
            // The answers in the table are text keys, looked up here in the current language.
            alert->pressAction(alert->indexOfAction(testsupport::text(c.answer)));
        }
        // string_view compares the characters; == on two plain char pointers would compare
        // addresses.
        if (c.answer && std::string_view(c.answer) == "cancel") {
            EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
            EXPECT_EQ(s.screen.root->presentedViewController(), page);
            EXPECT_TRUE(page->hasUnsavedCrop());
            EXPECT_EQ(cropper->crop(), cut);
            // Cancel leaves the change unsaved, so leaving again has to ask again.
            page->gotoBack();
            platform::AlertController* again = platform::AlertController::topAlert();
            ASSERT_TRUE(again);
            again->pressAction(again->indexOfAction(testsupport::text("save")));
        }
        // Holds for every case: the untouched page asks nothing, and an answered question is not
        // followed by another.
        EXPECT_EQ(platform::AlertController::topAlert(), nullptr);
        ASSERT_TRUE(s.closed());
        ASSERT_EQ(s.returned.size(), c.handsBack ? 1u : 0u);
        if (c.handsBack) {
            EXPECT_EQ(s.returned.front().convertToFormat(QImage::Format_RGB32),
                      picture.copy(cut.toRect()).convertToFormat(QImage::Format_RGB32));
        }
    }
}

// Touch positions are handed straight to a cropper that stands in no window. The picture and the
// view are both 400 by 300, so the scale is one and setCrop and unscaledCrop use the same numbers.
TEST(CropPage, TwoFingersScaleAboutTheCentreWithinLimitsOrSpanTheRectangle)
{
    BJImageCropper cropper(editPicture(400, 300), QSizeF(400, 300));
    cropper.setCrop(QRectF(100, 100, 100, 100));
    const QPointF c(150, 150);
    // The fingers land 40 points apart around the middle of the rectangle, and the first move
    // repeats the same places.
    cropper.touchesBegan({c - QPointF(20, 0), c + QPointF(20, 0)});
    cropper.touchesMoved({c - QPointF(20, 0), c + QPointF(20, 0)});
    cropper.touchesMoved({c - QPointF(30, 0), c + QPointF(30, 0)}); // 40 -> 60 apart: x1.5
    // 100 x 60 / 40 = 150 on a side, and about the centre 150 that begins at 150 - 75 = 75.
    expectRectNear(cropper.unscaledCrop(), QRectF(75, 75, 150, 150), "spread");
    // Ten apart against the 40 at the start gives 100 x 10 / 40 = 25. The step is refused as a
    // whole, not cut down to the limit.
    cropper.touchesMoved({c - QPointF(5, 0), c + QPointF(5, 0)}); // would be 25 points: kept
    expectRectNear(cropper.unscaledCrop(), QRectF(75, 75, 150, 150), "under 50");
    // 200 apart would give 100 x 200 / 40 = 500, more than the 300 points of height, so the
    // rectangle stays at 150 again.
    cropper.touchesMoved({c - QPointF(100, 0), c + QPointF(100, 0)}); // would pass the picture's height
    expectRectNear(cropper.unscaledCrop(), QRectF(75, 75, 150, 150), "over the picture");
    cropper.touchesEnded(0);

    // One finger on the top-left corner, then two: they span the rectangle.
    cropper.setCrop(QRectF(100, 100, 100, 100));
    // Five points outside the corner at (100, 100) on both axes, near enough to take hold of it.
    cropper.touchesBegan({QPointF(95, 95)});
    // The fingers become opposite corners: 240 - 40 = 200 wide and 210 - 50 = 160 high. The
    // rectangle need not stay square.
    cropper.touchesMoved({QPointF(40, 50), QPointF(240, 210)});
    expectRectNear(cropper.unscaledCrop(), QRectF(40, 50, 200, 160), "spanned");
    cropper.touchesEnded(0);
}

// The thumbnails are made on another thread, so the test first waits for them. Everything after
// that is compared with ImageUtil applied directly to the page's own two copies, the reduced
// picture and the small one.
TEST(FilterPage, ThumbnailRowIsBuiltOnAWorkerAndATapShowsItsLookOnTheReducedPicture)
{
    EditPageScreen s;
    // Larger than the phone's screen: the page works on a reduced copy.
    const QImage picture = editPicture(1500, 2000);
    auto* page = s.open<ImageFilterProcessViewController>(&CImageEditPages::openFilterPage, picture);
    ASSERT_TRUE(page);
    // Both conditions are needed: the finished thumbnails, and the row that holds them, which the
    // checks below read.
    ASSERT_TRUE(testsupport::waitFor([&] { return page->isThumbnailsReady() && page->scrollerView(); }));
    const QImage current = page->currentImage();
    EXPECT_EQ(current, CFunction::changeImageToScreenSize(picture));
    // Makes sure a reduction took place; without it, the equality above would also hold for a
    // picture that was never reduced.
    EXPECT_LT(current.height(), picture.height());
    EXPECT_EQ(page->rootImageView()->image(), current);

    // Fourteen thumbnails of the small copy: the longer side 60, in views
    // spaced by their width and 8 points.
    const QImage small = page->smallImage();
    // The small copy's size follows from the reduced picture, not from the original.
    EXPECT_EQ(small.size(), ImageUtil::thumbnailSize(current.size()));
    const auto views = page->thumbnailViews();
    // Look numbers run from 0 to kFilterCount inclusive, hence the one extra view.
    ASSERT_EQ(views.size(), ImageUtil::kFilterCount + 1);
    const QSize viewSize = ImageFilterProcessViewController::thumbnailViewSize(small.size());
    for (int i = 0; i < views.size(); ++i) {
        // The first view stands 10 points in and each next one a width plus 8 further: with views
        // 45 wide, x is 10, 63, 116 and so on.
        EXPECT_EQ(views[i]->geometry(), QRect(10 + i * (viewSize.width() + 8), 10, viewSize.width(),
                                              viewSize.height()));
        // A view's place in the row is also its look number, which the clicks below rely on.
        EXPECT_EQ(views[i]->image(), ImageUtil::changeImage(i, small)) << i;
    }
    // A margin of 10, thirteen steps, the last view and a margin of 10 again; with views 45 wide
    // that is 10 + 689 + 45 + 10 = 754.
    EXPECT_EQ(views.first()->parentWidget()->width(), 10 + 13 * (viewSize.width() + 8) + viewSize.width() + 10);
    EXPECT_EQ(page->scrollerView()->height(), 80);

    // A click on a thumbnail shows its look of the reduced picture; looks
    // never stack.
    for (int look : {3, 5, 0}) {
        // The click goes to the view itself at its own centre, so a thumbnail beyond the visible
        // part of the row can be clicked without scrolling to it.
        QTest::mouseClick(views[look], Qt::LeftButton, {}, views[look]->rect().center());
        // Look 5 after look 3 must equal look 5 made from the reduced picture alone, so each click
        // starts from that copy and not from what is shown.
        EXPECT_EQ(page->rootImageView()->image(), ImageUtil::changeImage(look, current)) << look;
    }
    QTest::mouseClick(views[11], Qt::LeftButton, {}, views[11]->rect().center());
    s.screen.shot(QStringLiteral("filter-page-phone"));
    page->m_OperationButtonItem()->trigger();
    ASSERT_TRUE(s.closed());
    ASSERT_EQ(s.returned.size(), 1u);
    // This page hands back the reduced size, unlike the blur page, which confirms in the size it
    // was given.
    EXPECT_EQ(s.returned.front(), ImageUtil::changeImage(11, current));
}

// The order is the point of this test: leave the first page, open the second while the first
// object still exists, then delete the first. Its deletion must not take away the thumbnails the
// second is waiting for.
TEST(FilterPage, APageOpenedAgainBeforeTheLastOneIsDeletedGetsItsThumbnails)
{
    EditPageScreen s;
    const QImage picture = editPicture(1500, 2000);
    // A QPointer turns null when its object is deleted, so the test can tell a page that is only
    // let go of from one that is gone.
    QPointer<ImageFilterProcessViewController> first =
        s.open<ImageFilterProcessViewController>(&CImageEditPages::openFilterPage, picture);
    ASSERT_TRUE(first);
    ASSERT_TRUE(testsupport::waitFor([&] { return first->isThumbnailsReady(); }));
    first->gotoBack();
    ASSERT_TRUE(s.closed());
    ASSERT_TRUE(first); // let go of, deleted when the event loop next turns
    // Opened directly, because open() waits with the event loop turning, and the first page would
    // then be deleted at some moment the test does not choose.
    auto* again = qobject_cast<ImageFilterProcessViewController*>(
        CImageEditPages::openFilterPage(picture, s.screen.root, [](const QImage&) {}));
    ASSERT_TRUE(again);
    // Carries out the pending deleteLater calls now, for all objects, which puts the deletion just
    // after the second page was opened.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(first);
    EXPECT_TRUE(testsupport::waitFor([&] { return again->isThumbnailsReady() && again->scrollerView(); }));
}

// Confirming must not depend on the worker. A picture confirmed before the reduced copy has
// arrived still has to come back reduced.
TEST(FilterPage, ConfirmingTheUnchangedLookGivesTheScreenSizeCopy)
{
    EditPageScreen s;
    const QImage picture = editPicture(900, 3000);
    auto* page = s.open<ImageFilterProcessViewController>(&CImageEditPages::openFilterPage, picture);
    ASSERT_TRUE(page);
    // At once, whether or not the worker has reduced the picture yet.
    page->fitlerDone();
    ASSERT_TRUE(s.closed());
    ASSERT_EQ(s.returned.size(), 1u);
    EXPECT_EQ(s.returned.front(), CFunction::changeImageToScreenSize(picture));
    // At 900 by 3000 the height is what limits the copy. On a screen of 375 by 667 the scale would
    // be 667 / 3000, giving a copy about 200 wide.
    EXPECT_EQ(s.returned.front().height(), platform::Device::screenSize().height());
}

class BlurPageTest : public ::testing::Test {
protected:
    // The registry is shared by the whole program, and the tint test puts a lambda into it that
    // refers to its own local variables. Clearing it after each test keeps it from being called
    // once those are gone.
    void TearDown() override { CScreenRegistry::pages().chooseColor = nullptr; }

    // The picture the page shows once its render has arrived.
    QImage shownWhenDone(CBlurEditController* page)
    {
        // A function that returns a value can't use ASSERT, so a timeout is recorded here and the
        // picture is returned as it stands.
        EXPECT_TRUE(testsupport::waitFor([&] { return !page->m_IsInChangeImage(); }));
        return page->rootImageView()->image().convertToFormat(QImage::Format_RGB32);
    }
    // Renders on the calling thread with the page's own renderer. The tests thus check which
    // picture, tint and strength the page used and when it shows the result, not how the blur
    // looks.
    static QImage expected(const QImage& picture, const QColor& tint, int strength)
    {
        return CBlurEditRender::rendered(CBlurEditRender::parametersFor(picture, tint, strength))
            .convertToFormat(QImage::Format_RGB32);
    }
};

// startedStrengths lists the strength of each job in the order they were started. It is how the
// test sees which slider values led to a render and which were passed over.
TEST_F(BlurPageTest, ADragRendersOneJobAtATimeAndTheReleaseRendersItsEnd)
{
    EditPageScreen s;
    const QImage picture = editPicture(120, 90);
    auto* page = s.open<CBlurEditController>(&CImageEditPages::openBlurPage, picture);
    ASSERT_TRUE(page);
    QSlider* slider = page->m_BlurSlider();
    EXPECT_EQ(slider->minimum(), 0);
    EXPECT_EQ(slider->maximum(), 20);
    EXPECT_EQ(slider->value(), 0);

    // No event runs during the drag, so the first job's result cannot have
    // arrived: every later value waits, the release starts its own job.
    slider->setSliderDown(true);
    for (int v = 1; v <= 20; ++v)
        slider->setValue(v);
    EXPECT_EQ(page->startedStrengths(), QList<int>({1}));
    EXPECT_TRUE(page->m_IsInChangeImage());
    slider->setSliderDown(false);
    // The release starts strength 20 although the job for 1 has not reported back, so the end of a
    // drag does not wait for its beginning.
    EXPECT_EQ(page->startedStrengths(), QList<int>({1, 20}));
    EXPECT_EQ(shownWhenDone(page), expected(picture, Qt::transparent, 20));
    // The stopped job's result never shows, however late it comes.
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_EQ(page->rootImageView()->image().convertToFormat(QImage::Format_RGB32),
              expected(picture, Qt::transparent, 20));

    // Steps by key are whole changes; each strength shows its render.
    for (int v : {10, 3, 0}) {
        // The slider is not held down here, so a single setValue is enough to start a render, even
        // for 0.
        slider->setValue(v);
        EXPECT_EQ(shownWhenDone(page), expected(picture, Qt::transparent, v)) << v;
    }
    EXPECT_EQ(page->m_SliderValue(), 0);
}

TEST_F(BlurPageTest, TheTintShowsOnlyAsTheStrengthGrows)
{
    EditPageScreen s;
    const QImage picture = editPicture(64, 48);
    // Empty until the hook runs, so a button that never asks for a colour is told apart from one
    // that offers a wrong one.
    std::optional<QColor> offered;
    // Stands in for the colour page: it notes the colour it was given, answers through the
    // delegate before it returns, and gives null because there is no page to show.
    CScreenRegistry::pages().chooseColor = [&](CChooseColorControllerDelegate* delegate,
                                               const QColor& start) -> platform::ViewController* {
        offered = start;
        delegate->sureChooseColor(QColor(200, 30, 40));
        return nullptr;
    };
    auto* page = s.open<CBlurEditController>(&CImageEditPages::openBlurPage, picture);
    ASSERT_TRUE(page);
    page->m_ColorChooseButton()->click();
    ASSERT_TRUE(offered.has_value());
    EXPECT_EQ(offered->alpha(), 0); // starts clear
    EXPECT_EQ(page->m_UseColor(), QColor(200, 30, 40));
    EXPECT_EQ(page->m_ColorChooseButton()->backgroundColor(), QColor(200, 30, 40));
    // Choosing a colour starts a render by itself, at the strength the slider has at that moment,
    // which is still 0.
    EXPECT_EQ(page->startedStrengths(), QList<int>({0}));
    // At strength 0 even an opaque tint leaves the picture's pixels as they were.
    EXPECT_EQ(shownWhenDone(page), picture.convertToFormat(QImage::Format_RGB32));

    page->m_BlurSlider()->setValue(8);
    EXPECT_EQ(shownWhenDone(page), expected(picture, QColor(200, 30, 40), 8));
    s.screen.shot(QStringLiteral("blur-page-phone"));
    page->m_OperationButtonItem()->trigger();
    ASSERT_TRUE(s.closed());
    ASSERT_EQ(s.returned.size(), 1u);
    // The confirmed picture carries the tint and the blur together, as shown before.
    EXPECT_EQ(s.returned.front().convertToFormat(QImage::Format_RGB32), expected(picture, QColor(200, 30, 40), 8));
}

// Two sizes are in play: what is shown is fitted to the view, while what is handed back keeps the
// 1600 by 1200 of the original.
TEST_F(BlurPageTest, ALargePictureShowsAViewSizedCopyAndConfirmsInFullSize)
{
    EditPageScreen s;
    const QImage picture = editPicture(1600, 1200);
    auto* page = s.open<CBlurEditController>(&CImageEditPages::openBlurPage, picture);
    ASSERT_TRUE(page);
    page->m_BlurSlider()->setValue(3);
    const QImage shown = shownWhenDone(page);
    // The view's size is in points, so it is multiplied by the pixel ratio to compare it with the
    // pixels of an image.
    const QSize pixels = page->rootImageView()->size() * page->rootImageView()->devicePixelRatioF();
    // A picture fitted into the view touches it in one direction at least and, by the next two
    // checks, goes past it in neither.
    EXPECT_TRUE(shown.width() == pixels.width() || shown.height() == pixels.height()) << shown.size().width();
    EXPECT_LE(shown.width(), pixels.width());
    EXPECT_LE(shown.height(), pixels.height());
    const QImage full = CBlurEditRender::rendered(CBlurEditRender::parametersFor(picture, Qt::transparent, 3));
    // The expectation blurs in full size and scales afterwards; blurring a reduced copy would give
    // other pixels. The target size is already in proportion, so the aspect ratio need not be kept
    // a second time.
    EXPECT_EQ(shown, full.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32));

    page->fitlerDone();
    ASSERT_TRUE(s.closed());
    ASSERT_EQ(s.returned.size(), 1u);
    EXPECT_EQ(s.returned.front().convertToFormat(QImage::Format_RGB32), expected(picture, Qt::transparent, 3));
}

// Two separate runs. The first has its own block, so its window and page are gone before the
// second opens.
TEST_F(BlurPageTest, ConfirmingBeforeAnyRenderGivesThePictureAndLeavingStopsTheJob)
{
    {
        EditPageScreen s;
        const QImage picture = editPicture(50, 40);
        auto* page = s.open<CBlurEditController>(&CImageEditPages::openBlurPage, picture);
        ASSERT_TRUE(page);
        page->fitlerDone();
        ASSERT_TRUE(s.closed());
        ASSERT_EQ(s.returned.size(), 1u);
        // Compared without a change of format: with no render ever started, the picture comes back
        // just as it was given.
        EXPECT_EQ(s.returned.front(), picture);
    }
    // Leaving while a render is on its way: the job is stopped with the
    // page (its start and its stop are queued in that order).
    EditPageScreen s;
    auto* page = s.open<CBlurEditController>(&CImageEditPages::openBlurPage, editPicture(400, 300));
    ASSERT_TRUE(page);
    page->m_BlurSlider()->setValue(12);
    // Makes sure a job is really under way, for otherwise leaving would have nothing to stop.
    EXPECT_TRUE(page->m_IsInChangeImage());
    page->gotoBack();
    ASSERT_TRUE(s.closed());
    // Lets everything already queued run first, so a result on its way or a job started late would
    // show up in the checks below.
    ASSERT_TRUE(testsupport::drainPosted());
    EXPECT_FALSE(CThreadForDoThingsManager::getThreadForDoThingsManager()->jobForKey(
        QString::fromLatin1(CThreadForDoThingsManager::kBlurImage)));
    EXPECT_TRUE(s.returned.empty());
}

} // namespace
