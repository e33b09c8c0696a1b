#pragma once
#include <QColor>
#include <QImage>

// Colouring and masking of images; results have the first image's size.
class FMTImageSet {
public:
    // The image's shape (its alpha) filled with the colour.
    static QImage colorizeImage_withColor(const QImage& image, const QColor& color);
    // The colour over the whole size with the image multiplied over it.
    static QImage colorizeImage_withBackgroundColor(const QImage& image, const QColor& color);
    // The image shown where the mask is dark and hidden where it is light
    // (the mask's grey levels, scaled to the image).
    static QImage maskImage(const QImage& image, const QImage& withImage);
};
