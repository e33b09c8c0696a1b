#pragma once
#include <QImage>
#include <QSize>

#include <array>

// Colour-matrix looks for the filter page. A matrix is four rows of five
// weights (red, green, blue, alpha output; weights of the input red, green,
// blue and alpha bytes, then a constant).
class ImageUtil {
public:
    using ColorMatrix = std::array<float, 20>;
    // The looks after the unchanged picture: positions 1 to kFilterCount.
    static constexpr int kFilterCount = 13;

    // The matrix of look 1..kFilterCount.
    static const ColorMatrix& filterMatrix(int position);

    // Every pixel (premultiplied bytes) through the matrix in single
    // precision, truncated and clamped to 0..255; the result is opaque.
    // A null picture comes back as it is.
    static QImage imageWithImage(const QImage& image, const ColorMatrix& withColorMatrix);

    // Look `position` of the picture; the picture itself for 0 and for
    // positions beyond the last look.
    static QImage changeImage(int position, const QImage& image);

    // The thumbnail size: the longer side 60, the other in proportion
    // (whole numbers).
    static QSize thumbnailSize(const QSize& picture);
};
