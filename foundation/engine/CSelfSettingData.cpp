/*
 * Loads the app's identity record once, in the constructor, and answers the getters from that
 * copy. They read through value(), which gives null for a missing key, and the composed getters
 * pass that null on instead of building half a path or link. The name is chosen at each call, so
 * it follows a change of language.
 */
#include "foundation/engine/CSelfSettingData.h"

#include "foundation/engine/CAppImages.h"
#include "foundation/engine/CAppPaths.h"
#include "foundation/engine/CGlobals.h"
#include "foundation/engine/CLanguageManager.h"
#include "foundation/engine/CPropertyFile.h"

std::unique_ptr<CSelfSettingData> CSelfSettingData::createSelfSettingData()
{
    return std::make_unique<CSelfSettingData>();
}

CSelfSettingData::CSelfSettingData()
{
    const QVariant values = CPropertyFile::readPropertyFromFullFile(
        CAppPaths::getSysSetFullPath(QStringLiteral("appsetself.plist")));
    // A top object of another type is dropped, leaving the record invalid.
    if (values.typeId() == QMetaType::QVariantMap)
        m_ValuesData = values;
}

QString CSelfSettingData::value(const char* key) const
{
    // Checked again here because setM_Values() accepts a variant of whatever type.
    if (m_ValuesData.typeId() != QMetaType::QVariantMap)
        return QString();
    const QVariant v = m_ValuesData.toMap().value(QLatin1String(key));
    return v.isValid() ? v.toString() : QString();
}

QString CSelfSettingData::getId() const
{
    return value("id");
}

QString CSelfSettingData::getName() const
{
    return value(CLanguageManager::isCn() ? "cnname" : "enname");
}

QString CSelfSettingData::getIcon() const
{
    const QString icon = value("icon");
    // "logo.png" becomes "appicon/logo.png"; the null test keeps a missing icon from turning into
    // the bare folder.
    return icon.isNull() ? QString() : QStringLiteral("appicon/") + icon;
}

QImage CSelfSettingData::getImage() const
{
    const QString icon = getIcon();
    return icon.isNull() ? QImage() : CAppImages::getPubImage(icon);
}

QString CSelfSettingData::getUrlStr() const
{
    const QString id = getId();
    if (id.isNull())
        return QString();
    QString format = CGlobals::getGlobals()->getAppGetUrlHttp();
    // Changes a local copy of the format: "app/%@" with id "123" gives "app/123".
    return format.replace(QLatin1String("%@"), id);
}

QUrl CSelfSettingData::getUrl() const
{
    const QString s = getUrlStr();
    return s.isNull() ? QUrl() : QUrl(s);
}
