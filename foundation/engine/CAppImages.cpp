/*
 * Resizes, crops and composes pictures, and loads shared ones by name. The drawing methods work
 * out a target rectangle and leave the bitmap, opacity and painter to drawBitmap, which starts
 * from a transparent image. Sizes are mostly in points, that is pixels divided by the device pixel
 * ratio, while the new bitmaps have ratio 1. A null QImage serves as the failure value throughout,
 * so results can be passed from one method to the next.
 */
#include "foundation/engine/CAppImages.h"

#include "foundation/engine/CAppPaths.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtMath>

namespace {

QImage newBitmap(const QSizeF& size)
{
    // Rounds up so that a fractional size is fully covered, while the small subtraction absorbs
    // floating-point noise: 100.2 becomes 101, but 100.0000000001 stays 100.
    const QSize px(qCeil(size.width() - 1e-9), qCeil(size.height() - 1e-9));
    if (px.width() <= 0 || px.height() <= 0)
        return QImage();
    QImage out(px, QImage::Format_ARGB32_Premultiplied);
    // The image is null when its memory cannot be allocated; drawBitmap tests for this before it
    // opens a painter.
    if (out.isNull())
        return out;
    out.fill(Qt::transparent);
    return out;
}

// Draws into a new bitmap of the size with the global alpha; rects given
// with a bottom-left origin are flipped by the caller.
template <typename Draw>
QImage drawBitmap(const QSizeF& size, qreal alpha, Draw draw)
{
    QImage out = newBitmap(size);
    if (out.isNull())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(alpha);
    draw(p);
    // Painting ends before the image is returned, so no painter is still active on it.
    p.end();
    return out;
}

// A rectangle given with the origin at the bottom-left of a bitmap of height H.
QRectF fromBottomLeft(qreal x, qreal y, qreal w, qreal h, qreal H)
{
    // Qt counts y downwards from the top. With H 100, y 10 and h 30 the rectangle starts at 60 and
    // ends 10 above the bottom.
    return QRectF(x, H - y - h, w, h);
}

QSizeF pointSize(const QImage& image)
{
    // An image 200 pixels wide with ratio 2 measures 100 points.
    const qreal scale = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    return QSizeF(image.width() / scale, image.height() / scale);
}

} // namespace

QImage CAppImages::changeImage(const QImage& image, const QSizeF& toSize)
{
    if (image.isNull())
        return QImage();
    // Stretches to the exact size; the proportions are not kept.
    return drawBitmap(toSize, 1.0, [&](QPainter& p) { p.drawImage(QRectF(QPointF(0, 0), toSize), image); });
}

QImage CAppImages::changeImage(const QImage& image, const QImage& backImage, const QSizeF& rateInSize, qreal rate)
{
    if (image.isNull())
        return QImage();
    const QSizeF is = pointSize(image);
    const qreal longer = qMax(is.width(), is.height());
    if (longer <= 0)
        return QImage();
    return drawBitmap(rateInSize, 1.0, [&](QPainter& p) {
        if (!backImage.isNull())
            p.drawImage(QRectF(QPointF(0, 0), rateInSize), backImage);
        // Each side is scaled by its share of the longer one and by rate. A 200x100 picture in
        // 60x60 at rate 0.5 becomes 30x15, centred at 15, 22.5. The proportions hold only when
        // rateInSize is square.
        const qreal w = rateInSize.width() * is.width() / longer * rate;
        const qreal h = rateInSize.height() * is.height() / longer * rate;
        p.drawImage(QRectF((rateInSize.width() - w) / 2, (rateInSize.height() - h) / 2, w, h), image);
    });
}

QImage CAppImages::changeImageToSizeImage(const QImage& image, const QSizeF& andSize, qreal andAlpha)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return QImage();
    const QSizeF is = pointSize(image);
    // The larger factor makes the picture cover the whole target, and the overflow is cut. A
    // 200x100 picture into 50x50 takes 0.5 and becomes 100x50, losing its right half. Since it is
    // anchored at the bottom-left, a tall picture loses its top instead.
    const qreal scale = qMax(andSize.width() / is.width(), andSize.height() / is.height());
    const qreal w = is.width() * scale;
    const qreal h = is.height() * scale;
    return drawBitmap(andSize, andAlpha, [&](QPainter& p) {
        p.drawImage(fromBottomLeft(0, 0, w, h, andSize.height()), image);
    });
}

QImage CAppImages::changeImageToRateSizeImage(const QImage& image, const QSizeF& andSize)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return QImage();
    const QSizeF is = pointSize(image);
    // The smaller factor fits the whole picture inside: 200x100 into 50x50 gives a 50x25 bitmap,
    // with no empty border.
    const qreal scale = qMin(andSize.width() / is.width(), andSize.height() / is.height());
    // Whole numbers let the picture fill the bitmap exactly. A very thin picture can round to 0 on
    // one side, and the result is then null.
    const QSizeF out(qRound(is.width() * scale), qRound(is.height() * scale));
    return drawBitmap(out, 1.0, [&](QPainter& p) { p.drawImage(QRectF(QPointF(0, 0), out), image); });
}

QImage CAppImages::changeImageToSizeImageDirect(const QImage& image, const QSizeF& andSize, qreal andAlpha)
{
    if (image.isNull())
        return QImage();
    return drawBitmap(andSize, andAlpha, [&](QPainter& p) { p.drawImage(QRectF(QPointF(0, 0), andSize), image); });
}

