#pragma once
#include <QImage>
#include <QString>

#include <optional>

// Reads a code from a picture: a camera frame or a photo. Main thread or any
// other; it keeps no state.
class Decoder {
public:
    enum class Readers {
        // QR codes only (photos).
        QRCode,
        // What the live camera accepts: UPC-E, Code 39, EAN-13, EAN-8,
        // Code 93, Code 128, PDF417, QR and Aztec.
        Live,
    };
    // The text of the first code found (UTF-8 bytes read as text), or none.
    static std::optional<QString> decodeImage(const QImage& image, Readers readers);
    // The QR code of a picture file (a photo); none also for a file that
    // is no picture, or one too large to read.
    static std::optional<QString> decodePictureFile(const QString& fullPath);
};
