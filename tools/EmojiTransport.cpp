/*
 * Expands U+1F680 to U+1F6A4 into the transport list; the accessors cover the same range.
 */
#include "tools/EmojiTransport.h"

#include "tools/Emoji.h"

QStringList EmojiTransport::allTransport()
{
    QStringList out;
    for (char32_t c : EmojiAccessors::codePoints({{0x1F680, 0x1F6A4}}))
        out << Emoji::emojiWithCode(c);
    return out;
}

EmojiAccessors::Ranges EmojiTransport::accessorRanges()
{
    return {{0x1F680, 0x1F6A4}};
}
