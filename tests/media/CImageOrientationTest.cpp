// Turning and mirroring a picture by its orientation code: step sequences
// reduce to the right code, and the drawn picture matches the same steps
// done on the pixels one by one.
#include "media/engine/CImageOrientation.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>

namespace {

// The reference steps, pixel by pixel, as the screen shows them.
QImage turnedLeft(const QImage& in)
{
    // The sides swap, and a pixel at x, y lands at y, width - 1 - x. In a 3 by 2 picture the top
    // right pixel 2, 0 comes to 0, 0, the top left of the 2 by 3 result.
    QImage out(in.height(), in.width(), QImage::Format_ARGB32);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x)
            out.setPixel(y, in.width() - 1 - x, in.pixel(x, y));
    return out;
}
QImage turnedRight(const QImage& in)
{
    // The old row gives the new column, counted from the right: in a 3 by 2 picture the top left
    // pixel 0, 0 goes to 1, 0, the new top right.
    QImage out(in.height(), in.width(), QImage::Format_ARGB32);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x)
            out.setPixel(in.height() - 1 - y, x, in.pixel(x, y));
    return out;
}
QImage flippedTopBottom(const QImage& in)
{
    QImage out(in.size(), QImage::Format_ARGB32);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x)
            out.setPixel(x, in.height() - 1 - y, in.pixel(x, y));
    return out;
}
QImage flippedLeftRight(const QImage& in)
{
    QImage out(in.size(), QImage::Format_ARGB32);
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x)
            out.setPixel(in.width() - 1 - x, y, in.pixel(x, y));
    return out;
}

// A 3 by 2 picture whose six pixels all differ.
QImage asymmetricPicture()
{
    // Red follows the column (10, 50, 90) and green the row (20, 120), so a colour tells where its
    // pixel came from. The unequal sides also expose a quarter turn that keeps the old size.
    QImage image(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, qRgb(40 * x + 10, 100 * y + 20, 7 * (x + y)));
    return image;
}

// Runs the steps from left to right on the code and on the pixels together, so the two can be
// compared afterwards. The picture is replaced in place and the pointer must not be null. An empty
// string returns the code as it came.
qint64 applySteps(const std::string& steps, qint64 code, QImage* pixels)
{
    for (char step : steps) {
        switch (step) {
        case 'L': code = CImageOrientation::rotate90DegreesLeft(code); *pixels = turnedLeft(*pixels); break;
        case 'R': code = CImageOrientation::rotate90DegreesRight(code); *pixels = turnedRight(*pixels); break;
        case 'V': code = CImageOrientation::verticalFlip(code); *pixels = flippedTopBottom(*pixels); break;
        case 'H': code = CImageOrientation::horizontalFlip(code); *pixels = flippedLeftRight(*pixels); break;
        }
    }
    return code;
}

struct OrientationCase {
    std::string steps;
    qint64 expected;
};

TEST(CImageOrientationTest, StepSequencesReduceToTheirCodeAndDrawTheSamePixels)
{
    // Long sequences collapse step by step: LHRVHL passes through 2, 7, 5, 0 and 4 and ends at 6.
    const OrientationCase cases[] = {
        {"", 0},        {"L", 2},      {"R", 3},      {"V", 5},      {"H", 4},     {"LLLL", 0}, {"RRRR", 0},
        {"LR", 0},      {"VV", 0},     {"HH", 0},     {"VH", 1},     {"LL", 1},    {"HL", 6},   {"HR", 7},
        {"HLL", 5},     {"LV", 6},     {"LH", 7},     {"RVL", 4},    {"LHRVHL", 6}, {"HVRLRLRR", 0},
    };
    const QImage picture = asymmetricPicture();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        QImage byPixels = picture;
        const qint64 code = applySteps(c.steps, 0, &byPixels);
        EXPECT_EQ(code, c.expected);
        // QImage equality also looks at the format, so the drawn picture is brought to the ARGB32
        // of the reference steps first.
        EXPECT_EQ(CImageOrientation::drawn(picture, code).convertToFormat(QImage::Format_ARGB32), byPixels);
    }
}

TEST(CImageOrientationTest, EveryStepFromEveryCodeDrawsLikeThePixelStep)
{
    // Drawing by the new code equals the pixel step on what the old code drew.
    const QImage picture = asymmetricPicture();
    // Eight codes times four steps cover the whole transition table, including the mirrored codes
    // 4 to 7.
    for (qint64 code = 0; code < 8; ++code) {
        for (char step : std::string("LRVH")) {
            SCOPED_TRACE(std::to_string(code) + step);
            QImage byPixels = CImageOrientation::drawn(picture, code).convertToFormat(QImage::Format_ARGB32);
            const qint64 next = applySteps(std::string(1, step), code, &byPixels);
            EXPECT_EQ(CImageOrientation::drawn(picture, next).convertToFormat(QImage::Format_ARGB32), byPixels);
        }
    }
}

TEST(CImageOrientationTest, CameraPhotoTurnedLeftIsUprightAndUnknownCodesStay)
{
    EXPECT_EQ(CImageOrientation::rotate90DegreesLeft(3), 0);
    // The values sit just below and just above the range 0 to 7; the last one has its low 32 bits
    // all zero, so narrowing it to an int would turn it into the valid code 0.
    for (qint64 unknown : {qint64(-1), qint64(8), qint64(1) << 40}) {
        EXPECT_EQ(CImageOrientation::rotate90DegreesLeft(unknown), unknown);
        EXPECT_EQ(CImageOrientation::rotate90DegreesRight(unknown), unknown);
        EXPECT_EQ(CImageOrientation::verticalFlip(unknown), unknown);
        EXPECT_EQ(CImageOrientation::horizontalFlip(unknown), unknown);
        EXPECT_EQ(CImageOrientation::drawn(asymmetricPicture(), unknown), asymmetricPicture());
    }
}

} // namespace
