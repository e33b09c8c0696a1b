/*
 * Keeps one lazily built Emoji object that holds the four lists, and encodes single code points as
 * strings. oneTypeEmojis creates the object when needed and returns a pointer into it.
 */
#include "tools/Emoji.h"

#include "tools/EmojiEmoticons.h"
#include "tools/EmojiMapSymbols.h"
#include "tools/EmojiPictographs.h"
#include "tools/EmojiTransport.h"

#include <memory>

namespace {

std::unique_ptr<Emoji>& emojiHolder()
{
    static std::unique_ptr<Emoji> holder;
    return holder;
}

} // namespace

Emoji::Emoji()
    : m_EmojiEmoticons(EmojiEmoticons::allEmoticons()), m_EmojiMapSymbols(EmojiMapSymbols::allMapSymbols()),
      m_EmojiPictographs(EmojiPictographs::allPictographs()), m_EmojiTransport(EmojiTransport::allTransport())
{
}

Emoji* Emoji::getEmoji()
{
    if (!emojiHolder())
        emojiHolder() = std::make_unique<Emoji>();
    return emojiHolder().get();
}

void Emoji::clearEmoji()
{
    // Pointers handed out earlier by getEmoji or oneTypeEmojis dangle after this; the next
    // getEmoji builds a new object.
    emojiHolder().reset();
}

QString Emoji::emojiWithCode(char32_t code)
{
    // The lead byte is fixed, so only the low 18 bits of the code are kept. U+1F600 becomes F0 9F
    // 98 80.
    const char bytes[4] = {char(0xF0), char(0x80 | ((code >> 12) & 0x3F)), char(0x80 | ((code >> 6) & 0x3F)),
                           char(0x80 | (code & 0x3F))};
    return QString::fromUtf8(bytes, 4);
}

const QStringList* Emoji::oneTypeEmojis(int type)
{
    Emoji* emoji = getEmoji();
    switch (type) {
    case 1:
        return &emoji->m_EmojiEmoticons;
    case 2:
        return &emoji->m_EmojiMapSymbols;
    case 3:
        return &emoji->m_EmojiPictographs;
    case 4:
        return &emoji->m_EmojiTransport;
    default:
        return nullptr;
    }
}
