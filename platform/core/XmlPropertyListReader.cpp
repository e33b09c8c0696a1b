/*
 * Turns the bytes of an XML property list into nested QVariants, using a pull parser and a stack
 * of open containers. read() walks the tokens: the start of a dict or array pushes a Frame, and
 * its end pops the frame and passes the finished container to add(). Leaf elements are converted
 * by the text helpers and go to add() as well, which puts a value in the innermost open container
 * or makes it the root. A token or text that is refused ends the read with nullopt.
 */
#include "platform/core/XmlPropertyListReader.h"

#include <QDateTime>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QTimeZone>
#include <QXmlStreamReader>

#include <limits>

namespace platform {

namespace {

// The type follows the size: 5 comes back as an int, 3000000000 as a qint64.
QVariant xmlInteger(qint64 n)
{
    if (n >= INT32_MIN && n <= INT32_MAX)
        return QVariant(static_cast<int>(n));
    return QVariant(n);
}

// Decimal, or hexadecimal after "0x"; an optional sign. Values past 64 bits
// have no exact form and are refused.
std::optional<QVariant> integerText(const QString& raw)
{
    QString text = raw.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        negative = text.front() == QLatin1Char('-');
        text.remove(0, 1);
    }
    int base = 10;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        text.remove(0, 2);
    }
    if (text.isEmpty())
        return std::nullopt;
    // toULongLong() accepts a sign and, in base 16, a prefix of its own, so without this check
    // "-+5" and "0x0x10" would pass. The 0x80 bound leaves out digits of other scripts, which
    // isDigit() accepts.
    for (const QChar c : text)
        if (!(c.isDigit() && c.unicode() < 0x80) && !(base == 16 && QStringLiteral("abcdefABCDEF").contains(c)))
            return std::nullopt;
    bool ok = false;
    const quint64 magnitude = text.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    if (negative) {
        // The negative side reaches one further than the positive: a magnitude of
        // 9223372036854775808 is INT64_MIN and passes, 9223372036854775809 does not.
        if (magnitude > quint64(INT64_MAX) + 1)
            return std::nullopt;
        // The subtraction is unsigned and wraps, so INT64_MIN needs no signed negation, which
        // would overflow.
        return xmlInteger(qint64(0 - magnitude));
    }
    // From 9223372036854775808 up to the unsigned 64-bit limit the value stays a quint64, as a
    // signed type can't hold it.
    if (magnitude > quint64(INT64_MAX))
        return QVariant(magnitude);
    return xmlInteger(qint64(magnitude));
}

std::optional<QVariant> realText(const QString& raw)
{
    const QString text = raw.trimmed().toLower();
    if (text == QLatin1String("nan"))
        return QVariant(std::numeric_limits<double>::quiet_NaN());
    if (text == QLatin1String("+infinity") || text == QLatin1String("infinity") || text == QLatin1String("inf")
        || text == QLatin1String("+inf"))
        return QVariant(std::numeric_limits<double>::infinity());
    if (text == QLatin1String("-infinity") || text == QLatin1String("-inf"))
        return QVariant(-std::numeric_limits<double>::infinity());
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return QVariant(d);
}

// "2020-01-02T03:04:05Z", in UTC; a fraction of a second is kept to the
// millisecond.
std::optional<QVariant> dateText(const QString& raw)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(?:\.(\d{1,9}))?Z?$)"));
    const QRegularExpressionMatch m = form.match(raw.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The fraction is padded or cut to three digits, not rounded: ".5" gives 500 ms and ".123987"
    // gives 123 ms.
    const int ms = m.captured(7).isEmpty() ? 0 : m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
    // The pattern checks digits, not ranges; a 30 February or an hour of 25 gets past it and is
    // refused here.
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    return QVariant(QDateTime(day, time, QTimeZone::utc()));
}

std::optional<QVariant> dataText(const QString& raw)
{
    // Data is often wrapped over indented lines, and the strict decoding below would refuse that
    // whitespace. A character outside Latin-1 becomes a zero byte, which the decoder refuses.
    QByteArray compact;
    compact.reserve(raw.size());
    for (const QChar c : raw)
        if (!c.isSpace())
            compact += c.toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return QVariant(decoded.decoded);
}

// One open container. A dict fills map and an array fills list; haveKey says that a key waits for
// its value, and is kept apart from key because an empty key is allowed.
struct Frame {
    bool dict = false;
    QVariantList list;
    QVariantMap map;
    QString key;
    bool haveKey = false;
};

} // namespace

