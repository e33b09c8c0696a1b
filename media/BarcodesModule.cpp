// The entry points of the barcodes' module (libtarnvel_barcodes.so): QR
// codes made and codes read, loaded on their first use.
#include "media/barcodes/BarcodeReader.h"
#include "media/barcodes/QrEncoder.h"

extern "C" __attribute__((visibility("default"))) bool
tarnvel_barcodes_encode(const QByteArray& bytes, int* width, std::vector<std::uint8_t>* modules)
{
    return QrEncoder::encode(bytes, width, modules);
}

extern "C" __attribute__((visibility("default"))) bool tarnvel_barcodes_read(const QImage& grey, bool liveFormats,
                                                                             QString* text)
{
    const std::optional<QString> found = BarcodeReader::read(grey, liveFormats);
    if (found)
        *text = *found;
    return found.has_value();
}
