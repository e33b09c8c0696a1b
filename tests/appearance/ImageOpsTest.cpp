// Image operations: blur, rounded corners, colouring, split; HTML escaping.
#include "appearance/FMTImageSet.h"
#include "appearance/ImageOps.h"
#include "foundation/engine/HTMLExtensions.h"

#include <QImage>
#include <QRandomGenerator>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(ImageOps, BlurLevelsMapToOddBoxSides)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double level;
        int box;
    } cases[] = {{0, 1}, {0.5, 21}, {1, 41}, {0.3, 13}, {0.325, 13}, {0.01, 1}, {1.5, 21}, {-1, 21}, {nan, 21}};
    for (const auto& c : cases)
        EXPECT_EQ(ImageOps::boxSizeForBlur(c.level), c.box) << c.level;
    // Strengths 0..20 handed over as single-precision twentieths.
    for (int strength = 0; strength <= 20; ++strength)
        EXPECT_EQ(ImageOps::boxSizeForBlur(float(strength) / 20.f), 2 * strength + 1) << strength;
}

// The n-by-n mean with edge pixels repeated, computed the slow obvious way.
QRgb referenceBox(const QImage& src, int x, int y, int n)
{
    const int r = n / 2;
    int sum[3] = {0, 0, 0};
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            const QRgb p = src.pixel(qBound(0, x + dx, src.width() - 1), qBound(0, y + dy, src.height() - 1));
            sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p);
        }
    const int area = n * n;
    return qRgb((sum[0] + area / 2) / area, (sum[1] + area / 2) / area, (sum[2] + area / 2) / area);
}

TEST(ImageOps, BoxBlurEqualsTheDirectMeanWithEdgesExtended)
{
    // Random opaque pixels on a size smaller than the box in one direction,
    // so the edge extension is exercised on both sides at once.
    QImage src(37, 9, QImage::Format_ARGB32);
    QRandomGenerator rng(7);
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            src.setPixel(x, y, qRgb(rng.bounded(256), rng.bounded(256), rng.bounded(256)));
    for (double level : {0.0, 0.3, 0.5}) {
        const int n = ImageOps::boxSizeForBlur(level);
        const QImage out = ImageOps::drn_boxblurImageWithBlur(src, level);
        ASSERT_EQ(out.size(), src.size());
        int wrong = 0;
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x)
                wrong += out.pixel(x, y) != referenceBox(src, x, y, n);
        EXPECT_EQ(wrong, 0) << "level " << level;
    }
    // Level 0 is a box of one: the image comes back unchanged.
    EXPECT_EQ(ImageOps::drn_boxblurImageWithBlur(src, 0).convertToFormat(QImage::Format_RGB32),
              src.convertToFormat(QImage::Format_RGB32));
}

TEST(ImageOps, TintCoversTheBlurByItsOwnAlpha)
{
    QImage src(5, 5, QImage::Format_ARGB32);
    src.fill(QColor(0, 0, 0));
    const QImage full = ImageOps::drn_boxblurImageWithBlur(src, 0.5, QColor(255, 0, 0));
    EXPECT_EQ(full.pixelColor(2, 2), QColor(255, 0, 0));
    const QImage half = ImageOps::drn_boxblurImageWithBlur(src, 0.5, QColor(255, 255, 255, 128));
    EXPECT_NEAR(half.pixelColor(0, 4).red(), 128, 1);
    EXPECT_EQ(half.pixelColor(0, 4).alpha(), 255);
}