namespace {

QImage cutFrame(const QImage& image, const QRectF& r, const QSizeF& is, qreal alpha)
{
    // A frame larger than the picture stretches the picture to the frame's size.
    const qreal w = qMax(r.width(), is.width());
    const qreal h = qMax(r.height(), is.height());
    // Turns the frame's top-based y into a bottom-based offset. For a 100x100 picture and the
    // frame 10, 20, 30x40 it is -40, which puts the picture's top at -20. The limit of 0 moves a
    // frame that runs past the bottom back up: y 80 with height 40 shows rows 60 to 100.
    const qreal y = qMin<qreal>(0, r.y() + r.height() - is.height());
    return drawBitmap(r.size(), alpha, [&](QPainter& p) {
        p.drawImage(fromBottomLeft(-r.x(), y, w, h, r.height()), image);
    });
}

// A cut of the whole image at full opacity is the image itself.
bool isWholeImage(const QImage& image, const QRectF& rect, qreal alpha)
{
    // The limits are loose, so an offset below 1 or an opacity just above 0.9 also returns the
    // picture unchanged and undrawn.
    return rect.x() < 1 && rect.y() < 1 && alpha > 0.9 && pointSize(image) == rect.size();
}

} // namespace

QImage CAppImages::getTheFrameImageDirect(const QImage& image, const QRectF& andSize, qreal andAlpha)
{
    if (image.isNull() || isWholeImage(image, andSize, andAlpha))
        return image;
    return cutFrame(image, andSize, pointSize(image), andAlpha);
}

QImage CAppImages::getTheFrameImageDirectWithScale(const QImage& image, const QRectF& andSize, qreal andAlpha)
{
    if (image.isNull() || isWholeImage(image, andSize, andAlpha))
        return image;
    // Converts the frame from points to pixels to keep the full resolution: at ratio 2 a 50x50
    // frame yields 100x100 pixels, where getTheFrameImageDirect yields 50x50.
    const qreal s = image.devicePixelRatio() > 0 ? image.devicePixelRatio() : 1.0;
    const QRectF scaled(andSize.x() * s, andSize.y() * s, andSize.width() * s, andSize.height() * s);
    // The ratio is changed on a copy, which leaves the caller's image as it was.
    QImage px = image;
    px.setDevicePixelRatio(1.0);
    return cutFrame(px, scaled, QSizeF(image.size()), andAlpha);
}

QImage CAppImages::createPubImageWithNinePic(const std::array<QImage, 9>& pieces, const QSizeF& andSize, qreal andAlpha)
{
    for (const QImage& piece : pieces) {
        if (piece.isNull())
            return QImage();
    }
    const qreal W = andSize.width();
    const qreal H = andSize.height();
    // These take the piece number from 1 to 9, hence the n - 1.
    auto w = [&](int n) { return pointSize(pieces[n - 1]).width(); };
    auto h = [&](int n) { return pointSize(pieces[n - 1]).height(); };
    return drawBitmap(andSize, andAlpha, [&](QPainter& p) {
        auto put = [&](int n, qreal x, qreal y, qreal pw, qreal ph) {
            p.drawImage(fromBottomLeft(x, y, pw, ph, H), pieces[n - 1]);
        };
        // y counts from the bottom here, so the row 7, 8, 9 comes first. Corners keep their own
        // size, edges stretch one way and piece 5 both ways. With 10x10 pieces and a 100x50
        // target, piece 5 fills 80x30 at 10, 10.
        put(7, 0, 0, w(7), h(7));
        put(8, w(7), 0, W - w(7) - w(9), h(8));
        put(9, W - w(9), 0, w(9), h(9));
        put(4, 0, h(7), w(4), H - h(7) - h(1));
        put(5, w(4), h(8), W - w(4) - w(6), H - h(8) - h(2));
        put(6, W - w(6), h(9), w(6), H - h(9) - h(3));
        put(1, 0, H - h(1), w(1), h(1));
        put(2, w(1), H - h(2), W - w(1) - w(3), h(2));
        put(3, W - w(3), H - h(3), w(3), h(3));
    });
}

QImage CAppImages::getPubImage(const QString& name)
{
    if (name.isEmpty())
        return QImage();
    auto read = [](const QString& path, qreal scale) {
        if (!QFileInfo(path).isFile())
            return QImage();
        QImageReader reader(path);
        // Applies the orientation stored in the file, which QImageReader otherwise ignores.
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (!image.isNull())
            image.setDevicePixelRatio(scale);
        return image;
    };
    QImage image = read(CAppPaths::getPubImageFullPath(name), 1.0);
    // Covers a file that is missing as well as one that cannot be decoded.
    if (image.isNull()) {
        const int dot = int(name.lastIndexOf(QLatin1Char('.')));
        const int slash = int(name.lastIndexOf(QLatin1Char('/')));
        const QString dense = dot > slash ? name.left(dot) + QStringLiteral("@2x") + name.mid(dot)
                                          : name + QStringLiteral("@2x");
        image = read(CAppPaths::getPubImageFullPath(dense), 2.0);
    }
    return image;
}

QImage CAppImages::createPubImageWithNinePic(const QString& folder, const QSizeF& andSize, qreal andAlpha)
{
    std::array<QImage, 9> pieces;
    for (int i = 0; i < 9; ++i)
        pieces[i] = getPubImage(QStringLiteral("%1/%2.png").arg(folder).arg(i + 1));
    // Missing pictures arrive as null pieces, and the overload above turns one of them into a null
    // result.
    return createPubImageWithNinePic(pieces, andSize, andAlpha);
}
