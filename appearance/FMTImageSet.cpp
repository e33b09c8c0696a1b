/*
 * Recolours and masks images pixel by pixel on new copies, leaving the inputs unchanged. A null
 * image is handed back as it is by the multiply and mask functions.
 */
#include "appearance/FMTImageSet.h"

#include "platform/core/ImageRendering.h"

#include <QPainter>

QImage FMTImageSet::colorizeImage_withColor(const QImage& image, const QColor& color)
{
    return platform::ImageRendering::tinted(image, color);
}

QImage FMTImageSet::colorizeImage_withBackgroundColor(const QImage& image, const QColor& color)
{
    if (image.isNull())
        return image;
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(color);
    QImage src = image;
    // At ratio 2 a 100 pixel wide image would be drawn only 50 wide, so both sides work at ratio 1
    // and the result gets the ratio back at the end. Transparent pixels leave the fill colour as
    // it was.
    src.setDevicePixelRatio(1.0);
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.drawImage(0, 0, src);
    p.end();
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

QImage FMTImageSet::maskImage(const QImage& image, const QImage& withImage)
{
    if (image.isNull() || withImage.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The mask is stretched to the image's pixel size, so both can be read with the same x and y.
    // A grey of 55 keeps 200 of 255, turning a channel of 128 into 100.
    const QImage mask = withImage.convertToFormat(QImage::Format_Grayscale8)
                            .scaled(out.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int y = 0; y < out.height(); ++y) {
        auto* px = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* m = mask.constScanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            // Premultiplied: every channel scales with the kept coverage.
            const uint keep = 255 - m[x];
            const QRgb c = px[x];
            px[x] = qRgba(qRed(c) * keep / 255, qGreen(c) * keep / 255, qBlue(c) * keep / 255, qAlpha(c) * keep / 255);
        }
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}