TEST(ImageOps, RoundedCornersClearTheCornersAndKeepTheMiddle)
{
    QImage src(40, 30, QImage::Format_RGB32);
    src.fill(QColor(20, 120, 220));
    const QImage out = ImageOps::roundedCornerImage(src, 10, 2);
    ASSERT_TRUE(out.hasAlphaChannel());
    // Outside the inset rectangle and inside each corner's cut: clear.
    for (QPoint p : {QPoint(0, 0), QPoint(1, 15), QPoint(3, 3), QPoint(36, 3), QPoint(3, 26), QPoint(36, 26)})
        EXPECT_EQ(out.pixelColor(p).alpha(), 0) << p.x() << "," << p.y();
    // Inside: the image, opaque.
    for (QPoint p : {QPoint(20, 15), QPoint(3, 15), QPoint(20, 3)})
        EXPECT_EQ(out.pixelColor(p), QColor(20, 120, 220)) << p.x() << "," << p.y();
    // A radius of 0 clips to the plain inset rectangle.
    const QImage square = ImageOps::roundedCornerImage(src, 0, 2);
    EXPECT_EQ(square.pixelColor(2, 2).alpha(), 255);
    EXPECT_EQ(square.pixelColor(1, 1).alpha(), 0);
}

TEST(ImageOps, ColouringKeepsTheShape)
{
    QImage shape(6, 6, QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    for (int x = 0; x < 6; ++x)
        shape.setPixelColor(x, 1, QColor(10, 10, 10));
    const QImage red = FMTImageSet::colorizeImage_withColor(shape, Qt::red);
    ASSERT_EQ(red.size(), shape.size());
    EXPECT_EQ(red.pixelColor(3, 1), QColor(Qt::red));
    EXPECT_EQ(red.pixelColor(3, 4).alpha(), 0);

    // Over a background: white stays the colour, the dark line stays dark.
    const QImage back = FMTImageSet::colorizeImage_withBackgroundColor(shape, QColor(0, 0, 255));
    EXPECT_EQ(back.pixelColor(3, 4), QColor(0, 0, 255));
    EXPECT_LT(back.pixelColor(3, 1).blue(), 20);

    // Mask: dark keeps the image, light removes it.
    QImage mask(6, 6, QImage::Format_RGB32);
    mask.fill(Qt::white);
    for (int y = 0; y < 6; ++y)
        mask.setPixelColor(0, y, Qt::black);
    QImage solid(6, 6, QImage::Format_ARGB32);
    solid.fill(QColor(0, 200, 0));
    const QImage masked = FMTImageSet::maskImage(solid, mask);
    EXPECT_EQ(masked.pixelColor(0, 3), QColor(0, 200, 0));
    EXPECT_EQ(masked.pixelColor(4, 3).alpha(), 0);
}

TEST(ImageOps, SplitPiecesTogetherMakeTheWholeImage)
{
    QImage src(40, 40, QImage::Format_ARGB32);
    src.fill(QColor(200, 50, 50));
    const QList<QImage> parts = ImageOps::splitImageIntoTwoParts(src);
    ASSERT_EQ(parts.size(), 2);
    const QImage& left = parts[0];
    const QImage& right = parts[1];
    // Far from the cut each piece is the image on its own side only.
    EXPECT_EQ(left.pixelColor(2, 20).alpha(), 255);
    EXPECT_EQ(left.pixelColor(37, 20).alpha(), 0);
    EXPECT_EQ(right.pixelColor(37, 20).alpha(), 255);
    EXPECT_EQ(right.pixelColor(2, 20).alpha(), 0);
    // The cut zigzags: at the top it lies left of the middle, a tenth lower right of it.
    EXPECT_EQ(left.pixelColor(20, 0).alpha(), 0);
    EXPECT_EQ(left.pixelColor(20, 4).alpha(), 255);
}

TEST(HTMLExtensions, EscapingRoundTripsTextThatHoldsEntities)
{
    const QString text = QStringLiteral("&lt;&amp;>");
    const QString escaped = HTMLExtensions::htmlEscapedString(text);
    EXPECT_EQ(escaped, QStringLiteral("&amp;lt;&amp;amp;&gt;"));
    EXPECT_EQ(HTMLExtensions::htmlUnescapedString(escaped), text);
    EXPECT_EQ(HTMLExtensions::htmlUnescapedString(QStringLiteral("&lt;b&gt; &amp;&amp;")), QStringLiteral("<b> &&"));
}

} // namespace
