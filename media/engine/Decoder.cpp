// Results answer text() as UTF-8.
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include "media/engine/Decoder.h"

#include "media/engine/CImageFile.h"

#include <QPainter>

#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

std::optional<QString> Decoder::decodeImage(const QImage& image, Readers readers)
{
    if (image.isNull())
        return std::nullopt;
    // Transparent parts (a made code's background) read as white.
    QImage lum;
    if (image.hasAlphaChannel()) {
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        lum = flat.convertToFormat(QImage::Format_Grayscale8);
    } else {
        lum = image.convertToFormat(QImage::Format_Grayscale8);
    }
    using ZXing::BarcodeFormat;
    ZXing::DecodeHints hints;
    if (readers == Readers::QRCode)
        hints.setFormats(BarcodeFormat::QRCode);
    else
        hints.setFormats(BarcodeFormat::UPCE | BarcodeFormat::Code39 | BarcodeFormat::EAN13 | BarcodeFormat::EAN8
                         | BarcodeFormat::Code93 | BarcodeFormat::Code128 | BarcodeFormat::PDF417
                         | BarcodeFormat::QRCode | BarcodeFormat::Aztec);
    hints.setCharacterSet("UTF-8");
    const ZXing::ImageView view(lum.constBits(), lum.width(), lum.height(), ZXing::ImageFormat::Lum,
                                int(lum.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}

std::optional<QString> Decoder::decodePictureFile(const QString& fullPath)
{
    const QImage image = CImageFile::load(fullPath).image;
    const std::optional<QString> text = image.isNull() ? std::nullopt : decodeImage(image, Readers::QRCode);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}
