// Making QR codes and reading them back: texts up to what the largest symbol
// holds survive a round trip through a PNG file; the drawing's geometry and
// module shapes.
#include "media/engine/Decoder.h"
#include "media/engine/QRCodeGenerator.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Whether a shared library whose file name starts with `name` is mapped.
bool isMapped(const QString& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(("/" + name).toUtf8());
}

// libqrencode and zxing-cpp come with the first code made or read (the
// barcodes' module), not with the program.
TEST(QRCode, TheCodeLibrariesLoadWithTheFirstCode)
{
    EXPECT_FALSE(isMapped("libqrencode"));
    EXPECT_FALSE(isMapped("libZXing"));
    const QImage code = QRCodeGenerator::qrImageOnLight("first", 200, 0, 0, QColor());
    ASSERT_FALSE(code.isNull());
    EXPECT_TRUE(isMapped("libqrencode"));
    EXPECT_EQ(Decoder::decodeImage(code, Decoder::Readers::QRCode), "first");
    EXPECT_TRUE(isMapped("libZXing"));
}

// Bytes the largest symbol (version 40) holds as 8-bit data at level L.
constexpr int kQrCapacityBytes = 2953;

// `unit` repeated until the text's UTF-8 form is `bytes` long (a unit that
// does not fit whole is cut to its first characters).
QString textOfBytes(const QString& unit, int bytes)
{
    QString out;
    int at = 0;
    while (out.toUtf8().size() < bytes) {
        const QString c = unit.mid(at % unit.size(), 1);
        if (out.toUtf8().size() + c.toUtf8().size() > bytes)
            break;
        out += c;
        ++at;
    }
    return out;
}

TEST(QRCodeGenerator, RoundTripThroughPngUpToCapacity)
{
    QString binaryLooking;
    for (int c = 0; c < 0x100; ++c)
        binaryLooking += QChar(c);
    const struct {
        const char* name;
        QString unit;
        int unitBytes; // the widest character's UTF-8 length
    } cases[] = {
        {"ascii", QStringLiteral("Tarnvel print('x') 0123456789 AbC/?&=#"), 1},
        {"chinese", QString::fromUtf8("二维码测试，中文内容。"), 3},
        {"binary", binaryLooking, 2},
    };
    const QString folder = QDir(testsupport::home()).filePath(QStringLiteral("tmp"));
    QDir().mkpath(folder);
    for (const auto& c : cases) {
        for (const int bytes : {c.unitBytes, 200, kQrCapacityBytes - c.unitBytes + 1}) {
            const QString text = textOfBytes(c.unit, bytes);
            const QImage made =
                QRCodeGenerator::qrImageForString(text, 800, 0, 0, QColor(20, 40, 90));
            ASSERT_FALSE(made.isNull()) << c.name << " " << bytes;
            const QString png = QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(c.name).arg(bytes));
            ASSERT_TRUE(made.save(png));
            const std::optional<QString> read = Decoder::decodeImage(QImage(png), Decoder::Readers::QRCode);
            ASSERT_TRUE(read.has_value()) << c.name << " " << bytes;
            EXPECT_EQ(*read, text) << c.name << " " << bytes;
        }
        // One byte more than the largest symbol holds: no image.
        QString over = textOfBytes(c.unit, kQrCapacityBytes);
        while (over.toUtf8().size() <= kQrCapacityBytes)
            over += QLatin1Char('x');
        EXPECT_TRUE(QRCodeGenerator::qrImageForString(over, 800, 0, 0, QColor()).isNull()) << c.name;
    }
    EXPECT_TRUE(QRCodeGenerator::qrImageForString(QString(), 800).isNull());
}

TEST(QRCodeGenerator, GeometryColourAndModuleShapes)
{
    // One character: the 21-module symbol with a 3-module margin, 27 modules
    // across; at 270 pixels each module is 10 pixels.
    EXPECT_EQ(QRCodeGenerator::encode(QStringLiteral("a")).width, 21);
    const QColor ink(200, 30, 60);
    const QImage square = QRCodeGenerator::qrImageForString(QStringLiteral("a"), 270, 0, 0, ink);
    ASSERT_EQ(square.size(), QSize(270, 270));
    EXPECT_EQ(square.pixelColor(25, 25).alpha(), 0);         // margin
    EXPECT_EQ(square.pixelColor(30, 30), ink);               // finder's corner module
    EXPECT_EQ(square.pixelColor(265, 265).alpha(), 0);       // margin
    EXPECT_EQ(QRCodeGenerator::qrImageForString(QStringLiteral("a"), 270).pixelColor(30, 30), QColor(Qt::black));

    // Case is kept: the two symbols differ.
    EXPECT_NE(QRCodeGenerator::encode(QStringLiteral("abc")).modules,
              QRCodeGenerator::encode(QStringLiteral("ABC")).modules);

    // Round modules leave a module's corner empty; with the finders square
    // the finder's corner stays filled while a data module is round.
    const QString text = QStringLiteral("https://example.org/x");
    const QRCodeGenerator::Symbol symbol = QRCodeGenerator::encode(text);
    const double side = (symbol.width + 6) * 10;
    const QImage round = QRCodeGenerator::qrImageForString(text, side, 1, 0, ink);
    const QImage finders = QRCodeGenerator::qrImageForString(text, side, 1, 1, ink);
    EXPECT_LT(round.pixelColor(30, 30).alpha(), 128);
    EXPECT_EQ(finders.pixelColor(30, 30), ink);
    // A dark data module away from the finders: round in both.
    int row = -1, column = -1;
    for (int i = 9; i < symbol.width - 9 && row < 0; ++i)
        for (int j = 9; j < symbol.width - 9 && row < 0; ++j)
            if (symbol.isDark(i, j))
                row = i, column = j;
    ASSERT_GE(row, 0);
    const int cornerX = (column + 3) * 10, cornerY = (row + 3) * 10;
    EXPECT_LT(finders.pixelColor(cornerX, cornerY).alpha(), 128);
    EXPECT_EQ(finders.pixelColor(cornerX + 5, cornerY + 5), ink);
    // Any other combination draws nothing.
    const QImage none = QRCodeGenerator::qrImageForString(text, side, 2, 0, ink);
    EXPECT_EQ(none.pixelColor(35, 35).alpha(), 0);
}

} // namespace
