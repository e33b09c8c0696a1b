/*
 * Gathers the live appearance from three singletons, the skin, the global settings and the syntax
 * colours, into one COneThemeData returned by value, and makes the theme string from that.
 */
#include "themes/screens/CThemeDataOp.h"

#include "appearance/CSkinManager.h"
#include "editor/engine/CWordColorManager.h"
#include "foundation/engine/CGlobals.h"
#include "themes/engine/COneThemeData.h"

COneThemeData CThemeDataOp::currentThemeData()
{
    const CSkinManager* skin = CSkinManager::getSkinManager();
    CGlobals* g = CGlobals::getGlobals();
    const CWordColorManager* words = CWordColorManager::getWordColorManager();
    COneThemeData d;
    d.interfaceFontName = skin->getTextFontName();
    d.interfaceFontSize = skin->textFontSizeBase();
    d.interfaceBackColor = skin->backColor();
    d.interfaceTextColor = skin->themeTextColor();
    d.interfaceTExtEdgeColor = skin->themeTextEdgeColor();
    d.interfaceShadow = g->getIsNeedShadow();
    d.interfaceStatusBar = g->getStatusBarStyle();
    d.txtFontName = g->getTextFontName();
    d.txtFontSize = g->getTextFont();
    d.txtKeyWordColor = words->getKeyWordColor();
    d.txtObjectColor = words->getObjectColor();
    d.txtDigiterColor = words->getDigiterColor();
    d.txtStringColor = words->getStringColor();
    d.txtCommentsColor = words->getCommentsColor();
    d.txtIsUseWordColor = words->getIsUseWordColor();
    // Line spacing comes from the skin, although the code font and its size above come from the
    // global settings.
    d.txtLineSpace = skin->getLineSpace();
    return d;
}

QString CThemeDataOp::generalThemeColor()
{
    // Built from currentThemeData, so the string and the struct read the same sources.
    return currentThemeData().themeString();
}
