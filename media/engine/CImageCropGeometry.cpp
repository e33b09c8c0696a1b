/*
 * Works out rectangles for showing and cropping a picture, then cuts the pixels. The functions
 * share no state; callers pass each result on. Cutting works in picture pixels, so a rectangle
 * measured on the scaled frame must first be divided by the fit's scale.
 */
#include "media/engine/CImageCropGeometry.h"

#include <QPainter>

#include <cmath>

CImageCropGeometry::Fit CImageCropGeometry::calcFrameWithImage(const QSizeF& image, const QSizeF& maxSize)
{
    // Also keeps the divisions below from dividing by zero.
    if (image.isEmpty())
        return {};
    if (maxSize.width() >= image.width() && maxSize.height() >= image.height())
        return {QRectF(QPointF(0, 0), image), 1.0};
    // A 4000 × 3000 picture in 1000 × 600 gets 0.2 and 800 × 600; in 600 × 600 that is too wide,
    // so the width gives 0.15 and 600 × 450.
    double scale = maxSize.height() / image.height();
    const QSizeF byHeight(std::trunc(image.width() * scale), std::trunc(image.height() * scale));
    if (byHeight.width() <= maxSize.width() && byHeight.height() <= maxSize.height())
        return {QRectF(QPointF(0, 0), byHeight), scale};
    scale = maxSize.width() / image.width();
    return {QRectF(0, 0, image.width() * scale, image.height() * scale), scale};
}

QRectF CImageCropGeometry::ratioRect(const QSizeF& container, double ratio)
{
    const double w = container.width();
    const double h = container.height();
    // In 400 × 300, ratio 2 would need width 600, so the width limits: 400 × 200 at (0, 50). The
    // ratio must be above zero.
    const QSizeF size = w < h * ratio ? QSizeF(w, w / ratio) : QSizeF(h * ratio, h);
    return QRectF(QPointF((w - size.width()) / 2, (h - size.height()) / 2), size);
}

QRectF CImageCropGeometry::initialCrop(const QSizeF& container)
{
    const QSizeF size = container * 0.75;
    return QRectF(QPointF((container.width() - size.width()) / 2, (container.height() - size.height()) / 2), size);
}

QRectF CImageCropGeometry::constrainCropToImage(const QRectF& crop, const QSizeF& container)
{
    if (crop.x() == 0 && crop.y() == 0 && crop.width() == 0 && crop.height() == 0)
        return crop;
    // Order matters: the minimum comes after the cap, so 20 wins, and the final shift needs the
    // settled length. Position 90, length 50, room 100 gives position 50.
    auto keepInside = [](double& pos, double& len, double room) {
        if (pos < 0)
            pos = 0;
        if (len > room)
            len = room;
        if (len < 20)
            len = 20;
        if (pos + len > room)
            pos = room - len;
    };
    double x = crop.x(), y = crop.y(), w = crop.width(), h = crop.height();
    // Repeated until nothing changes; two passes settle every case (a
    // container under 20 points leaves the 20-point rectangle sticking out).
    for (int pass = 0; pass < 8; ++pass) {
        const QRectF before(x, y, w, h);
        keepInside(x, w, container.width());
        keepInside(y, h, container.height());
        if (QRectF(x, y, w, h) == before)
            break;
    }
    return QRectF(x, y, w, h);
}

std::optional<double> CImageCropGeometry::customRatio(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!ok || !(value >= 0.01 && value <= 100))
        return std::nullopt;
    return value;
}

QImage CImageCropGeometry::croppedImage(const QImage& image, const QRectF& crop)
{
    // Only the origin is clamped: x -10 with width 50 cuts 0 to 50, not 0 to 40.
    const QRectF at(qMax(0.0, crop.x()), qMax(0.0, crop.y()), crop.width(), crop.height());
    const QSize size = at.size().toSize();
    if (image.isNull() || size.isEmpty())
        return {};
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage is uninitialised; parts of the crop beyond the picture stay transparent.
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setClipRect(QRect(QPoint(0, 0), size));
    painter.drawImage(QPointF(-at.x(), -at.y()), image);
    return out;
}
