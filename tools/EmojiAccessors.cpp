/*
 * Derives accessor names and code strings for emoji from a table of Unicode names. names goes from
 * code points to accessor names, while code searches the other way by building each candidate's
 * name until one matches. Both rest on the table, which is read on first use and then kept.
 */
#include "tools/EmojiAccessors.h"

#include "platform/core/Bundle.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace {

const QHash<char32_t, QString>& emojiUnicodeNames()
{
    // The read runs once per process. If the file cannot be opened, the empty table stays and
    // every name lookup returns an empty string.
    static const QHash<char32_t, QString> names = [] {
        QHash<char32_t, QString> read;
        QFile file(platform::Bundle::resourcePath() + QStringLiteral("/ProjectResources/emoji/emoji_names.txt"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return read;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                continue;
            // A line is a hexadecimal code, a semicolon and the name. Without a semicolon semi is
            // -1, and the check below drops the line.
            const qsizetype semi = line.indexOf(QLatin1Char(';'));
            bool ok = false;
            const uint cp = line.left(semi).toUInt(&ok, 16);
            if (semi > 0 && ok)
                read.insert(cp, line.mid(semi + 1));
        }
        return read;
    }();
    return names;
}

} // namespace

QList<char32_t> EmojiAccessors::codePoints(const Ranges& ranges)
{
    QList<char32_t> out;
    // Both ends are included, so a range of one character repeats its value.
    for (const auto& [first, last] : ranges)
        for (char32_t c = first; c <= last; ++c)
            out << c;
    return out;
}

QString EmojiAccessors::codeString(char32_t codePoint)
{
    return QStringLiteral("U%1").arg(uint(codePoint), 8, 16, QLatin1Char('0')).toUpper();
}

QString EmojiAccessors::accessorName(const QString& unicodeName)
{
    static const QRegularExpression separators(QStringLiteral("[ -]+"));
    const QStringList words = unicodeName.split(separators, Qt::SkipEmptyParts);
    QString out;
    for (const QString& word : words) {
        const QString lower = word.toLower();
        out += out.isEmpty() ? lower : lower.left(1).toUpper() + lower.mid(1);
    }
    return out;
}

QString EmojiAccessors::unicodeName(char32_t codePoint)
{
    return emojiUnicodeNames().value(codePoint);
}

QStringList EmojiAccessors::names(const Ranges& ranges)
{
    QStringList out;
    // A code point without a name adds an empty string, which keeps the result aligned with
    // codePoints.
    for (char32_t c : codePoints(ranges))
        out << accessorName(unicodeName(c));
    return out;
}

QString EmojiAccessors::code(const Ranges& ranges, const QString& accessorName)
{
    // Unnamed code points have an empty accessor name, so an empty query would otherwise match the
    // first of them.
    if (accessorName.isEmpty())
        return {};
    for (char32_t c : codePoints(ranges))
        if (EmojiAccessors::accessorName(unicodeName(c)) == accessorName)
            return codeString(c);
    return {};
}
