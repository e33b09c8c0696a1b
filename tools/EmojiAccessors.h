#pragma once
#include <QList>
#include <QString>
#include <QStringList>

// The code accessors of an emoji group: one name per character, the lower
// camel case of its Unicode name ("GRINNING FACE" -> "grinningFace",
// "JACK-O-LANTERN" -> "jackOLantern"), answering the character's code
// "U" + eight upper-case hex digits. The Unicode names come from the
// bundle's "ProjectResources/emoji/emoji_names.txt".
class EmojiAccessors {
public:
    // Closed ranges of code points, in ascending order.
    using Ranges = QList<QPair<char32_t, char32_t>>;

    static QList<char32_t> codePoints(const Ranges& ranges);
    // "U0001F600" of U+1F600.
    static QString codeString(char32_t codePoint);
    // The lower camel case of a Unicode name.
    static QString accessorName(const QString& unicodeName);
    // The Unicode name of a code point from the bundled table; empty when
    // the table does not hold it.
    static QString unicodeName(char32_t codePoint);

    // The accessor names of the code points, in the same order.
    static QStringList names(const Ranges& ranges);
    // The code string of the accessor of this name among the code points;
    // empty when none has it.
    static QString code(const Ranges& ranges, const QString& accessorName);
};
