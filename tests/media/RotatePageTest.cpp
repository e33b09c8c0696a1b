// The rotate and flip page: its buttons change the orientation code by the
// tables, and the picture it shows and hands back is the bitmap turned
// pixel for pixel; its button row and picture frame.
#include "appearance/CRemoveSuperGestureScrollView.h"
#include "foundation/engine/CGlobals.h"
#include "media/screens/CRotateImageController.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/ImageView.h"
#include "tests/support/ScreenWindow.h"
#include "tests/support/TestSupport.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Checks the rotate page against an independent calculation: while its buttons update an
// orientation code, the test turns and mirrors a small bitmap itself and compares the two
// pictures. This recorder is the page's delegate and keeps each picture handed back, so a test
// sees both the result and how often it was reported. The page holds its bitmap unturned beside
// the code, which can also be given at creation. A last test covers the layout of the button row
// and the fitted picture frame.
class RotateResultRecorder : public CRotateImageControllerDelegate {
public:
    void imageRotateProcessDone(const QImage& image) override
    {
        images << image;
    }
    QList<QImage> images;
};

// Every pixel different, so a wrong turn or mirror cannot match.
QImage distinctPixels(int w, int h)
{
    // Red grows by 40 a column and green by 60 a row, so pixel (4, 2) is (160, 120, 106). Red fits
    // its 8 bits up to column 6 and green up to row 4; beyond that they wrap, which does no harm
    // to the large picture used only for layout.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 40, y * 60, 100 + x + y));
    return image;
}

CRotateImageController* showRotatePage(testsupport::ScreenWindow& screen, const QImage& image,
                                       CRotateImageControllerDelegate* delegate, qint64 code = 0)
{
    CRotateImageController* page = CRotateImageController::createRotateImageController(image, delegate, code);
    screen.root->presentViewController(page, false);
    // Null when the page never got on screen, so callers must check the result before using it.
    return testsupport::waitFor([&] { return page->isOnScreen(); }) ? page : nullptr;
}

TEST(RotatePage, ButtonSequencesGiveTheirCodeAndTurnThePixels)
{
    CGlobals::getGlobals()->setLanguageType(2, false);
    // Unequal sides make a quarter turn visible in the size as well: 5 by 3 becomes 3 by 5.
    const QImage bitmap = distinctPixels(5, 3);
    // The steps done on the pixels themselves.
    auto left = [](const QImage& i) { return i.transformed(QTransform().rotate(-90)); };
    // Positive angles turn clockwise, because y grows downwards in Qt's coordinates.
    auto right = [](const QImage& i) { return i.transformed(QTransform().rotate(90)); };
    auto vertical = [](const QImage& i) { return i.mirrored(false, true); };
    auto horizontal = [](const QImage& i) { return i.mirrored(true, false); };
    // Buttons by tag: 100 left, 101 right, 102 vertical flip, 103 horizontal flip.
    const struct {
        std::vector<int> taps;
        // The code stands for the net result, not for the taps: two flips equal a half turn (1),
        // and a left turn with a horizontal flip gives 7 or 6 depending on the order. In the last
        // case 101, 102, 100 add up to a horizontal flip, 103 undoes it, and the final 101 leaves
        // a right turn, 3.
        qint64 code;
    } cases[] = {
        {{}, 0},
        {{100}, 2},
        {{101}, 3},
        {{100, 100}, 1},
        {{100, 100, 100, 100}, 0},
        {{101, 101, 101, 101}, 0},
        {{100, 101}, 0},
        {{102}, 5},
        {{103}, 4},
        {{102, 102}, 0},
        {{103, 103}, 0},
        {{102, 103}, 1},
        {{100, 103}, 7},
        {{103, 100}, 6},
        {{101, 102, 100, 103, 101}, 3},
    };
    testsupport::ScreenWindow screen;
    for (const auto& c : cases) {
        // The recorder lives for one case only, so its page has to be gone before the round ends;
        // the wait at the bottom sees to that.
        RotateResultRecorder recorder;
        CRotateImageController* page = showRotatePage(screen, bitmap, &recorder);
        ASSERT_TRUE(page);
        QImage expected = bitmap;
        QString trace;
        for (int tag : c.taps) {
            trace += QString::number(tag) + " ";
            auto* button = page->m_MenuBarView()->widget()->findChild<platform::Button*>(
                QStringLiteral("rotateButton%1").arg(tag));
            ASSERT_TRUE(button);
            button->click();
            expected = tag == 100 ? left(expected)
                : tag == 101      ? right(expected)
                : tag == 102      ? vertical(expected)
                                  : horizontal(expected);
        }
        // The trace copies its text when it is created, so it comes after the loop, when all taps
        // are listed.
        SCOPED_TRACE(trace.toStdString());
        EXPECT_EQ(page->orientation, c.code);
        EXPECT_EQ(page->m_ImageView()->image(), expected);
        EXPECT_EQ(page->bitmap(), bitmap); // the bitmap itself is never turned
        page->cutDone();
        // The picture is expected as soon as cutDone returns; only the page's disappearance is
        // waited for.
        ASSERT_EQ(recorder.images.size(), 1);
        EXPECT_EQ(recorder.images.first(), expected);
        ASSERT_TRUE(testsupport::waitFor([&] { return !screen.root->presentedViewController(); }));
    }
}

