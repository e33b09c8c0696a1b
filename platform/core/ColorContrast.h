#pragma once
#include <QColor>
#include <QList>

namespace platform {

// Contrast between colours as a reader sees it (relative luminance), and
// text colours moved just far enough to stay readable on their backgrounds.
class ColorContrast {
public:
    // What body text needs against its background.
    static constexpr double kText = 4.5;

    // The ratio of two colours (1 to 21); a translucent one is taken over the other.
    static double ratio(const QColor& a, const QColor& b);
    // A colour laid over an opaque background.
    static QColor over(const QColor& color, const QColor& background);
    // The colour itself when it reaches `minimum` on every background, else
    // the nearest colour of its hue towards black or white (whichever needs
    // less) that does, opaque. Invalid backgrounds are ignored.
    static QColor readable(const QColor& color, const QList<QColor>& backgrounds, double minimum = kText);
    // The most of `tint` (up to `strength`) laid over `background` that
    // still leaves `text` readable on it: a band that marks text without
    // hiding it.
    static QColor band(const QColor& tint, const QColor& background, const QColor& text, double strength = 0.5,
                       double minimum = kText);
};

} // namespace platform
