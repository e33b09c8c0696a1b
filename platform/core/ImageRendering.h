#pragma once
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>

namespace platform {

// Images are QImages. A template image is drawn as its shape in the tint
// colour of the view that shows it; the mark travels with the image.
class ImageRendering {
public:
    enum class Mode { Automatic = 0, Original = 1, Template = 2 };

    static QImage withMode(const QImage& image, Mode mode);
    static bool isTemplate(const QImage& image);
    // The image's shape filled with the colour (alpha kept).
    static QImage tinted(const QImage& image, const QColor& color);
    // The image's size in points (pixels over the device pixel ratio).
    static QSizeF pointSize(const QImage& image);
    // Draws the image into the rectangle, tinted when it is a template.
    static void draw(QPainter& painter, const QRectF& target, const QImage& image, const QColor& tint, qreal alpha = 1.0);
    // Draws a stretchable image: corners of the cap insets keep their size.
    static void drawStretched(QPainter& painter, const QRectF& target, const QImage& image, const QMargins& caps,
                              const QColor& tint = QColor());
};

} // namespace platform
