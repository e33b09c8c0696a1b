// Results answer text() as UTF-8.
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include "media/barcodes/BarcodeReader.h"

#include <ZXing/BarcodeFormat.h>
#include <ZXing/DecodeHints.h>
#include <ZXing/ReadBarcode.h>
#include <ZXing/Result.h>

// Static and stateless: each call builds its own hints, so one call's format choice can't leak
// into the next.
std::optional<QString> BarcodeReader::read(const QImage& grey, bool liveFormats)
{
    using ZXing::BarcodeFormat;
    ZXing::DecodeHints hints;
    if (!liveFormats)
        hints.setFormats(BarcodeFormat::QRCode);
    else
        hints.setFormats(BarcodeFormat::UPCE | BarcodeFormat::Code39 | BarcodeFormat::EAN13 | BarcodeFormat::EAN8
                         | BarcodeFormat::Code93 | BarcodeFormat::Code128 | BarcodeFormat::PDF417
                         | BarcodeFormat::QRCode | BarcodeFormat::Aztec);
    hints.setCharacterSet("UTF-8");
    // The view borrows the pixels of `grey` without copying, so the picture must outlive the
    // decoding below. The row stride is passed because QImage pads rows to four bytes: a 5-pixel
    // row takes 8.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    // None, not an empty string, marks a failed read.
    if (!result.isValid())
        return std::nullopt;
    return QString::fromStdString(result.text());
}
