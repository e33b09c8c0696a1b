/*
 * Sets up the daily reminder by clearing what is pending, picking a localised note and queuing it
 * as a repeating request. The note is picked when the request is made, so the same text repeats
 * until notifyOnDay19h runs again.
 */
#include "foundation/ui/CLocalNotification.h"

#include "foundation/ui/CFunction.h"
#include "foundation/engine/CLanguageManager.h"
#include "platform/widgets/UserNotificationCenter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtGlobal>

QString CLocalNotification::getNotifyInfo()
{
    return getNotifyInfo(QRandomGenerator::global()->generate());
}

QString CLocalNotification::getNotifyInfo(quint32 random)
{
    static const char* const notes[] = {"daynote1", "daynote2", "daynote3", "daynote4", "daynote5",
                                        "daynote6", "daynote7", "daynote8", "daynote9", "daynote10"};
    // The number is unsigned, so the remainder is always a valid index from 0 to 9: 23 gives 3,
    // which is "daynote4".
    return CLanguageManager::getGlobalValueByKey(QLatin1String(notes[random % 10]));
}

void CLocalNotification::notifyOnDay19h()
{
    platform::UserNotificationCenter::current()->removeAllPendingNotificationRequests();
    registerLocalNotification(19, 0, 0, getNotifyInfo(), reminderKey());
}

void CLocalNotification::registerLocalNotification(int hour, int minute, int second, const QString& content,
                                                   const QString& key)
{
    platform::NotificationRequest r;
    r.identifier = key;
    r.title = QCoreApplication::applicationName();
    r.body = content;
    r.badge = 1;
    // The note shows the app's picture; without it the note goes alone.
    const QString image = CFunction::getPubImageFullPath(QStringLiteral("appicon/tarnvel@2x.png"));
    if (QFileInfo(image).isFile())
        r.imagePath = image;
    else
        qWarning("attachment error %s", qPrintable(image));
    // A component of 0 is passed on as -1, just like a negative one, so the reminder's 19, 0, 0
    // becomes 19, -1, -1.
    r.hour = hour > 0 ? hour : -1;
    r.minute = minute > 0 ? minute : -1;
    r.second = second > 0 ? second : -1;
    r.repeats = true;
    platform::UserNotificationCenter::current()->addNotificationRequest(r);
}
