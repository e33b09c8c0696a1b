/*
 * Expands eight code-point ranges into one list, in the order written rather than by code. The
 * accessors cover only U+1F6A5 to U+1F6C5.
 */
#include "tools/EmojiMapSymbols.h"

#include "tools/Emoji.h"

QStringList EmojiMapSymbols::allMapSymbols()
{
    QStringList out;
    for (char32_t c : EmojiAccessors::codePoints({
             {0x1F300, 0x1F320}, {0x1F550, 0x1F567}, {0x1F5FB, 0x1F5FF}, {0x1F6A5, 0x1F6C5},
             {0x1F400, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4F7}, {0x1F4F9, 0x1F4FC}}))
        out << Emoji::emojiWithCode(c);
    return out;
}

EmojiAccessors::Ranges EmojiMapSymbols::accessorRanges()
{
    return {{0x1F6A5, 0x1F6C5}};
}
