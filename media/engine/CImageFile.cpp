/*
 * Loads, identifies and rewrites picture files with Qt's image readers and writers. A load checks
 * the file, the declared size, the decode and the decoded size in that order, and the first check
 * that fails sets the error and leaves the image null. A save takes its format from formatOf,
 * encodes the whole picture in memory and only then touches the disk. The sole shared state is
 * Qt's process-wide allocation limit, set once by the first load.
 */
#include "media/engine/CImageFile.h"

#include "platform/core/AtomicFile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cerrno>

namespace {

void raiseAllocationLimitForPhotos()
{
    // Qt refuses large decodes by itself; let exactly the largest accepted
    // picture through (32-bit pixels), not more.
    static const bool once = [] {
        // 8064 × 6048 × 4 is 195,084,288 bytes. The limit counts whole megabytes, so the division
        // rounds up, 186.05 to 187; rounding down would refuse the largest accepted picture.
        const qint64 bytes = CImageFile::kMaxPixels * 4;
        QImageReader::setAllocationLimit(int((bytes + (1 << 20) - 1) >> 20));
        return true;
    }();
    (void)once;
}

} // namespace

CImageFile::Loaded CImageFile::load(const QString& fullPath)
{
    raiseAllocationLimitForPhotos();
    Loaded result;
    if (!QFileInfo(fullPath).isFile()) {
        result.error = LoadError::Missing;
        return result;
    }
    QImageReader reader(fullPath);
    reader.setAutoTransform(true);
    // Read from the header before decoding, so a refused picture still reports its size.
    result.size = reader.size();
    if (!reader.canRead()) {
        result.error = LoadError::Unreadable;
        return result;
    }
    if (result.size.isValid() && qint64(result.size.width()) * result.size.height() > kMaxPixels) {
        result.error = LoadError::TooLarge;
        return result;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        // An undeclared size is -1 × -1, whose product 1 stays under the limit and gives
        // Unreadable.
        result.error = qint64(result.size.width()) * result.size.height() > kMaxPixels ? LoadError::TooLarge
                                                                                      : LoadError::Unreadable;
        return result;
    }
    // Catches formats that declare no size up front, which pass the earlier check.
    if (qint64(image.width()) * image.height() > kMaxPixels) {
        result.error = LoadError::TooLarge;
        return result;
    }
    result.image = image;
    return result;
}

QByteArray CImageFile::formatOf(const QString& fullPath)
{
    QByteArray format = QImageReader::imageFormat(fullPath);
    if (format.isEmpty()) {
        // The suffix counts only if Qt can read that format. A new file "a.jpg" has no content
        // yet, so its suffix decides.
        const QByteArray suffix = QFileInfo(fullPath).suffix().toLower().toLatin1();
        if (QImageReader::supportedImageFormats().contains(suffix))
            format = suffix;
    }
    // One name for both spellings, because saveOver compares with "jpeg" to set the quality.
    if (format == "jpg")
        format = "jpeg";
    return format;
}

bool CImageFile::saveOver(const QImage& image, const QString& fullPath, QString* errorMessage)
{
    auto fail = [errorMessage](const QString& why) {
        if (errorMessage)
            *errorMessage = why;
        return false;
    };
    if (image.isNull())
        return fail(QStringLiteral("no picture to save"));
    QByteArray format = formatOf(fullPath);
    // A format Qt reads but cannot write also becomes PNG, under the unchanged file name.
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format))
        format = "png";
    // Encoded whole first, then written under the app's partial-file name
    // and renamed: a killed save leaves the old picture and a leftover that
    // the start-up sweep removes.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (format == "jpeg")
        writer.setQuality(95);
    if (!writer.write(image))
        return fail(writer.errorString());
    buffer.close();
    // Cleared first so that an older error is not reported as the reason for this failure.
    errno = 0;
    if (!platform::AtomicFile::write(fullPath, bytes))
        return fail(errno ? qt_error_string(errno) : QStringLiteral("the file could not be written"));
    return true;
}
