#include "media/barcodes/QrEncoder.h"

#include <qrencode.h>

bool QrEncoder::encode(const QByteArray& bytes, int* width, std::vector<std::uint8_t>* modules)
{
    // The data encoder, not the string one: a text may hold U+0000.
    QRcode* code = QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0,
                                     QR_ECLEVEL_L);
    if (!code)
        return false;
    *width = code->width;
    modules->assign(code->data, code->data + std::size_t(code->width) * code->width);
    QRcode_free(code);
    return true;
}
