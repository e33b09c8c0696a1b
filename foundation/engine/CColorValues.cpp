/*
 * Translates between QColor and the two stored colour forms, component lists and "r,g,b" strings.
 * Reading clamps each component to its range and gives white when fewer than three are present,
 * whereas writing an invalid colour gives black.
 */
#include "foundation/engine/CColorValues.h"

namespace {

int truncated255(qreal component)
{
    // The small addition keeps a component that lands just under a whole number, such as
    // 127.99999, from being cut to 127.
    return static_cast<int>(component * 255.0 + 1e-4);
}

} // namespace

QVariantList CColorValues::getRGBFromUIColor(const QColor& color)
{
    if (!color.isValid())
        return {0, 0, 0};
    const QColor c = color.toRgb();
    return {double(float(c.redF())), double(float(c.greenF())), double(float(c.blueF()))};
}

QColor CColorValues::getUIColorFromRGB(const QVariantList& rgb)
{
    if (rgb.size() < 3)
        return QColor(Qt::white);
    auto v = [&](int i) { return qBound(0.0, rgb.at(i).toDouble(), 1.0); };
    return QColor::fromRgbF(v(0), v(1), v(2));
}

QString CColorValues::getRGBStrFromUIColor(const QColor& color)
{
    if (!color.isValid())
        return QStringLiteral("0,0,0");
    const QColor c = color.toRgb();
    return QStringLiteral("%1,%2,%3")
        .arg(truncated255(c.redF()))
        .arg(truncated255(c.greenF()))
        .arg(truncated255(c.blueF()));
}

QColor CColorValues::getUIColorFromRGBStr(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 3)
        return QColor(Qt::white);
    auto v = [&](int i) { return qBound(0.0, parts.at(i).trimmed().toDouble() / 255.0, 1.0); };
    return QColor::fromRgbF(v(0), v(1), v(2));
}

QColor CColorValues::getBarColorFrom(int r, int g, int b)
{
    // Darkens each component by 10 steps, stopping at 0: 61 becomes 51/255, or 0.2, and 10 or less
    // becomes 0.
    auto v = [](int x) { return x > 10 ? qMin(1.0, (x - 10) / 255.0) : 0.0; };
    return QColor::fromRgbF(v(r), v(g), v(b));
}
