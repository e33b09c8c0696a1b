#pragma once
#include <QString>

class COneThemeData;

// Writes the live appearance as a theme string.
class CThemeDataOp {
public:
    // The current appearance, from the skin, the settings and the syntax colours.
    static QString generalThemeColor();
    // The same fields as a COneThemeData.
    static COneThemeData currentThemeData();
};
