#include "appearance/ImageOps.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

QImage ImageOps::imageWithColor(const QColor& color)
{
    QImage out(1, 1, QImage::Format_ARGB32_Premultiplied);
    out.fill(color);
    return out;
}

int ImageOps::boxSizeForBlur(double blur)
{
    int n = 20;
    // The small allowance keeps levels handed over in single precision
    // (7 / 20.f is a hair under 0.35) on their side.
    if (!std::isnan(blur) && blur >= 0 && blur <= 1)
        n = int(blur * 40 + 1e-4);
    return n | 1; // an even side grows by one, an odd one stays
}

namespace {

// Sums of the n-wide window around each pixel of one row, per colour
// channel, with the edge pixels repeated beyond the ends. O(width) whatever
// the window; a sum of at most 41 bytes fits 16 bits.
void rowWindowSums(const QRgb* src, int w, int r, quint16* out)
{
    int s[3] = {0, 0, 0};
    for (int k = -r; k <= r; ++k) {
        const QRgb p = src[qBound(0, k, w - 1)];
        s[0] += qRed(p), s[1] += qGreen(p), s[2] += qBlue(p);
    }
    for (int x = 0; x < w; ++x, out += 3) {
        out[0] = quint16(s[0]), out[1] = quint16(s[1]), out[2] = quint16(s[2]);
        const QRgb in = src[std::min(x + r + 1, w - 1)];
        const QRgb gone = src[std::max(x - r, 0)];
        s[0] += qRed(in) - qRed(gone);
        s[1] += qGreen(in) - qGreen(gone);
        s[2] += qBlue(in) - qBlue(gone);
    }
}

} // namespace

bool ImageOps::drn_boxblurRows(const QImage& source, double blur, const QColor& tint, int y0, int y1, QImage& rows)
{
    const int w = source.width();
    const int h = source.height();
    y0 = qBound(0, y0, h);
    y1 = qBound(y0, y1, h);
    if (source.isNull() || (source.format() != QImage::Format_ARGB32_Premultiplied
                            && source.format() != QImage::Format_RGB32)
        || rows.format() != QImage::Format_RGB32 || rows.width() != w || rows.height() < y1 - y0)
        return false;
    const int n = boxSizeForBlur(blur);
    const int r = n / 2;
    const size_t rowLen = size_t(w) * 3;
    // Separable box: window sums along each row, then running sums of those
    // down each column; the division by n*n comes last so the result is the
    // exact n-by-n average. Only the n + 1 rows of sums the column window
    // spans are kept, in a ring indexed by the (unclamped) row. Alpha is
    // skipped: premultiplied colours come out as they are, opaque.
    const int ring = n + 1;
    std::unique_ptr<quint16[]> sums(new (std::nothrow) quint16[rowLen * size_t(ring)]);
    if (!sums)
        return false;
    std::vector<int> held(size_t(ring), INT_MIN);
    auto row = [&](int k) -> const quint16* {
        const int slot = ((k % ring) + ring) % ring;
        quint16* p = sums.get() + rowLen * size_t(slot);
        if (held[size_t(slot)] != k) {
            rowWindowSums(reinterpret_cast<const QRgb*>(source.constScanLine(qBound(0, k, h - 1))), w, r, p);
            held[size_t(slot)] = k;
        }
        return p;
    };
    std::vector<quint32> col(rowLen, 0);
    for (int k = y0 - r; k <= y0 + r; ++k) {
        const quint16* in = row(k);
        for (size_t i = 0; i < rowLen; ++i)
            col[i] += in[i];
    }
    const quint32 area = quint32(n) * quint32(n);
    const quint32 half = area / 2;
    for (int y = y0; y < y1; ++y) {
        auto* dst = reinterpret_cast<QRgb*>(rows.scanLine(y - y0));
        const quint32* c = col.data();
        for (int x = 0; x < w; ++x, c += 3)
            dst[x] = qRgb(int((c[0] + half) / area), int((c[1] + half) / area), int((c[2] + half) / area));
        if (y + 1 == y1)
            break;
        const quint16* in = row(y + r + 1);
        const quint16* gone = row(y - r);
        for (size_t i = 0; i < rowLen; ++i)
            col[i] += quint32(in[i]) - quint32(gone[i]);
    }
    if (tint.isValid()) {
        QPainter p(&rows);
        p.fillRect(QRect(0, 0, w, y1 - y0), tint);
    }
    return true;
}

QImage ImageOps::drn_boxblurImageWithBlur(const QImage& image, double blur, const QColor& tint)
{
    if (image.isNull())
        return image;
    const QImage src = image.format() == QImage::Format_RGB32
                           ? image
                           : image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(src.width(), src.height(), QImage::Format_RGB32);
    if (out.isNull() || !drn_boxblurRows(src, blur, tint, 0, src.height(), out)) {
        qWarning("No pixelbuffer");
        return image;
    }
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

QImage ImageOps::drn_boxblurImageWithBlur(const QImage& image, double blur)
{
    return drn_boxblurImageWithBlur(image, blur, QColor());
}

QList<QImage> ImageOps::splitImageIntoTwoParts(const QImage& image)
{
    const qreal s = qApp && QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->devicePixelRatio() : 1.0;
    const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
    const qreal w = size.width();
    const qreal h = size.height();
    auto piece = [&](qreal edgeX) {
        QPainterPath path(QPointF(edgeX, 0));
        qreal d = -1;
        for (int i = 0; i <= 10; ++i, d = -d)
            path.lineTo(w / 2 + d * w / 20, i * h / 10);
        path.lineTo(edgeX, h);
        path.closeSubpath();
        QImage out(qRound(s * w), qRound(s * h), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        out.setDevicePixelRatio(s);
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setClipPath(path);
        p.drawImage(QRectF(QPointF(0, 0), size), image);
        return out;
    };
    return {piece(0), piece(w)};
}

void ImageOps::addRoundedRectToPath(QPainterPath& path, const QRectF& rect, qreal ovalWidth, qreal ovalHeight)
{
    if (ovalWidth <= 0 || ovalHeight <= 0) {
        path.addRect(rect);
        return;
    }
    path.addRoundedRect(rect, ovalWidth, ovalHeight);
}

QImage ImageOps::roundedCornerImage(const QImage& image, int cornerSize, int borderSize)
{
    if (image.isNull())
        return image;
    const qreal dpr = image.devicePixelRatio();
    QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QImage src = image;
    src.setDevicePixelRatio(1.0);
    QPainterPath path;
    const qreal inset = borderSize * dpr;
    addRoundedRectToPath(path, QRectF(out.rect()).adjusted(inset, inset, -inset, -inset), cornerSize * dpr,
                         cornerSize * dpr);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Filling with the image as the brush gives smooth corners (clipping
    // would not be antialiased).
    p.setBrush(QBrush(src));
    p.drawPath(path);
    p.end();
    out.setDevicePixelRatio(dpr);
    return out;
}
