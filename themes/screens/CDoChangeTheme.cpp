/*
 * Copies the fields of a theme into three shared objects: settings, skin and syntax colours. A
 * built-in theme is applied as a record, and a record is parsed into a theme, so each way in ends
 * in changeThemeWithCOneThemeData().
 */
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

    // The trailing false holds back the write in each setter, so one theme costs a single save()
    // per store further down.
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

    // The files are written off this thread; only a caller that tells the
    // user waits for the outcome.
    const bool asked[] = {g->save(), skin->save(), words->save()};
    if (!failedFiles)
        return true;
    // A store counts as failed if save() returned false or its write failed afterwards; the second
    // question is asked only if the first passed. The order must match the names below: with only
    // the skin failing, the list becomes {"skin.plist"}.
    const bool failed[] = {!asked[0] || g->lastSaveFailed(), !asked[1] || skin->lastSaveFailed(),
                           !asked[2] || words->lastSaveFailed()};
    const char* const names[] = {"global.plist", "skin.plist", "wordcolor.plist"};
    failedFiles->clear();
    for (int i = 0; i < 3; ++i)
        if (failed[i])
            *failedFiles << QString::fromLatin1(names[i]);
    return true;
}

bool CDoChangeTheme::changeThemeWithString(const QString& record, QStringList* failedFiles)
{
    const std::unique_ptr<COneColorData> d = COneColorData::generalOneColorData(record);
    // An unreadable record ends here, before any setting has changed.
    if (!d)
        return false;
    return changeThemeWithCOneThemeData(d->oneThemeData.get(), failedFiles);
}

bool CDoChangeTheme::changeToBeginTheme(QStringList* failedFiles)
{
    // Index 4 is the fifth record; value() gives an empty string instead of reading out of range
    // if the list is shorter.
    return changeThemeWithString(COneColorData::builtInThemeRecords().value(4), failedFiles);
}