std::optional<QVariant> XmlPropertyListReader::read(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    QList<Frame> stack;
    std::optional<QVariant> root;
    bool sawPlist = false;

    // A finished value goes to its container, or becomes the one top object.
    const auto add = [&stack, &root](const QVariant& value) {
        // Outside any container there is room for one value; a second one fails the read.
        if (stack.isEmpty()) {
            if (root)
                return false;
            root = value;
            return true;
        }
        Frame& f = stack.last();
        if (!f.dict) {
            f.list.append(value);
            return true;
        }
        if (!f.haveKey)
            return false;
        // A key that comes twice keeps its last value. Clearing haveKey afterwards makes the next
        // value need a key of its own.
        f.map.insert(f.key, value);
        f.haveKey = false;
        return true;
    };
    // Reads a leaf's text and leaves the reader on that leaf's end tag, so the main loop never
    // sees the end of a leaf. A child element inside the leaf is an error.
    const auto text = [&xml]() -> std::optional<QString> {
        QString t = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml.hasError())
            return std::nullopt;
        return t;
    };

    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::DTD:
            // Entities would expand behind the depth and size checks.
            if (!xml.entityDeclarations().isEmpty())
                return std::nullopt;
            break;
        case QXmlStreamReader::EntityReference:
            return std::nullopt;
        // Text inside leaves is consumed by text(), so what arrives here stands between elements,
        // where only whitespace may be.
        case QXmlStreamReader::Characters:
            if (!xml.isWhitespace())
                return std::nullopt;
            break;
        case QXmlStreamReader::StartElement: {
            const QStringView name = xml.name();
            if (name == QLatin1String("plist")) {
                // The plist element may be absent, but if present it comes once and before any
                // value.
                if (sawPlist || !stack.isEmpty() || root)
                    return std::nullopt;
                sawPlist = true;
                break;
            }
            if (name == QLatin1String("dict") || name == QLatin1String("array")) {
                // With 512 containers open, another is refused. A container in a dict without a
                // key is refused now, before its contents are read, though add() would turn it
                // down at its end.
                if (stack.size() >= kMaxDepth || (!stack.isEmpty() && stack.last().dict && !stack.last().haveKey))
                    return std::nullopt;
                Frame f;
                f.dict = name == QLatin1String("dict");
                stack.append(std::move(f));
                break;
            }
            if (name == QLatin1String("key")) {
                if (stack.isEmpty() || !stack.last().dict || stack.last().haveKey)
                    return std::nullopt;
                const auto key = text();
                if (!key)
                    return std::nullopt;
                stack.last().key = *key;
                stack.last().haveKey = true;
                break;
            }
            std::optional<QVariant> value;
            if (name == QLatin1String("true") || name == QLatin1String("false")) {
                const bool on = name == QLatin1String("true");
                // The call is needed to move the reader past the end tag; the value comes from the
                // element's name.
                if (text())
                    value = QVariant(on);
            } else if (const auto t = text()) {
                // An element of another name matches no branch, leaves value unset and fails the
                // check below.
                if (name == QLatin1String("string"))
                    value = QVariant(*t);
                else if (name == QLatin1String("integer"))
                    value = integerText(*t);
                else if (name == QLatin1String("real"))
                    value = realText(*t);
                else if (name == QLatin1String("date"))
                    value = dateText(*t);
                else if (name == QLatin1String("data"))
                    value = dataText(*t);
            }
            if (!value || !add(*value))
                return std::nullopt;
            break;
        }
        case QXmlStreamReader::EndElement: {
            const QStringView name = xml.name();
            if (name != QLatin1String("dict") && name != QLatin1String("array"))
                break; // </plist>
            // The frame comes off before add() runs, so that the container lands in its parent and
            // not in itself. The parser reports only end tags that match an open element, so a
            // frame is there to take.
            Frame f = stack.takeLast();
            // The dict ended on a key that got no value.
            if (f.dict && f.haveKey)
                return std::nullopt;
            if (!add(f.dict ? QVariant(f.map) : QVariant(f.list)))
                return std::nullopt;
            break;
        }
        default:
            break;
        }
    }
    // Input that stops early shows up as a parser error here. An empty plist is well formed but
    // leaves root unset, so it gives nullopt too.
    if (xml.hasError() || !stack.isEmpty())
        return std::nullopt;
    return root;
}

} // namespace platform
