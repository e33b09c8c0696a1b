/*
 * Marks images as templates and draws them, whole or stretched. The mark is a text entry inside
 * the QImage itself, so no outside table has to follow the copies. Both drawing calls ask for that
 * mark and swap in a tinted copy when the tint is a valid colour; otherwise the image keeps its
 * own colours.
 */
#include "platform/core/ImageRendering.h"

#include <QMargins>

namespace platform {

namespace {
const char* const kModeKey = "tarnvel-rendering";
}

QImage ImageRendering::withMode(const QImage& image, Mode mode)
{
    if (image.isNull())
        return image;
    QImage copy = image;
    // Automatic and Original both write an empty text, which clears an earlier mark. The caller's
    // image is untouched, as setText detaches the copy.
    copy.setText(QString::fromLatin1(kModeKey), mode == Mode::Template ? QStringLiteral("template") : QString());
    return copy;
}

bool ImageRendering::isTemplate(const QImage& image)
{
    return !image.isNull() && image.text(QString::fromLatin1(kModeKey)) == QLatin1String("template");
}

QImage ImageRendering::tinted(const QImage& image, const QColor& color)
{
    if (image.isNull())
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // SourceIn takes the colour and scales it by the alpha already there: an opaque tint over a
    // pixel of alpha 128 leaves the tint at alpha 128.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(QPoint(0, 0), out.size()), color);
    p.end();
    out.setDevicePixelRatio(image.devicePixelRatio());
    return out;
}

QSizeF ImageRendering::pointSize(const QImage& image)
{
    if (image.isNull())
        return {};
    return QSizeF(image.size()) / image.devicePixelRatio();
}

void ImageRendering::draw(QPainter& painter, const QRectF& target, const QImage& image, const QColor& tint, qreal alpha)
{
    if (image.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Multiplied, not replaced, so nested fading adds up: 0.5 on the painter and an alpha of 0.5
    // draw at 0.25.
    painter.setOpacity(painter.opacity() * alpha);
    if (isTemplate(image) && tint.isValid())
        painter.drawImage(target, tinted(image, tint));
    else
        painter.drawImage(target, image);
    painter.restore();
}

void ImageRendering::drawStretched(QPainter& painter, const QRectF& target, const QImage& src, const QMargins& capsPt,
                                   const QColor& tint)
{
    if (src.isNull())
        return;
    const QImage image = isTemplate(src) && tint.isValid() ? tinted(src, tint) : src;
    const qreal dpr = image.devicePixelRatio();
    const QSizeF pts = pointSize(image);
    const qreal l = capsPt.left(), r = capsPt.right(), t = capsPt.top(), b = capsPt.bottom();
    // Caps are in points, source pixels in device pixels: a 40 pixel image at ratio 2 is 20 points
    // wide, and caps of 5 cut it at 0, 5, 15, 20, which become pixels 0, 10, 30, 40.
    const qreal xs[4] = {0, l, pts.width() - r, pts.width()};
    const qreal ys[4] = {0, t, pts.height() - b, pts.height()};
    const qreal txs[4] = {target.left(), target.left() + l, target.right() - r + 1, target.right() + 1};
    const qreal tys[4] = {target.top(), target.top() + t, target.bottom() - b + 1, target.bottom() + 1};
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const QRectF s(xs[j] * dpr, ys[i] * dpr, (xs[j + 1] - xs[j]) * dpr, (ys[i + 1] - ys[i]) * dpr);
            const QRectF d(txs[j], tys[i], txs[j + 1] - txs[j], tys[i + 1] - tys[i]);
            // A zero cap, or caps that use up the image or the target, leave slices with no area;
            // these are skipped.
            if (s.width() <= 0 || s.height() <= 0 || d.width() <= 0 || d.height() <= 0)
                continue;
            painter.drawImage(d, image, s);
        }
    }
    painter.restore();
}

} // namespace platform
