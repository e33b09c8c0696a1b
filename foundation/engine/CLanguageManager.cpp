/*
 * Holds one text table for the whole program and swaps it as a unit when the language changes. The
 * static calls go through a shared instance, whose first use loads the table of the system's
 * language. Lookups take the read lock; a change builds its table first and takes the write lock
 * just for the swap. isCn() does not look at this table but asks the settings record.
 */
#include "foundation/engine/CLanguageManager.h"

#include "foundation/engine/CAppPaths.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CPropertyFile.h"
#include "platform/core/Device.h"
#include "platform/core/QtTranslations.h"

#include <QVariantMap>

CLanguageManager* CLanguageManager::getLanguageManager()
{
    // Initialisation of a local static runs once, even with several threads calling, so nobody
    // receives the manager before its first table has been tried. It is not deleted.
    static CLanguageManager* const manager = [] {
        auto* m = new CLanguageManager;
        m->setLanguageType(languageTypeForLanguage(getSysLanguange()));
        return m;
    }();
    return manager;
}

void CLanguageManager::setGlobalLanguageType(int type)
{
    getLanguageManager()->setLanguageType(type);
}

QString CLanguageManager::getGlobalValueByKey(const QString& key)
{
    return getLanguageManager()->getValueByKey(key);
}

bool CLanguageManager::isCn()
{
    return CGlobals::getGlobals()->languageType() == 1;
}

QString CLanguageManager::getSysLanguange()
{
    const QStringList languages = platform::Device::preferredLanguages();
    return languages.isEmpty() ? QString() : languages.first();
}

int CLanguageManager::languageTypeForLanguage(const QString& tag)
{
    // "zh-Hans-CN" gives 1; "zh-Hant-TW" gives 2, and so does the empty tag of a system that names
    // no language.
    return tag.startsWith(QLatin1String("zh-Hans")) ? 1 : 2;
}

QString CLanguageManager::tableFileName(int type)
{
    switch (type) {
    case 1: return QStringLiteral("Chinese.plist");
    case 2: return QStringLiteral("English.plist");
    default: return QString();
    }
}

void CLanguageManager::setLanguageType(int type)
{
    const QString file = tableFileName(type);
    // Type 0 or 3, for example, has no file name, so the current table and Qt's own language both
    // stay.
    if (file.isNull())
        return;
    // Read outside the lock; lookups keep using the old table meanwhile.
    const QVariantMap map = CPropertyFile::readPropertyFromFullFile(CAppPaths::getTextFullPath(file)).toMap();
    QHash<QString, QString> table;
    table.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Values that are not strings are dropped, so their keys read as unknown rather than as
        // converted text.
        if (it.value().typeId() == QMetaType::QString)
            table.insert(it.key(), it.value().toString());
    }
    {
        QWriteLocker lock(&m_Lock);
        m_Values = std::move(table);
    }
    // Qt's own dialogs and menus speak the same language.
    platform::QtTranslations::use(type == 1 ? QStringLiteral("zh_CN") : QString());
}

QString CLanguageManager::getValueByKey(const QString& key) const
{
    QReadLocker lock(&m_Lock);
    const auto it = m_Values.constFind(key);
    return it == m_Values.cend() ? QString() : it.value();
}
