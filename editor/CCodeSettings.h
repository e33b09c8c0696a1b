#pragma once
#include <QString>
#include <functional>

// The settings the code views read. Until the settings record provides
// them, the defaults below stand (the record's own defaults).
struct CCodeSettings {
    bool isUseAutoComplete = true;     // "autoComplete"
    bool isUseSignAutoComplete = true; // bracket and quote pairing
    bool isSearchIgnoreCase = true;
    int searchMatchWordType = 0; // 0 anywhere, 1 whole word, 2 word start, 3 word end
    QString textFontName = QStringLiteral("DejaVu Sans Mono");
    int textFont = 16;

    static CCodeSettings current();
    static void setProvider(std::function<CCodeSettings()> provider);
};
