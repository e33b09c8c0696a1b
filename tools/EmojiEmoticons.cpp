/*
 * Expands two code-point ranges into the emoticon list; the accessors cover the same ranges,
 * leaving out U+1F641 to U+1F644.
 */
#include "tools/EmojiEmoticons.h"

#include "tools/Emoji.h"

QStringList EmojiEmoticons::allEmoticons()
{
    QStringList out;
    for (char32_t c : EmojiAccessors::codePoints({{0x1F600, 0x1F640}, {0x1F645, 0x1F64F}}))
        out << Emoji::emojiWithCode(c);
    return out;
}

EmojiAccessors::Ranges EmojiEmoticons::accessorRanges()
{
    return {{0x1F600, 0x1F640}, {0x1F645, 0x1F64F}};
}
