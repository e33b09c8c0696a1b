#pragma once
#include <QByteArray>
#include <QString>
#include <string>

// Text conversions between C strings, strings and bytes in UTF-8 and GB 18030.
// "nil" results are a null QString / null QByteArray (isNull()).
class CChangeType {
public:
    // Bytes up to the first zero, decoded as GB 18030; null when invalid.
    static QString charToStr(const char* bytes);
    // Bytes up to the first zero, decoded as UTF-8; null when invalid.
    static QString charToStrUtf8(const char* bytes);
    // The string's UTF-8 bytes (QByteArray keeps a terminating zero).
    static QByteArray strToChar(const QString& text);
    // GB 18030 bytes re-encoded as UTF-8; null when the input is not GB 18030.
    static QByteArray gbkToUtf8(const QByteArray& bytes);
    static QByteArray utf8ToGbk(const QString& text);
    static QByteArray utf8ToUtf8(const QString& text);

    // Strict decoders for whole byte buffers (zero bytes included).
    static QString decodeUtf8(const QByteArray& bytes);
    static QString decodeGb18030(const QByteArray& bytes);
    // The text in GB 18030; null when a character has no form there (an
    // unpaired surrogate).
    static QByteArray encodeGb18030(const QString& text);

    // The wide-character form handed to the interpreter (UTF-32 on Linux).
    static std::wstring getWCharFromString(const QString& text);
    // Percent-encodes every character outside the unreserved set, always
    // including the nineteen of "!*'();:@&=+$,/?%#[]"; a space is kept.
    static QString URLEncodedString(const QString& text);
    // Removes percent encoding; null when an escape is invalid.
    static QString URLDecodedString(const QString& text);
    // A text read one byte per character: the low bytes decoded as UTF-8,
    // else GB 18030; null when both fail.
    static QString ascillStrToUtf8Str(const QString& text);
};
