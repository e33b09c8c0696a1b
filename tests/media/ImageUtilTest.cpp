// The filter looks: each matrix against a reference computed here, pixel
// for pixel, on a small picture with opaque, translucent and clear pixels.
#include "media/ImageUtil.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The looks as the filter page's table gives them: red, green and blue rows
// of three weights and a constant.
struct LookRows {
    float r[4], g[4], b[4];
};
const LookRows kReferenceLooks[] = {
    {{1.7f, 0.1f, 0.1f, -73.1f}, {0, 1.7f, 0.1f, -73.1f}, {0, 0.1f, 1.6f, -73.1f}},
    {{0.8f, 1.6f, 0.2f, -163.9f}, {0.8f, 1.6f, 0.2f, -163.9f}, {0.8f, 1.6f, 0.2f, -163.9f}},
    {{0.2f, 0.5f, 0.1f, 40.8f}, {0.2f, 0.5f, 0.1f, 40.8f}, {0.2f, 0.5f, 0.1f, 40.8f}},
    {{1.9f, -0.3f, -0.2f, -87}, {-0.2f, 1.7f, -0.1f, -87}, {-0.1f, -0.6f, 2, -87}},
    {{4.8f, -1, -0.1f, -388.4f}, {-0.5f, 4.4f, -0.1f, -388.4f}, {-0.5f, -1, 5.2f, -388.4f}},
    {{0.6f, 0.3f, 0.1f, 73.3f}, {0.2f, 0.7f, 0.1f, 73.3f}, {0.2f, 0.3f, 0.4f, 73.3f}},
    {{1.2f, 0, 0, 0}, {0, 0.9f, 0, 0}, {0, 0, 0.8f, 0}},
    {{0.9f, 0, 0, 0}, {0, 1.1f, 0, 0}, {0, 0, 0.9f, 0}},
    {{0.9f, 0, 0, 63}, {0, 0.9f, 0, 63}, {0, 0, 0.9f, 63}},
    {{0.9f, 0, 0, 64.9f}, {0, 0.9f, 0, 64.9f}, {0, 0, 0.9f, 64.9f}},
    {{2.1f, -1.4f, 0.6f, -31}, {-0.3f, 2, -0.3f, -31}, {-1.1f, -0.2f, 2.6f, -31}},
    {{0.8f, 0.3f, 0.1f, 46.5f}, {0.1f, 0.9f, 0, 46.5f}, {0.1f, 0.3f, 0.7f, 46.5f}},
    {{1, 0, 0, -66.6f}, {0, 1.1f, 0, -66.6f}, {0, 0, 1, -66.6f}},
};

int referenceChannel(const float w[4], int r, int g, int b)
{
    const float v = w[0] * float(r) + w[1] * float(g) + w[2] * float(b) + w[3];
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
        const LookRows& rows = kReferenceLooks[look - 1];
        const QImage got = ImageUtil::changeImage(look, picture).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(got.size(), picture.size());
        int wrong = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const uchar* p = picture.constScanLine(y) + 4 * x; // premultiplied bytes
                const QRgb want = qRgb(referenceChannel(rows.r, p[0], p[1], p[2]),
                                       referenceChannel(rows.g, p[0], p[1], p[2]),
                                       referenceChannel(rows.b, p[0], p[1], p[2]));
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
