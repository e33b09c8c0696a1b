#pragma once
#include <QImage>
#include <QString>

#include <optional>

// Reads a code from a grey picture (Format_Grayscale8) with zxing-cpp.
class BarcodeReader {
public:
    // `liveFormats`: the formats the live camera accepts (UPC-E, Code 39,
    // EAN-13, EAN-8, Code 93, Code 128, PDF417, QR and Aztec); else QR
    // codes only. The text of the first code found, or none.
    static std::optional<QString> read(const QImage& grey, bool liveFormats);
};
