#pragma once
#include "foundation/shell/CFontEditControllerDelegate.h"

// The font page's delegate for the code font of the settings (editors and
// console): sizes up to 34; a change is saved and broadcast.
class CCodeFontDelegate : public CFontEditControllerDelegate {
public:
    QString getFontName() override;
    int getFontSize() override;
    int getEndFontSize() override { return 34; }
    void changeTextFont(const QString& fontName, int fontSize) override;
    bool isCodeFont() override { return true; }
};
