/*
 * Translates emoji between two encodings by table lookup. The constructor reads the table once
 * into an ordered list and two hashes, one for each direction, and nothing changes them
 * afterwards. Both conversions run through replaceEmojiForms, which walks the text by code point
 * and copies whatever it does not find.
 */
#include "tools/SREmojiConvertor.h"

#include "platform/core/Bundle.h"

#include <QFile>

#include <memory>

namespace {

bool emojiIsRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// The code point at i and its length in UTF-16 units.
QPair<char32_t, int> emojiCodePointAt(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text.at(i + 1)), 2};
    // An unpaired surrogate is returned as a single unit, so it passes through unchanged and the
    // walk still moves on.
    return {c.unicode(), 1};
}

// Replaces, left to right, each table entry of the text: a pair of
// regional indicators (a flag) is looked up as a whole and never split,
// so the letters of neighbouring flags cannot be read as another flag.
QString replaceEmojiForms(const QString& text, const QHash<QString, QString>& table)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const auto [cp, len] = emojiCodePointAt(text, i);
        int take = len;
        if (emojiIsRegionalIndicator(cp) && i + len < text.size()) {
            const auto [next, nextLen] = emojiCodePointAt(text, i + len);
            if (emojiIsRegionalIndicator(next))
                take = len + nextLen;
        }
        const QString piece = text.mid(i, take);
        const auto found = table.constFind(piece);
        out += found != table.constEnd() ? *found : piece;
        i += take;
    }
    return out;
}

} // namespace

SREmojiConvertor* SREmojiConvertor::getSREmojiConvertor()
{
    static std::unique_ptr<SREmojiConvertor> convertor;
    if (!convertor)
        convertor = std::make_unique<SREmojiConvertor>();
    return convertor.get();
}

SREmojiConvertor::SREmojiConvertor()
{
    QFile file(platform::Bundle::resourcePath() + QStringLiteral("/ProjectResources/emoji/emoji_softbank.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    // Turns space-separated hex code points into a string. One bad number makes the whole result
    // empty, and the loop below then skips that line.
    const auto fromHex = [](const QString& codes) {
        QString out;
        for (const QString& hex : codes.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            bool ok = false;
            const char32_t cp = hex.toUInt(&ok, 16);
            if (!ok)
                return QString();
            out += QString::fromUcs4(&cp, 1);
        }
        return out;
    };
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // A line holds the newer form, a semicolon and the older form; "1F1EF 1F1F5;E50B" would
        // pair a flag of two code points with one older code.
        const QStringList parts = line.split(QLatin1Char(';'));
        if (parts.size() != 2)
            continue;
        const QString newer = fromHex(parts[0]);
        const QString older = fromHex(parts[1]);
        if (newer.isEmpty() || older.isEmpty())
            continue;
        m_Map << qMakePair(newer, older);
        // If a form occurs twice, the later line wins in the hash, while m_Map keeps both pairs.
        m_To4.insert(newer, older);
        m_To5.insert(older, newer);
    }
}

// Follows the order of m_Map, as emojis5 does, so equal indexes in the two lists belong to the
// same pair.
QStringList SREmojiConvertor::emojis4() const
{
    QStringList out;
    for (const auto& pair : m_Map)
        out << pair.second;
    return out;
}

QStringList SREmojiConvertor::emojis5() const
{
    QStringList out;
    for (const auto& pair : m_Map)
        out << pair.first;
    return out;
}

QString SREmojiConvertor::emoji5To4(const QString& text) const
{
    return replaceEmojiForms(text, m_To4);
}

QString SREmojiConvertor::emoji4To5(const QString& text) const
{
    return replaceEmojiForms(text, m_To5);
}
