/*
 * Measures contrast between colours and searches for colours that reach a wanted ratio.
 * Translucent colours are flattened onto their background before they are measured. Both searches
 * mix two colours in fixed steps and measure each candidate: one moves text towards black or
 * white, the other fades a tint into the background.
 */
#include "platform/core/ColorContrast.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

double luminance(const QColor& c)
{
    auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

double worst(const QColor& c, const QList<QColor>& backgrounds)
{
    // 21 is the highest ratio there is, so without a valid background a colour passes any minimum
    // up to that.
    double w = 21;
    for (const QColor& b : backgrounds)
        if (b.isValid())
            w = std::min(w, ColorContrast::ratio(ColorContrast::over(c, b), b));
    return w;
}

} // namespace

double ColorContrast::ratio(const QColor& a, const QColor& b)
{
    const QColor bb = b.alpha() == 255 ? b : over(b, Qt::white);
    const double la = luminance(over(a, bb));
    const double lb = luminance(bb);
    // The 0.05 keeps the divisor above zero; white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ColorContrast::over(const QColor& color, const QColor& background)
{
    if (!color.isValid() || color.alpha() == 255 || !background.isValid())
        return color;
    const QColor back = background.alpha() == 255 ? background : over(background, Qt::white);
    QColor out = mix(back, color.toRgb(), color.alphaF());
    return out;
}

QColor ColorContrast::readable(const QColor& color, const QList<QColor>& backgrounds, double minimum)
{
    if (!color.isValid() || worst(color, backgrounds) >= minimum)
        return color;
    QColor base = color;
    for (const QColor& b : backgrounds)
        if (b.isValid()) {
            // The search mixes opaque colours, so a translucent one starts as it looks on the
            // first valid background.
            base = over(color, b);
            break;
        }
    base.setAlpha(255);
    // The first step towards black or white that is enough; the nearer wins.
    auto reach = [&](const QColor& end) {
        for (int step = 1; step <= 50; ++step) {
            const QColor c = mix(base, end, step / 50.0);
            if (worst(c, backgrounds) >= minimum)
                return std::pair(step, c);
        }
        // 51 marks an end colour that fails even at full strength.
        return std::pair(51, end);
    };
    const auto dark = reach(Qt::black);
    const auto light = reach(Qt::white);
    if (dark.first > 50 && light.first > 50)
        return worst(Qt::black, backgrounds) >= worst(Qt::white, backgrounds) ? QColor(Qt::black) : QColor(Qt::white);
    // On a tie the darker colour wins.
    return dark.first <= light.first ? dark.second : light.second;
}

QColor ColorContrast::band(const QColor& tint, const QColor& background, const QColor& text, double strength,
                           double minimum)
{
    const QColor back = background.alpha() == 255 ? background : over(background, Qt::white);
    for (int step = 0; step <= 20; ++step) {
        // Strongest first: with strength 0.5, step 0 mixes in 0.5 of the tint, step 10 0.25 and
        // step 20 none.
        const double t = strength * (1 - step / 20.0);
        const QColor c = mix(back, tint.toRgb(), t);
        if (ratio(over(text, c), c) >= minimum)
            return c;
    }
    // Even the plain background misses the minimum, so no tint is added.
    return back;
}

} // namespace platform
