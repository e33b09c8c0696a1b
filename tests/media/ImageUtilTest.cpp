// The filter looks: each look's matrix applied by a reference computed
// here, pixel for pixel, on a small picture with opaque, translucent and
// clear pixels; and one pixel per look worked out by hand.
#include "media/engine/ImageUtil.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

// One output channel of a matrix row (input red, green, blue, alpha
// weights, then the constant), truncated and clamped.
int referenceChannel(const float* row, int r, int g, int b, int a)
{
    const float v = row[0] * float(r) + row[1] * float(g) + row[2] * float(b) + row[3] * float(a) + row[4];
    return std::clamp(int(v), 0, 255);
}

// 16 by 8 pixels: a colour sweep, with a clear row and a half-clear row.
QImage samplePicture()
{
    QImage image(16, 8, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const int a = y == 0 ? 0 : (y == 1 ? 128 : 255);
            const QColor c(x * 17, (y * 36 + x * 5) % 256, 255 - x * 15, a);
            image.setPixelColor(x, y, c);
        }
    return image;
}

TEST(ImageUtilTest, EveryLookMatchesItsMatrixPixelForPixel)
{
    const QImage picture = samplePicture();
    for (int look = 1; look <= ImageUtil::kFilterCount; ++look) {
        SCOPED_TRACE(look);
        const ImageUtil::ColorMatrix& m = ImageUtil::filterMatrix(look);
        // Alpha passes through, and no colour depends on it.
        EXPECT_EQ(m[3], 0);
        EXPECT_EQ(m[8], 0);
        EXPECT_EQ(m[13], 0);
        EXPECT_EQ((std::array<float, 5>{m[15], m[16], m[17], m[18], m[19]}), (std::array<float, 5>{0, 0, 0, 1, 0}));
        const QImage got = ImageUtil::changeImage(look, picture).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(got.size(), picture.size());
        int wrong = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const uchar* p = picture.constScanLine(y) + 4 * x; // premultiplied bytes
                const QRgb want = qRgb(referenceChannel(&m[0], p[0], p[1], p[2], p[3]),
                                       referenceChannel(&m[5], p[0], p[1], p[2], p[3]),
                                       referenceChannel(&m[10], p[0], p[1], p[2], p[3]));
                wrong += got.pixel(x, y) != want;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(ImageUtilTest, UnchangedLookAndPositionsPastTheLastGiveThePictureItself)
{
    const QImage picture = samplePicture();
    for (int position : {0, 14, 99, -1})
        EXPECT_EQ(ImageUtil::changeImage(position, picture), picture) << position;
    EXPECT_TRUE(ImageUtil::changeImage(3, QImage()).isNull());
}

TEST(ImageUtilTest, KnownPixels)
{
    // One opaque pixel per look, worked out by hand from the looks' weights.
    const struct {
        int look;
        int in[3];
        int out[3];
    } cases[] = {
        {1, {31, 61, 198}, {5, 50, 249}},     {2, {31, 61, 240}, {6, 6, 6}},      {3, {31, 33, 37}, {67, 67, 67}},
        {4, {73, 75, 93}, {10, 16, 46}},      {5, {108, 110, 114}, {8, 30, 40}},  {6, {31, 33, 37}, {105, 106, 104}},
        {7, {31, 33, 44}, {37, 29, 35}},      {8, {38, 33, 37}, {34, 36, 33}},    {9, {38, 33, 37}, {97, 92, 96}},
        {10, {31, 33, 37}, {92, 94, 98}},     {11, {31, 33, 37}, {10, 14, 24}},   {12, {31, 33, 44}, {85, 79, 90}},
        {13, {73, 68, 72}, {6, 8, 5}},
    };
    for (const auto& c : cases) {
        QImage pixel(1, 1, QImage::Format_RGB32);
        pixel.fill(qRgb(c.in[0], c.in[1], c.in[2]));
        const QRgb got = ImageUtil::changeImage(c.look, pixel).convertToFormat(QImage::Format_RGB32).pixel(0, 0);
        EXPECT_EQ(got, qRgb(c.out[0], c.out[1], c.out[2]))
            << "look " << c.look << ": " << qRed(got) << ' ' << qGreen(got) << ' ' << qBlue(got);
    }
    // Mid grey under look 5: 4.8 x 128 - 128 - 12.8 - 388.4 = 85.2, kept as 85.
    QImage grey(1, 1, QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    EXPECT_EQ(qRed(ImageUtil::changeImage(5, grey).pixel(0, 0)), 85);
    // A clear pixel under look 3 becomes opaque (40, 40, 40).
    QImage clear(1, 1, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    EXPECT_EQ(ImageUtil::changeImage(3, clear).convertToFormat(QImage::Format_ARGB32).pixel(0, 0),
              qRgba(40, 40, 40, 255));
}

TEST(ImageUtilTest, ThumbnailHasItsLongerSideSixty)
{
    EXPECT_EQ(ImageUtil::thumbnailSize({750, 1000}), QSize(45, 60));
    EXPECT_EQ(ImageUtil::thumbnailSize({1000, 100}), QSize(60, 6));
    EXPECT_EQ(ImageUtil::thumbnailSize({30, 30}), QSize(60, 60));
    EXPECT_EQ(ImageUtil::thumbnailSize({0, 0}), QSize());
}

} // namespace
