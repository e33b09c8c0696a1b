/*
 * Checks a picture frame's body, a 32-bit length and then the encoded bytes, and decodes it. The
 * cheap checks come before the decoding. A return before a verdict is set leaves the default,
 * Damaged.
 */
#include "console/engine/CRunPicture.h"

#include "console/engine/PyHostProtocol.h"
#include "foundation/engine/CLanguageManager.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>

CRunPicture CRunPicture::fromFrame(std::string_view body)
{
    CRunPicture out;
    pyhost::FrameReader reader(body);
    const uint32_t declared = reader.u32();
    if (!reader.ok())
        return out;
    if (declared > pyhost::kMaxPicture) {
        out.verdict = Verdict::TooLarge;
        return out;
    }
    const std::string bytes = reader.rest();
    if (bytes.size() != declared || bytes.empty())
        return out;
    // No copy is made: the array points into bytes, which must outlive the buffer and the reader.
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader picture(&buffer);
    static const QList<QByteArray> kFormats = {"png", "jpeg", "jpg", "gif", "bmp"};
    if (!kFormats.contains(picture.format()))
        return out;
    const QSize size = picture.size();
    // The size is asked for before the pixels are decoded; the product is taken in 64 bits, since
    // two int sides can overflow an int.
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPixels) {
        out.verdict = Verdict::TooLarge;
        return out;
    }
    // A 4000 x 3000 picture is read as 2048 x 1536, while size keeps 4000 x 3000 for the line.
    if (size.isValid() && qMax(size.width(), size.height()) > kMaxKeptSide)
        picture.setScaledSize(size.scaled(kMaxKeptSide, kMaxKeptSide, Qt::KeepAspectRatio));
    QImage image = picture.read();
    if (image.isNull())
        return out;
    out.verdict = Verdict::Shown;
    out.size = size.isValid() ? size : image.size();
    out.image = std::move(image);
    return out;
}

QString CRunPicture::line() const
{
    switch (verdict) {
    case Verdict::Shown:
        return CLanguageManager::getGlobalValueByKey(QStringLiteral("pictureInOutput"))
            .arg(size.width())
            .arg(size.height());
    case Verdict::TooLarge:
        return CLanguageManager::getGlobalValueByKey(QStringLiteral("pictureTooLarge"))
            .arg(pyhost::kMaxPicture >> 20)
            .arg(kMaxPixels / 1'000'000);
    case Verdict::Damaged:
        break;
    }
    return CLanguageManager::getGlobalValueByKey(QStringLiteral("pictureNotReadable"));
}
