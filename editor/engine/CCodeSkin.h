#pragma once
#include <QColor>
#include <QFont>
#include <functional>

// What the code views take from the skin: its colours, interface font and
// line spacing. The skin installs a provider when it exists; until then the
// defaults below stand.
struct CCodeSkin {
    QColor textColor{34, 34, 34};
    QColor clickTextColor{0, 122, 255};       // the edge colour: active controls
    QColor clickDownTextColor{210, 228, 250}; // pressed text; the caret line band
    QColor borderColor{196, 200, 206};        // borders, other search matches
    QColor navigationBarcolor{226, 236, 248}; // bars; code blocks of read-only texts
    QColor textHardToSeeColor{34, 34, 34, 8}; // the text colour at 3 %
    QColor specialBackColor2{255, 255, 255};  // background behind the accessory area
    QFont font;                               // interface font
    int lineSpace = 0;                        // points between lines

    static CCodeSkin current();
    static void setProvider(std::function<CCodeSkin()> provider);
};
