/*
 * Connects a font page to the code font kept in CGlobals, storing a change before announcing it so
 * that whoever reads the font in response gets the new one.
 */
#include "foundation/shell/CCodeFontDelegate.h"

#include "foundation/engine/CGlobals.h"
#include "foundation/shell/CUserOpToFlush.h"

QString CCodeFontDelegate::getFontName()
{
    return CGlobals::getGlobals()->getTextFontName();
}

int CCodeFontDelegate::getFontSize()
{
    return CGlobals::getGlobals()->getTextFont();
}

void CCodeFontDelegate::changeTextFont(const QString& fontName, int fontSize)
{
    CGlobals::getGlobals()->setTextFontName(fontName, fontSize, true);
    CUserOpToFlush::flushHadChangeColorOrFont();
}
