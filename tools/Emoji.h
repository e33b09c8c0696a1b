#pragma once
#include <QString>
#include <QStringList>

// The process-wide holder of the four emoji lists (main thread only).
class Emoji {
public:
    static Emoji* getEmoji();
    static void clearEmoji();
    // The one-character string of a code point of U+10000-U+3FFFF (the
    // emoji planes), made from its four UTF-8 bytes.
    static QString emojiWithCode(char32_t code);
    // The list of a kind: 1 emoticons, 2 map symbols, 3 pictographs,
    // 4 transport; null for any other kind.
    static const QStringList* oneTypeEmojis(int type);

    Emoji();

    const QStringList& emojiEmoticons() const { return m_EmojiEmoticons; }
    const QStringList& emojiMapSymbols() const { return m_EmojiMapSymbols; }
    const QStringList& emojiPictographs() const { return m_EmojiPictographs; }
    const QStringList& emojiTransport() const { return m_EmojiTransport; }

private:
    QStringList m_EmojiEmoticons;
    QStringList m_EmojiMapSymbols;
    QStringList m_EmojiPictographs;
    QStringList m_EmojiTransport;
};
