// The crop page's arithmetic: fitting the picture, ratio rectangles,
// keeping the rectangle inside, typed ratios and the cut pixels.
#include "media/engine/CImageCropGeometry.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// One scale serves both sides, the smaller of the two that would fill the area, and it never
// exceeds 1: a 200 x 100 picture keeps its size instead of being enlarged.
TEST(CImageCropGeometryTest, PictureFitsTheFreeArea)
{
    struct FitCase {
        QSizeF image, maxSize;
        QRectF frame;
        double scale;
    };
    // 4000 x 3000 is limited by width: 375 / 4000 = 0.09375, and the height keeps its fraction,
    // 281.25. 1001 x 3000 is limited by height: 1001 / 6 = 166.83 becomes 166, while the scale
    // returned stays the exact 500 / 3000.
    const FitCase cases[] = {
        {{4000, 3000}, {375, 500}, {0, 0, 375, 281.25}, 375.0 / 4000},
        {{200, 100}, {375, 500}, {0, 0, 200, 100}, 1},
        {{1000, 2000}, {375, 500}, {0, 0, 250, 500}, 0.25},
        {{1001, 3000}, {375, 500}, {0, 0, 166, 500}, 500.0 / 3000}, // whole numbers by height
    };
    for (const auto& c : cases) {
        const auto fit = CImageCropGeometry::calcFrameWithImage(c.image, c.maxSize);
        EXPECT_EQ(fit.frame, c.frame) << c.image.width() << "x" << c.image.height();
        EXPECT_DOUBLE_EQ(fit.scale, c.scale);
    }
}

// The ratio is width over height. A ratio above the view's own takes the full width and leaves
// equal gaps above and below; one under it takes the full height with equal gaps at the sides.
TEST(CImageCropGeometryTest, RatioButtonsGiveTheLargestCentredRectangle)
{
    // This view is exactly 4:3, so 4:3 fills it whole. For 16:9 the height is 375 * 9 / 16 =
    // 210.9375, and for 2:3 the width is 281.25 * 2 / 3 = 187.5.
    const QSizeF view(375, 281.25);
    struct RatioCase {
        double ratio;
        QRectF rect;
    };
    const RatioCase cases[] = {
        {375.0 / 667, {(375 - 281.25 * 375 / 667) / 2, 0, 281.25 * 375 / 667, 281.25}},
        {1, {46.875, 0, 281.25, 281.25}},
        {16.0 / 9, {0, (281.25 - 210.9375) / 2, 375, 210.9375}},
        {2.0 / 3, {(375 - 187.5) / 2, 0, 187.5, 281.25}},
        {1.5, {0, (281.25 - 250) / 2, 375, 250}},
        {0.75, {(375 - 210.9375) / 2, 0, 210.9375, 281.25}},
        {4.0 / 3, {0, 0, 375, 281.25}},
    };
    for (const auto& c : cases) {
        const QRectF got = CImageCropGeometry::ratioRect(view, c.ratio);
        EXPECT_NEAR(got.x(), c.rect.x(), 1e-9) << c.ratio;
        EXPECT_NEAR(got.y(), c.rect.y(), 1e-9) << c.ratio;
        EXPECT_NEAR(got.width(), c.rect.width(), 1e-9) << c.ratio;
        EXPECT_NEAR(got.height(), c.rect.height(), 1e-9) << c.ratio;
        EXPECT_NEAR(got.width() / got.height(), c.ratio, 1e-9);
    }
    // The first rectangle is three quarters of each side, centred, which leaves an eighth as
    // margin: 400 / 8 = 50 and 200 / 8 = 25.
    EXPECT_EQ(CImageCropGeometry::initialCrop({400, 200}), QRectF(50, 25, 300, 150));
}

// The size is settled before the position. In the last case 2 x 2 at (295, 195) first grows to 20
// x 20 and is then moved back to 300 - 20 = 280 and 200 - 20 = 180; moving first would leave it
// sticking out. In the 10 x 10 picture the minimum of 20 wins over the picture's size, and the
// right and bottom limits give 10 - 20 = -10.
TEST(CImageCropGeometryTest, CropStaysInsideThePicture)
{
    const QSizeF view(300, 200);
    struct ConstrainCase {
        QRectF in, out;
    };
    const ConstrainCase cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 0}},             // empty: untouched
        {{10, 10, 100, 100}, {10, 10, 100, 100}}, // inside: untouched
        {{-15, -5, 100, 100}, {0, 0, 100, 100}},  // past the left and top
        {{250, 150, 100, 100}, {200, 100, 100, 100}}, // past the right and bottom
        {{10, 10, 5, 3}, {10, 10, 20, 20}},       // never under 20 points
        {{10, 10, 500, 900}, {0, 0, 300, 200}},   // never over the picture
        {{295, 195, 2, 2}, {280, 180, 20, 20}},   // grown at the edge, then moved in
    };
    for (const auto& c : cases)
        EXPECT_EQ(CImageCropGeometry::constrainCropToImage(c.in, view), c.out) << c.in.x() << "," << c.in.y();
    // A picture narrower than 20 points still settles.
    EXPECT_EQ(CImageCropGeometry::constrainCropToImage({5, 5, 8, 8}, {10, 10}), QRectF(-10, -10, 20, 20));
}

// Both ends of the range are accepted, and blanks around the number are ignored.
TEST(CImageCropGeometryTest, TypedRatioIsAcceptedOnlyFromOneHundredthToOneHundred)
{
    const struct {
        const char* text;
        // No value means the text is refused. "nan" needs care: it can parse as a number, and
        // every ordering comparison with it is false, so a check written only as "below the
        // minimum or above the maximum" would let it through.
        std::optional<double> ratio;
    } cases[] = {
        {"0.01", 0.01}, {"100", 100.0}, {"1.5", 1.5}, {" 2 ", 2.0}, {"0.009", std::nullopt},
        {"101", std::nullopt}, {"", std::nullopt}, {"0", std::nullopt}, {"abc", std::nullopt},
        {"nan", std::nullopt}, {"-3", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CImageCropGeometry::customRatio(QString::fromLatin1(c.text)), c.ratio) << c.text;
}

TEST(CImageCropGeometryTest, CutTakesThePixelsUnderTheCrop)
{
    QImage picture(6, 4, QImage::Format_ARGB32_Premultiplied);
    // No two pixels share a colour, so a cut shifted by one row or column cannot pass. The largest
    // values, 5 * 40 = 200 and 3 * 60 = 180, stay within a byte.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            picture.setPixel(x, y, qRgb(x * 40, y * 60, 200));
    const QImage cut = CImageCropGeometry::croppedImage(picture, QRectF(2, 1, 3, 2));
    EXPECT_EQ(cut, picture.copy(2, 1, 3, 2));
    // Pushed past the left and top edge: cut from 0, not from -2.
    EXPECT_EQ(CImageCropGeometry::croppedImage(picture, QRectF(-2, -1, 3, 2)), picture.copy(0, 0, 3, 2));
    // With no picture the result is a null image, even though the crop itself is valid.
    EXPECT_TRUE(CImageCropGeometry::croppedImage(QImage(), QRectF(0, 0, 3, 3)).isNull());
}

} // namespace
