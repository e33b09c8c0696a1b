/*
 * Turns a lock key into a text fit for storing and checks keys against such a text. hashKey()
 * draws a salt, derives a digest and joins them with the mark and the iteration count. matches()
 * first looks for the bare MD5 form, else splits the salted form and repeats the derivation with
 * the salt and count found in it. Because the count travels with the digest, hashes made with
 * another kIterations can still be checked.
 */
#include "foundation/engine/CLockKeyHash.h"

#include "foundation/engine/CMd5UseFuncs.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

const char* const kLockHashMark = "pbkdf2-sha256";
constexpr int kLockSaltBytes = 16;
constexpr int kLockDigestBytes = 32;
// Refuses stored forms that would make a check take far too long.
constexpr int kLockMaxIterations = 10000000;

constexpr auto kLockBase64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

QByteArray lockDerive(const QString& key, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, key.toUtf8(), salt, iterations,
                                              kLockDigestBytes);
}

struct LockSaltedParts {
    int iterations = 0;
    QByteArray salt;
    QByteArray digest;
};

bool lockSplit(const QString& stored, LockSaltedParts& out)
{
    // The leading "$" makes the first part empty, so a well-formed text has five parts: empty,
    // mark, iterations, salt, digest. Base64 has no "$", so the split cannot cut into the data.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 5 || !parts[0].isEmpty() || parts[1] != QLatin1String(kLockHashMark))
        return false;
    bool ok = false;
    out.iterations = parts[2].toInt(&ok);
    if (!ok || out.iterations < 1 || out.iterations > kLockMaxIterations)
        return false;
    // Without the abort option the decoder would skip invalid characters, and a damaged text could
    // still decode to something.
    const auto salt = QByteArray::fromBase64Encoding(parts[3].toLatin1(), kLockBase64 | QByteArray::AbortOnBase64DecodingErrors);
    const auto digest =
        QByteArray::fromBase64Encoding(parts[4].toLatin1(), kLockBase64 | QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !digest || salt.decoded.isEmpty() || digest.decoded.size() != kLockDigestBytes)
        return false;
    out.salt = salt.decoded;
    out.digest = digest.decoded;
    return true;
}

// Compares without stopping at the first difference.
bool lockSameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Gathers the differing bits of each byte pair, so diff ends at zero only when the arrays are
    // equal.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString CLockKeyHash::hashKey(const QString& key)
{
    // Left unfilled because the generator overwrites it next, as four 32-bit words. kLockSaltBytes
    // must stay a multiple of 4 for the end pointer to fall on a word boundary.
    QByteArray salt(kLockSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(salt.data()),
                                         reinterpret_cast<quint32*>(salt.data() + salt.size()));
    const QByteArray digest = lockDerive(key, salt, kIterations);
    // Without padding, the 16 salt bytes take 22 characters and the 32 digest bytes take 43.
    return QStringLiteral("$%1$%2$%3$%4")
        .arg(QLatin1String(kLockHashMark))
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64(kLockBase64)), QString::fromLatin1(digest.toBase64(kLockBase64)));
}

bool CLockKeyHash::isLegacy(const QString& stored)
{
    // Upper-case digits do not count. A salted text contains "$", so it cannot be taken for this
    // form.
    static const QRegularExpression md5(QStringLiteral("^[0-9a-f]{32}$"));
    return md5.match(stored).hasMatch();
}

bool CLockKeyHash::isSalted(const QString& stored)
{
    LockSaltedParts parts;
    return lockSplit(stored, parts);
}

bool CLockKeyHash::matches(const QString& key, const QString& stored)
{
    if (isLegacy(stored))
        return lockSameBytes(CMd5UseFuncs::encodePassword(key).toLatin1(), stored.toLatin1());
    LockSaltedParts parts;
    if (!lockSplit(stored, parts))
        return false;
    return lockSameBytes(lockDerive(key, parts.salt, parts.iterations), parts.digest);
}
