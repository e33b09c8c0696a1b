#pragma once
#include <QString>

// The stored form of a lock pattern key: a salted PBKDF2-HMAC-SHA256
// "$pbkdf2-sha256$<iterations>$<salt>$<digest>" (base64 without padding).
// A bare 32-hex-digit MD5 of an older record is still recognised.
class CLockKeyHash {
public:
    // The iteration count new hashes get.
    static constexpr int kIterations = 120000;

    // A new stored form of the key, with a fresh random salt.
    static QString hashKey(const QString& key);
    // Whether the key matches the stored form (new or legacy); false for an
    // empty or malformed stored form.
    static bool matches(const QString& key, const QString& stored);
    // A stored form that is the legacy unsalted MD5.
    static bool isLegacy(const QString& stored);
    // A stored form in the salted form.
    static bool isSalted(const QString& stored);
};
