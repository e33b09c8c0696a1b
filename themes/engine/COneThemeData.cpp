/*
 * Reads the 16 fields of a theme string into an object and writes them out again, leaving colours
 * to CColorValues and font lookup to CFontNames. Numbers and switches are read by their leading
 * characters, so trailing text does no harm, and sizes and spacing are then clamped. What
 * themeString() writes can therefore differ from what was read, since it shows the corrected
 * values.
 */
#include "themes/engine/COneThemeData.h"

#include "foundation/engine/CColorValues.h"
#include "foundation/engine/CFontNames.h"

#include <QStringList>

#include <algorithm>

namespace {

// Tied to the list in themeString() and to the indices in createOneThemeData(); a new field has to
// be added in all three places.
constexpr int kThemeFieldCount = 16;

// Looked up at reading time, so the same theme string can give different font names on two
// systems.
QString themeFontName(const QString& name)
{
    return CFontNames::fontExists(name) ? name : CFontNames::systemFontName();
}

// An empty field reads as 0 and becomes 6, so a theme that was read has no size of zero, unlike a
// freshly built object.
int themeFontSize(const QString& field)
{
    const long long v = COneThemeData::leadingInteger(field);
    return static_cast<int>(
        std::clamp<long long>(v, COneThemeData::kMinFontSize, COneThemeData::kMaxFontSize));
}

} // namespace

// Spaces and one sign may come before the digits: "+15pt" gives 15, while "--5" gives 0 because
// the second sign ends the reading.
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
        // Holding the value at 2147483647 inside the loop prevents an overflow on long input; the
        // lowest possible result is -2147483647.
        if (v > INT32_MAX)
            v = INT32_MAX; // saturates; callers clamp further
    }
    return negative ? -v : v;
}

// Only the first character after spaces, one sign and zeros decides: "01" and "true" are on,
// "false" and an empty text are off.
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
    // Nothing is left after the zeros, as in "000", or the field was blank; this also guards the
    // text[i] below.
    if (i >= n)
        return false;
    const QChar c = text[i];
    return (c >= QLatin1Char('1') && c <= QLatin1Char('9')) || c == QLatin1Char('Y') || c == QLatin1Char('y') ||
           c == QLatin1Char('T') || c == QLatin1Char('t');
}

// The field count is the only check on the structure. Once it holds, the indices up to f[15] are
// valid and the method goes on to a complete object.
std::unique_ptr<COneThemeData> COneThemeData::createOneThemeData(const QString& text)
{
    if (text.isEmpty())
        return nullptr;
    const QStringList f = text.split(QLatin1Char(';'));
    if (f.size() != kThemeFieldCount)
        return nullptr;
    auto d = std::make_unique<COneThemeData>();
    d->interfaceFontSize = themeFontSize(f[1]);
    d->interfaceFontName = themeFontName(f[0]);
    d->interfaceBackColor = CColorValues::getUIColorFromRGBStr(f[2]);
    d->interfaceTextColor = CColorValues::getUIColorFromRGBStr(f[3]);
    d->interfaceTExtEdgeColor = CColorValues::getUIColorFromRGBStr(f[4]);
    d->interfaceShadow = flagFromText(f[5]);
    // Limited to the two values 0 and 1: "1" gives 1, while "2", "-1" and "x" give 0.
    d->interfaceStatusBar = leadingInteger(f[6]) == 1 ? 1 : 0;
    d->txtFontSize = themeFontSize(f[8]);
    d->txtFontName = themeFontName(f[7]);
    d->txtKeyWordColor = CColorValues::getUIColorFromRGBStr(f[9]);
    d->txtObjectColor = CColorValues::getUIColorFromRGBStr(f[10]);
    d->txtDigiterColor = CColorValues::getUIColorFromRGBStr(f[11]);
    d->txtStringColor = CColorValues::getUIColorFromRGBStr(f[12]);
    d->txtCommentsColor = CColorValues::getUIColorFromRGBStr(f[13]);
    d->txtIsUseWordColor = flagFromText(f[14]);
    // "-3" gives 0 and "250" gives 100; the clamp also brings the value into the range of int
    // before the cast.
    d->txtLineSpace = static_cast<int>(std::clamp<long long>(leadingInteger(f[15]), 0, kMaxLineSpace));
    return d;
}

// Each entry stands at the index that createOneThemeData() reads it from. Fonts are not escaped,
// so a name containing ";" would make a string of more than 16 fields, which reads back as null.
QString COneThemeData::themeString() const
{
    const QStringList f = {interfaceFontName,
                           QString::number(interfaceFontSize),
                           CColorValues::getRGBStrFromUIColor(interfaceBackColor),
                           CColorValues::getRGBStrFromUIColor(interfaceTextColor),
                           CColorValues::getRGBStrFromUIColor(interfaceTExtEdgeColor),
                           QString::number(interfaceShadow ? 1 : 0),
                           QString::number(interfaceStatusBar),
                           txtFontName,
                           QString::number(txtFontSize),
                           CColorValues::getRGBStrFromUIColor(txtKeyWordColor),
                           CColorValues::getRGBStrFromUIColor(txtObjectColor),
                           CColorValues::getRGBStrFromUIColor(txtDigiterColor),
                           CColorValues::getRGBStrFromUIColor(txtStringColor),
                           CColorValues::getRGBStrFromUIColor(txtCommentsColor),
                           QString::number(txtIsUseWordColor ? 1 : 0),
                           QString::number(txtLineSpace)};
    return f.join(QLatin1Char(';'));
}
