#pragma once
#include <QColor>
#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;

// Draws a text as a QR code image. The symbol is the smallest that holds the
// text's UTF-8 bytes at error correction L (8-bit data, case kept), with a
// quiet zone of three modules on every side.
class QRCodeGenerator {
public:
    // A square symbol: width × width modules row by row from the top left,
    // one byte each; a module is dark when the byte's lowest bit is set.
    struct Symbol {
        int width = 0;
        std::vector<std::uint8_t> modules;
        bool isDark(int row, int column) const { return modules[std::size_t(row) * width + column] & 1; }
    };

    // Point type: 0 square modules, 1 round ones. Position type: 0 every
    // module in the point type's shape, 1 the three finder patterns square.
    enum PointType : std::int32_t { PointSquare = 0, PointRound = 1 };
    enum PositionType : std::int32_t { PositionEvery = 0, PositionFindersSquare = 1 };

    // The symbol of a text; width 0 for an empty text or one no symbol holds.
    static Symbol encode(const QString& text);
    // A size × size image (transparent where no module is) in `color`
    // (invalid: black); null for an empty text or one no symbol holds.
    static QImage qrImageForString(const QString& text, double imageSize, std::int32_t pointType,
                                   std::int32_t positionType, const QColor& color);
    static QImage qrImageForString(const QString& text, double imageSize);
    // The code to show on a page whatever its colours: dark modules on an
    // opaque white square, quiet zone included; the colour is darkened when
    // it would read faintly on white. Null as above.
    static QImage qrImageOnLight(const QString& text, double imageSize, std::int32_t pointType,
                                 std::int32_t positionType, const QColor& color);
    // The drawing step alone, onto a painter over a size × size area.
    static void drawQRCode(const Symbol& symbol, QPainter& painter, double size, std::int32_t pointType,
                           std::int32_t positionType, const QColor& color);
    static void drawQRCode(const Symbol& symbol, QPainter& painter, double size);
};
