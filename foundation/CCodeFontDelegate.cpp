/*
 * Reads and sets the code font in the shared CGlobals object, keeping no copy; a change is stored
 * first and then flagged through CUserOpToFlush.
 */
#include "foundation/CCodeFontDelegate.h"

#include "foundation/CGlobals.h"
#include "foundation/CUserOpToFlush.h"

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
