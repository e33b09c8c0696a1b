#pragma once
#include <QString>

// The fonts the system has, by family name.
class CFontNames {
public:
    // The system's general font ("Sans Serif" without a GUI application).
    static QString systemFontName();
    // Whether a font of this family exists (any non-empty name without a
    // GUI application).
    static bool fontExists(const QString& name);
};
