/*
 * Puts the app's name into a message, shows it with a settings button, and answers that button,
 * which reports 0, with a second notice.
 */
#include "foundation/ui/CNotifyForDoSetting.h"

#include "foundation/engine/CLanguageManager.h"
#include "foundation/ui/CNotify.h"
#include "foundation/engine/CSelfSettingData.h"

void CNotifyForDoSetting::doNotifyForSetting(const QString& format)
{
    QString message = format;
    message.replace(QStringLiteral("%@"), CSelfSettingData().getName());
    CNotify::notifyWithSettingOrOk(message, createNotifyObjIns());
}

CNotifyForDoSetting* CNotifyForDoSetting::createNotifyObjIns()
{
    // The static holder takes its own reference here, so the raw pointer returned outlives this
    // local one.
    auto obj = std::make_shared<CNotifyForDoSetting>();
    setNotifyObjInsBase(obj);
    return obj.get();
}

void CNotifyForDoSetting::alertAction(platform::AlertController*, qint64 clickedButtonAtIndex)
{
    if (clickedButtonAtIndex == 0)
        CNotify::notifyWithOk(CLanguageManager::getGlobalValueByKey(QStringLiteral("systemSettingsHint")), nullptr);
}
