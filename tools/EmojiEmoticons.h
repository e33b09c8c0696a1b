#pragma once
#include "tools/EmojiAccessors.h"

#include <QStringList>

// The emoticons: faces and gestures.
class EmojiEmoticons {
public:
    // The group's list, one one-character string per emoji, made anew.
    static QStringList allEmoticons();
    // The code points that have a code accessor, and the accessors.
    static EmojiAccessors::Ranges accessorRanges();
    static QStringList accessorNames() { return EmojiAccessors::names(accessorRanges()); }
    // The code string of the accessor of this name ("U0001F600"); empty
    // when the group has no such accessor.
    static QString code(const QString& accessorName) { return EmojiAccessors::code(accessorRanges(), accessorName); }
};
