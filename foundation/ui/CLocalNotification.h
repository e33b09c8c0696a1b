#pragma once
#include <QString>

// The daily reminder: one localised note at 19:00, handed to the desktop's
// notification centre at every launch.
class CLocalNotification {
public:
    // One of the ten notes "daynote1" ... "daynote10", chosen at random.
    static QString getNotifyInfo();
    // The note for a 32-bit random number (the number modulo 10 picks it).
    static QString getNotifyInfo(quint32 random);
    // Replaces every pending request of the app by the 19:00 reminder.
    static void notifyOnDay19h();
    // Adds a daily request; each time component is used only when above 0.
    static void registerLocalNotification(int hour, int minute, int second, const QString& content,
                                          const QString& key);
    static QString reminderKey() { return QStringLiteral("key_value_day19h"); }
};
