#pragma once
#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QRectF>

// Small image operations shared by screens: a one-colour image, a box blur
// with tint, a zigzag split and rounded corners.
class ImageOps {
public:
    // A 1 by 1 image filled with the colour.
    static QImage imageWithColor(const QColor& color);

    // The odd box side a blur level stands for: levels in [0, 1] map to
    // 1..41, anything else (or NaN) to 21.
    static int boxSizeForBlur(double blur);
    // An opaque blurred copy (box average with edges extended), covered by
    // the tint when one is given; the tint's alpha sets how strongly.
    static QImage drn_boxblurImageWithBlur(const QImage& image, double blur, const QColor& withTintColor);
    static QImage drn_boxblurImageWithBlur(const QImage& image, double blur);
    // Rows y0..y1 of that blur of the whole picture (premultiplied ARGB32
    // or RGB32) written into `rows` (RGB32, the picture's width, y1 - y0
    // rows or more) and covered by the tint when one is given. Bands of one
    // picture may be done on several threads at once, each into its own
    // `rows` (an image over its part of a shared buffer). False, with
    // nothing written, for formats or sizes other than these.
    static bool drn_boxblurRows(const QImage& source, double blur, const QColor& tint, int y0, int y1,
                                QImage& rows);

    // The left and the right piece of the image cut along a zigzag line.
    static QList<QImage> splitImageIntoTwoParts(const QImage& image);

    // A copy with alpha whose content is clipped to the rectangle inset by
    // borderSize, with corners of radius cornerSize (points).
    static QImage roundedCornerImage(const QImage& image, int cornerSize, int borderSize);
    static void addRoundedRectToPath(QPainterPath& path, const QRectF& rect, qreal ovalWidth, qreal ovalHeight);
};
