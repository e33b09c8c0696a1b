/*
 * Holds the applied theme records in one object that is created on demand and mirrored to a
 * property list file. Adding, deleting and listing all reach it through getUsedThemeDatas(), whose
 * first call reads the file; a change edits that list in place and then writes the whole of it
 * back. Lookups run both theme strings through the same parser before comparing them.
 */
#include "themes/engine/CUsedThemeDatas.h"

#include "foundation/engine/CAppPaths.h"
#include "foundation/engine/CPropertyFile.h"
#include "themes/engine/COneColorData.h"
#include "themes/engine/COneThemeData.h"

#include <QVariant>

#include <memory>

namespace {

std::unique_ptr<CUsedThemeDatas>& usedThemesInstance()
{
    static std::unique_ptr<CUsedThemeDatas> instance;
    return instance;
}

// A theme string as this desktop reads it: a font it lacks stands as the
// system font, so a theme naming such a font equals the one it applies as.
QString readThemeString(const QString& themeString)
{
    const std::unique_ptr<COneThemeData> d = COneThemeData::createOneThemeData(themeString);
    // A string that does not parse stands for itself, so it still matches an identical text.
    return d ? d->themeString() : themeString;
}

bool recordCarriesTheme(const QString& record, const QString& readTheme)
{
    // The theme string is the third of exactly four parts: "a;;b;;T;;c" gives T, and a record with
    // any other number of parts never matches.
    const QStringList parts = record.split(QStringLiteral(";;"));
    return parts.size() == 4 && readThemeString(parts[2]) == readTheme;
}

} // namespace

CUsedThemeDatas* CUsedThemeDatas::getUsedThemeDatas()
{
    std::unique_ptr<CUsedThemeDatas>& p = usedThemesInstance();
    if (!p) {
        p = std::make_unique<CUsedThemeDatas>();
        p->load();
    }
    return p.get();
}

QString CUsedThemeDatas::filePath()
{
    return CAppPaths::getSaveColorFullPath(QStringLiteral("colorthemedata.plist"));
}

bool CUsedThemeDatas::addOneTheme(const QString& record)
{
    QStringList& list = getUsedThemeDatas()->usedThemeDatas;
    const qsizetype at = list.indexOf(record);
    if (at >= 0)
        list.swapItemsAt(0, at);
    else
        list.prepend(record);
    // With 20 records kept, a new one makes 21 and the last is dropped. The loop also shortens a
    // longer list read from the file, since load() sets no limit.
    while (list.size() > kMaxUsedThemes)
        list.removeLast();
    return getUsedThemeDatas()->save();
}

QStringList CUsedThemeDatas::allUsedThemes()
{
    return getUsedThemeDatas()->usedThemeDatas;
}

bool CUsedThemeDatas::deleteSelectThemes(const QStringList& records)
{
    QStringList& list = getUsedThemeDatas()->usedThemeDatas;
    for (const QString& r : records)
        list.removeAll(r);
    return getUsedThemeDatas()->save();
}

bool CUsedThemeDatas::isExistOneColorTheme(const QString& themeString)
{
    const QString readTheme = readThemeString(themeString);
    for (const QString& r : COneColorData::builtInThemeRecords())
        if (recordCarriesTheme(r, readTheme))
            return true;
    for (const QString& r : allUsedThemes())
        if (recordCarriesTheme(r, readTheme))
            return true;
    return false;
}

void CUsedThemeDatas::clearUsedThemeDatas()
{
    // Pointers handed out by getUsedThemeDatas() are invalid after this; the next access reads the
    // file again.
    usedThemesInstance().reset();
}

bool CUsedThemeDatas::save() const
{
    QVariantList root;
    for (const QString& r : usedThemeDatas)
        root << r;
    return CPropertyFile::writePropertyToFile_andFullPath(root, filePath());
}

void CUsedThemeDatas::load()
{
    const QVariant root = CPropertyFile::readSettingsFromFullFile(filePath(), QMetaType::QVariantList);
    // Without a readable list the object stays empty. Entries are appended, so load() belongs on a
    // fresh object.
    if (!root.isValid())
        return;
    for (const QVariant& v : root.toList())
        if (v.typeId() == QMetaType::QString)
            usedThemeDatas << v.toString();
}
