#pragma once
#include <QColor>
#include <QString>

// How a theme draws code: text colour, code font, the five token colours,
// the colouring switch and line spacing. A full theme record extends it.
struct CThemeCodeLook {
    QColor interfaceTextColor;
    QString txtFontName;
    int txtFontSize = 16;
    QColor txtKeyWordColor;
    QColor txtObjectColor;
    QColor txtDigiterColor;
    QColor txtStringColor;
    QColor txtCommentsColor;
    bool txtIsUseWordColor = true;
    int txtLineSpace = 0;
    // The background the code is shown on (the theme's interface
    // background); an invalid one leaves the colours as they are.
    QColor codeBackColor;
};
