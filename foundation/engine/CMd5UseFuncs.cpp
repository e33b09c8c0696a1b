/*
 * Hashes text as UTF-8, so the digest doesn't depend on the locale.
 */
#include "foundation/engine/CMd5UseFuncs.h"

#include <QCryptographicHash>

QString CMd5UseFuncs::encodePassword(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}
