#pragma once
#include <QString>

// MD5 digests of texts (the lock key and the digest page).
class CMd5UseFuncs {
public:
    // The MD5 of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
    static QString encodePassword(const QString& text);
};
