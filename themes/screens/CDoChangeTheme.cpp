#include "themes/screens/CDoChangeTheme.h"

#include "appearance/CSkinManager.h"
#include "editor/engine/CWordColorManager.h"
#include "foundation/engine/CGlobals.h"
#include "themes/engine/COneColorData.h"
#include "themes/engine/COneThemeData.h"

bool CDoChangeTheme::changeThemeWithCOneThemeData(const COneThemeData* theme, QStringList* failedFiles)
{
    if (!theme)
        return false;
    CGlobals* g = CGlobals::getGlobals();
    CSkinManager* skin = CSkinManager::getSkinManager();
    CWordColorManager* words = CWordColorManager::getWordColorManager();

    g->setTextFontName(theme->txtFontName, theme->txtFontSize, false);
    g->setIsNeedShadow(theme->interfaceShadow, false);
    skin->changeTextShadow();
    g->setTheStatusBarStyle(static_cast<long>(theme->interfaceStatusBar), false);

    skin->setTextFontName(theme->interfaceFontName, theme->interfaceFontSize, false);
    skin->setLineSpace(theme->txtLineSpace, false);
    skin->changeBackColor(theme->interfaceBackColor, false);
    skin->changeTextColor(theme->interfaceTextColor, false);
    skin->changeTextEdgeColor(theme->interfaceTExtEdgeColor, false);
    // A background picture chosen earlier stays on disk, no longer shown.
    skin->setBackGroundUseImage(false, false);

    words->setKeyWordColor(theme->txtKeyWordColor, false);
    words->setObjectColor(theme->txtObjectColor, false);
    words->setDigiterColor(theme->txtDigiterColor, false);
    words->setStringColor(theme->txtStringColor, false);
    words->setCommentsColor(theme->txtCommentsColor, false);
    words->setIsUseWordcolor(theme->txtIsUseWordColor, false);

    QStringList failed;
    if (!g->save())
        failed << QStringLiteral("global.plist");
    if (!skin->save())
        failed << QStringLiteral("skin.plist");
    if (!words->save())
        failed << QStringLiteral("wordcolor.plist");
    if (failedFiles)
        *failedFiles = failed;
    return true;
}

bool CDoChangeTheme::changeThemeWithString(const QString& record, QStringList* failedFiles)
{
    const std::unique_ptr<COneColorData> d = COneColorData::generalOneColorData(record);
    if (!d)
        return false;
    return changeThemeWithCOneThemeData(d->oneThemeData.get(), failedFiles);
}

bool CDoChangeTheme::changeToBeginTheme(QStringList* failedFiles)
{
    return changeThemeWithString(COneColorData::builtInThemeRecords().value(4), failedFiles);
}
