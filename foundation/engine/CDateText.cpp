/*
 * Writes dates by walking a pattern from left to right. getDateModle splits it into quoted text,
 * runs of one ASCII letter and other characters; dateField turns each run into a value, and the
 * rest is copied. The three fixed formats only supply a pattern to getDateModle.
 */
#include "foundation/engine/CDateText.h"

#include <QLocale>
#include <QTimeZone>

namespace {

QString padded(qint64 value, int width)
{
    // The width is a minimum, so longer numbers are not cut: 2024 with width 1 stays "2024".
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// Formats one run of a date-pattern letter ("yyyy", "MM", "SSS", ...).
QString dateField(QChar letter, int count, const QDateTime& dt, const QLocale& locale)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    switch (letter.unicode()) {
    case 'y':
    case 'u':
        if (count == 2)
            return padded(d.year() % 100, 2);
        return padded(d.year(), count);
    case 'M':
    case 'L':
        if (count >= 4)
            return locale.monthName(d.month(), QLocale::LongFormat);
        if (count == 3)
            return locale.monthName(d.month(), QLocale::ShortFormat);
        return padded(d.month(), count);
    case 'd':
        return padded(d.day(), count);
    case 'D':
        return padded(d.dayOfYear(), count);
    case 'E':
        return locale.dayName(d.dayOfWeek(), count >= 4 ? QLocale::LongFormat : QLocale::ShortFormat);
    case 'a':
        return t.hour() < 12 ? locale.amText() : locale.pmText();
    case 'H':
        return padded(t.hour(), count);
    case 'k':
        // The four hour letters differ at the edges: midnight is 0 for H, 24 for k, 0 for K and 12
        // for h, and 13:00 is 1 for both K and h.
        return padded(t.hour() == 0 ? 24 : t.hour(), count);
    case 'K':
        return padded(t.hour() % 12, count);
    case 'h':
        return padded(t.hour() % 12 == 0 ? 12 : t.hour() % 12, count);
    case 'm':
        return padded(t.minute(), count);
    case 's':
        return padded(t.second(), count);
    case 'S': {
        // These digits are a fraction of a second, so they are cut or filled on the right: 7 ms is
        // "007", which gives "00" for SS and "00700" for SSSSS.
        QString ms = padded(t.msec(), 3);
        while (ms.size() < count)
            ms += QLatin1Char('0');
        return ms.left(count);
    }
    case 'z':
    case 'v':
    case 'V':
        return dt.timeZoneAbbreviation();
    case 'Z':
    case 'x':
    case 'X': {
        const int off = dt.offsetFromUtc();
        // The sign is written separately, so hours and minutes come from the absolute value:
        // -12600 seconds is 210 minutes and gives "-0330".
        const int a = qAbs(off) / 60;
        return QString(off < 0 ? QLatin1Char('-') : QLatin1Char('+')) + padded(a / 60, 2) + padded(a % 60, 2);
    }
    default:
        // Letters without a meaning here come out as they were written.
        return QString(count, letter);
    }
}

} // namespace

QString CDateText::getDateModle(const QDateTime& date, const QString& andFormat)
{
    const QLocale locale;
    // Converted once up front, so the date, the time and the zone fields all describe the same
    // local moment.
    const QDateTime dt = date.toLocalTime();
    QString out;
    const int n = andFormat.size();
    // The loop header does not advance i; each branch must move it past what it consumed, or the
    // loop would not end.
    for (int i = 0; i < n;) {
        const QChar c = andFormat.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted literal; '' is a single quote.
            if (i + 1 < n && andFormat.at(i + 1) == QLatin1Char('\'')) {
                out += QLatin1Char('\'');
                i += 2;
                continue;
            }
            // Copies up to the closing quote, or to the end of the pattern if there is none; "h
            // 'o''clock'" at nine gives "9 o'clock".
            ++i;
            while (i < n) {
                if (andFormat.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && andFormat.at(i + 1) == QLatin1Char('\'')) {
                        out += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += andFormat.at(i++);
            }
            continue;
        }
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            int count = 1;
            // The run length selects the form, so "yyyyMM" is read as a run of four and a run of
            // two.
            while (i + count < n && andFormat.at(i + count) == c)
                ++count;
            out += dateField(c, count, dt, locale);
            i += count;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

QString CDateText::getDateTime(const QDateTime& date)
{
    return getDateModle(date, QStringLiteral("yyyy.MM.dd\u3000HH:mm:ss:SSS"));
}

QString CDateText::getDateTime2(const QDateTime& date)
{
    return getDateModle(date, QStringLiteral("yyyy-MM-dd\u3000HH:mm:ss:SSS"));
}

QString CDateText::getDateTimeShort(const QDateTime& date)
{
    return getDateModle(date, QStringLiteral("yyyy.MM.dd\u3000HH:mm:ss"));
}
