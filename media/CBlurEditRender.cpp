/*
 * Blurs a picture and passes on a tint whose opacity is the blur's strength. parametersFor packs
 * the inputs into a list, blurImage takes that list as a CThreadForDoThings job, and both rendered
 * overloads lead to the same blur. Small pictures go through ImageOps in one call, large ones in
 * bands on several threads. No state is kept between calls.
 */
#include "media/CBlurEditRender.h"

#include "appearance/ImageOps.h"
#include "foundation/CThreadForDoThings.h"

#include <QThread>
#include <QVariantList>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

QVariant CBlurEditRender::parametersFor(const QImage& image, const QColor& tint, int strength)
{
    // The strength is clamped, then scaled to 0 to 1. The order image, tint, amount is the one
    // rendered reads back by position.
    const float amount = float(qBound(0, strength, kMaxStrength)) / float(kMaxStrength);
    return QVariantList{image, tint, amount};
}

namespace {

// Below this many pixels one thread blurs the whole picture.
constexpr qint64 kBlurBandPixels = qint64(1) << 18;

// The blur of a large picture in horizontal bands on several threads. Each
// band is blurred with the rows within the box's reach above and below it,
// so its rows come out as the whole picture's would.
QImage blurInBands(const QImage& image, double amount, const QColor& cover)
{
    const QImage src = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = src.width();
    const int h = src.height();
    const int reach = ImageOps::boxSizeForBlur(amount) / 2;
    const int bands = qBound(1, QThread::idealThreadCount(), 4);
    QImage out(w, h, QImage::Format_RGB32);
    if (out.isNull() || bands < 2 || h < bands)
        return ImageOps::drn_boxblurImageWithBlur(image, amount, cover);
    std::atomic<bool> failed{false};
    auto blurBand = [&](int band) {
        // With 1000 rows and 4 bands, band 1 covers rows 250 to 499. A reach of 10 makes it blur
        // rows 240 to 509, and its first own row is then row 10 of the part. The 64-bit product
        // keeps h * band from overflowing.
        const int y0 = int(qint64(h) * band / bands);
        const int y1 = int(qint64(h) * (band + 1) / bands);
        const int top = qMax(0, y0 - reach);
        const int bottom = qMin(h, y1 + reach);
        const QImage part = ImageOps::drn_boxblurImageWithBlur(src.copy(0, top, w, bottom - top), amount, cover);
        // A part of another format or height cannot be copied row by row, so the whole picture is
        // then blurred in one call instead.
        if (part.format() != QImage::Format_RGB32 || part.height() != bottom - top) {
            failed = true;
            return;
        }
        for (int y = y0; y < y1; ++y)
            std::memcpy(out.scanLine(y), part.constScanLine(y - top), size_t(w) * 4);
    };
    std::vector<std::thread> helpers;
    for (int band = 1; band < bands; ++band)
        helpers.emplace_back(blurBand, band);
    // This thread takes band 0 itself; out is returned only after the helpers have joined.
    blurBand(0);
    for (std::thread& t : helpers)
        t.join();
    if (failed)
        return ImageOps::drn_boxblurImageWithBlur(image, amount, cover);
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

} // namespace

QImage CBlurEditRender::rendered(const QImage& image, const QColor& tint, double amount)
{
    if (image.isNull())
        return {};
    // The clear colour (the page's start) means no tint, not black.
    QColor cover;
    if (tint.isValid() && tint.alpha() != 0) {
        cover = tint;
        cover.setAlphaF(float(qBound(0.0, amount, 1.0)));
    }
    if (qint64(image.width()) * image.height() < kBlurBandPixels)
        return ImageOps::drn_boxblurImageWithBlur(image, amount, cover);
    return blurInBands(image, amount, cover);
}

QImage CBlurEditRender::rendered(const QVariant& parameters)
{
    // A list with fewer than three entries gives a null image, which blurImage turns into an empty
    // QVariant.
    const QVariantList list = parameters.toList();
    if (list.size() < 3)
        return {};
    return rendered(list.at(0).value<QImage>(), list.at(1).value<QColor>(), list.at(2).toFloat());
}

QVariant CBlurEditRender::blurImage(CThreadForDoThings&, const QVariant& parameters, const QString&)
{
    const QImage out = rendered(parameters);
    return out.isNull() ? QVariant() : QVariant(out);
}
