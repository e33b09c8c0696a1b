#pragma once
#include <QDateTime>
#include <QString>

// Dates written with a date pattern.
class CDateText {
public:
    // Formats with a date pattern ("yyyy.MM.dd HH:mm:ss:SSS") in the current
    // locale and time zone.
    static QString getDateModle(const QDateTime& date, const QString& andFormat);
    static QString getDateTime(const QDateTime& date);
    static QString getDateTime2(const QDateTime& date);
    static QString getDateTimeShort(const QDateTime& date);
};
