#pragma once
#include <QString>

// What the font page asks the screen whose font it edits.
class CFontEditControllerDelegate {
public:
    virtual ~CFontEditControllerDelegate() = default;
    virtual QString getFontName() = 0;
    virtual int getFontSize() = 0;
    // The largest size the page offers.
    virtual int getEndFontSize() = 0;
    virtual void changeTextFont(const QString& fontName, int fontSize) = 0;
    // A code font: the page offers fixed-pitch families first.
    virtual bool isCodeFont() { return false; }
};
