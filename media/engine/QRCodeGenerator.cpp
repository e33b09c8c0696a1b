/*
 * Turns text into a QR symbol through the "barcodes" module and paints it as one vector path. The
 * image functions call encode, then drawQRCode on a transparent image; qrImageOnLight adds a
 * contrast-checked colour and a white card behind it. A symbol of width 0 is the sign of failure
 * and becomes a null image.
 */
#include "media/engine/QRCodeGenerator.h"

#include "platform/core/ColorContrast.h"
#include "platform/core/ModuleLoader.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Modules against the white square: far more than text needs, so that any
// camera reads them.
constexpr double kQrContrast = 7.0;
} // namespace

QRCodeGenerator::Symbol QRCodeGenerator::encode(const QString& text)
{
    Symbol symbol;
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return symbol;
    // libqrencode comes from the barcodes' module, loaded by the first code.
    using Encode = bool (*)(const QByteArray&, int*, std::vector<std::uint8_t>*);
    // The cast is unchecked, so Encode must match the signature of the exported function.
    auto encodeBytes = reinterpret_cast<Encode>(
        platform::ModuleLoader::entry(QStringLiteral("barcodes"), "tarnvel_barcodes_encode"));
    // A fresh symbol is returned so that nothing a failed call wrote into the fields gets out.
    if (!encodeBytes || !encodeBytes(bytes, &symbol.width, &symbol.modules))
        return Symbol();
    return symbol;
}

QImage QRCodeGenerator::qrImageForString(const QString& text, double imageSize, std::int32_t pointType,
                                         std::int32_t positionType, const QColor& color)
{
    const int side = int(imageSize);
    if (text.isEmpty() || side <= 0)
        return QImage();
    const Symbol symbol = encode(text);
    if (symbol.width == 0)
        return QImage();
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the drawing covers only the dark modules.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawQRCode(symbol, painter, imageSize, pointType, positionType, color);
    return image;
}

QImage QRCodeGenerator::qrImageOnLight(const QString& text, double imageSize, std::int32_t pointType,
                                       std::int32_t positionType, const QColor& color)
{
    // An invalid colour is replaced by black before the contrast check, which needs a real colour.
    const QImage code = qrImageForString(text, imageSize, pointType, positionType,
                                         platform::ColorContrast::readable(color.isValid() ? color : QColor(Qt::black),
                                                                           {QColor(Qt::white)}, kQrContrast));
    if (code.isNull())
        return code;
    QImage card(code.size(), QImage::Format_ARGB32_Premultiplied);
    card.fill(Qt::white);
    QPainter painter(&card);
    painter.drawImage(0, 0, code);
    return card;
}

QImage QRCodeGenerator::qrImageForString(const QString& text, double imageSize)
{
    return qrImageForString(text, imageSize, PointSquare, PositionEvery, QColor());
}

void QRCodeGenerator::drawQRCode(const Symbol& symbol, QPainter& painter, double size, std::int32_t pointType,
                                 std::int32_t positionType, const QColor& color)
{
    const int width = symbol.width;
    if (width <= 0)
        return;
    // The 6 is the quiet zone, three modules on each side. A 21-module symbol at size 270 has
    // modules of 270 / 27 = 10, the first at 30 and the last ending at 240.
    const float module = float(size / (width + 6));
    // Finder patterns are 7 modules wide and fill three corners; there is none at the bottom
    // right. Starting at width - 8 also takes in the light separator beside them, which draws
    // nothing.
    const auto inFinder = [width](int i, int j) {
        return (i < 7 && j < 7) || (i < 7 && j >= width - 8) || (i >= width - 8 && j < 7);
    };
    QPainterPath path;
    for (int i = 0; i < width; ++i) {
        for (int j = 0; j < width; ++j) {
            if (!symbol.isDark(i, j))
                continue;
            // Row i sets y and column j sets x; swapping them would transpose the code.
            const QRectF bounds((j + 3) * module, (i + 3) * module, module, module);
            // With an unknown point or position type both flags stay false and the module is not
            // drawn.
            bool square = false;
            bool round = false;
            if (positionType == PositionEvery) {
                square = pointType == PointSquare;
                round = pointType == PointRound;
            } else if (positionType == PositionFindersSquare) {
                square = pointType == PointSquare || (pointType == PointRound && inFinder(i, j));
                round = pointType == PointRound && !inFinder(i, j);
            }
            if (square)
                path.addRect(bounds);
            else if (round)
                path.addEllipse(bounds);
        }
    }
    QColor fill = color.isValid() ? color : QColor(Qt::black);
    // A translucent colour is made opaque, since it would weaken the contrast of the modules.
    fill.setAlpha(255);
    painter.save();
    // One path filled once: neighbours meet without a seam, and at a
    // fractional module size the edges shade instead of modules snapping
    // to uneven widths (which large symbols do not survive).
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Where rounding makes neighbours overlap, winding fill keeps the overlap filled; the odd-even
    // default would cut it out.
    path.setFillRule(Qt::WindingFill);
    painter.fillPath(path, fill);
    painter.restore();
}

void QRCodeGenerator::drawQRCode(const Symbol& symbol, QPainter& painter, double size)
{
    drawQRCode(symbol, painter, size, PointSquare, PositionEvery, QColor());
}
