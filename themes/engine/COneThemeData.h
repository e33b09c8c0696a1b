#pragma once
#include "editor/engine/CThemeCodeLook.h"

#include <QColor>
#include <QString>

#include <memory>

// One complete appearance read from a theme string: 16 fields joined by ";"
// (interface font, size, background, text and edge colours, shadow, status
// bar style, code font, size, the five syntax colours, colouring switch,
// line spacing). The theme string may come from outside, so reading never
// fails loudly: a malformed string gives null, a malformed colour white, a
// malformed number 0, and sizes are kept within a usable range.
class COneThemeData : public CThemeCodeLook {
public:
    // Null for an empty string or a field count other than 16.
    static std::unique_ptr<COneThemeData> createOneThemeData(const QString& text);

    // The leading decimal integer of a field (0 when there is none).
    static long long leadingInteger(const QString& text);
    // On when the field, after spaces, a sign and zeros, begins with 1-9, Y or T.
    static bool flagFromText(const QString& text);

    // The theme string of these fields (colours as "r,g,b" of 0..255).
    QString themeString() const;

    // Font sizes are held within this range, line spacing within 0..kMaxLineSpace.
    static constexpr int kMinFontSize = 6;
    static constexpr int kMaxFontSize = 72;
    static constexpr int kMaxLineSpace = 100;

    // The interface fields; the text colour and the code fields come from
    // CThemeCodeLook.
    QString interfaceFontName;
    int interfaceFontSize = 0;
    QColor interfaceBackColor;
    QColor interfaceTExtEdgeColor;
    bool interfaceShadow = false;
    qint64 interfaceStatusBar = 0;
};
