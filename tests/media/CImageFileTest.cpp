// Picture files: reading turns by EXIF and refuses hostile files without
// decoding them; writing over a file is atomic and keeps its format.
#include "media/CImageFile.h"
#include "tests/support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QString inHome(const QString& name)
{
    return QDir(testsupport::home()).filePath(name);
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray encoded(const QImage& image, const char* format, QImageIOHandler::Transformations turn = {})
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setTransformation(turn);
    writer.write(image);
    return bytes;
}

quint32 pngCrc(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

// A small real PNG whose header claims the given size: what a decompression
// bomb or a broken file shows the reader before any pixel.
QByteArray pngClaiming(int width, int height)
{
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::red);
    QByteArray png = encoded(tiny, "png");
    // Signature (8), IHDR length (4), "IHDR" (4), width, height at 16 and 20.
    qToBigEndian<quint32>(quint32(width), png.data() + 16);
    qToBigEndian<quint32>(quint32(height), png.data() + 20);
    qToBigEndian<quint32>(pngCrc(png.mid(12, 17)), png.data() + 29);
    return png;
}

QImage colourPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 255) / qMax(1, w - 1), (y * 255) / qMax(1, h - 1), 90));
    return image;
}

TEST(CImageFileTest, HostileAndBrokenFilesAreRefusedWithTheirReason)
{
    const QByteArray jpeg = encoded(colourPicture(64, 64), "jpeg");
    struct HostileCase {
        const char* name;
        QByteArray bytes;
        CImageFile::LoadError error;
    };
    const HostileCase cases[] = {
        {"huge.png", pngClaiming(30000, 30000), CImageFile::LoadError::TooLarge},
        {"just-over.png", pngClaiming(8064, 6049), CImageFile::LoadError::TooLarge},
        {"wide-bomb.png", pngClaiming(1000000, 100), CImageFile::LoadError::TooLarge},
        {"bad-header.png", pngClaiming(1 << 30, 1), CImageFile::LoadError::Unreadable},
        {"text.png", QByteArray("print('not a picture')\n"), CImageFile::LoadError::Unreadable},
        {"empty.jpg", QByteArray(), CImageFile::LoadError::Unreadable},
        {"header-only.jpg", jpeg.left(20), CImageFile::LoadError::Unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = inHome(QString::fromLatin1(c.name));
        writeBytes(path, c.bytes);
        const CImageFile::Loaded loaded = CImageFile::load(path);
        EXPECT_TRUE(loaded.image.isNull());
        EXPECT_EQ(loaded.error, c.error);
    }
    EXPECT_EQ(CImageFile::load(inHome("missing.png")).error, CImageFile::LoadError::Missing);
}

TEST(CImageFileTest, TruncatedJpegGivesAPictureOfItsSizeOrARefusal)
{
    const QByteArray jpeg = encoded(colourPicture(256, 256), "jpeg");
    for (int keptQuarters : {1, 2, 3}) {
        SCOPED_TRACE(keptQuarters);
        const QString path = inHome("cut.jpg");
        writeBytes(path, jpeg.left(jpeg.size() * keptQuarters / 4));
        const CImageFile::Loaded loaded = CImageFile::load(path);
        if (loaded.error == CImageFile::LoadError::None) {
            EXPECT_EQ(loaded.image.size(), QSize(256, 256));
        } else {
            EXPECT_EQ(loaded.error, CImageFile::LoadError::Unreadable);
            EXPECT_TRUE(loaded.image.isNull());
        }
    }
}

TEST(CImageFileTest, ExifOrientationIsAppliedOnLoading)
{
    const QString path = inHome("turned.jpg");
    writeBytes(path, encoded(colourPicture(40, 20), "jpeg", QImageIOHandler::TransformationRotate90));
    const CImageFile::Loaded loaded = CImageFile::load(path);
    ASSERT_EQ(loaded.error, CImageFile::LoadError::None);
    EXPECT_EQ(loaded.image.size(), QSize(20, 40));
}

TEST(CImageFileTest, SavingOverKeepsTheFormatOfTheFile)
{
    const QImage edited = colourPicture(30, 20);
    struct FormatCase {
        const char* name;
        const char* before; // format of the file before, or null for a new file
        QByteArray after;
    };
    const FormatCase cases[] = {
        {"a.png", "png", "png"},
        {"b.jpg", "jpeg", "jpeg"},
        {"photo.png", "jpeg", "jpeg"}, // the content decides, not the name
        {"new.png", nullptr, "png"},
        {"new.noformat", nullptr, "png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = inHome(QString::fromLatin1(c.name));
        if (c.before)
            writeBytes(path, encoded(colourPicture(8, 8), c.before));
        QString error;
        ASSERT_TRUE(CImageFile::saveOver(edited, path, &error)) << error.toStdString();
        EXPECT_EQ(QImageReader::imageFormat(path), c.after);
        const QImage back(path);
        EXPECT_EQ(back.size(), edited.size());
        if (c.after == "png") {
            EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), edited);
        }
    }
    EXPECT_TRUE(QDir(testsupport::home()).entryList({"*.tmp", ".*save*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(CImageFileTest, FailedSaveSaysSoAndKeepsTheOriginal)
{
    const QString path = inHome("keep.png");
    const QByteArray original = encoded(colourPicture(8, 8), "png");
    writeBytes(path, original);
    QString error;
    EXPECT_FALSE(CImageFile::saveOver(QImage(), path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readBytes(path), original);

    error.clear();
    EXPECT_FALSE(CImageFile::saveOver(colourPicture(4, 4), inHome("gone/keep.png"), &error));
    EXPECT_FALSE(error.isEmpty());

    // A folder in the way of the file is not replaced.
    QDir(testsupport::home()).mkdir("folder.png");
    EXPECT_FALSE(CImageFile::saveOver(colourPicture(4, 4), inHome("folder.png"), &error));
    EXPECT_TRUE(QFileInfo(inHome("folder.png")).isDir());
}

} // namespace
