#pragma once
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The arithmetic of the crop page: fitting the picture into the free area,
// the largest centred rectangle of a ratio, keeping the rectangle inside
// the picture, and cutting.
class CImageCropGeometry {
public:
    struct Fit {
        QRectF frame; // origin 0, 0
        double scale = 1; // displayed size divided by the picture's size
    };
    // The picture's own size when it fits; else scaled to the maximum
    // height (whole numbers) when that fits; else scaled to the maximum
    // width (not rounded).
    static Fit calcFrameWithImage(const QSizeF& image, const QSizeF& maxSize);

    // The largest rectangle of the width-to-height ratio centred in a
    // container of the size.
    static QRectF ratioRect(const QSizeF& container, double ratio);

    // Three quarters of the container, centred.
    static QRectF initialCrop(const QSizeF& container);

    // The rectangle moved and sized back inside the container, at least 20
    // points each way; an all-zero rectangle stays as it is.
    static QRectF constrainCropToImage(const QRectF& crop, const QSizeF& container);

    // A typed ratio: a number from 0.01 to 100, both included.
    static std::optional<double> customRatio(const QString& text);

    // The part of the picture under the crop (picture coordinates); a
    // negative x or y counts as 0.
    static QImage croppedImage(const QImage& image, const QRectF& crop);
};
