/*
 * Turns a theme string into an object and back. createOneThemeData() splits the text and passes
 * every field through a reader that replaces or clamps bad values, so only an empty text or a
 * wrong field count is refused. themeString() writes the fields in the same order; the index of a
 * field is its sole identity, so both methods must change together. Fonts are checked against
 * CSkinManager, which makes the result depend on the fonts of the running system.
 */
#include "themes/COneThemeData.h"

#include "appearance/CSkinManager.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kThemeFieldCount = 16;

// The fraction is dropped, not rounded: 0.5 gives 127.5 and so 127.
int themeComponent(double channel)
{
    // Truncated, with room for the 16-bit storage of QColor.
    return std::clamp(static_cast<int>(std::floor(channel * 255.0 + 1e-6)), 0, 255);
}

// Text that is no number counts as 0. "nan" and "inf" do parse as doubles, and NaN would pass
// through the clamp, hence the finite check. "300" gives 1.0 and "-5" gives 0.0.
double themeChannel(const QString& part)
{
    bool ok = false;
    const double v = part.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return 0.0;
    return std::clamp(v, 0.0, 255.0) / 255.0;
}

// The replacement is stored in the object, so a later themeString() names the system font and not
// the missing one.
QString themeFontName(const QString& name)
{
    return CSkinManager::fontExists(name) ? name : CSkinManager::systemFontName();
}

// Clamped while still wide, then narrowed: "200" gives 72, and "abc" reads as 0 and gives 6.
int themeFontSize(const QString& field)
{
    const long long v = COneThemeData::leadingInteger(field);
    return static_cast<int>(
        std::clamp<long long>(v, COneThemeData::kMinFontSize, COneThemeData::kMaxFontSize));
}

} // namespace

// A default-built QColor is invalid, so a colour that was never set is written as black. Alpha is
// not written.
QString COneThemeData::colorText(const QColor& color)
{
    if (!color.isValid())
        return QStringLiteral("0,0,0");
    const QColor rgb = color.toRgb();
    return QStringLiteral("%1,%2,%3")
        .arg(themeComponent(rgb.redF()))
        .arg(themeComponent(rgb.greenF()))
        .arg(themeComponent(rgb.blueF()));
}

// Fewer than three parts give white, but a bad part among three only zeroes its own channel:
// "255,x,0" is pure red. Parts after the third are ignored and the colour is opaque.
QColor COneThemeData::colorFromText(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 3)
        return QColor(Qt::white);
    return QColor::fromRgbF(float(themeChannel(parts[0])), float(themeChannel(parts[1])),
                            float(themeChannel(parts[2])), 1.0f);
}

// Stops at the first character that is no digit: " -12px" gives -12 and "abc" gives 0.
long long COneThemeData::leadingInteger(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    long long v = 0;
    for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        v = v * 10 + (text[i].unicode() - '0');
        // Capping at every digit keeps the next v * 10 + 9 far inside long long, however long the
        // digit run is.
        if (v > INT32_MAX)
            v = INT32_MAX; // saturates; callers clamp further
    }
    return negative ? -v : v;
}

// "-1", "007" and "yes" are on; "0", "no" and "0.5" are off, the last because the character after
// the zeros is a point.
bool COneThemeData::flagFromText(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text[i].isSpace())
        ++i;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        ++i;
    while (i < n && text[i] == QLatin1Char('0'))
        ++i;
    if (i >= n)
        return false;
    const QChar c = text[i];
    return (c >= QLatin1Char('1') && c <= QLatin1Char('9')) || c == QLatin1Char('Y') || c == QLatin1Char('y') ||
           c == QLatin1Char('T') || c == QLatin1Char('t');
}

std::unique_ptr<COneThemeData> COneThemeData::createOneThemeData(const QString& text)
{
    if (text.isEmpty())
        return nullptr;
    const QStringList f = text.split(QLatin1Char(';'));
    // The count is exact: a trailing ";" makes 17 fields, and a ";" inside a font name also shifts
    // the count, so both give null.
    if (f.size() != kThemeFieldCount)
        return nullptr;
    auto d = std::make_unique<COneThemeData>();
    d->interfaceFontSize = themeFontSize(f[1]);
    d->interfaceFontName = themeFontName(f[0]);
    d->interfaceBackColor = colorFromText(f[2]);
    d->interfaceTextColor = colorFromText(f[3]);
    d->interfaceTExtEdgeColor = colorFromText(f[4]);
    d->interfaceShadow = flagFromText(f[5]);
    // Any number other than 1 falls back to 0, "2" included.
    d->interfaceStatusBar = leadingInteger(f[6]) == 1 ? 1 : 0;
    d->txtFontSize = themeFontSize(f[8]);
    d->txtFontName = themeFontName(f[7]);
    d->txtKeyWordColor = colorFromText(f[9]);
    d->txtObjectColor = colorFromText(f[10]);
    d->txtDigiterColor = colorFromText(f[11]);
    d->txtStringColor = colorFromText(f[12]);
    d->txtCommentsColor = colorFromText(f[13]);
    d->txtIsUseWordColor = flagFromText(f[14]);
    d->txtLineSpace = static_cast<int>(std::clamp<long long>(leadingInteger(f[15]), 0, kMaxLineSpace));
    return d;
}

// Flags go out as 1 or 0, which flagFromText() reads back. The font names are written as they are,
// so they must not contain ";".
QString COneThemeData::themeString() const
{
    const QStringList f = {interfaceFontName,
                           QString::number(interfaceFontSize),
                           colorText(interfaceBackColor),
                           colorText(interfaceTextColor),
                           colorText(interfaceTExtEdgeColor),
                           QString::number(interfaceShadow ? 1 : 0),
                           QString::number(interfaceStatusBar),
                           txtFontName,
                           QString::number(txtFontSize),
                           colorText(txtKeyWordColor),
                           colorText(txtObjectColor),
                           colorText(txtDigiterColor),
                           colorText(txtStringColor),
                           colorText(txtCommentsColor),
                           QString::number(txtIsUseWordColor ? 1 : 0),
                           QString::number(txtLineSpace)};
    return f.join(QLatin1Char(';'));
}
