/*
 * Recolours pictures with 4 × 5 colour matrices and works out thumbnail sizes. The compact look
 * table is expanded once into full matrices; changeImage picks one by position and imageWithImage
 * runs every pixel through it. Position 0 stands for the unchanged picture, so look n sits at
 * index n - 1.
 */
#include "media/engine/ImageUtil.h"

#include <algorithm>
#include <cmath>

namespace {

// Each look as its red, green and blue rows (three weights, then the
// constant); alpha passes through.
constexpr float kLookRows[ImageUtil::kFilterCount][3][4] = {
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

// Spreads each three-row look over 20 floats. Column 3, the alpha weight, is not in the table and
// stays 0 from the initialisation.
std::array<ImageUtil::ColorMatrix, ImageUtil::kFilterCount> makeLookMatrices()
{
    std::array<ImageUtil::ColorMatrix, ImageUtil::kFilterCount> all{};
    for (int look = 0; look < ImageUtil::kFilterCount; ++look) {
        ImageUtil::ColorMatrix& m = all[size_t(look)];
        for (int row = 0; row < 3; ++row) {
            m[size_t(row * 5 + 0)] = kLookRows[look][row][0];
            m[size_t(row * 5 + 1)] = kLookRows[look][row][1];
            m[size_t(row * 5 + 2)] = kLookRows[look][row][2];
            m[size_t(row * 5 + 4)] = kLookRows[look][row][3];
        }
        m[18] = 1; // alpha row: (0, 0, 0, 1, 0)
    }
    return all;
}

// One output byte from a matrix row of five floats. Look 1's red row on grey 128 gives 1.7 × 128 +
// 12.8 + 12.8 - 73.1 = 170.1, so 170; black gives -73 and is clamped to 0, and white gives 411 and
// is clamped to 255.
inline uchar matrixChannel(const float* row, float r, float g, float b, float a)
{
    const float v = row[0] * r + row[1] * g + row[2] * b + row[3] * a + row[4];
    const int t = int(v); // toward zero
    return uchar(std::clamp(t, 0, 255));
}

} // namespace

const ImageUtil::ColorMatrix& ImageUtil::filterMatrix(int position)
{
    static const auto matrices = makeLookMatrices();
    // Clamped so that the index stays inside the array: 0 gives look 1 and 20 gives look 13.
    return matrices[size_t(std::clamp(position, 1, kFilterCount) - 1)];
}

QImage ImageUtil::imageWithImage(const QImage& image, const ColorMatrix& withColorMatrix)
{
    if (image.isNull())
        return image;
    // This format fixes the byte order as red, green, blue, alpha on every platform, which the src
    // indexes below rely on.
    const QImage in = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QImage out(in.size(), QImage::Format_RGBX8888);
    // If the result cannot be allocated, the picture comes back unfiltered.
    if (out.isNull())
        return image;
    const float* m = withColorMatrix.data();
    for (int y = 0; y < in.height(); ++y) {
        const uchar* src = in.constScanLine(y);
        uchar* dst = out.scanLine(y);
        for (int x = 0; x < in.width(); ++x, src += 4, dst += 4) {
            const float r = src[0], g = src[1], b = src[2], a = src[3];
            // The rows start at floats 0, 5 and 10; the alpha row at 15 is not applied.
            dst[0] = matrixChannel(m, r, g, b, a);
            dst[1] = matrixChannel(m + 5, r, g, b, a);
            dst[2] = matrixChannel(m + 10, r, g, b, a);
            dst[3] = 255; // shown without alpha
        }
    }
    return out;
}

QImage ImageUtil::changeImage(int position, const QImage& image)
{
    // Tested before filterMatrix, whose clamping would turn position 0 into look 1.
    if (position < 1 || position > kFilterCount)
        return image;
    return imageWithImage(image, filterMatrix(position));
}

QSize ImageUtil::thumbnailSize(const QSize& picture)
{
    const int m = qMax(picture.width(), picture.height());
    if (m <= 0)
        return {};
    // 4000 × 3000 gives 60 × 45. Fractions are cut off, so 3000 × 10 gives 60 × 0.
    return QSize(int(double(picture.width()) / m * 60), int(double(picture.height()) / m * 60));
}
