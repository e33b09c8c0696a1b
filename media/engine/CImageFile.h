#pragma once
#include <QImage>
#include <QSize>
#include <QString>

// Reading and writing the picture files of the image page. Reading applies
// the EXIF orientation and refuses pictures above a pixel limit before any
// pixel is decoded; writing over a file is atomic and keeps its format.
// Safe on any thread.
class CImageFile {
public:
    // The most pixels a picture may have: a 48-megapixel photo.
    static constexpr qint64 kMaxPixels = qint64(8064) * 6048;

    enum class LoadError { None, Missing, Unreadable, TooLarge };
    struct Loaded {
        QImage image;
        LoadError error = LoadError::None;
        QSize size; // the size the file declares (also when refused)
    };
    // Decodes the file, turned upright by its EXIF orientation. A file
    // that is missing, is no picture, is cut short or declares more than
    // kMaxPixels gives a null image and the reason.
    static Loaded load(const QString& fullPath);

    // The image format of the file's content ("png", "jpeg", ...); the
    // suffix's format when the content tells nothing; empty when neither.
    static QByteArray formatOf(const QString& fullPath);

    // Writes the image over the file (or as a new one) through a temporary
    // file renamed into place, in the format the existing file has (PNG for
    // a new file or an unknown format; JPEG at quality 95). On failure the
    // old file is untouched and the message says why.
    static bool saveOver(const QImage& image, const QString& fullPath, QString* errorMessage = nullptr);
};