TEST(RotatePage, CameraPhotoWithCodeThreeTurnedLeftIsUpright)
{
    const QImage bitmap = distinctPixels(4, 2);
    testsupport::ScreenWindow screen;
    // Code 3 is a right turn, so the 4 by 2 bitmap first shows as 2 by 4, and one left turn
    // cancels it back to code 0.
    CRotateImageController* page = showRotatePage(screen, bitmap, nullptr, 3);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->m_ImageView()->image(), bitmap.transformed(QTransform().rotate(90)));
    page->Rotate90DegreesLeft();
    EXPECT_EQ(page->orientation, 0);
    EXPECT_EQ(page->m_ImageView()->image(), bitmap);
}

TEST(RotatePage, ButtonRowFillsThePageWidthAndThePictureIsFitted)
{
    testsupport::ScreenWindow screen(platform::Device::Idiom::Phone, nullptr, QSize(375, 667));
    CRotateImageController* page = showRotatePage(screen, distinctPixels(1000, 500), nullptr);
    ASSERT_TRUE(page);
    QWidget* row = page->m_MenuBarView()->widget();
    // The width comes from 375 less five gaps of 10, which is 325, divided by four. The last
    // button ends at 283.75 + 81.25 = 365, leaving the fifth gap.
    const int xs[] = {10, 101, 193, 284}; // 10, w + 20, 2w + 30, 3w + 40 with w = 81.25
    for (int i = 0; i < 4; ++i) {
        auto* button = row->findChild<platform::Button*>(QStringLiteral("rotateButton%1").arg(100 + i));
        ASSERT_TRUE(button);
        EXPECT_NEAR(button->x(), xs[i], 1) << i;
        EXPECT_NEAR(button->width(), 81.25, 1) << i;
    }
    // A maximum of 0 means that the row has nothing to scroll.
    EXPECT_EQ(page->m_MenuBarView()->horizontalScrollBar()->maximum(), 0);

    // The frame: own size when it fits, else by height (whole numbers), else by width.
    using R = CRotateImageController;
    EXPECT_EQ(R::calcFrameWithImage({100, 50}, {375, 500}), QRectF(0, 0, 100, 50));
    EXPECT_EQ(R::calcFrameWithImage({300, 1000}, {375, 500}), QRectF(0, 0, 150, 500));
    // Fitting by height would keep the width at 1000, more than 375, so the width decides: the
    // scale is 0.375 and the height 187.5.
    EXPECT_EQ(R::calcFrameWithImage({1000, 500}, {375, 500}), QRectF(0, 0, 375, 187.5));
    const QRect frame = page->m_ImageView()->geometry();
    EXPECT_EQ(frame.width(), 375);
    // The picture is centred in the content height less 52. The tolerance covers the half pixel of
    // 187.5 and the rounding in QRect::center.
    EXPECT_NEAR(frame.center().y(), (page->m_ContentViewForAllInterface()->height() - 52) / 2.0, 1.5);
}

} // namespace
