/*
 * Copies the code views' settings out of the global record into a plain value, so a later change
 * there shows only after current() is called again.
 */
#include "editor/text/CCodeSettings.h"

#include "foundation/engine/CGlobals.h"

#include <QFontDatabase>

CCodeSettings CCodeSettings::current()
{
    const CGlobals* g = CGlobals::getGlobals();
    CCodeSettings s;
    s.isUseAutoComplete = g->getIsUseAutoComplete();
    s.isUseSignAutoComplete = g->getIsUseSignAutoComplete();
    s.isSearchIgnoreCase = g->getIsSearchIgoneCase();
    s.searchMatchWordType = g->getSearchMarchWordType();
    s.textFontName = g->getTextFontName();
    s.textFont = g->getTextFont();
    return s;
}

QFont CCodeSettings::codeFont() const
{
    QFont font = QFontDatabase::hasFamily(textFontName) ? QFont(textFontName)
                                                        : QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFont rejects point sizes of zero or less, so a stored 0 becomes 1.
    font.setPointSize(qMax(1, textFont));
    return font;
}
