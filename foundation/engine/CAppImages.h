#pragma once
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <array>

// Pictures resized, cut and composed (a null QImage is nil), and the shared
// pictures looked up by name.
class CAppImages {
public:
    static QImage changeImage(const QImage& image, const QSizeF& toSize);
    static QImage changeImage(const QImage& image, const QImage& backImage, const QSizeF& rateInSize, qreal rate);
    static QImage changeImageToSizeImage(const QImage& image, const QSizeF& andSize, qreal andAlpha = 1.0);
    static QImage changeImageToRateSizeImage(const QImage& image, const QSizeF& andSize);
    static QImage changeImageToSizeImageDirect(const QImage& image, const QSizeF& andSize, qreal andAlpha = 1.0);
    static QImage getTheFrameImageDirect(const QImage& image, const QRectF& andSize, qreal andAlpha);
    static QImage getTheFrameImageDirectWithScale(const QImage& image, const QRectF& andSize, qreal andAlpha);
    // Nine-patch composition; pieces are numbered row by row from the
    // top-left (index 0 = piece 1).
    static QImage createPubImageWithNinePic(const std::array<QImage, 9>& pieces, const QSizeF& andSize, qreal andAlpha);
    // The same from the shared pictures "<folder>/1.png" to "<folder>/9.png";
    // null when one is missing.
    static QImage createPubImageWithNinePic(const QString& folder, const QSizeF& andSize, qreal andAlpha);
    // A shared picture (getPubImageFullPath, else its "@2x" file at scale 2);
    // null when there is none.
    static QImage getPubImage(const QString& name);
};
