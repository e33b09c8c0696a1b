/*
 * Reads barcode text from pictures through a function in the "barcodes" module. Both entry points
 * meet in decodeImage, which reduces the picture to 8-bit grey first; files go through
 * CImageFile::load, so its size limit and upright turn apply to them.
 */
#include "media/engine/Decoder.h"

#include "media/engine/CImageFile.h"
#include "platform/core/ModuleLoader.h"

#include <QPainter>

std::optional<QString> Decoder::decodeImage(const QImage& image, Readers readers)
{
    if (image.isNull())
        return std::nullopt;
    // Transparent parts (a made code's background) read as white.
    QImage lum;
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        // The temporary painter ends with this statement, so flat is complete before it is
        // converted.
        QPainter(&flat).drawImage(0, 0, image);
        lum = flat.convertToFormat(QImage::Format_Grayscale8);
    } else {
        lum = image.convertToFormat(QImage::Format_Grayscale8);
    }
    // zxing-cpp comes from the barcodes' module, loaded by the first read.
    using Read = bool (*)(const QImage&, bool, QString*);
    // The cast is unchecked: Read must match the exported function's signature exactly.
    auto read = reinterpret_cast<Read>(
        platform::ModuleLoader::entry(QStringLiteral("barcodes"), "tarnvel_barcodes_read"));
    QString text;
    if (!read || !read(lum, readers == Readers::Live, &text))
        return std::nullopt;
    return text;
}

std::optional<QString> Decoder::decodePictureFile(const QString& fullPath)
{
    const QImage image = CImageFile::load(fullPath).image;
    const std::optional<QString> text = image.isNull() ? std::nullopt : decodeImage(image, Readers::QRCode);
    // An empty text counts as no code here, while decodeImage passes it on.
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}
