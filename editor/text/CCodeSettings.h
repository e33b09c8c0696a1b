#pragma once
#include <QFont>
#include <QString>

// The settings the code views read, taken from the settings record.
struct CCodeSettings {
    bool isUseAutoComplete = true;     // "autoComplete"
    bool isUseSignAutoComplete = true; // bracket and quote pairing
    bool isSearchIgnoreCase = true;
    int searchMatchWordType = 0; // 0 anywhere, 1 whole word, 2 word start, 3 word end
    QString textFontName;
    int textFont = 16;

    // The code font: the named family, or the system's fixed-pitch font when
    // that family is not installed.
    QFont codeFont() const;

    static CCodeSettings current();
};
